// The heap bytes the process holds live: the sanitizer's count of the bytes asked for, or the
// allocator's arena and mapped blocks in an optimised build.
#pragma once

#include <malloc.h>

#include <cstddef>

// ThreadSanitizer's allocator keeps the same count; glibc's mallinfo2 sees none of its blocks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIV_SANITIZER_HEAP 1
#endif

#ifdef KIV_SANITIZER_HEAP
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // the sanitizer's live heap bytes
#endif

namespace test {

inline size_t heapInUse() {
#ifdef KIV_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    // Blocks the allocator maps on their own (large arrays) are not in the arena's count.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace test
