// The enumerations of the hero domain and the readers of the "heroes" config.
#include "native/common/config.h"
#include "native/core/assert.h"
#include "proto/heroes.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/rules/config_time.h"
#include "sources/gameapi/protocol/rules/heroes_rules.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace gameAPI {

namespace {

// One enumeration: its names in value order, the fallback of a name look-up and the texts of
// its two checks.
struct EnumTable {
    // Must hold exactly count entries, with each name at the index of its enumerator; nameOf and
    // valueOf both rely on it.
    const char* const* names;
    int count;
    // Usually equal to count, a value no enumerator has, so callers can recognise a failed
    // look-up.
    int fallback;
    const char* valueText;
    const char* unknownText;

    // A value outside 0 to count - 1 is reported and gives an empty string, so the array is never
    // read out of bounds.
    const char* nameOf(int value) const {
        if (!KIV_REPORT_MSG(value >= 0 && value < count, valueText)) return "";
        return names[value];
    }
    // Compares whole names with case: "killer" gives 1, while "Killer" is unknown. A null name
    // skips the loop and ends in the same report and fallback.
    int valueOf(const char* name) const {
        for (int i = 0; name && i < count; ++i)
            if (std::strcmp(names[i], name) == 0) return i;
        KIV_REPORT_MSG(false, unknownText);
        return fallback;
    }
};

// Order follows HeroType. These strings are also child keys in the config through typeKey, so
// changing one changes where the records are looked up.
const char* const kTypeNames[] = {"tank", "killer", "healer"};
// Doubles as the keys under "abilities", in AbilityType order.
const char* const kAbilityNames[] = {"full_shield", "critical_damage", "healing"};
const char* const kAttackNames[] = {"damage", "heal"};
const char* const kDamageNames[] = {"unit", "splash"};
const char* const kPriorityNames[] = {"closest", "favorite"};
const char* const kTargetNames[] = {"ground", "air", "all"};

const EnumTable kTypes = {kTypeNames, Hero::numTypes, Hero::numTypes, "type < numTypes",
                          "!\"Unknown hero type name!\""};
const EnumTable kAbilities = {kAbilityNames, Hero::numAbilityTypes, Hero::numAbilityTypes,
                              "type < Hero::numAbilityTypes", "!\"Unknown ability type name!\""};
const EnumTable kAttacks = {kAttackNames, Hero::numAttackTypes, Hero::numAttackTypes,
                            "attackType < numAttackTypes", "!\"Unknown attack type name!\""};
const EnumTable kDamages = {kDamageNames, Hero::numDamageTypes, Hero::numDamageTypes,
                            "damageType < numDamageTypes", "!\"Unknown damage type name!\""};
// The one table whose fallback is a real value: an unknown priority acts as favorite instead of
// giving the count.
const EnumTable kPriorities = {kPriorityNames, Hero::numPriorityTargetTypes, Hero::favorite,
                               "priorityTargetType < numPriorityTargetTypes",
                               "!\"Unknown priority target type name!\""};
const EnumTable kTargets = {kTargetNames, Hero::numTargetTypes, Hero::numTargetTypes,
                            "targetType < numTargetTypes", "!\"Unknown target type name!\""};

// Looked up by name on each call; no element is kept between reads.
plist::Elem heroesConfig() {
    return config::get(config::getIndexByName("heroes"));
}

// Reports an invalid element but still returns it, so the check does not stop the read that
// follows.
plist::Elem checked(plist::Elem attr) {
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr;
}

// Position number - 1 of a list, a number below 1 taken as 1 after the check.
uint32_t position(int number, const char* text) {
    // Levels and grades count from 1 and lists from 0, so level 5 gives index 4. Zero or -3 gives
    // index 0; without the correction the unsigned conversion would make a huge index.
    if (!KIV_REPORT_MSG(number > 0, text)) number = 1;
    return uint32_t(number - 1);
}

// The name of a hero type as a child key; "" (no child) for a bad type.
const char* typeKey(int type) {
    // Makes no report of its own; the record functions report the missing record through checked.
    return type >= 0 && type < Hero::numTypes ? kTypeNames[type] : "";
}

plist::Elem abilityRecord(int abilityType) {
    // The report does not end the function, so the range is tested again below before the name
    // array is indexed.
    KIV_REPORT_MSG(abilityType >= 0 && abilityType < Hero::numAbilityTypes,
                   "type < AbilityType::numAbilityTypes");
    const char* name =
        abilityType >= 0 && abilityType < Hero::numAbilityTypes ? kAbilityNames[abilityType] : "";
    return checked(heroesConfig().getElement("abilities").getElement(name));
}

// Path: grade_info, the type's name, then the grade's row, with grade 1 in the first row.
plist::Elem gradeRecord(int type, int grade) {
    const uint32_t index = position(grade, "grade > 0");
    return checked(heroesConfig().getElement("grade_info").getElement(typeKey(type)).getElementAt(index));
}

// The counterpart of gradeRecord for combat values, with one row per level of the type.
plist::Elem levelRecord(int type, int level) {
    const uint32_t index = position(level, "level > 0");
    return checked(heroesConfig().getElement("heroes_params").getElement(typeKey(type)).getElementAt(index));
}

// The path has no hero type, so all types share one price list, indexed by the level passed in.
plist::Elem priceRecord(int level) {
    const uint32_t index = position(level, "level > 0");
    return checked(heroesConfig().getElement("heroes_research_price").getElementAt(index));
}

} // namespace

