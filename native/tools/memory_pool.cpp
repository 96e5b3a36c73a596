/*
 * Carves one heap allocation into equal blocks and tracks the free ones as a pointer stack. The
 * creation step fills that stack, taking and returning blocks only moves its top, and a failed
 * check reports through one shared path and yields false.
 */
#include "native/tools/memory_pool.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"

#include <cstddef>

namespace {

constexpr uint32_t kAlign = alignof(std::max_align_t);

} // namespace

MemoryPool::MemoryPool(const char* name, uint32_t blockSize)
    : mName(name ? name : ""), mBlockSize((blockSize + kAlign - 1) / kAlign * kAlign) {
    // A size of 0 rounds to 0, which would put every block at the same address.
    if (mBlockSize == 0) mBlockSize = kAlign;
}

MemoryPool::~MemoryPool() {
    kiv_free(mPool);
    kiv_free(mFreeStack);
}

bool MemoryPool::fail(const char* text) const {
    if (mName[0]) KIV_LOG_ERROR("MemoryPool '%s' failed with '%s'\n", mName, text);
    __kiv_assert(__FILE__, __LINE__, text, true);
    return false;
}

bool MemoryPool::create(uint32_t capacity) {
    if (!check(!mPool && !mFreeStack, "!mPool && !mFreeStack")) return false;
    // Multiplied in 64 bits: 65536 blocks of 65536 bytes would wrap to 0 in 32 bits and pass the
    // limit below.
    const uint64_t bytes = uint64_t(capacity) * mBlockSize;
    if (capacity == 0 || bytes > UINT32_MAX) return check(false, "mPool && mFreeStack");
    mPool = static_cast<uint8_t*>(kiv_malloc(uint32_t(bytes)));
    mFreeStack = static_cast<void**>(kiv_malloc(capacity * uint32_t(sizeof(void*))));
    if (!check(mPool && mFreeStack, "mPool && mFreeStack")) {
        kiv_free(mPool);
        kiv_free(mFreeStack);
        mPool = nullptr;
        mFreeStack = nullptr;
        return false;
    }
    mCapacity = capacity;
    mStackTop = capacity;
    // The lowest block is obtained first.
    for (uint32_t i = 0; i < capacity; ++i)
        mFreeStack[i] = mPool + size_t(capacity - 1 - i) * mBlockSize;
    return true;
}

void MemoryPool::destroy() {
    // A failure here only reports. The memory is freed anyway, so pointers to blocks still out
    // dangle.
    check(empty(), "empty()");
    kiv_free(mPool);
    kiv_free(mFreeStack);
    mPool = nullptr;
    mFreeStack = nullptr;
    mCapacity = 0;
    mStackTop = 0;
}
