/*
 * Tests path searches on drawn and random grids by the way found, its cost, the status and the
 * time budget. Most tests draw a grid, which also places the start and the end, adjust weights,
 * wall counts or a Query, then call find, which leaves the way in mPoints for the checks. The
 * pathfinder is one shared instance, so its grid, clock and spent budget outlast a single search.
 * Two references written here judge the random grids: a Dijkstra in doubles for the cost and an A*
 * in floats for the exact way.
 */
#include "sources/gameplay/pathfinder/pathfinder_search.h"

#include <gtest/gtest.h>

#include "sources/gameplay/pathfinder/pathfinder_state.h"
#include "tests/sources/gameplay/pathfinder/literal_heap.h"
#include "tests/sources/gameplay/pathfinder/path_fixture.h"

#include <cmath>
#include <queue>
#include <random>

namespace pathfinder_search_test {

using test::joined;
using test::PathFixture;

// The arguments of a search beyond its two ends, with defaults so that a test names only what it
// varies. At speed 2 an orthogonal step costs 1 / 2 = 0.5, and with coef 0 the price of a step
// does not depend on how many came before it.
struct Query {
    int kind = pathfinder::kDefaulWalker;
    float range = 0.0f;
    GameLuaObject* target = nullptr;
    bool shootOverWall = false;
    bool crossWalls = true;
    float speed = 2.0f;
    float dps = 1.0f;
    float attackerFactor = 1.0f;
    float coef = 0.0f;
    bool afterBattle = false;
};

// Two reads give the same value, so a search seems to take no time and nothing is charged to the
// budget.
double stoppedClock() {
    return 0.0;
}

// Searches read a clock that stands still, so the budget never runs out unless a test says so.
class PathSearchTest : public PathFixture {
protected:
    // The clock is set anew for each test because some tests install one of their own.
    void SetUp() override {
        PathFixture::SetUp();
        pathfinder::setSearchClock(&stoppedClock);
    }
    // The result is fresh on every call, so no obstacle carries over from an earlier search.
    // mPoints is reused: a search that is postponed or has an end outside the grid leaves the
    // previous points in it, so check the status first.
    pathfinder::PathResult find(const Query& q) {
        pathfinder::PathResult result;
        pathfinder::findPath(result, mStart.x, mStart.y, mEnd.x, mEnd.y, mPoints, q.range, q.kind, q.target,
                             q.shootOverWall, q.crossWalls, q.speed, q.dps, q.attackerFactor, q.coef,
                             q.afterBattle);
        return result;
    }
    // The cost of the best way to the cell the last search reached, kept in the cell's visit (a
    // cell the search expanded holds minus infinity there instead).
    static float costAt(int x, int y) {
        const pathfinder::PathFinder* pf = pathfinder::instance();
        // The cells' records begin visitPad places into the array and run row by row: with a width
        // of 5, cell (2, 1) is record visitPad + 7.
        return pf->visits[pf->visitPad + size_t(y * pf->width + x)].g;
    }
    std::vector<math::Vec2> mPoints;
};

TEST_F(PathSearchTest, GoldenPathsPerWalkerKind) {
    struct Case {
        const char* name;
        int kind;
        std::vector<std::string> rows, expected;
    };
    // A diagonal step needs at least one open cell beside it. The civilian may go from (1, 2) to
    // (2, 3), since (1, 3) is open though (2, 2) is not, but not from (2, 1) to (3, 2), where both
    // (3, 1) and (2, 2) are blocked. Several grids have other ways of the same cost, so the
    // drawings also pin how ties are settled.
    const Case cases[] = {
        {"ground walker around a building",
         pathfinder::kDefaulWalker,
         {"..........", ".S........", "....xx....", "....xx..E.", ".........."},
         {"..........", ".*****....", "....xx**..", "....xx..*.", ".........."}},
        {"flier over buildings",
         pathfinder::kFlyWalker,
         {"..........", ".S..x.....", "....xx....", "...xxx..E.", ".........."},
         {"..........", ".****.....", "....x**...", "...xxx.**.", ".........."}},
        {"robo mine: no diagonals, through walls and buildings",
         pathfinder::kRoboMineWalker,
         {"..........", ".S..x.....", "...#xx....", "...xxx..E.", ".........."},
         {"..........", ".******...", "...#xx***.", "...xxx..*.", ".........."}},
        {"civilian past one corner, not between two",
         pathfinder::kCivilianWalker,
         {".......", ".S.x...", "..x....", ".....E.", "......."},
         {".......", ".*.x...", ".*x....", "..****.", "......."}},
        {"ground walker goes round a heavy wall",
         pathfinder::kDefaulWalker,
         {"S..#..", "...#..", "...#.E", "......"},
         {"*..#..", ".*.#..", "..*#.*", "...**."}},
        {"hero defender walks through walls at no cost",
         pathfinder::kHeroDefencer,
         {"S..#..", "...#..", "...#.E", "...#.."},
         {"**.#..", "..***.", "...#.*", "...#.."}},
    };
    for (const Case& c : cases) {
        grid(c.rows);
        Query q;
        q.kind = c.kind;
        const pathfinder::PathResult r = find(q);
        EXPECT_EQ(r.status, pathfinder::kPathFound) << c.name;
        EXPECT_EQ(joined(draw(mPoints)), joined(c.expected)) << c.name;
        // front() and back() of an empty vector are undefined, so the test stops here when there
        // are no points.
        ASSERT_FALSE(mPoints.empty()) << c.name;
        EXPECT_EQ(mPoints.front(), math::Vec2(float(mStart.x), float(mStart.y))) << c.name;
        EXPECT_EQ(mPoints.back(), math::Vec2(float(mEnd.x), float(mEnd.y))) << c.name;
    }
}

TEST_F(PathSearchTest, CostTermsOneByOne) {
    // One-row corridors (no way around) or a 2 x 2 square; the cost of reaching 'E'.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Query q;
        int wallTargets; // on the 'w' cell
        float cost;
    };
    // The cases give the kind as a number; their names tell which walker it stands for.
    auto query = [](int kind, float dps, float factor, float coef, bool afterBattle) {
        Query q;
        q.kind = kind;
        q.dps = dps;
        q.attackerFactor = factor;
        q.coef = coef;
        q.afterBattle = afterBattle;
        return q;
    };
    // The expected costs take 'w' as a wall of weight 2. Stepping onto it costs 0.5 for the step
    // plus 0.5 * 2 / (2 * (1 + 0)) = 0.5 for the wall; three attackers turn the wall's share into
    // 1 / (2 * 4) = 0.125. A divisor of zero or below is raised to 0.001, which gives 1 / 0.001 =
    // 1000.
    const Query plain = query(0, 2.0f, 1.0f, 0.0f, false);
    const Case cases[] = {
        {"orthogonal step: 1 / speed", {"SE"}, plain, 0, 0.5f},
        {"diagonal step: 1.4142135 / speed", {"S.", "xE"}, plain, 0, 1.4142135f * 0.5f},
        {"wall: 0.5 w / (dps (factor + count))", {"SwE"}, plain, 0, 0.5f + (0.5f + 0.5f)},
        {"wall shared by three attackers", {"SwE"}, plain, 3, 0.5f + (0.5f + 0.125f)},
        {"attacker factor", {"SwE"}, query(0, 2.0f, 3.0f, 0.0f, false), 0, 0.5f + (0.5f + 1.0f / 6.0f)},
        {"after the battle walls are a million times dearer",
         {"SwE"},
         query(0, 2.0f, 1.0f, 0.0f, true),
         0,
         0.5f + (0.5f + 500000.0f)},
        {"robo mines pay walls", {"SwE"}, query(3, 2.0f, 1.0f, 0.0f, false), 0, 0.5f + (0.5f + 0.5f)},
        {"fliers do not", {"SwE"}, query(1, 2.0f, 1.0f, 0.0f, true), 0, 1.0f},
        {"civilians do not", {"SwE"}, query(2, 2.0f, 1.0f, 0.0f, true), 0, 1.0f},
        {"hero defenders do not", {"SwE"}, query(4, 2.0f, 1.0f, 0.0f, true), 0, 1.0f},
        {"progression: step k costs (1 + k coef) / speed",
         {"S..E"},
         query(0, 2.0f, 1.0f, 0.5f, false),
         0,
         0.5f + 0.75f + 1.0f},
        {"progression leaves fliers alone", {"S..E"}, query(1, 2.0f, 1.0f, 0.5f, false), 0, 1.5f},
        // The divisor is clamped: never infinite, never negative.
        {"no damage", {"SwE"}, query(0, 0.0f, 1.0f, 0.0f, false), 0, 0.5f + (0.5f + 1000.0f)},
        {"count cancelling the factor",
         {"SwE"},
         query(0, 2.0f, 1.0f, 0.0f, false),
         -1,
         0.5f + (0.5f + 1000.0f)},
        {"count below the factor", {"SwE"}, query(0, 2.0f, 1.0f, 0.0f, false), -3, 0.5f + (0.5f + 1000.0f)},
    };
    for (const Case& c : cases) {
        grid(c.rows);
        // The sign picks the direction and the size the number of calls: -3 lowers the count three
        // times, to below zero. The grid drawn just before starts the count at zero again, or the
        // three attackers of one case would cheapen the wall in the next.
        for (int i = 0; i < std::abs(c.wallTargets); ++i)
            pathfinder::changeWallTargetsNum(1, 0, c.wallTargets > 0);
        const pathfinder::PathResult r = find(c.q);
        // Without a path the end cell's record holds no cost to compare.
        ASSERT_EQ(r.status, pathfinder::kPathFound) << c.name;
        EXPECT_FLOAT_EQ(costAt(mEnd.x, mEnd.y), c.cost) << c.name;
    }
}

