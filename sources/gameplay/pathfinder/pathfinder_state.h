// The path-finder instance shared by the grid and the search: the nodes in one row-major array,
// the per-cell counters and the search's own arrays, all sized to the grid. Private to the
// pathfinder's files.
#pragma once

#include <cstdint>
#include <vector>

class GameLuaObject;

namespace pathfinder {

struct GridNode {
    int32_t x = 0;
    int32_t y = 0;
    float weight = 0.0f; // wall weight; a wall when above 1
    bool walkable = false;
    bool free = false;
    bool opened = false;
    bool closed = false;
    uint8_t objectType = 0;
    GameLuaObject* object = nullptr;
    GameLuaObject* spacePlatform = nullptr;
    // Search state; valid only while stamp equals the search's stamp.
    float g = 0.0f;
    float f = 0.0f;
    float h = 0.0f;
    float steps = 0.0f;
    GridNode* parent = nullptr;
    int32_t heapIndex = -1;
    uint32_t stamp = 0;
};

struct PathFinder {
    int width = 0;
    int height = 0;
    bool spaceMap = false;
    std::vector<GridNode> nodes;            // [y * width + x]
    std::vector<uint8_t> destinationCounts; // [y * width + x]
    std::vector<int32_t> wallTargetCounts;  // [y * width + x]
    std::vector<GridNode*> heapItems;       // the open list, one place per cell
    std::vector<GridNode*> chain;           // scratch for building a path, one place per cell
    uint32_t stamp = 0;                     // the current search's stamp
};

PathFinder* instance(); // null outside init .. shutdown

// The one bounds check of the grid: the node of cell (x, y), or null outside the grid or
// without an instance.
inline GridNode* nodeAt(PathFinder* pf, int x, int y) {
    if (!pf || x < 0 || y < 0 || x >= pf->width || y >= pf->height) return nullptr;
    return &pf->nodes[size_t(y) * size_t(pf->width) + size_t(x)];
}

inline size_t indexOf(const PathFinder* pf, const GridNode* n) {
    return size_t(n - pf->nodes.data());
}

bool isWalkableFor(const PathFinder* pf, const GridNode* n, int walkerKind);

// The root queue's handler: renews the search time budget.
void onRootQueueUpdate(float dt);

} // namespace pathfinder
