#include "sources/gameplay/pathfinder/pathfinder_search.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_heap.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pathfinder {
namespace {

constexpr float kDiagonal = 1.4142135f;
constexpr float kAfterBattleWallFactor = 1000000.0f;
// The wall cost's divisor never reaches 0 or below (no attackers, negative counts).
constexpr float kMinWallCostDivisor = 0.001f;

double gSpent = 0.0;
seams::Slot<SearchClock>
    gClock({"pathfinder::setSearchClock", seams::kNone, seams::kScene,
            "the default spends the time budget; the game shell sets the node count in attacks and replays"});
uint64_t gExpanded = 0;
uint64_t gFootprintCells = 0;

double now() {
    if (gClock) return gClock();
    return double(kiv_time::getPerformanceCounter()) / double(kiv_time::kCounterFrequency);
}

bool isUnitLike(const GameLuaObject* target) {
    const UpdateLogic* logic = target ? target->getUpdateLogic() : nullptr;
    if (!logic) return false;
    const UpdateLogic::LogicType type = logic->getType();
    return type == UpdateLogic::ltUnit || type == UpdateLogic::ltHero;
}

bool paysWalls(int walkerKind) {
    return walkerKind != kFlyWalker && walkerKind != kCivilianWalker && walkerKind != kHeroDefencer;
}

float lengthOf(math::Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

math::Vec2 cellPoint(const GridNode* n) {
    return math::Vec2(float(n->x), float(n->y));
}

// One search's fixed inputs.
struct Query {
    PathFinder* pf;
    const GridNode* nodes;
    const uint8_t* cellBits;
    const uint8_t* links; // this search's link set
    const uint8_t* weightedAround;
    const float* weights;
    const float* lengths; // distance() of kind 1 by offset
    Visit* visits;        // [y * width + x], any neighbour's place readable
    uint32_t stamp;
    uint8_t walkerBit;
    SearchNode* search;
    float* steps; // written and read only where the way's progression coefficient counts
    int width, height;
    int32_t offsets[8]; // cell index steps to kNeighbours
    int endX, endY;
    GameLuaObject* target;
    bool targetIsUnit;
    int targetX, targetY; // a unit target's cell
    int walkerKind;
    bool crossWalls;
    float base, diagonal;
    float dps, attackerFactor, wayProgressionCoef;
    bool isAfterBattle;

    bool isTargetCell(int32_t i) const {
        if (!target) return false;
        const GridNode& n = nodes[i];
        return n.object == target || (targetIsUnit && n.x == targetX && n.y == targetY);
    }
    // Cell i exists; whether the walker may enter it.
    bool passable(int32_t i) const {
        const uint8_t bits = cellBits[i];
        if ((bits & walkerBit) && (crossWalls || !(bits & kWallBit))) return true;
        return isTargetCell(i);
    }
    float wallCost(int32_t i) const {
        float divisor = dps * (attackerFactor + float(pf->wallTargetCounts[size_t(i)]));
        if (!(divisor >= kMinWallCostDivisor)) divisor = kMinWallCostDivisor;
        const float cost = (0.5f * weights[i]) / divisor;
        return isAfterBattle ? cost * kAfterBattleWallFactor : cost;
    }
};

// Bit k set when neighbour k of cell ci would take the way of cost newG[k]: it is unreached in
// the search of that stamp, or its cost to beat is above newG[k].
[[gnu::always_inline]] inline unsigned improvingNeighbours(const Visit* visits, int32_t ci,
                                                           const int32_t* offsets, uint32_t stamp,
                                                           const float* newG) {
#if defined(__SSE2__)
    static_assert(sizeof(Visit) == 8 && offsetof(Visit, g) == 4);
    const __m128i stamps = _mm_set1_epi32(int(stamp));
    const __m128i ones = _mm_set1_epi32(-1);
    unsigned bits = 0;
    for (int k0 = 0; k0 < 8; k0 += 4) {
        auto at = [&](int k) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(visits + ci + offsets[k]));
        };
        const __m128 lo = _mm_castsi128_ps(_mm_unpacklo_epi64(at(k0), at(k0 + 1)));
        const __m128 hi = _mm_castsi128_ps(_mm_unpacklo_epi64(at(k0 + 2), at(k0 + 3)));
        const __m128i visitStamps = _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128 costs = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128i unreached = _mm_xor_si128(_mm_cmpeq_epi32(visitStamps, stamps), ones);
        const __m128 dearer = _mm_cmpgt_ps(costs, _mm_load_ps(newG + k0));
        bits |= unsigned(_mm_movemask_ps(_mm_or_ps(_mm_castsi128_ps(unreached), dearer))) << k0;
    }
    return bits;
#else
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k) {
        const Visit v = visits[ci + offsets[k]];
        bits |= unsigned((v.stamp != stamp) | (v.g > newG[k])) << k;
    }
    return bits;