TEST_F(PathSearchTest, NegativeWallCostsDoNotLureWalkersThroughWalls) {
    // With the count at -3 the unclamped wall cost would be negative and the short way through
    // the wall the cheapest.
    grid({"SwE", "...", "..."});
    for (int i = 0; i < 3; ++i)
        pathfinder::changeWallTargetsNum(1, 0, false);
    // Unclamped, the wall would cost 0.5 * 2 / (1 * (1 - 3)) = -0.5 and the straight way 0.5 - 0.5
    // + 0.5 = 0.5 in all, less than the two diagonals at about 1.41. Clamped, the wall alone costs
    // 1000 and the way below it wins.
    ASSERT_EQ(find(Query()).status, pathfinder::kPathFound);
    EXPECT_EQ(joined(draw(mPoints)), joined({"*w*", ".*.", "..."}));
}

TEST_F(PathSearchTest, WithoutCrossingWallsEveryCellButAWallIsPassable) {
    struct Case {
        std::vector<std::string> rows;
        int status;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"S....E"}, pathfinder::kPathFound, {"******"}},
        {{"S..#.E"}, pathfinder::kNoPath, {"S..#.E"}},
        {{"S..w.E"}, pathfinder::kNoPath, {"S..w.E"}},
        {{"S..#..", "......", "xxxx.E"}, pathfinder::kPathFound, {"**.#..", "..***.", "xxxx.*"}},
    };
    for (const Case& c : cases) {
        grid(c.rows);
        Query q;
        q.crossWalls = false;
        EXPECT_EQ(find(q).status, c.status) << joined(c.rows);
        // A search without a path must leave no points, so the drawing then equals the bare grid.
        EXPECT_EQ(joined(draw(mPoints)), joined(c.expected));
    }
    // A weight of exactly 1 is no wall.
    grid({"S....E"});
    pathfinder::setWeight(2, 0, 1.0f);
    Query q;
    q.crossWalls = false;
    EXPECT_EQ(find(q).status, pathfinder::kPathFound);
}

