/*
 * Keeps a table of slots that grows but never shrinks, and a map from object address to slot.
 * Attaching and detaching go through the map, while resolveHandle reads the table directly through
 * gSlots and gNumSlots.
 */
#include "native/lua/object_handles.h"

#include <unordered_map>
#include <vector>

namespace luaKiv {
namespace detail {
HandleSlot* gSlots = nullptr;
uint32_t gNumSlots = 0;
} // namespace detail

namespace {

// Slot 0 stays unused so that a zeroed handle never resolves.
std::vector<detail::HandleSlot> gTable(1, detail::HandleSlot{nullptr, 0});
std::vector<uint32_t> gFreeSlots;
std::unordered_map<const void*, uint32_t> gSlotOf;

// Growth can move the table's storage, so both values must be refreshed after each push_back; a
// change within a slot needs no refresh.
void publish() {
    detail::gSlots = gTable.data();
    detail::gNumSlots = uint32_t(gTable.size());
}

} // namespace

ObjectHandle attachObject(void* object) {
    if (!object) return ObjectHandle{};
    auto found = gSlotOf.find(object);
    // Attaches are not counted: a single detach ends them all.
    if (found != gSlotOf.end()) return ObjectHandle{found->second, gTable[found->second].generation};
    uint32_t slot;
    if (!gFreeSlots.empty()) {
        slot = gFreeSlots.back();
        gFreeSlots.pop_back();
    } else {
        slot = uint32_t(gTable.size());
        gTable.push_back(detail::HandleSlot{nullptr, 0});
        publish();
    }
    gTable[slot].object = object;
    gSlotOf.emplace(object, slot);
    return ObjectHandle{slot, gTable[slot].generation};
}

void detachObject(void* object) {
    auto found = gSlotOf.find(object);
    if (found == gSlotOf.end()) return;
    detail::HandleSlot& slot = gTable[found->second];
    slot.object = nullptr;
    // The first object gets {1, 0}; after its detach slot 1 holds generation 1, so {1, 0} resolves
    // to null even when the next object reuses the slot as {1, 1}.
    ++slot.generation;
    gFreeSlots.push_back(found->second);
    gSlotOf.erase(found);
}

// Null is never a key, so it yields the unset handle.
ObjectHandle findObjectHandle(const void* object) {
    auto found = gSlotOf.find(object);
    return found == gSlotOf.end() ? ObjectHandle{}
                                  : ObjectHandle{found->second, gTable[found->second].generation};
}

int getAttachedObjectCount() {
    return int(gSlotOf.size());
}

} // namespace luaKiv
