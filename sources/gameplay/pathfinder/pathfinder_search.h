// The path search over the grid: A* whose costs are travel time (a step costs the time to cross
// a cell, a wall the time the attackers need to break it, long ways grow dearer step by step),
// cut where the target can be hit or in front of the first wall to break. Searches share a time
// budget that the root queue renews each pass; a request beyond it is postponed. Also the attack
// geometry the battle uses. Main thread only, one search at a time, no allocation in a search into
// wayBuffer().
#pragma once

#include "native/math/vec.h"

#include <cstdint>
#include <vector>

class GameLuaObject;

namespace pathfinder {

enum PathStatus { kNoPath = 0, kPathFound = 1, kPostponed = 2 };

struct PathResult {
    int32_t status = kNoPath;
    bool hasObstacle = false;
    GameLuaObject* obstacle = nullptr; // the wall to break first
};

// A walker's way from (startX, startY) to (endX, endY) in cells, written into points (from the
// start cell to the last cell; points grows to the way's length when it has less room). Cells
// outside the grid give kNoPath and an exhausted budget kPostponed, both without touching points.
void findPath(PathResult& result, int startX, int startY, int endX, int endY, std::vector<math::Vec2>& points,
              float attackRange, int walkerKind, GameLuaObject* target, bool shootOverWall, bool crossWalls,
              float speed, float dps, float attackerFactor, float wayProgressionCoef, bool isAfterBattle);

// The search's own list of points for callers that keep a copy of the way: it has room for a way
// over every cell of the grid and two more points, so a search into it and fitting the way's ends
// allocate nothing. Empty, with no room, without a grid.
std::vector<math::Vec2>& wayBuffer();

// Kind 1 Euclidean, kind 2 the larger difference, any other the sum of the differences.
float distance(int x1, int y1, int x2, int y2, int kind);

// The target's cell nearest to from: a unit's own cell, else the nearest blocked or wall cell of
// its footprint (its centre cell when it has none).
math::Vec2 getClosestPointToTarget(GameLuaObject* target, math::Vec2 from);
bool targetInRange(GameLuaObject* target, math::Vec2 from, float range, bool ignoreWalls);
// A wall cell (not one of ignore's) on the segment, sampled once per cell of its length.
bool isWallBetween(math::Vec2 from, math::Vec2 to, GameLuaObject* ignore);
// Whether the object in the cell can be attacked there: a blocked or wall cell, or a standing
// hero pad's building logic; false for an empty cell or one outside the grid.
bool isCellAttackable(int x, int y);

// The search time budget, in seconds of the search clock.
constexpr double kSearchBudget = 0.01;
// Seconds from a monotonic source; null restores the engine's performance counter. The spent
// time starts again at 0 with the new clock.
typedef double (*SearchClock)();
void setSearchClock(SearchClock clock);
SearchClock getSearchClock(); // null for the performance counter
// The clock of a battle, where no wall-clock value may decide what a step does: it reads the nodes
// the searches expanded, so the budget lets kBattleSearchNodes through per pass of the root queue,
// about what an idle machine expands in kSearchBudget of its time. Measured with the optimised
// build's path-search benchmark (kiv_bench --benchmark_filter=pathSearch), fastest passes,
// best_ours_qps x nodes_per_query: 11.3 million nodes a second into the base, 16.2 million on
// unreachable ends; the lower figure, for 10 ms.
constexpr uint64_t kBattleSearchNodes = 110000;
double nodeCountClock();
double getSpentSearchTime();
void resetSearchBudget();         // what each pass of the root queue does
uint64_t getExpandedNodeCount();  // nodes taken off the open list since the program started
uint64_t getFootprintCellCount(); // footprint cells the closest-point scans looked at since then

} // namespace pathfinder