TEST_F(PathSearchTest, TargetCellsStayPassableBehindWalls) {
    // The target's cells are blocked, yet the search may end on them; without crossing walls a
    // wall still stops the way.
    grid({"S...TT", "....TT"});
    // No 'E' is drawn, so the end is set by hand to the target's corner cell.
    mEnd = {4, 0};
    Query q;
    q.target = mTarget;
    q.range = 0.0f;
    q.crossWalls = false;
    ASSERT_EQ(find(q).status, pathfinder::kPathFound);
    EXPECT_EQ(mPoints.back(), math::Vec2(4, 0));
    // The same end without the target is an ordinary blocked cell, which shows that the target
    // opens it and not its being the end.
    q.target = nullptr;
    EXPECT_EQ(find(q).status, pathfinder::kNoPath);
}

TEST_F(PathSearchTest, RangeStopAndCutAtTheAttackRange) {
    grid({"S........E"});
    Query q;
    q.range = 3.0f;
    q.shootOverWall = true;
    ASSERT_EQ(find(q).status, pathfinder::kPathFound);
    EXPECT_EQ(mPoints.back(), math::Vec2(6, 0)); // the first node within 3 cells of the end

    // A building target: the way ends at the first point from which it can be hit.
    grid({"S......TT.", ".......TT."});
    mEnd = {7, 0};
    q = Query();
    q.target = mTarget;
    q.range = 2.0f;
    pathfinder::PathResult r = find(q);
    ASSERT_EQ(r.status, pathfinder::kPathFound);
    EXPECT_FALSE(r.hasObstacle);
    // The target's nearest cell is (7, 0): from 5 it is 2 cells away and in range, from 4 it is 3
    // and out of range.
    EXPECT_EQ(mPoints.back(), math::Vec2(5, 0));
}

TEST_F(PathSearchTest, UnitTargetOnABlockedCellStopsTheSearchInRange) {
    grid({"S.......x.", ".........."});
    GameLuaObject* unit = object("unit", true);
    std::vector<float> steps;
    unit->createUpdateLogic<test::JournalLogic>(&steps, UpdateLogic::ltUnit);
    // The centre of cell (8, 0), so the unit stands on the cell drawn as blocked, which a ground
    // walker cannot enter. Only the stop at the attack range lets this search succeed.
    unit->getGamePosition()->setPosFromCenter(math::Vec2(8.5f, 0.5f));
    mEnd = {8, 0};
    Query q;
    q.target = unit;
    q.range = 2.0f;
    const pathfinder::PathResult r = find(q);
    ASSERT_EQ(r.status, pathfinder::kPathFound);
    EXPECT_FALSE(r.hasObstacle);
    EXPECT_EQ(mPoints.back(), math::Vec2(6, 0));
    EXPECT_EQ(pathfinder::getClosestPointToTarget(unit, math::Vec2(0, 0)), math::Vec2(8, 0));
    EXPECT_TRUE(pathfinder::targetInRange(unit, math::Vec2(6, 0), 2.0f, false));
    // The unit is 8 - 5 = 3 cells away, beyond the range of 2, whatever the last argument says.
    EXPECT_FALSE(pathfinder::targetInRange(unit, math::Vec2(5, 0), 2.0f, true));
}

TEST_F(PathSearchTest, WallOnTheWayBecomesTheObstacle) {
    struct Case {
        int kind;
        bool shootOverWall;
        float range;
        bool obstacle;
        // With an obstacle the way is cut at the wall's column less the range: 5 - 1 = 4, or 5 - 2
        // = 3. Otherwise it runs on to the target's column less the range, 9 - 1 = 8.
        float lastX;
    };
    const Case cases[] = {
        {pathfinder::kDefaulWalker, false, 1.0f, true, 4},   // stops in front of the wall
        {pathfinder::kRoboMineWalker, false, 2.0f, true, 3}, // two cells before it
        {pathfinder::kCivilianWalker, false, 1.0f, true, 4}, // civilians break walls too
        {pathfinder::kFlyWalker, false, 1.0f, false, 8},     // fliers ignore it
        {pathfinder::kHeroDefencer, false, 1.0f, false, 8},
    };
    for (const Case& c : cases) {
        grid({"S....#...T"});
        GameLuaObject* wall = object("wall", true);
        wall->getGamePosition()->setSize(1);
        wall->getGamePosition()->setPosition(math::Vec2(5, 0));
        // The drawing makes the cell a wall; the object registered on it is what the result must
        // name as the obstacle.
        pathfinder::setObject(5, 0, wall);
        mEnd = {9, 0};
        Query q;
        q.kind = c.kind;
        q.target = mTarget;
        q.range = c.range;
        q.shootOverWall = c.shootOverWall;
        const pathfinder::PathResult r = find(q);
        ASSERT_EQ(r.status, pathfinder::kPathFound) << c.kind;
        EXPECT_EQ(r.hasObstacle, c.obstacle) << c.kind;
        EXPECT_EQ(r.obstacle, c.obstacle ? wall : nullptr) << c.kind;
        EXPECT_EQ(mPoints.back(), math::Vec2(c.lastX, 0)) << c.kind;
    }
}

