#include "sources/gameplay/pathfinder/pathfinder_grid.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/vary.h"
#include "native/lua/luakivprivate.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "sources/gameplay/pathfinder/pathfinder_state.h"

#include <cmath>
#include <memory>

namespace pathfinder {
namespace {

std::unique_ptr<PathFinder> gPathFinder;
uint32_t gGridId = 0;

GridNode* node(int x, int y) {
    return nodeAt(gPathFinder.get(), x, y);
}

size_t at(const GridNode* n) {
    return indexOf(gPathFinder.get(), n);
}

// The neighbours listed from cell (x, y) for one link set: orthogonal ones that are passable,
// diagonal ones (not for robo mines) that are passable past at least one passable orthogonal one.
uint8_t computeLinks(const PathFinder* pf, int x, int y, int set) {
    static const int kClassKinds[3] = {kDefaulWalker, kFlyWalker, kRoboMineWalker};
    const uint8_t walker = walkerBit(kClassKinds[set / 2]);
    const bool crossWalls = set % 2 != 0;
    auto passable = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= pf->width || cy >= pf->height) return false;
        const uint8_t bits = pf->cellBits[size_t(cy) * size_t(pf->width) + size_t(cx)];
        return (bits & walker) && (crossWalls || !(bits & kWallBit));
    };
    uint8_t links = 0;
    for (int k = 0; k < 4; ++k)
        if (passable(x + kNeighbours[k].dx, y + kNeighbours[k].dy)) links = uint8_t(links | (1u << k));
    if (set / 2 == 2) return links;
    for (int k = 4; k < 8; ++k) {
        const int dx = kNeighbours[k].dx, dy = kNeighbours[k].dy;
        if (passable(x + dx, y + dy) && (passable(x + dx, y) || passable(x, y + dy)))
            links = uint8_t(links | (1u << k));
    }
    return links;
}

// The neighbours of cell (x, y) in the grid whose weight is above 0: the ones that may cost a wall.
uint8_t computeWeightedAround(const PathFinder* pf, int x, int y) {
    uint8_t bits = 0;
    for (int k = 0; k < 8; ++k) {
        const int cx = x + kNeighbours[k].dx, cy = y + kNeighbours[k].dy;
        if (cx < 0 || cy < 0 || cx >= pf->width || cy >= pf->height) continue;
        if (pf->weights[size_t(cy) * size_t(pf->width) + size_t(cx)] > 0.0f) bits = uint8_t(bits | (1u << k));
    }
    return bits;
}

void refreshCell(PathFinder* pf, int x, int y) {
    const size_t i = size_t(y) * size_t(pf->width) + size_t(x);
    for (int set = 0; set < kLinkSets; ++set)
        pf->links[size_t(set) * pf->nodes.size() + i] = computeLinks(pf, x, y, set);
    pf->weightedAround[i] = computeWeightedAround(pf, x, y);
}

void refreshLinks(int x0, int y0) {
    PathFinder* pf = gPathFinder.get();
    for (int y = y0 - 1; y <= y0 + 1; ++y)
        for (int x = x0 - 1; x <= x0 + 1; ++x)
            if (node(x, y)) refreshCell(pf, x, y);
}

// Recomputes the bits the search reads after the cell changed.
void refreshBits(const GridNode* n) {
    PathFinder* pf = gPathFinder.get();
    const size_t i = at(n);
    const bool flies = !pf->spaceMap || n->spacePlatform || n->walkable;
    pf->cellBits[i] = uint8_t((n->walkable ? 1u << kDefaulWalker : 0u) | (flies ? 1u << kFlyWalker : 0u) |
                              (1u << kRoboMineWalker) | (pf->weights[i] > 1.0f ? kWallBit : 0u));
}

void refresh(const GridNode* n) {
    refreshBits(n);
    refreshLinks(n->x, n->y);
}

// Truncation toward zero; NaN and values far off the grid give -1.
int cellIndex(float value) {
    if (!(value > -1.0f && value < 1.0e6f)) return -1;
    return int(value);
}

} // namespace

PathFinder* instance() {
    return gPathFinder.get();
}