#endif
}

// Whether v may be a key of the open list compared as bits (BitKeys): +0, positive or +infinity.
// A sum or a product of such costs is one again, so the keys g + h stay such while every cost
// that makes them is.
inline bool isBitKey(float v) {
    return std::bit_cast<uint32_t>(v) <= 0x7f800000u;
}

// Closes node ci and relaxes its listed neighbours (bit k for kNeighbours[k]) in listing order.
// Whether a neighbour gets a new way depends only on its own visit, which relaxing another one
// does not change, so all eight are decided first without a branch each (a closed node's cost to
// beat is minus infinity), and only those that improve are updated. A node's g lives in its visit
// alone, its f in the open list alone, and its steps are kept only when the way's progression
// coefficient reads them.
// With BitKeys (the search's fixed costs are bit keys), false when a cost of this node is not a
// bit key, before anything changed: the caller expands it again with FloatKeys.
// Inlined into the search loop: a call per expanded node costs more than its listing.
template <bool kPaysWalls, class Keys>
[[gnu::always_inline]] inline bool relax(const Query& q, Heap& heap, int32_t ci, unsigned links) {
    constexpr bool kBitKeys = std::is_same_v<Keys, BitKeys>;
    const SearchNode& c = q.search[ci];
    Visit* const visits = q.visits;
    const float g = visits[ci].g;
    const bool countsSteps = kPaysWalls && q.wayProgressionCoef != 0.0f;
    float orthogonal = q.base, diagonal = q.diagonal, nextSteps = 0.0f;
    if (countsSteps) {
        const float steps = q.steps[ci];
        nextSteps = steps + 1.0f;
        const float factor = 1.0f + steps * q.wayProgressionCoef;
        orthogonal *= factor;
        diagonal *= factor;
        if (kBitKeys && !(isBitKey(orthogonal) && isBitKey(diagonal))) return false;
    }
    alignas(16) float newG[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        newG[k] = g + (k < 4 ? orthogonal : diagonal); // with no wall cost: g + (step + 0)
    if (kPaysWalls) {
        for (unsigned walls = links & q.weightedAround[ci]; walls; walls &= walls - 1) {
            const int k = std::countr_zero(walls);
            const float wall = q.wallCost(ci + q.offsets[k]);
            if (kBitKeys && !isBitKey(wall)) return false;
            newG[k] = g + ((k < 4 ? orthogonal : diagonal) + wall);
        }
    }
    visits[ci].g = -INFINITY;
    unsigned improves = improvingNeighbours(visits, ci, q.offsets, q.stamp, newG);
    improves &= links;
    const int x = c.x, y = c.y;
    for (; improves; improves &= improves - 1) {
        const int k = std::countr_zero(improves);
        const int32_t ni = ci + q.offsets[k];
        Visit& v = visits[ni];
        SearchNode& n = q.search[ni];
        const bool opened = v.stamp == q.stamp;
        if (!opened) { // first reached in this search: its h once
            v.stamp = q.stamp;
            const int nx = x + kNeighbours[k].dx, ny = y + kNeighbours[k].dy;
            n.x = int16_t(nx);
            n.y = int16_t(ny);
            n.h = q.lengths[std::abs(ny - q.endY) * q.width + std::abs(nx - q.endX)] * q.base;
        }
        v.g = newG[k];
        if (countsSteps) q.steps[ni] = nextSteps;
        n.parent = ci;
        const float f = newG[k] + n.h;
        if (opened)
            heap.update<Keys>(ni, f);
        else
            heap.push<Keys>(ni, f); // one place per cell: never full
    }
    return true;
}

// kTargeted: the search has a target or stops in range; otherwise neither is checked per node.
template <bool kPaysWalls, bool kTargeted, class Keys>
[[gnu::always_inline]] inline bool expand(const Query& q, Heap& heap, int32_t ci) {
    if (!kTargeted || !q.target) // the listing kept with the grid
        return relax<kPaysWalls, Keys>(q, heap, ci, q.links[ci]);
    const int x = q.search[ci].x, y = q.search[ci].y, w = q.width;
    const int32_t up = ci - w, right = ci + 1, down = ci + w, left = ci - 1;
    const bool hasUp = y > 0, hasRight = x < w - 1, hasDown = y<q.height - 1, hasLeft = x> 0;
    const bool pUp = hasUp && q.passable(up), pRight = hasRight && q.passable(right),
               pDown = hasDown && q.passable(down), pLeft = hasLeft && q.passable(left);
    unsigned links = (pUp ? 1u : 0u) | (pRight ? 2u : 0u) | (pDown ? 4u : 0u) | (pLeft ? 8u : 0u);
    if (q.walkerKind != kRoboMineWalker) {
        if ((pLeft || pUp) && hasLeft && hasUp && q.passable(up - 1)) links |= 16u;
        if ((pUp || pRight) && hasUp && hasRight && q.passable(up + 1)) links |= 32u;
        if ((pRight || pDown) && hasRight && hasDown && q.passable(down + 1)) links |= 64u;
        if ((pDown || pLeft) && hasDown && hasLeft && q.passable(down - 1)) links |= 128u;
    }
    return relax<kPaysWalls, Keys>(q, heap, ci, links);
}

// The points from the start cell to the reached node.
void buildPath(PathFinder* pf, int32_t reached, std::vector<math::Vec2>& points) {
    int count = 0;
    const int capacity = int(pf->chain.size());
    for (int32_t n = reached; n >= 0 && count < capacity; n = pf->search[size_t(n)].parent)
        pf->chain[size_t(count++)] = n;
    points.reserve(size_t(count)); // the way's own length: a list that keeps it holds no more
    for (int i = count - 1; i >= 0; --i)
        points.push_back(cellPoint(&pf->nodes[size_t(pf->chain[size_t(i)])]));
}

// Cuts the path where the target can first be hit, or in front of the first wall on it; the wall
// to break, or null.
GameLuaObject* cutAtAttackRange(std::vector<math::Vec2>& points, GameLuaObject* target, float range,
                                int walkerKind, bool shootOverWall) {
    const bool meetsWalls = walkerKind != kFlyWalker && walkerKind != kHeroDefencer;
    for (size_t i = 0; i < points.size(); ++i) {
        const math::Vec2 p = points[i];
        if (meetsWalls && isWall(int(p.x), int(p.y))) {
            GameLuaObject* wall = getObjectAt(int(p.x), int(p.y));
            for (size_t r = 0; r < i; ++r) {
                if (range >= lengthOf(points[r] - p) &&
                    (shootOverWall || targetInRange(wall, points[r], range, false))) {
                    points.resize(r + 1);
                    break;
                }
            }
            return wall;
        }
        const math::Vec2 closest = getClosestPointToTarget(target, p);
        if (range >= lengthOf(p - closest) && (shootOverWall || !isWallBetween(p, closest, target))) {
            points.resize(i + 1);
            return nullptr;
        }
    }
    return nullptr;
}

// Pops and expands nodes until one is reached (its index) or the open list runs empty (-1), first
// expanding a node popped but not expanded with BitKeys (pending, or -1). With BitKeys the rest of
// the search turns to FloatKeys at the first node whose costs are not bit keys. The query is its
// own copy, which the compiler keeps in registers across the stores into the nodes.
template <bool kPaysWalls, bool kTargeted, class Keys>
int32_t run(const Query q, Heap& heap, int32_t end, bool rangeStop, float range2, int32_t pending) {
    if (pending >= 0) expand<kPaysWalls, kTargeted, Keys>(q, heap, pending);
    uint64_t expanded = 0;
    int32_t reached = -1;
    while (!heap.empty()) {
        const int32_t ci = heap.template pop<Keys>();
        ++expanded;
        bool isReached = ci == end;
        if (kTargeted && !isReached && rangeStop && q.search[ci].parent >= 0) {
            const GridNode& cell = q.nodes[ci];
            const int dx = cell.x - q.endX, dy = cell.y - q.endY;
            isReached = range2 >= float(dx * dx + dy * dy) || (q.isTargetCell(ci) && cell.walkable);
        }
        if (isReached) {
            reached = ci;
            break;
        }
        if constexpr (std::is_same_v<Keys, BitKeys>) {
            if (!expand<kPaysWalls, kTargeted, BitKeys>(q, heap, ci)) [[unlikely]] {
                gExpanded += expanded;
                return run<kPaysWalls, kTargeted, FloatKeys>(q, heap, end, rangeStop, range2, ci);
            }
        } else {
            expand<kPaysWalls, kTargeted, FloatKeys>(q, heap, ci);
        }
    }
    gExpanded += expanded;
    return reached;
}

template <class Keys>
int32_t runKeys(const Query& q, Heap& heap, int32_t end, bool rangeStop, float range2, bool walls,
                bool targeted) {
    return targeted ? (walls ? run<true, true, Keys>(q, heap, end, rangeStop, range2, -1)
                             : run<false, true, Keys>(q, heap, end, rangeStop, range2, -1))
                    : (walls ? run<true, false, Keys>(q, heap, end, rangeStop, range2, -1)
                             : run<false, false, Keys>(q, heap, end, rangeStop, range2, -1));
}

void search(PathResult& result, int startX, int startY, int endX, int endY, std::vector<math::Vec2>& points,
            float attackRange, int walkerKind, GameLuaObject* target, bool shootOverWall, bool crossWalls,
            float speed, float dps, float attackerFactor, float wayProgressionCoef, bool isAfterBattle) {
    PathFinder* pf = instance();
    points.clear();
    if (++pf->stamp == 0) { // the stamps wrapped: forget every earlier search
        std::fill(pf->visits.begin(), pf->visits.end(), Visit());
        pf->stamp = 1;
    }
    const GridNode* startCell = nodeAt(pf, startX, startY);
    const GridNode* endCell = nodeAt(pf, endX, endY);
    if (!KIV_REPORT_MSG(startCell, "startNode!=NULL") || !KIV_REPORT_MSG(endCell, "endNode!=NULL")) {
        result = PathResult();
        return;
    }
    Query q;
    q.pf = pf;
    q.nodes = pf->nodes.data();
    q.cellBits = pf->cellBits.data();
    q.links = pf->links.data() + size_t(linkSet(walkerKind, crossWalls)) * pf->nodes.size();
    q.weightedAround = pf->weightedAround.data();
    q.weights = pf->weights.data();
    q.lengths = pf->lengths.data();
    q.visits = pf->visits.data() + pf->visitPad;
    q.stamp = pf->stamp;
    q.walkerBit = walkerBit(walkerKind);
    q.search = pf->search.data();
    q.steps = pf->steps.data();
    q.width = pf->width;
    q.height = pf->height;
    for (int k = 0; k < 8; ++k)
        q.offsets[k] = kNeighbours[k].dy * pf->width + kNeighbours[k].dx;
    q.endX = endX;
    q.endY = endY;
    q.target = target;
    q.targetIsUnit = isUnitLike(target);
    q.targetX = q.targetY = -1;
    if (q.targetIsUnit) cellOf(target->getCenterPosition(), q.targetX, q.targetY);
    q.walkerKind = walkerKind;
    q.crossWalls = crossWalls;
    q.base = 1.0f / speed;
    q.diagonal = kDiagonal * q.base;
    q.dps = dps;
    q.attackerFactor = attackerFactor;
    q.wayProgressionCoef = wayProgressionCoef;
    q.isAfterBattle = isAfterBattle;
    const bool rangeStop = shootOverWall || (target && q.targetIsUnit && !endCell->walkable);
    const float range2 = attackRange * attackRange;

    Heap heap(pf->heapItems, pf->heapIndex);
    const int32_t start = int32_t(indexOf(pf, startCell)), end = int32_t(indexOf(pf, endCell));
    SearchNode& s = q.search[start];
    s = SearchNode();
    s.x = int16_t(startX);
    s.y = int16_t(startY);
    q.steps[start] = 0.0f;
    q.visits[start] = Visit{q.stamp, 0.0f};
    heap.push(start, 0.0f);

    // Searches with neither a target nor a range stop check neither per node. The open list
    // compares keys as bits while they are: from a step cost of +0 or a positive finite one (the
    // estimates, the step costs times the lengths, are then bit keys too).
    const bool walls = paysWalls(walkerKind), targeted = target || rangeStop;
    const int32_t reached = std::bit_cast<uint32_t>(q.base) < 0x7f800000u
                                ? runKeys<BitKeys>(q, heap, end, rangeStop, range2, walls, targeted)
                                : runKeys<FloatKeys>(q, heap, end, rangeStop, range2, walls, targeted);
    if (reached < 0) {
        result = PathResult();
        return;
    }
    buildPath(pf, reached, points);
    GameLuaObject* obstacle =
        target ? cutAtAttackRange(points, target, attackRange, walkerKind, shootOverWall) : nullptr;
    result.status = kPathFound;
    result.obstacle = obstacle;
    result.hasObstacle = obstacle != nullptr;
}

} // namespace