TEST_F(PathSearchTest, OutOfGridAndUnreachableEnds) {
    grid({"S.x.", "..x.", "..xE"});
    struct Case {
        int sx, sy, ex, ey, status;
    };
    // The grid is 4 cells wide and 3 high, so x = 4 and y = 3 are the first values outside. The
    // end (3, 2) lies inside but behind a full column of blocked cells. A start that is also the
    // end gives a way of one point.
    const Case cases[] = {
        {-1, 0, 1, 1, pathfinder::kNoPath},   {0, 0, 4, 0, pathfinder::kNoPath},
        {0, 3, 1, 1, pathfinder::kNoPath},    {0, 0, 3, 2, pathfinder::kNoPath},
        {0, 0, 0, 0, pathfinder::kPathFound},
    };
    for (const Case& c : cases) {
        // Two marker points tell the three outcomes apart: still there, cleared, or replaced by a
        // way.
        mPoints.assign(2, math::Vec2(7, 7));
        pathfinder::PathResult r;
        pathfinder::findPath(r, c.sx, c.sy, c.ex, c.ey, mPoints, 0, 0, nullptr, false, true, 1, 1, 1, 0,
                             false);
        EXPECT_EQ(r.status, c.status) << c.sx << "," << c.sy << " " << c.ex << "," << c.ey;
        // Tests only the sides that the cases above step over; a case outside on another side
        // needs its own term here.
        const bool outside = c.sx < 0 || c.sy > 2 || c.ex > 3;
        if (outside) // the points are left as they were
            EXPECT_EQ(mPoints, std::vector<math::Vec2>(2, math::Vec2(7, 7)));
        else if (c.status == pathfinder::kNoPath)
            EXPECT_TRUE(mPoints.empty());
        else
            EXPECT_EQ(mPoints, std::vector<math::Vec2>{math::Vec2(0, 0)});
    }
}

TEST_F(PathSearchTest, PathsLongerThanThreeThousandCellsFitTheirArrays) {
    // A serpentine on the full grid: every odd column is blocked but for a gap at alternate ends.
    std::vector<std::string> rows(84, std::string(84, '.'));
    // Column 1 is open only at the bottom, column 3 only at the top, and so on, so the way must
    // run the length of every open column up to the end's. Cutting the corners at the gaps, it has
    // 2 * 83 + 40 * 82 cells in the open columns and 41 in the gaps, 3,487 in all.
    for (int x = 1; x < 84; x += 2)
        for (int y = 0; y < 84; ++y)
            if (y != ((x / 2) % 2 == 0 ? 83 : 0)) rows[size_t(y)][size_t(x)] = 'x';
    rows[0][0] = 'S';
    rows[0][82] = 'E';
    grid(rows);
    Query q;
    q.kind = pathfinder::kCivilianWalker;
    ASSERT_EQ(find(q).status, pathfinder::kPathFound);
    EXPECT_GT(mPoints.size(), 3072u);
    EXPECT_EQ(mPoints.front(), math::Vec2(0, 0));
    EXPECT_EQ(mPoints.back(), math::Vec2(82, 0));
    for (size_t i = 1; i < mPoints.size(); ++i) {
        const math::Vec2 d = mPoints[i] - mPoints[i - 1];
        // An orthogonal step gives 1 and a diagonal one 2; a larger jump would mean that part of
        // the way was lost or overwritten.
        ASSERT_LE(std::fabs(d.x) + std::fabs(d.y), 2.0f) << i;
        ASSERT_TRUE(pathfinder::isWalkable(int(mPoints[i].x), int(mPoints[i].y))) << i;
    }
}

TEST_F(PathSearchTest, SearchesAcrossTheStampWrapForgetEarlierSearches) {
    // Each search stamps the cells it reaches; after the last stamp the count starts again, and
    // neither cells stamped by an earlier search nor cells never reached may look reached now.
    const std::vector<std::string> rows = {"S....", ".xxx.", "....E"};
    grid(rows);
    // Copies, because the searches below overwrite mEnd.
    const Cell start = mStart, end = mEnd;
    std::vector<pathfinder::PathResult> results;
    std::vector<std::vector<math::Vec2>> paths;
    // Keeps a copy of each way, since the next search writes into the same mPoints.
    auto search = [&](Cell to) {
        mEnd = to;
        results.push_back(find(Query()));
        paths.push_back(mPoints);
    };
    search({1, 0});                                 // the first stamp, on three cells
    pathfinder::instance()->stamp = UINT32_MAX - 1; // the last stamp next, on the start cell
    // Start and end are the same cell, so the last stamp marks that cell alone, while the cells of
    // the first search keep the stamp that is about to be given out again.
    search(start);
    search(end); // the stamps start again
    search(end);
    grid(rows); // the same searches on a new grid
    const pathfinder::PathResult fresh = find(Query());
    ASSERT_EQ(fresh.status, pathfinder::kPathFound);
    ASSERT_EQ(mPoints.size(), 6u);
    // The first two searches went to other ends; only those after the restart are compared. The
    // ways above and below the block cost the same, so a record left from an earlier search could
    // show as the other way even where the cost is right.
    for (size_t i = 2; i < results.size(); ++i) {
        EXPECT_EQ(results[i].status, pathfinder::kPathFound) << i;
        EXPECT_EQ(paths[i], mPoints) << i;
    }
}

