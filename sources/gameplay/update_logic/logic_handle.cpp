/*
 * Hands out handles for update logics and decides whether a logic still takes part in the battle.
 * attach fills a slot, and detach empties it and raises its generation, which kills old copies of
 * the handle. Leaving play detaches the handle before the subclasses clean up. The slot table is
 * shared and has no lock, so its users must stay on one thread.
 */
#include "sources/gameplay/update_logic/logic_handle.h"

#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <vector>

namespace logic_handles {
namespace {

struct Slot {
    UpdateLogic* logic = nullptr;
    uint32_t generation = 1;
};

// Slot 0 stays unused so that a default handle never resolves.
std::vector<Slot> gSlots(1);
std::vector<uint32_t> gFree;

} // namespace

LogicHandle attach(UpdateLogic* logic) {
    uint32_t slot;
    if (!gFree.empty()) {
        slot = gFree.back();
        gFree.pop_back();
    } else {
        slot = uint32_t(gSlots.size());
        gSlots.push_back(Slot{});
    }
    gSlots[slot].logic = logic;
    return LogicHandle{slot, gSlots[slot].generation};
}

void detach(LogicHandle handle) {
    // Stops a stale or repeated detach, which would otherwise put the slot on the free list twice
    // and give two logics the same slot.
    if (!resolve(handle)) return;
    Slot& slot = gSlots[handle.slot];
    slot.logic = nullptr;
    // After handle {3, 1} is detached, the next use of slot 3 gives {3, 2}, and {3, 1} resolves to
    // null.
    ++slot.generation;
    gFree.push_back(handle.slot);
}

UpdateLogic* resolve(LogicHandle handle) {
    if (handle.slot == 0 || handle.slot >= gSlots.size()) return nullptr;
    const Slot& slot = gSlots[handle.slot];
    return slot.generation == handle.generation ? slot.logic : nullptr;
}

} // namespace logic_handles

void UpdateLogic::leavePlay() {
    if (mLeftPlay) return;
    // Set before onLeavePlay runs, so a nested call from there returns at once.
    mLeftPlay = true;
    logic_handles::detach(mHandle);
    onLeavePlay();
}

bool UpdateLogic::isInPlay() const {
    if (mLeftPlay) return false;
    if (!mOwner.isSet()) return true;
    const auto* owner = static_cast<const GameLuaObject*>(luaKiv::resolveHandle(mOwner));
    // The owner must still point back to this logic; one that was given another logic no longer
    // keeps this one in play.
    return owner && !owner->isRemoved() && owner->getUpdateLogic() == this;
}
