/*
 * Keeps a byte block, owned or borrowed, with a position that reads, writes and seeks move.
 * allocate, attach and copyFrom drop the old block before taking a new one, and fOwnsMemory
 * decides whether dropping it frees it. Reads go through peek; writes and seeks past the end of a
 * growable buffer go through grow and reallocate, which moves the contents to a new block.
 * Pointers from getBuffer are therefore stale after growth.
 */
#include "native/tools/memory_buffer.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"

#include <cstring>

// A failed check reports its own line.
#define SAFE_CHECK(ok, expression) check((ok), expression, __LINE__)

MemoryBuffer::MemoryBuffer(uint8_t flags) : FlagSet<uint8_t>(flags) {}

// The result of allocate is not passed on; after a failure getBuffer returns null and the size is
// 0.
MemoryBuffer::MemoryBuffer(uint32_t size, uint8_t flags) {
    allocate(size, flags);
}

MemoryBuffer::MemoryBuffer(void* memory, uint32_t size, uint8_t flags) {
    attach(memory, size, flags);
}

MemoryBuffer::~MemoryBuffer() {
    release();
}

void MemoryBuffer::setFlagsUnlessKeep(uint8_t flags) {
    if (flags != kKeepFlags) setFlags(flags);
}

bool MemoryBuffer::check(bool ok, const char* expression, int line) const {
    if (!ok && !hasFlag(fSafeMode)) __kiv_assert(__FILE__, line, expression, true);
    return ok;
}

bool MemoryBuffer::allocate(uint32_t size, uint8_t flags) {
    // Must precede the flag change, because release looks at fOwnsMemory to decide about the old
    // block.
    release();
    setFlagsUnlessKeep(flags);
    // The flags argument may carry this bit, but it may be set only once a block exists.
    removeFlag(fOwnsMemory);
    if (size > kMaxSize) {
        KIV_LOG_ERROR("Fail to allocate memory buffer with size '%u'\n", size);
        return false;
    }
    mBuffer = static_cast<uint8_t*>(kiv_malloc(size));
    if (!mBuffer) return false;
    mSize = size;
    addFlag(fOwnsMemory);
    return true;
}

bool MemoryBuffer::attach(void* memory, uint32_t size, uint8_t flags) {
    release();
    setFlagsUnlessKeep(flags);
    removeFlag(fOwnsMemory); // the memory stays the caller's
    SAFE_CHECK(memory || size == 0, "(mBuffer || mSize == 0) || hasFlag(fSafeMode)");
    if (!memory) return false;
    mBuffer = static_cast<uint8_t*>(memory);
    mSize = size;
    return true;
}

bool MemoryBuffer::copyFrom(const void* data, uint32_t size, uint8_t flags) {
    // The old block goes first, even if the check then fails, so data must not point into it.
    release();
    if (!SAFE_CHECK(data && size > 0, "hasFlag(fSafeMode)")) return false;
    if (!allocate(size, flags)) return false;
    std::memcpy(mBuffer, data, size);
    return true;
}

void MemoryBuffer::release() {
    if (hasFlag(fOwnsMemory)) kiv_free(mBuffer);
    removeFlag(fOwnsMemory);
    mBuffer = nullptr;
    mSize = 0;
    mPos = 0;
}

uint8_t* MemoryBuffer::detach(uint32_t* size) {
    uint8_t* block = mBuffer;
    // Reports the position, not the capacity. It has to be read before release sets it to 0.
    if (size) *size = mPos;
    // Without the flag, release forgets the block instead of freeing it, so the returned pointer
    // stays valid.
    removeFlag(fOwnsMemory);
    release();
    return block;
}

bool MemoryBuffer::reset(bool clear) {
    mPos = 0;
    if (clear && mBuffer) std::memset(mBuffer, 0, mSize);
    return true;
}

bool MemoryBuffer::peek(void* dest, uint32_t size) const {
    // mPos <= mSize always holds, so the subtraction cannot wrap.
    if (!SAFE_CHECK(size <= mSize - mPos && mBuffer,
                    "(mPos + size <= mSize && mBuffer) || hasFlag(fSafeMode)"))
        return false;
    if (size > 0) std::memcpy(dest, mBuffer + mPos, size);
    return true;
}

