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
    // Null by default and not owned. ToLua accepts a null here, since dynamic_cast of a null
    // pointer gives null and the push then falls through to the plain Building overload.
    gameAPI::Building* building = nullptr;
};

} // namespace star_base_helper

// Explicit specialization, so it has to stand before the getCurrentHQ registration that makes use
// of it. Without the wrapper type, the static type Building* would decide what scripts receive.
template <> struct luaKiv::ToLua<star_base_helper::HeadquartersObject> {
    static int push(lua_State* L, const star_base_helper::HeadquartersObject& hq) {
        // Tested before Headquarters, so an object that passes both casts goes out as a
        // SpaceHeadquarters. Swapping the two lines would push such an object as the other class.
        if (auto* space = dynamic_cast<gameAPI::SpaceHeadquarters*>(hq.building)) return toLua(L, space);
        if (auto* own = dynamic_cast<gameAPI::Headquarters*>(hq.building)) return toLua(L, own);
        // Reached for a null pointer and for a building that is neither kind of headquarters; both
        // are pushed as Building*.
        return toLua(L, hq.building);
    }
};
template <> struct luaKiv::LuaKind<star_base_helper::HeadquartersObject> {
    // One kind string covers all three pushes above, so it reads the same for a space headquarters
    // too.
    static constexpr const char* kKind = "o:Headquarters";
};

