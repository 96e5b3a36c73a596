// Teleport zones and the spawn test of cells.
#include "native/core/log.h"
#include "native/core/seams.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/map/map_state.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"

#include <algorithm>

namespace map {
namespace {

seams::Slot<BaseCellTest> gBaseCellTest({"map::setBaseCellTest", seams::kProgram, seams::kScene,
                                         "the base border (starbase_border::create)"});

float distance2(math::Vec2 a, math::Vec2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool borderIsBaseCell(math::Vec2 cell) {
    return gBaseCellTest && gBaseCellTest(cell);
}

bool isPassableCell(int x, int y) {
    return pathfinder::isWalkable(x, y) && !pathfinder::isWall(x, y);
}

} // namespace

void setBaseCellTest(BaseCellTest test) {
    gBaseCellTest = test;
}

void addTeleport(TeleportZone* teleport) {
    if (!teleport) return;
    const float range = teleport->getZoneRange();
    state().teleports.push_back(Teleport{teleport, range, range * range});
}

void removeTeleport(TeleportZone* teleport) {
    if (!teleport) return;
    std::vector<Teleport>& list = state().teleports;
    auto it = std::find_if(list.begin(), list.end(), [&](const Teleport& t) { return t.zone == teleport; });
    if (it != list.end()) list.erase(it);
}

int getTeleportCount() {
    return int(state().teleports.size());
}

bool isBaseCell(math::Vec2 cell, int places, TeleportZone** teleport) {
    if (places > 0)
        for (const Teleport& t : state().teleports) {
            if (!(t.radius2 > distance2(t.zone->getZoneCenter(), cell))) continue;
            if (teleport) *teleport = t.zone;
            if (t.zone->getPlacesLeft() >= places) return false;
        }
    return borderIsBaseCell(cell);
}

bool isInTeleportZone(math::Vec2 cell) {
    for (const Teleport& t : state().teleports)
        if (t.radius2 > distance2(t.zone->getZoneCenter(), cell)) return true;
    return false;
}

bool findFreeCellInTeleportZone(math::Vec2& cell) {
    for (const Teleport& t : state().teleports) {
        const math::Vec2 c = t.zone->getZoneCenter();
        if (!(t.radius2 >= distance2(c, cell))) continue;
        // The zone lies on the grid's side of the int range: its scan stays within the grid.
        const int k = std::clamp(cellIndex(t.range), 0, 2 * kGridSize) + 1;
        const int x0 = std::clamp(cellIndex(c.x), -4 * kGridSize, 4 * kGridSize) - k;
        const int y0 = std::clamp(cellIndex(c.y), -4 * kGridSize, 4 * kGridSize) - k;
        for (int i = 0; i < 2 * k; ++i)
            for (int j = 0; j < 2 * k; ++j) {
                const math::Vec2 q(float(x0 + i), float(y0 + j));
                if (t.radius2 >= distance2(q, c) && isPassableCell(x0 + i, y0 + j)) {
                    cell = q;
                    return true;
                }
            }
    }
    return false;
}

bool canPlaceTeleport(math::Vec2 c, float r) {
    if (!isSaneCoordinate(c.x) || !isSaneCoordinate(c.y) || !isSaneCoordinate(r)) return false;
    const int w = pathfinder::getWidth(), h = pathfinder::getHeight();
    if (w <= 0 || h <= 0) return false;
    // The box [c - r, c + r] around the centre, cut at the grid's edges.
    const int x0 = std::clamp(cellIndex(c.x - r), 0, w - 1), x1 = std::clamp(cellIndex(c.x + r), 0, w - 1);
    const int y0 = std::clamp(cellIndex(c.y - r), 0, h - 1), y1 = std::clamp(cellIndex(c.y + r), 0, h - 1);
    bool freeSeen = false, baseSeen = false;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const math::Vec2 q{float(x), float(y)};
            if (!(r * r > distance2(q, c))) continue;
            if (isPassableCell(x, y))
                freeSeen = true;
            else if (borderIsBaseCell(q))
                baseSeen = true;
            if (freeSeen && baseSeen) return true;
        }
    return false;
}

} // namespace map
