#include "sources/gameapi/logic/units/unit.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/config/name_table.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/config_time.h"

namespace gameAPI {
namespace units {
namespace {

constexpr const char* kArmyNames[numArmyTypes] = {"own", "reinf", "merc", "daily_units"};
constexpr const char* kAttackNames[numAttackTypes] = {"damage", "heal"};
constexpr const char* kDamageNames[numDamageTypes] = {"unit", "splash"};
constexpr const char* kPriorityNames[numPriorityTargetTypes] = {"closest", "favorite"};
constexpr const char* kTargetNames[numTargetTypes] = {"ground", "air", "all"};

const char* nameOf(int type) {
    return unitTypeName(type);
}

plist::Elem levels(int unitType) {
    return config::get(kUnitsConfig).getElement(unitTypeName(unitType));
}

plist::Elem key(int unitType, int level, const char* name) {
    return getInfo(unitType, level).getElement(name);
}
const char* levelText(int unitType, int level, const char* name) {
    return key(unitType, level, name).getString("");
}
int levelInt(int unitType, int level, const char* name) {
    return configInt(key(unitType, level, name), 0);
}
float levelFloat(int unitType, int level, const char* name, float fallback = 0.0f) {
    return key(unitType, level, name).getFloat(fallback);
}
float levelSeconds(int unitType, int level, const char* name) {
    return float(game_tools::parseConfigTimeStr(levelText(unitType, level, name)));
}
int levelResource(int unitType, int level, const char* name) {
    return resources::getResourceTypeByName(levelText(unitType, level, name));
}

} // namespace

plist::Elem getInfo(int unitType, int level) {
    plist::Elem attr;
    if (level >= 0) attr = levels(unitType).getElementAt(uint32_t(level));
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr;
}

// clang-format off
float getInfo_attackSpeed(int t, int l) { return levelFloat(t, l, "attack_speed"); }
int getInfo_dps(int t, int l) { return levelInt(t, l, "dps"); }
float getInfo_favoriteDamageCoef(int t, int l) { return levelFloat(t, l, "favorite_damage_coef", 1.0f); }
int getInfo_health(int t, int l) { return levelInt(t, l, "health"); }
int getInfo_placesCount(int t, int l) { return levelInt(t, l, "places_count"); }
int getInfo_priority(int t, int l) { return getPriorityTargetTypeByName(levelText(t, l, "priority")); }
float getInfo_prodTime(int t, int l) { return levelSeconds(t, l, "prod_time"); }
float getInfo_range(int t, int l) { return levelFloat(t, l, "range"); }
int getInfo_researchCost(int t, int l) { return levelInt(t, l, "research_cost"); }
int getInfo_researchCostResource(int t, int l) { return levelResource(t, l, "research_cost_resource"); }
float getInfo_researchTime(int t, int l) { return levelSeconds(t, l, "research_time"); }
int getInfo_researcherLevel(int t, int l) { return levelInt(t, l, "researcher_level"); }
int getInfo_prodCost(int t, int l) { return levelInt(t, l, "prod_cost"); }
int getInfo_prodCostResource(int t, int l) { return levelResource(t, l, "prod_cost_resource"); }
bool getInfo_shootOverWall(int t, int l) { return key(t, l, "shoot_over_wall").getBool(false); }
float getInfo_speed(int t, int l) { return levelFloat(t, l, "speed"); }
float getInfo_splashSize(int t, int l) { return levelFloat(t, l, "splash_size"); }
int getInfo_target(int t, int l) { return getTargetTypeByName(levelText(t, l, "target")); }
// clang-format on

int getInfo_favoriteTarget(int unitType, int level) {
    const char* group = levelText(unitType, level, "favorite_target");
    return *group ? builds::buildingGroupByName(group) : builds::numBuildingGroups;
}

int getInfo_researcher(int unitType, int level) {
    const char* researcher = levelText(unitType, level, "researcher");
    return builds::buildingTypeOfName(*researcher ? researcher : "academy");
}

int getInfo_unitMaxLevel(int unitType) {
    const plist::Elem attr = levels(unitType);
    if (!KIV_REPORT_MSG(attr.isValid() && attr.getNumElems() > 0, "attr.isValid() && attr.getNumElems() > 0"))
        return -1;
    return int(attr.getNumElems()) - 1;
}

int getInfo_unitMaxLevelForUI(int unitType) {
    const int maxLevel = getInfo_unitMaxLevel(unitType);
    const plist::Elem limit =
        config::get(kBuildingLevelLimitsConfig).getElement("units").getElement(unitTypeName(unitType));
    if (!limit.isValid()) return maxLevel;
    const int levelLimit = configInt(limit, maxLevel);
    if (!KIV_REPORT_MSG(levelLimit <= maxLevel, "levelLimit <= maxLevel")) return maxLevel;
    return levelLimit;
}

int getUnitTypeByName(const char* name) {
    return valueOfName(&nameOf, numUnitTypes, name, "!\"Unknown unit type name!\"");
}
int getAttackTypeByName(const char* name) {
    return valueOfName(kAttackNames, name, "!\"Unknown attack type name!\"");
}
int getDamageTypeByName(const char* name) {
    return valueOfName(kDamageNames, name, "!\"Unknown damage type name!\"");
}
int getPriorityTargetTypeByName(const char* name) {
    return valueOfName(kPriorityNames, name, "!\"Unknown priority target type name!\"");
}
int getTargetTypeByName(const char* name) {
    return valueOfName(kTargetNames, name, "!\"Unknown target type name!\"");
}

const char* getUnitTypeName(int unitType) {
    if (!KIV_REPORT_MSG(unitType >= 0 && unitType < numUnitTypes, "unitType < numUnitTypes")) return "";
    return unitTypeName(unitType);
}
const char* getArmyTypeName(int armyType) {
    return nameOfValue(kArmyNames, armyType, "armyType < numArmyTypes");
}
const char* getAttackTypeName(int attackType) {
    return nameOfValue(kAttackNames, attackType, "attackType < numAttackTypes");
}
const char* getDamageTypeName(int damageType) {
    return nameOfValue(kDamageNames, damageType, "damageType < numDamageTypes");
}
const char* getPriorityTargetTypeName(int priorityTargetType) {
    return nameOfValue(kPriorityNames, priorityTargetType, "priorityTargetType < numPriorityTargetTypes");
}
const char* getTargetTypeName(int targetType) {
    return nameOfValue(kTargetNames, targetType, "targetType < numTargetTypes");
}

int typeToProto(int unitType) {
    if (!KIV_REPORT_MSG(unitType >= 0 && unitType < numUnitTypes, "unitType < numUnitTypes")) return 0;
    return unitTypeToWire(unitType);
}

int typeFromProto(int value) {
    UnitType type = numUnitTypes;
    if (!KIV_REPORT_MSG(unitTypeFromWire(value, &type), "unitType < numUnitTypes")) return numUnitTypes;
    return type;
}

} // namespace units
} // namespace gameAPI