void onRootQueueUpdate(float) {
    gSpent = 0.0;
}

void resetSearchBudget() {
    gSpent = 0.0;
}

void setSearchClock(SearchClock clock) {
    gClock = clock;
    gSpent = 0.0;
}

SearchClock getSearchClock() {
    return gClock;
}

double nodeCountClock() {
    return double(gExpanded) * (kSearchBudget / double(kBattleSearchNodes));
}

double getSpentSearchTime() {
    return gSpent;
}

uint64_t getExpandedNodeCount() {
    return gExpanded;
}

uint64_t getFootprintCellCount() {
    return gFootprintCells;
}

void findPath(PathResult& result, int startX, int startY, int endX, int endY, std::vector<math::Vec2>& points,
              float attackRange, int walkerKind, GameLuaObject* target, bool shootOverWall, bool crossWalls,
              float speed, float dps, float attackerFactor, float wayProgressionCoef, bool isAfterBattle) {
    PathFinder* pf = instance();
    if (!nodeAt(pf, startX, startY) || !nodeAt(pf, endX, endY)) {
        result = PathResult();
        return;
    }
    if (kSearchBudget > 0.00001 && gSpent >= kSearchBudget) {
        result = PathResult();
        result.status = kPostponed;
        return;
    }
    const double started = now();
    search(result, startX, startY, endX, endY, points, attackRange, walkerKind, target, shootOverWall,
           crossWalls, speed, dps, attackerFactor, wayProgressionCoef, isAfterBattle);
    gSpent += now() - started;
}

