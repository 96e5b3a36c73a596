// The allocation failure announcement of the application core; init installs it as the heap
// wrappers' out-of-memory handler.
#include "native/app/app.h"
#include "native/core/event.h"
#include "native/resources/resource_loader.h"

#include <cstdint>

namespace app {

void notifyOutOfMemory(int size) {
    // A load on the resource loader's worker fails under its record's lock: the loader sends the
    // event once the record is left.
    resource_loader::sendEvent(EVENT_OUT_OF_MEMORY, (void*)(intptr_t)size, 0);
}

} // namespace app
