// The allocation failure announcement of the application core; init installs it as the heap
// wrappers' out-of-memory handler.
#include "native/app/app.h"
#include "native/core/event.h"

#include <cstdint>

namespace app {

void notifyOutOfMemory(int size) {
    event::send(EVENT_OUT_OF_MEMORY, (void*)(intptr_t)size);
}

} // namespace app
