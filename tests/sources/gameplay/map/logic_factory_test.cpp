/*
 * Checks how a script gives a map object its logic and receives its building. A script calls a
 * create method on the map object; the new logic is installed there, entered in the registries of
 * its kind and returned to the script as a bound value. The tests run these calls through Lua and
 * compare the value the script holds, the logic the object holds and the registry counts. When a
 * logic is replaced or its object removed, the script's value remains but reads as destroyed. The
 * last tests go the other way and hand a building to the script object as the class of its type.
 */
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/logic_factories.h"
#include "sources/gameplay/map/map_lua.h"

#include <gtest/gtest.h>

#include "native/lua/binding.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameplay/techs_logic/techs_lua.h"
#include "sources/gameplay/towers_logic/towers_lua.h"
#include "sources/gameplay/update_logic/building_update_logic_lua.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/hero_update_logic_lua.h"
#include "sources/gameplay/update_logic/unit_update_logic_lua.h"
#include "sources/gameplay/unitpath/unit_path.h"
#include "sources/gameplay/unitpath/unit_path_lua.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/log_capture.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

namespace logic_factory_test {

// A logic that counts its steps and reads its map object's position.
class ProbeLogic : public UpdateLogic {
public:
    // The position is borrowed from the map object, which also owns the logic once it is
    // installed, so the probe must not be used after that object is gone.
    explicit ProbeLogic(GamePosition* position) : mPosition(position) {}
    // The answer true keeps the object in play, so the remaining steps of the frame still run.
    bool update(float) override {
        ++mSteps;
        return true;
    }
    int getSteps() const { return mSteps; }
    int getSize() const { return mPosition->getSize(); }

private:
    GamePosition* mPosition;
    int mSteps = 0;
};

} // namespace logic_factory_test

// The binding stands at global scope and names the class in full. Scripts can call getSteps and
// getSize on a probe; stepping it is left to the map object.
KIV_LUA_CLASS(logic_factory_test::ProbeLogic, "ProbeLogic");
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(logic_factory_test::ProbeLogic, reportsAndDefers);
KIV_LUA_METHOD(logic_factory_test::ProbeLogic, getSteps, &logic_factory_test::ProbeLogic::getSteps);
KIV_LUA_METHOD(logic_factory_test::ProbeLogic, getSize, &logic_factory_test::ProbeLogic::getSize);

namespace logic_factory_test {

using test::MapFixture;

// createUpdateLogic passes its arguments to the logic's constructor, installs the logic and
// returns it with its own type. A second call replaces the first logic, and a script variable that
// still holds the first must then answer nil instead of reaching a deleted object.
TEST_F(MapFixture, ASecondFactoryCallLeavesTheFirstLogicsScriptValueDestroyed) {
    GameLuaObject* object = map::createGameObject("tower");
    object->getGamePosition()->setSize(3);
    ProbeLogic* first = object->createUpdateLogic<ProbeLogic>(object->getGamePosition());
    EXPECT_EQ(object->getUpdateLogic(), first);
    EXPECT_EQ(first->getLuaObject(), object->getLuaObj());
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, first);
    lua_setglobal(L, "first");
    // 0.05 s is longer than one step of 1/30 s and makes two, the full one and the remainder,
    // hence the 2 that the script expects.
    object->update(0.05f);
    ASSERT_TRUE(run("assert(first:getSteps() == 2 and first:getSize() == 3)"));

    // The new probe starts at 0 steps, which tells it apart from the first with its 2.
    ProbeLogic* second = object->createUpdateLogic<ProbeLogic>(object->getGamePosition());
    luaKiv::toLua(L, second);
    lua_setglobal(L, "second");
    test::LogCapture log;
    ASSERT_TRUE(run(R"(
        assert(first:getSteps() == nil)
        assert(second:getSteps() == 0 and second:getSize() == 3)
    )"));
    // The one refused call gives one line; the calls on the living second probe add none.
    EXPECT_EQ(log.countOf("luaL_ProbeLogic method called without a live object"), 1u);
    // The map object's removal takes its logic's script value with it.
    object->removeSelf();
    ASSERT_TRUE(run("assert(second:getSteps() == nil)"));
}

using gameAPI::Building;
using techs_logic::TechUpdateLogic;
using towers_logic::TowerLogicBase;

// Script objects that keep what "setStarbaseObjectAPI" gave them (api) and count the calls.
constexpr const char* kApiScript = R"(
local make = LuaCreateGameObject
function LuaCreateGameObject(typeName, native)
    local object = make(typeName, native)
    object.apiCalls = 0
    object.setStarbaseObjectAPI = function(self, api)
        self.apiCalls = self.apiCalls + 1
        self.api = api
    end
    return object
end
)";

