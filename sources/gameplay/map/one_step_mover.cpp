#include "sources/gameplay/map/one_step_mover.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <algorithm>
#include <set>
#include <utility>

namespace one_step_mover {
namespace {

// Gone entries are dropped once the list has doubled since the last drop: a script that registers
// objects and destroys them keeps the list near what still stands, and each drop's walk is paid
// for by the registrations since the last.
constexpr size_t kDropFloor = 64;

struct Pending {
    std::vector<MoveInfo> entries; // in registration order
    std::set<uint64_t> registered; // the entries' handles: a live object has one
    size_t dropAt = kDropFloor;    // the size at which gone entries are dropped
    uint64_t droppedAtDetach = 0;  // the handle table's detach count at the last drop
    size_t addsAtCap = 0;          // registrations met at the cap since the last drop
    bool fullTold = false;
};
Pending gPending;
uint64_t gOverlapTests = 0;

uint64_t keyOf(luaKiv::ObjectHandle handle) {
    return uint64_t(handle.slot) << 32 | handle.generation;
}

Rect footprint(const GameLuaObject* object) {
    const math::Vec2 corner = object->getPosition();
    const int last = std::max(object->getSize() - 1, 0);
    return {map::cellIndex(corner.x), map::cellIndex(corner.y), last, last};
}

GameLuaObject* resolve(const MoveInfo& info) {
    return static_cast<GameLuaObject*>(luaKiv::resolveHandle(info.handle));
}

// Removes the entries whose object is gone (and their handles from registered); how many.
size_t dropGone(std::vector<MoveInfo>* entries, std::set<uint64_t>* registered) {
    const size_t before = entries->size();
    entries->erase(std::remove_if(entries->begin(), entries->end(),
                                  [&](const MoveInfo& info) {
                                      if (resolve(info)) return false;
                                      if (registered) registered->erase(keyOf(info.handle));
                                      return true;
                                  }),
                   entries->end());
    return before - entries->size();
}

// Before a registration: the gone entries go once the list doubled, or at the cap when an
// object went since the last drop and kDropFloor registrations met the cap since, so that a
// script's loop at the cap pays a walk of the list once in kDropFloor calls.
void dropGoneBeforeAdding() {
    Pending& p = gPending;
    const size_t size = p.entries.size();
    if (size < p.dropAt && size < size_t(kMaxPending)) return;
    const bool atCap = size < p.dropAt;
    if (atCap && (++p.addsAtCap < kDropFloor || p.droppedAtDetach == luaKiv::getDetachCount())) return;
    p.droppedAtDetach = luaKiv::getDetachCount();
    p.addsAtCap = 0;
    dropGone(&p.entries, &p.registered);
    p.dropAt = std::max(kDropFloor, 2 * p.entries.size());
}

std::vector<MoveInfo> takeAll() {
    std::vector<MoveInfo> entries = std::move(gPending.entries);
    gPending = Pending{};
    return entries;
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
    const luaKiv::ObjectHandle handle = luaKiv::attachObject(object);
    if (!handle.isSet()) return; // ending: nothing is left to settle
    Pending& p = gPending;
    if (!KIV_REPORT_MSG(!p.registered.count(keyOf(handle)), "Duplicate object found in one step mover!"))
        return;
    dropGoneBeforeAdding();
    if (p.entries.size() >= size_t(kMaxPending)) {
        if (!std::exchange(p.fullTold, true))
            KIV_LOG_WARNING("The one-step mover holds %d buildings at most: later ones are not registered\n",
                            kMaxPending);
        return;
    }
    p.entries.push_back({object, handle, footprint(object)});
    p.registered.insert(keyOf(handle));
}

void clear() {
    takeAll();
}

int getPendingCount() {
    return int(gPending.entries.size());
}

std::vector<uint32_t> settleOrder(const std::vector<Rect>& now, const std::vector<Rect>& start) {
    // A building's pass is the first after every blocker's (a building still waiting whose start
    // covers its footprint now): a blocker before it goes earlier in the same pass, one after it
    // only in an earlier pass. Passes come from a walk of the blockers, each pair tested once; a
    // building that waits on a cycle never gets one.
    constexpr uint32_t kNever = UINT32_MAX;
    enum State : uint8_t { unseen, open, done };
    struct Node {
        uint32_t pass = 1;
        uint32_t next = 0; // the next candidate blocker
        State state = unseen;
    };
    const uint32_t n = uint32_t(std::min(now.size(), start.size()));
    std::vector<Node> nodes(n);
    const auto fold = [&](uint32_t waiter, uint32_t blocker) {
        const uint32_t after = nodes[blocker].pass;
        uint32_t& pass = nodes[waiter].pass;
        if (after == kNever || pass == kNever)
            pass = kNever;
        else
            pass = std::max(pass, after + (blocker > waiter ? 1u : 0u));
    };
    std::vector<uint32_t> stack;
    for (uint32_t root = 0; root < n; ++root) {
        if (nodes[root].state != unseen) continue;
        nodes[root].state = open;
        stack.push_back(root);
        while (!stack.empty()) {
            const uint32_t j = stack.back();
            Node& node = nodes[j];
            bool deeper = false;
            while (!deeper && node.pass != kNever && node.next < n) {
                const uint32_t k = node.next++;
                if (k == j) continue;
                ++gOverlapTests;
                if (!overlaps(now[j], start[k])) continue;
                if (nodes[k].state == unseen) {
                    nodes[k].state = open;
                    stack.push_back(k);
                    deeper = true;
                } else if (nodes[k].state == open) {
                    node.pass = kNever; // k waits, through j, on itself
                } else {
                    fold(j, k);
                }
            }
            if (deeper) continue;
            node.state = done;
            stack.pop_back();
            if (!stack.empty()) fold(stack.back(), j);
        }
    }
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return nodes[a].pass < nodes[b].pass; });
    return order;
}

uint64_t getOverlapTestCount() {
    return gOverlapTests;
}

void establish() {
    // The list is taken first: an "establishHere" may register the next group.
    std::vector<MoveInfo> pending = takeAll();
    if (const size_t gone = dropGone(&pending, nullptr))
        KIV_LOG_WARNING("one_step_mover::establish: %zu registered objects are gone\n", gone);
    std::vector<Rect> now, start;
    now.reserve(pending.size());
    start.reserve(pending.size());
    for (const MoveInfo& info : pending) {
        now.push_back(footprint(resolve(info)));
        start.push_back(info.startRect);
    }
    for (uint32_t index : settleOrder(now, start))
        if (GameLuaObject* object = resolve(pending[index])) object->establishHere();
}

} // namespace one_step_mover

KIV_LUA_FUNCTION_IN_BATTLE(oneStepMover_add, &one_step_mover::add, outside);
KIV_LUA_FUNCTION(oneStepMover_clear, &one_step_mover::clear);
KIV_LUA_FUNCTION(oneStepMover_establish, &one_step_mover::establish);
