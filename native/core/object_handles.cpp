#include "native/core/object_handles.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace luaKiv {
namespace {

struct HandleSlot {
    void* object;
    uint32_t generation;
    uint8_t group; // the count it is in (countObject), 0: none
};

// Guards the table. Not an engine critical section: handles are resolved before the engine's
// modules start and after they stop. A spin lock: every attach, detach and resolve holds it for
// one probe of the table, and a base attaches and detaches each of its hundreds of objects, so an
// uncontended take and release cost one atomic exchange and one store, not two calls into the
// thread library. A waiter spins a little, then yields (the holder may be growing the table or
// be preempted).
class TableLock {
public:
    void lock() {
        int spins = 0;
        while (mHeld.exchange(true, std::memory_order_acquire))
            while (mHeld.load(std::memory_order_relaxed))
                if (++spins > kSpins) std::this_thread::yield();
    }
    void unlock() { mHeld.store(false, std::memory_order_release); }

private:
    static constexpr int kSpins = 100;
    std::atomic<bool> mHeld{false};
};

TableLock gLock;
// Slot 0 stays unused so that a zeroed handle never resolves.
std::vector<HandleSlot> gTable(1, HandleSlot{nullptr, 0, 0});
uint32_t gGroupCounts[kCountGroups] = {};
std::vector<uint32_t> gFreeSlots;

// Object to slot, open addressing with linear probing: attaching allocates nothing once the table
// has grown, which matters when a base attaches each of its hundreds of buildings.
class SlotMap {
public:
    uint32_t* find(const void* key) {
        if (mEntries.empty()) return nullptr;
        Entry& entry = mEntries[probe(key)];
        return entry.key ? &entry.slot : nullptr;
    }
    // The key's slot; a new key is inserted with the slot `make` returns, in the same probe.
    template <class Make> uint32_t findOrInsert(const void* key, Make&& make) {
        if ((mCount + 1) * 2 > mEntries.size()) grow();
        Entry& entry = mEntries[probe(key)];
        if (!entry.key) {
            entry = Entry{key, make()};
            ++mCount;
        }
        return entry.slot;
    }
    // Removes the key and shifts later entries of its run back, so no probe chain breaks; false
    // when the key is not there.
    bool erase(const void* key, uint32_t* slot) {
        if (mEntries.empty()) return false;
        size_t hole = probe(key);
        if (!mEntries[hole].key) return false;
        *slot = mEntries[hole].slot;
        for (size_t i = next(hole); mEntries[i].key; i = next(i)) {
            const size_t want = home(mEntries[i].key);
            // The entry may fill the hole when its home does not lie cyclically in (hole, i].
            const bool stays = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
            if (!stays) {
                mEntries[hole] = mEntries[i];
                hole = i;
            }
        }
        mEntries[hole] = Entry{};
        --mCount;
        return true;
    }
    size_t size() const { return mCount; }
    // Flips the bits of every key; the map is not used until they are flipped back.
    void maskKeys(uintptr_t bits) {
        for (Entry& entry : mEntries)
            if (entry.key)
                entry.key = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(entry.key) ^ bits);
    }
    // A key that lies in [begin, end), or null: a probe per address of a range smaller than the
    // table, else one walk of the table.
    const void* findIn(uintptr_t begin, uintptr_t end) const {
        if (mCount == 0 || end <= begin) return nullptr;
        if (end - begin <= mEntries.size()) {
            for (uintptr_t at = begin; at < end; ++at) {
                const Entry& entry = mEntries[probe(reinterpret_cast<const void*>(at))];
                if (entry.key) return entry.key;
            }
            return nullptr;
        }
        for (const Entry& entry : mEntries)
            if (entry.key && reinterpret_cast<uintptr_t>(entry.key) - begin < end - begin) return entry.key;
        return nullptr;
    }
    // The keys that lie in [begin, end).
    void collect(uintptr_t begin, uintptr_t end, std::vector<const void*>* keys) const {
        for (const Entry& entry : mEntries)
            if (entry.key && reinterpret_cast<uintptr_t>(entry.key) - begin < end - begin)
                keys->push_back(entry.key);
    }

private:
    struct Entry {
        const void* key = nullptr;
        uint32_t slot = 0;
    };
    size_t home(const void* key) const {
        const uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return size_t(bits >> 32) & (mEntries.size() - 1);
    }
    size_t next(size_t i) const { return (i + 1) & (mEntries.size() - 1); }
    // The key's entry, or the empty entry that ends its probe chain; the table is never full.
    size_t probe(const void* key) const {
        size_t i = home(key);
        while (mEntries[i].key && mEntries[i].key != key)
            i = next(i);
        return i;
    }
    void grow() {
        std::vector<Entry> old(mEntries.empty() ? 64 : mEntries.size() * 2);
        old.swap(mEntries);
        for (const Entry& entry : old)
            if (entry.key) mEntries[probe(entry.key)] = entry;
    }

