// The map object's battle-logic factories and its binding to its star-base object, with their
// script rows.
#include "sources/gameplay/map/logic_factories.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/lua/luakivprivate.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/gameplay/techs_logic/techs_lua.h"
#include "sources/gameplay/towers_logic/towers_lua.h"
#include "sources/gameplay/update_logic/building_update_logic_lua.h"
#include "sources/gameplay/update_logic/dron_update_logic.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/hero_update_logic_lua.h"
#include "sources/gameplay/update_logic/heropad_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic_lua.h"
#include "sources/gameplay/unitpath/unit_path_lua.h"

#include <iterator>

// Builds the battle logics of map objects and hands star-base buildings to their script objects.
// Each factory forwards its arguments through createUpdateLogic to the constructor of one logic
// class, and setUpdateLogic then puts the result in the object's single logic slot, so a second
// factory call on the same object replaces the first logic. The building path starts in
// setBuildingAPI: the type number indexes kApiRows, the row's giveAs casts the building to its
// concrete class, and the matching setAPI overload passes it through giveAPI to the script. The
// rows at the end register the factories for scripts.
BuildingUpdateLogic* GameLuaObject::createBuildingUpdateLogic() {
    // The logic gets the address of the member, not a copy of the coordinates, so reads through it
    // see later moves and size changes. The address stays put because GameLuaObject can be neither
    // copied nor assigned.
    return createUpdateLogic<BuildingUpdateLogic>(&mPosition);
}

// The tower factories differ from each other in the class they name. The returned pointer is a
// borrowed one: the map object deletes the logic, so a caller must not, and must not keep it past
// the next factory call on the same object.
towers_logic::GatlingUpdateLogic* GameLuaObject::createGatlingUpdateLogic() {
    return createUpdateLogic<towers_logic::GatlingUpdateLogic>(&mPosition);
}

towers_logic::RocketLauncherUpdateLogic* GameLuaObject::createRocketLauncherUpdateLogic() {
    return createUpdateLogic<towers_logic::RocketLauncherUpdateLogic>(&mPosition);
}

towers_logic::PlasmaUpdateLogic* GameLuaObject::createPlasmaUpdateLogic() {
    return createUpdateLogic<towers_logic::PlasmaUpdateLogic>(&mPosition);
}

towers_logic::AntiAirUpdateLogic* GameLuaObject::createAntiAirUpdateLogic() {
    return createUpdateLogic<towers_logic::AntiAirUpdateLogic>(&mPosition);
}

towers_logic::MultiRocketUpdateLogic* GameLuaObject::createMultiRocketUpdateLogic() {
    return createUpdateLogic<towers_logic::MultiRocketUpdateLogic>(&mPosition);
}

towers_logic::TeslaUpdateLogic* GameLuaObject::createTeslaUpdateLogic() {
    return createUpdateLogic<towers_logic::TeslaUpdateLogic>(&mPosition);
}

// Technique logics go into the same mUpdateLogic slot as building and tower logics. An object
// therefore cannot run a strike beside a tower logic; the strike needs a map object of its own.
techs_logic::AirStrikeUpdateLogic* GameLuaObject::createAirStrikeUpdateLogic() {
    return createUpdateLogic<techs_logic::AirStrikeUpdateLogic>(&mPosition);
}

techs_logic::DurtyBombUpdateLogic* GameLuaObject::createDurtyBombUpdateLogic() {
    return createUpdateLogic<techs_logic::DurtyBombUpdateLogic>(&mPosition);
}

techs_logic::EarthquakeUpdateLogic* GameLuaObject::createEarthquakeUpdateLogic() {
    return createUpdateLogic<techs_logic::EarthquakeUpdateLogic>(&mPosition);
}

techs_logic::EmpStrikeUpdateLogic* GameLuaObject::createEmpStrikeUpdateLogic() {
    return createUpdateLogic<techs_logic::EmpStrikeUpdateLogic>(&mPosition);
}

techs_logic::HackingUpdateLogic* GameLuaObject::createHackingUpdateLogic() {
    return createUpdateLogic<techs_logic::HackingUpdateLogic>(&mPosition);
}

techs_logic::EnergyShieldUpdateLogic* GameLuaObject::createEnergyShieldUpdateLogic() {
    return createUpdateLogic<techs_logic::EnergyShieldUpdateLogic>(&mPosition);
}

techs_logic::FuryUpdateLogic* GameLuaObject::createFuryUpdateLogic() {
    return createUpdateLogic<techs_logic::FuryUpdateLogic>(&mPosition);
}

