// Shared by the two stored forms (private to the plist module): the byte sink of the writers,
// the recursion limit of the readers and the plist lock.
#pragma once

#include "native/core/critical_section.h"
#include "native/core/plist/element.h"

#include <cstdint>
#include <cstring>

namespace plist::form {

// Deepest nesting a reader accepts; deeper documents are refused before the stack is at risk.
constexpr int kMaxDepth = int(plist::kMaxDepth);

// Where the writers put bytes: a buffer, or nothing while a document is measured. Counts in
// 64 bits so that a tree too large for the form is noticed instead of wrapping.
class Sink {
public:
    explicit Sink(uint8_t* out) : mOut(out) {}
    void put(const void* bytes, size_t size) {
        if (mOut && size) memcpy(mOut + mCount, bytes, size);
        mCount += size;
    }
    void putByte(uint8_t byte) {
        if (mOut) mOut[mCount] = byte;
        ++mCount;
    }
    void putRepeated(uint8_t byte, int count) {
        if (count <= 0) return;
        if (mOut) memset(mOut + mCount, byte, size_t(count));
        mCount += uint64_t(count);
    }
    // Room for size bytes written by the caller; null while measuring.
    uint8_t* take(size_t size) {
        uint8_t* at = mOut ? mOut + mCount : nullptr;
        mCount += size;
        return at;
    }
    uint64_t count() const { return mCount; }
    void rewind(uint64_t count) { mCount = count; }
    uint32_t result() const { return mCount > UINT32_MAX ? UINT32_MAX : uint32_t(mCount); }

private:
    uint8_t* mOut;
    uint64_t mCount = 0;
};

task::CriticalSection* lock(); // null before plist::init
void setLock(task::CriticalSection* section);

} // namespace plist::form
