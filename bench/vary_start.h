// Vary is started once per benchmark program: the benchmarks run in passes, and a second
// vary::init would drop the queues that the benchmarks of an earlier pass made and still use.
#pragma once

#include "native/core/vary.h"

#include <utility>

namespace bench {

// Whether vary was started; set by the first benchmark that starts it.
inline bool& varyStarted() {
    static bool started = false;
    return started;
}

// Starts vary unless started, and makes the queue unless it exists.
inline void makeVaryQueue(int index, const vary::QueueInfo& info) {
    if (!std::exchange(varyStarted(), true)) vary::init();
    if (!vary::hasQueue(index)) vary::createQueue(index, info);
}

} // namespace bench
