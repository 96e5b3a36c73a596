#include "native/core/plist/allocator.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/document.h"
#include "native/core/plist/load_budget.h"
#include "native/core/plist/load_scope.h"

#include <malloc.h>

namespace plist {

uint64_t detail::blockOfUsable(const void* block) {
    const uint64_t usable = malloc_usable_size(const_cast<void*>(block));
    return usable < 9 ? 32 : (usable + 23) & ~uint64_t(15);
}

#if KIV_PLIST_HEAP_HEADER
namespace {
// Whether the heap the program runs on is glibc's as heapBlockOf reads it: blocks of each kind of
// chunk (the smallest, small, large, mapped) measured both ways. Until this is known every block
// is measured by malloc_usable_size, which gives the same figure.
bool headerMeasures() {
    for (const uint32_t size : {1u, 24u, 200u, 5000u, 300000u}) {
        void* block = kiv_malloc(size);
        const bool same =
            block && (static_cast<const uint64_t*>(block)[-1] & ~uint64_t(7)) == detail::blockOfUsable(block);
        kiv_free(block);
        if (!same) return false;
    }
    return true;
}
} // namespace
const bool detail::gHeapHeaderMeasures = headerMeasures();
#endif

namespace {
thread_local LoadScope* tLoad = nullptr;
thread_local bool tKeptRefusalSaid = false;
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

LoadScope::LoadScope(uint64_t limit, int kept) : mLimit(limit), mKept(kept), mOuter(tLoad) {
    tLoad = this;
}

LoadScope::~LoadScope() {
    tLoad = mOuter;
}

bool LoadScope::take(uint64_t bytes, bool charge) {
    if (mRefused != Refusal::none) return false;
    Refusal refusal = Refusal::none;
    if (bytes > mLimit - mCharged) {
        refusal = Refusal::own;
    } else if (mKept >= 0 &&
               !(charge ? ledger::take(Kept(mKept), bytes) : ledger::fits(Kept(mKept), bytes))) {
        refusal = Refusal::kept;
    } else if (!chargeShared(bytes, charge)) {
        if (mKept >= 0 && charge) ledger::giveBack(Kept(mKept), bytes);
        refusal = Refusal::shared;
    }
    if (refusal != Refusal::none) {
        mRefused = refusal;
        mWanted = mCharged + bytes;
        return false;
    }
    if (charge) {
        mCharged += bytes;
        if (mKept >= 0) mKeptTaken += bytes;
    }
    return true;
}

bool budget::charge(uint64_t bytes) {
    // A new piece: a ledger refusal said before it is not this one's.
    tKeptRefusalSaid = false;
    return !tLoad || tLoad->take(bytes, true);
}

bool budget::fits(uint64_t bytes) {
    return !tLoad || tLoad->take(bytes, false);
}

bool budget::refused() {
    return tLoad && tLoad->refused() != LoadScope::Refusal::none;
}

void budget::noteKeptRefusal() {
    tKeptRefusalSaid = !tLoad;
}

bool keptRefusalSaid() {
    return tKeptRefusalSaid;
}

void budget::refuseForDepth() {
    if (tLoad) tLoad->refuseForDepth();
}

bool budget::reportUnlessRefused(bool ok, const char* file, int line, const char* text) {
    if (ok) return true;
    if (!tLoad) {
        // Quiet for every level the refused piece fails through, until the next piece is charged.
        if (!tKeptRefusalSaid) __kiv_assert(file, line, text, false);
        return false;
    }
    if (tLoad->refused() == LoadScope::Refusal::none && !tLoad->unwinding())
        __kiv_assert(file, line, text, false);
    tLoad->startUnwinding();
    return false;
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
    if (size <= 0 || !budget::charge(heapBlockSize(uint32_t(size)))) return;
    mBlock = static_cast<uint8_t*>(kiv_malloc(uint32_t(size)));
    if (mBlock) mCapacity = size;
}

namespace {
Allocator* gSharedAccounts[ledger::kDocumentKinds] = {};
} // namespace

Allocator* Allocator::sharedAccount(Kept kind) {
    if (!ledger::isDocument(kind)) return nullptr;
    Allocator*& account = gSharedAccounts[int(kind)];
    if (account) {
        account->retain();
        return account;
    }
    account = newKeptArena(0, kind);
    if (account) account->mPieceObjects = true;
    return account;
}

Allocator::~Allocator() {
    if (mPieceObjects) gSharedAccounts[mKept] = nullptr;
    kiv_free(mBlock);
    freeObjectChunks();
    if (isKept()) ledger::giveBack(Kept(mKept), mKeptHeld);
}

void Allocator::keep(Kept kind, uint64_t held) {
    mKept = int8_t(kind);
    mKeptHeld = held;
}

bool Allocator::keptFits(uint64_t bytes) const {
    return isKept() && (mOwed + bytes <= mGivenBack || ledger::fits(Kept(mKept), mOwed + bytes - mGivenBack));
}

bool Allocator::takeKept(uint64_t bytes, const char* what, uint64_t piece) {
    const Kept kind = Kept(mKept);
    mBatchRoomRead = false; // an open batch's room is read again after this charge
    if (!ledger::take(kind, bytes)) {
        ledger::reportRefusal(kind, what, piece);
        budget::noteKeptRefusal();
        return false;
    }
    return true;
}

void Allocator::setDocumentRoom(uint64_t room, uint64_t sizeBelow) {
    mRoom = room;
    mSizeBelow = sizeBelow;
}

uint64_t Allocator::roomAt(const SaveFigure& figure) const {
    if (mRoom == UINT64_MAX) return UINT64_MAX; // not stated: unbounded
    // The load's budget follows the length its form will have: the XML form's numbers may be
    // written at their narrowest.
    const uint64_t length = mBinary ? figure.size : figure.sizeLow;
    const uint64_t budget = loadBudgetOf(length > UINT32_MAX ? UINT32_MAX : uint32_t(length));
    return budget < mRoom ? budget : mRoom;
}

bool Allocator::takesEdit(const SaveFigure& added, const SaveFigure& removed) {
    if (!mDocument) return true;
    SaveFigure after = mFigure;
    after += added;
    after -= removed;
    if (after.figure <= mFigure.figure && after.size <= mFigure.size) return true;
    const uint64_t room = roomAt(after);
    if (after.figure <= room && after.size < mSizeBelow) return true;
    if (!mRefusalSaid) {
        mRefusalSaid = true;
        KIV_LOG_ERROR("plist: an edit of %s is refused: its save and next load could take %llu heap bytes, "
                      "more than its room of %llu, or its form %llu bytes, not below %llu; the next "
                      "refusals of this document are not said\n",
                      mDocument, (unsigned long long)after.figure, (unsigned long long)room,
                      (unsigned long long)after.size, (unsigned long long)mSizeBelow);
    }
    return false;
}

// A piece the inline path did not take: outside a batch, large, or one the ledger may refuse,
// said where it is refused.
void* Allocator::allocateKeptPieceAlone(uint32_t size, uint64_t estimate) {
    const Kept kind = Kept(mKept);
    const char* const what = "a piece of a kept document";
    const bool batched = mBatches && estimate <= kBatchedPiece;
    if (batched ? !batchFits(estimate) : !takeKept(estimate, what, estimate)) {
        if (batched) {
            ledger::reportRefusal(kind, what, estimate);
            budget::noteKeptRefusal();
        }
        return nullptr;
    }
    void* piece = kiv_malloc(size);
    if (!piece) {
        if (!batched) ledger::giveBack(kind, estimate);
        return nullptr;
    }
    const uint64_t block = heapBlockOf(piece);
    if (batched) {
        if (block > estimate && !batchFits(block)) {
            kiv_free(piece);
            ledger::reportRefusal(kind, what, block);
            budget::noteKeptRefusal();
            return nullptr;
        }
        mOwed += block;
    } else if (block > estimate) {
        if (!takeKept(block - estimate, what, block)) {
            kiv_free(piece);
            ledger::giveBack(kind, estimate);
            return nullptr;
        }
    } else if (block < estimate) {
        ledger::giveBack(kind, estimate - block);
    }
    mKeptHeld += block;
    return piece;
}

void Allocator::readBatchRoom() {
    mBatchRoom = ledger::roomOf(Kept(mKept));
    mBatchRoomRead = true;
}

void Allocator::settleBatch() {
    const Kept kind = Kept(mKept);
    // Each piece fit when it was taken; another thread's charge since then may leave the share
    // short of the sum, which is held all the same and charged all the same.
    if (mOwed > mGivenBack && !ledger::take(kind, mOwed - mGivenBack))
        ledger::takeHeld(kind, mOwed - mGivenBack);
    else if (mGivenBack > mOwed)
        ledger::giveBack(kind, mGivenBack - mOwed);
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
    // A shared account's objects: one heap piece each, charged as any piece of its trees.
    if (mPieceObjects)
        return budget::charge(heapBlockSize(kObjectSize)) ? allocateKeptPiece(kObjectSize) : nullptr;
    const uint32_t slots = mChunkSlots == 0 ? 64 : mChunkSlots < 8192 ? mChunkSlots * 2 : 8192;
    const uint64_t block = heapBlockSize(kObjectSize * (slots + 1));
    if (!budget::charge(block)) return nullptr;
    // A kept arena's later chunks are its growth; they stay charged until the arena goes.
    if (isKept() && !takeKept(block, "a kept document's element slots", block)) return nullptr;
    uint8_t* chunk = static_cast<uint8_t*>(kiv_malloc(kObjectSize * (slots + 1)));
    if (!chunk) {
        if (isKept()) ledger::giveBack(Kept(mKept), block);
        return nullptr;
    }
    if (isKept()) mKeptHeld += block;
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