void init(int width, int height, bool spaceMap) {
    if (gPathFinder) shutdown();
    auto pf = std::make_unique<PathFinder>();
    pf->width = width > 0 ? width : 0;
    pf->height = height > 0 ? height : 0;
    pf->spaceMap = spaceMap;
    const size_t cells = size_t(pf->width) * size_t(pf->height);
    pf->nodes.resize(cells);
    for (int y = 0; y < pf->height; ++y)
        for (int x = 0; x < pf->width; ++x) {
            GridNode& n = pf->nodes[size_t(y) * size_t(pf->width) + size_t(x)];
            n.x = x;
            n.y = y;
            n.walkable = n.free = !spaceMap;
        }
    pf->destinationCounts.assign(cells, 0);
    pf->wallTargetCounts.assign(cells, 0);
    pf->weights.assign(cells, 0.0f);
    pf->cellBits.assign(cells, 0);
    pf->links.assign(cells * kLinkSets, 0);
    pf->weightedAround.assign(cells, 0);
    pf->lengths.resize(cells);
    for (int dy = 0; dy < pf->height; ++dy)
        for (int dx = 0; dx < pf->width; ++dx)
            pf->lengths[size_t(dy) * size_t(pf->width) + size_t(dx)] = distance(0, 0, dx, dy, 1);
    pf->search.assign(cells, SearchNode());
    pf->steps.assign(cells, 0.0f);
    pf->visitPad = size_t(pf->width) + 1;
    pf->visits.assign(cells + 2 * pf->visitPad, Visit());
    pf->heapIndex.assign(cells, -1);
    pf->heapItems.assign(cells + 1, HeapItem{0.0f, -1}); // the heap's spare place
    pf->chain.assign(cells, -1);
    pf->way.reserve(cells + 2);
    gPathFinder = std::move(pf);
    if (++gGridId == 0) gGridId = 1;
    for (const GridNode& n : gPathFinder->nodes)
        refreshBits(&n);
    for (const GridNode& n : gPathFinder->nodes)
        refreshCell(gPathFinder.get(), n.x, n.y);
    if (!vary::addVaryHandler(&onRootQueueUpdate, kRootQueue))
        KIV_LOG_WARNING("pathfinder::init: no handler on queue %d, the search budget is not renewed\n",
                        kRootQueue);
}

void shutdown() {
    if (!gPathFinder) return;
    vary::removeVaryHandler(&onRootQueueUpdate);
    gPathFinder.reset();
}

bool isInited() {
    return gPathFinder != nullptr;
}

uint32_t getGridId() {
    return gPathFinder ? gGridId : 0;
}

int getWidth() {
    return gPathFinder ? gPathFinder->width : 0;
}

int getHeight() {
    return gPathFinder ? gPathFinder->height : 0;
}

bool isSpaceMap() {
    return gPathFinder && gPathFinder->spaceMap;
}

void setWalkable(int x, int y, bool walkable) {
    if (GridNode* n = node(x, y)) {
        n->walkable = walkable;
        refresh(n);
    }
}

bool isWalkable(int x, int y) {
    const GridNode* n = node(x, y);
    return n && n->walkable;
}

void setFree(int x, int y, bool free) {
    if (GridNode* n = node(x, y)) n->free = free;
}

bool isFree(int x, int y) {
    const GridNode* n = node(x, y);
    return n && n->free;
}

void setObject(int x, int y, GameLuaObject* object) {
    GridNode* n = node(x, y);
    if (!KIV_REPORT_MSG(n, "Try to set object from invalid coords!")) return;
    if (object && object->isSpacePlatform()) return;
    n->object = object;
}

GameLuaObject* getObjectAt(int x, int y) {
    const GridNode* n = node(x, y);
    return n ? n->object : nullptr;
}

bool setSpacePlatform(int x, int y, GameLuaObject* platform) {
    GridNode* n = node(x, y);
    if (!KIV_REPORT_MSG(n, "Try to set space platform from invalid coords!")) return false;
    if (!platform) {
        n->spacePlatform = nullptr;
        refresh(n);
        return true;
    }
    if (!platform->isSpacePlatform()) return false;
    if (!KIV_REPORT_MSG(!n->spacePlatform || n->spacePlatform == platform, "Try to replace space platform!"))
        return false;
    n->spacePlatform = platform;
    refresh(n);
    return true;
}

