// The battle logics' script values: rows typed as scripts pass them, calls through a base class's
// userdata, answers on the class table, values of destroyed objects, and script callbacks that
// end their own object inside a native operation.
#include "native/lua/script_entity.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/towers_logic/towers_lua.h"
#include "sources/gameplay/unitpath/unit_path_lua.h"
#include "sources/gameplay/update_logic/building_update_logic_lua.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic_lua.h"

#include <gtest/gtest.h>

#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/sources/gameplay/towers_logic/sprite_stage.h"
#include "tests/support/log_capture.h"

#include <string>

namespace battle_script_values_test {

class BattleScriptValuesTest : public test::MapFixture {
protected:
    // A map object of size 2 centred on (20, 20): "native" is the map object, "object" its script
    // object.
    GameLuaObject* makeObject(const char* typeName) {
        GameLuaObject* object = map::createGameObject(typeName);
        object->getGamePosition()->setSize(2);
        object->getGamePosition()->setPosFromCenter({20.0f, 20.0f});
        luaKiv::toLua(L(), object);
        lua_setglobal(L(), "native");
        luaKiv::toLua(L(), object->getLuaObj());
        lua_setglobal(L(), "object");
        return object;
    }
    static unsigned objectCount() {
        unsigned count = 0;
        map::getGameObjects(&count);
        return count;
    }
};

TEST_F(BattleScriptValuesTest, RowsTakeTheirArgumentsAsScriptsPassThem) {
    makeObject("gatling");
    const struct {
        const char* code;
    } cases[] = {
        // A tower's heal takes a whole amount and gives the building side its float.
        {"local t = native:createGatlingUpdateLogic() "
         "assert(t:heal(2.75) == true and amounts[1] == -2)"},
        // The building logic's heal takes the number as it is and answers nothing.
        {"local b = native:createBuildingUpdateLogic() "
         "assert(select('#', b:heal(2.75)) == 0 and amounts[1] == -2.75)"},
        {"local b = native:createBuildingUpdateLogic() b:setBuildingUID(-1) "
         "assert(logicUID() == -1)"},
        {"local b = native:createBuildingUpdateLogic() b:setBuildingUID(77) assert(logicUID() == 77)"},
        {"local p = native:createHeropadUpdateLogic() p:setBuildingUID(-5) assert(logicUID() == -5)"},
    };
    lua_pushcfunction(L(), [](lua_State* S) {
        unsigned count = 0;
        Vary** items = map::getGameObjects(&count);
        auto* logic = static_cast<BuildingUpdateLogic*>(map::toGameObject(items[0])->getUpdateLogic());
        lua_pushinteger(S, logic->getBuildingUID());
        return 1;
    });
    lua_setglobal(L(), "logicUID");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(
            run("amounts = {} function object:receiveDamage(a) amounts[#amounts + 1] = a return true end"));
        EXPECT_TRUE(run(c.code));
    }
}

