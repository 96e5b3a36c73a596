// StarBaseHelper: buildings, decorations, garbage and star ports, drones, heroes, active modules,
// and the costs and times of upgrades, research and production.
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/heroes/heroes_inventory_lua.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/tools/lua_support/star_base_helper.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace star_base_helper {

// A headquarters pushed as its own class: a space headquarters is a SpaceHeadquarters.
struct HeadquartersObject {
    gameAPI::Building* building = nullptr;
};

} // namespace star_base_helper

template <> struct luaKiv::ToLua<star_base_helper::HeadquartersObject> {
    static int push(lua_State* L, const star_base_helper::HeadquartersObject& hq) {
        if (auto* space = dynamic_cast<gameAPI::SpaceHeadquarters*>(hq.building)) return toLua(L, space);
        if (auto* own = dynamic_cast<gameAPI::Headquarters*>(hq.building)) return toLua(L, own);
        return toLua(L, hq.building);
    }
};
template <> struct luaKiv::LuaKind<star_base_helper::HeadquartersObject> {
    static constexpr const char* kKind = "o:Headquarters";
};

namespace star_base_helper {
namespace {

using gameAPI::Building;
using gameAPI::Inventory;
using gameAPI::Module;

int clampToInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Buildings, decorations, garbage and star ports.
Building* createBuilding(StarBase& base, int buildingType, glm::vec2 position, bool withDiscount) {
    return base.createBuilding(buildingType, position, withDiscount);
}
// A type without a list has no buildings (the model reports it).
// Null for an index the kind has no building at, without a report.
Building* getBuildingAtIndex(StarBase& base, int buildingType, int index) {
    const StarBase::BuildingList* list = base.getBuildings(buildingType);
    return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)] : nullptr;
}
int getBuildingNum(StarBase& base, int buildingType) {
    const StarBase::BuildingList* list = base.getBuildings(buildingType);
    return list ? int(list->size()) : 0;
}
HeadquartersObject getCurrentHQ(StarBase& base) {
    return {base.getCurrentHQ()};
}
int getDecorationsCount(StarBase& base, int decorationType) {
    return base.getDecorationsCount(decorationType);
}
gameAPI::StarPort* getStarportAtIndex(StarBase& base, int index) {
    Building* port = base.getStarportAtIndex(index);
    return port ? port->getStarPort() : nullptr;
}

// Drones.
int getDronsCount(StarBase& base) {
    return base.getDrones()->getDronesCount();
}
int getAdditionalDronesCount(StarBase& base) {
    return base.getDrones()->getAdditionalDronesCount();
}
int getDronsCountWithAdditional(StarBase& base) {
    return base.getDrones()->getDronesCountWithAdditional();
}
int getFreeDronsCountWithAdditional(StarBase& base) {
    return base.getDrones()->getFreeDronesCountWithAdditional();
}
bool hasFreeDronsWithAdditional(StarBase& base) {
    return base.getDrones()->hasFreeDrone(false);
}
int64_t getAdditionalDroneEndTimestamp(StarBase& base, int index) {
    return base.getDrones()->getAdditionalDroneEndTimestamp(index);
}
int getAdditionalDroneUID(StarBase& base, int index) {
    return base.getDrones()->getAdditionalDroneUID(index);
}

// Heroes.
int getHeroesCount(StarBase& base) {
    return base.getHeroesInventory()->getHeroesCount();
}
int getHeroesCountByType(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getHeroesCountByType(heroType);
}
int getAvailableHeroesCount(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getAvailableHeroesCount(heroType);
}
int getTotalHeroRepairRemainedTime(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getTotalHeroRepairRemainedTime(heroType);
}
int getTotalHeroRepairTime(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getTotalHeroRepairTime(heroType);
}
gameAPI::HeroesInventory* getHeroInventory(StarBase& base) {
    return base.getHeroesInventory(); // the base's own, not a copy
}
gameAPI::Hero* getHeroByID(StarBase& base, int index) {
    return base.getHeroesInventory()->getHeroByID(index);
}
gameAPI::Hero* getHeroByType(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getHeroByType(heroType);
}
gameAPI::Hero* getFirstHeroInRepair(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getFirstHeroInRepair(heroType);
}

