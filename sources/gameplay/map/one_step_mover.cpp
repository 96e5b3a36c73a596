#include "sources/gameplay/map/one_step_mover.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <algorithm>

namespace one_step_mover {
namespace {

std::vector<MoveInfo> gPending; // in registration order

Rect footprint(const GameLuaObject* object) {
    const math::Vec2 corner = object->getPosition();
    const int last = std::max(object->getSize() - 1, 0);
    return {map::cellIndex(corner.x), map::cellIndex(corner.y), last, last};
}

GameLuaObject* resolve(const MoveInfo& info) {
    return static_cast<GameLuaObject*>(luaKiv::resolveHandle(info.handle));
}

} // namespace

bool overlaps(const Rect& a, const Rect& b) {
    // 64-bit sums: footprints far off the grid must not wrap.
    return !(int64_t(a.x) > int64_t(b.x) + b.w || int64_t(a.x) + a.w < int64_t(b.x) ||
             int64_t(a.y) > int64_t(b.y) + b.h || int64_t(a.y) + a.h < int64_t(b.y));
}

void add(GameLuaObject* object) {
    const UpdateLogic* logic = object ? object->getUpdateLogic() : nullptr;
    const bool valid = logic && logic->getType() == UpdateLogic::ltBuilding && !object->isSpacePlatform();
    if (!KIV_REPORT_MSG(valid, "Invalid object for use with one step mover!")) return;
    const bool duplicate = std::any_of(gPending.begin(), gPending.end(), [&](const MoveInfo& info) {
        return info.object == object && resolve(info);
    });
    if (!KIV_REPORT_MSG(!duplicate, "Duplicate object found in one step mover!")) return;
    gPending.push_back({object, luaKiv::attachObject(object), footprint(object)});
}

void clear() {
    gPending.clear();
}

int getPendingCount() {
    return int(gPending.size());
}

void establish() {
    // The list is taken first: an "establishHere" may register the next group.
    std::vector<MoveInfo> pending;
    pending.swap(gPending);
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [](const MoveInfo& info) {
                                     if (resolve(info)) return false;
                                     KIV_LOG_WARNING(
                                         "one_step_mover::establish: a registered object is gone\n");
                                     return true;
                                 }),
                  pending.end());
    std::vector<MoveInfo> order;
    order.reserve(pending.size());
    while (!pending.empty()) {
        bool settled = false;
        for (size_t i = 0; i < pending.size();) {
            const Rect now = footprint(resolve(pending[i]));
            bool blocked = false;
            for (size_t j = 0; j < pending.size() && !blocked; ++j)
                blocked = j != i && overlaps(now, pending[j].startRect);
            if (blocked) {
                ++i;
                continue;
            }
            order.push_back(pending[i]);
            pending.erase(pending.begin() + std::ptrdiff_t(i));
            settled = true;
        }
        if (!settled) { // a cycle of moves: the rest in the order of registration
            order.insert(order.end(), pending.begin(), pending.end());
            pending.clear();
        }
    }
    for (const MoveInfo& info : order)
        if (GameLuaObject* object = resolve(info)) object->establishHere();
}

} // namespace one_step_mover

KIV_LUA_FUNCTION(oneStepMover_add, &one_step_mover::add);
KIV_LUA_FUNCTION(oneStepMover_clear, &one_step_mover::clear);
KIV_LUA_FUNCTION(oneStepMover_establish, &one_step_mover::establish);