techs_logic::KineticArmorUpdateLogic* GameLuaObject::createKineticArmorUpdateLogic() {
    return createUpdateLogic<techs_logic::KineticArmorUpdateLogic>(&mPosition);
}

techs_logic::NanoHealUpdateLogic* GameLuaObject::createNanoHealUpdateLogic() {
    return createUpdateLogic<techs_logic::NanoHealUpdateLogic>(&mPosition);
}

techs_logic::TeleportUpdateLogic* GameLuaObject::createTeleportUpdateLogic() {
    return createUpdateLogic<techs_logic::TeleportUpdateLogic>(&mPosition);
}

TimedEventsUpdater* GameLuaObject::createTimedEventsUpdater() {
    // With no arguments the pack is empty and createUpdateLogic runs new TimedEventsUpdater(). It
    // still takes the one logic slot and displaces whatever was installed.
    return createUpdateLogic<TimedEventsUpdater>();
}

// Both arguments go straight to the constructor. A null path is not filtered here, so the
// constructor has to cope with it. The constructor also runs while the previous logic is still
// installed, because createUpdateLogic calls setUpdateLogic only after new has returned.
UnitUpdateLogic* GameLuaObject::createUnitUpdateLogic(Path* path, bool registerAsUnit) {
    return createUpdateLogic<UnitUpdateLogic>(&mPosition, path, registerAsUnit);
}

// Takes a path like the unit factory, but has no flag for the unit registry.
DronUpdateLogic* GameLuaObject::createDronUpdateLogic(Path* path) {
    return createUpdateLogic<DronUpdateLogic>(&mPosition, path);
}

HeroUpdateLogic* GameLuaObject::createHeroUpdateLogic(Path* path) {
    return createUpdateLogic<HeroUpdateLogic>(&mPosition, path);
}

// Unlike the hero factory it takes no path; the position is all the logic is given.
HeropadUpdateLogic* GameLuaObject::createHeropadUpdateLogic() {
    return createUpdateLogic<HeropadUpdateLogic>(&mPosition);
}

// The body sits in this source file, so only code here can instantiate it; other files go through
// the setAPI overloads, which are ordinary functions. T stays the concrete building class down to
// the script call, which is what gives the userdata its class.
template <class T> void GameLuaObject::giveAPI(T* api) {
    // A removed object makes no more script calls, so the building is dropped silently. A null api
    // is not stopped here: it goes on and reaches the script as nil.
    if (mRemoved) return;
    luaKiv::callLuaObjProc(mLuaObj, "setStarbaseObjectAPI", api);
}

// Defines one overload for one class name. The header declares the overloads from the same list,
// so a class added there gets its forward declaration, its declaration and this definition
// together, provided its full type is included above.
#define KIV_MAP_OBJECT_DEFINE_SET_API(Name)                                                                  \
    void GameLuaObject::setAPI(gameAPI::Name* api) {                                                         \
        giveAPI(api);                                                                                        \
    }
// No semicolon follows because the list expands to complete function bodies.
KIV_MAP_OBJECT_API_CLASSES(KIV_MAP_OBJECT_DEFINE_SET_API)
#undef KIV_MAP_OBJECT_DEFINE_SET_API

