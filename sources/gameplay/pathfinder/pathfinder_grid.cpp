#include "sources/gameplay/pathfinder/pathfinder_grid.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/vary.h"
#include "native/lua/luakivprivate.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/pathfinder/pathfinder_state.h"

#include <cmath>
#include <memory>

namespace pathfinder {
namespace {

std::unique_ptr<PathFinder> gPathFinder;

GridNode* node(int x, int y) {
    return nodeAt(gPathFinder.get(), x, y);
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
    pf->heapItems.assign(cells, nullptr);
    pf->chain.assign(cells, nullptr);
    gPathFinder = std::move(pf);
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
    if (GridNode* n = node(x, y)) n->walkable = walkable;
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
        return true;
    }
    if (!platform->isSpacePlatform()) return false;
    if (!KIV_REPORT_MSG(!n->spacePlatform || n->spacePlatform == platform, "Try to replace space platform!"))
        return false;
    n->spacePlatform = platform;
    return true;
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
    if (GridNode* n = node(x, y)) n->weight = weight;
}

float getWeight(int x, int y) {
    const GridNode* n = node(x, y);
    return n ? n->weight : 1.0f;
}

bool isWall(int x, int y) {
    return getWeight(x, y) > 1.0f;
}

bool isWalkableFor(const PathFinder* pf, const GridNode* n, int walkerKind) {
    if (!n) return false;
    switch (walkerKind) {
    case kRoboMineWalker:
        return true;
    case kFlyWalker:
        return !pf->spaceMap || n->spacePlatform || n->walkable;
    default:
        return n->walkable;
    }
}

bool isWalkableFor(int x, int y, int walkerKind) {
    return isWalkableFor(gPathFinder.get(), node(x, y), walkerKind);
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
