// The charge a load of a saved tree will count, worked out from the tree: the readers' pieces in
// the order they take them (element slots by chunk, names and blocks in the arena while it has
// room, else on the heap), the own arena and its object, and the checks of declared members that
// refuse a load before its table is made. plist::save is the door: it gives no bytes that its
// own load would refuse.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/plist/allocator.h"
#include "native/core/plist/document.h"
#include "native/core/plist/element.h"
#include "native/core/plist/figure.h"
#include "native/core/plist/writer.h"

#include <cstdio>
#include <cstring>

namespace plist {

namespace {

using detail::kBinaryHeaderSize;

uint64_t align8(uint64_t size) {
    return (size + 7) & ~uint64_t(7);
}

uint32_t nameLength(const Element* element) {
    const char* name = element->getName();
    return name ? uint32_t(strlen(name)) : 0;
}

// The escaped length of a text in the XML form.
uint32_t escapedLength(const uint8_t* text, uint32_t length) {
    const uint64_t size = length + figure::escapedExtra(text, length);
    return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

// One load as the readers would run it on an arena of its own of arenaSize bytes.
class LoadModel {
public:
    LoadModel(uint64_t budget, uint32_t arenaSize) : mBudget(budget), mCapacity(arenaSize) {}

    bool charge(uint64_t bytes) {
        if (!fits(bytes)) return false;
        mCharged += bytes;
        return true;
    }
    bool fits(uint64_t bytes) {
        if (mRefused) return false;
        if (bytes <= mBudget - mCharged) return true;
        mRefused = true;
        mWanted = mCharged + bytes;
        return false;
    }
    // Allocator::allocateObject: slots come in chunks of 64 doubling to 8192.
    bool object() {
        if (mSlotsLeft == 0) {
            mChunkSlots = mChunkSlots == 0 ? 64 : mChunkSlots < 8192 ? mChunkSlots * 2 : 8192;
            if (!charge(heapBlockSize(uint64_t(Allocator::kObjectSize) * (mChunkSlots + 1)))) return false;
            mSlotsLeft = mChunkSlots;
        }
        --mSlotsLeft;
        return true;
    }
    // Element::allocate: an 8-aligned piece of the arena, else a heap piece.
    bool piece(uint32_t size) {
        const uint64_t at = align8(mUsed);
        if (at <= mCapacity && size <= mCapacity - at) {
            mUsed = at + size;
            return true;
        }
        return charge(heapBlockSize(size));
    }
    // Element::allocateName: unaligned.
    bool bytes(uint32_t size) {
        if (size <= mCapacity - mUsed) {
            mUsed += size;
            return true;
        }
        return charge(heapBlockSize(size));
    }
    uint64_t freeSize() const { return mCapacity - mUsed; }

    uint64_t charged() const { return mCharged; }
    uint64_t wanted() const { return mWanted; }
    bool refused() const { return mRefused; }

private:
    uint64_t mBudget;
    uint64_t mCapacity;
    uint64_t mUsed = 0;
    uint64_t mCharged = 0;
    uint64_t mWanted = 0;
    uint32_t mChunkSlots = 0;
    uint32_t mSlotsLeft = 0;
    bool mRefused = false;
};

// Why a tree's document would not read back as the tree: a member the writers cannot write, or
// Dict members out of name order (the readers then place them by name, at another charge).
bool readsBack(const Array* array) {
    const bool isDict = array->getType() == tDict;
    const char* last = nullptr;
    for (uint32_t i = 0; i < array->getNumElems(); ++i) {
        const Element* child = array->getValue(i);
        if (!child) return false;
        if (!isDict) continue;
        const char* name = child->getName();
        if (!name || !*name || strlen(name) > kMaxNameLength) return false;
        if (last && strcmp(last, name) >= 0) return false;
        last = name;
    }
    return true;
}

// binary::readElement and readContainer, piece by piece.
bool binaryElement(LoadModel& load, const Element* element, bool named, bool* readable) {
    if (!load.object()) return false;
    if (named && !load.bytes(nameLength(element) + 1)) return false;
    switch (element->getType()) {
    case tData:
        return load.piece(static_cast<const Data*>(element)->getSize() + 4);
    case tString: {
        const uint32_t size = static_cast<const Data*>(element)->getSize();
        return load.piece((size ? size : 1) + 4); // the text and its zero
    }
    case tArray:
    case tDict: {
        const Array* array = static_cast<const Array*>(element);
        if (!readsBack(array)) {
            *readable = false;
            return false;
        }
        const uint32_t count = array->getNumElems();
        if (count == 0) return true;
        const uint64_t table = 8 + 8 * uint64_t(count);
        const bool tableInArena = load.freeSize() >= table;
        if (!load.fits(Allocator::kObjectSize * uint64_t(count) + (tableInArena ? 0 : heapBlockSize(table))))
            return false;
        if (!load.piece(uint32_t(table))) return false;
        const bool isDict = element->getType() == tDict;
        for (uint32_t i = 0; i < count; ++i)
            if (!binaryElement(load, array->getValue(i), isDict, readable)) return false;
        return true;
    }
    default:
        return true;
    }
}

// xml::readElement and readContainer: a table grows by doubling from 4 as members arrive.
bool xmlElement(LoadModel& load, const Element* element, bool named, bool* readable) {
    if (!load.object()) return false;
    if (named && !load.bytes(nameLength(element) + 1)) return false;
    switch (element->getType()) {
    case tData: {
        const uint32_t size = static_cast<const Data*>(element)->getSize();
        if (size == 0) return true;
        const uint64_t text = (uint64_t(size) + 2) / 3 * 4;
        return text <= UINT32_MAX && load.piece(uint32_t(text / 4 * 3) + 4);
    }
    case tString: {
        const String* string = static_cast<const String*>(element);
        const uint32_t text = escapedLength(string->getData(), string->getLength());
        return text < UINT32_MAX - 5 && load.piece(text + 1 + 4);
    }
    case tArray:
    case tDict: {
        const Array* array = static_cast<const Array*>(element);
        if (!readsBack(array)) {
            *readable = false;
            return false;
        }
        const bool isDict = element->getType() == tDict;
        uint64_t capacity = 0;
        for (uint32_t i = 0; i < array->getNumElems(); ++i) {
            if (!xmlElement(load, array->getValue(i), isDict, readable)) return false;
            if (i < capacity) continue;
            capacity = capacity ? 2 * capacity : 4;
            if (capacity > UINT32_MAX) capacity = UINT32_MAX;
            if (!load.piece(uint32_t(8 + 8 * capacity))) return false;
        }
        return true;
    }
    default:
        return true;
    }
}

thread_local bool tLastSaveRefused = false;

} // namespace

ReloadCost reloadCost(const Element* root, bool binary, uint32_t size, std::optional<Kept> kept,
                      uint64_t room) {
    ReloadCost cost;
    cost.binary = binary;
    cost.size = size;
    cost.budget = loadBudgetOf(size);
    if (kept && ledger::shareOf(*kept) < cost.budget) cost.budget = ledger::shareOf(*kept);
    if (kept && room < cost.budget) cost.budget = room;
    if (!root || size == 0) return cost;
    if (size > kMaxDocumentBytes) {
        cost.wanted = UINT64_MAX;
        return cost;
    }
    // The arena the load makes: the header's field (within four bytes a byte) for the binary form,
    // the document's size for the XML one.
    uint32_t arenaSize = size;
    if (binary) {
        const uint32_t field =
            root->getMemorySize() > INT32_MAX ? uint32_t(INT32_MAX) : root->getMemorySize();
        const uint64_t limit = 4 * uint64_t(size) + 16;
        if (field > 0) arenaSize = field > limit ? uint32_t(limit) : field;
    }
    LoadModel load(cost.budget, arenaSize);
    const uint64_t allocatorBlock = heapBlockSize(sizeof(Allocator));
    // The root container's declared members are counted with the arena before either is made.
    uint64_t rootMembers = 0;
    const int type = root->getType();
    if (binary && (type == tArray || type == tDict)) {
        const uint32_t count = static_cast<const Array*>(root)->getNumElems();
        const uint64_t table = 8 + 8 * uint64_t(count);
        if (count <= (size - kBinaryHeaderSize - 5) / 2)
            rootMembers =
                Allocator::kObjectSize * uint64_t(count) + (table > arenaSize ? heapBlockSize(table) : 0);
    }
    bool readable = true;
    const bool loaded =
        load.fits(allocatorBlock + heapBlockSize(arenaSize) + rootMembers) && load.charge(allocatorBlock) &&
        load.charge(heapBlockSize(arenaSize)) &&
        (binary ? binaryElement(load, root, false, &readable) : xmlElement(load, root, false, &readable));
    cost.charge = load.charged();
    cost.wanted = load.refused() ? load.wanted() : load.charged();
    cost.readable = readable;
    cost.loads = loaded && readable;
    return cost;
}

std::string refusalText(const ReloadCost& cost) {
    const char* form = cost.binary ? "a binary" : "an XML";
    char text[200];
    if (!cost.readable)
        snprintf(text, sizeof(text), "a tree with members %s document cannot hold as they are", form);
    else
        snprintf(
            text, sizeof(text),
            "%s document of %u bytes would need %llu heap bytes to load again, more than its load's %llu",
            form, cost.size, (unsigned long long)cost.wanted, (unsigned long long)cost.budget);
    return text;
}

bool lastSaveRefused() {
    return tLastSaveRefused;
}

namespace {

void* saveThroughDoor(const Element* root, bool binary, uint32_t* size, std::optional<Kept> kept,
                      uint64_t room, ReloadCost* refused) {
    tLastSaveRefused = false;
    if (size) *size = 0;
    const uint64_t measured = detail::documentSize(root, binary);
    if (measured == 0) return nullptr;
    const ReloadCost cost = reloadCost(root, binary, uint32_t(measured), kept, room);
    if (!cost.loads) {
        tLastSaveRefused = true;
        if (refused)
            *refused = cost; // the caller's report says it
        else
            KIV_LOG_ERROR("plist: %s; it is not saved\n", refusalText(cost).c_str());
        return nullptr;
    }
    return detail::writeDocument(root, binary, size, measured);
}

} // namespace

void* save(const Element* root, bool binary, uint32_t* size) {
    return saveThroughDoor(root, binary, size, std::nullopt, UINT64_MAX, nullptr);
}

void* save(const Element* root, bool binary, uint32_t* size, std::optional<Kept> kept) {
    return saveThroughDoor(root, binary, size, kept, UINT64_MAX, nullptr);
}

void* save(const Element* root, bool binary, uint32_t* size, Kept kind, uint64_t room, ReloadCost* refused) {
    return saveThroughDoor(root, binary, size, kind, room, refused);
}

} // namespace plist
