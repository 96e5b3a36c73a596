/*
 * Runs Lua snippets against the map's script functions and checks what they leave in the grid, the
 * journal, the log and the object queue. A Lua assert that fails makes run report the message and
 * return false, so conditions inside a snippet count as test checks. Each snippet is a chunk of
 * its own: locals end with it, while globals such as kept or o carry a script's handle into the
 * next one. Several tests remove an object and then use its handle or send its event again, to
 * show that neither reaches the object any more.
 */
#include "sources/gameplay/map/map_lua.h"

#include <gtest/gtest.h>

#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/log_capture.h"

namespace map_script_test {

using test::MapFixture;

TEST_F(MapFixture, ScriptsCreatePlaceAndRemoveMapObjects) {
    // With size 2 at (10, 10) the object covers 10 to 11 on both axes, so its centre is 10 + (2 -
    // 1) / 2 = 10.5. The check at (9, 9) with size 2 fails on the shared cell (10, 10), and the 1
    // x 3 check from (11, 8) fails on its last row, at (11, 10).
    ASSERT_TRUE(run(R"(
        local o = createGameObject("hut")
        assert(o:getLuaObj().typeName == "hut")
        local pos = o:getGamePosition()
        pos:setSize(2)
        pos:setPosition(Vec2(10, 10))
        assert(o:getPosition().x == 10 and o:getCenterPosition().y == 10.5 and o:getSize() == 2)
        assert(pos:getRadius() == 1 and o:getZ() == pos:getZ())
        local p = cellToPos(Vec2(1, 0))
        assert(math.abs(p.x - 213.3585) < 0.01)
        local c = posToCell(p)
        assert(math.abs(c.x - 1) < 0.001 and math.abs(c.y) < 0.001)
        assert(getMapSize().x == 84 and math.abs(getCellSizes().y - 20.503145) < 1e-5)
        assert(checkEstablishHere(Vec2(10, 10), 2))
        fillCellsWithObject(Vec2(10, 10), 2, o)
        assert(map_getObjectAt(Vec2(11, 11)):getLuaObj() == o:getLuaObj())
        assert(map_getObjectAt(Vec2(12, 11)) == nil)
        assert(not checkEstablishHere(Vec2(9, 9), 2))
        assert(not checkEstablishHereVec2(Vec2(11, 8), Vec2(1, 3)))
        releaseCellsWithObject(Vec2(10, 10), 2)
        assert(checkEstablishHere(Vec2(9, 9), 2))
        assert(isCellOutOfSpace(Vec2(84, 0)) and not isCellOutOfSpace(Vec2(0, 0)))
        assert(o:destroyUpdateLogic() == true)
        o:regEvent(210)
        o:setPosition(Vec2(3, 4))
        kept, keptPos = o, pos
        o:removeSelf()
    )"));
    // Only the object's own setPosition reaches the script object; the earlier pos:setPosition
    // left no entry.
    EXPECT_EQ(journal(), "hut:setPosition hut:destroy");
    event::send(210, nullptr);
    // Starting from 99 means a zero can only come from getGameObjects writing it.
    unsigned count = 99;
    map::getGameObjects(&count);
    EXPECT_EQ(count, 0u);

    // The removed object's values read as destroyed: the methods are refused, nothing is freed
    // memory under ASan.
    test::LogCapture log;
    ASSERT_TRUE(run(R"(
        assert(kept:getSize() == nil)
        assert(keptPos:getSize() == nil)
        kept:removeSelf()
        fillCellsWithObject(Vec2(20, 20), 1, kept)
    )"));
    // One line is for getSize and one for removeSelf, both called on kept.
    EXPECT_EQ(log.countOf("luaL_GameLuaObject method called without a live object"), 2u);
    EXPECT_EQ(log.countOf("luaL_GamePosition method called without a live object"), 1u);
    EXPECT_TRUE(pathfinder::isFree(20, 20));
}

TEST_F(MapFixture, ScriptsRemovingTheirObjectInsideItsEventDeferTheDestruction) {
    // The extra parentheses around getSize cut its results to exactly one value, since tostring
    // raises an error when it gets no argument at all.
    ASSERT_TRUE(run(R"(
        local o = createGameObject("mine")
        local script = o:getLuaObj()
        script.onEvent = function(self, id)
            journal[#journal + 1] = "event" .. id
            self.native:removeSelf()
            journal[#journal + 1] = tostring((self.native:getSize()))
        end
        o:regEvent(220)
    )"));
    event::send(220, nullptr);
    // Ended at once: its script object told, its handle dead (the size reads nil), out of the
    // queue; deleted once the event's call returned.
    EXPECT_EQ(journal(), "event220 mine:destroy nil");
    unsigned count = 99;
    map::getGameObjects(&count);
    EXPECT_EQ(count, 0u);
}

TEST_F(MapFixture, ScriptCellsThatAreNotFiniteOrTooLargeAreRefused) {
    load(10, 10, {"x"});
    struct Case {
        const char* code;
    };
    // 0/0 gives NaN and 1/0 infinity. 2e9 still fits a 32-bit int, so the release cases need a
    // bound tighter than the integer range.
    const Case cases[] = {
        {"assert(checkEstablishHere(Vec2(0/0, 10), 1) == false)"},
        {"assert(checkEstablishHereVec2(Vec2(10, 1/0), Vec2(1, 1)) == false)"},
        {"assert(checkEstablishPlatformHere(Vec2(-1e30, 10), 10) == false)"},
        {"assert(map_getObjectAt(Vec2(10, 0/0)) == nil)"},
        {"fillCellsWithObject(Vec2(1e30, 10), 1, createGameObject('x'))"},
        {"fillCellsWithObjectType(Vec2(0/0, 0), 1, 3)"},
        {"fillCellsWithWeight(Vec2(1/0, 0), 1, 3, nil)"},
        {"fillCellsWithSpacePlatform(Vec2(1/0, 0), 1, nil)"},
        {"releaseCellsWithObject(Vec2(2e9, 10), 1)"},
        {"releaseCellsWithWeight(Vec2(2e9, 10), 1)"},
        {"releaseCellsWithSpacePlatform(Vec2(2e9, 10), 1)"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps an earlier refusal from satisfying this one.
        test::LogCapture log;
        EXPECT_TRUE(run(c.code)) << c.code;
        EXPECT_TRUE(log.contains("refused the cell")) << c.code;
    }
    // The blocker at (10, 10) is the centre of this window, so the refused calls neither released
    // it nor filled a neighbour.
    EXPECT_EQ(dump(9, 9, 3, 3), (std::vector<std::string>{"...", ".x.", "..."}));
    // Type 3 here would mean the NaN column had been taken as 0.
    EXPECT_EQ(pathfinder::getObjectType(0, 0), 0);
}

// Event ids outside 0..255 and a second registration of the same id are refused with a log line;
// the registration that stands still delivers once.
TEST_F(MapFixture, ScriptsEventRegistrationsThatCannotStandAreRefused) {
    // A nil id is read as 0, so the first of the two nil calls registers event 0 and the second is
    // the duplicate.
    const struct {
        const char* code;
        const char* logged;
    } cases[] = {
        {"o:regEvent(256)", "event id 256 is out of range"},
        {"o:regEvent(-1)", "event id -1 is out of range"},
        {"o:regEvent(240)", "event id 240 is registered already"},
        {"o:regEvent(nil) o:regEvent(nil)", "event id 0 is registered already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(run("journal = {} o = createGameObject('hut') o:regEvent(240)"));
        test::LogCapture log;
        EXPECT_TRUE(run(c.code));
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(mAsserts->raised().empty());
        event::send(240, nullptr);
        EXPECT_EQ(journal(), "hut:onEvent240");
        ASSERT_TRUE(run("o:removeSelf()"));
        event::send(240, nullptr);
        // In the nil case event 0 was registered too, so removal has to drop both registrations
        // for the journal to stay unchanged.
        event::send(0, nullptr);
        EXPECT_EQ(journal(), "hut:onEvent240 hut:destroy");
    }
}

TEST_F(MapFixture, TheScriptsDestroyStillReadsItsObject) {
    // The destroy callback must still get position and size from its handle, or the cells would
    // stay taken. Its nested removeSelf must not start destroy again, and event 230, registered
    // during removal, is sent below once the object is gone.
    ASSERT_TRUE(run(R"(
        local o = createGameObject("hut")
        o:getGamePosition():setSize(2)
        o:getGamePosition():setPosition(Vec2(30, 30))
        fillCellsWithObject(o:getPosition(), 2, o)
        o:getLuaObj().destroy = function(self)
            releaseCellsWithObject(self.native:getPosition(), self.native:getSize())
            self.native:removeSelf()
            self.native:regEvent(230)
        end
        o:removeSelf()
        assert(o:getSize() == nil)
    )"));
    EXPECT_TRUE(pathfinder::isFree(31, 31));
    EXPECT_EQ(pathfinder::getObjectAt(30, 30), nullptr);
    event::send(230, nullptr);
}

} // namespace map_script_test
