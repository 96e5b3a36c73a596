// The arena of one plist tree: the names, child tables and data blocks of its elements are cut
// from one block and never given back piece by piece. Every element built on it holds a reference.
// The element objects themselves come from a pool of equal slots beside the block, so a load
// does not go to the heap once per element; released slots are reused.
#pragma once

#include "native/core/memory.h"
#include "native/core/plist/figure.h"
#include "native/core/plist/ledger.h"
#include "native/tools/ref_count.h"

#include <cstdint>

// Under AddressSanitizer a released slot is poisoned while it is free, so a use of a destroyed
// element is caught; the slot is unpoisoned when it is handed out again.
#if defined(__SANITIZE_ADDRESS__)
#define KIV_PLIST_POISON_SLOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_PLIST_POISON_SLOTS 1
#endif
#endif
#ifdef KIV_PLIST_POISON_SLOTS
#include <sanitizer/asan_interface.h>
#define KIV_PLIST_POISON(ptr, size) ASAN_POISON_MEMORY_REGION(ptr, size)
#define KIV_PLIST_UNPOISON(ptr, size) ASAN_UNPOISON_MEMORY_REGION(ptr, size)
#else
#define KIV_PLIST_POISON(ptr, size) ((void)(ptr), (void)(size))
#define KIV_PLIST_UNPOISON(ptr, size) ((void)(ptr), (void)(size))
#endif

namespace plist {

class Element;

// What the C heap takes for a block of size bytes: glibc's chunk (the size and its 8-byte header
// rounded up to 16, at least 32), and from the mapping threshold (128 KiB) up a mapping of whole
// pages with a 16-byte header. Every piece a load takes from the heap is charged this.
constexpr uint64_t heapBlockSize(uint64_t size) {
    const uint64_t chunk = size < 9 ? 32 : (size + 23) & ~uint64_t(15);
    return size < (128u << 10) ? chunk : (chunk + 8 + 4095) & ~uint64_t(4095);
}
// The same for a block the heap handed out, as the heap measures it: heapBlockSize of its request,
// more when the heap hands out a larger free block whole, less when a block past the mapping
// threshold comes from the heap's own arena; the same figure at its take and at its free. Under
// glibc's heap (not a sanitizer's) it is read from the chunk's header, the word before the block,
// whose size (a multiple of 16, a mapping's of the page) sits above three flag bits: the figure
// malloc_usable_size gives, without the call and its look at the next chunk.
#if defined(__GLIBC__) && !defined(KIV_PLIST_POISON_SLOTS) && !defined(__SANITIZE_THREAD__)
#define KIV_PLIST_HEAP_HEADER 1
#else
#define KIV_PLIST_HEAP_HEADER 0
#endif
namespace detail {
uint64_t blockOfUsable(const void* block);
#if KIV_PLIST_HEAP_HEADER
extern const bool gHeapHeaderMeasures; // checked against malloc_usable_size at the start
#endif
} // namespace detail
inline uint64_t heapBlockOf(const void* block) {
#if KIV_PLIST_HEAP_HEADER
    if (detail::gHeapHeaderMeasures) return static_cast<const uint64_t*>(block)[-1] & ~uint64_t(7);
#endif
    return detail::blockOfUsable(block);
}

class Allocator : public RefCount {
public:
    explicit Allocator(int32_t size); // capacity 0 when the block cannot be had
    void destroy() override;          // deletes the arena; the last release calls it

    void* allocate(uint32_t size);      // 8-aligned piece, or null for 0 bytes or when it does not fit
    void* allocateBytes(uint32_t size); // the same without alignment (names)
    bool owns(const void* ptr) const;
    void reset(); // gives up everything handed out at once, and the slot chunks when no slot is used
    // Frees the slot chunks when no element holds a slot (after a refused load on this arena).
    void releaseUnusedObjects();
    int32_t getFreeSize() const { return mCapacity - mUsed; }

    static constexpr uint32_t kObjectSize = 32; // every element class has at most this size
    void* allocateObject();                     // null when no memory
    void deallocateObject(void* object);

