// Placing the map objects of star-base objects: the placement check per type, the script
// object's set-up in order, and the removal of an object that does not fit.
#include "sources/gameplay/map/map_object_setup.h"

#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace map_object_setup_test {

using test::MapFixture;

// A map object of the size whose script object notes "setupWithAPI" and "establishHere".
GameLuaObject* placed(const char* type, int size) {
    GameLuaObject* object = map::createGameObject(type);
    object->getGamePosition()->setSize(size);
    lua_State* L = luaKiv::getLuaState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, object->getLuaObj().ref);
    luaL_dostring(L, R"(
        return function(script)
            local function note(name)
                return function(self) journal[#journal + 1] = self.typeName .. ":" .. name end
            end
            script.setupWithAPI = note("setupWithAPI")
            script.establishHere = note("establishHere")
        end)");
    lua_pushvalue(L, -2);
    lua_call(L, 1, 0);
    lua_pop(L, 1);
    return object;
}

unsigned objectCount() {
    unsigned count = 0;
    map::getGameObjects(&count);
    return count;
}

TEST_F(MapFixture, AnObjectThatFitsIsSetUpAndOneThatDoesNotIsRemoved) {
    struct Case {
        const char* type;
        int size;
        math::Vec2 cell;
        bool fits;
        const char* journal; // of the placed object's script
        const char* logged;  // "" when nothing is logged
    };
    // Cell (20, 20) holds an object that blocks it; (30, 30) a space platform of size 2.
    const Case cases[] = {
        {"hq", 3, {10, 10}, true, "hq:setupWithAPI hq:establishHere", ""},
        {"hq", 3, {18, 18}, false, "hq:destroy", "hq cannot establish (18:18, 3)"},
        {"hq", 3, {76, 10}, false, "hq:destroy", "hq cannot establish (76:10, 3)"},
        {"wall", 1, {5, 40}, false, "wall:destroy", "wall cannot establish (5:40, 1)"},
        {"wall", 1, {6, 40}, true, "wall:setupWithAPI wall:establishHere", ""},
        // Platforms ignore what stands on the cells, but never overlap another platform.
        {"space_platform", 2, {19, 19}, true, "space_platform:setupWithAPI space_platform:establishHere", ""},
        {"space_platform",
         2,
         {31, 29},
         false,
         "space_platform:destroy",
         "space_platform cannot establish (31:29, 2)"},
        {"space_platform",
         2,
         {4, 30},
         false,
         "space_platform:destroy",
         "space_platform cannot establish (4:30, 2)"},
    };
    load(20, 20, {"x"});
    GameLuaObject* platform = map::createGameObject("platform");
    std::vector<float> steps;
    auto* logic = new test::JournalLogic(&steps, UpdateLogic::ltBuilding);
    logic->buildingType = map::kBtSpacePlatform;
    logic->buildingLevel = 1;
    platform->setUpdateLogic(logic);
    map::fillCellsWithSpacePlatform(math::Vec2(30, 30), 2, platform);
    for (const Case& c : cases) {
        run("journal = {}");
        test::LogCapture log;
        GameLuaObject* object = placed(c.type, c.size);
        const unsigned before = objectCount();
        EXPECT_EQ(map::setupLuaMapObject(object, c.type, c.cell), c.fits) << c.type << " " << c.cell.x;
        EXPECT_EQ(journal(), c.journal) << c.type << " " << c.cell.x;
        EXPECT_EQ(objectCount(), c.fits ? before : before - 1) << c.type << " " << c.cell.x;
        if (*c.logged)
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        else
            EXPECT_FALSE(log.contains("cannot establish")) << log.text();
    }
}

TEST_F(MapFixture, AScriptObjectRemovingItselfDuringItsSetUpIsNotEstablished) {
    GameLuaObject* object = placed("hq", 2);
    ASSERT_TRUE(run("journal = {}"));
    lua_State* L = luaKiv::getLuaState();
    lua_rawgeti(L, LUA_REGISTRYINDEX, object->getLuaObj().ref);
    lua_setglobal(L, "script");
    ASSERT_TRUE(run(R"(
        script.setupWithAPI = function(self)
            journal[#journal + 1] = "setupWithAPI"
            self.native:removeSelf()
        end
    )"));
    const unsigned before = objectCount();
    // Its caller hears the set-up failed; "establishHere" never reached the removed object, which
    // went as the set-up returned.
    EXPECT_FALSE(map::setupLuaMapObject(object, "hq", math::Vec2(10, 10)));
    EXPECT_EQ(journal(), "setupWithAPI hq:destroy");
    EXPECT_EQ(objectCount(), before - 1);
}

TEST_F(MapFixture, NoObjectOrTypeNameIsRefused) {
    test::LogCapture log;
    EXPECT_FALSE(map::setupLuaMapObject(nullptr, "hq", math::Vec2(10, 10)));
    GameLuaObject* object = placed("hq", 1);
    EXPECT_FALSE(map::setupLuaMapObject(object, nullptr, math::Vec2(10, 10)));
    EXPECT_EQ(log.countOf("setupLuaMapObject: no "), 2u);
}

} // namespace map_object_setup_test