class LogicFactoryTest : public test::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        // The numbering belongs to the class and not to an object, so it would carry over from one
        // test to the next.
        TechUpdateLogic::resetUIDs();
        // Has to come after MapFixture::SetUp, whose Lua state and creation function it wraps, and
        // before the first map object is made: an object made earlier would lack apiCalls and
        // setStarbaseObjectAPI.
        ASSERT_TRUE(run(kApiScript));
    }

    // A map object of size 2 centred on (20, 20), as the global "native".
    GameLuaObject* makeObject(const char* typeName) {
        // The global "native" is overwritten by each call, so a script means the object made last.
        // A test that makes several has to run its script before the next makeObject.
        GameLuaObject* object = map::createGameObject(typeName);
        object->getGamePosition()->setSize(2);
        // Technologies are expected to report this centre as theirs. The corner differs from it,
        // at (19.5, 19.5) for size 2, so a mix-up of the two would show.
        object->getGamePosition()->setPosFromCenter({20.0f, 20.0f});
        luaKiv::toLua(L(), object);
        lua_setglobal(L(), "native");
        return object;
    }

    // Pushes a field of the object's script object.
    static void pushScriptField(GameLuaObject* object, const char* field) {
        // The script object is pushed, then its field, then the object is taken out from beneath.
        // The stack ends one value higher, with nil for a field that is not set, and the caller
        // has to pop it.
        lua_rawgeti(L(), LUA_REGISTRYINDEX, object->getLuaObj().ref);
        lua_getfield(L(), -1, field);
        lua_remove(L(), -2);
    }
    // The class name of the userdata on top of the stack ("nil" for nil); pops it.
    static std::string popClassName(void** object = nullptr) {
        // A value whose C++ object is gone still gives its class name, while container->get()
        // gives null. The out parameter is written for a bound userdata alone, so callers that
        // read it set a start value.
        std::string name = lua_isnil(L(), -1) ? "nil" : "not a bound userdata";
        if (const luaKiv::LuaPtrContainer* container = luaKiv::toContainer(L(), -1)) {
            name = container->type->name;
            if (object) *object = container->get();
        }
        // Popped last, because the collector may free the userdata once it is off the stack. The
        // name is a copy by then and stays valid.
        lua_pop(L(), 1);
        return name;
    }
};

// A building of any type number, of no kind's class.
class KindlessBuilding : public Building {
public:
    // Derives straight from Building, so a cast to a class such as GattlingTower fails whatever
    // type number is reported.
    explicit KindlessBuilding(int type) : Building(7, nullptr), mType(type) {}
    // The cast lets numbers outside the enumeration through, such as the -1 and 1000 used further
    // down.
    BuildingType getBuildingType() const override { return BuildingType(mType); }

private:
    int mType;
};

// The counts are changes in a registry, not totals. A tower enters two registries and reads 1, 1,
// 0; a technology reads 0, 0, 1; the timed events updater enters none of the three.
struct FactoryCase {
    const char* method;
    const char* className;
    UpdateLogic::LogicType logicType;
    int techType;  // -1: not a technology
    int buildings; // registry entries added: buildings, towers, technologies
    int towers;
    int techs;
};