std::vector<math::Vec2>& wayBuffer() {
    static std::vector<math::Vec2> none; // a search without a grid writes nothing
    PathFinder* pf = instance();
    if (!pf) {
        none.clear();
        return none;
    }
    return pf->way;
}

float distance(int x1, int y1, int x2, int y2, int kind) {
    const int dx = std::abs(x1 - x2), dy = std::abs(y1 - y2);
    if (kind == 1) return std::sqrt(float(dx * dx + dy * dy));
    if (kind == 2) return float(dx > dy ? dx : dy);
    return float(dx + dy);
}

math::Vec2 getClosestPointToTarget(GameLuaObject* target, math::Vec2 from) {
    if (!target) return from;
    if (isUnitLike(target)) {
        const math::Vec2 centre = target->getCenterPosition();
        return math::Vec2(std::trunc(centre.x), std::trunc(centre.y));
    }
    const math::Vec2 corner = target->getPosition();
    const int n = target->getSize();
    if (!(std::fabs(corner.x) < 1.0e6f && std::fabs(corner.y) < 1.0e6f) || n < 0 || n > 1000000) return from;
    math::Vec2 best(std::trunc(corner.x) + float(n / 2), std::trunc(corner.y) + float(n / 2));
    float bestDistance = 1000000.0f;
    // Only the footprint's cells on the grid can be blocked: the scan is clipped to it.
    PathFinder* pf = instance();
    const int width = pf ? pf->width : 0, height = pf ? pf->height : 0;
    const int x0 = std::max(int(std::trunc(corner.x)), 0), y0 = std::max(int(std::trunc(corner.y)), 0);
    const int x1 = std::min(int(std::trunc(corner.x + float(n))), width);
    const int y1 = std::min(int(std::trunc(corner.y + float(n))), height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            ++gFootprintCells;
            const GridNode* node = nodeAt(pf, x, y);
            if (!node || (node->walkable && !isWall(x, y))) continue;
            const float dx = float(x) - from.x, dy = float(y) - from.y;
            const float d = dx * dx + dy * dy;
            if (d < bestDistance) {
                bestDistance = d;
                best = math::Vec2(float(x), float(y));
            }
        }
    return best;
}

