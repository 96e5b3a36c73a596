#include "sources/gameplay/pathfinder/pathfinder_grid.h"

#include "native/core/assert.h"
#include "sources/gameplay/map/game_lua_object.h"

#include <memory>
#include <vector>

namespace pathfinder {
namespace {

struct GridNode {
    bool walkable = false;
    bool free = false;
    uint8_t objectType = 0;
    float weight = 0.0f;
    GameLuaObject* object = nullptr;
    GameLuaObject* spacePlatform = nullptr;
};

struct Grid {
    int width = 0;
    int height = 0;
    bool spaceMap = false;
    std::vector<GridNode> nodes; // row-major
};

std::unique_ptr<Grid> gGrid;

GridNode* node(int x, int y) {
    if (!gGrid || x < 0 || y < 0 || x >= gGrid->width || y >= gGrid->height) return nullptr;
    return &gGrid->nodes[size_t(y) * size_t(gGrid->width) + size_t(x)];
}

} // namespace

void init(int width, int height, bool spaceMap) {
    gGrid = std::make_unique<Grid>();
    gGrid->width = width > 0 ? width : 0;
    gGrid->height = height > 0 ? height : 0;
    gGrid->spaceMap = spaceMap;
    GridNode empty;
    empty.walkable = empty.free = !spaceMap;
    gGrid->nodes.assign(size_t(gGrid->width) * size_t(gGrid->height), empty);
}

void shutdown() {
    gGrid.reset();
}

bool isInited() {
    return gGrid != nullptr;
}

int getWidth() {
    return gGrid ? gGrid->width : 0;
}

int getHeight() {
    return gGrid ? gGrid->height : 0;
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

} // namespace pathfinder
