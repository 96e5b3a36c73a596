// A hit whose scripts end the unit it hits (an artifact, a buff or the attacker removing the
// unit's map object): the hit stops there, calls no further script of the unit and touches
// nothing freed; the object goes once the hit is through.
#include "native/core/call_gate.h"
#include "sources/gameplay/techs_logic/unit_tech_world.h"
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "sources/gameplay/towers_logic/target.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/logic_call.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/sources/gameplay/towers_logic/tower_fixture.h"
#include "tests/support/fake_battle.h"

#include <functional>

namespace unit_damage_end_test {

using test::MapFixture;

class UnitDamageEndTest : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        UnitUpdateLogic::resetUIDs();
        // Every script method the hit may call records itself; the one named in `ending` (on the
        // victim, or "isBuilding" on the attacker) removes the map object named in `ender` (the
        // victim unless told) first. Global functions record nothing.
        ASSERT_TRUE(run(R"(
ending = ""
ender = "victim"
natives = {}
function onAnalyticsReceiveDamage() end
function LuaCreateGameObject(typeName, native)
    local object = {native = native}
    setmetatable(object, {__index = function(t, name)
        return function(self, ...)
            journal[#journal + 1] = typeName .. ":" .. name
            if name == ending then natives[ender]:removeSelf() end
            return name == "isBuilding" or name == "canDeactivateShield" or name == "heal" or name == "receiveDamage"
        end
    end})
    natives[typeName] = native
    return object
end)"));
    }
};

TEST_F(UnitDamageEndTest, AHitStopsWhenAScriptEndsTheUnit) {
    struct Case {
        const char* name;
        const char* ending;
        std::function<void(UnitUpdateLogic*)> ready;
        std::string calls; // the journal up to the end
    };
    const Case cases[] = {
        {"the attacker's check of the shield", "isBuilding",
         [](UnitUpdateLogic* unit) {
             unit->setupShield(5);
             unit->setShieldActive(true);
         },
         "tower:isBuilding"},
        {"the quantum artifact", "tryToUseQuantumArtifact",
         [](UnitUpdateLogic* unit) {
             unit->setHasQuantumArtifact(true);
             unit->setHasReflectionArtifact(true);
         },
         "victim:tryToUseQuantumArtifact"},
        {"the reflection artifact before the armour", "tryToUseReflectionArtifact",
         [](UnitUpdateLogic* unit) {
             unit->setHasReflectionArtifact(true);
             unit->addBuff(BuffType::kineticArmor, 25, 100);
         },
         "victim:tryToUseReflectionArtifact"},
        {"the armour's end", "onRemoveBuff",
         [](UnitUpdateLogic* unit) { unit->addBuff(BuffType::kineticArmor, 25, 100); },
         "victim:onRemoveBuff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameLuaObject* tower = map::createGameObject("tower");
        GameLuaObject* victim = map::createGameObject("victim");
        ASSERT_TRUE(tower && victim);
        UnitUpdateLogic* unit = victim->createUnitUpdateLogic(nullptr, false);
        c.ready(unit);
        ASSERT_TRUE(run(("journal = {}; ending = '" + std::string(c.ending) + "'").c_str()));
        EXPECT_FALSE(unit->receiveDamage(30, tower->getLuaObj()));
        EXPECT_EQ(journal(), c.calls + " victim:destroy");
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        map::destroyGameObject(tower);
    }
}

// Ending and freeing are two steps: a unit ended under a call leaves the registry and its handle
// at once, so no tower finds it; its memory stays until the call is through.
TEST_F(UnitDamageEndTest, AUnitEndedUnderACallLeavesPlayAtOnceAndIsFreedAtTheSafePoint) {
    GameLuaObject* victim = map::createGameObject("victim");
    ASSERT_NE(victim, nullptr);
    UnitUpdateLogic* unit = victim->createUnitUpdateLogic(nullptr, true);
    const LogicHandle handle = unit->getHandle();
    ASSERT_EQ(UnitTarget::getUnitsCount(), 1);
    ASSERT_TRUE(run("journal = {}"));
    {
        luaKiv::CallScope call;
        map::destroyGameObject(victim);
        EXPECT_EQ(UnitTarget::getUnitsCount(), 0);
        EXPECT_EQ(logic_handles::resolve(handle), nullptr);
        EXPECT_TRUE(unit->hasLeftPlay());
        EXPECT_FALSE(unit->isInPlay());
        EXPECT_EQ(journal(), "victim:destroy"); // the script object heard it at once
        EXPECT_TRUE(luaKiv::isEndPending(victim));
    }
    EXPECT_FALSE(luaKiv::isEndPending(victim));
    EXPECT_EQ(journal(), "victim:destroy");
}

// A hit, a heal and an EMP block from a tower, through the one call helper: whichever of the two
// the target's script ends, nothing of it is called afterwards and the helper says who is left.
TEST_F(UnitDamageEndTest, ACallIntoAnotherLogicSaysWhoIsLeft) {
    using Op = std::function<bool(UnitUpdateLogic&, luaKiv::LuaRef attacker)>;
    const Op hit = [](UnitUpdateLogic& u, luaKiv::LuaRef attacker) { return u.receiveDamage(30, attacker); };
    const Op heal = [](UnitUpdateLogic& u, luaKiv::LuaRef) { return u.heal(10); };
    const Op emp = [](UnitUpdateLogic& u, luaKiv::LuaRef) {
        static_cast<HeroUpdateLogic&>(u).addEmpBlock(5);
        return true;
    };
    struct Case {
        const char* name;
        const Op* op;
        const char* ending; // the target's method whose script ends `ender`; "" ends nothing
        const char* ender;
        bool answer;
        std::string calls;
        bool towerLeft;
        bool victimLeft;
    };
    const Case cases[] = {
        {"a hit", &hit, "", "victim", true, "victim:receiveDamage", true, true},
        {"a hit ending the victim", &hit, "receiveDamage", "victim", true,
         "victim:receiveDamage victim:destroy", true, false},
        {"a hit ending the tower", &hit, "receiveDamage", "tower", true, "victim:receiveDamage tower:destroy",
         false, true},
        {"a heal", &heal, "", "victim", true, "victim:heal", true, true},
        {"a heal ending the victim", &heal, "heal", "victim", true, "victim:heal victim:destroy", true,
         false},
        {"a heal ending the tower", &heal, "heal", "tower", true, "victim:heal tower:destroy", false, true},
        {"an EMP block ending the hero", &emp, "addEmpBlock", "victim", true,
         "victim:addEmpBlock victim:destroy", true, false},
        {"an EMP block ending the tower", &emp, "addEmpBlock", "tower", true,
         "victim:addEmpBlock tower:destroy", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameLuaObject* tower = map::createGameObject("tower");
        GameLuaObject* victim = map::createGameObject("victim");
        ASSERT_TRUE(tower && victim);
        const LogicHandle towerLogic = tower->createGatlingUpdateLogic()->getHandle();
        UnitUpdateLogic* unit = c.op == &emp ? victim->createHeroUpdateLogic(nullptr)
                                             : victim->createUnitUpdateLogic(nullptr, false);
        const LogicHandle target = unit->getHandle();
        ASSERT_TRUE(run(
            ("journal = {}; ending = '" + std::string(c.ending) + "'; ender = '" + c.ender + "'").c_str()));
        const luaKiv::LuaRef attacker = tower->getLuaObj();
        const battle::LogicCallResult result = battle::callLogic<UnitUpdateLogic>(
            towerLogic, target, [&](UnitUpdateLogic& u) { return (*c.op)(u, attacker); });
        EXPECT_TRUE(result.reached);
        EXPECT_EQ(result.answer, c.answer);
        EXPECT_EQ(result.callerInPlay, c.towerLeft);
        EXPECT_EQ(result.targetInPlay, c.victimLeft);
        EXPECT_EQ(journal(), c.calls);
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        // What ended is gone.
        EXPECT_EQ(logic_handles::resolve(towerLogic) != nullptr, c.towerLeft);
        EXPECT_EQ(logic_handles::resolve(target) != nullptr, c.victimLeft);
        run("ending = ''");
        if (c.towerLeft) map::destroyGameObject(tower);
        if (c.victimLeft) map::destroyGameObject(victim);
    }
}

// A target that was ended while a caller further up still holds the depth is not reached.
TEST_F(UnitDamageEndTest, ACallDoesNotReachAnEndedTarget) {
    GameLuaObject* victim = map::createGameObject("victim");
    ASSERT_TRUE(victim);
    const LogicHandle target = victim->createUnitUpdateLogic(nullptr, false)->getHandle();
    ASSERT_TRUE(run("journal = {}"));
    {
        luaKiv::CallScope outer;
        map::destroyGameObject(victim);
        ASSERT_TRUE(luaKiv::isEndPending(victim)); // ended at once, its memory still there
        EXPECT_EQ(logic_handles::resolve(target), nullptr);
        const battle::LogicCallResult result = battle::callLogic<UnitUpdateLogic>(
            {}, target, [](UnitUpdateLogic& u) { return u.receiveDamage(30, luaKiv::LuaRef{}); });
        EXPECT_FALSE(result.reached);
        EXPECT_TRUE(result.callerInPlay);
        EXPECT_FALSE(result.targetInPlay);
    }
    EXPECT_EQ(journal(), "victim:destroy");
    EXPECT_EQ(logic_handles::resolve(target), nullptr);
}

// The battle's own calls: a tower's critical hit, a technology's heal and EMP block, with the
// target's script ending the target or the tower inside the call. Nothing ended is called after.
TEST_F(UnitDamageEndTest, TheBattlesCallsStopAtWhatAScriptEnded) {
    enum Kind { kHitUnit, kHitBuilding, kHeal, kEmp };
    struct Case {
        const char* name;
        Kind kind;
        const char* ending;
        const char* ender;
        std::string calls;
        test::Lines log;
    };
    const Case cases[] = {
        {"a critical hit ending the unit",
         kHitUnit,
         "receiveDamage",
         "victim",
         "victim:receiveDamage victim:destroy",
         {"crit 100 10000"}},
        {"a critical hit on a unit ending the tower",
         kHitUnit,
         "receiveDamage",
         "tower",
         "victim:receiveDamage tower:destroy victim:onCritDamage", // the tower's end is at once
         {"crit 100 10000"}},
        {"a critical hit on a building ending the tower",
         kHitBuilding,
         "receiveDamage",
         "tower",
         "victim:receiveDamage tower:destroy",
         {}},
        {"a technology's heal ending the unit", kHeal, "heal", "victim", "victim:heal victim:destroy", {}},
        {"a technology's EMP block ending the hero",
         kEmp,
         "addEmpBlock",
         "victim",
         "victim:addEmpBlock victim:destroy",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeBattleModel model; // the tower's critical roll always hits
        model.addBuilding(100, 16);
        model.addArtifact(700, battle::kArtTowersDestruction, 16).values = {{"critCoef", 50}};
        UnitUpdateLogic::resetUIDs();
        GameLuaObject* tower = map::createGameObject("tower");
        GameLuaObject* victim = map::createGameObject("victim");
        ASSERT_TRUE(tower && victim);
        towers_logic::GatlingUpdateLogic* gatling = tower->createGatlingUpdateLogic();
        gatling->setBuildingUID(100);
        gatling->setGameAPIBaseObjectUniqueID(100);
        const LogicHandle towerLogic = gatling->getHandle();
        UpdateLogic* logic = nullptr;
        if (c.kind == kHitBuilding)
            logic = victim->createBuildingUpdateLogic();
        else if (c.kind == kEmp)
            logic = victim->createHeroUpdateLogic(nullptr);
        else
            logic = victim->createUnitUpdateLogic(nullptr, true);
        const LogicHandle target = logic->getHandle();
        const int uid = c.kind == kHitBuilding ? -1 : static_cast<UnitUpdateLogic*>(logic)->getUID();
        ASSERT_TRUE(run(
            ("journal = {}; ending = '" + std::string(c.ending) + "'; ender = '" + c.ender + "'").c_str()));
        towers_logic::Target aim;
        switch (c.kind) {
        case kHitUnit:
            aim.setUnit(static_cast<UnitUpdateLogic*>(logic));
            aim.hit(10, gatling);
            break;
        case kHitBuilding:
            aim.setBuilding(static_cast<BuildingUpdateLogic*>(logic));
            aim.hit(10, gatling);
            break;
        case kHeal:
            EXPECT_TRUE(techs_logic::unitTechWorld().heal(uid, 10));
            break;
        case kEmp:
            techs_logic::unitTechWorld().addEmpBlock(uid, 5);
            break;
        }
        EXPECT_EQ(journal(), c.calls);
        EXPECT_EQ(model.takeLog(), c.log);
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        const bool towerLeft = std::string(c.ender) != "tower";
        EXPECT_EQ(logic_handles::resolve(towerLogic) != nullptr, towerLeft);
        EXPECT_EQ(logic_handles::resolve(target) != nullptr, !towerLeft);
        run("ending = ''");
        map::destroyGameObject(towerLeft ? tower : victim);
    }
}

} // namespace unit_damage_end_test
