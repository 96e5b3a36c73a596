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
             "getUnitCurrentLevel",
             &luaKiv::classFunction<T, &gameAPI::BaseUnitResearch::getUnitCurrentLevel,
                                    luaKiv::NativeSignature, luaKiv::RowName("getUnitCurrentLevel")>,
             &luaKiv::describeFunction<&gameAPI::BaseUnitResearch::getUnitCurrentLevel>),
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
KIV_LUA_METHOD(StarBase, getMode, &StarBase::getMode);
KIV_LUA_METHOD(StarBase, getState, &StarBase::getState);
KIV_LUA_METHOD(StarBase, getPlayerId, &StarBase::getPlayerId);
KIV_LUA_METHOD(StarBase, getPlayerName, &sbl::getPlayerName);
KIV_LUA_METHOD(StarBase, getPlayerInfoPtr, &sbl::getPlayerInfoPtr);
KIV_LUA_METHOD(StarBase, getCrystals, &StarBase::getCrystals);
KIV_LUA_METHOD(StarBase, getExp, &StarBase::getExp);
KIV_LUA_METHOD(StarBase, getExpForRankUp, &StarBase::getExpForRankUp);
KIV_LUA_METHOD(StarBase, getRank, &StarBase::getRank);
KIV_LUA_METHOD(StarBase, getTrophies, &StarBase::getTrophies);
KIV_LUA_METHOD(StarBase, getNumMissionsNeedToCompleteForMultiplayer,
               &StarBase::getNumMissionsNeedToCompleteForMultiplayer);
KIV_LUA_METHOD(StarBase, setCurrentDeviceBGMode, &StarBase::setCurrentDeviceBGMode);

// The objects the base owns.
KIV_LUA_METHOD(StarBase, getAttackInfoPtr, &sbl::getAttackInfoPtr);
KIV_LUA_METHOD(StarBase, getCorporationInfo, &sbl::getCorporationInfo);
KIV_LUA_METHOD(StarBase, getSurfacesPtr, &sbl::getSurfacesPtr);

// Resources and crystals.
KIV_LUA_METHOD(StarBase, addCrystals, &StarBase::addCrystals);
KIV_LUA_METHOD(StarBase, addResource, &StarBase::addResource);
KIV_LUA_METHOD(StarBase, getResource, &StarBase::getResource);
KIV_LUA_METHOD(StarBase, getResourceCapacity, &StarBase::getResourceCapacity);

// Buildings, decorations and garbage.
KIV_LUA_METHOD(StarBase, getBuildingOfType, &StarBase::getBuildingOfType);
KIV_LUA_METHOD(StarBase, getBuildingsCount, &StarBase::getBuildingsCount);
KIV_LUA_METHOD(StarBase, getCorporateHQ, &sbl::getCorporateHQ);
KIV_LUA_METHOD(StarBase, getSpaceTowersCount, &StarBase::getSpaceTowersCount);
KIV_LUA_METHOD(StarBase, getStarportAtIndex, &sbl::getStarportAtIndex);
KIV_LUA_METHOD(StarBase, getStarportsCount, &StarBase::getStarportsCount);
KIV_LUA_METHOD(StarBase, getUnitResearchBuildingOfType, &sbl::getUnitResearchBuildingOfType);
KIV_LUA_METHOD(StarBase, getDecoration, &StarBase::getDecoration);
KIV_LUA_METHOD(StarBase, getDecorationsCount, &sbl::getDecorationsCount);
KIV_LUA_METHOD(StarBase, getGarbageByIndex, &StarBase::getGarbageByIndex);
KIV_LUA_METHOD(StarBase, getGarbageCount, &StarBase::getGarbageCount);
KIV_LUA_METHOD(StarBase, createDecoration, &StarBase::createDecoration);
KIV_LUA_METHOD(StarBase, tutor_createDecoration, &StarBase::tutor_createDecoration);
KIV_LUA_METHOD(StarBase, createGarbage, &StarBase::createGarbage);

// Costs and durations.
KIV_LUA_METHOD(StarBase, getBuildingUpgradeCost, &StarBase::getBuildingUpgradeCost);
KIV_LUA_METHOD(StarBase, getBuildingUpgradeTime, &StarBase::getBuildingUpgradeTime);
KIV_LUA_METHOD(StarBase, getUnitProductionTime, &StarBase::getUnitProductionTime);
KIV_LUA_METHOD(StarBase, getUnitProductionTimeForCrystalsCost,
               &StarBase::getUnitProductionTimeForCrystalsCost);
KIV_LUA_METHOD(StarBase, getStarPortShipUpgradeTime, &StarBase::getStarPortShipUpgradeTime);

// The developer's and the editor's direct edits; a removed object is destroyed, and a script's
// value of it reads as gone.
KIV_LUA_METHOD(StarBase, dev_buildingCreate, &StarBase::dev_buildingCreate);
KIV_LUA_METHOD(StarBase, dev_buildingRemove, &StarBase::dev_buildingRemove);
KIV_LUA_METHOD(StarBase, dev_decorationCreate, &StarBase::dev_decorationCreate);
KIV_LUA_METHOD(StarBase, dev_decorationRemove, &StarBase::dev_decorationRemove);
KIV_LUA_METHOD(StarBase, dev_garbageCreate, &StarBase::dev_garbageCreate);
KIV_LUA_METHOD(StarBase, dev_garbageRemove, &StarBase::dev_garbageRemove);
KIV_LUA_METHOD(StarBase, dev_setResource, &StarBase::dev_setResource);
KIV_LUA_METHOD(StarBase, dev_setCrystals, &StarBase::dev_setCrystals);
KIV_LUA_METHOD(StarBase, dev_setAntimatter, &StarBase::dev_setAntimatter);
KIV_LUA_METHOD(StarBase, dev_dropEpicState, &StarBase::dev_dropEpicState);
KIV_LUA_METHOD(StarBase, dev_saveChanges, &StarBase::dev_saveChanges);
KIV_LUA_METHOD(StarBase, dev_getTotalEpicAttack, &StarBase::dev_getTotalEpicAttack);
KIV_LUA_METHOD(StarBase, editorBuildingRemove, &StarBase::editorBuildingRemove);
KIV_LUA_METHOD(StarBase, editorDecorationRemove, &StarBase::editorDecorationRemove);
