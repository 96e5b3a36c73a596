#include "native/core/object_handles.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace luaKiv {
namespace {

struct HandleSlot {
    void* object;
    uint32_t generation;
};

// A plain mutex, not an engine critical section: handles are resolved before the engine's
// modules start and after they stop.
std::mutex gMutex;
// Slot 0 stays unused so that a zeroed handle never resolves.
std::vector<HandleSlot> gTable(1, HandleSlot{nullptr, 0});
std::vector<uint32_t> gFreeSlots;
std::unordered_map<const void*, uint32_t> gSlotOf;

using Guard = std::lock_guard<std::mutex>;

} // namespace

ObjectHandle attachObject(void* object) {
    if (!object) return ObjectHandle{};
    Guard guard(gMutex);
    auto found = gSlotOf.find(object);
    if (found != gSlotOf.end()) return ObjectHandle{found->second, gTable[found->second].generation};
    uint32_t slot;
    if (!gFreeSlots.empty()) {
        slot = gFreeSlots.back();
        gFreeSlots.pop_back();
    } else {
        slot = uint32_t(gTable.size());
        gTable.push_back(HandleSlot{nullptr, 0});
    }
    gTable[slot].object = object;
    gSlotOf.emplace(object, slot);
    return ObjectHandle{slot, gTable[slot].generation};
}

void detachObject(void* object) {
    Guard guard(gMutex);
    auto found = gSlotOf.find(object);
    if (found == gSlotOf.end()) return;
    HandleSlot& slot = gTable[found->second];
    slot.object = nullptr;
    ++slot.generation;
    gFreeSlots.push_back(found->second);
    gSlotOf.erase(found);
}

ObjectHandle findObjectHandle(const void* object) {
    Guard guard(gMutex);
    auto found = gSlotOf.find(object);
    return found == gSlotOf.end() ? ObjectHandle{}
                                  : ObjectHandle{found->second, gTable[found->second].generation};
}

int getAttachedObjectCount() {
    Guard guard(gMutex);
    return int(gSlotOf.size());
}

void* resolveHandle(ObjectHandle handle) {
    Guard guard(gMutex);
    if (handle.slot >= gTable.size()) return nullptr;
    const HandleSlot& slot = gTable[handle.slot];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

} // namespace luaKiv