bool targetInRange(GameLuaObject* target, math::Vec2 from, float range, bool ignoreWalls) {
    if (!target) return false;
    const math::Vec2 closest = getClosestPointToTarget(target, from);
    if (!ignoreWalls && isWallBetween(from, closest, target)) return false;
    return range >= lengthOf(closest - from);
}

bool isWallBetween(math::Vec2 from, math::Vec2 to, GameLuaObject* ignore) {
    const math::Vec2 delta = to - from;
    const float length = lengthOf(delta);
    if (!(length >= 1.0f && length < 1.0e6f)) return false;
    const int k = int(length);
    for (int i = 0; i < k; ++i) {
        const math::Vec2 p = from + delta * (float(i) / float(k));
        int x, y;
        if (!cellOf(p, x, y) || !isWall(x, y)) continue;
        if (!ignore || getObjectAt(x, y) != ignore) return true;
    }
    return false;
}

bool isCellAttackable(int x, int y) {
    const GameLuaObject* object = getObjectAt(x, y);
    if (!object) return false;
    if (!isWalkableFor(x, y, kDefaulWalker) || isWall(x, y)) return true;
    const auto* building = dynamic_cast<const BuildingUpdateLogic*>(object->getUpdateLogic());
    return building && building->getType() == UpdateLogic::ltBuilding &&
           building->getBuildingType() == gameAPI::builds::btHeroPad && building->hasGameAPIBuilding() &&
           double(battle::model().getHealth(building->getBuildingUID())) > 0.001;
}

} // namespace pathfinder