// Active modules: of a tower in the base's inventory, of a unit in the attacker's.
const Module* towerModule(StarBase& base, int buildingType) {
    return base.getInventory()->getActiveModuleByType(Module::getTypeForBuilding(buildingType));
}
const Module* unitModule(StarBase& base, int unitType) {
    return base.getAttackInfo()->getAttackerInventory()->getActiveModuleByType(
        Module::getTypeForUnit(unitType));
}
int getModuleCoefForBuilding(StarBase& base, int buildingType, int attribute) {
    const Module* module = towerModule(base, buildingType);
    return clampToInt(100 + int64_t(module ? module->getAttributeValue(attribute, false) : 0));
}
int getModuleLevelForBuilding(StarBase& base, int buildingType) {
    const Module* module = towerModule(base, buildingType);
    return module ? clampToInt(module->getLevel()) : 1;
}
int getModuleTierForBuilding(StarBase& base, int buildingType) {
    const Module* module = towerModule(base, buildingType);
    return module ? module->getTier() : Module::tSimple;
}
int getModuleValueForUnit(StarBase& base, int unitType, int attribute) {
    const Module* module = unitModule(base, unitType);
    return module ? module->getAttributeValue(attribute, false) : 0;
}
int getModuleCoefForUnit(StarBase& base, int unitType, int attribute) {
    KIV_REPORT_MSG(attribute != Module::aShield, "attribute != gameAPI::Module::aShield");
    return clampToInt(100 + int64_t(getModuleValueForUnit(base, unitType, attribute)));
}

// A hero's modules, from the base's own inventory or the attacker's.
const Inventory* heroInventory(StarBase& base, bool ownInventory) {
    return ownInventory ? base.getInventory() : base.getAttackInfo()->getAttackerInventory();
}
// The module in the slot; null for an empty slot or one outside the hero's slots.
const Module* heroModule(StarBase& base, int heroType, int slot, bool ownInventory) {
    if (slot < 0 || slot >= Inventory::HERO_MODULE_SLOTS_NUM) return nullptr;
    return heroInventory(base, ownInventory)->getModuleFromHero(heroType, unsigned(slot));
}
int getModuleCoefForHero(StarBase& base, int heroType, int attribute, bool ownInventory) {
    int64_t sum = 0;
    for (int slot = 0; slot < Inventory::HERO_MODULE_SLOTS_NUM; ++slot)
        if (const Module* module = heroModule(base, heroType, slot, ownInventory))
            sum += module->getAttributeValue(attribute, true);
    return clampToInt(sum);
}
int getModuleCountForHero(StarBase& base, int heroType, bool ownInventory) {
    int count = 0;
    for (int slot = 0; slot < Inventory::HERO_MODULE_SLOTS_NUM; ++slot)
        count += heroModule(base, heroType, slot, ownInventory) != nullptr;
    return count;
}
int getModuleLevelForHero(StarBase& base, int heroType, int slot, bool ownInventory) {
    const Module* module = heroModule(base, heroType, slot, ownInventory);
    return module ? clampToInt(module->getLevel()) : 0;
}
int getModuleTierForHero(StarBase& base, int heroType, int slot, bool ownInventory) {
    const Module* module = heroModule(base, heroType, slot, ownInventory);
    return module ? module->getTier() : Module::numTiers;
}

} // namespace
} // namespace star_base_helper

namespace {
using gameAPI::StarBase;
using gameAPI::StarBaseHelper;
using star_base_helper::Strict;
namespace sbh = star_base_helper;
} // namespace

// Creating objects.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, createBuilding, &Strict<&sbh::createBuilding>::call);

