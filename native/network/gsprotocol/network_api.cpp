/*
 * Counts the holders of kiv_malloc blocks, so a request buffer can move on while a transfer still
 * reads the old bytes, and creates the curl transport. DataBuffer keeps capacity and size beside
 * its SharedBytes; writable() swaps in a private block when another holder exists. Replacing a
 * block drops only this buffer's hold on it.
 */
#include "native/network/gsprotocol/network_api.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/network/gsprotocol/impl/network_api_curl.h"
#include "native/network/stream/network_stream_api.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

struct SharedBytes::Block {
    std::atomic<uint32_t> holders{1};
    uint8_t* memory = nullptr;
};

SharedBytes::SharedBytes(const SharedBytes& other) : mBlock(other.mBlock) {
    // Relaxed is enough: the holder being copied keeps the count at one or more, so the block
    // cannot go away during the add.
    if (mBlock) mBlock->holders.fetch_add(1, std::memory_order_relaxed);
}

SharedBytes& SharedBytes::operator=(SharedBytes other) noexcept {
    // The by-value parameter leaves with the old block, and its destructor lets go of it.
    std::swap(mBlock, other.mBlock);
    return *this;
}

SharedBytes SharedBytes::adopt(uint8_t* memory) {
    SharedBytes bytes;
    if (!memory) return bytes;
    bytes.mBlock = new (std::nothrow) Block;
    if (!bytes.mBlock) {
        KIV_LOG_ERROR("Fail to share a block of memory!\n");
        kiv_free(memory);
        return bytes;
    }
    bytes.mBlock->memory = memory;
    return bytes;
}

uint8_t* SharedBytes::get() const {
    return mBlock ? mBlock->memory : nullptr;
}

bool SharedBytes::alone() const {
    // Acquire: what another holder did with the bytes before it let go happens before our writes.
    return !mBlock || mBlock->holders.load(std::memory_order_acquire) == 1;
}

void SharedBytes::reset() {
    Block* block = std::exchange(mBlock, nullptr);
    // fetch_sub returns the count before the subtraction: of two holders, the first sees 2 and
    // leaves, the second sees 1 and frees.
    if (!block || block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    kiv_free(block->memory);
    delete block;
}

uint8_t* DataBuffer::writable(bool keepData) {
    if (!mMemory.alone() && !reallocBuffer(int(capacity), keepData)) return nullptr;
    return mMemory.get();
}

bool DataBuffer::reallocBuffer(int newCapacity, bool keepData) {
    uint8_t* block = newCapacity > 0 ? static_cast<uint8_t*>(kiv_malloc(uint32_t(newCapacity))) : nullptr;
    if (!block) {
        KIV_LOG_ERROR("Fail to realloc buffer to size '%d'!!!\n", newCapacity);
        return false;
    }
    memset(block, 0, uint32_t(newCapacity));
    if (keepData && data()) {
        // A caller that keeps the data asks for room for it; never copy past the new block.
        if (size > uint32_t(newCapacity)) size = uint32_t(newCapacity);
        memcpy(block, data(), size);
    }
    SharedBytes memory = SharedBytes::adopt(block);
    if (!memory.get()) return false;
    // The old block is let go only now, after the copy above has read from it.
    mMemory = std::move(memory);
    capacity = uint32_t(newCapacity);
    return true;
}

void DataBuffer::freeMemory() {
    mMemory.reset();
    capacity = 0;
    size = 0;
}

void DataBuffer::adopt(uint8_t* memory, uint32_t validSize, uint32_t allocated) {
    mMemory = SharedBytes::adopt(memory);
    // Tests mMemory rather than the argument, since a failed adopt has already freed that memory.
    size = mMemory.get() ? validSize : 0;
    capacity = mMemory.get() ? allocated : 0;
}

NetworkAPI* NetworkAPI::create(int type, Listener* listener) {
    if (type != 0) {
        KIV_ASSERT_MSG(false, "Unknown Network API Type!");
        return nullptr;
    }
    NetworkAPI* api = new NetworkAPICurl(listener);
    if (!api->init()) {
        KIV_ASSERT_MSG(false, "Fail to create Network API");
        delete api;
        return nullptr;
    }
    return api;
}

void NetworkAPI::destroyAPI(NetworkAPI* api) {
    delete api;
}

// The two transports report the same error kinds under the same names.
const char* NetworkAPI::getErrorName(int code) {
    // The code passes through as a number, so both transports' enums must keep equal values.
    return NetworkStreamAPI::getErrorName(code);
}