namespace star_base_helper {
namespace {

using gameAPI::Building;
using gameAPI::Inventory;
using gameAPI::Module;

int clampToInt(int64_t value) {
    // Takes 64 bits so that callers can add first and cut afterwards: INT_MAX + 100 is 2147483747
    // here and comes out as 2147483647. The template argument is spelled out because value and the
    // int limits have different types, which std::clamp cannot deduce together.
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Buildings, decorations, garbage and star ports.
Building* createBuilding(StarBase& base, int buildingType, glm::vec2 position, bool withDiscount) {
    // Creation rules are left to the base: type, position and discount flag go through unchanged,
    // with no test here. This is the one function of the file registered with refused instead of
    // outside.
    return base.createBuilding(buildingType, position, withDiscount);
}
// A type without a list has no buildings (the model reports it).
// Null for an index the kind has no building at, without a report.
Building* getBuildingAtIndex(StarBase& base, int buildingType, int index) {
    // A null list is an expected answer for a type without buildings, so both this function and
    // getBuildingNum test it before use.
    const StarBase::BuildingList* list = base.getBuildings(buildingType);
    // Indexes start at 0: with three buildings, 0 to 2 give a building and 3 gives null. The test
    // for a negative index comes before the cast to size_t, which would wrap -1 to a huge number.
    return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)] : nullptr;
}
// Counts the same list that getBuildingAtIndex reads, so a script may loop from 0 to this number
// minus one. A type without a list gives 0 and the loop does not run.
int getBuildingNum(StarBase& base, int buildingType) {
    const StarBase::BuildingList* list = base.getBuildings(buildingType);
    return list ? int(list->size()) : 0;
}
// Returns the wrapper by value instead of Building*, which selects the ToLua specialization above
// and lets scripts see the headquarters' own class.
HeadquartersObject getCurrentHQ(StarBase& base) {
    return {base.getCurrentHQ()};
}
int getDecorationsCount(StarBase& base, int decorationType) {
    return base.getDecorationsCount(decorationType);
}
gameAPI::StarPort* getStarportAtIndex(StarBase& base, int index) {
    // Two steps: the base finds the building, then the building hands out its star port object.
    // The index is not tested here, and the null test on the next line is what allows a lookup
    // that finds nothing.
    Building* port = base.getStarportAtIndex(index);
    return port ? port->getStarPort() : nullptr;
}

// Drones.
int getDronsCount(StarBase& base) {
    // Relies on the base having its drones object, as do the other drone wrappers below. Script
    // names say Drons where the model says Drones, so searching for one spelling misses the other.
    return base.getDrones()->getDronesCount();
}
int getAdditionalDronesCount(StarBase& base) {
    return base.getDrones()->getAdditionalDronesCount();
}
int getDronsCountWithAdditional(StarBase& base) {
    return base.getDrones()->getDronesCountWithAdditional();
}
int getFreeDronsCountWithAdditional(StarBase& base) {
    // Free drones are counted by the model; nothing is subtracted here from
    // getDronsCountWithAdditional.
    return base.getDrones()->getFreeDronesCountWithAdditional();
}
bool hasFreeDronsWithAdditional(StarBase& base) {
    // Asks the model directly rather than comparing getFreeDronsCountWithAdditional with 0. The
    // false is fixed here, so scripts cannot choose that argument.
    return base.getDrones()->hasFreeDrone(false);
}
int64_t getAdditionalDroneEndTimestamp(StarBase& base, int index) {
    // Stays at 64 bits on the way out, unlike the counts, so a timestamp above INT_MAX is not cut
    // by this wrapper.
    return base.getDrones()->getAdditionalDroneEndTimestamp(index);
}
int getAdditionalDroneUID(StarBase& base, int index) {
    // The index is handed on as it came; this wrapper sets no range and has no default for a
    // missing drone.
    return base.getDrones()->getAdditionalDroneUID(index);
}

// Heroes.
int getHeroesCount(StarBase& base) {
    // Every hero function in this group goes through the base's heroes inventory and expects it to
    // exist.
    return base.getHeroesInventory()->getHeroesCount();
}
int getHeroesCountByType(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getHeroesCountByType(heroType);
}
int getAvailableHeroesCount(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getAvailableHeroesCount(heroType);
}
int getTotalHeroRepairRemainedTime(StarBase& base, int heroType) {
    // Remaining time and total repair time are two separate questions to the inventory; neither
    // wrapper works its number out from the other.
    return base.getHeroesInventory()->getTotalHeroRepairRemainedTime(heroType);
}
int getTotalHeroRepairTime(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getTotalHeroRepairTime(heroType);
}
gameAPI::HeroesInventory* getHeroInventory(StarBase& base) {
    return base.getHeroesInventory(); // the base's own, not a copy
}
gameAPI::Hero* getHeroByID(StarBase& base, int index) {
    // The parameter is called index, but it is passed as the ID, so it must not be treated as a
    // position from 0 to getHeroesCount minus one.
    return base.getHeroesInventory()->getHeroByID(index);
}
gameAPI::Hero* getHeroByType(StarBase& base, int heroType) {
    return base.getHeroesInventory()->getHeroByType(heroType);
}
gameAPI::Hero* getFirstHeroInRepair(StarBase& base, int heroType) {
    // Which hero counts as first is decided by the inventory; the pointer is passed on without a
    // test.
    return base.getHeroesInventory()->getFirstHeroInRepair(heroType);
}

// Active modules: of a tower in the base's inventory, of a unit in the attacker's.
const Module* towerModule(StarBase& base, int buildingType) {
    // The building type is translated to a module type first, because the inventory is searched by
    // module type. Null means no active module, and the three ForBuilding functions each replace
    // it with a default of their own.
    return base.getInventory()->getActiveModuleByType(Module::getTypeForBuilding(buildingType));
}
const Module* unitModule(StarBase& base, int unitType) {
    // Reads the attacker's inventory and not the base's, so the base's attack info must be present
    // when a unit's module is asked for.
    return base.getAttackInfo()->getAttackerInventory()->getActiveModuleByType(
        Module::getTypeForUnit(unitType));
}
int getModuleCoefForBuilding(StarBase& base, int buildingType, int attribute) {
    const Module* module = towerModule(base, buildingType);
    // 100 is the neutral coefficient: no module gives 100, a value of 25 gives 125 and a value of
    // -30 gives 70. The value is widened to 64 bits before the addition, so a value near INT_MAX
    // is clamped and does not overflow.
    return clampToInt(100 + int64_t(module ? module->getAttributeValue(attribute, false) : 0));
}
int getModuleLevelForBuilding(StarBase& base, int buildingType) {
    const Module* module = towerModule(base, buildingType);
    // Without a module the level is 1, not 0 as for heroes, so a script cannot tell a missing
    // module from one at level 1.
    return module ? clampToInt(module->getLevel()) : 1;
}
int getModuleTierForBuilding(StarBase& base, int buildingType) {
    const Module* module = towerModule(base, buildingType);
    // A missing module reads as tSimple, the same answer as a module of that tier.
    return module ? module->getTier() : Module::tSimple;
}
int getModuleValueForUnit(StarBase& base, int unitType, int attribute) {
    const Module* module = unitModule(base, unitType);
    // The plain attribute value without the base of 100. A result of 0 means either no active
    // module or an attribute worth 0.
    return module ? module->getAttributeValue(attribute, false) : 0;
}
int getModuleCoefForUnit(StarBase& base, int unitType, int attribute) {
    // The condition expects an attribute other than aShield. getModuleValueForUnit has no such
    // condition and returns that attribute as a plain value.
    KIV_REPORT_MSG(attribute != Module::aShield, "attribute != gameAPI::Module::aShield");
    // Builds on getModuleValueForUnit, whose 0 for a missing module becomes the neutral 100; a
    // value of 15 becomes 115.
    return clampToInt(100 + int64_t(getModuleValueForUnit(base, unitType, attribute)));
}

// A hero's modules, from the base's own inventory or the attacker's.
const Inventory* heroInventory(StarBase& base, bool ownInventory) {
    // Attack info is touched only when ownInventory is false, so a question about the base's own
    // heroes does not depend on it.
    return ownInventory ? base.getInventory() : base.getAttackInfo()->getAttackerInventory();
}
// The module in the slot; null for an empty slot or one outside the hero's slots.
const Module* heroModule(StarBase& base, int heroType, int slot, bool ownInventory) {
    // The slot is tested while still signed, because the later cast to unsigned would turn -1 into
    // a very large slot number. Valid slots run from 0 to HERO_MODULE_SLOTS_NUM - 1.
    if (slot < 0 || slot >= Inventory::HERO_MODULE_SLOTS_NUM) return nullptr;
    return heroInventory(base, ownInventory)->getModuleFromHero(heroType, unsigned(slot));
}
int getModuleCoefForHero(StarBase& base, int heroType, int attribute, bool ownInventory) {
    // Summed in 64 bits so that several large values cannot overflow before the final clamp.
    int64_t sum = 0;
    // Every slot is visited and empty ones add nothing. The second argument of getAttributeValue
    // is true here, while the building and unit functions pass false.
    for (int slot = 0; slot < Inventory::HERO_MODULE_SLOTS_NUM; ++slot)
        if (const Module* module = heroModule(base, heroType, slot, ownInventory))
            sum += module->getAttributeValue(attribute, true);
    // A bare sum without the 100 that the building and unit coefficients start from: modules worth
    // 10 and 20 give 30, and a hero without modules gives 0.
    return clampToInt(sum);
}
int getModuleCountForHero(StarBase& base, int heroType, bool ownInventory) {
    int count = 0;
    // The comparison yields 0 or 1, so each filled slot adds one and the count never exceeds
    // HERO_MODULE_SLOTS_NUM.
    for (int slot = 0; slot < Inventory::HERO_MODULE_SLOTS_NUM; ++slot)
        count += heroModule(base, heroType, slot, ownInventory) != nullptr;
    return count;
}
int getModuleLevelForHero(StarBase& base, int heroType, int slot, bool ownInventory) {
    const Module* module = heroModule(base, heroType, slot, ownInventory);
    // 0 stands for an empty slot and also for a slot number out of range, as heroModule returns
    // null for both.
    return module ? clampToInt(module->getLevel()) : 0;
}
int getModuleTierForHero(StarBase& base, int heroType, int slot, bool ownInventory) {
    const Module* module = heroModule(base, heroType, slot, ownInventory);
    // No module is reported as numTiers and not as tSimple, which getModuleTierForBuilding uses. A
    // script written for one of the two cannot reuse its test for the other.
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
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, createBuilding, &Strict<&sbh::createBuilding>::call,
                                 refused);

// Buildings, decorations, garbage, star ports.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getBuilding, &Strict<&StarBase::getBuildingByUID>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getBuildingAtIndex, &Strict<&sbh::getBuildingAtIndex>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getBuildingNum, &Strict<&sbh::getBuildingNum>::call,
                                 outside);
