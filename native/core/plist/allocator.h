// The arena of one plist tree: the names, child tables and data blocks of its elements are cut
// from one block and never given back piece by piece. Every element built on it holds a reference.
// The element objects themselves come from a pool of equal slots beside the block, so a load
// does not go to the heap once per element; released slots are reused.
#pragma once

#include "native/tools/ref_count.h"

#include <cstdint>

// Under AddressSanitizer a released slot is poisoned while it is free, so a use of a destroyed
// element is caught; the slot is unpoisoned when it is handed out again.
#if defined(__SANITIZE_ADDRESS__)
#define KIV_PLIST_POISON_SLOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_PLIST_POISON_SLOTS 1
#endif
#endif
#ifdef KIV_PLIST_POISON_SLOTS
#include <sanitizer/asan_interface.h>
#define KIV_PLIST_POISON(ptr, size) ASAN_POISON_MEMORY_REGION(ptr, size)
#define KIV_PLIST_UNPOISON(ptr, size) ASAN_UNPOISON_MEMORY_REGION(ptr, size)
#else
#define KIV_PLIST_POISON(ptr, size) ((void)(ptr), (void)(size))
#define KIV_PLIST_UNPOISON(ptr, size) ((void)(ptr), (void)(size))
#endif

namespace plist {

class Allocator : public RefCount {
public:
    explicit Allocator(int32_t size); // capacity 0 when the block cannot be had
    void destroy() override;          // deletes the arena; the last release calls it

    void* allocate(uint32_t size); // 8-aligned piece, or null for 0 bytes or when it does not fit
    bool owns(const void* ptr) const;
    void reset(); // gives up everything handed out at once, and the slot chunks when no slot is used
    // Frees the slot chunks when no element holds a slot (after a refused load on this arena).
    void releaseUnusedObjects();
    int32_t getFreeSize() const { return mCapacity - mUsed; }

    static constexpr uint32_t kObjectSize = 32; // every element class has at most this size
    void* allocateObject();                     // null when no memory
    void deallocateObject(void* object);

protected:
    ~Allocator() override;

private:
    uint8_t* mBlock;
    int32_t mCapacity;
    int32_t mUsed; // a multiple of 8; may end above mCapacity, after which every request fails

    void* newObjectChunk();
    void freeObjectChunks();
    void* mFreeObjects = nullptr; // released slots, linked through their first bytes
    void* mChunks = nullptr;      // object chunks, linked through their first bytes
    uint8_t* mChunkNext = nullptr;
    uint8_t* mChunkEnd = nullptr;
    uint32_t mChunkSlots = 0;  // slots of the last chunk; the next one is twice as large
    uint64_t mLiveObjects = 0; // slots handed out and not given back
};

inline void* Allocator::allocate(uint32_t size) {
    if (size == 0 || mUsed > mCapacity || size > uint32_t(mCapacity - mUsed)) return nullptr;
    void* piece = mBlock + mUsed;
    const int64_t used = int64_t(mUsed) + ((int64_t(size) + 7) & ~int64_t(7));
    mUsed = used > INT32_MAX ? INT32_MAX : int32_t(used);
    return piece;
}

inline bool Allocator::owns(const void* ptr) const {
    const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mBlock);
    return mBlock && p >= begin && p - begin < uintptr_t(mCapacity);
}

inline void* Allocator::allocateObject() {
    if (void* object = mFreeObjects) {
        KIV_PLIST_UNPOISON(object, kObjectSize);
        mFreeObjects = *static_cast<void**>(object);
        ++mLiveObjects;
        return object;
    }
    void* object = mChunkNext;
    if (mChunkNext == mChunkEnd)
        object = newObjectChunk();
    else
        mChunkNext += kObjectSize;
    if (object) ++mLiveObjects;
    return object;
}

inline void Allocator::deallocateObject(void* object) {
    --mLiveObjects;
    *static_cast<void**>(object) = mFreeObjects;
    mFreeObjects = object;
    KIV_PLIST_POISON(object, kObjectSize);
}

} // namespace plist
