// A named pool of fixed-size blocks: one allocation for all blocks and a stack of the free ones,
// so obtaining and returning a block never touches the heap. Failed checks report through the
// engine assertion and, for a named pool, the log line "MemoryPool '%s' failed with '%s'".
#pragma once

#include <cstdint>

class MemoryPool {
public:
    // blockSize is rounded up so every block is aligned for any object.
    MemoryPool(const char* name, uint32_t blockSize);
    ~MemoryPool(); // frees the memory; destroy() reports blocks still in use
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    bool create(uint32_t capacity); // false when already created or out of memory
    void destroy();                 // asserts "empty()"; the pool can be created again
    void* obtain();                 // null (asserting "canObtain()") when no block is free
    void remove(void* block);       // back onto the free stack; foreign pointers are refused

    bool isCreated() const { return mPool != nullptr; }
    bool canObtain() const { return mStackTop > 0; }
    bool own(const void* ptr) const;                      // inside the pool's memory
    bool empty() const { return mStackTop == mCapacity; } // no block in use
    uint32_t getCapacity() const { return mCapacity; }
    uint32_t getNumUsed() const { return mCapacity - mStackTop; }
    uint32_t getBlockSize() const { return mBlockSize; }
    const char* getName() const { return mName; }

private:
    bool check(bool condition, const char* text) const;

    const char* mName;
    uint32_t mBlockSize;
    uint32_t mCapacity = 0;
    uint32_t mStackTop = 0; // number of free blocks on the stack
    uint8_t* mPool = nullptr;
    void** mFreeStack = nullptr;
};
