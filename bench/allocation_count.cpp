/*
 * Puts counting versions of the C heap functions and of operator new in front of glibc's
 * allocator, and keeps two running totals. Operator new adds to the program total and then calls
 * the malloc or posix_memalign defined here, which adds to the overall total, so one successful
 * new raises both by one. The totals are never reset or lowered by a free, so a caller measures a
 * stretch of code by the difference of two readings.
 */
#include "bench/allocation_count.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* memory);
}

namespace {

// Constant-initialized, so the counters are usable by allocations made before dynamic initializers
// run.
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gProgramAllocations{0};
std::atomic<bool> gCounting{true};

// Relaxed order is enough because the totals guard no other data.
void count() {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

void countProgram() {
    if (gCounting.load(std::memory_order_relaxed))
        gProgramAllocations.fetch_add(1, std::memory_order_relaxed);
}

// Counts one program allocation per call, but each retry after the new-handler goes through malloc
// again: one failure and then a success adds 1 to the program total and 2 to the overall one.
void* newBlock(std::size_t size) {
    countProgram();
    for (;;) {
        // A zero size becomes 1, since malloc(0) may return null, which would look like exhausted
        // memory here.
        if (void* block = malloc(size ? size : 1)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* newAlignedBlock(std::size_t size, std::align_val_t alignment) {
    countProgram();
    void* block = nullptr;
    // posix_memalign rejects alignments below a pointer's size, so smaller ones are raised to it.
    if (posix_memalign(&block, std::max(sizeof(void*), std::size_t(alignment)), size ? size : 1) != 0)
        throw std::bad_alloc();
    return block;
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    count();
    // Goes to glibc's internal name; calling malloc here would recurse without end.
    return __libc_malloc(size);
}

void* calloc(size_t count_, size_t size) {
    count();
    return __libc_calloc(count_, size);
}

void* realloc(void* memory, size_t size) {
    // Counted even when the block is resized in place.
    count();
    return __libc_realloc(memory, size);
}

void free(void* memory) {
    __libc_free(memory);
}

void* memalign(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** memory, size_t alignment, size_t size) {
    // With 8-byte pointers, 24 passes the first test but fails the second (24 & 23 is 16).
    // Rejected calls are not counted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    count();
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *memory = block;
    return 0;
}

} // extern "C"

// The engine's allocator, wrapped at link time under its C++ names (see kiv_count_allocations).
void* realKivMalloc(uint32_t size) asm("__real__Z10kiv_mallocj");
void* realKivRealloc(void* memory, uint32_t size) asm("__real__Z11kiv_reallocPvj");
// The linker's wrap option redirects only undefined references, so calls inside the object file
// that defines the function bypass the counter.
void* wrapKivMalloc(uint32_t size) asm("__wrap__Z10kiv_mallocj");
void* wrapKivRealloc(void* memory, uint32_t size) asm("__wrap__Z11kiv_reallocPvj");

void* wrapKivMalloc(uint32_t size) {
    countProgram();
    return realKivMalloc(size);
}

void* wrapKivRealloc(void* memory, uint32_t size) {
    countProgram();
    return realKivRealloc(memory, size);
}

void* operator new(std::size_t size) {
    return newBlock(size);
}
void* operator new[](std::size_t size) {
    return newBlock(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    countProgram();
    return malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    countProgram();
    return malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return newAlignedBlock(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return newAlignedBlock(size, alignment);
}
// Every form of delete can end in free, because the matching forms of new take their blocks from
// malloc or posix_memalign.
void operator delete(void* block) noexcept {
    free(block);
}
void operator delete[](void* block) noexcept {
    free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    free(block);
}

namespace bench {

uint64_t allocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}

uint64_t programAllocationCount() {
    return gProgramAllocations.load(std::memory_order_relaxed);
}

// Switches both totals for all threads; the values reached so far stay.
void setCounting(bool on) {
    gCounting.store(on, std::memory_order_relaxed);
}

} // namespace bench