// Buildings, decorations, garbage, star ports.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getBuilding, &Strict<&StarBase::getBuildingByUID>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getBuildingAtIndex, &Strict<&sbh::getBuildingAtIndex>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getBuildingNum, &Strict<&sbh::getBuildingNum>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getBuildingsCount, &Strict<&StarBase::getBuildingsCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getCurrentHQ, &Strict<&sbh::getCurrentHQ>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getHeadquartersLevel, &Strict<&StarBase::getHeadquartersLevel>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getSpaceHeadquartersLevel,
                       &Strict<&StarBase::getSpaceHeadquartersLevel>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getSpaceTowersCount, &Strict<&StarBase::getSpaceTowersCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getDecorationsCount, &Strict<&sbh::getDecorationsCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getGarbageCount, &Strict<&StarBase::getGarbageCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getStarportsCount, &Strict<&StarBase::getStarportsCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getStarportAtIndex, &Strict<&sbh::getStarportAtIndex>::call);

// Drones.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getDronsCount, &Strict<&sbh::getDronsCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getAdditionalDronesCount,
                       &Strict<&sbh::getAdditionalDronesCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getDronsCountWithAdditional,
                       &Strict<&sbh::getDronsCountWithAdditional>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getFreeDronsCountWithAdditional,
                       &Strict<&sbh::getFreeDronsCountWithAdditional>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, hasFreeDronsWithAdditional,
                       &Strict<&sbh::hasFreeDronsWithAdditional>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getAdditionalDroneEndTimestamp,
                       &Strict<&sbh::getAdditionalDroneEndTimestamp>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getAdditionalDroneUID, &Strict<&sbh::getAdditionalDroneUID>::call);

// Heroes.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getHeroesCount, &Strict<&sbh::getHeroesCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getHeroesCountByType, &Strict<&sbh::getHeroesCountByType>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getAvailableHeroesCount, &Strict<&sbh::getAvailableHeroesCount>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getTotalHeroRepairRemainedTime,
                       &Strict<&sbh::getTotalHeroRepairRemainedTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getTotalHeroRepairTime, &Strict<&sbh::getTotalHeroRepairTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getHeroInventory, &Strict<&sbh::getHeroInventory>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getHeroByID, &Strict<&sbh::getHeroByID>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getHeroByType, &Strict<&sbh::getHeroByType>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getFirstHeroInRepair, &Strict<&sbh::getFirstHeroInRepair>::call);

// Active modules.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleCoefForBuilding,
                       &Strict<&sbh::getModuleCoefForBuilding>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleLevelForBuilding,
                       &Strict<&sbh::getModuleLevelForBuilding>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleTierForBuilding,
                       &Strict<&sbh::getModuleTierForBuilding>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleCoefForUnit, &Strict<&sbh::getModuleCoefForUnit>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleValueForUnit, &Strict<&sbh::getModuleValueForUnit>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleCoefForHero, &Strict<&sbh::getModuleCoefForHero>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleCountForHero, &Strict<&sbh::getModuleCountForHero>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleLevelForHero, &Strict<&sbh::getModuleLevelForHero>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getModuleTierForHero, &Strict<&sbh::getModuleTierForHero>::call);

// Costs and times.
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getBuildingUpgradeCost,
                       &Strict<&StarBase::getBuildingUpgradeCost>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getBuildingUpgradeTime,
                       &Strict<&StarBase::getBuildingUpgradeTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getUnitResearchCost, &Strict<&StarBase::getUnitResearchCost>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getUnitResearchTime, &Strict<&StarBase::getUnitResearchTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getTechResearchCost, &Strict<&StarBase::getTechResearchCost>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getTechResearchTime, &Strict<&StarBase::getTechResearchTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getStarPortShipUpgradeTime,
                       &Strict<&StarBase::getStarPortShipUpgradeTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getUnitProductionTime,
                       &Strict<&StarBase::getUnitProductionTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getUnitProductionTimeForCrystalsCost,
                       &Strict<&StarBase::getUnitProductionTimeForCrystalsCost>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getTechProductionTime,
                       &Strict<&StarBase::getTechProductionTime>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, getTechProductionTimeForCrystalsCost,
                       &Strict<&StarBase::getTechProductionTimeForCrystalsCost>::call);
KIV_LUA_CLASS_FUNCTION(StarBaseHelper, convertToUnitsProductionTimeWithCommandCenter,
                       &Strict<&StarBase::convertToUnitsProductionTimeWithCommandCenter>::call);
