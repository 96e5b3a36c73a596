// Heap allocations of the benchmark binary: the C heap's entry points are replaced by counting
// ones that pass on to the C library's, so operator new and every library are counted too.
// The program's own allocations (operator new and the engine's kiv_malloc / kiv_realloc, which
// the binary wraps at link time) are counted apart, so that a GL driver's mallocs can be told from
// them.
#pragma once

#include <cstdint>

namespace bench {

// Allocations (malloc, calloc, realloc, aligned forms) made since the program started.
uint64_t allocationCount();
// Allocations by operator new and the engine's allocator since the program started.
uint64_t programAllocationCount();
// Off: the entry points pass on without counting, so a timed heap baseline pays nothing for the
// counter (counting is on at the start).
void setCounting(bool on);

} // namespace bench