bool MemoryBuffer::read(void* dest, uint32_t size) {
    // A read that does not fit moves nothing: the position stays where it was.
    if (!peek(dest, size)) return false;
    mPos += size;
    return true;
}

bool MemoryBuffer::write(const void* data, uint32_t size) {
    if (!SAFE_CHECK(!hasFlag(fReadOnly), "!hasFlag(fReadOnly) || hasFlag(fSafeMode)")) return false;
    const uint64_t newPos = uint64_t(mPos) + size;
    // Growing updates mSize, so the check after it sees the new capacity. Since growing may free
    // the old block, data must not point into it.
    if (newPos > mSize && hasFlag(fGrowable) && !SAFE_CHECK(grow(newPos), "hasFlag(fSafeMode)")) return false;
    // A write that does not fit is refused whole; no part of it is stored.
    if (!SAFE_CHECK(newPos <= mSize && mBuffer, "(newPos <= mSize && mBuffer) || hasFlag(fSafeMode)"))
        return false;
    if (size > 0) std::memcpy(mBuffer + mPos, data, size);
    mPos = uint32_t(newPos);
    return true;
}

bool MemoryBuffer::seek(uint32_t pos) {
    // Seeking past the end of a growable buffer enlarges it, but the skipped bytes are not zeroed.
    if (pos > mSize && hasFlag(fGrowable) && !SAFE_CHECK(grow(pos), "hasFlag(fSafeMode)")) return false;
    if (!SAFE_CHECK(pos <= mSize, "pos <= mSize || hasFlag(fSafeMode)")) return false;
    mPos = pos;
    return true;
}

bool MemoryBuffer::seekRelative(int32_t offset) {
    const int64_t newPos = int64_t(mPos) + offset;
    if (!SAFE_CHECK(newPos >= 0, "newPos >= 0 || hasFlag(fSafeMode)")) return false;
    // Clamps a target beyond 32 bits, which would otherwise wrap to a small, valid-looking
    // position.
    return seek(newPos > UINT32_MAX ? UINT32_MAX : uint32_t(newPos));
}

bool MemoryBuffer::reallocate(uint32_t newSize) {
    // A size over the limit takes the same path as a failed allocation, and the old block stays
    // untouched.
    uint8_t* block = newSize <= kMaxSize ? static_cast<uint8_t*>(kiv_malloc(newSize)) : nullptr;
    if (!block) {
        kiv_log(elError, __FILE__, "MemoryBuffer::reallocate", __LINE__,
                "Fail to allocate memory buffer with size '%u'\n", newSize);
        return false;
    }
    if (mBuffer) {
        // A smaller block keeps what fits; the position stays inside it.
        std::memcpy(block, mBuffer, mSize < newSize ? mSize : newSize);
        // Attached memory is copied but left to its owner; from here on the buffer works on its
        // own block.
        if (hasFlag(fOwnsMemory)) kiv_free(mBuffer);
    }
    addFlag(fOwnsMemory);
    mBuffer = block;
    mSize = newSize;
    if (mPos > mSize) mPos = mSize;
    return true;
}

// Doubles while doubling is enough, otherwise the need plus the current size (plus 1,024 bytes
// for an empty block); never beyond kMaxSize.
bool MemoryBuffer::grow(uint64_t need) {
    if (need > kMaxSize) {
        kiv_log(elError, __FILE__, "MemoryBuffer::reallocate", __LINE__,
                "Fail to allocate memory buffer with size '%llu'\n", static_cast<unsigned long long>(need));
        return false;
    }
    // With 4,096 bytes, a need of 5,000 gives 8,192 and a need of 10,000 gives 14,096; an empty
    // buffer needing 10 gets 1,034.
    uint64_t size = uint64_t(mSize) * 2;
    if (size <= need) size = need + (mSize > 0 ? mSize : 1024);
    // The cap still covers the need, which was checked against kMaxSize above.
    if (size > kMaxSize) size = kMaxSize;
    return reallocate(uint32_t(size));
}
