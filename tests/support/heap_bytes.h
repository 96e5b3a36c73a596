// The heap bytes the process holds live: the sanitizer's count of the bytes asked for, or the
// allocator's arena and mapped blocks in an optimised build. And the process's resident bytes.
#pragma once

#include <malloc.h>

#include <unistd.h>

#include <cstddef>
#include <cstdio>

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

// 0 when /proc cannot be read.
inline size_t residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

} // namespace test
