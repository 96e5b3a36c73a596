// The calling thread's own processor time, for bounds on how long a computation takes: what other
// processes do on a loaded machine does not count, unlike the wall clock.
#pragma once

#include <ctime>

namespace test {

inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace test
