// The one-step mover: settles a group of buildings that were moved together, each first
// registered with the footprint it had before the move. A building is settled ("establishHere")
// only when its new footprint covers no cell that another building of the group, not yet
// settled, still covers with its old one; a group whose moves form a cycle (two buildings trading
// places) is settled in the order of registration once nothing else can go. Main thread only.
#pragma once

#include "native/core/object_handles.h"
#include "sources/gameplay/map/map.h"

#include <cstdint>
#include <vector>

class GameLuaObject;

namespace one_step_mover {

// Registrations held at most: no more than the map holds objects.
constexpr int kMaxPending = map::kQueueCapacity;

// Cells x .. x + w and y .. y + h, both ends included.
struct Rect {
    int32_t x, y, w, h;
};
bool overlaps(const Rect& a, const Rect& b); // share at least one cell

struct MoveInfo {
    GameLuaObject* object;       // identity only; reached through handle
    luaKiv::ObjectHandle handle; // dead once the object is gone
    Rect startRect;              // the footprint when registered
};

// Registers a building logic's map object (not a space platform) with its present footprint;
// anything else, or a second registration, is reported and left out. Registrations of objects
// that are gone are dropped here too; past kMaxPending a registration is refused with one line.
void add(GameLuaObject* object);
void clear();
// Settles every registered building that still exists, then empties the list.
void establish();
int getPendingCount();

// The settle order of a group, as indices, from each building's footprint now and when it was
// registered, in registration order: the order of passes over the group by index, each settling
// every building that no building still waiting covers with its start footprint; the buildings of
// a cycle, and those waiting on one, last in registration order. One overlap test per pair.
std::vector<uint32_t> settleOrder(const std::vector<Rect>& now, const std::vector<Rect>& start);
uint64_t getOverlapTestCount(); // the overlap tests settleOrder made since the start
} // namespace one_step_mover