    // Charges the arena and what its elements take from the heap to the kind, held bytes already
    // taken of the ledger: the arena gives back what it holds when it goes, each heap piece when
    // it is freed.
    void keep(Kept kind, uint64_t held);
    bool isKept() const { return mKept >= 0; }
    Kept keptKind() const { return Kept(mKept); } // of a kept arena
    // A heap piece of an element on this arena, charged to its kind when kept; null (one line)
    // when the ledger or the arena's bound refuses it.
    void* allocateKeptPiece(uint32_t size);
    void freeKeptPiece(void* piece);
    // While a batch is open (an edit, a release), the pieces it frees give their charge back and
    // the small pieces it takes are charged at its close, as one sum (one charge to the ledger
    // instead of one a piece): each such piece is taken only when the ledger has room for it and
    // every piece the batch took before, so a piece the ledger would refuse is refused where it is
    // asked, as outside a batch. Outside a batch the ledger holds exactly what the arena holds.
    // Batches nest.
    void openBatch() { ++mBatches; }
    void closeBatch();
    // The pieces a batch charges at its close: an edit's names, values and tables, a few of them.
    static constexpr uint64_t kBatchedPiece = 4096;
    // The kind's account for trees without an arena of their own (kept as the kind, no block):
    // their element objects are heap pieces too, each charged as it is taken and given back as it
    // is freed, so a tree costs what it holds and nothing more. One account a kind, made for the
    // first such tree and gone with the last; null (one line) when the ledger refuses it. The
    // caller holds one reference. Main thread only.
    static Allocator* sharedAccount(Kept kind);
    uint64_t keptHeld() const { return mKeptHeld; }
    // Whether bytes more would be granted now by the ledger; takes nothing.
    bool keptFits(uint64_t bytes) const;

    // The document kept on this arena, named for its lines: root's tree counts in its figure from
    // now on (one walk), each member from where it takes its place until it leaves; a member made
    // apart counts once it is placed. Its room starts unbounded.
    void holdDocument(Element* root, bool binary, const char* name);
    // What the document may take: an edit is refused when its figure after it would pass room
    // (UINT64_MAX: unbounded) or the least budget a load of its form's length then has
    // (loadBudgetOf), or when that length would reach sizeBelow; an edit that grows neither the
    // figure nor the length is always taken.
    void setDocumentRoom(uint64_t room, uint64_t sizeBelow);
    bool holdsDocument() const { return mDocument != nullptr; }
    bool documentBinary() const { return mBinary; }
    const SaveFigure& documentFigure() const { return mFigure; }
    uint64_t documentRoom() const { return roomAt(mFigure); } // at its length now
    // Whether an edit that adds and removes these terms is taken; a refusal is said once for the
    // document (its first), the later ones quietly.
    bool takesEdit(const SaveFigure& added, const SaveFigure& removed);
    void recordEdit(const SaveFigure& added, const SaveFigure& removed) {
        mFigure += added;
        mFigure -= removed;
    }

protected:
    ~Allocator() override;

private:
    uint8_t* mBlock;
    int32_t mCapacity;
    int32_t mUsed; // at most mCapacity

    void* newObjectChunk();
    void freeObjectChunks();
    void* mFreeObjects = nullptr; // released slots, linked through their first bytes
    void* mChunks = nullptr;      // object chunks, linked through their first bytes
    uint8_t* mChunkNext = nullptr;
    uint8_t* mChunkEnd = nullptr;
    uint32_t mChunkSlots = 0;   // slots of the last chunk; the next one is twice as large
    uint64_t mLiveObjects = 0;  // slots handed out and not given back
    int8_t mKept = -1;          // the Kept kind charged, -1 when not kept
    bool mPieceObjects = false; // a shared account: each object a kept heap piece
    uint64_t mKeptHeld = 0;     // what it holds of the ledger
    uint32_t mBatches = 0;      // open batches
    uint64_t mGivenBack = 0;    // what the open batches freed, given back at the outermost close
    uint64_t mOwed = 0;         // what they took and the ledger is yet to be charged
    uint64_t mBatchRoom = 0;    // the ledger's room as the outermost batch's first piece found it
    bool mBatchRoomRead = false;
    bool batchFits(uint64_t bytes); // whether the open batches' owed sum and bytes more fit
    void readBatchRoom();
    void* allocateKeptPieceAlone(uint32_t size, uint64_t estimate);
    void settleBatch(); // the outermost close of batches that took and gave back unequal sums
    // Takes bytes of the ledger; false otherwise, with one line that names the piece (what) and
    // its size.
    bool takeKept(uint64_t bytes, const char* what, uint64_t piece);

