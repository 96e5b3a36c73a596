/*
 * Pins down the map's cell rules: conversion between cells and points, limits of the grid,
 * placement checks, and what filling and releasing footprints does to the pathfinder's grid. Most
 * tests draw a small ASCII patch with load, act through the map, then read the result back through
 * dump, countCells or pathfinder queries. The space tests start the map in another mode, in which
 * no cell is walkable until a platform opens it. Asserts are captured in mAsserts, so refused
 * calls can be checked, and a final count of 0 shows that nothing else complained.
 */
#include "sources/gameplay/map/map.h"

#include <gtest/gtest.h>

#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"

#include "tests/sources/gameplay/map/map_fixture.h"

#include <cmath>
#include <limits>

namespace map_test {

using test::MapFixture;

TEST(MapCoordinatesTest, CellsAndPointsConvertBothWaysAtTheEdges) {
    struct Case {
        float cx, cy, px, py;
    };
    // A step in either cell axis moves x by 35.4717, while y falls by 20.5031 for a column and
    // rises by as much for a row. So (83, 83) keeps the y of (0, 0), and its x is 177.8868 + 166 *
    // 35.4717 = 6066.19.
    const Case cases[] = {
        {0, 0, 177.8868f, 1784.0251f}, {83, 83, 6066.19f, 1784.03f}, {83, 0, 3122.04f, 82.26f},
        {0, 83, 3122.04f, 3485.79f},   {1, 0, 213.36f, 1763.52f},
    };
    for (const Case& c : cases) {
        const math::Vec2 pos = map::cellToPos(math::Vec2(c.cx, c.cy));
        EXPECT_NEAR(pos.x, c.px, 0.01f) << c.cx << "," << c.cy;
        EXPECT_NEAR(pos.y, c.py, 0.01f) << c.cx << "," << c.cy;
        const math::Vec2 back = map::posToCell(pos);
        EXPECT_NEAR(back.x, c.cx, 0.001f) << c.cx << "," << c.cy;
        EXPECT_NEAR(back.y, c.cy, 0.001f) << c.cx << "," << c.cy;
    }
    EXPECT_EQ(map::cellToPos(math::Vec2(0, 0)), math::Vec2(177.8868f, 1784.0251f));
    // Scaling gives the bare offset of one column, without the origin that cellToPos adds.
    const math::Vec2 offset = map::scaleCellToMap(math::Vec2(1, 0));
    EXPECT_FLOAT_EQ(offset.x, 35.4717f);
    EXPECT_FLOAT_EQ(offset.y, -20.503145f);
}

TEST(MapCoordinatesTest, ClampsOneCoordinateWhenTheOtherIsInside) {
    struct Case {
        float x, y, ex, ey;
    };
    // The valid range is 0 to 83. When both coordinates are outside, as in (-3, 90), the cell
    // comes back unchanged, so callers can't rely on the result being on the map.
    const Case cases[] = {
        {-3, 10, 0, 10}, {90, 10, 83, 10}, {10, 90, 10, 83}, {10, -1, 10, 0}, {-3, 90, -3, 90}, {5, 5, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map::clampCellToMap(math::Vec2(c.x, c.y)), math::Vec2(c.ex, c.ey)) << c.x << "," << c.y;
}

TEST(MapCoordinatesTest, ServerCellsAreTheClientsMinusTwo) {
    EXPECT_EQ(map::convertFromServer(10), 12);
    EXPECT_EQ(map::convertToServer(12), 10);
    EXPECT_EQ(map::getCellFromServer(0, 5), math::Vec2(2, 7));
}

// Converting NaN or an out-of-range float to int is undefined in C++, so these inputs need defined
// results of their own: NaN gives 0 and large values stop at the int32 limits. Ordinary values are
// cut toward zero, which is why -0.5 gives 0.
TEST(MapCoordinatesTest, CellIndicesSaturateInsteadOfOverflowing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(map::cellIndex(5.9f), 5);
    EXPECT_EQ(map::cellIndex(-0.5f), 0);
    EXPECT_EQ(map::cellIndex(nan), 0);
    EXPECT_EQ(map::cellIndex(1e30f), INT32_MAX);
    EXPECT_EQ(map::cellIndex(-inf), INT32_MIN);
}

TEST_F(MapFixture, OutOfSpaceAndPassableCells) {
    load(10, 10, {"x#o"});
    EXPECT_FALSE(map::isCellOutOfSpace(math::Vec2(0, 0)));
    EXPECT_FALSE(map::isCellOutOfSpace(math::Vec2(83.9f, 83.9f)));
    EXPECT_TRUE(map::isCellOutOfSpace(math::Vec2(84, 0)));
    // The cut index of -0.1 would be 0, a valid column, so the bounds have to be tested on the
    // float itself.
    EXPECT_TRUE(map::isCellOutOfSpace(math::Vec2(-0.1f, 0)));
    EXPECT_FALSE(map::isCellPassable(math::Vec2(10, 10)));   // blocked
    EXPECT_FALSE(map::isCellPassable(math::Vec2(11, 10)));   // wall
    EXPECT_TRUE(map::isCellPassable(math::Vec2(12.7f, 10))); // walkable object
    EXPECT_EQ(map::getObjectAt(math::Vec2(12.5f, 10.5f)), mWalk);
    EXPECT_EQ(map::getObjectAt(math::Vec2(13, 10)), nullptr);
}

TEST_F(MapFixture, PlacementChecksOnAsciiGrids) {
    // The first string is row 40 and its characters run along the columns, so 'x' is at (41, 41),
    // 'o' at (43, 42) and '#' at (40, 43).
    load(40, 40,
         {
             "....",
             ".x..",
             "...o",
             "#...",
         });
    struct Case {
        float x, y;
        int size;
        bool fits;
    };
    // Footprints must stay within cells 6 to 77: size 3 at 75 ends on 77 and fits, at 76 it ends
    // on 78 and doesn't. Any occupied cell refuses the placement, even the walkable 'o': size 2 at
    // (42, 41) covers columns 42 to 43 and rows 41 to 42, which includes (43, 42).
    const Case cases[] = {
        {6, 6, 3, true},    {5.9f, 6, 3, false}, {75, 75, 3, true},  {76, 75, 3, false}, {6, 5, 3, false},
        {75, 76, 3, false}, {40, 40, 1, true},   {41, 41, 1, false}, {40, 40, 2, false}, {42, 40, 2, true},
        {42, 41, 2, false}, {40, 43, 1, false},  {41, 42, 3, false}, {44, 40, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map::checkEstablishHere(math::Vec2(c.x, c.y), c.size), c.fits)
            << c.x << "," << c.y << " " << c.size;
    EXPECT_TRUE(map::checkEstablishHereVec2(math::Vec2(42, 40), math::Vec2(2, 1)));
    EXPECT_FALSE(map::checkEstablishHereVec2(math::Vec2(42, 40), math::Vec2(2, 3))); // reaches the 'o'
    EXPECT_TRUE(map::checkEstablishHereVec2(math::Vec2(76, 6), math::Vec2(2, 1)));
    EXPECT_FALSE(map::checkEstablishHereVec2(math::Vec2(76, 6), math::Vec2(3, 1)));
}

TEST_F(MapFixture, FillingBlocksTheInnerCellsOfLargeFootprints) {
    GameLuaObject* blocker = object("block", false);
    GameLuaObject* walker = object("walk", true);
    map::fillCellsWithObject(math::Vec2(10, 10), 2, blocker);
    // The fractions are dropped, so the footprint starts at (20, 20). At size 3 a blocking object
    // shuts only the centre cell, and the rim stays walkable though no longer free. At size 2 all
    // four cells are shut.
    map::fillCellsWithObject(math::Vec2(20.7f, 20.2f), 3, blocker);
    map::fillCellsWithObject(math::Vec2(30, 30), 3, walker);
    EXPECT_EQ(dump(10, 10, 3, 3), (std::vector<std::string>{"xx.", "xx.", "..."}));
    EXPECT_EQ(dump(20, 20, 4, 4), (std::vector<std::string>{"ooo.", "oxo.", "ooo.", "...."}));
    EXPECT_EQ(dump(30, 30, 3, 3), (std::vector<std::string>{"ooo", "ooo", "ooo"}));
    EXPECT_EQ(map::getObjectAt(math::Vec2(22, 22)), blocker);
    // Free cells lose all three footprints, 4 + 9 + 9. Walkable cells lose only the 4 of the small
    // blocker and the 1 centre of the large one.
    EXPECT_EQ(countCells(&pathfinder::isFree), 84 * 84 - 4 - 9 - 9);
    EXPECT_EQ(countCells(&pathfinder::isWalkable), 84 * 84 - 4 - 1);

    map::releaseCellsWithObject(math::Vec2(20, 20), 3);
    map::releaseCellsWithObject(math::Vec2(10, 10), 2);
    EXPECT_EQ(countCells(&pathfinder::isFree), 84 * 84 - 9);
    EXPECT_EQ(countCells(&pathfinder::isWalkable), 84 * 84);
    EXPECT_EQ(map::getObjectAt(math::Vec2(22, 22)), nullptr);

    map::fillCellsWithWeight(math::Vec2(40, 40), 2, 7, walker);
    EXPECT_EQ(dump(40, 40, 2, 2), (std::vector<std::string>{"##", "##"}));
    map::releaseCellsWithWeight(math::Vec2(40, 40), 2);
    EXPECT_EQ(dump(40, 40, 2, 2), (std::vector<std::string>{"..", ".."}));
    EXPECT_FLOAT_EQ(pathfinder::getWeight(40, 40), 0.0f);

    map::fillCellsWithObjectType(math::Vec2(50, 50), 2, 0x1ff);
    // The type is kept within eight bits, so 0x1ff reads back as 0xff. (51, 51) is the last cell
    // of the footprint and (52, 51) the first beyond it.
    EXPECT_EQ(pathfinder::getObjectType(51, 51), 0xff);
    EXPECT_EQ(pathfinder::getObjectType(52, 51), 0);

    // Footprints that leave the grid touch only its cells; a null object writes nothing.
    map::fillCellsWithObject(math::Vec2(82, 82), 5, blocker);
    // The columns run from -2000000000 to -1 and end just left of the grid. The range has to be
    // cut to the grid before looping, since a walk over the whole footprint would not finish.
    map::fillCellsWithObject(math::Vec2(-2000000000.0f, 0), 2000000000, blocker);
    map::fillCellsWithObject(math::Vec2(1, 1), 3, nullptr);
    // Rim and inner cells follow from the full footprint of 82 to 86, not from the part on the
    // grid, so (83, 83) counts as inner and is shut.
    EXPECT_EQ(dump(81, 81, 3, 3), (std::vector<std::string>{"...", ".oo", ".ox"}));
    EXPECT_TRUE(pathfinder::isFree(1, 1));
    EXPECT_EQ(mAsserts->count(), 0u);
}

// Space platforms of size 10 whose building level is given.
class SpaceMapFixture : public MapFixture {
protected:
    // Starts the map in space mode, in place of the base fixture's own SetUp.
    void SetUp() override { start(true); }
    GameLuaObject* platform(float x, float y, int level = 1) {
        GameLuaObject* p = object("platform", true);
        auto* logic = new test::JournalLogic(&mSteps, UpdateLogic::ltBuilding);
        logic->buildingType = map::kBtSpacePlatform;
        logic->buildingLevel = level;
        // The logic has to be attached before the cells are filled, because the fill depends on
        // the building type and level: an object that isn't a platform is refused, and level 0
        // leaves its cells shut.
        p->setUpdateLogic(logic);
        p->getGamePosition()->setSize(10);
        p->getGamePosition()->setPosition(math::Vec2(x, y));
        map::fillCellsWithSpacePlatform(math::Vec2(x, y), 10, p);
        return p;
    }
    // The logic of each platform keeps reporting to this vector by address, so it can't be a local
    // of platform().
    std::vector<float> mSteps;
};

TEST_F(SpaceMapFixture, PlatformsNeedAnEdgeNeighbour) {
    EXPECT_TRUE(map::checkEstablishPlatformHere(math::Vec2(40, 40), 10, true)); // the first anywhere
    EXPECT_FALSE(map::checkEstablishPlatformHere(math::Vec2(5, 40), 10, true));
    EXPECT_FALSE(map::checkEstablishPlatformHere(math::Vec2(69, 40), 10, true)); // 69 + 9 = 78
    platform(16, 16);
    EXPECT_EQ(map::getSpacePlatformPositions(), (std::vector<math::Vec2>{math::Vec2(16, 16)}));
    struct Case {
        float x, y;
        bool require, fits;
    };
    // The platform covers 16 to 25 on both axes. (26, 25) still shares one row of edge with it,
    // while (26, 26) meets it only at a corner and is refused. At (36, 16) a gap of ten columns
    // matters only when a neighbour is required, but overlap, as at (20, 20), is refused either
    // way.
    const Case cases[] = {
        {26, 16, true, true},  {26, 25, true, true},  {16, 26, true, true},   {26, 26, true, false},
        {36, 16, true, false}, {36, 16, false, true}, {20, 20, false, false}, {25, 16, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map::checkEstablishPlatformHere(math::Vec2(c.x, c.y), 10, c.require), c.fits)
            << c.x << "," << c.y << " " << c.require;
}

TEST_F(SpaceMapFixture, PlatformCellsOpenFromLevelOneAndApproachesOpenBesideThem) {
    EXPECT_EQ(countCells(&pathfinder::isWalkable), 0);
    GameLuaObject* closed = platform(26, 6, 0);
    // A closed platform is still recorded on its cells and can be found there; only walking is
    // denied.
    EXPECT_EQ(map::getSpacePlatformAt(math::Vec2(30, 10)), closed);
    EXPECT_EQ(countCells(&pathfinder::isWalkable), 0);
    GameLuaObject* open = platform(6, 6);
    EXPECT_EQ(countCells(&pathfinder::isWalkable), 100);
    EXPECT_EQ(countCells(&pathfinder::isFree), 100);

    // Filling an ordinary object with a platform, or a platform as an object, is refused.
    map::fillCellsWithObject(math::Vec2(50, 50), 1, open);
    EXPECT_TRUE(mAsserts->has("!\"Try to fill cells with space platform!\""));
    map::fillCellsWithSpacePlatform(math::Vec2(50, 50), 1, object("walk", true));
    EXPECT_TRUE(mAsserts->has("!\"Try to fill cells with object!\""));
    EXPECT_EQ(pathfinder::getObjectAt(50, 50), nullptr);
    // The two refusals above were expected, so they are cleared to let the last check demand a
    // count of 0.
    mAsserts->clear();

    map::openSpacePlatformApproaches();
    // Platform (6, 6): rows 0..5 and 16..25 over columns 6..15, columns 0..5 and 16..25 over
    // rows 6..15, except the cells of the closed platform at (26, 6), which stay shut.
    const std::string row0 = std::string(6, 'x') + std::string(10, 'o') + std::string(10, 'x') +
                             std::string(10, 'o') + std::string(11, 'x');
    const std::string row10 = std::string(6, 'o') + std::string(10, '.') + std::string(10, 'o') +
                              std::string(10, 'x') + std::string(10, 'o') + "x";
    const std::string row20 = std::string(6, 'x') + std::string(10, 'o') + std::string(10, 'x') +
                              std::string(10, 'o') + std::string(11, 'x');
    EXPECT_EQ(dump(0, 0, 47, 1)[0], row0);
    EXPECT_EQ(dump(0, 10, 47, 1)[0], row10);
    EXPECT_EQ(dump(0, 20, 47, 1)[0], row20);
    EXPECT_EQ(dump(0, 30, 47, 1)[0], std::string(47, 'x'));
    // The open platform gives 100 cells. Its approaches add 60 above, 60 to the left, 100 below
    // and 100 to the right, since the grid cuts the first two to six cells. The closed platform
    // adds 60 + 100 + 100, its left approach being the open one's right: 100 + 320 + 260 = 680.
    EXPECT_EQ(countCells(&pathfinder::isWalkable), 680);
    // Approach cells become walkable but not free, so the free count stays at the platform's own
    // 100.
    EXPECT_EQ(countCells(&pathfinder::isFree), 100);

    map::releaseCellsWithSpacePlatform(math::Vec2(6, 6), 10);
    EXPECT_EQ(map::getSpacePlatformAt(math::Vec2(6, 6)), nullptr);
    // Releasing a platform returns its cells to closed space, unlike releasing an ordinary object,
    // which leaves walkable ground.
    EXPECT_FALSE(pathfinder::isWalkable(6, 6));
    EXPECT_FALSE(pathfinder::isFree(6, 6));
    EXPECT_EQ(mAsserts->count(), 0u);
}

TEST_F(MapFixture, TheEditorAsksTheMapWhetherAnObjectFits) {
    const gameAPI::EditorMapQueries* queries = gameAPI::StarBaseEditor::getMapQueries();
    ASSERT_NE(queries, nullptr);
    ASSERT_NE(queries->checkEstablishHere, nullptr);
    load(20, 20, {"x"});
    // Size 2 at (21, 20) starts just right of the blocked cell, while at (19, 19) its last cell is
    // (20, 20) itself.
    EXPECT_TRUE(queries->checkEstablishHere(math::Vec2(21, 20), 2));
    EXPECT_FALSE(queries->checkEstablishHere(math::Vec2(19, 19), 2));
    map::shutdown();
    // The editor's table is withdrawn with the map, so callers have to fetch it again and test it
    // for null instead of keeping it across a shutdown.
    EXPECT_EQ(gameAPI::StarBaseEditor::getMapQueries(), nullptr);
    map::init(); // for TearDown
}

} // namespace map_test