namespace map {
namespace {

using gameAPI::Building;

// Hands the building to the object as a T: null when the building is of another class.
template <class T> void giveAs(GameLuaObject* object, Building* building) {
    // T is fixed at compile time and selects the setAPI overload, even when the cast yields null.
    // A building whose type says wall but whose class is not gameAPI::Wall thus ends as
    // setAPI((Wall*)nullptr), and the script is called with nil instead of an object of the wrong
    // class.
    object->setAPI(dynamic_cast<T*>(building));
}

// Pairs a building type with the giveAs instance for its class. A plain function pointer keeps the
// table constexpr, which the checks below it depend on.
struct ApiRow {
    // Read only by the compile-time order check; the lookup uses the row's index instead.
    int type;
    void (*give)(GameLuaObject*, Building*); // null: the type has no class here
};

// Every type takes the class of its name, except the ground buildings' antimatter variants (the
// class without "_am"), the space antimatter generators, and three types without a class.
constexpr ApiRow kApiRows[] = {
    {Building::btHeadquarters, &giveAs<gameAPI::Headquarters>},
    {Building::btDronPod, &giveAs<gameAPI::DronPod>},
    {Building::btTitanMine, &giveAs<gameAPI::TitanMine>},
    {Building::btEnergyGenerator, &giveAs<gameAPI::EnergyGenerator>},
    {Building::btAtomicCavalry, &giveAs<gameAPI::AtomicCavalry>},
    {Building::btTitanStorage, &giveAs<gameAPI::TitanStorage>},
    {Building::btEnergyStorage, &giveAs<gameAPI::EnergyStorage>},
    {Building::btShellSquadron, &giveAs<gameAPI::ShellSquadron>},
    {Building::btCommandCenter, &giveAs<gameAPI::CommandCenter>},
    {Building::btStarPort, &giveAs<gameAPI::StarPort>},
    {Building::btAcademy, &giveAs<gameAPI::Academy>},
    {Building::btMachineShop, &giveAs<gameAPI::MachineShop>},
    {Building::btHeavyVehicleFactory, &giveAs<gameAPI::HeavyVehicleFactory>},
    {Building::btScienceFacility, nullptr},
    {Building::btExperimentalLab, nullptr},
    {Building::btCorporateHQ, &giveAs<gameAPI::CorporateHQ>},
    {Building::btGattlingTower, &giveAs<gameAPI::GattlingTower>},
    {Building::btRocketLauncher, &giveAs<gameAPI::RocketLauncher>},
    {Building::btMultiRocket, &giveAs<gameAPI::MultiRocket>},
    {Building::btAntiAircraftTower, &giveAs<gameAPI::AntiAircraftTower>},
    {Building::btTeslaTower, &giveAs<gameAPI::TeslaTower>},
    {Building::btPlasmaTower, &giveAs<gameAPI::PlasmaTower>},
    {Building::btWall, &giveAs<gameAPI::Wall>},
    {Building::btTechForceZeta, &giveAs<gameAPI::TechForceZeta>},
    {Building::btTitanMine_am, &giveAs<gameAPI::TitanMine>},
    {Building::btEnergyGenerator_am, &giveAs<gameAPI::EnergyGenerator>},
    {Building::btGattlingTower_am, &giveAs<gameAPI::GattlingTower>},
    {Building::btRocketLauncher_am, &giveAs<gameAPI::RocketLauncher>},
    {Building::btMultiRocket_am, &giveAs<gameAPI::MultiRocket>},
    {Building::btAntiAircraftTower_am, &giveAs<gameAPI::AntiAircraftTower>},
    {Building::btTeslaTower_am, &giveAs<gameAPI::TeslaTower>},
    {Building::btPlasmaTower_am, &giveAs<gameAPI::PlasmaTower>},
    {Building::btAmplifyingTower, &giveAs<gameAPI::AmplifyingTower>},
    {Building::btHelicopterPlatform, &giveAs<gameAPI::HelicopterPlatform>},
    {Building::btTechCenter, &giveAs<gameAPI::TechCenter>},
    {Building::btHeroPad, &giveAs<gameAPI::HeroPad>},
    {Building::btSpaceShuttle, nullptr},
    {Building::btGenerator_TT_am, &giveAs<gameAPI::SpaceAntimatterTitanGenerator>},
    {Building::btAntimatterStorage, &giveAs<gameAPI::AntimatterStorage>},
    {Building::btSpaceAcademy, &giveAs<gameAPI::SpaceAcademy>},
    {Building::btSpaceAntiAircraftTower, &giveAs<gameAPI::SpaceAntiAircraftTower>},
    {Building::btSpaceCommandCenter, &giveAs<gameAPI::SpaceCommandCenter>},
    {Building::btSpaceDronPod, &giveAs<gameAPI::SpaceDronPod>},
    {Building::btSpaceGattlingTower, &giveAs<gameAPI::SpaceGattlingTower>},
    {Building::btSpaceHeadquarters, &giveAs<gameAPI::SpaceHeadquarters>},
    {Building::btSpaceHeavyVehicleFactory, &giveAs<gameAPI::SpaceHeavyVehicleFactory>},
    {Building::btSpaceMachineShop, &giveAs<gameAPI::SpaceMachineShop>},
    {Building::btSpaceMultiRocket, &giveAs<gameAPI::SpaceMultiRocket>},
    {Building::btSpacePlasmaTower, &giveAs<gameAPI::SpacePlasmaTower>},
    {Building::btSpaceRocketLauncher, &giveAs<gameAPI::SpaceRocketLauncher>},
    {Building::btSpaceTechCenter, &giveAs<gameAPI::SpaceTechCenter>},
    {Building::btSpaceTeslaTower, &giveAs<gameAPI::SpaceTeslaTower>},
    {Building::btSpaceWall, &giveAs<gameAPI::SpaceWall>},
    {Building::btSpaceHeroPad, &giveAs<gameAPI::SpaceHeroPad>},
    {Building::btGenerator_TE_am, &giveAs<gameAPI::SpaceAntimatterEnergyGenerator>},
    {Building::btSpacePlatform, &giveAs<gameAPI::SpacePlatform>},
    {Building::btSpaceAmplifyingTower, &giveAs<gameAPI::SpaceAmplifyingTower>},
};

// Proves that row i describes type i, which lets setBuildingAPI index the table without searching.
// For example, btTitanMine stands in the third row, so its value has to be 2.
constexpr bool apiRowsInTypeOrder() {
    for (int i = 0; i < int(std::size(kApiRows)); ++i)
        if (kApiRows[i].type != i) return false;
    // Also true for a table that merely stops early, which is why the row count is checked
    // separately.
    return true;
}
// Catches a type added at the end of the enum without a row; the order check alone would still
// pass.
static_assert(std::size(kApiRows) == Building::numBuildingTypes, "one row per building type");
// Catches swapped rows, which keep the count right. With the first two exchanged, a headquarters
// would be cast to DronPod and its script would get nil.
static_assert(apiRowsInTypeOrder(), "rows in type order");

} // namespace

// Entry point for binding a building to its map object. It returns nothing, so a caller learns of
// a failure only from the log or the report.
void setBuildingAPI(GameLuaObject* object, Building* building) {
    if (!object || !building) {
        // When both pointers are null the message names the map object, since object is tested
        // first.
        KIV_LOG_ERROR("map::setBuildingAPI: no %s\n", object ? "building" : "map object");
        return;
    }
    const int type = building->getBuildingType();
    // The order matters: both range tests must pass before the row is read, or a negative or too
    // large type would index outside the table. The last test rejects types whose row holds no
    // function, such as btScienceFacility.
    const bool known = type >= 0 && type < int(std::size(kApiRows)) && kApiRows[type].give;
    // A type without a class ends here just like a number outside the table, and the script is not
    // called at all. A class mismatch in giveAs differs: there the script does get a call, with
    // nil.
    if (!KIV_REPORT_MSG(known, "!\"Unknown building type!\"")) return;
    kApiRows[type].give(object, building);
}

} // namespace map