    std::vector<Entry> mEntries;
    size_t mCount = 0;
};

SlotMap gSlotOf;
// Addresses ended and not yet detached (the slot number is unused), and ended blocks.
SlotMap gEnded;
struct EndedBlock {
    uintptr_t begin;
    size_t bytes;
};
std::vector<EndedBlock> gEndedBlocks; // a few: star bases released and not yet freed
std::vector<const void*> gInBlock;    // kept with its capacity

using Guard = std::lock_guard<TableLock>;

// Only a holder of the lock writes the count: no read-modify-write is needed.
void moveDetachCount() {
    __atomic_store_n(&objectHandlesDetail::gDetachCount,
                     __atomic_load_n(&objectHandlesDetail::gDetachCount, __ATOMIC_RELAXED) + 1,
                     __ATOMIC_RELEASE);
}

// The lock is held. The slot goes dead, its generation moved; false when none names the object.
bool killSlot(const void* object) {
    uint32_t index = 0;
    if (!gSlotOf.erase(object, &index)) return false;
    HandleSlot& slot = gTable[index];
    slot.object = nullptr;
    ++slot.generation;
    if (slot.group) --gGroupCounts[slot.group];
    slot.group = 0;
    gFreeSlots.push_back(index);
    return true;
}

// The lock is held. Kills every slot whose object lies in the bytes; whether one did.
bool killSlotsIn(uintptr_t begin, size_t bytes) {
    gInBlock.clear();
    gSlotOf.collect(begin, begin + bytes, &gInBlock);
    for (const void* object : gInBlock)
        killSlot(object);
    return !gInBlock.empty();
}

// The lock is held.
bool isEnded(const void* object) {
    if (gEnded.size() && gEnded.find(object)) return true;
    const auto at = reinterpret_cast<uintptr_t>(object);
    for (const EndedBlock& block : gEndedBlocks)
        if (at - block.begin < block.bytes) return true;
    return false;
}

// The lock is held. Clears the end mark of the address and of a block starting there.
void clearEndMark(const void* object) {
    uint32_t unused = 0;
    if (gEnded.size()) gEnded.erase(object, &unused);
    const auto at = reinterpret_cast<uintptr_t>(object);
    gEndedBlocks.erase(std::remove_if(gEndedBlocks.begin(), gEndedBlocks.end(),
                                      [at](const EndedBlock& block) { return block.begin == at; }),
                       gEndedBlocks.end());
}

} // namespace

ObjectHandle attachObject(void* object) {
    if (!object) return ObjectHandle{};
    Guard guard(gLock);
    if (isEnded(object)) return ObjectHandle{};
    const uint32_t slot = gSlotOf.findOrInsert(object, [object] {
        uint32_t fresh;
        if (!gFreeSlots.empty()) {
            fresh = gFreeSlots.back();
            gFreeSlots.pop_back();
        } else {
            fresh = uint32_t(gTable.size());
            gTable.push_back(HandleSlot{nullptr, 0, 0});
        }
        gTable[fresh].object = object;
        return fresh;
    });
    return ObjectHandle{slot, gTable[slot].generation};
}

void detachObject(void* object) {
    Guard guard(gLock);
    clearEndMark(object);
    if (killSlot(object)) moveDetachCount();
}