// Runs on and is never set back; only the difference between two reads counts.
double gFakeSeconds = 0.0;
double fakeClock() {
    gFakeSeconds += 0.002; // each read: 2 ms later
    return gFakeSeconds;
}
// Time made from work done, so the outcome does not hang on the speed of the machine: 1,000 nodes
// * 0.00001 s = 10 ms.
double nodeClock() {
    return double(pathfinder::getExpandedNodeCount()) * 1.0e-5; // 1,000 nodes per budget
}

TEST_F(PathSearchTest, BudgetPostponesUntilTheRootQueueRuns) {
    grid({"S...E"});
    pathfinder::setSearchClock(&fakeClock);
    // Comes after the change of clock, so that the spent time starts from zero under the new one.
    pathfinder::resetSearchBudget();
    // Each search reads the clock twice: 2 ms. Five fit into 10 ms.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(find(Query()).status, pathfinder::kPathFound) << i;
    EXPECT_NEAR(pathfinder::getSpentSearchTime(), 0.01, 1e-9);
    // A marker that a postponed search must leave untouched.
    mPoints.assign(1, math::Vec2(9, 9));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(find(Query()).status, pathfinder::kPostponed);
    EXPECT_EQ(mPoints, std::vector<math::Vec2>(1, math::Vec2(9, 9)));
    // The spent time is cleared by the queue's pass, not by the clock moving on, so postponed
    // callers have to wait for one.
    vary::update(0.1f); // a pass of the root queue
    EXPECT_EQ(pathfinder::getSpentSearchTime(), 0.0);
    EXPECT_EQ(find(Query()).status, pathfinder::kPathFound);
}

TEST_F(PathSearchTest, NodeBudgetCutsAfterTheSearchThatCrossesIt) {
    // An unreachable end on the full grid: the search expands every open cell (about 7,000).
    std::vector<std::string> rows(84, std::string(84, '.'));
    rows[0][0] = 'S';
    rows[80][80] = 'E';
    for (int x = 79; x <= 81; ++x)
        rows[79][size_t(x)] = rows[81][size_t(x)] = 'x';
    rows[80][79] = rows[80][81] = 'x';
    grid(rows);
    pathfinder::setSearchClock(&nodeClock);
    pathfinder::resetSearchBudget();
    const uint64_t before = pathfinder::getExpandedNodeCount();
    EXPECT_EQ(find(Query()).status, pathfinder::kNoPath); // runs whole, beyond the budget
    // The nine cells left out are the end and the ring of eight around it: 7,056 - 9 = 7,047. At
    // 1,000 nodes per budget this one search takes about seven budgets, yet it is not cut short.
    EXPECT_EQ(pathfinder::getExpandedNodeCount() - before, uint64_t(84 * 84 - 9));
    EXPECT_EQ(find(Query()).status, pathfinder::kPostponed);
    pathfinder::resetSearchBudget();
    mEnd = {10, 0};
    EXPECT_EQ(find(Query()).status, pathfinder::kPathFound);
}

// The battle's clock: a pass of the root queue lets searches through until kBattleSearchNodes
// nodes were expanded, whatever time they took; the search that crosses the count runs whole.
TEST_F(PathSearchTest, TheBattleClockCountsExpandedNodes) {
    std::vector<std::string> rows(84, std::string(84, '.'));
    rows[0][0] = 'S';
    rows[80][80] = 'E';
    for (int x = 79; x <= 81; ++x)
        rows[79][size_t(x)] = rows[81][size_t(x)] = 'x';
    rows[80][79] = rows[80][81] = 'x';
    grid(rows);
    pathfinder::setSearchClock(&pathfinder::nodeCountClock);
    constexpr uint64_t kPerSearch = 84 * 84 - 9; // every open cell of the unreachable end's grid
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        uint64_t searches = 0;
        const uint64_t before = pathfinder::getExpandedNodeCount();
        // A postponed search ends the loop by its other status; the limit of 100 keeps it from
        // running forever if none is ever postponed.
        while (find(Query()).status == pathfinder::kNoPath && searches < 100)
            ++searches;
        // The division counts the searches that fit whole and the 1 is the one that crosses the
        // limit. If the limit were 20,000, two searches would reach 14,094, a third would still
        // start, and the fourth would be postponed.
        EXPECT_EQ(searches, pathfinder::kBattleSearchNodes / kPerSearch + 1);
        EXPECT_EQ(pathfinder::getExpandedNodeCount() - before, searches * kPerSearch);
        // The clock is scaled so that kBattleSearchNodes nodes make exactly one kSearchBudget; the
        // time spent may exceed the budget by what the last search ran over.
        EXPECT_NEAR(pathfinder::getSpentSearchTime(),
                    double(searches * kPerSearch) * pathfinder::kSearchBudget /
                        double(pathfinder::kBattleSearchNodes),
                    1e-12);
        // The second round must let the same number of searches through, so the overrun of the
        // first is not carried into it.
        vary::update(0.1f); // a pass of the root queue
    }
}