// Each row pairs a script name with a method pointer. This works without a cast because no factory
// is overloaded; &GameLuaObject::setAPI would be ambiguous in such a row.
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createBuildingUpdateLogic, &GameLuaObject::createBuildingUpdateLogic,
                         outside);
// The script receives the logic the factory returns, while ownership stays with the map object.
// Once another logic is installed, script values of the old one read as destroyed.
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createGatlingUpdateLogic, &GameLuaObject::createGatlingUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createRocketLauncherUpdateLogic,
                         &GameLuaObject::createRocketLauncherUpdateLogic, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createPlasmaUpdateLogic, &GameLuaObject::createPlasmaUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createAntiAirUpdateLogic, &GameLuaObject::createAntiAirUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createMultiRocketUpdateLogic,
                         &GameLuaObject::createMultiRocketUpdateLogic, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createTeslaUpdateLogic, &GameLuaObject::createTeslaUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createAirStrikeUpdateLogic,
                         &GameLuaObject::createAirStrikeUpdateLogic, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createDurtyBombUpdateLogic,
                         &GameLuaObject::createDurtyBombUpdateLogic, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createEarthquakeUpdateLogic,
                         &GameLuaObject::createEarthquakeUpdateLogic, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createEmpStrikeUpdateLogic,
                         &GameLuaObject::createEmpStrikeUpdateLogic, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createHackingUpdateLogic, &GameLuaObject::createHackingUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createEnergyShieldUpdateLogic,
                         &GameLuaObject::createEnergyShieldUpdateLogic, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createFuryUpdateLogic, &GameLuaObject::createFuryUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createKineticArmorUpdateLogic,
                         &GameLuaObject::createKineticArmorUpdateLogic, outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createNanoHealUpdateLogic, &GameLuaObject::createNanoHealUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createTeleportUpdateLogic, &GameLuaObject::createTeleportUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createTimedEventsUpdater, &GameLuaObject::createTimedEventsUpdater,
                         outside);
// The script supplies the path and the registry flag in the order of the C++ parameters, so
// reordering those changes what scripts must pass.
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createUnitUpdateLogic, &GameLuaObject::createUnitUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createDronUpdateLogic, &GameLuaObject::createDronUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createHeroUpdateLogic, &GameLuaObject::createHeroUpdateLogic,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(GameLuaObject, createHeropadUpdateLogic, &GameLuaObject::createHeropadUpdateLogic,
                         outside);
