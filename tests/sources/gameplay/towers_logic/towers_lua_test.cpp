#include "sources/gameplay/towers_logic/towers_lua.h"

#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/fake_battle.h"
#include "tests/support/log_capture.h"

namespace towers_lua_test {

class TowersLuaTest : public test::MapFixture {
protected:
    // A map object with a tower logic of the kind, its script object as the global "object" and
    // the logic as the global "tower".
    template <class T> T* makeTower(const char* name) {
        GameLuaObject* object = map::createGameObject(name);
        object->getGamePosition()->setSize(2);
        object->getGamePosition()->setPosFromCenter({20.0f, 20.0f});
        mObject = object;
        T* tower = object->createUpdateLogic<T>(object->getGamePosition());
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
    EXPECT_EQ(tower->getAttackCycleTime(), 1.0f);
    EXPECT_EQ(tower->getTarget().getTargetType(), 1);
    EXPECT_EQ(log.countOf("refused attack cycle time"), 2u);
}

TEST_F(TowersLuaTest, TheBuildingSideReachesTheScriptObjectThroughProtectedCalls) {
    makeTower<towers_logic::GatlingUpdateLogic>("gatling");
    const int references = luaKiv::getReferenceCount();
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
    ASSERT_TRUE(run("tower:setLightningsDelays(0/0, 1)"));
    EXPECT_FLOAT_EQ(tesla->getChildLightningDelay(), 0.3f);
    towers_logic::PlasmaUpdateLogic* plasma = makeTower<towers_logic::PlasmaUpdateLogic>("plasma");
    ASSERT_TRUE(run("tower:setAppearDelay(2) assert(not tower:hasAppeared()) tower:setAppeared() "
                    "assert(tower:hasAppeared())"));
    EXPECT_TRUE(plasma->hasAppeared());
    mObject->destroyUpdateLogic();
    test::LogCapture log;
    ASSERT_TRUE(run("assert(tower:getDPS() == nil)"));
    EXPECT_EQ(log.countOf("method called without a live object"), 1u);
}

} // namespace towers_lua_test