void forgetObject(const GameLuaObject* object) {
    PathFinder* pf = gPathFinder.get();
    if (!pf || !object) return;
    for (GridNode& n : pf->nodes) {
        // Released as the map's release operations would have done it.
        if (n.object == object) {
            n.object = nullptr;
            n.free = true;
            n.walkable = true;
            pf->weights[at(&n)] = 0.0f;
            refresh(&n);
        }
        if (n.spacePlatform == object) {
            n.spacePlatform = nullptr;
            n.free = false;
            n.walkable = false;
            refresh(&n);
        }
    }
}

GameLuaObject* getSpacePlatform(int x, int y) {
    const GridNode* n = node(x, y);
    if (!KIV_REPORT_MSG(n, "Try to get space platform from invalid coords!")) return nullptr;
    return n->spacePlatform;
}

void setObjectType(int x, int y, int code) {
    if (GridNode* n = node(x, y)) n->objectType = uint8_t(code);
}

int getObjectType(int x, int y) {
    const GridNode* n = node(x, y);
    return n ? n->objectType : 0;
}

void setWeight(int x, int y, float weight) {
    if (GridNode* n = node(x, y)) {
        gPathFinder->weights[at(n)] = weight;
        refresh(n);
    }
}

float getWeight(int x, int y) {
    const GridNode* n = node(x, y);
    return n ? gPathFinder->weights[at(n)] : 1.0f;
}

bool isWall(int x, int y) {
    return getWeight(x, y) > 1.0f;
}

bool isWalkableFor(int x, int y, int walkerKind) {
    const GridNode* n = node(x, y);
    return n && (gPathFinder->cellBits[at(n)] & walkerBit(walkerKind));
}

void changeWallTargetsNum(int x, int y, bool increase) {
    if (!node(x, y)) return;
    int32_t& count = gPathFinder->wallTargetCounts[size_t(y) * size_t(gPathFinder->width) + size_t(x)];
    if (increase ? count < INT32_MAX : count > INT32_MIN) count += increase ? 1 : -1;
}

int getWallTargetsNum(int x, int y) {
    if (!node(x, y)) return 0;
    return gPathFinder->wallTargetCounts[size_t(y) * size_t(gPathFinder->width) + size_t(x)];
}

bool cellOf(math::Vec2 point, int& x, int& y) {
    x = cellIndex(point.x);
    y = cellIndex(point.y);
    return node(x, y) != nullptr;
}

void changeDestinationCount(math::Vec2 point, bool increase) {
    int x, y;
    if (!cellOf(point, x, y)) return;
    uint8_t& count = gPathFinder->destinationCounts[size_t(y) * size_t(gPathFinder->width) + size_t(x)];
    if (increase ? count < UINT8_MAX : count > 0) count = uint8_t(increase ? count + 1 : count - 1);
}

uint8_t getDestinationCount(math::Vec2 point) {
    int x, y;
    if (!cellOf(point, x, y)) return 0;
    return gPathFinder->destinationCounts[size_t(y) * size_t(gPathFinder->width) + size_t(x)];
}

luaKiv::LuaRef findClosestWallOnAttackLines(math::Vec2 position, bool towardsLowerY, bool towardsHigherY,
                                            bool towardsLowerX, bool towardsHigherX) {
    luaKiv::LuaRef result;
    int x0, y0;
    if (!cellOf(position, x0, y0)) return result;
    const int w = gPathFinder->width, h = gPathFinder->height;
    float best = float(2 * w);
    // One straight scan from the start cell; the first wall found is taken when strictly nearer.
    auto scan = [&](int dx, int dy) {
        for (int x = x0, y = y0; x >= 0 && y >= 0 && x < w && y < h; x += dx, y += dy) {
            const GridNode* n = node(x, y); // a script may have ended the grid
            if (!n) return;
            GameLuaObject* object = n->object;
            if (!object || !luaKiv::callLuaObjFunc<bool>(object->getLuaObj(), "isWall")) continue;
            const float distance = dx ? std::fabs(position.x - float(x)) : std::fabs(position.y - float(y));
            if (best > distance) {
                best = std::trunc(distance);
                result = object->getLuaObj();
            }
            return;
        }
    };
    if (towardsHigherX) scan(1, 0);
    if (towardsLowerX) scan(-1, 0);
    if (towardsHigherY) scan(0, 1);
    if (towardsLowerY) scan(0, -1);
    return result;
}

} // namespace pathfinder
