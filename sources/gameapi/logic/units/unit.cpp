/*
 * Answers what a unit type is worth at a given level from the units config, and translates unit
 * enums to and from config names, protocol numbers and script constants. The one-line getters
 * fetch the level's entry through getInfo() and read one field of it. Production time and the
 * researcher of level 0 take a shorter way: productionInfo() keeps them per unit type and fills
 * them again when the config generation changes. Where that cache has no answer, both fall back to
 * the plain config read.
 */
#include "sources/gameapi/logic/units/unit.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/config/level_config.h"
#include "sources/gameapi/logic/config/name_table.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <vector>

namespace gameAPI {
namespace units {
using namespace gameAPI::level_config;

namespace {

// The position in each of these tables is the enum value, so "merc" at 2 is atMerc. The declared
// size stops the build when there are too many names, but one too few would leave a null pointer
// at the end.
constexpr const char* kArmyNames[numArmyTypes] = {"own", "reinf", "merc", "daily_units"};
constexpr const char* kAttackNames[numAttackTypes] = {"damage", "heal"};
constexpr const char* kDamageNames[numDamageTypes] = {"unit", "splash"};
constexpr const char* kPriorityNames[numPriorityTargetTypes] = {"closest", "favorite"};
constexpr const char* kTargetNames[numTargetTypes] = {"ground", "air", "all"};

// What a star base reads for every order it loads, per unit type: the production seconds of each
// level and the researcher kind, read from the config once per config generation. Entries the
// config lacks are not kept, so that their reads go to the config and report as before.
struct ProductionInfo {
    uint32_t generation = 0;
    // Needed beside generation, whose starting 0 could not tell an unused slot from one filled at
    // generation 0.
    bool filled = false;
    int researcher = builds::numBuildingTypes; // numBuildingTypes: read through the config
    std::vector<float> prodTime;               // one per level entry, up to the first missing one
};

// One slot per unit type, filled on the first request for that type.
ProductionInfo gProduction[numUnitTypes];

// Null for a type out of range, which sends the callers to the config. Otherwise the pointer leads
// to the shared slot, which a later call rewrites after a config change, so it is meant to be read
// at once.
const ProductionInfo* productionInfo(int unitType) {
    if (unitType < 0 || unitType >= numUnitTypes) return nullptr;
    ProductionInfo& info = gProduction[unitType];
    const uint32_t generation = config::getGeneration();
    if (info.filled && info.generation == generation) return &info;
    info.generation = generation;
    // Set even if the config turns out to hold nothing for the type, so that the empty result also
    // stands until the next generation.
    info.filled = true;
    info.researcher = builds::numBuildingTypes;
    info.prodTime.clear();
    const plist::Elem levels = config::get(kUnitsConfig).getElement(unitTypeName(unitType));
    const uint32_t count = levels.getNumElems();
    for (uint32_t index = 0; index < count; ++index) {
        const plist::Elem entry = levels.getElementAt(index);
        // Stopping here, and not skipping the entry, keeps the position in prodTime equal to the
        // level. With entries 0 and 1 valid, 2 missing and 3 valid, two times are kept and level 3
        // is read from the config.
        if (!entry.isValid()) break;
        info.prodTime.push_back(secondsOf(entry, "prod_time"));
    }
    // At least one time means that entry 0 was valid, so it can be asked for the researcher.
    if (!info.prodTime.empty()) {
        const char* name = textOf(levels.getElementAt(0), "researcher");
        builds::BuildingType kind;
        // A name that matches no building leaves researcher at numBuildingTypes, and
        // getInfo_researcher() then looks it up in the config each time.
        if (builds::buildingTypeByName(*name ? name : "academy", &kind)) info.researcher = kind;
    }
    return &info;
}

} // namespace

plist::Elem getInfo(int unitType, int level) {
    return level_config::getLevel(kUnitsConfig, unitTypeName(unitType), level);
}

// The range is tested first so that unitTypeName() is asked only about a known type.
bool hasInfo(int unitType, int level) {
    return unitType >= 0 && unitType < numUnitTypes &&
           level_config::findLevel(kUnitsConfig, unitTypeName(unitType), level).isValid();
}

float getInfo_prodTime(int unitType, int level) {
    const ProductionInfo* info = productionInfo(unitType);
    // The test for a negative level must precede the cast, which would turn -1 into a huge size.
    // With 3 times kept, levels 0 to 2 are answered here, and level 3 or -1 goes to the config.
    if (info && level >= 0 && size_t(level) < info->prodTime.size()) return info->prodTime[size_t(level)];
    return secondsOf(getInfo(unitType, level), "prod_time");
}

// clang-format off
float getInfo_attackSpeed(int t, int l) { return floatOf(getInfo(t, l), "attack_speed"); }
int getInfo_dps(int t, int l) { return intOf(getInfo(t, l), "dps"); }
// A level without this field gives 1.0; the other float getters leave the fallback to floatOf().
float getInfo_favoriteDamageCoef(int t, int l) { return floatOf(getInfo(t, l), "favorite_damage_coef", 1.0f); }
int getInfo_health(int t, int l) { return intOf(getInfo(t, l), "health"); }
int getInfo_placesCount(int t, int l) { return intOf(getInfo(t, l), "places_count"); }
// The config holds a word here, which the name table turns into the enum value: "favorite" gives
// 1. getInfo_target() works the same way, with "air" giving 1.
int getInfo_priority(int t, int l) { return getPriorityTargetTypeByName(textOf(getInfo(t, l), "priority")); }
float getInfo_range(int t, int l) { return floatOf(getInfo(t, l), "range"); }
int getInfo_researchCost(int t, int l) { return intOf(getInfo(t, l), "research_cost"); }
int getInfo_researchCostResource(int t, int l) { return resourceOf(getInfo(t, l), "research_cost_resource"); }
float getInfo_researchTime(int t, int l) { return secondsOf(getInfo(t, l), "research_time"); }
int getInfo_researcherLevel(int t, int l) { return intOf(getInfo(t, l), "researcher_level"); }
int getInfo_prodCost(int t, int l) { return intOf(getInfo(t, l), "prod_cost"); }
int getInfo_prodCostResource(int t, int l) { return resourceOf(getInfo(t, l), "prod_cost_resource"); }
bool getInfo_shootOverWall(int t, int l) { return getInfo(t, l).getElement("shoot_over_wall").getBool(false); }
float getInfo_speed(int t, int l) { return floatOf(getInfo(t, l), "speed"); }
float getInfo_splashSize(int t, int l) { return floatOf(getInfo(t, l), "splash_size"); }
int getInfo_target(int t, int l) { return getTargetTypeByName(textOf(getInfo(t, l), "target")); }
// clang-format on

int getInfo_favoriteTarget(int unitType, int level) {
    const char* group = textOf(getInfo(unitType, level), "favorite_target");
    // An empty text means no favorite group and is answered before the lookup, which therefore
    // never receives an empty name.
    return *group ? builds::buildingGroupByName(group) : builds::numBuildingGroups;
}

int getInfo_researcher(int unitType, int level) {
    // The cache takes the researcher from the first entry only, so other levels are read from the
    // config, where they may name another building. The fallback "academy" has to stay the same
    // here and in productionInfo().
    if (level == 0) {
        const ProductionInfo* info = productionInfo(unitType);
        if (info && info->researcher != builds::numBuildingTypes) return info->researcher;
    }
    const char* researcher = textOf(getInfo(unitType, level), "researcher");
    return builds::buildingTypeOfName(*researcher ? researcher : "academy");
}

int getInfo_unitMaxLevel(int unitType) {
    return level_config::getMaxLevel(kUnitsConfig, unitTypeName(unitType));
}

// With a highest level of 10, a limit of 8 gives 8, no limit gives 10, and a limit of 12 is
// reported and gives 10, so the result never exceeds what the config has levels for.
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
    // Unit names come from a function and not from a table in this file, so the lookup is given
    // the function and the number of types to try.
    return valueOfName(&unitTypeName, numUnitTypes, name, "!\"Unknown unit type name!\"");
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
    // An unknown type is reported and gives an empty text, never null.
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
    // A type out of range is reported and answered with 0 without reaching the conversion.
    if (!KIV_REPORT_MSG(unitType >= 0 && unitType < numUnitTypes, "unitType < numUnitTypes")) return 0;
    return unitTypeToWire(unitType);
}

int typeFromProto(int value) {
    UnitType type = numUnitTypes;
    // An unknown number gives numUnitTypes, which is one past the last type: hasInfo() answers
    // false for it and getUnitTypeName() reports it.
    if (!KIV_REPORT_MSG(unitTypeFromWire(value, &type), "unitType < numUnitTypes")) return numUnitTypes;
    return type;
}

} // namespace units
} // namespace gameAPI

