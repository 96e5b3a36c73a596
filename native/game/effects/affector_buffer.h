// Affector buffers: every concrete sprite effect kind takes its objects from its own pool of
// fixed-size blocks, created once at start-up. When a pool is used up (or not created yet) the
// kind falls back to the heap and logs it: the first time, then how many more at most once a
// second (by the engine's counter); a block goes back to wherever it came from.
#pragma once

#include "native/tools/memory_pool.h"

#include <cstddef>

namespace affector_buffer {

// Every kind's pool, in the kinds' table order. Both start the fallback lines afresh, after the
// counts not yet logged.
void createBuffers();
void destroyBuffers(); // a pool with blocks still in use reports "empty()" and stays
// The log line of a kind's first allocation that missed its pool.
void _notifyAboutDynamicAllocation(const char* kindName);

// The pool of one kind (not created until createBuffers).
template <class Kind> MemoryPool& poolOf() {
    static MemoryPool pool("", sizeof(Kind));
    return pool;
}

// A block of the size: from the kind's pool, else from the heap with the notice; null when the
// heap is exhausted too. A size larger than the pool's blocks (a class derived from the kind
// without a pool of its own) always comes from the heap.
inline void* obtain(MemoryPool& pool, std::size_t size, const char* kindName);
// Back to the pool that owns the block, else to the heap.
inline void release(MemoryPool& pool, void* block);

// The paths apart from a plain pool block (and every path under the address sanitizer, which
// poisons free blocks).
void* obtainElsewhere(MemoryPool& pool, std::size_t size, const char* kindName);
void releaseElsewhere(MemoryPool& pool, void* block);

void* obtain(MemoryPool& pool, std::size_t size, const char* kindName) {
#if !defined(__SANITIZE_ADDRESS__)
    if (size <= pool.getBlockSize() && pool.canObtain()) return pool.obtain();
#endif
    return obtainElsewhere(pool, size, kindName);
}

void release(MemoryPool& pool, void* block) {
#if !defined(__SANITIZE_ADDRESS__)
    if (pool.own(block)) {
        pool.remove(block);
        return;
    }
#endif
    releaseElsewhere(pool, block);
}

} // namespace affector_buffer

// Declares a kind's own allocation from its pool: new never throws and yields null when no
// memory is left, and destroy gives the block back to the pool or the heap.
#define KIV_POOLED_AFFECTOR(Kind)                                                                            \
public:                                                                                                      \
    static void* operator new(std::size_t size) noexcept;                                                    \
    static void operator delete(void* block) noexcept;                                                       \
    void destroy() override {                                                                                \
        delete this;                                                                                         \
    }                                                                                                        \
    static const char* getKindName() {                                                                       \
        return #Kind;                                                                                        \
    }                                                                                                        \
                                                                                                             \
private:
