// Fixed-capacity arrays: the elements live inside the object, so no list ever allocates and
// every overflow is caught by an assertion.
//
// Elements must be copyable as raw memory: insertion and removal move them with block moves,
// and the array never constructs or destroys them (apart from default-constructing all SIZE
// slots together with the array when the element type has a default constructor).
#pragma once

#include "native/core/assert.h"
#include "native/math/math.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T, uint32_t SIZE, bool CHECK_DESTROY = false> class SimpleArray {
    static_assert(SIZE > 0, "an array needs at least one slot");

public:
    // Constant when T allows it, so a global array is ready before any static initialiser adds
    // to it. At run time the elements are left as they are.
    constexpr SimpleArray() : mNumElems(0) {
        if (std::is_constant_evaluated())
            for (uint32_t i = 0; i < SIZE; ++i)
                mElems[i] = T();
    }
    ~SimpleArray() {
        if constexpr (CHECK_DESTROY) KIV_ASSERT(!CHECK_DESTROY || mNumElems == 0);
    }

    uint32_t size() const { return mNumElems; }
    bool empty() const { return mNumElems == 0; }
    void clear() { mNumElems = 0; } // elements untouched
    bool canAdd(uint32_t n = 1) const { return n <= SIZE - mNumElems; }
    // Sets the count without touching the elements.
    void resize(uint32_t size) {
        if (KIV_ASSERT(size <= SIZE)) mNumElems = size;
    }

    T& operator[](uint32_t index) {
        KIV_ASSERT(index < mNumElems);
        return mElems[slot(index)];
    }
    const T& operator[](uint32_t index) const {
        KIV_ASSERT(index < mNumElems);
        return mElems[slot(index)];
    }
    T get(uint32_t index) const {
        KIV_ASSERT(index < mNumElems);
        return mElems[slot(index)];
    }
    T& back() {
        KIV_ASSERT(!empty());
        return mElems[slot(mNumElems - 1)];
    }
    const T& back() const {
        KIV_ASSERT(!empty());
        return mElems[slot(mNumElems - 1)];
    }
    T* begin() { return mElems; }
    T* end() { return mElems + mNumElems; }
    const T* begin() const { return mElems; }
    const T* end() const { return mElems + mNumElems; }

    // Stores nothing when the array is full.
    void add(const T& value) {
        if (KIV_ASSERT(canAdd())) mElems[mNumElems++] = value;
    }
    // The new last slot, to be filled by the caller; null when the array is full.
    T* add() {
        if (!KIV_ASSERT(canAdd())) return nullptr;
        return &mElems[mNumElems++];
    }
    void insert(const T& value, T* where) {
        if (!KIV_ASSERT(canAdd() && where >= begin() && where <= end())) return;
        const T copy = value; // value may live in the moved tail
        const uint32_t index = uint32_t(where - mElems);
        // mNumElems < SIZE always holds here; stating it bounds the move for the compiler.
        if (index < mNumElems && mNumElems < SIZE)
            moveElems(mElems + index + 1, mElems + index, mNumElems - index);
        mElems[index] = copy;
        ++mNumElems;
    }
    // With keepOrder the tail moves down; without it the last element takes the slot.
    void remove(uint32_t index, bool keepOrder) {
        if (!KIV_ASSERT(index < mNumElems)) return;
        --mNumElems;
        if (index == mNumElems) return;
        if (keepOrder)
            moveElems(mElems + index, mElems + index + 1, mNumElems - index);
        else
            moveElems(mElems + index, mElems + mNumElems, 1);
    }
    void removeValue(const T& value, bool keepOrder) {
        const int32_t index = find(value);
        if (index >= 0) remove(uint32_t(index), keepOrder);
    }
    // Index of the first equal element, or -1.
    int32_t find(const T& value) const {
        for (uint32_t i = 0; i < mNumElems; ++i)
            if (mElems[i] == value) return int32_t(i);
        return -1;
    }
    T pop() {
        if (!KIV_ASSERT(!empty())) return mElems[0];
        return mElems[--mNumElems];
    }
    T popFront() {
        if (!KIV_ASSERT(!empty())) return mElems[0];
        const T first = mElems[0];
        remove(0, true);
        return first;
    }
    // A random element; the only one is returned without drawing.
    T& getRandom() {
        if (!KIV_ASSERT(mNumElems > 0) || mNumElems == 1) return mElems[0];
        return mElems[slot(uint32_t(math::randomInt(0, int(mNumElems) - 1)))];
    }

private:
    // Keeps a failed index check from reaching outside the elements.
    static uint32_t slot(uint32_t index) { return index < SIZE ? index : 0; }
    static void moveElems(T* to, const T* from, uint32_t count) {
        std::memmove(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
    }

    T mElems[SIZE];
    uint32_t mNumElems;
};