// The walkers take the script's path and hold it only while it lives; a unit may stay out of the
// registry, a drone always does, a hero is a registered unit.
TEST_F(LogicFactoryTest, WalkersTakeTheScriptsPathAndForgetItWhenItGoes) {
    // A drone reports the kind ltUnit like a unit does, so the class name is needed to tell it
    // from a unit that stays unregistered.
    const struct {
        const char* call;
        const char* className;
        UpdateLogic::LogicType logicType;
        int registered; // unit registry entries added
    } cases[] = {
        {"createUnitUpdateLogic(path, true)", "UnitUpdateLogic", UpdateLogic::ltUnit, 1},
        {"createUnitUpdateLogic(path, false)", "UnitUpdateLogic", UpdateLogic::ltUnit, 0},
        {"createDronUpdateLogic(path)", "DronUpdateLogic", UpdateLogic::ltUnit, 0},
        {"createHeroUpdateLogic(path)", "HeroUpdateLogic", UpdateLogic::ltHero, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Later counts are compared with this one, so entries that were there before do not
        // disturb the result.
        const int units = UnitTarget::getUnitsCount();
        GameLuaObject* object = makeObject("walker");
        // The logic borrows the path and does not own it: it is deleted by hand below while the
        // logic is still installed.
        auto* path = new Path(math::Vec2(20.0f, 20.0f), 1.0f, 1, 0, object);
        luaKiv::toLua(L(), path);
        lua_setglobal(L(), "path");
        const std::string call = std::string("return native:") + c.call;
        // The "return" leaves the new logic on the Lua stack, where popClassName reads and removes
        // it. After an error the message lies there instead and is printed.
        ASSERT_EQ(luaL_dostring(L(), call.c_str()), 0) << lua_tostring(L(), -1);
        EXPECT_EQ(popClassName(), c.className);
        // Drone and hero logics pass this cast as well, so one set of path checks serves all four
        // rows.
        auto* unit = dynamic_cast<UnitUpdateLogic*>(object->getUpdateLogic());
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->getType(), c.logicType);
        EXPECT_EQ(UnitTarget::getUnitsCount() - units, c.registered);
        EXPECT_EQ(unit->getPath(), path);
        delete path; // as the script's destroy does
        // The path's deletion clears the logic's pointer. Without that, the update on the next
        // line would read freed memory.
        EXPECT_EQ(unit->getPath(), nullptr);
        unit->update(1.0f / 30.0f); // walks no freed path
        // Destroying the object deletes its logic, which takes its entry out of the unit registry.
        map::destroyGameObject(object);
        EXPECT_EQ(UnitTarget::getUnitsCount(), units);
    }
    // The hero pad takes no path and is of the building kind, so it does not fit the table above.
    GameLuaObject* pad = makeObject("hero_pad");
    ASSERT_EQ(luaL_dostring(L(), "return native:createHeropadUpdateLogic()"), 0) << lua_tostring(L(), -1);
    EXPECT_EQ(popClassName(), "HeropadUpdateLogic");
    EXPECT_EQ(pad->getUpdateLogic()->getType(), UpdateLogic::ltBuilding);
    map::destroyGameObject(pad);
}

