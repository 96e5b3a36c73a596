// A named pool of fixed-size blocks: one allocation for all blocks and a stack of the free ones,
// so obtaining and returning a block never touches the heap. Failed checks report through the
// engine assertion and, for a named pool, the log line "MemoryPool '%s' failed with '%s'".
#pragma once

#include <cstddef>
#include <cstdint>

class MemoryPool {
public:
    // blockSize is rounded up so every block is aligned for any object.
    MemoryPool(const char* name, uint32_t blockSize);
    ~MemoryPool(); // frees the memory; destroy() reports blocks still in use
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    bool create(uint32_t capacity);  // false when already created or out of memory
    void destroy();                  // asserts "empty()"; the pool can be created again
    inline void* obtain();           // null (asserting "canObtain()") when no block is free
    inline void remove(void* block); // back onto the free stack; foreign pointers are refused

    bool isCreated() const { return mPool != nullptr; }
    bool canObtain() const { return mStackTop > 0; }
    inline bool own(const void* ptr) const;               // inside the pool's memory
    bool empty() const { return mStackTop == mCapacity; } // no block in use
    uint32_t getCapacity() const { return mCapacity; }
    uint32_t getNumUsed() const { return mCapacity - mStackTop; }
    uint32_t getBlockSize() const { return mBlockSize; }
    const char* getName() const { return mName; }

private:
    bool check(bool condition, const char* text) const { return condition || fail(text); }
    bool fail(const char* text) const; // logs and asserts; false

    const char* mName;
    uint32_t mBlockSize;
    uint32_t mCapacity = 0;
    uint32_t mStackTop = 0; // number of free blocks on the stack
    uint8_t* mPool = nullptr;
    void** mFreeStack = nullptr;
};

// Obtaining and returning blocks is on every effect's path: inline, with the failure report apart.
void* MemoryPool::obtain() {
    if (!check(canObtain(), "canObtain()")) return nullptr;
    return mFreeStack[--mStackTop];
}

bool MemoryPool::own(const void* ptr) const {
    const uint8_t* p = static_cast<const uint8_t*>(ptr);
    return mPool && p >= mPool && p < mPool + size_t(mCapacity) * mBlockSize;
}

void MemoryPool::remove(void* block) {
    if (!check(own(block), "own(ptr)")) return;
    const size_t offset = size_t(static_cast<uint8_t*>(block) - mPool);
    if (!check(offset % mBlockSize == 0, "(ptr - mPool) % mBlockSize == 0")) return;
    if (!check(mStackTop < mCapacity, "mStackTop <= mCapacity")) return;
    mFreeStack[mStackTop++] = block;
}
