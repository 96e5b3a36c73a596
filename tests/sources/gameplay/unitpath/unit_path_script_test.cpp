#include "sources/gameplay/unitpath/unit_path_lua.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/unitpath/unit_path.h"

#include <gtest/gtest.h>

#include "tests/sources/gameplay/pathfinder/path_fixture.h"
#include "tests/support/cap_row.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/leak_check.h"
#include "tests/support/log_capture.h"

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

// Scripts that never destroy their paths are held to the cap, and the paths they hold keep their
// own ways: a path that kept room for two ways over the whole grid made the cap's paths hold about
// 925 MB.
TEST_F(PathFixture, ScriptsHoldAtMostTheCapOfPathsEachWithItsOwnWay) {
    grid(std::vector<std::string>(84, std::string(84, '.')));
    pathfinder::setSearchClock(&stoppedClock);
    const int before = Path::liveCount();
    lua_State* L = luaKiv::getLuaState();
    lua_pushinteger(L, Path::kMaxLivePaths - before);
    lua_setglobal(L, "room");
    ASSERT_TRUE(run("collectgarbage() held = {}"));
    const size_t heapBefore = test::heapInUse();
    // Ways of 29 cells, one to each row.
    ASSERT_TRUE(run(R"(
        for i = 1, room do
            local p = createPath(Vec2(2, i % 84), 2, 1, pathFinder.kDefaulWalker, nil)
            p:setShootOverWall(false)
            assert(p:gotoPos(Vec2(30, i % 84)) and p:getResult() == 1)
            held[i] = p
        end
        collectgarbage()
    )"));
    const size_t heapHeld = test::heapInUse() - heapBefore;
    const size_t gridWays = size_t(Path::kMaxLivePaths) * 2 * (84 * 84 + 2) * sizeof(math::Vec2);
    RecordProperty("held_bytes", std::to_string(heapHeld));
    EXPECT_LT(heapHeld, gridWays / 10) << "bytes a path: " << heapHeld / size_t(Path::kMaxLivePaths);
    EXPECT_EQ(Path::liveCount(), Path::kMaxLivePaths);

    test::LogCapture log;
    // Refused with one line however many calls come past the cap, and one line each time it is
    // reached again.
    ASSERT_TRUE(run(R"(
        for i = 1, 3 do assert(createPath(Vec2(1, 1), 2, 1, 0, nil) == nil) end
        held[1]:destroy()
        held[1] = createPath(Vec2(1, 1), 2, 1, 0, nil)
        assert(held[1] ~= nil)
        assert(createPath(Vec2(1, 1), 2, 1, 0, nil) == nil)
    )"));
    EXPECT_EQ(log.countOf("createPath:"), 2u) << log.text();
    EXPECT_EQ(Path::liveCount(), Path::kMaxLivePaths);
    ASSERT_TRUE(run("for i = 1, #held do held[i]:destroy() end held = nil collectgarbage()"));
    EXPECT_EQ(Path::liveCount(), before);
}

// createPath, filled from empty: past the cap no path is made, nothing is kept, the refusal is
// said once and costs less than a path made (test::checkCapRow).
TEST_F(PathFixture, CreatePathPastTheCapIsRefusedBeforeItMakes) {
    grid({"......", "......", "......"});
    pathfinder::setSearchClock(&stoppedClock);
    ASSERT_TRUE(run("function make() return createPath(Vec2(1, 1), 2, 1, 0, nil) end "
                    "function fill() held = {} while #held < 100000 do local p = make() "
                    "if p == nil then break end held[#held + 1] = p end return #held end "
                    "function clear() for i = 1, #held do held[i]:destroy() end held = {} end "
                    "function refuse() return make() == nil end"));
    lua_State* L = luaKiv::getLuaState();
    const auto call = [L](const char* name) {
        lua_getglobal(L, name);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << name;
        const int answer = lua_isboolean(L, -1) ? lua_toboolean(L, -1) : int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return answer;
    };
    const test::CapRow row{
        "paths",
        [&] { return call("fill"); },
        [&] { EXPECT_EQ(call("clear"), 0); },
        [&] { return call("refuse") == 1; },
        [L] {
            lua_gc(L, LUA_GCCOLLECT, 0);
            lua_gc(L, LUA_GCCOLLECT, 0);
        },
        "createPath: this script state",
    };
    test::checkCapRow(row, Path::kMaxLivePaths - Path::liveCount());
    EXPECT_EQ(call("clear"), 0);
}

// Paths a script made and dropped end with its state, as at a page switch: after the cap's worth
// the next state makes paths again, and 5,000 dropped leave no more than a state that made none
// (a state before made more, so the handle table holds its slots already) and nothing
// LeakSanitizer finds with the tables that point at every object hidden.
TEST_F(PathFixture, DroppedPathsEndWithTheirState) {
    grid({"......", "......", "......"});
    pathfinder::setSearchClock(&stoppedClock);
    const auto newState = [] {
        luaKiv::destroy();
        luaKiv::create(nullptr);
        ASSERT_EQ(luaL_dostring(L(), test::kMapScript), 0);
    };
    const auto makeAndDrop = [](int paths) {
        return "for i = 1, " + std::to_string(paths) +
               " do local p = createPath(Vec2(0, 0), 2, 1, 0, nil) assert(p and p:gotoPos(Vec2(4, 1))) end "
               "collectgarbage()";
    };
    ASSERT_TRUE(run(makeAndDrop(Path::kMaxLivePaths - Path::liveCount()).c_str()));
    ASSERT_TRUE(run("assert(createPath(Vec2(0, 0), 2, 1, 0, nil) == nil)"));
    newState();
    EXPECT_EQ(Path::liveCount(), 0);
    ASSERT_TRUE(run("kept = createPath(Vec2(0, 0), 2, 1, 0, nil) assert(kept and kept:gotoPos(Vec2(4, 1)))"));
    EXPECT_EQ(Path::liveCount(), 1);

    constexpr int kPaths = 5000;
    newState();
    const size_t heapBefore = test::heapInUse();
    newState(); // a state that made none
    const size_t heapNone = test::heapInUse();
    ASSERT_TRUE(run(makeAndDrop(kPaths).c_str()));
    EXPECT_EQ(Path::liveCount(), kPaths);
    newState();
    const size_t heapAfter = test::heapInUse();
    EXPECT_EQ(Path::liveCount(), 0);
    EXPECT_LT(double(heapAfter) - double(heapNone), 24.0 * kPaths)
        << (double(heapAfter) - double(heapNone)) / kPaths
        << " bytes a path kept (a state that made none: " << double(heapNone) - double(heapBefore) << ")";
    EXPECT_FALSE(test::leaksFoundWithTablesHidden());
}

// The grid as one corridor a cell wide winding through every row: open rows joined by a gap at
// alternate ends of the blocked rows between them. Its way from end to end is the longest the
// grid holds.
std::vector<std::string> windingCorridor() {
    std::vector<std::string> rows(84, std::string(84, '.'));
    for (int y = 1; y < 84; y += 2) {
        rows[size_t(y)] = std::string(84, 'x');
        rows[size_t(y)][y % 4 == 1 ? 83 : 0] = '.';
    }
    return rows;
}

// Paths that each hold the grid's longest way keep room for at most Path::kMaxLivePoints points
// together: the builds past it are refused with one line, and a way given back makes room again.
// Without the bound the cap's paths kept some 225 MB.
TEST_F(PathFixture, TheLivePathsWaysStayWithinTheirBoundForTheLongestWays) {
    grid(windingCorridor());
    pathfinder::setSearchClock(&stoppedClock);
    const int before = Path::liveCount();
    const size_t pointsBefore = Path::livePoints();
    lua_State* L = luaKiv::getLuaState();
    lua_pushinteger(L, Path::kMaxLivePaths - before);
    lua_setglobal(L, "room");
    ASSERT_TRUE(run("collectgarbage() held = {} built = 0"));
    const size_t heapBefore = test::heapInUse();
    test::LogCapture log;
    ASSERT_TRUE(run(R"(
        for i = 1, room do
            local p = createPath(Vec2(0, 0), 2, 1, pathFinder.kDefaulWalker, nil)
            p:setShootOverWall(false)
            if p:gotoPos(Vec2(83, 82)) then
                assert(p:getResult() == 1)
                built = built + 1
            else
                assert(p:getResult() == 0)
            end
            held[i] = p
        end
        collectgarbage()
    )"));
    const size_t heapHeld = test::heapInUse() - heapBefore;
    const size_t gridWays = size_t(Path::kMaxLivePaths) * 2 * (84 * 84 + 2) * sizeof(math::Vec2);
    RecordProperty("held_bytes", std::to_string(heapHeld));
    EXPECT_LT(heapHeld, gridWays / 10) << "bytes a path: " << heapHeld / size_t(Path::kMaxLivePaths);
    EXPECT_LE(Path::livePoints(), Path::kMaxLivePoints);
    lua_getglobal(L, "built");
    const int built = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    ASSERT_GT(built, 0);
    const size_t way = (Path::livePoints() - pointsBefore) / size_t(built);
    EXPECT_GT(way, size_t(40 * 84)) << "the way winds through every open row";
    EXPECT_EQ(size_t(built), Path::kMaxLivePoints / way) << "as many ways as the bound holds";
    EXPECT_EQ(log.countOf("a way of"), 1u) << log.text().substr(0, 999);

    // A way given back makes room for one; the next is refused again, with a new line.
    ASSERT_TRUE(run(R"(
        held[1]:destroy()
        assert(held[room]:gotoPos(Vec2(83, 82)) and held[room]:getResult() == 1)
        assert(not held[room - 1]:gotoPos(Vec2(83, 82)))
    )"));
    EXPECT_EQ(log.countOf("a way of"), 2u) << log.text().substr(0, 999);
    ASSERT_TRUE(run("for i = 2, #held do held[i]:destroy() end held = nil collectgarbage()"));
    EXPECT_EQ(Path::liveCount(), before);
    EXPECT_EQ(Path::livePoints(), pointsBefore);
}

} // namespace unit_path_script_test
