// Intrusive reference counting, and helpers that let go of the object held in a pointer slot.
#pragma once

#include "native/core/assert.h"

class RefCount {
public:
    RefCount() = default;
    RefCount(const RefCount&) {} // a copy starts with its own single reference
    RefCount& operator=(const RefCount&) { return *this; }

    // Frees the object (delete, or back to its pool or arena); called by the last release.
    virtual void destroy() = 0;

    int retain() { return ++mRefCount; }
    // Returns the new count; at 0 the object has been destroyed and must not be used.
    int release() {
        if (!KIV_ASSERT(mRefCount > 0)) return 0;
        if (--mRefCount == 0) {
            destroy();
            return 0;
        }
        return mRefCount;
    }
    int getRefCount() const { return mRefCount; }

protected:
    virtual ~RefCount() = default; // objects end through destroy

private:
    int mRefCount = 1;
};

// Destroys the slot's object whatever its count and clears the slot.
template <class T> void safeDestroy(T*& slot) {
    if (!slot) return;
    slot->destroy();
    slot = nullptr;
}

// Gives up the slot's reference and clears the slot; other owners keep the object alive.
template <class T> void safeRelease(T*& slot) {
    if (!slot) return;
    slot->release();
    slot = nullptr;
}