    uint64_t roomAt(const SaveFigure& figure) const;
    const char* mDocument = nullptr; // the held document's name
    bool mBinary = false;
    bool mRefusalSaid = false;
    SaveFigure mFigure;
    uint64_t mRoom = UINT64_MAX;
    uint64_t mSizeBelow = UINT64_MAX;
};

inline void* Allocator::allocate(uint32_t size) {
    const int64_t at = (int64_t(mUsed) + 7) & ~int64_t(7);
    if (size == 0 || at > mCapacity || size > uint64_t(mCapacity - at)) return nullptr;
    mUsed = int32_t(at + size);
    return mBlock + at;
}

inline void* Allocator::allocateBytes(uint32_t size) {
    if (size == 0 || size > uint32_t(mCapacity - mUsed)) return nullptr;
    void* piece = mBlock + mUsed;
    mUsed += int32_t(size);
    return piece;
}

// Inline for the common edit's pieces: a small piece of an open batch that fits, and a free.
inline bool Allocator::batchFits(uint64_t bytes) {
    if (!mBatchRoomRead) readBatchRoom();
    // What the ledger holds after the close, less what it holds now.
    return mOwed + bytes <= mBatchRoom + mGivenBack;
}

inline void* Allocator::allocateKeptPiece(uint32_t size) {
    const uint64_t estimate = heapBlockSize(size);
    if (mBatches && estimate <= kBatchedPiece && batchFits(estimate))
        if (void* piece = kiv_malloc(size)) {
            // The block as measured, given back at its free by the same measure. The heap may hand
            // out more than asked (a free block whose rest is too small to split): that too must fit.
            const uint64_t block = heapBlockOf(piece);
            if (block <= estimate || batchFits(block)) {
                mOwed += block;
                mKeptHeld += block;
                return piece;
            }
            kiv_free(piece);
        }
    return allocateKeptPieceAlone(size, estimate);
}

inline void Allocator::freeKeptPiece(void* piece) {
    const uint64_t block = heapBlockOf(piece);
    const uint64_t given = block < mKeptHeld ? block : mKeptHeld;
    mKeptHeld -= given;
    kiv_free(piece);
    if (mBatches)
        mGivenBack += given;
    else
        ledger::giveBack(Kept(mKept), given);
}

inline void Allocator::closeBatch() {
    if (--mBatches) return;
    if (mOwed != mGivenBack) settleBatch();
    mOwed = mGivenBack = 0;
    mBatchRoomRead = false;
}

inline bool Allocator::owns(const void* ptr) const {
    const uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mBlock);
    return mBlock && p >= begin && p - begin < uintptr_t(mCapacity);
}

inline void* Allocator::allocateObject() {
    if (void* object = mFreeObjects) {
        KIV_PLIST_UNPOISON(object, kObjectSize);
        mFreeObjects = *static_cast<void**>(object);
        ++mLiveObjects;
        return object;
    }
    void* object = mChunkNext;
    if (mChunkNext == mChunkEnd)
        object = newObjectChunk();
    else
        mChunkNext += kObjectSize;
    if (object) ++mLiveObjects;
    return object;
}

inline void Allocator::deallocateObject(void* object) {
    --mLiveObjects;
    if (mPieceObjects) {
        freeKeptPiece(object);
        return;
    }
    *static_cast<void**>(object) = mFreeObjects;
    mFreeObjects = object;
    KIV_PLIST_POISON(object, kObjectSize);
}

} // namespace plist
