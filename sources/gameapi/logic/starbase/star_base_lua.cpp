#include "sources/gameapi/logic/starbase/star_base_lua.h"

#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info_lua.h"
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/surfaces/surfaces_lua.h"

luaKiv::ObjectHandle gameAPI::attachForScripts(StarBase* base) {
    return luaKiv::attachObject(base);
}

namespace star_base_lua {
namespace {

using gameAPI::Building;
using gameAPI::StarBase;

// The base's own objects and the buildings given as their script classes.
gameAPI::AttackInfo* getAttackInfoPtr(StarBase& base) {
    return base.getAttackInfo();
}
gameAPI::CorporationInfo* getCorporationInfo(StarBase& base) {
    return base.getCorporationInfo();
}
gameAPI::PlayerInfo* getPlayerInfoPtr(StarBase& base) {
    return base.getPlayerInfo();
}
gameAPI::Surfaces* getSurfacesPtr(StarBase& base) {
    return base.getSurfaces();
}
const char* getPlayerName(StarBase& base) {
    return base.getPlayerInfo()->getName();
}
gameAPI::CorporateHQ* getCorporateHQ(StarBase& base) {
    Building* building = base.getCorporateHQ();
    return building ? building->getCorporateHQ() : nullptr;
}
gameAPI::StarPort* getStarportAtIndex(StarBase& base, int index) {
    Building* port = base.getStarportAtIndex(index);
    return port ? port->getStarPort() : nullptr;
}
gameAPI::BaseUnitResearch* getUnitResearchBuildingOfType(StarBase& base, int buildingType) {
    Building* building = base.getUnitResearchBuildingOfType(buildingType);
    return building ? building->getUnitResearch() : nullptr;
}
int getDecorationsCount(StarBase& base) {
    return base.getDecorationsCount();
}
// The unit-research classes answer the level of a unit type in a given star base without an
// object of their own: a row of the class table on each of them.
template <class... T> struct UnitLevelRows {
    UnitLevelRows() {
        (luaKiv::MethodRegistrar<T>(
             luaKiv::classFunctionRow<T, &gameAPI::BaseUnitResearch::getUnitCurrentLevel,
                                      luaKiv::NativeSignature, luaKiv::RowName("getUnitCurrentLevel"),
                                      luaKiv::InBattle::outside>()),
         ...);
    }
};
const UnitLevelRows<gameAPI::BaseUnitResearch, gameAPI::Academy, gameAPI::HeavyVehicleFactory,
                    gameAPI::MachineShop, gameAPI::SpaceAcademy, gameAPI::SpaceHeavyVehicleFactory,
                    gameAPI::SpaceMachineShop>
    kUnitLevelRows;

} // namespace
} // namespace star_base_lua

using gameAPI::StarBase;
namespace sbl = star_base_lua;

KIV_LUA_REGISTER_CLASS(StarBase);

// Identity, mode and the player.
KIV_LUA_METHOD_IN_BATTLE(StarBase, getMode, &StarBase::getMode, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getState, &StarBase::getState, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getPlayerId, &StarBase::getPlayerId, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getPlayerName, &sbl::getPlayerName, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getPlayerInfoPtr, &sbl::getPlayerInfoPtr, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getCrystals, &StarBase::getCrystals, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getExp, &StarBase::getExp, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getExpForRankUp, &StarBase::getExpForRankUp, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getRank, &StarBase::getRank, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getTrophies, &StarBase::getTrophies, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getNumMissionsNeedToCompleteForMultiplayer,
                         &StarBase::getNumMissionsNeedToCompleteForMultiplayer, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, setCurrentDeviceBGMode, &StarBase::setCurrentDeviceBGMode, outside);

// The objects the base owns.
KIV_LUA_METHOD_IN_BATTLE(StarBase, getAttackInfoPtr, &sbl::getAttackInfoPtr, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getCorporationInfo, &sbl::getCorporationInfo, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getSurfacesPtr, &sbl::getSurfacesPtr, outside);

// Resources and crystals.
KIV_LUA_METHOD_IN_BATTLE(StarBase, addCrystals, &StarBase::addCrystals, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, addResource, &StarBase::addResource, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getResource, &StarBase::getResource, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getResourceCapacity, &StarBase::getResourceCapacity, outside);

// Buildings, decorations and garbage.
KIV_LUA_METHOD_IN_BATTLE(StarBase, getBuildingOfType, &StarBase::getBuildingOfType, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getBuildingsCount, &StarBase::getBuildingsCount, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getCorporateHQ, &sbl::getCorporateHQ, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getSpaceTowersCount, &StarBase::getSpaceTowersCount, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getStarportAtIndex, &sbl::getStarportAtIndex, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getStarportsCount, &StarBase::getStarportsCount, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getUnitResearchBuildingOfType, &sbl::getUnitResearchBuildingOfType,
                         outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getDecoration, &StarBase::getDecoration, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getDecorationsCount, &sbl::getDecorationsCount, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getGarbageByIndex, &StarBase::getGarbageByIndex, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getGarbageCount, &StarBase::getGarbageCount, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, createDecoration, &StarBase::createDecoration, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, tutor_createDecoration, &StarBase::tutor_createDecoration, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, createGarbage, &StarBase::createGarbage, refused);

// Costs and durations.
KIV_LUA_METHOD_IN_BATTLE(StarBase, getBuildingUpgradeCost, &StarBase::getBuildingUpgradeCost, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getBuildingUpgradeTime, &StarBase::getBuildingUpgradeTime, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getUnitProductionTime, &StarBase::getUnitProductionTime, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getUnitProductionTimeForCrystalsCost,
                         &StarBase::getUnitProductionTimeForCrystalsCost, outside);
KIV_LUA_METHOD_IN_BATTLE(StarBase, getStarPortShipUpgradeTime, &StarBase::getStarPortShipUpgradeTime,
                         outside);

// The developer's and the editor's direct edits; a removed object is destroyed, and a script's
// value of it reads as gone.
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_buildingCreate, &StarBase::dev_buildingCreate, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_buildingRemove, &StarBase::dev_buildingRemove, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_decorationCreate, &StarBase::dev_decorationCreate, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_decorationRemove, &StarBase::dev_decorationRemove, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_garbageCreate, &StarBase::dev_garbageCreate, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_garbageRemove, &StarBase::dev_garbageRemove, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_setResource, &StarBase::dev_setResource, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_setCrystals, &StarBase::dev_setCrystals, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_setAntimatter, &StarBase::dev_setAntimatter, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_dropEpicState, &StarBase::dev_dropEpicState, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_saveChanges, &StarBase::dev_saveChanges, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, dev_getTotalEpicAttack, &StarBase::dev_getTotalEpicAttack, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, editorBuildingRemove, &StarBase::editorBuildingRemove, refused);
KIV_LUA_METHOD_IN_BATTLE(StarBase, editorDecorationRemove, &StarBase::editorDecorationRemove, refused);
