// Heap allocations of the benchmark binary: the C heap's entry points are replaced by counting
// ones that pass on to the C library's, so operator new and every library are counted too.
#pragma once

#include <cstdint>

namespace bench {

// Allocations (malloc, calloc, realloc, aligned forms) made since the program started.
uint64_t allocationCount();

} // namespace bench
