// The path-finder instance shared by the grid and the search: the nodes in one row-major array,
// the per-cell counters and the search's own arrays, all sized to the grid. Private to the
// pathfinder's files.
#pragma once

#include "native/math/vec.h"

#include <cstdint>
#include <vector>

class GameLuaObject;

namespace pathfinder {

// The contents of one cell.
struct GridNode {
    int32_t x = 0;
    int32_t y = 0;
    bool walkable = false;
    bool free = false;
    uint8_t objectType = 0;
    GameLuaObject* object = nullptr;
    GameLuaObject* spacePlatform = nullptr;
};

// The search state of one cell, valid only while its visit carries the search's stamp. The search
// writes the fields it reads at every new way first. A node's g lives in its visit and its f in
// the open list; its steps, which only the way's progression coefficient reads, in an array of
// their own.
struct SearchNode {
    float h = 0.0f;
    int32_t parent = -1; // cell index
    int16_t x = 0, y = 0;
};

// A cell's visit in the search stamped in it: the cost a new way must beat, the node's g while it
// is open and minus infinity once it is closed. A cell whose stamp is not the search's is unreached.
struct Visit {
    uint32_t stamp = 0;
    float g = 0.0f;
};

// What the search reads of a cell, kept in step by the setters: bit k set when a walker of kind k
// may enter it (kinds 0 to 4), kWallBit for a wall.
constexpr uint8_t kWallBit = 1u << 5;
inline uint8_t walkerBit(int walkerKind) {
    return uint8_t(1u << (walkerKind == 1 || walkerKind == 3 ? walkerKind : 0));
}

// An open-list entry: the node's f beside its cell index, so the heap compares in place.
struct HeapItem {
    float f;
    int32_t node;
};

// Which neighbours a search without a target lists from a cell, per walker class (ground, flier,
// robo mine) and whether walls may be crossed: bit k for the neighbour kNeighbours[k], in the
// order the search lists them. Kept in step with cellBits.
constexpr int kLinkSets = 6;
struct Neighbour {
    int dx, dy;
};
constexpr Neighbour kNeighbours[8] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
inline int linkSet(int walkerKind, bool crossWalls) {
    const int walkerClass = walkerKind == 3 ? 2 : walkerKind == 1 ? 1 : 0;
    return walkerClass * 2 + (crossWalls ? 1 : 0);
}

struct PathFinder {
    int width = 0;
    int height = 0;
    bool spaceMap = false;
    std::vector<GridNode> nodes;            // [y * width + x]
    std::vector<float> weights;             // [y * width + x]: wall weight, a wall above 1
    std::vector<float> lengths;             // [dy * width + dx]: the Euclidean length of (dx, dy)
    std::vector<uint8_t> cellBits;          // [y * width + x]
    std::vector<uint8_t> links;             // [linkSet * cells + y * width + x]
    std::vector<uint8_t> weightedAround;    // [y * width + x]: bit k when kNeighbours[k] weighs above 0
    std::vector<SearchNode> search;         // [y * width + x]
    std::vector<float> steps;               // [y * width + x]: steps of the best way, when counted
    std::vector<Visit> visits;              // [visitPad + y * width + x]
    size_t visitPad = 0;                    // room on each side for any neighbour of a cell
    std::vector<int32_t> heapIndex;         // [y * width + x]: the node's place in the open list
    std::vector<uint8_t> destinationCounts; // [y * width + x]
    std::vector<int32_t> wallTargetCounts;  // [y * width + x]
    std::vector<HeapItem> heapItems;        // the open list, one place per cell
    std::vector<int32_t> chain;             // scratch for building a path, one place per cell
    std::vector<math::Vec2> way;            // wayBuffer(): one place per cell and two for the ends
    uint32_t stamp = 0;                     // the current search's stamp, never 0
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

// The root queue's handler: renews the search time budget.
void onRootQueueUpdate(float dt);

} // namespace pathfinder