// A plain Dijkstra over the same rules, written apart from the search.
struct Reference {
    int w, h, kind;
    bool crossWalls;
    float speed, dps, factor;
    bool afterBattle;

    bool passable(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const bool walkable = kind == pathfinder::kRoboMineWalker || kind == pathfinder::kFlyWalker ||
                              pathfinder::isWalkable(x, y);
        // A weight above 0 and up to 1 does not block the way, yet step still charges for it.
        return walkable && (crossWalls || pathfinder::getWeight(x, y) <= 1.0f);
    }
    bool paysWalls() const {
        return kind == pathfinder::kDefaulWalker || kind == pathfinder::kRoboMineWalker;
    }
    // The cost of stepping from (x, y) to (nx, ny), or -1 when the rules forbid the step.
    double step(int x, int y, int nx, int ny) const {
        // Also turns away cells outside the grid, so the weight and the wall count below are read
        // only for cells on it.
        if (!passable(nx, ny)) return -1;
        const int dx = nx - x, dy = ny - y;
        if (std::abs(dx) > 1 || std::abs(dy) > 1 || (dx == 0 && dy == 0)) return -1;
        const bool diagonal = dx != 0 && dy != 0;
        // One open cell beside the diagonal is enough; the step is refused only when both are
        // closed. Robo mines take no diagonals at all.
        if (diagonal &&
            (kind == pathfinder::kRoboMineWalker || (!passable(x + dx, y) && !passable(x, y + dy))))
            return -1;
        double cost = (diagonal ? 1.4142135 : 1.0) / speed;
        const double weight = pathfinder::getWeight(nx, ny);
        if (paysWalls() && weight > 0) {
            double divisor = double(dps) * (double(factor) + pathfinder::getWallTargetsNum(nx, ny));
            if (divisor < 0.001) divisor = 0.001;
            cost += 0.5 * weight / divisor * (afterBattle ? 1e6 : 1.0);
        }
        return cost;
    }
    // Returns -1 when the end cannot be reached; a real cost is never negative as long as the
    // speed is positive. The start is not asked whether it is passable, so a way may begin on a
    // blocked cell.
    double shortest(int sx, int sy, int ex, int ey) const {
        std::vector<double> dist(size_t(w * h), INFINITY);
        using Item = std::pair<double, int>;
        // std::greater puts the smallest cost on top; by default a priority_queue gives the
        // largest.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        dist[size_t(sy * w + sx)] = 0;
        open.push({0.0, sy * w + sx});
        while (!open.empty()) {
            const auto [d, i] = open.top();
            open.pop();
            // A cheaper way does not remove the older entry from the queue, so an entry dearer
            // than the cell's present cost is out of date and skipped.
            if (d > dist[size_t(i)]) continue;
            const int x = i % w, y = i / w;
            // The test waits until the end is popped, since a cheaper way to it may still turn up
            // while it is queued.
            if (x == ex && y == ey) return d;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const double c = step(x, y, x + dx, y + dy);
                    if (c < 0) continue;
                    const int j = (y + dy) * w + x + dx;
                    if (d + c < dist[size_t(j)]) {
                        dist[size_t(j)] = d + c;
                        open.push({d + c, j});
                    }
                }
        }
        return -1;
    }
};

TEST_F(PathSearchTest, EqualCostToDijkstraOnRandomGrids) {
    // A fixed seed gives the same grids on each run, so the round named in a failure can be
    // repeated.
    std::mt19937 random(4711);
    int found = 0;
    for (int round = 0; round < 500; ++round) {
        const int w = 8 + int(random() % 25), h = 8 + int(random() % 25);
        std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
        for (std::string& row : rows)
            for (char& cell : row) {
                const unsigned roll = random() % 100;
                // About 22 cells in 100 are blocked and 8 are walls, the rest open.
                cell = roll < 22 ? 'x' : roll < 30 ? '#' : '.';
            }
        grid(rows);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rows[size_t(y)][size_t(x)] == '#') {
                    // Weights from 2 to 31, above the limit of 1, so each of these cells remains a
                    // wall when walls may not be crossed.
                    pathfinder::setWeight(x, y, float(2 + random() % 30));
                    for (unsigned k = random() % 3; k > 0; --k)
                        pathfinder::changeWallTargetsNum(x, y, true);
                }
        if (round % 2 != 0) { // cells change after a search: the search must see them
            mStart = {0, 0};
            mEnd = {w - 1, h - 1};
            // Only what this search leaves behind matters; the changes below must not be hidden by
            // it.
            find(Query());
            for (int k = 0; k < 12; ++k) {
                const int x = int(random() % unsigned(w)), y = int(random() % unsigned(h));
                pathfinder::setWalkable(x, y, !pathfinder::isWalkable(x, y));
                pathfinder::setWeight(x, y, random() % 3 == 0 ? float(2 + random() % 30) : 0.0f);
                // Marks in the failure message a cell whose drawn sign may no longer be true.
                rows[size_t(y)][size_t(x)] = '?';
            }
        }
        // A braced list is evaluated from left to right, so the random draws come in a fixed
        // order. Speed runs from 0.5 to 5.375 and the damage and the factor start at 0.5, so no
        // step has a negative cost, which Dijkstra needs.
        Reference ref{w,
                      h,
                      int(random() % 5),
                      random() % 4 != 0,
                      0.5f + float(random() % 40) / 8.0f,
                      0.5f + float(random() % 20),
                      0.5f + float(random() % 4),
                      random() % 10 == 0};
        mStart = {int(random() % unsigned(w)), int(random() % unsigned(h))};
        mEnd = {int(random() % unsigned(w)), int(random() % unsigned(h))};
        Query q;
        q.kind = ref.kind;
        q.crossWalls = ref.crossWalls;
        q.speed = ref.speed;
        q.dps = ref.dps;
        q.attackerFactor = ref.factor;
        q.afterBattle = ref.afterBattle;
        const pathfinder::PathResult r = find(q);
        const double best = ref.shortest(mStart.x, mStart.y, mEnd.x, mEnd.y);
        const std::string where = "round " + std::to_string(round) + joined(rows);
        if (best < 0) {
            EXPECT_EQ(r.status, pathfinder::kNoPath) << where;
            continue;
        }
        ASSERT_EQ(r.status, pathfinder::kPathFound) << where;
        ++found;
        double cost = 0;
        for (size_t i = 1; i < mPoints.size(); ++i) {
            // Each step is priced by the reference's rules, so a forbidden step gives -1 and fails
            // the test even if the total would fit. The way itself is not compared, as several may
            // cost the same.
            const double c =
                ref.step(int(mPoints[i - 1].x), int(mPoints[i - 1].y), int(mPoints[i].x), int(mPoints[i].y));
            ASSERT_GE(c, 0) << where << " step " << i;
            cost += c;
        }
        EXPECT_EQ(mPoints.front(), math::Vec2(float(mStart.x), float(mStart.y))) << where;
        EXPECT_EQ(mPoints.back(), math::Vec2(float(mEnd.x), float(mEnd.y))) << where;
        // The search adds up in floats, so the tolerance grows with the cost: 0.0001 up to a cost
        // of 1, and 0.025 at a cost of 250.
        EXPECT_NEAR(cost, best, 1e-4 * std::max(1.0, best)) << where;
    }
    // Rounds without a way check little; more than half must have one, or the test would pass on
    // almost nothing.
    EXPECT_GT(found, 250);
}

