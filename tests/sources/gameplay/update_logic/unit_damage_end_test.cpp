// A hit whose scripts end the unit it hits (an artifact, a buff or the attacker removing the
// unit's map object): the hit stops there, calls no further script of the unit and touches
// nothing freed; the object goes once the hit is through.
#include "native/lua/call_gate.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "tests/sources/gameplay/map/map_fixture.h"

#include <functional>

namespace unit_damage_end_test {

using test::MapFixture;

class UnitDamageEndTest : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        UnitUpdateLogic::resetUIDs();
        // Every script method the hit may call records itself; the one named in `ending` (on the
        // victim, or "isBuilding" on the attacker) removes the victim's map object first.
        ASSERT_TRUE(run(R"(
ending = ""
function LuaCreateGameObject(typeName, native)
    local object = {native = native}
    setmetatable(object, {__index = function(t, name)
        return function(self, ...)
            journal[#journal + 1] = typeName .. ":" .. name
            if name == ending then victim:removeSelf() end
            return name == "isBuilding" or name == "canDeactivateShield"
        end
    end})
    if typeName == "victim" then victim = native end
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

} // namespace unit_damage_end_test