TEST_F(LogicFactoryTest, EachFactoryInstallsTheLogicOfItsKindOnTheObjectsPosition) {
    const FactoryCase cases[] = {
        {"createBuildingUpdateLogic", "BuildingUpdateLogic", UpdateLogic::ltBuilding, -1, 1, 0, 0},
        {"createGatlingUpdateLogic", "GatlingUpdateLogic", UpdateLogic::ltBuilding, -1, 1, 1, 0},
        {"createRocketLauncherUpdateLogic", "RocketLauncherUpdateLogic", UpdateLogic::ltBuilding, -1, 1, 1,
         0},
        {"createPlasmaUpdateLogic", "PlasmaUpdateLogic", UpdateLogic::ltBuilding, -1, 1, 1, 0},
        {"createAntiAirUpdateLogic", "AntiAirUpdateLogic", UpdateLogic::ltBuilding, -1, 1, 1, 0},
        {"createMultiRocketUpdateLogic", "MultiRocketUpdateLogic", UpdateLogic::ltBuilding, -1, 1, 1, 0},
        {"createTeslaUpdateLogic", "TeslaUpdateLogic", UpdateLogic::ltBuilding, -1, 1, 1, 0},
        {"createAirStrikeUpdateLogic", "AirStrikeUpdateLogic", UpdateLogic::ltTech,
         TechUpdateLogic::ttAirStrike, 0, 0, 1},
        {"createDurtyBombUpdateLogic", "DurtyBombUpdateLogic", UpdateLogic::ltTech,
         TechUpdateLogic::ttDurtyBomb, 0, 0, 1},
        {"createEarthquakeUpdateLogic", "EarthquakeUpdateLogic", UpdateLogic::ltTech,
         TechUpdateLogic::ttEarthQuake, 0, 0, 1},
        {"createEmpStrikeUpdateLogic", "EmpStrikeUpdateLogic", UpdateLogic::ltTech,
         TechUpdateLogic::ttEMPBlock, 0, 0, 1},
        {"createHackingUpdateLogic", "HackingUpdateLogic", UpdateLogic::ltTech, TechUpdateLogic::ttHacking, 0,
         0, 1},
        {"createEnergyShieldUpdateLogic", "EnergyShieldUpdateLogic", UpdateLogic::ltTech,
         TechUpdateLogic::ttEnergyShield, 0, 0, 1},
        {"createFuryUpdateLogic", "FuryUpdateLogic", UpdateLogic::ltTech, TechUpdateLogic::ttFury, 0, 0, 1},
        {"createKineticArmorUpdateLogic", "KineticArmorUpdateLogic", UpdateLogic::ltTech,
         TechUpdateLogic::ttKineticArmor, 0, 0, 1},
        {"createNanoHealUpdateLogic", "NanoHealUpdateLogic", UpdateLogic::ltTech, TechUpdateLogic::ttNanoHeal,
         0, 0, 1},
        {"createTeleportUpdateLogic", "TeleportUpdateLogic", UpdateLogic::ltTech, TechUpdateLogic::ttTeleport,
         0, 0, 1},
        {"createTimedEventsUpdater", "TimedEventsUpdater", UpdateLogic::ltOther, -1, 0, 0, 0},
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.method);
        const int buildings = BuildingUpdateLogic::getBuildingsCount();
        const int towers = TowerLogicBase::getTowersCount();
        const int techs = TechUpdateLogic::getTechsCount();
        GameLuaObject* object = makeObject(c.method);
        // For the first row this runs "return native:createBuildingUpdateLogic()".
        const std::string call = std::string("return native:") + c.method + "()";
        ASSERT_EQ(luaL_dostring(L(), call.c_str()), 0) << lua_tostring(L(), -1);
        void* pushed = nullptr;
        EXPECT_EQ(popClassName(&pushed), c.className);
        UpdateLogic* logic = object->getUpdateLogic();
        ASSERT_NE(logic, nullptr);
        // dynamic_cast to void* gives the start of the complete object. An UpdateLogic pointer may
        // point further in when a class has several bases, so comparing it directly could fail for
        // one and the same logic.
        EXPECT_EQ(pushed, dynamic_cast<void*>(logic)); // the script holds the installed logic
        EXPECT_EQ(logic->getType(), c.logicType);
        EXPECT_EQ(logic->getLuaObject(), object->getLuaObj());
        EXPECT_EQ(BuildingUpdateLogic::getBuildingsCount() - buildings, c.buildings);
        EXPECT_EQ(TowerLogicBase::getTowersCount() - towers, c.towers);
        EXPECT_EQ(TechUpdateLogic::getTechsCount() - techs, c.techs);
        // The pointers must be equal: the logic refers to the object's own position, not to a
        // copy, and so sees every later move or change of size.
        if (auto* building = dynamic_cast<BuildingUpdateLogic*>(logic)) {
            EXPECT_EQ(building->getGamePosition(), object->getGamePosition());
        }
        if (auto* tech = dynamic_cast<TechUpdateLogic*>(logic)) {
            EXPECT_EQ(tech->getTechType(), c.techType);
            EXPECT_EQ(tech->getCenterPosition().x, 20.0f);
            EXPECT_EQ(tech->getCenterPosition().y, 20.0f);
        }
        // The object goes with its logic: the registries are as before.
        map::destroyGameObject(object);
        EXPECT_EQ(BuildingUpdateLogic::getBuildingsCount(), buildings);
        EXPECT_EQ(TowerLogicBase::getTowersCount(), towers);
        EXPECT_EQ(TechUpdateLogic::getTechsCount(), techs);
    }
    EXPECT_EQ(mAsserts->count(), 0u);
}