void endObject(void* object) {
    if (!object) return;
    Guard guard(gLock);
    killSlot(object);
    gEnded.findOrInsert(object, [] { return 1u; });
    moveDetachCount();
}

void endObjectBlock(void* object, size_t bytes) {
    if (!object) return;
    Guard guard(gLock);
    const auto begin = reinterpret_cast<uintptr_t>(object);
    killSlotsIn(begin, bytes);
    clearEndMark(object);
    gEndedBlocks.push_back(EndedBlock{begin, bytes ? bytes : 1});
    moveDetachCount();
}

void detachObjectBlock(void* object, size_t bytes) {
    Guard guard(gLock);
    const auto begin = reinterpret_cast<uintptr_t>(object);
    clearEndMark(object);
    gInBlock.clear();
    gEnded.collect(begin, begin + bytes, &gInBlock);
    uint32_t unused = 0;
    for (const void* marked : gInBlock)
        gEnded.erase(marked, &unused);
    if (killSlotsIn(begin, bytes)) moveDetachCount();
}

bool isObjectEnded(const void* object) {
    Guard guard(gLock);
    return isEnded(object);
}

const void* findObjectIn(const void* begin, size_t bytes, bool* attached) {
    Guard guard(gLock);
    const auto from = reinterpret_cast<uintptr_t>(begin);
    if (const void* found = gSlotOf.findIn(from, from + bytes)) {
        *attached = true;
        return found;
    }
    *attached = false;
    if (const void* found = gEnded.findIn(from, from + bytes)) return found;
    for (const EndedBlock& block : gEndedBlocks)
        if (block.begin < from + bytes && from < block.begin + block.bytes)
            return reinterpret_cast<const void*>(std::max(block.begin, from));
    return nullptr;
}

ObjectHandle findObjectHandle(const void* object) {
    Guard guard(gLock);
    const uint32_t* found = gSlotOf.find(object);
    return found ? ObjectHandle{*found, gTable[*found].generation} : ObjectHandle{};
}

int getAttachedObjectCount() {
    Guard guard(gLock);
    return int(gSlotOf.size());
}

namespace {

// The lock is held. The slot of a live handle, or null.
HandleSlot* liveSlot(ObjectHandle handle) {
    if (handle.slot == 0 || handle.slot >= gTable.size()) return nullptr;
    HandleSlot& slot = gTable[handle.slot];
    return slot.generation == handle.generation && slot.object ? &slot : nullptr;
}

} // namespace

bool countObject(ObjectHandle handle, uint8_t group) {
    if (group == 0 || group >= kCountGroups) return false;
    Guard guard(gLock);
    HandleSlot* slot = liveSlot(handle);
    if (!slot || slot->group) return false;
    slot->group = group;
    ++gGroupCounts[group];
    return true;
}

void uncountObject(ObjectHandle handle) {
    Guard guard(gLock);
    HandleSlot* slot = liveSlot(handle);
    if (!slot || !slot->group) return;
    --gGroupCounts[slot->group];
    slot->group = 0;
}

uint32_t getCountedObjects(uint8_t group) {
    if (group >= kCountGroups) return 0;
    Guard guard(gLock);
    return gGroupCounts[group];
}

void runWithObjectsHidden(void (*check)(void* context), void* context) {
    constexpr uintptr_t kMask = uintptr_t(0xA5A5A5A5A5A5A5A5ull);
    Guard guard(gLock);
    const auto mask = [] {
        for (HandleSlot& slot : gTable)
            if (slot.object)
                slot.object = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(slot.object) ^ kMask);
        gSlotOf.maskKeys(kMask);
        gEnded.maskKeys(kMask);
        for (EndedBlock& block : gEndedBlocks)
            block.begin ^= kMask;
        gInBlock.clear();
    };
    mask();
    check(context);
    mask();
}

void* resolveHandle(ObjectHandle handle) {
    Guard guard(gLock);
    if (handle.slot >= gTable.size()) return nullptr;
    const HandleSlot& slot = gTable[handle.slot];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

} // namespace luaKiv
