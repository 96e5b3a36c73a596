#include "native/core/plist/allocator.h"

#include "native/core/memory.h"

namespace plist {

namespace {

// The first slot-sized piece of a chunk: the link to the previous chunk and the chunk's slots.
struct ChunkHeader {
    void* next;
    uint32_t slots;
};
static_assert(sizeof(ChunkHeader) <= Allocator::kObjectSize, "the header takes one slot");

} // namespace

Allocator::Allocator(int32_t size) : mBlock(nullptr), mCapacity(0), mUsed(0) {
    if (size <= 0) return;
    mBlock = static_cast<uint8_t*>(kiv_malloc(uint32_t(size)));
    if (mBlock) mCapacity = size;
}

Allocator::~Allocator() {
    kiv_free(mBlock);
    while (mChunks) {
        ChunkHeader* header = static_cast<ChunkHeader*>(mChunks);
        void* next = header->next;
        // Free slots are poisoned; the heap takes the chunk back whole.
        KIV_PLIST_UNPOISON(header, kObjectSize * (header->slots + 1));
        kiv_free(header);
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
    uint8_t* chunk = static_cast<uint8_t*>(kiv_malloc(kObjectSize * (slots + 1)));
    if (!chunk) return nullptr;
    ChunkHeader* header = reinterpret_cast<ChunkHeader*>(chunk);
    header->next = mChunks;
    header->slots = slots;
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