// A plain A* in 32-bit floats over fresh node records, without a target, on the LiteralHeap: the
// reference the search under test matches way for way. The way's cell indices from the start,
// empty without one.
std::vector<int> literalSearch(int w, int h, int sx, int sy, int ex, int ey, const Query& q) {
    struct Node {
        float g = 0, h = 0, steps = 0;
        bool opened = false, closed = false;
        int parent = -1;
    };
    std::vector<Node> nodes(size_t(w * h));
    std::vector<float> f(nodes.size());
    test::LiteralHeap open{{}, &f};
    auto passable = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && pathfinder::isWalkableFor(x, y, q.kind) &&
               (q.crossWalls || !pathfinder::isWall(x, y));
    };
    const bool paysWalls = q.kind == pathfinder::kDefaulWalker || q.kind == pathfinder::kRoboMineWalker;
    const float base = 1.0f / q.speed, diagonal = 1.4142135f * base;
    const int endIndex = ey * w + ex;
    nodes[size_t(sy * w + sx)].opened = true;
    open.push(sy * w + sx);
    while (!open.items.empty()) {
        const int ci = open.pop();
        Node& c = nodes[size_t(ci)];
        // A closed cell is not opened again, even if a cheaper way to it turns up later, as can
        // happen with negative costs. The way found is then not always the cheapest, which is why
        // ways and not costs are compared.
        c.closed = true;
        if (ci == endIndex) {
            std::vector<int> way;
            // Follows the parents back to the start, whose parent is -1, and puts each cell in
            // front, so the way reads from the start.
            for (int i = ci; i >= 0; i = nodes[size_t(i)].parent)
                way.insert(way.begin(), i);
            return way;
        }
        const int x = ci % w, y = ci / w;
        for (int k = 0; k < 8; ++k) {
            // The first four neighbours are taken as orthogonal and the other four as diagonal.
            // Their order decides which of several equal cells enters the open list first.
            const int dx = pathfinder::kNeighbours[k].dx, dy = pathfinder::kNeighbours[k].dy;
            const int nx = x + dx, ny = y + dy;
            const bool listed = k < 4 ? passable(nx, ny)
                                      : q.kind != pathfinder::kRoboMineWalker && passable(nx, ny) &&
                                            (passable(nx, y) || passable(x, ny));
            Node& n = nodes[size_t(ny * w + nx)];
            if (!listed || n.closed) continue;
            float wall = 0.0f;
            const float weight = pathfinder::getWeight(nx, ny);
            if (paysWalls && weight > 0.0f) {
                float divisor = q.dps * (q.attackerFactor + float(pathfinder::getWallTargetsNum(nx, ny)));
                // Written as a negated comparison so that NaN is raised to 0.001 too; divisor <
                // 0.001f would let it pass.
                if (!(divisor >= 0.001f)) divisor = 0.001f;
                wall = (0.5f * weight) / divisor;
                if (q.afterBattle) wall *= 1000000.0f;
            }
            float step = k < 4 ? base : diagonal;
            // The progression scales the step alone, not the wall, which is added afterwards.
            if (paysWalls) step *= 1.0f + c.steps * q.coef;
            const float newG = c.g + (step + wall);
            // On equal cost the earlier parent stays, which settles ties.
            if (n.opened && !(n.g > newG)) continue;
            n.g = newG;
            n.steps = c.steps + 1.0f;
            if (!(n.h > 0.0f)) n.h = pathfinder::distance(nx, ny, ex, ey, 1) * base;
            f[size_t(ny * w + nx)] = n.g + n.h;
            n.parent = ci;
            if (n.opened) {
                open.update(ny * w + nx);
            } else {
                n.opened = true;
                open.push(ny * w + nx);
            }
        }
    }
    return {};
}