const char* Hero::getTypeName(int type) {
    return kTypes.nameOf(type);
}

int Hero::getTypeByName(const char* name) {
    return kTypes.valueOf(name);
}

const char* Hero::getAbilityTypeName(int type) {
    return kAbilities.nameOf(type);
}

int Hero::getAbilityTypeByName(const char* name) {
    return kAbilities.valueOf(name);
}

const char* Hero::getAttackTypeName(int type) {
    return kAttacks.nameOf(type);
}

int Hero::getAttackTypeByName(const char* name) {
    return kAttacks.valueOf(name);
}

const char* Hero::getDamageTypeName(int type) {
    return kDamages.nameOf(type);
}

int Hero::getDamageTypeByName(const char* name) {
    return kDamages.valueOf(name);
}

const char* Hero::getPriorityTargetTypeName(int type) {
    return kPriorities.nameOf(type);
}

int Hero::getPriorityTargetTypeByName(const char* name) {
    return kPriorities.valueOf(name);
}

const char* Hero::getTargetTypeName(int type) {
    return kTargets.nameOf(type);
}

int Hero::getTargetTypeByName(const char* name) {
    return kTargets.valueOf(name);
}

// Each hero type has one fixed ability. Another value gives numAbilityTypes without a report.
int Hero::getAbilityTypeByHeroType(int heroType) {
    switch (heroType) {
    case tank:
        return fullShield;
    case killer:
        return criticalDamage;
    case healer:
        return healing;
    default:
        return numAbilityTypes;
    }
}

// Wire values are one higher than the enumerators: tank 0 is sent as 1 and healer 2 as 3. A bad
// type is reported but still converted.
int Hero::typeToProto(int type) {
    KIV_REPORT_MSG(type >= 0 && type < numTypes, "type >=0 && type < numTypes");
    return type + 1;
}

int Hero::typeFromProto(int wire) {
    heroes::HeroType type;
    if (heroes::heroTypeFromWire(wire, &type)) return type;
    KIV_REPORT_MSG(false, "!\"Unknown hero type from proto!\"");
    // load relies on this value: it fails the test against numTypes, so a record of unknown type
    // is refused.
    return numTypes;
}

// A null key is read as an empty one, and a missing parameter gives 0. The middle argument is
// ignored.
int Hero::getInfo_abilityParameterInt(int abilityType, int, const char* key) {
    return abilityRecord(abilityType).getElement(key ? key : "").getInt(0);
}

float Hero::getInfo_abilityParameterFloat(int abilityType, int, const char* key) {
    return abilityRecord(abilityType).getElement(key ? key : "").getFloat(0.0f);
}

float Hero::getInfo_attackSpeed(int type, int level) {
    return levelRecord(type, level).getElement("attack_speed").getFloat(0.0f);
}

