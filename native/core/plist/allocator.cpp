#include "native/core/plist/allocator.h"

#include "native/core/memory.h"

namespace plist {

Allocator::Allocator(int32_t size) : mBlock(nullptr), mCapacity(0), mUsed(0) {
    if (size <= 0) return;
    mBlock = static_cast<uint8_t*>(kiv_malloc(uint32_t(size)));
    if (mBlock) mCapacity = size;
}

Allocator::~Allocator() {
    kiv_free(mBlock);
    while (mChunks) {
        void* next = *static_cast<void**>(mChunks);
        kiv_free(mChunks);
        mChunks = next;
    }
}

void Allocator::destroy() {
    delete this;
}

// Chunks grow from 64 slots to 8192 (256 KB), so a large tree takes few of them and a small one
// wastes little.
void* Allocator::newObjectChunk() {
    const uint32_t slots = mChunkSlots == 0 ? 64 : mChunkSlots < 8192 ? mChunkSlots * 2 : 8192;
    // The first slot-sized piece holds the link to the previous chunk.
    uint8_t* chunk = static_cast<uint8_t*>(kiv_malloc(kObjectSize * (slots + 1)));
    if (!chunk) return nullptr;
    *reinterpret_cast<void**>(chunk) = mChunks;
    mChunks = chunk;
    mChunkSlots = slots;
    mChunkNext = chunk + 2 * kObjectSize; // the first slot is handed out now
    mChunkEnd = chunk + kObjectSize * (slots + 1);
    return chunk + kObjectSize;
}

void Allocator::reset() {
    mUsed = 0;
}

} // namespace plist
