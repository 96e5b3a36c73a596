#include "sources/gameapi/logic/baseobject/base_object.h"

#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"

#include <sanitizer/asan_interface.h>

#include <new>
#include <type_traits>

namespace gameAPI {

namespace {

// Before each base object: the store that placed it, or null for one from the heap, and the
// object's bytes. Sixteen bytes keep the object aligned as the heap aligns it. A freed block on a
// store's list keeps its link here, so the object's own bytes stay poisoned.
struct alignas(16) Prefix {
    ObjectStore* store;
    size_t objectBytes;
};
constexpr size_t kPrefixBytes = sizeof(Prefix);
// Under the address sanitizer a placed object is followed by poisoned bytes, as a heap block is,
// so an overrun into the next object is reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kRedzoneBytes = 16;
#else
constexpr size_t kRedzoneBytes = 0;
#endif

// The prefix stays poisoned under the address sanitizer but while one of its four touches runs
// (the free list's link read in place and written in takeBack, the store written in operator new
// and read in operator delete), so an overrun into it, or an underrun of its own object, is
// reported instead of changing the store operator delete follows.
class OpenPrefix {
public:
    explicit OpenPrefix(void* block) : mBlock(block) { ASAN_UNPOISON_MEMORY_REGION(mBlock, kPrefixBytes); }
    ~OpenPrefix() { ASAN_POISON_MEMORY_REGION(mBlock, kPrefixBytes); }
    OpenPrefix(const OpenPrefix&) = delete;
    OpenPrefix& operator=(const OpenPrefix&) = delete;

private:
    void* mBlock;
};

size_t blockBytes(size_t objectBytes) {
    return (kPrefixBytes + objectBytes + kRedzoneBytes + 15) & ~size_t(15);
}

thread_local ObjectStore* tPlacing = nullptr;
int gLiveStores = 0;

} // namespace

struct alignas(16) ObjectStore::Chunk {
    Chunk* next;
};

ObjectStore* ObjectStore::create() {
    ++gLiveStores;
    return new ObjectStore();
}

ObjectStore::~ObjectStore() {
    --gLiveStores;
    while (Chunk* chunk = mChunks) {
        mChunks = chunk->next;
        ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkBytes);
        ::operator delete(chunk, kChunkBytes);
    }
}

void ObjectStore::release() {
    drop();
}

bool ObjectStore::holds(const void* object) const {
    const auto* at = static_cast<const unsigned char*>(object);
    for (const Chunk* chunk = mChunks; chunk; chunk = chunk->next) {
        const auto* start = reinterpret_cast<const unsigned char*>(chunk);
        if (at >= start + sizeof(Chunk) && at < start + kChunkBytes) return true;
    }
    return false;
}

int ObjectStore::getLiveCount() {
    return gLiveStores;
}

void ObjectStore::drop() {
    if (--mUsers == 0) delete this;
}

void* ObjectStore::place(size_t bytes) {
    if (bytes > kLargestPlaced) return nullptr;
    FreeBlock*& freed = mFreeBlocks[bytes / kBlockStep - 1];
    void* block = freed;
    if (freed) {
        const OpenPrefix open(block);
        freed = freed->next;
    } else {
        if (bytes > size_t(mEnd - mNext)) {
            auto* chunk = new (::operator new(kChunkBytes)) Chunk{mChunks};
            mChunks = chunk;
            mNext = reinterpret_cast<unsigned char*>(chunk) + sizeof(Chunk);
            mEnd = reinterpret_cast<unsigned char*>(chunk) + kChunkBytes;
            // Room not handed out yet, like a freed block, reads as poisoned under the address
            // sanitizer, as freed heap memory does; operator new opens the object of each block
            // it places.
            ASAN_POISON_MEMORY_REGION(mNext, size_t(mEnd - mNext));
        }
        block = mNext;
        mNext += bytes;
    }
    ++mUsers;
    return block;
}

void ObjectStore::takeBack(void* block, size_t bytes) {
    FreeBlock*& freed = mFreeBlocks[bytes / kBlockStep - 1];
    {
        const OpenPrefix open(block);
        freed = new (block) FreeBlock{freed};
    }
    ASAN_POISON_MEMORY_REGION(block, bytes);
    drop();
}

ObjectStore::Placing::Placing(ObjectStore* store) : mOuter(tPlacing) {
    tPlacing = store;
}

ObjectStore::Placing::~Placing() {
    tPlacing = mOuter;
}

void* BaseObject::operator new(size_t size) {
    const size_t bytes = blockBytes(size);
    ObjectStore* store = tPlacing;
    void* block = store ? store->place(bytes) : nullptr;
    if (!block) {
        store = nullptr;
        block = ::operator new(bytes);
    }
    {
        const OpenPrefix open(block);
        new (block) Prefix{store, size};
    }
    unsigned char* object = static_cast<unsigned char*>(block) + kPrefixBytes;
    ASAN_UNPOISON_MEMORY_REGION(object, size);
    return object;
}

void BaseObject::operator delete(void* object, size_t size) {
    if (!object) return;
    void* block = static_cast<unsigned char*>(object) - kPrefixBytes;
    ObjectStore* store;
    {
        const OpenPrefix open(block);
        store = static_cast<Prefix*>(block)->store;
    }
    if (store) {
        store->takeBack(block, blockBytes(size));
    } else {
        ASAN_UNPOISON_MEMORY_REGION(block, kPrefixBytes); // the heap's own again
        ::operator delete(block, blockBytes(size));
    }
}

size_t BaseObject::blockBytesOf(const BaseObject* object) {
    if (!object) return 0;
    // The prefix stands before the most derived object, which operator new placed.
    auto* whole = static_cast<unsigned char*>(const_cast<void*>(dynamic_cast<const void*>(object)));
    unsigned char* block = whole - kPrefixBytes;
    const OpenPrefix open(block);
    return reinterpret_cast<const Prefix*>(block)->objectBytes;
}

uint32_t BaseObjectUID::msLastUID = 0;
// Not a registered class, so the registrar cannot refuse a public destructor of it: held here.
static_assert(!std::is_destructible_v<BaseObjectUID>, "a base object is freed through release only");
static_assert(!std::is_destructible_v<BaseObject>, "a base object is freed through release only");

BaseObject::~BaseObject() {
    if (!mEnded) {
        // Freed past release: its lists may still name it.
        KIV_LOG_ERROR("star base object freed without its end\n");
#ifndef NDEBUG
        KIV_ASSERT_MSG(false, "object freed without its end");
#endif
    }
    // No handle and no end mark outlives the object: its block may hold the next one.
    luaKiv::detachObject(this);
}

void BaseObject::release(BaseObject* object) {
    if (!object || object->mEnded) return;
    object->mEnded = true;
    // Its script handles go dead first: the end's handlers cannot reach it, nor attach it again.
    luaKiv::endObject(object);
    object->onEnd();
    luaKiv::deleteLater(object);
}

BaseObject::BaseObject(StarBase* starBase) : mStarBase(starBase) {
    KIV_REPORT(mStarBase != 0);
}

BaseObjectUID::BaseObjectUID(uint32_t uid, StarBase* starBase)
    : BaseObject(starBase), mUID(uid != 0 ? uid : generateUID()) {
    KIV_REPORT(mUID > 0); // the counter wraps only from a last uid the server sent
}

uint32_t BaseObjectUID::generateUID() {
    return ++msLastUID;
}

void BaseObjectUID::setLastUID(uint32_t value) {
    msLastUID = value;
}

} // namespace gameAPI