// Bound straight to the StarBase method, unlike getBuildingNum, which measures the list itself.
// Strict accepts both a StarBase member and a free function that takes StarBase& first.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getBuildingsCount,
                                 &Strict<&StarBase::getBuildingsCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getCurrentHQ, &Strict<&sbh::getCurrentHQ>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getHeadquartersLevel,
                                 &Strict<&StarBase::getHeadquartersLevel>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getSpaceHeadquartersLevel,
                                 &Strict<&StarBase::getSpaceHeadquartersLevel>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getSpaceTowersCount,
                                 &Strict<&StarBase::getSpaceTowersCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getDecorationsCount,
                                 &Strict<&sbh::getDecorationsCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getGarbageCount, &Strict<&StarBase::getGarbageCount>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getStarportsCount,
                                 &Strict<&StarBase::getStarportsCount>::call, outside);
// Scripts get a StarPort from this entry, not the Building that the base's method of the same name
// returns.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getStarportAtIndex, &Strict<&sbh::getStarportAtIndex>::call,
                                 outside);

// Drones.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getDronsCount, &Strict<&sbh::getDronsCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAdditionalDronesCount,
                                 &Strict<&sbh::getAdditionalDronesCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getDronsCountWithAdditional,
                                 &Strict<&sbh::getDronsCountWithAdditional>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getFreeDronsCountWithAdditional,
                                 &Strict<&sbh::getFreeDronsCountWithAdditional>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, hasFreeDronsWithAdditional,
                                 &Strict<&sbh::hasFreeDronsWithAdditional>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAdditionalDroneEndTimestamp,
                                 &Strict<&sbh::getAdditionalDroneEndTimestamp>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAdditionalDroneUID,
                                 &Strict<&sbh::getAdditionalDroneUID>::call, outside);