TEST_F(BattleScriptValuesTest, ABaseClassValueReachesTheLogicsOwnOperations) {
    makeObject("tower");
    const struct {
        const char* create;
        const char* code;
    } cases[] = {
        {"createGatlingUpdateLogic",
         "l:setAttackShieldDeactivate(true) assert(l:asBuildingUpdateLogic():IsAttackShieldDeactivate())"},
        {"createTeslaUpdateLogic",
         "assert(not l:asBuildingUpdateLogic():IsAttackShieldDeactivate()) "
         "l:setAttackShieldDeactivate(true) assert(l:asBuildingUpdateLogic():IsAttackShieldDeactivate())"},
        {"createBuildingUpdateLogic", "assert(not l:IsAttackShieldDeactivate() and l:hasAppeared())"},
        {"createPlasmaUpdateLogic",
         "l:setAppearDelay(2) assert(not l:asBuildingUpdateLogic():hasAppeared()) l:setAppeared() "
         "assert(l:asBuildingUpdateLogic():hasAppeared())"},
        {"createHeropadUpdateLogic",
         "assert(not l:canUseDurabilityArtifact() and l:getDurabilityDuration() == 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        const std::string code = std::string("local l = native:") + c.create + "() " + c.code;
        EXPECT_TRUE(run(code.c_str()));
    }
}

// The lists of sprites that follow a logic hold 24; a further one is refused with a report, not a
// fatal assertion.
TEST_F(BattleScriptValuesTest, FollowSpriteListsAreRefusedPastTheirCapacity) {
    test::SpriteStage stage;
    ASSERT_TRUE(stage.start(false));
    stage.material("follow");
    const struct {
        const char* create;
        int (*count)(GameLuaObject* object);
    } cases[] = {
        {"createBuildingUpdateLogic()",
         [](GameLuaObject* o) {
             return static_cast<BuildingUpdateLogic*>(o->getUpdateLogic())->getListedSpritesCount();
         }},
        {"createUnitUpdateLogic(nil, false)",
         [](GameLuaObject* o) {
             return static_cast<UnitUpdateLogic*>(o->getUpdateLogic())->getSpriteCount();
         }},
        {"createDronUpdateLogic(nil)",
         [](GameLuaObject* o) {
             return static_cast<UnitUpdateLogic*>(o->getUpdateLogic())->getSpriteCount();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        GameLuaObject* object = makeObject("walker");
        const std::string code = std::string("l = native:") + c.create + R"(
            sprites = sprites or {}
            for i = 1, 25 do
                sprites[i] = sprites[i] or tools_createSprite("follow", 5, Vec2(0, 0))
                l:addSpriteToUpdateList(sprites[i], Vec2(0, 0), 1, false, false)
            end
            l:addSpriteToUpdateList(nil, Vec2(0, 0), 1, false, false)
        )";
        mAsserts->clear();
        ASSERT_TRUE(run(code.c_str()));
        EXPECT_EQ(c.count(object), 24);
        EXPECT_EQ(mAsserts->expressions(), std::vector<std::string>{"canAdd()"});
        bool fatal = false;
        for (const auto& raised : mAsserts->raised())
            fatal = fatal || raised.fatal;
        EXPECT_FALSE(fatal);
        map::destroyGameObject(object);
    }
    ASSERT_TRUE(run("for _, s in ipairs(sprites) do s:destroy() end"));
}

// A nil target answers the neutral value with a warning where there is one.
// A unit's listed sprites take the position's draw order, as a 16-bit value, plus their offset,
// and a moving hero's take its moving layer: neither is cut to 16 bits, and a sum past the draw
// order's range stops at its end.
TEST_F(BattleScriptValuesTest, ListedSpritesTakeTheirLayersUncut) {
    test::SpriteStage stage;
    ASSERT_TRUE(stage.start(false));
    stage.material("follow");
    const struct {
        const char* setUp; // sets l, the unit logic u that lists the sprite, its offset and layer
    } cases[] = {
        {"l = native:createUnitUpdateLogic(nil, false) u = l offset = 32767 "
         "layer = native:getGamePosition():getZ() + 32767"},
        {"l = native:createUnitUpdateLogic(nil, false) u = l offset = -32768 "
         "layer = native:getGamePosition():getZ() - 32768"},
        {"l = native:createHeroUpdateLogic(nil) u = l:getUnitUpdateLogic() offset = 5 "
         "l:setMoving(true) l:setMovingZ(100000) layer = 100000"},
        {"l = native:createHeroUpdateLogic(nil) u = l:getUnitUpdateLogic() offset = 5 "
         "l:setMoving(true) l:setMovingZ(-2147483648) layer = -2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setUp);
        GameLuaObject* object = makeObject("walker");
        ASSERT_TRUE(run(c.setUp));
        ASSERT_TRUE(run("assert(native:getGamePosition():getZ() > 0)")); // the first row's sum leaves 16 bits
        ASSERT_TRUE(run(R"(
            listed = tools_createSprite("follow", 5, Vec2(0, 0))
            u:addSpriteToUpdateList(listed, Vec2(0, 0), offset, false, false)
        )"));
        static_cast<UnitUpdateLogic*>(object->getUpdateLogic())->update(1.0f / 30.0f);
        EXPECT_TRUE(run("assert(listed:getLayer() == layer, listed:getLayer() .. ' for ' .. layer)"));
        ASSERT_TRUE(run("listed:destroy()"));
        map::destroyGameObject(object);
    }
}

TEST_F(BattleScriptValuesTest, NilTargetsAnswerTheNeutralValue) {
    makeObject("walker");
    ASSERT_TRUE(run(R"(
        path = createPath(Vec2(20, 20), 1, 1, pathFinder.kDefaulWalker, native)
        unit = native:createUnitUpdateLogic(path, false)
    )"));
    const struct {
        const char* code;
        const char* logged;
    } cases[] = {
        {"assert(path:gotoTarget(nil) == false)", "Path::gotoTarget: no target"},
        {"local p = unit:gotoAnotherPointNearTarget(Vec2(20, 20), nil, 2) assert(p.x == -1 and p.y == -1)",
         ""},
        {"local p = unit:gotoAnotherPointNearTarget(Vec2(20, 20), {}, 2) assert(p.x == -1 and p.y == -1)",
         ""},
        {"assert(not unit:mayBeNeedAnotherPosNearTarget(nil))", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        test::LogCapture log;
        EXPECT_TRUE(run(c.code));
        EXPECT_TRUE(log.contains(c.logged));
    }
    ASSERT_TRUE(run("path:destroy()"));
}

// Rows that the class table may stand in for answer nil or do nothing; the others are refused.
TEST_F(BattleScriptValuesTest, RowsOnTheClassTable) {
    const struct {
        const char* code;
        bool raises;
    } cases[] = {
        {"assert(select('#', Path.destroy(Path)) == 0)", false},
        {"assert(GatlingUpdateLogic.asBuildingUpdateLogic(GatlingUpdateLogic) == nil)", false},
        {"assert(TeslaUpdateLogic.asBuildingUpdateLogic(TeslaUpdateLogic) == nil)", false},
        {"assert(Entity.GetEntityByName(Entity, 'hero') == nil)", false},
        {"Path.isFinished(Path)", true},
        {"GatlingUpdateLogic.getDPS(GatlingUpdateLogic)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const int status = luaL_dostring(L(), c.code);
        if (status != 0) {
            EXPECT_TRUE(c.raises) << lua_tostring(L(), -1);
            EXPECT_NE(std::string(lua_tostring(L(), -1)).find("expected, got table"), std::string::npos);
            lua_pop(L(), 1);
        } else {
            EXPECT_FALSE(c.raises);
        }
    }
}

// Every way a script's value loses its object leaves a value that reads as destroyed: its calls
// are refused with a warning (and nothing reads freed memory under ASan).
TEST_F(BattleScriptValuesTest, EachDestroyingMethodLeavesAValueThatReadsAsDestroyed) {
    const struct {
        const char* name;
        const char* destroy; // with the globals native, object, tower, path
        const char* stale;   // reads the stale value; each read is one refusal
        unsigned refusals;
    } cases[] = {
        {"removeSelf", "native:removeSelf()",
         "assert(native:getSize() == nil and tower:getDPS() == nil and position:getSize() == nil) "
         "native:removeSelf()",
         4},
        {"destroyUpdateLogic", "assert(native:destroyUpdateLogic() == true)",
         "assert(tower:getDPS() == nil and tower:asBuildingUpdateLogic() == nil and native:getSize() == 2)",
         2},
        {"a replaced logic", "native:createBuildingUpdateLogic()",
         "assert(tower:getDPS() == nil and native:getSize() == 2)", 1},
        {"a replaced logic's base value",
         "base = tower:asBuildingUpdateLogic() native:createGatlingUpdateLogic()",
         "assert(base:isStateDestroyed() == nil)", 1},
        {"Path:destroy twice", "path:destroy()", "path:destroy() assert(path:isFinished() == nil)", 2},
        {"a path's walker keeps no freed path",
         "walker = native:createUnitUpdateLogic(path, false) path:destroy()",
         "assert(path:getPosition() == nil and walker:isFlying() == false)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeObject("tower");
        ASSERT_TRUE(run(R"(
            tower = native:createGatlingUpdateLogic()
            position = native:getGamePosition()
            path = createPath(Vec2(20, 20), 1, 1, pathFinder.kDefaulWalker, native)
        )"));
        ASSERT_TRUE(run(c.destroy));
        test::LogCapture log;
        EXPECT_TRUE(run(c.stale));
        EXPECT_EQ(log.countOf("method called without a live object"), c.refusals);
        ASSERT_TRUE(run("if path:isFinished() ~= nil then path:destroy() end native:removeSelf()"));
        vary::update(0.02f);
        EXPECT_EQ(objectCount(), 0u);
    }
}

// Script callbacks inside a native operation may end the object or its logic: the operation
// finishes on a live logic, and the end takes effect after it.
TEST_F(BattleScriptValuesTest, CallbacksThatEndTheirObjectInsideAnOperation) {
    const struct {
        const char* name;
        const char* setup;    // with the globals native and object; the logic as the global l
        const char* callback; // the script object's method that ends the object ("" for none)
        const char* call;     // may call endIt() itself
    } cases[] = {
        {"a unit's shield starting in receiveDamage",
         "l = native:createUnitUpdateLogic(nil, true) l:setupShield(5)", "onShieldActivated",
         "l:receiveDamage(10, nil)"},
        {"a unit's reflection in receiveDamage",
         "l = native:createUnitUpdateLogic(nil, true) l:setHasReflectionArtifact(true)",
         "tryToUseReflectionArtifact", "l:receiveDamage(10, {})"},
        {"a building's receiveDamage", "l = native:createBuildingUpdateLogic()", "receiveDamage",
         "l:receiveDamage(10, {})"},
        {"a tower's heal", "l = native:createGatlingUpdateLogic()", "receiveDamage", "l:heal(3)"},
        {"a tower's heal through its base", "l = native:createTeslaUpdateLogic():asBuildingUpdateLogic()",
         "receiveDamage", "l:heal(3)"},
        {"a teleport's forceEnd", "l = native:createTeleportUpdateLogic()", "forceEnd", "l:forceEnd()"},
        {"a teleport's start", "l = native:createTeleportUpdateLogic()", "setCapacity",
         "l:start() l['end'](l)"},
        {"a tower's destroyPlate", "l = native:createGatlingUpdateLogic()", "destroyPlate",
         "l:destroySprites()"},
        {"a peer setter", "l = native:createBuildingUpdateLogic()", "setPosition",
         "native:setPosition(Vec2(3, 4))"},
        {"a Vec2 made for the script", "l = native:createBuildingUpdateLogic()", "",
         "local make = Vec2 Vec2 = function(x, y) Vec2 = make endIt() return make(x, y) end "
         "native:setPosFromCenter(make(3, 4))"},
    };
    lua_pushcfunction(L(), [](lua_State* S) {
        const luaKiv::LuaPtrContainer* container = luaKiv::toContainer(S, 1);
        lua_pushboolean(S, container && !container->get());
        return 1;
    });
    lua_setglobal(L(), "isStale");
    for (const char* end : {"native:removeSelf()", "native:destroyUpdateLogic()"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + end);
            makeObject("walker");
            ASSERT_TRUE(run(c.setup));
            ASSERT_TRUE(run((std::string("function endIt() ") + end + " end").c_str()));
            if (*c.callback) {
                const std::string callback =
                    std::string("function object:") + c.callback + "() endIt() return true end";
                ASSERT_TRUE(run(callback.c_str()));
            }
            ASSERT_TRUE(run(c.call));
            vary::update(0.02f);
            EXPECT_TRUE(run("assert(isStale(l))"));
            ASSERT_TRUE(run("native:removeSelf()"));
            vary::update(0.02f);
            EXPECT_EQ(objectCount(), 0u);
        }
}

} // namespace battle_script_values_test
