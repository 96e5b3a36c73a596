/*
 * Answers questions about technologies from fixed tables and the configuration, without keeping
 * anything between calls. The level getters all go through getInfo, which finds one level entry by
 * the technology's name, and then convert a single field of it. The remaining functions translate
 * between types, names, protocol numbers and object groups. Where a lookup into an enum fails, the
 * enum's count is the usual answer, so callers should compare with it before using a result as an
 * index.
 */
#include "sources/gameapi/logic/technology/techs.h"

#include "native/lua/binding.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/config/level_config.h"
#include "sources/gameapi/logic/config/name_table.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"

namespace gameAPI {
namespace techs {
namespace {

using namespace gameAPI::builds;
using namespace gameAPI::level_config;

// Indexed by TargetType, so the order must follow that enum: "building" stands for ttBase and
// "unit" for ttUnits.
constexpr const char* kTargetNames[numTargetTypes] = {"all", "building", "unit"};
// Indexed by ObjectsGroup. The same strings serve both directions, getObjectsGroupName and
// getObjectsGroupByName, so reordering them changes what each name means.
constexpr const char* kGroupKeys[numObjectsGroups] = {
    "fly_units_rate", "groud_units_rate", "hq_rate",    "towers_rate",     "buildings_rate",
    "storages_rate",  "minings_rate",     "walls_rate", "fly_heroes_rate", "ground_heroes_rate"};
// The index is the technology type and the value its place in the display: type 5 comes at place
// 2, ahead of type 2 at place 3. The values are a permutation of 0 to 9. A type added without an
// entry would get 0 and tie with type 0.
constexpr int kTechOrder[numTechTypes] = {0, 1, 3, 4, 7, 2, 5, 6, 8, 9};

} // namespace

// The configuration is searched by name, not by number, so techTypeName has to agree with the keys
// in the technologies config. Code that needs several fields of one level can keep this element
// instead of calling several getters, each of which repeats the search.
plist::Elem getInfo(int techType, int level) {
    return level_config::getLevel(kTechnologiesConfig, techTypeName(techType), level);
}

// clang-format off
int getInfo_capacity(int t, int l) { return intOf(getInfo(t, l), "capacity"); }
float getInfo_dps(int t, int l) { return floatOf(getInfo(t, l), "dps"); }
float getInfo_damage(int t, int l) { return floatOf(getInfo(t, l), "damage"); }
float getInfo_duration(int t, int l) { return floatOf(getInfo(t, l), "duration"); }
float getInfo_hps(int t, int l) { return floatOf(getInfo(t, l), "hps"); }
float getInfo_perfomance(int t, int l) { return floatOf(getInfo(t, l), "perfomance"); }
int getInfo_placesCount(int t, int l) { return intOf(getInfo(t, l), "places_count"); }
float getInfo_prodTime(int t, int l) { return secondsOf(getInfo(t, l), "prod_time"); }
float getInfo_radius(int t, int l) { return floatOf(getInfo(t, l), "radius"); }
int getInfo_researchCost(int t, int l) { return intOf(getInfo(t, l), "research_cost"); }
int getInfo_researchCostResource(int t, int l) { return resourceOf(getInfo(t, l), "research_cost_resource"); }
float getInfo_researchTime(int t, int l) { return secondsOf(getInfo(t, l), "research_time"); }
int getInfo_researcherLevel(int t, int l) { return intOf(getInfo(t, l), "researcher_level"); }
int getInfo_prodCost(int t, int l) { return intOf(getInfo(t, l), "prod_cost"); }
int getInfo_prodCostResource(int t, int l) { return resourceOf(getInfo(t, l), "prod_cost_resource"); }
float getInfo_shield(int t, int l) { return floatOf(getInfo(t, l), "shield"); }
// The config holds a target name, which is turned into its TargetType: "unit" becomes 2.
int getInfo_favoriteTarget(int t, int l) { return getTargetTypeByName(textOf(getInfo(t, l), "favorite_target")); }
int getInfo_workTime(int t, int l) { return intOf(getInfo(t, l), "work_time"); }
// clang-format on

int getInfo_techMaxLevel(int techType) {
    // Levels count from 0, so a technology with 6 entries gives 5, the last level getInfo can
    // find.
    return level_config::getMaxLevel(kTechnologiesConfig, techTypeName(techType));
}

// Neither argument is looked at, so a bad type or level gets the same answer without a report.
int getInfo_researcher(int, int) {
    return btTechCenter;
}

// A type outside the range is not reported; its result, numTechTypes, sorts behind every real
// place.
int getTechOrder(int techType) {
    return techType >= 0 && techType < numTechTypes ? kTechOrder[techType] : numTechTypes;
}

const char* getTechTypeName(int techType) {
    if (!KIV_REPORT_MSG(techType >= 0 && techType < numTechTypes, "techType < numTechTypes")) return "";
    return techTypeName(techType);
}

// Takes the name function rather than a table, because the technology names come with the protocol
// rules and are not repeated here.
int getTechTypeByName(const char* name) {
    return valueOfName(&techTypeName, numTechTypes, name, "!\"Unknown tech type name!\"");
}

int typeToProto(int techType) {
    if (!KIV_REPORT_MSG(techType >= 0 && techType < numTechTypes, "techType < numTechTypes")) return 0;
    return techTypeToWire(techType);
}

// Counterpart of typeToProto. The two differ on bad input: this one gives numTechTypes, the other
// 0.
int typeFromProto(int value) {
    TechType type = numTechTypes;
    if (!KIV_REPORT_MSG(techTypeFromWire(value, &type), "techType < numTechTypes")) return numTechTypes;
    return type;
}

int getTargetTypeByName(const char* name) {
    return valueOfName(kTargetNames, name, "!\"Unknown tech target type name!\"");
}

const char* getTargetTypeName(int targetType) {
    return nameOfValue(kTargetNames, targetType, "targetType < numTargetTypes");
}

// Decides which group's rate applies to a building. Types without a case fall into ogBuildings, so
// a new tower, storage, mine or wall needs its own case here or it is rated as an ordinary
// building.
int getObjectsGroupByBuildingType(int buildingType) {
    switch (buildingType) {
    case btHeadquarters:
    case btSpaceHeadquarters:
        return ogHQ;
    case btGattlingTower:
    case btRocketLauncher:
    case btMultiRocket:
    case btAntiAircraftTower:
    case btTeslaTower:
    case btPlasmaTower:
    case btGattlingTower_am:
    case btRocketLauncher_am:
    case btMultiRocket_am:
    case btAntiAircraftTower_am:
    case btTeslaTower_am:
    case btPlasmaTower_am:
    case btSpaceGattlingTower:
    case btSpaceRocketLauncher:
    case btSpaceMultiRocket:
    case btSpaceAntiAircraftTower:
    case btSpaceTeslaTower:
    case btSpacePlasmaTower:
        return ogTowers;
    case btTitanStorage:
    case btEnergyStorage:
    case btAntimatterStorage:
        return ogStorages;
    case btTitanMine:
    case btEnergyGenerator:
    case btTitanMine_am:
    case btEnergyGenerator_am:
    case btGenerator_TT_am:
    case btGenerator_TE_am:
        return ogMinings;
    case btWall:
    case btSpaceWall:
        return ogWalls;
    // These two belong to no group and get the same result as a type outside the range, again
    // without a report.
    case btScienceFacility:
    case btExperimentalLab:
        return numObjectsGroups;
    default:
        return buildingType >= 0 && buildingType < numBuildingTypes ? ogBuildings : numObjectsGroups;
    }
}

// Only flying units are listed; any other valid type counts as a ground unit, so a new flying unit
// has to be added here.
int getObjectsGroupByUnitType(int unitType) {
    switch (unitType) {
    case units::utRoboMine:
    case units::utHelicopter:
    case units::utProtoplasmemitter:
    case units::utBattleCruiser:
        return ogFlyUnits;
    default:
        return unitType >= 0 && unitType < units::numUnitTypes ? ogGroundUnits : numObjectsGroups;
    }
}

// Unlike the building and unit lookups, this one has no group for unlisted types: a new hero is
// reported and gets numObjectsGroups until it has a line here.
int getObjectsGroupByHeroType(int heroType) {
    if (heroType == 0 || heroType == 1) return ogGroundHeroes; // tank, killer
    if (heroType == 2) return ogFlyHeroes;                     // healer
    KIV_REPORT_MSG(false, "!\"Unknown hero :(\"");
    return numObjectsGroups;
}

const char* getObjectsGroupName(int objectsGroup) {
    return nameOfValue(kGroupKeys, objectsGroup, "objectsGroup < numObjectsGroups");
}

int getObjectsGroupByName(const char* objectsGroupName) {
    // Null and empty names are turned away first, with a report of their own, apart from the one
    // for a name that is not in the table.
    if (!KIV_REPORT_MSG(objectsGroupName && *objectsGroupName, "objectsGroupName && *objectsGroupName"))
        return numObjectsGroups;
    return valueOfName(kGroupKeys, objectsGroupName, "!\"Couldn't find objects group by param name!\"");
}

// Protocol numbers are the groups shifted up by one: group 0 is sent as 1 and group 9 as 10. That
// leaves 0 free as the result for a bad group, and objectsGroupFromProto refuses it.
int objectsGroupToProto(int objectsGroup) {
    if (!KIV_REPORT_MSG(objectsGroup >= 0 && objectsGroup < numObjectsGroups,
                        "techObjectGroup < numObjectsGroups"))
        return 0;
    return objectsGroup + 1;
}

// The range is checked before the shift back, so 0 is reported and does not come out as -1.
int objectsGroupFromProto(int value) {
    if (!KIV_REPORT_MSG(value >= 1 && value <= numObjectsGroups, "techObjectGroup < numObjectsGroups"))
        return numObjectsGroups;
    return value - 1;
}

} // namespace techs
} // namespace gameAPI