// Heroes.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getHeroesCount, &Strict<&sbh::getHeroesCount>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getHeroesCountByType,
                                 &Strict<&sbh::getHeroesCountByType>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAvailableHeroesCount,
                                 &Strict<&sbh::getAvailableHeroesCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getTotalHeroRepairRemainedTime,
                                 &Strict<&sbh::getTotalHeroRepairRemainedTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getTotalHeroRepairTime,
                                 &Strict<&sbh::getTotalHeroRepairTime>::call, outside);
// Hands scripts the live inventory object, so what they do through it acts on the base's own
// heroes.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getHeroInventory, &Strict<&sbh::getHeroInventory>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getHeroByID, &Strict<&sbh::getHeroByID>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getHeroByType, &Strict<&sbh::getHeroByType>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getFirstHeroInRepair,
                                 &Strict<&sbh::getFirstHeroInRepair>::call, outside);

// Active modules.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleCoefForBuilding,
                                 &Strict<&sbh::getModuleCoefForBuilding>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleLevelForBuilding,
                                 &Strict<&sbh::getModuleLevelForBuilding>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleTierForBuilding,
                                 &Strict<&sbh::getModuleTierForBuilding>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleCoefForUnit,
                                 &Strict<&sbh::getModuleCoefForUnit>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleValueForUnit,
                                 &Strict<&sbh::getModuleValueForUnit>::call, outside);
// The script's arguments are hero type, attribute and ownInventory, in that order; changing the
// parameter order of the function changes the call for scripts.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleCoefForHero,
                                 &Strict<&sbh::getModuleCoefForHero>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleCountForHero,
                                 &Strict<&sbh::getModuleCountForHero>::call, outside);
// This entry and getModuleTierForHero take a slot before ownInventory, counted from 0.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleLevelForHero,
                                 &Strict<&sbh::getModuleLevelForHero>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getModuleTierForHero,
                                 &Strict<&sbh::getModuleTierForHero>::call, outside);

// Costs and times.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getBuildingUpgradeCost,
                                 &Strict<&StarBase::getBuildingUpgradeCost>::call, outside);
// The cost and time entries have no wrapper in this file, so no clamp or default is applied here,
// and a changed signature in StarBase changes the script interface directly.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getBuildingUpgradeTime,
                                 &Strict<&StarBase::getBuildingUpgradeTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitResearchCost,
                                 &Strict<&StarBase::getUnitResearchCost>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitResearchTime,
                                 &Strict<&StarBase::getUnitResearchTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getTechResearchCost,
                                 &Strict<&StarBase::getTechResearchCost>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getTechResearchTime,
                                 &Strict<&StarBase::getTechResearchTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getStarPortShipUpgradeTime,
                                 &Strict<&StarBase::getStarPortShipUpgradeTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitProductionTime,
                                 &Strict<&StarBase::getUnitProductionTime>::call, outside);
// A separate StarBase method from getUnitProductionTime, as with the two tech entries below; a
// change to one time does not by itself reach the other.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitProductionTimeForCrystalsCost,
                                 &Strict<&StarBase::getUnitProductionTimeForCrystalsCost>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getTechProductionTime,
                                 &Strict<&StarBase::getTechProductionTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getTechProductionTimeForCrystalsCost,
                                 &Strict<&StarBase::getTechProductionTimeForCrystalsCost>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, convertToUnitsProductionTimeWithCommandCenter,
                                 &Strict<&StarBase::convertToUnitsProductionTimeWithCommandCenter>::call,
                                 outside);