// With costs that are no keys compared as bits (a negative or an infinite speed, a progression
// that turns the costs negative partway or makes them infinite) as with plain ones, the search
// finds the literal search's way, ties and all. Costs stay clear of NaN, whose keys no order
// places as the literal open list does.
TEST_F(PathSearchTest, SameWaysAsTheLiteralSearchWithCostsOfAnySignOrSize) {
    // A speed of -1.5 makes plain steps cost less than nothing; an infinite one makes 1 / speed
    // zero, so that plain steps are free and ties abound.
    const float speeds[] = {2.0f, 0.37f, 1.0f, -1.5f, INFINITY};
    // With -0.3 the factor after four steps is 1 - 4 * 0.3 = -0.2, so a way's costs change sign
    // partway. 3.0e38 still fits a float, but twice that overflows to infinity after two steps.
    const float coefs[] = {0.0f, 0.25f, -0.3f, 3.0e38f};
    // No damage leads to the clamped divisor, infinite damage to walls that cost nothing.
    const float dpses[] = {1.0f, 0.0f, INFINITY};
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
        const int w = 6 + int(random() % 15), h = 6 + int(random() % 15);
        std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
        for (std::string& row : rows)
            for (char& cell : row) {
                const unsigned roll = random() % 100;
                cell = roll < 18 ? 'x' : roll < 30 ? '#' : '.';
            }
        grid(rows);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rows[size_t(y)][size_t(x)] == '#') {
                    const unsigned roll = random() % 8;
                    pathfinder::setWeight(x, y, float(2 + roll % 4));
                    if (roll % 3 == 0) pathfinder::changeWallTargetsNum(x, y, true);
                }
        Query q;
        q.kind = int(random() % 5);
        q.crossWalls = random() % 4 != 0;
        q.speed = speeds[random() % std::size(speeds)];
        q.coef = coefs[random() % std::size(coefs)];
        q.dps = dpses[random() % std::size(dpses)];
        q.afterBattle = random() % 6 == 0;
        mStart = {int(random() % unsigned(w)), int(random() % unsigned(h))};
        mEnd = {int(random() % unsigned(w)), int(random() % unsigned(h))};
        const std::vector<int> expected = literalSearch(w, h, mStart.x, mStart.y, mEnd.x, mEnd.y, q);
        const pathfinder::PathResult r = find(q);
        std::vector<int> way;
        for (const math::Vec2& p : mPoints)
            way.push_back(int(p.y) * w + int(p.x));
        const std::string where = "round " + std::to_string(round) + ", kind " + std::to_string(q.kind) +
                                  ", speed " + std::to_string(q.speed) + ", coef " + std::to_string(q.coef) +
                                  ", dps " + std::to_string(q.dps) + joined(rows);
        // An empty way can only mean that there is none, as a start that is also the end gives one
        // cell.
        EXPECT_EQ(r.status, expected.empty() ? pathfinder::kNoPath : pathfinder::kPathFound) << where;
        EXPECT_EQ(way, expected) << where;
    }
}

// The closest point scans only the footprint's cells on the grid, whatever the footprint's size
// and place; a size beyond the grid is refused where it is set.
TEST_F(PathSearchTest, TheClosestPointScansOnlyTheFootprintOnTheGrid) {
    grid({"S...TT", "....TT"});
    const struct {
        const char* name;
        float x, y;
        int size;
        // The cells the scan should visit on this grid of 6 by 2. Size 84 from (4, 0) overlaps
        // columns 4 and 5 in both rows, 4 cells; from (-40, -40) it covers the whole grid, 12
        // cells, yet the closest point remains (4, 0) because the cells nearer by are not the
        // target's. Wholly outside, the centre is 1000 + 84 / 2 = 1042.
        uint64_t cells;
        math::Vec2 closest;
    } cases[] = {
        {"the target as drawn", 4, 0, 2, 4, {4, 0}},
        {"as large as the grid", 4, 0, 84, 4, {4, 0}},
        {"reaching in from outside", -40, -40, 84, 12, {4, 0}},
        {"wholly outside: its centre", 1000, 1000, 84, 0, {1042, 1042}},
    };
    GamePosition* position = mTarget->getGamePosition();
    for (const auto& c : cases) {
        position->setSize(c.size);
        position->setPosition(math::Vec2(c.x, c.y));
        // The counter runs on over all calls, so each case compares the difference.
        const uint64_t before = pathfinder::getFootprintCellCount();
        EXPECT_EQ(pathfinder::getClosestPointToTarget(mTarget, math::Vec2(0, 0)), c.closest) << c.name;
        EXPECT_EQ(pathfinder::getFootprintCellCount() - before, c.cells) << c.name;
    }
    for (int refused : {-1, 85, 100000}) {
        position->setSize(refused);
        // 84 is the size left by the last case above; a refused size must keep it, not clamp the
        // new one.
        EXPECT_EQ(position->getSize(), 84) << refused;
    }
    // Zero is the smallest size accepted, just above the refused -1.
    position->setSize(0);
    EXPECT_EQ(position->getSize(), 0);
}

} // namespace pathfinder_search_test
