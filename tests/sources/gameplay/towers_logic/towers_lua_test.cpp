/*
 * Runs small Lua scripts against live tower logics and then reads the same logics from C++ to see
 * what the scripts achieved. The fixture publishes a logic and its script object as the globals
 * "tower" and "object", so a script and the C++ expectations work on one instance. Calls go both
 * ways: scripts set values on the logic, and the logic calls methods that the script defined on
 * the object. A script assert that fails makes run return false, which the ASSERT_TRUE around it
 * reports.
 */
#include "sources/gameplay/towers_logic/towers_lua.h"
#include "sources/gameplay/update_logic/hero_update_logic_lua.h"

#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/sources/gameplay/towers_logic/sprite_stage.h"
#include "tests/support/fake_battle.h"
#include "tests/support/log_capture.h"

#include <cstdint>

namespace towers_lua_test {

class TowersLuaTest : public test::MapFixture {
protected:
    // A map object with a tower logic of the kind, its script object as the global "object" and
    // the logic as the global "tower".
    template <class T> T* makeTower(const char* name) {
        GameLuaObject* object = map::createGameObject(name);
        object->getGamePosition()->setSize(2);
        object->getGamePosition()->setPosFromCenter({20.0f, 20.0f});
        // Kept for tests that later destroy the logic or read the object's depth. Another
        // makeTower call replaces this pointer and both globals, so they refer to the newest
        // tower.
        mObject = object;
        T* tower = object->createUpdateLogic<T>(object->getGamePosition());
        // Each toLua leaves one value on the Lua stack and lua_setglobal pops it, so the stack
        // ends at the height it had before.
        luaKiv::toLua(L(), tower);
        lua_setglobal(L(), "tower");
        luaKiv::toLua(L(), object->getLuaObj());
        lua_setglobal(L(), "object");
        return tower;
    }
    GameLuaObject* mObject = nullptr;
};

TEST_F(TowersLuaTest, ScriptsConfigureATowerAndValuesItCannotUseAreRefused) {
    towers_logic::GatlingUpdateLogic* tower = makeTower<towers_logic::GatlingUpdateLogic>("gatling");
    test::LogCapture log;
    // 0/0 is NaN in Lua. It compares false with every number, so a check such as dps < 0 alone
    // would let it through; the 40 set first has to survive both bad calls.
    ASSERT_TRUE(run(R"(
        tower:setDPS(40)
        tower:setDPS(-1)
        tower:setDPS(0/0)
        assert(tower:getDPS() == 40)
        tower:setAttackCycleTime(0)
        tower:setAttackCycleTime(-2)
        tower:setAttackRange(6)
        tower:setTargetType(1)
        assert(tower:isActive())
        tower:pause()
        assert(not tower:isActive())
        assert(tower:getTargetsAvg() == 0)
        assert(not tower:IsAttackShieldDeactivate())
        tower:setAttackShieldDeactivate(true)
        assert(tower:IsAttackShieldDeactivate())
    )"));
    // Neither 0 nor -2 was taken, so the time is still the 1.0 held before the script ran. The two
    // refusals are the two log lines counted below.
    EXPECT_EQ(tower->getAttackCycleTime(), 1.0f);
    EXPECT_EQ(tower->getTarget().getTargetType(), 1);
    EXPECT_EQ(log.countOf("refused attack cycle time"), 2u);
}

// The UIDs arrive as unsigned numbers: all 32 bits reach the logics, which keep them as int; a
// hero pad's logic alike.
TEST_F(TowersLuaTest, UidsFromScriptsKeepTheirThirtyTwoBits) {
    // The pad is built without makeTower, which would publish it as "tower"; the script below
    // needs both logics side by side.
    GameLuaObject* padObject = map::createGameObject("hero_pad");
    padObject->getGamePosition()->setSize(2);
    padObject->getGamePosition()->setPosFromCenter({30.0f, 30.0f});
    HeropadUpdateLogic* pad = padObject->createUpdateLogic<HeropadUpdateLogic>(padObject->getGamePosition());
    luaKiv::toLua(L(), pad);
    lua_setglobal(L(), "pad");
    towers_logic::GatlingUpdateLogic* tower = makeTower<towers_logic::GatlingUpdateLogic>("gatling");
    test::FakeBattleModel model;
    // 2147483648 is 0x80000000 and 4294967295 is 0xFFFFFFFF, which read as signed 32-bit integers
    // are INT32_MIN and -1. A conversion that clamped to the int range would turn both into
    // INT32_MAX.
    const struct {
        const char* uid;
        int bits;
    } cases[] = {
        {"7", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MIN},
        {"4294967295", -1},
    };
    for (const auto& c : cases) {
        model.addBuilding(c.bits, 16);
        // The UID is pasted in as text so that Lua parses it as a positive number. Pushing c.bits
        // from C++ would hand over -1 where a script has 4294967295.
        const std::string code = std::string("tower:setGameAPIBaseObjectUniqueID(") + c.uid + ")\n" +
                                 "tower:asBuildingUpdateLogic():setBuildingUID(" + c.uid + ")\n" +
                                 "pad:setBuildingUID(" + c.uid + ")";
        ASSERT_TRUE(run(code.c_str())) << c.uid;
        EXPECT_EQ(tower->getBaseTowerUid(), c.bits) << c.uid;
        EXPECT_EQ(tower->getBuildingUID(), c.bits) << c.uid;
        EXPECT_EQ(pad->getBuildingUID(), c.bits) << c.uid << " (hero pad)";
    }
}

TEST_F(TowersLuaTest, TheBuildingSideReachesTheScriptObjectThroughProtectedCalls) {
    makeTower<towers_logic::GatlingUpdateLogic>("gatling");
    // Counted after makeTower, so references held by the tower itself belong to the baseline and a
    // difference can only come from the calls below.
    const int references = luaKiv::getReferenceCount();
    // The method answers amount > 3, so 5 gives true and 2 gives false. The hit of 0.0005 leaves
    // no entry, so it is answered without reaching the script, and heal(4) arrives as a hit of -4:
    // four calls, three entries.
    ASSERT_TRUE(run(R"(
        hits = {}
        function object:receiveDamage(amount) hits[#hits + 1] = amount; return amount > 3 end
        local building = tower:asBuildingUpdateLogic()
        assert(building:receiveDamage(5, {}) == true)
        assert(building:receiveDamage(2, {}) == false)
        assert(building:receiveDamage(0.0005, {}) == false)
        building:heal(4)
        assert(#hits == 3 and hits[1] == 5 and hits[2] == 2 and hits[3] == -4)
        assert(not building:isHacking() and not building:isEmpBlocking() and building:hasAppeared())
        assert(not building:isStateDestroyed())
    )"));
    // The attackers' references went back after each hit.
    EXPECT_EQ(luaKiv::getReferenceCount(), references);
    // A failing script method is logged and answers false.
    test::LogCapture log;
    // The new function replaces the one on the same object. Its error has to end inside the
    // logic's call, because an error that got out would stop this script and make run return
    // false.
    ASSERT_TRUE(run(R"(
        function object:receiveDamage(amount) error("boom") end
        assert(tower:asBuildingUpdateLogic():receiveDamage(5, {}) == false)
    )"));
    EXPECT_EQ(log.countOf("boom"), 1u);
}

TEST_F(TowersLuaTest, TheKindsHaveTheirOwnMethodsAndADeletedLogicReadsAsDestroyed) {
    towers_logic::MultiRocketUpdateLogic* multi = makeTower<towers_logic::MultiRocketUpdateLogic>("multi");
    ASSERT_TRUE(run(R"(
        tower:setTimeToTarget(0.5)
        tower:setSplashRange(2)
        tower:setPrepareForAttackState(1)
        tower:setPrepareForAttackState(2)
    )"));
    EXPECT_EQ(multi->getPrepareForAttackState(), 2);
    towers_logic::TeslaUpdateLogic* tesla = makeTower<towers_logic::TeslaUpdateLogic>("tesla");
    ASSERT_TRUE(run("tower:setLightningsDelays(0.2, 0.3) tower:setAdditionalAttackRange(4)"));
    EXPECT_FLOAT_EQ(tesla->getChildLightningDelay(), 0.3f);
    EXPECT_FLOAT_EQ(tesla->getAdditionalAttackRange(), 4.0f);
    // One NaN refuses the whole call: the second argument, 1, is valid but is not taken either, so
    // the child delay stays at 0.3.
    ASSERT_TRUE(run("tower:setLightningsDelays(0/0, 1)"));
    EXPECT_FLOAT_EQ(tesla->getChildLightningDelay(), 0.3f);
    towers_logic::PlasmaUpdateLogic* plasma = makeTower<towers_logic::PlasmaUpdateLogic>("plasma");
    ASSERT_TRUE(run("tower:setAppearDelay(2) assert(not tower:hasAppeared()) tower:setAppeared() "
                    "assert(tower:hasAppeared())"));
    EXPECT_TRUE(plasma->hasAppeared());
    // The global "tower" outlives the plasma logic it stands for. A call through it gives nil and
    // one log line, and the script carries on.
    mObject->destroyUpdateLogic();
    test::LogCapture log;
    ASSERT_TRUE(run("assert(tower:getDPS() == nil)"));
    EXPECT_EQ(log.countOf("method called without a live object"), 1u);
}

TEST_F(TowersLuaTest, ScriptsDressATowerAndCannotDestroyItsSprites) {
    test::SpriteStage stage;
    ASSERT_TRUE(stage.start(false));
    // These are the names that the patterns given to configureAnimation yield for visual level 3:
    // "lua_%d_%%02d" becomes "lua_3_%02d", its doubled percent sign leaving a placeholder for the
    // frame, and "luash_%d" becomes "luash_3".
    stage.frames("lua_3_%02d", 0, 1);
    stage.material("luash_3");
    towers_logic::RocketLauncherUpdateLogic* tower =
        makeTower<towers_logic::RocketLauncherUpdateLogic>("rockets");
    test::LogCapture log;
    // The object's methods are defined first because createSprites relies on them: it asks for the
    // level, makes the plate and moves it once.
    ASSERT_TRUE(run(R"(
        function object:getVisualLevel() return 3 end
        function object:createPlateIfEmpty() plate = "made" end
        function object:destroyPlate() plate = nil end
        function object:updatePlatePosition() moves = (moves or 0) + 1 end
        tower:setCanRotate(false)
        tower:configureAnimation("lua_%d_%%02d", "luash_%d", Vec2(0, -4), 31, -1, 0.5)
        tower:setShootingAnimationTotalTime(0.5)
        tower:createSprites()
        assert(plate == "made" and moves == 1)
        local sprite = tower:getSprite()
        assert(sprite:getNumFrames() == 2 and tower:getShadowSprite():getLayer() == 1010)
        sprite:destroy()
        assert(tower:getSprite():getNumFrames() == 2)
        tower:setVisible(false)
        assert(not sprite:isVisible() and not tower:getShadowSprite():isVisible())
        tower:setVisible(true)
        tower:updateSpritePosition(77)
        assert(sprite:getLayer() == 77)
        mine = tools_createSprite("luash_3", 5, Vec2(0, 0))
        tower:asBuildingUpdateLogic():addSpriteToUpdateList(mine, Vec2(3, 0), 2, false, false)
        kept = sprite
    )"));
    EXPECT_EQ(log.countOf("the sprite belongs to a game sprite or the engine"), 1u);
    EXPECT_EQ(tower->getListedSpritesCount(), 1);
    tower->update(1.0f / 30.0f);
    // The depth is read after the update that placed the sprite, so the script can compare its
    // layer with object_z + 2, where 2 is the offset given to addSpriteToUpdateList.
    lua_pushinteger(L(), mObject->getGamePosition()->getZ());
    lua_setglobal(L(), "object_z");
    ASSERT_TRUE(run(R"(
        assert(moves == 2)
        assert(mine:getLayer() == object_z + 2)
        tower:destroySprites()
        assert(plate == nil and tower:getSprite() == nil and tower:getShadowSprite() == nil)
        assert(kept:getLayer() == nil)
        mine:destroy()
    )"));
    // The script destroyed "mine" while it was on the tower's list. An update after that has to
    // cope with the dead entry, and the count is down from 1 to 0.
    tower->update(1.0f / 30.0f);
    EXPECT_EQ(tower->getListedSpritesCount(), 0);
    mObject->destroyUpdateLogic();
}

} // namespace towers_lua_test
