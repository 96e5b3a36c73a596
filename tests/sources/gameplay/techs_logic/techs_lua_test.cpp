#include "sources/gameplay/techs_logic/techs_lua.h"
#include "sources/gameplay/update_logic/building_update_logic_lua.h"

#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/fake_battle.h"

namespace techs_lua_test {

class TechsLuaTest : public test::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        techs_logic::TechUpdateLogic::resetUIDs();
    }
    // A map object with a logic of the kind; the logic becomes the global of that name, its
    // script object the global name .. "Object".
    template <class T> T* makeLogic(const char* name, math::Vec2 center) {
        GameLuaObject* object = map::createGameObject(name);
        object->getGamePosition()->setSize(2);
        object->getGamePosition()->setPosFromCenter(center);
        T* logic = object->createUpdateLogic<T>(object->getGamePosition());
        luaKiv::toLua(L(), logic);
        lua_setglobal(L(), name);
        luaKiv::toLua(L(), object->getLuaObj());
        lua_setglobal(L(), (std::string(name) + "Object").c_str());
        return logic;
    }

    test::FakeBattleModel model;
};

TEST_F(TechsLuaTest, AScriptNamesTargetsByTheirObjectsAndEndsTheStrike) {
    model.addBuilding(50, 4);
    makeLogic<BuildingUpdateLogic>("storage", {12.0f, 12.0f})->setBuildingUID(50);
    auto* strike = makeLogic<techs_logic::AirStrikeUpdateLogic>("strike", {10.0f, 10.0f});
    const int references = luaKiv::getReferenceCount();
    ASSERT_TRUE(run(R"(
        hits = {}
        function inflictDamageToDefenser(object, damage) hits[#hits + 1] = {object, damage} end
        strike:setUID(9)
        strike:setLevel(0)
        strike:setState(3, 2, 0)
        strike:addTarget(storageObject)
        strike:addTarget({})
        assert(strike:getTechType() == techs.ttAirStrike)
        assert(strike:getRange() == 3 and strike:getLiveTime() == 2 and strike:getLevel() == 0)
        local c = strike:getCenterPosition()
        assert(c.x == 10 and c.y == 10)
        assert(TechUpdateLogic:hasAliveTech(techs.ttAirStrike))
        assert(not TechUpdateLogic:hasAliveTech(techs.ttFury))
        strike:forceEnd()
        strike:forceEnd()
        assert(#hits == 1 and hits[1][1] == storageObject and hits[1][2] == 0)
    )"));
    EXPECT_EQ(luaKiv::getReferenceCount(), references); // the named objects' references went back
    EXPECT_EQ(strike->getTargets().size(), 1u);
    EXPECT_EQ(strike->getUID(), 9);
}

TEST_F(TechsLuaTest, EveryKindAnswersItsTypeAndOnlyTheStrikesTakeTargets) {
    makeLogic<techs_logic::DurtyBombUpdateLogic>("bomb", {1.0f, 1.0f});
    makeLogic<techs_logic::EarthquakeUpdateLogic>("quake", {1.0f, 1.0f});
    makeLogic<techs_logic::EmpStrikeUpdateLogic>("emp", {1.0f, 1.0f});
    makeLogic<techs_logic::HackingUpdateLogic>("hacking", {1.0f, 1.0f});
    makeLogic<techs_logic::EnergyShieldUpdateLogic>("shield", {1.0f, 1.0f});
    makeLogic<techs_logic::FuryUpdateLogic>("fury", {1.0f, 1.0f});
    makeLogic<techs_logic::KineticArmorUpdateLogic>("armor", {1.0f, 1.0f});
    makeLogic<techs_logic::NanoHealUpdateLogic>("nano", {1.0f, 1.0f});
    makeLogic<techs_logic::TeleportUpdateLogic>("teleport", {1.0f, 1.0f});
    ASSERT_TRUE(run(R"(
        local kinds = {bomb = techs.ttDurtyBomb, quake = techs.ttEarthQuake, emp = techs.ttEMPBlock,
                       hacking = techs.ttHacking, shield = techs.ttEnergyShield, fury = techs.ttFury,
                       armor = techs.ttKineticArmor, nano = techs.ttNanoHeal, teleport = techs.ttTeleport}
        for name, kind in pairs(kinds) do
            assert(_G[name]:getTechType() == kind, name)
            assert((_G[name].addTarget ~= nil) == (kind == techs.ttDurtyBomb or kind == techs.ttEarthQuake or
                   kind == techs.ttEMPBlock or kind == techs.ttHacking), name)
        end
        assert(teleport:isCanPlaceTeleportHere({x = 1, y = 1}, 2) == false)
    )"));
}

} // namespace techs_lua_test
