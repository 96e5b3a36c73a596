// The allocation failure announcement of the application core. It lives with the core library
// because the engine's heap wrappers call it.
#include "native/app.h"
#include "native/core/event.h"

#include <cstdint>

namespace app {

void notifyOutOfMemory(int size) {
    event::send(EVENT_OUT_OF_MEMORY, (void*)(intptr_t)size);
}

} // namespace app
