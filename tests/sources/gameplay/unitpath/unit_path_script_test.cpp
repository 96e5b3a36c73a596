#include "sources/gameplay/unitpath/unit_path_lua.h"
#include "sources/gameplay/map/map_lua.h"

#include <gtest/gtest.h>

#include "tests/sources/gameplay/pathfinder/path_fixture.h"

#include <string>

namespace unit_path_script_test {

using test::PathFixture;

double stoppedClock() {
    return 0.0;
}

TEST_F(PathFixture, ScriptsDriveAPathAndReadTheGrid) {
    grid({"......", "......", "......"});
    pathfinder::setSearchClock(&stoppedClock);
    ASSERT_TRUE(run(R"(
        assert(pathFinder.kDefaulWalker == 0 and pathFinder.kFlyWalker == 1 and pathFinder.kCivilianWalker == 2)
        assert(pathFinder.kRoboMineWalker == 3 and pathFinder.kHeroDefencer == 4)
        local p = createPath(Vec2(0, 0), 2, 1, pathFinder.kDefaulWalker, nil)
        assert(p:isFinished() and p:getResult() == 0 and p:doesShootOverWall())
        p:setShootOverWall(false)
        assert(p:gotoPos(Vec2(4, 0)))
        assert(not p:isFinished() and p:getResult() == 1 and not p:meetsAnObstacle() and p:getObstacle() == nil)
        assert(p:getDir() == 0 and p:getAngle() == 0)
        p:setAngle(math.pi)
        assert(p:getDir() == 8 and math.abs(p:getAngleDegrees() - 180) < 1e-3)
        p:setPosition(Vec2(2, 1))
        assert(p:getPosition().x == 2 and p:getPosition().y == 1)
        p:setWallTargetsNumAt(1, 1, true)
        p:updateWayProgressionCoef("none")
        p:destroy()
        kept = p
    )"));
    EXPECT_EQ(pathfinder::getWallTargetsNum(1, 1), 1);
    EXPECT_EQ(pathfinder::getWallTargetsNum(2, 1), 1);
    EXPECT_EQ(pathfinder::getWallTargetsNum(1, 2), 1);
    EXPECT_EQ(pathfinder::getWallTargetsNum(2, 2), 1);
    EXPECT_EQ(pathfinder::getWallTargetsNum(3, 1), 0);
    // A destroyed path's userdata reaches nothing.
    ASSERT_TRUE(run("assert(kept:isFinished() == nil)"));
    // The grid's functions.
    pathfinder::setObject(3, 2, mBlock);
    ASSERT_TRUE(run(R"(
        assert(pathFinder_getObjectAt(3, 2) ~= nil and pathFinder_getObjectAt(0, 0) == nil)
        assert(pathFinder_getObjectAt(-1, 99) == nil)
        assert(pathFinder_findClosestWallOnAttackLines(Vec2(0, 0), true, true, true, true) == nil)
        local c = getClosestPointToTarget(nil, Vec2(1, 2))
        assert(c.x == 1 and c.y == 2)
    )"));
}

TEST_F(PathFixture, ScriptsAskWhetherATargetIsInRange) {
    grid({"..#.TT", "....TT"});
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, mTarget);
    lua_setglobal(L, "target");
    struct Case {
        const char* call;
        bool inRange;
    };
    const Case cases[] = {
        {"targetInRange(target, Vec2(0, 0), 4, false)", false}, // the wall at (2, 0) is between
        {"targetInRange(target, Vec2(0, 0), 4, true)", true},
        {"targetInRange(target, Vec2(0, 0), 3.9, true)", false},
        {"targetInRange(target, Vec2(0, 1), 4, false)", true},
        {"targetInRange(nil, Vec2(0, 1), 100, true)", false},
    };
    for (const Case& c : cases) {
        const std::string code =
            std::string("assert(") + c.call + " == " + (c.inRange ? "true" : "false") + ")";
        EXPECT_TRUE(run(code.c_str())) << c.call;
    }
}

} // namespace unit_path_script_test