// The values scripts name as fields of units, UnitBuffType.
namespace {
// Scripts find these by the quoted text, so renaming an enumerator in C++ does not rename it for
// them. The UnitBuffType values are written as plain numbers and not taken from an enum, so the
// compiler cannot notice if they drift from the code that uses them.
constexpr luaKiv::EnumEntry kUnitScriptConstants[] = {
    {"units", "utMarine", gameAPI::units::utMarine},
    {"units", "utGrenadier", gameAPI::units::utGrenadier},
    {"units", "utRider", gameAPI::units::utRider},
    {"units", "utLightRobot", gameAPI::units::utLightRobot},
    {"units", "utRoboMine", gameAPI::units::utRoboMine},
    {"units", "utHelicopter", gameAPI::units::utHelicopter},
    {"units", "utBuggy", gameAPI::units::utBuggy},
    {"units", "utProtoplasmemitter", gameAPI::units::utProtoplasmemitter},
    {"units", "utBattleCruiser", gameAPI::units::utBattleCruiser},
    {"units", "utHeavyRobot", gameAPI::units::utHeavyRobot},
    {"units", "numUnitTypes", gameAPI::units::numUnitTypes},
    {"units", "ttGround", gameAPI::units::ttGround},
    {"units", "ttAir", gameAPI::units::ttAir},
    {"units", "ttAll", gameAPI::units::ttAll},
    {"units", "atDamage", gameAPI::units::atDamage},
    {"units", "atHeal", gameAPI::units::atHeal},
    {"units", "dtUnit", gameAPI::units::dtUnit},
    {"units", "dtSplash", gameAPI::units::dtSplash},
    {"units", "numDamageTypes", gameAPI::units::numDamageTypes},
    {"units", "pttClosest", gameAPI::units::pttClosest},
    {"units", "pttFavorite", gameAPI::units::pttFavorite},
    {"UnitBuffType", "kineticArmor", 0},
    {"UnitBuffType", "moveSpeed", 1},
    {"UnitBuffType", "attackDPS", 2},
    {"UnitBuffType", "attackRange", 3},
    {"UnitBuffType", "invulnerability", 4},
    {"UnitBuffType", "healthRecover", 5},
    {"UnitBuffType", "kineticArmorHeroAbility", 6},
};
} // namespace
KIV_LUA_ENUMS(kUnitScriptConstants);