// The level's value plus the grade's bonus: 40 and 15 give 55. The first term is widened before
// the addition, so the sum cannot overflow before it is clamped.
int Hero::getInfo_dps(int type, int level, int grade) {
    const int64_t sum = int64_t(levelRecord(type, level).getElement("dps").getInt(0)) +
                        gradeRecord(type, grade).getElement("dps").getInt(0);
    return int(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Built like getInfo_dps, from the "hp" entries of the level and grade rows.
int Hero::getInfo_health(int type, int level, int grade) {
    const int64_t sum = int64_t(levelRecord(type, level).getElement("hp").getInt(0)) +
                        gradeRecord(type, grade).getElement("hp").getInt(0);
    return int(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int Hero::getInfo_favoriteTarget(int type, int level) {
    const char* name = levelRecord(type, level).getElement("favorite_target").getString("");
    // An empty or missing name means no favorite and skips the group look-up.
    if (!*name) return Building::numBuildingGroups;
    return Building::getGroupByName(name);
}

// Defaults to 1 rather than 0, so a missing entry is a neutral factor.
float Hero::getInfo_favoriteDamageCoef(int type, int level) {
    return levelRecord(type, level).getElement("favorite_damage_coef").getFloat(1.0f);
}

int Hero::getInfo_priorityTargetType(int type, int level) {
    const char* name = levelRecord(type, level).getElement("priority").getString("");
    // A missing priority gives the count without a report, whereas an unknown name is reported and
    // becomes favorite.
    if (!*name) return numPriorityTargetTypes;
    return getPriorityTargetTypeByName(name);
}

float Hero::getInfo_range(int type, int level) {
    return levelRecord(type, level).getElement("range").getFloat(0.0f);
}

bool Hero::getInfo_shootOverWall(int type, int level) {
    return levelRecord(type, level).getElement("shoot_over_wall").getBool(false);
}

float Hero::getInfo_speed(int type, int level) {
    return levelRecord(type, level).getElement("speed").getFloat(0.0f);
}

float Hero::getInfo_splashSize(int type, int level) {
    return levelRecord(type, level).getElement("splash_size").getFloat(0.0f);
}

// Has no test for an empty name, so a missing target is reported as unknown and gives
// numTargetTypes.
int Hero::getInfo_targetType(int type, int level) {
    return getTargetTypeByName(levelRecord(type, level).getElement("target").getString(""));
}

// A maximum of 0 or less is reported but still returned; load then refuses the hero, because no
// level above 0 fits under it.
int Hero::getInfo_maxLevel(int type, int grade) {
    const int maxLevel = gradeRecord(type, grade).getElement("max_hero_level").getInt(0);
    KIV_REPORT(maxLevel > 0);
    return maxLevel;
}

// Applies load's conditions to the record alone and answers with false where load would report.
bool Hero::loadable(const game_logic::heroes::Hero& record) {
    heroes::HeroType wireType;
    if (!heroes::heroTypeFromWire(record.type(), &wireType)) return false;
    const int type = wireType;
    // The record's numbers are unsigned, so they are capped before the conversion: 4000000000
    // becomes 2147483647 and not a negative level.
    const int level = int(std::min<uint32_t>(record.level(), INT32_MAX));
    const int grade = int(std::min<uint32_t>(record.grade(), INT32_MAX));
    if (type < 0 || type >= numTypes || level <= 0 || grade <= 0) return false;
    // Walks to the grade row directly, since gradeRecord would report a grade the config does not
    // list. The grade is at least 1 here, so the subtraction cannot wrap.
    const plist::Elem gradeInfo =
        heroesConfig().getElement("grade_info").getElement(typeKey(type)).getElementAt(uint32_t(grade - 1));
    return gradeInfo.getElement("max_hero_level").getInt(0) >= level;
}

int Hero::getInfo_numModuleSlots(int type, int grade) {
    const int moduleSlots = gradeRecord(type, grade).getElement("module_slots").getInt(0);
    KIV_REPORT(moduleSlots >= 0);
    return moduleSlots;
}

// The price sits in the row of the grade being reached, so upgrade asks for the present grade plus
// one.
int Hero::getInfo_upgradePrice(int type, int grade) {
    return gradeRecord(type, grade).getElement("upgrade_price").getInt(0);
}

// The number of grade rows is the highest grade: with three rows, grade 3 is the last.
int Hero::getInfo_maxGrade(int type) {
    return int(checked(heroesConfig().getElement("grade_info").getElement(typeKey(type))).getNumElems());
}

// The hero type is accepted but not used, as with the resource type and the time below.
int Hero::getInfo_levelUpCost(int, int level) {
    return priceRecord(level).getElement("cost").getInt(0);
}

int Hero::getInfo_levelUpResourceType(int, int level) {
    const char* name = priceRecord(level).getElement("cost_resource").getString("");
    // numResourceTypes stands for no resource named; the instant price treats it as nothing in
    // store.
    if (!*name) return resources::numResourceTypes;
    return resources::getResourceTypeByName(name);
}

int Hero::getInfo_levelUpTime(int, int level) {
    // The config writes the duration as text, which is parsed on each call.
    return game_tools::parseConfigTimeStr(priceRecord(level).getElement("research_duration").getString(""));
}

} // namespace gameAPI