// The values scripts name as fields of techs.
namespace {
// The values are taken from the enums, so renumbering a type carries over to scripts, while the
// strings are the names scripts depend on. The three counts are there so that scripts can
// recognise a failed lookup.
constexpr luaKiv::EnumEntry kTechScriptConstants[] = {
    {"techs", "ttAirStrike", gameAPI::techs::ttAirStrike},
    {"techs", "ttKineticArmor", gameAPI::techs::ttKineticArmor},
    {"techs", "ttEarthQuake", gameAPI::techs::ttEarthQuake},
    {"techs", "ttFury", gameAPI::techs::ttFury},
    {"techs", "ttEMPBlock", gameAPI::techs::ttEMPBlock},
    {"techs", "ttNanoHeal", gameAPI::techs::ttNanoHeal},
    {"techs", "ttTeleport", gameAPI::techs::ttTeleport},
    {"techs", "ttEnergyShield", gameAPI::techs::ttEnergyShield},
    {"techs", "ttDurtyBomb", gameAPI::techs::ttDurtyBomb},
    {"techs", "ttHacking", gameAPI::techs::ttHacking},
    {"techs", "numTechTypes", gameAPI::techs::numTechTypes},
    {"techs", "ttAny", gameAPI::techs::ttAny},
    {"techs", "ttBase", gameAPI::techs::ttBase},
    {"techs", "ttUnits", gameAPI::techs::ttUnits},
    {"techs", "numTargetTypes", gameAPI::techs::numTargetTypes},
    {"techs", "ogFlyUnits", gameAPI::techs::ogFlyUnits},
    {"techs", "ogGroundUnits", gameAPI::techs::ogGroundUnits},
    {"techs", "ogHQ", gameAPI::techs::ogHQ},
    {"techs", "ogTowers", gameAPI::techs::ogTowers},
    {"techs", "ogBuildings", gameAPI::techs::ogBuildings},
    {"techs", "ogStorages", gameAPI::techs::ogStorages},
    {"techs", "ogMinings", gameAPI::techs::ogMinings},
    {"techs", "ogWalls", gameAPI::techs::ogWalls},
    {"techs", "ogFlyHeroes", gameAPI::techs::ogFlyHeroes},
    {"techs", "ogGroundHeroes", gameAPI::techs::ogGroundHeroes},
    {"techs", "numObjectsGroups", gameAPI::techs::numObjectsGroups},
};
} // namespace
KIV_LUA_ENUMS(kTechScriptConstants);
