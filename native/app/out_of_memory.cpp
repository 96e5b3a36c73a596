// The allocation failure announcement of the application core; init installs it as the heap
// wrappers' out-of-memory handler. Receivers run on the main thread: a failure on another thread
// is held until the main thread's next frame.
#include "native/app/app.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/resources/resource_loader.h"

#include <cstdint>
#include <mutex>

namespace app {

namespace {

// Sizes of failures off the main thread, in a fixed store since the heap may be what failed.
// When it is full, later failures are counted only.
constexpr int kMaxHeld = 16;
std::mutex gHeldLock;
int gHeld[kMaxHeld];
int gHeldCount = 0;
int gHeldDropped = 0;

} // namespace

void notifyOutOfMemory(int size) {
    if (!kiv_isMainThread()) {
        std::lock_guard<std::mutex> lock(gHeldLock);
        if (gHeldCount < kMaxHeld)
            gHeld[gHeldCount++] = size;
        else
            ++gHeldDropped;
        return;
    }
    // A load on the main thread fails under its record's lock: the loader sends the event once
    // the record is left.
    resource_loader::sendEvent(EVENT_OUT_OF_MEMORY, (void*)(intptr_t)size, 0);
}

void deliverHeldOutOfMemory() {
    int sizes[kMaxHeld];
    int count = 0, dropped = 0;
    {
        std::lock_guard<std::mutex> lock(gHeldLock);
        count = gHeldCount;
        dropped = gHeldDropped;
        for (int i = 0; i < count; ++i)
            sizes[i] = gHeld[i];
        gHeldCount = gHeldDropped = 0;
    }
    if (dropped > 0) KIV_LOG_ERROR("%d more allocations failed off the main thread\n", dropped);
    for (int i = 0; i < count; ++i)
        event::send(EVENT_OUT_OF_MEMORY, (void*)(intptr_t)sizes[i]);
}

} // namespace app
