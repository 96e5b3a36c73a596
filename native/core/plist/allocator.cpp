#include "native/core/plist/allocator.h"

#include "native/core/assert.h"
#include "native/core/memory.h"
#include "native/core/plist/document.h"
#include "native/core/plist/load_budget.h"
#include "native/core/plist/load_scope.h"

namespace plist {

namespace {
thread_local LoadScope* tLoad = nullptr;
thread_local SharedBudget* tShared = nullptr;
} // namespace

// Checks, and with take charges, bytes against every standing shared budget.
bool chargeShared(uint64_t bytes, bool take) {
    for (SharedBudget* shared = tShared; shared; shared = shared->mOuter)
        if (bytes > shared->mLimit - shared->mCharged) return false;
    if (take)
        for (SharedBudget* shared = tShared; shared; shared = shared->mOuter)
            shared->mCharged += bytes;
    return true;
}

SharedBudget::SharedBudget(uint64_t bytes) : mLimit(bytes), mOuter(tShared) {
    tShared = this;
}

SharedBudget::~SharedBudget() {
    tShared = mOuter;
}

LoadScope::LoadScope(uint64_t limit) : mLimit(limit), mOuter(tLoad) {
    tLoad = this;
}

LoadScope::~LoadScope() {
    tLoad = mOuter;
}

bool LoadScope::take(uint64_t bytes, bool charge) {
    if (mRefused != Refusal::none) return false;
    if (bytes > mLimit - mCharged) {
        mRefused = Refusal::own;
        mWanted = mCharged + bytes;
        return false;
    }
    if (!chargeShared(bytes, charge)) {
        mRefused = Refusal::shared;
        mWanted = mCharged + bytes;
        return false;
    }
    if (charge) mCharged += bytes;
    return true;
}

bool budget::charge(uint64_t bytes) {
    return !tLoad || tLoad->take(bytes, true);
}

bool budget::fits(uint64_t bytes) {
    return !tLoad || tLoad->take(bytes, false);
}

bool budget::refused() {
    return tLoad && tLoad->refused() != LoadScope::Refusal::none;
}

bool budget::reportUnlessRefused(bool ok, const char* file, int line, const char* text) {
    if (!ok && !refused()) __kiv_assert(file, line, text, false);
    return ok;
}

bool LoadScope::standing() {
    return tLoad != nullptr;
}

const SharedBudget* LoadScope::innermostShared() {
    return tShared;
}

namespace {

// The first slot-sized piece of a chunk: the link to the previous chunk and the chunk's slots.
struct ChunkHeader {
    void* next;
    uint32_t slots;
};
static_assert(sizeof(ChunkHeader) <= Allocator::kObjectSize, "the header takes one slot");

} // namespace

Allocator::Allocator(int32_t size) : mBlock(nullptr), mCapacity(0), mUsed(0) {
    if (size <= 0 || !budget::charge(uint32_t(size))) return;
    mBlock = static_cast<uint8_t*>(kiv_malloc(uint32_t(size)));
    if (mBlock) mCapacity = size;
}

Allocator::~Allocator() {
    kiv_free(mBlock);
    freeObjectChunks();
}

void Allocator::freeObjectChunks() {
    while (mChunks) {
        ChunkHeader* header = static_cast<ChunkHeader*>(mChunks);
        void* next = header->next;
        // Free slots are poisoned; the heap takes the chunk back whole.
        KIV_PLIST_UNPOISON(header, kObjectSize * (header->slots + 1));
        kiv_free(header);
        mChunks = next;
    }
    mFreeObjects = nullptr;
    mChunkNext = mChunkEnd = nullptr;
    mChunkSlots = 0;
}

void Allocator::releaseUnusedObjects() {
    if (mLiveObjects == 0) freeObjectChunks();
}

void Allocator::destroy() {
    delete this;
}

// Chunks grow from 64 slots to 8192 (256 KB), so a large tree takes few of them and a small one
// wastes little.
void* Allocator::newObjectChunk() {
    const uint32_t slots = mChunkSlots == 0 ? 64 : mChunkSlots < 8192 ? mChunkSlots * 2 : 8192;
    if (!budget::charge(kObjectSize * (slots + 1))) return nullptr;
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
    releaseUnusedObjects();
}

} // namespace plist
