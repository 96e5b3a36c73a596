#include "sources/gameplay/pathfinder/pathfinder_grid.h"

#include <gtest/gtest.h>

#include "sources/gameplay/pathfinder/pathfinder_state.h"
#include "tests/sources/gameplay/pathfinder/path_fixture.h"

namespace pathfinder_grid_test {

using test::PathFixture;

// A building logic of the given kind and level (a space platform is kind 55).
class BuildingLogic : public UpdateLogic {
public:
    BuildingLogic(int type, int level) : mType(type), mLevel(level) {}
    bool update(float) override { return true; }
    LogicType getType() const override { return ltBuilding; }
    int getBuildingType() const override { return mType; }
    int getBuildingLevel() const override { return mLevel; }

private:
    int mType, mLevel;
};

TEST_F(PathFixture, NodesAreOneRowMajorArrayWithTheirOwnCoordinates) {
    pathfinder::init(5, 3, false);
    const pathfinder::PathFinder* pf = pathfinder::instance();
    ASSERT_EQ(pf->nodes.size(), 15u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const pathfinder::GridNode& n = pf->nodes[size_t(y * 5 + x)];
            EXPECT_EQ(n.x, x);
            EXPECT_EQ(n.y, y);
        }
    // The search arrays have a place for every cell.
    EXPECT_EQ(pf->heapItems.size(), 16u); // and a spare place
    EXPECT_EQ(pf->chain.size(), 15u);
}

TEST_F(PathFixture, WalkabilityPerWalkerKind) {
    // Cells: 0 open, 1 blocked, 2 wall, 3 blocked with a platform under it (space only).
    struct Case {
        bool space;
        int cell;
        bool expected[5]; // per walker kind 0..4
    };
    const Case cases[] = {
        {false, 0, {true, true, true, true, true}},    {false, 1, {false, true, false, true, false}},
        {false, 2, {true, true, true, true, true}},    {true, 0, {true, true, true, true, true}},
        {true, 1, {false, false, false, true, false}}, {true, 3, {false, true, false, true, false}},
    };
    for (const Case& c : cases) {
        grid({".x#x"}, c.space);
        pathfinder::setWalkable(0, 0, true);
        pathfinder::setWalkable(2, 0, true);
        if (c.space) {
            GameLuaObject* platform = object("platform", true);
            platform->createUpdateLogic<BuildingLogic>(55, 1);
            ASSERT_TRUE(pathfinder::setSpacePlatform(3, 0, platform));
        }
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(pathfinder::isWalkableFor(c.cell, 0, kind), c.expected[kind])
                << "space " << c.space << " cell " << c.cell << " kind " << kind;
        for (int kind = 0; kind < 5; ++kind) {
            EXPECT_FALSE(pathfinder::isWalkableFor(-1, 0, kind));
            EXPECT_FALSE(pathfinder::isWalkableFor(4, 0, kind));
        }
    }
}

TEST_F(PathFixture, DestinationCountsSaturateAndIgnoreOutsidePoints) {
    grid({"....", "...."});
    struct Step {
        float x, y;
        bool increase;
        int expected; // the count of the cell afterwards (or of cell (0, 0) for outside points)
    };
    const Step steps[] = {
        {1.5f, 1.9f, false, 0}, // lowering an empty cell keeps 0
        {1.0f, 1.0f, true, 1},  {1.99f, 1.0f, true, 2},
        {1.2f, 1.2f, false, 1}, {-0.5f, 0.5f, true, 1}, // truncated toward zero: cell (0, 0)
        {-1.0f, 0.0f, true, 1}, {4.0f, 0.0f, true, 1},
        {0.0f, 2.0f, false, 1}, {1e30f, 0.0f, true, 1},
    };
    for (const Step& s : steps) {
        pathfinder::changeDestinationCount(math::Vec2(s.x, s.y), s.increase);
        const bool inside = s.x > -1.0f && s.x < 4.0f && s.y < 2.0f;
        const math::Vec2 read = inside ? math::Vec2(s.x, s.y) : math::Vec2(0, 0);
        EXPECT_EQ(pathfinder::getDestinationCount(read), s.expected) << s.x << "," << s.y;
    }
    EXPECT_EQ(pathfinder::getDestinationCount(math::Vec2(-1.0f, 0.0f)), 0);
    for (int i = 0; i < 300; ++i)
        pathfinder::changeDestinationCount(math::Vec2(3, 1), true);
    EXPECT_EQ(pathfinder::getDestinationCount(math::Vec2(3, 1)), 255);
    // Only the cells named changed.
    EXPECT_EQ(pathfinder::getDestinationCount(math::Vec2(2, 1)), 0);
}

TEST_F(PathFixture, WallTargetCountsAreSignedAndOutsideCellsReadZero) {
    grid({"...", "..."});
    pathfinder::changeWallTargetsNum(2, 1, true);
    pathfinder::changeWallTargetsNum(2, 1, true);
    pathfinder::changeWallTargetsNum(0, 0, false);
    pathfinder::changeWallTargetsNum(3, 1, true);
    pathfinder::changeWallTargetsNum(-1, 0, true);
    EXPECT_EQ(pathfinder::getWallTargetsNum(2, 1), 2);
    EXPECT_EQ(pathfinder::getWallTargetsNum(0, 0), -1);
    EXPECT_EQ(pathfinder::getWallTargetsNum(1, 0), 0);
    EXPECT_EQ(pathfinder::getWallTargetsNum(3, 1), 0);
    EXPECT_EQ(pathfinder::getWallTargetsNum(2, 2), 0);
}

TEST_F(PathFixture, ClosestWallOnTheAttackLines) {
    // '#' answers "isWall" true, 'x' false; the walker stands at 'S'.
    struct Case {
        std::vector<std::string> rows;
        float px, py;
        bool lowerY, higherY, lowerX, higherX;
        int wallX, wallY; // -1: none
    };
    const Case cases[] = {
        // Flags off: nothing, even with walls around.
        {{"...#...", "...S..#", "......."}, 3, 1, false, false, false, false, -1, -1},
        // Equal distances: the higher-x scan came first and stays.
        {{"...#...", ".......", ".......", "...S..#"}, 3, 3, true, false, false, true, 6, 3},
        // A strictly nearer later scan wins; a non-wall object is passed over.
        {{"...#...", "...#...", "...#...", "...S.x#"}, 3, 3, true, false, false, true, 3, 2},
        // Towards lower x from a fraction: 2.9 - 0 = 2.9, truncated to 2, beats a wall 3 away.
        {{"#.S...#", "......."}, 2.9f, 0, false, false, true, true, 0, 0},
        // A wall on the start cell belongs to every scan.
        {{"..#..", "....."}, 2, 0, false, true, false, false, 2, 0},
        // Outside the grid: nothing.
        {{"#.#", "..."}, -3, 0, true, true, true, true, -1, -1},
    };
    for (const Case& c : cases) {
        grid(c.rows);
        // A wall object of its own in every wall cell, so the answer names the cell.
        for (int y = 0; y < int(c.rows.size()); ++y)
            for (int x = 0; x < int(c.rows[size_t(y)].size()); ++x)
                if (c.rows[size_t(y)][size_t(x)] == '#') {
                    GameLuaObject* wall = object("wall", true);
                    setMethod(wall, "isWall", "return true");
                    pathfinder::setObject(x, y, wall);
                }
        const luaKiv::LuaRef ref = pathfinder::findClosestWallOnAttackLines(math::Vec2(c.px, c.py), c.lowerY,
                                                                            c.higherY, c.lowerX, c.higherX);
        if (c.wallX < 0) {
            EXPECT_FALSE(ref.isValid()) << c.px << "," << c.py;
            continue;
        }
        ASSERT_TRUE(ref.isValid()) << c.px << "," << c.py;
        EXPECT_EQ(ref, pathfinder::getObjectAt(c.wallX, c.wallY)->getLuaObj()) << c.px << "," << c.py;
    }
}

TEST_F(PathFixture, ClosestWallNamesTheCellThatWasTaken) {
    // Two wall objects, so the answer tells which scan won.
    grid({"#..S.#", "......"});
    GameLuaObject* near = object("near", true);
    GameLuaObject* far = object("far", true);
    setMethod(near, "isWall", "return true");
    setMethod(far, "isWall", "return true");
    pathfinder::setObject(5, 0, near); // 2 cells towards higher x
    pathfinder::setObject(0, 0, far);  // 3 cells towards lower x
    EXPECT_EQ(pathfinder::findClosestWallOnAttackLines(math::Vec2(3, 0), false, false, true, true),
              near->getLuaObj());
    EXPECT_EQ(pathfinder::findClosestWallOnAttackLines(math::Vec2(3, 0), false, false, true, false),
              far->getLuaObj());
    setMethod(near, "isWall", "return false");
    EXPECT_EQ(pathfinder::findClosestWallOnAttackLines(math::Vec2(3, 0), false, false, true, true),
              far->getLuaObj());
}

TEST_F(PathFixture, OutsideCellsAreIgnoredOrReadNeutral) {
    grid({"..", ".."});
    pathfinder::setWeight(2, 0, 5.0f);
    pathfinder::setWalkable(-1, 0, false);
    EXPECT_FLOAT_EQ(pathfinder::getWeight(2, 0), 1.0f);
    EXPECT_FALSE(pathfinder::isWall(2, 0));
    EXPECT_FALSE(pathfinder::isWalkable(0, 2));
    pathfinder::setObject(2, 2, mBlock);
    EXPECT_TRUE(mAsserts->has("Try to set object from invalid coords!"));
}

} // namespace pathfinder_grid_test