TEST_F(LogicFactoryTest, AFactoryNeedsALiveMapObjectAndIgnoresExtraArguments) {
    GameLuaObject* object = makeObject("factories");
    // The factories are found by name in the class table, so an added create method is tried
    // without a change here. The class table, another class's object and a number must raise an
    // error, which pcall catches. On the live object the walker factories get a NaN where a path
    // belongs and must still return a logic.
    ASSERT_TRUE(run(R"(
        local position = native:getGamePosition()
        count = 0
        for name, row in pairs(GameLuaObject) do
            if type(row) == "function" and name:find("^create") then
                count = count + 1
                assert(not pcall(row, GameLuaObject), name .. " on the class table")
                assert(not pcall(row, position), name .. " on another class's object")
                assert(not pcall(row, 5), name .. " on a number")
                local logic = row(native, 0/0, {}, "text", position)
                assert(type(logic) == "userdata", name .. " with extra arguments")
            end
        end
        native:createFuryUpdateLogic()
    )"));
    lua_getglobal(L(), "count");
    EXPECT_GE(lua_tointeger(L(), -1), 18); // the manifest test checks the exact rows
    lua_pop(L(), 1);
    // Each logic replaced the one before: only the last is registered.
    EXPECT_EQ(BuildingUpdateLogic::getBuildingsCount(), 0);
    EXPECT_EQ(TowerLogicBase::getTowersCount(), 0);
    // pairs visits the table in no fixed order, so the loop could end on a logic of any kind. The
    // createFuryUpdateLogic call after it settles the counts at one technology, no building and no
    // tower.
    EXPECT_EQ(TechUpdateLogic::getTechsCount(), 1);
    // A removed map object's value refuses the factories.
    object->removeSelf();
    test::LogCapture log;
    // A removed object is treated differently from a wrong argument: the call returns nil and logs
    // a line instead of raising an error, so the script runs on.
    ASSERT_TRUE(run("assert(native:createGatlingUpdateLogic() == nil)"));
    EXPECT_EQ(log.countOf("luaL_GameLuaObject method called without a live object"), 1u);
}

// The fields a new logic starts with, as text. Allocations under the address sanitizer start
// filled with non-zero bytes, so a field left without a start value shows here.
std::string startState(UpdateLogic* logic) {
    // Stays empty for a logic with nothing of its own to show, such as the Gatling tower or the
    // kinetic armor; the part common to its kind then stands alone.
    char text[256] = "";
    // The first cast that fits fills the text. Air strike, durty bomb and earthquake have no cast
    // of their own and meet at StrikeTechLogic, the last in the chain.
    if (auto* tesla = dynamic_cast<towers_logic::TeslaUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "child delay %g, extra range %g",
                      double(tesla->getChildLightningDelay()), double(tesla->getAdditionalAttackRange()));
    else if (auto* multi = dynamic_cast<towers_logic::MultiRocketUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "state %d", multi->getPrepareForAttackState());
    else if (auto* plasma = dynamic_cast<towers_logic::PlasmaUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "appearing %d, appeared %d", plasma->isAppearing(),
                      plasma->hasAppeared());
    else if (auto* antiAir = dynamic_cast<towers_logic::AntiAirUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "launch delay %g", double(antiAir->getLaunchDelay()));
    else if (auto* fury = dynamic_cast<techs_logic::FuryUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "dps %g", double(fury->getDps()));
    else if (auto* shield = dynamic_cast<techs_logic::EnergyShieldUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "capacity %d", shield->getCapacity());
    else if (auto* heal = dynamic_cast<techs_logic::NanoHealUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "hps %g", double(heal->getHps()));
    else if (auto* teleport = dynamic_cast<techs_logic::TeleportUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "capacity %d, left %d, open %d", teleport->getCapacity(),
                      teleport->getCapacityLeft(), teleport->isOpen());
    else if (auto* hacking = dynamic_cast<techs_logic::HackingUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "performance %g", double(hacking->getPerformance()));
    else if (auto* emp = dynamic_cast<techs_logic::EmpStrikeUpdateLogic*>(logic))
        std::snprintf(text, sizeof text, "damage %g, ticks %d", double(emp->getDamage()), emp->getTicks());
    else if (auto* strike = dynamic_cast<techs_logic::StrikeTechLogic*>(logic))
        std::snprintf(text, sizeof text, "damage %g, rates %g %g", double(strike->getDamage()),
                      double(strike->getRate(0)), double(strike->getRate(1)));
    std::string state = text;
    // Adds the part common to the kind in front. Towers are tried before buildings because they
    // count as buildings in the registry too, and the first match decides whether the tower line
    // or the uid line is printed.
    if (auto* tower = dynamic_cast<TowerLogicBase*>(logic)) {
        char common[160];
        std::snprintf(common, sizeof common,
                      "dps %g, cycle %g, reload %g, hits %d, shots %d, bullets %d, tower %d",
                      double(tower->getDPS()), double(tower->getAttackCycleTime()),
                      double(tower->getReloadTime()), tower->getTargetsHit(), tower->getShotsFired(),
                      tower->getBulletsCount(), tower->getBaseTowerUid());
        // For a Tesla tower the parts join as "dps 0, ... tower -1; child delay 1, extra range 1".
        // With an empty state the separator is left out.
        state = std::string(common) + (state.empty() ? "" : "; " + state);
    } else if (auto* tech = dynamic_cast<TechUpdateLogic*>(logic)) {
        char common[160];
        std::snprintf(common, sizeof common, "live %g, range %g, value %g, level %d, module %d",
                      double(tech->getLiveTime()), double(tech->getRange()), double(tech->getValue()),
                      tech->getLevel(), tech->getModule().present);
        state = std::string(common) + (state.empty() ? "" : "; " + state);
    } else if (auto* building = dynamic_cast<BuildingUpdateLogic*>(logic)) {
        char common[160];
        std::snprintf(common, sizeof common, "uid %d, attached %d, artifacts %d", building->getBuildingUID(),
                      building->hasGameAPIBuilding(), building->areArtifactsEnabled());
        // None of the casts above names the plain building logic, so its state is still empty here
        // and nothing is lost by the assignment.
        state = common;
    }
    // A logic that is neither tower, technology nor building gives an empty string, as the row for
    // createTimedEventsUpdater expects.
    return state;
}

TEST_F(LogicFactoryTest, AFactoryLogicStartsFromItsFieldsStartValues) {
    // Some start values are not zero: the cycle time is 1, and the tower uid and the technology
    // level are -1. Clearing a logic's memory to zero would therefore not give the same state.
    const char* kTower = "dps 0, cycle 1, reload 0, hits 0, shots 0, bullets 0, tower -1";
    const char* kTech = "live 0, range 0, value 0, level -1, module 0";
    const struct {
        const char* method;
        std::string state;
    } cases[] = {
        {"createBuildingUpdateLogic", "uid 0, attached 0, artifacts 0"},
        {"createGatlingUpdateLogic", kTower},
        {"createRocketLauncherUpdateLogic", kTower},
        {"createPlasmaUpdateLogic", std::string(kTower) + "; appearing 0, appeared 1"},
        {"createAntiAirUpdateLogic", std::string(kTower) + "; launch delay 0"},
        {"createMultiRocketUpdateLogic", std::string(kTower) + "; state 0"},
        {"createTeslaUpdateLogic", std::string(kTower) + "; child delay 1, extra range 1"},
        {"createAirStrikeUpdateLogic", std::string(kTech) + "; damage 0, rates 0 0"},
        {"createDurtyBombUpdateLogic", std::string(kTech) + "; damage 0, rates 0 0"},
        {"createEarthquakeUpdateLogic", std::string(kTech) + "; damage 0, rates 0 0"},
        {"createEmpStrikeUpdateLogic", std::string(kTech) + "; damage 0, ticks 0"},
        {"createHackingUpdateLogic", std::string(kTech) + "; performance 0"},
        {"createEnergyShieldUpdateLogic", std::string(kTech) + "; capacity 0"},
        {"createFuryUpdateLogic", std::string(kTech) + "; dps 0"},
        {"createKineticArmorUpdateLogic", kTech},
        {"createNanoHealUpdateLogic", std::string(kTech) + "; hps 0"},
        {"createTeleportUpdateLogic", std::string(kTech) + "; capacity 1, left 0, open 0"},
        {"createTimedEventsUpdater", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        GameLuaObject* object = makeObject(c.method);
        const std::string call = std::string("native:") + c.method + "()";
        ASSERT_TRUE(run(call.c_str()));
        // Read straight after creation, with no update in between, so no step can have changed a
        // field.
        EXPECT_EQ(startState(object->getUpdateLogic()), c.state);
    }
}

// The first pair uses the same class twice. The old value must be refused even though its
// successor is a Gatling logic too, so the check has to go by the object and not by the class.
TEST_F(LogicFactoryTest, AReplacedLogicsScriptValueIsRefused) {
    // Each pair: the first logic, then the one that replaces it on the same object.
    const struct {
        const char* first;
        const char* probe; // a method of the first logic's class that answers a value
        const char* second;
    } cases[] = {
        {"createGatlingUpdateLogic", "getDPS", "createGatlingUpdateLogic"},
        {"createBuildingUpdateLogic", "hasAppeared", "createTeslaUpdateLogic"},
        {"createAirStrikeUpdateLogic", "getTechType", "createFuryUpdateLogic"},
        {"createTeleportUpdateLogic", "getCenterPosition", "createTimedEventsUpdater"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        GameLuaObject* object = makeObject(c.first);
        // The probe is called on both sides of the replacement. Its first answer must not be nil,
        // or the nil of the second call would prove nothing.
        const std::string script =
            std::string("first = native:") + c.first + "()\n" + "assert(first:" + c.probe + "() ~= nil)\n" +
            "second = native:" + c.second + "()\n" + "assert(first:" + c.probe + "() == nil)\n";
        test::LogCapture log;
        ASSERT_TRUE(run(script.c_str()));
        // Counts the call made after the replacement; the one before it must log nothing.
        EXPECT_EQ(log.countOf("method called without a live object"), 1u);
        lua_getglobal(L(), "second");
        void* second = nullptr;
        popClassName(&second);
        // The variable "second" has to hold the very logic that is now installed, not merely one
        // of the right class.
        EXPECT_EQ(second, dynamic_cast<void*>(object->getUpdateLogic()));
        map::destroyGameObject(object);
    }
}

// The script's update runs during the object's step and replaces the logic that is being stepped.
// That logic has to outlive the step it is in and is deleted afterwards, while the new one is
// installed at once and returned to the script.
TEST_F(LogicFactoryTest, ALogicReplacedInsideItsOwnStepGoesAfterTheStep) {
    GameLuaObject* object = makeObject("updater");
    ASSERT_TRUE(run(R"(
        updater = native:createTimedEventsUpdater()
        local script = native:getLuaObj()
        script.update = function(self, dt)
            tower = self.native:createGatlingUpdateLogic()
            return true
        end
    )"));
    // A frame of one step is passed on whole, so there is no remainder that would run the script's
    // update again and make a second tower logic.
    EXPECT_TRUE(object->update(GameLuaObject::kStep));
    lua_getglobal(L(), "updater");
    // Points at itself so that it does not start as null: the null expected below must have been
    // written by popClassName.
    void* updater = &updater;
    EXPECT_EQ(popClassName(&updater), "TimedEventsUpdater");
    EXPECT_EQ(updater, nullptr); // the script's value of the replaced logic reads as destroyed
    // The logic made inside the step must still be alive after it, so the call answers its start
    // value 0 and not nil.
    ASSERT_TRUE(run("assert(tower:getDPS() == 0)"));
    lua_getglobal(L(), "tower");
    void* tower = nullptr;
    EXPECT_EQ(popClassName(&tower), "GatlingUpdateLogic");
    EXPECT_EQ(tower, dynamic_cast<void*>(object->getUpdateLogic()));
    EXPECT_EQ(object->getUpdateLogic()->getLuaObject(), object->getLuaObj());
}

struct ApiCase {
    int type;
    const char* className; // the class the script object receives the building as
};

// Creates a building of each listed type, hands it over and reads back what arrived. Most _am
// types share the class of their plain type, as btTitanMine_am does with TitanMine;
// btGenerator_TT_am and btGenerator_TE_am have classes of their own.
TEST_F(LogicFactoryTest, ABuildingReachesItsScriptObjectAsTheClassOfItsType) {
    const ApiCase cases[] = {
        {Building::btHeadquarters, "Headquarters"},
        {Building::btDronPod, "DronPod"},
        {Building::btTitanMine, "TitanMine"},
        {Building::btEnergyGenerator, "EnergyGenerator"},
        {Building::btAtomicCavalry, "AtomicCavalry"},
        {Building::btTitanStorage, "TitanStorage"},
        {Building::btEnergyStorage, "EnergyStorage"},
        {Building::btShellSquadron, "ShellSquadron"},
        {Building::btCommandCenter, "CommandCenter"},
        {Building::btStarPort, "StarPort"},
        {Building::btAcademy, "Academy"},
        {Building::btMachineShop, "MachineShop"},
        {Building::btHeavyVehicleFactory, "HeavyVehicleFactory"},
        {Building::btCorporateHQ, "CorporateHQ"},
        {Building::btGattlingTower, "GattlingTower"},
        {Building::btRocketLauncher, "RocketLauncher"},
        {Building::btMultiRocket, "MultiRocket"},
        {Building::btAntiAircraftTower, "AntiAircraftTower"},
        {Building::btTeslaTower, "TeslaTower"},
        {Building::btPlasmaTower, "PlasmaTower"},
        {Building::btWall, "Wall"},
        {Building::btTechForceZeta, "TechForceZeta"},
        {Building::btTitanMine_am, "TitanMine"},
        {Building::btEnergyGenerator_am, "EnergyGenerator"},
        {Building::btGattlingTower_am, "GattlingTower"},
        {Building::btRocketLauncher_am, "RocketLauncher"},
        {Building::btMultiRocket_am, "MultiRocket"},
        {Building::btAntiAircraftTower_am, "AntiAircraftTower"},
        {Building::btTeslaTower_am, "TeslaTower"},
        {Building::btPlasmaTower_am, "PlasmaTower"},
        {Building::btAmplifyingTower, "AmplifyingTower"},
        {Building::btHelicopterPlatform, "HelicopterPlatform"},
        {Building::btTechCenter, "TechCenter"},
        {Building::btHeroPad, "HeroPad"},
        {Building::btGenerator_TT_am, "SpaceAntimatterTitanGenerator"},
        {Building::btAntimatterStorage, "AntimatterStorage"},
        {Building::btSpaceAcademy, "SpaceAcademy"},
        {Building::btSpaceAntiAircraftTower, "SpaceAntiAircraftTower"},
        {Building::btSpaceCommandCenter, "SpaceCommandCenter"},
        {Building::btSpaceDronPod, "SpaceDronPod"},
        {Building::btSpaceGattlingTower, "SpaceGattlingTower"},
        {Building::btSpaceHeadquarters, "SpaceHeadquarters"},
        {Building::btSpaceHeavyVehicleFactory, "SpaceHeavyVehicleFactory"},
        {Building::btSpaceMachineShop, "SpaceMachineShop"},
        {Building::btSpaceMultiRocket, "SpaceMultiRocket"},
        {Building::btSpacePlasmaTower, "SpacePlasmaTower"},
        {Building::btSpaceRocketLauncher, "SpaceRocketLauncher"},
        {Building::btSpaceTechCenter, "SpaceTechCenter"},
        {Building::btSpaceTeslaTower, "SpaceTeslaTower"},
        {Building::btSpaceWall, "SpaceWall"},
        {Building::btSpaceHeroPad, "SpaceHeroPad"},
        {Building::btGenerator_TE_am, "SpaceAntimatterEnergyGenerator"},
        {Building::btSpacePlatform, "SpacePlatform"},
        {Building::btSpaceAmplifyingTower, "SpaceAmplifyingTower"},
    };
    // A building type added to the enumeration raises numBuildingTypes and fails this check until
    // it has a row here. The three left out are btScienceFacility, btExperimentalLab and
    // btSpaceShuttle, which the next test uses. The check compares sizes, so it would not notice a
    // row entered twice.
    EXPECT_EQ(std::size(cases), size_t(Building::numBuildingTypes) - 3); // all but the three without a class
    for (const ApiCase& c : cases) {
        SCOPED_TRACE(c.className);
        // Declared ahead of the map object and released at the end of the pass, after
        // destroyGameObject, so the building outlives the script object that received it.
        const gameAPI::ObjectPtr<Building> building(Building::createByType(c.type, 1, nullptr));
        ASSERT_NE(building, nullptr);
        GameLuaObject* object = makeObject(c.className);
        mAsserts->clear(); // a building without a star base reports its own
        map::setBuildingAPI(object, building.get());
        EXPECT_EQ(mAsserts->count(), 0u);
        // The script has been called by the time setBuildingAPI returns, and exactly once.
        pushScriptField(object, "apiCalls");
        EXPECT_EQ(lua_tointeger(L(), -1), 1);
        lua_pop(L(), 1);
        pushScriptField(object, "api");
        void* api = nullptr;
        EXPECT_EQ(popClassName(&api), c.className);
        // The class name alone would not show that this building arrived and not another of its
        // class, so the addresses of the complete objects are compared.
        EXPECT_EQ(api, dynamic_cast<void*>(building.get()));
        map::destroyGameObject(object);
    }
}

// There are two outcomes. A type number without a class trips an assertion and the script is not
// called. A known type on an object that is not of its class trips none, and the script is called
// with nil.
TEST_F(LogicFactoryTest, ABuildingWithoutAClassOfItsTypeIsNotHandedOver) {
    const struct {
        int type;
        bool reported; // "Unknown building type!"; otherwise the script object gets nil
    } cases[] = {
        {Building::btScienceFacility, true}, {Building::btExperimentalLab, true},
        {Building::btSpaceShuttle, true},    {-1, true},
        {Building::numBuildingTypes, true},  {1000, true},
        {Building::btGattlingTower, false}, // claims a type whose class it is not of
        {Building::btSpacePlatform, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        KindlessBuilding building(c.type);
        GameLuaObject* object = makeObject("kindless");
        mAsserts->clear();
        map::setBuildingAPI(object, &building);
        // The first check looks for the message, the second makes sure that no other assertion
        // came with it.
        EXPECT_EQ(mAsserts->has("!\"Unknown building type!\""), c.reported);
        EXPECT_EQ(mAsserts->count(), c.reported ? 1u : 0u);
        pushScriptField(object, "apiCalls");
        // The api field reads nil in both outcomes, either not set or set to nil, so the number of
        // calls is what tells them apart.
        EXPECT_EQ(lua_tointeger(L(), -1), c.reported ? 0 : 1);
        lua_pop(L(), 1);
        pushScriptField(object, "api");
        EXPECT_EQ(popClassName(), "nil");
        map::destroyGameObject(object);
    }
    // A null object or building is logged and reaches no script.
    test::LogCapture log;
    KindlessBuilding wall(Building::btWall);
    GameLuaObject* object = makeObject("none");
    mAsserts->clear();
    // Each argument is null once. Both calls return after logging their line, without an
    // assertion, and the script object's count stays at 0.
    map::setBuildingAPI(object, nullptr);
    map::setBuildingAPI(nullptr, &wall);
    EXPECT_EQ(log.countOf("map::setBuildingAPI: no building"), 1u);
    EXPECT_EQ(log.countOf("map::setBuildingAPI: no map object"), 1u);
    pushScriptField(object, "apiCalls");
    EXPECT_EQ(lua_tointeger(L(), -1), 0);
    lua_pop(L(), 1);
    EXPECT_EQ(mAsserts->count(), 0u);
}

} // namespace logic_factory_test
