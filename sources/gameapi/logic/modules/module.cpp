/*
 * Keeps a module as one GameModule value and answers, without an instance, how module types,
 * names, wire numbers and config values relate. Wire enums count from 1 and the game's from 0; a
 * wire value without a match becomes the count of its enum, so callers compare with that count.
 * Both loads and the conversions from the protocol go through RecordChecks, which reports a bad
 * value at once or counts it in a list's tally. Config getters check their arguments before
 * reading the "modules" config. The two highest levels are shared by all modules and changed
 * through setMaxLevels.
 */
#include "sources/gameapi/logic/modules/module.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/object_handles.h"
#include "native/tools/simple_string.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace gameAPI {

namespace module_impl {

namespace bt = builds;
using namespace modules;

// The three tower kinds (ground, _am, space) each tower module serves, in module type order.
constexpr bt::BuildingType kModuleTowers[tTowerPlasma + 1][3] = {
    {bt::btGattlingTower, bt::btGattlingTower_am, bt::btSpaceGattlingTower},
    {bt::btRocketLauncher, bt::btRocketLauncher_am, bt::btSpaceRocketLauncher},
    {bt::btMultiRocket, bt::btMultiRocket_am, bt::btSpaceMultiRocket},
    {bt::btAntiAircraftTower, bt::btAntiAircraftTower_am, bt::btSpaceAntiAircraftTower},
    {bt::btTeslaTower, bt::btTeslaTower_am, bt::btSpaceTeslaTower},
    {bt::btPlasmaTower, bt::btPlasmaTower_am, bt::btSpacePlasmaTower},
};
// The mappings below are plain addition and subtraction from these first types, so the module
// types of each run must stay consecutive and in the order of the units, technologies or heroes
// they serve. A type inserted inside a run would shift all the later ones.
constexpr int kFirstUnitModule = tUnitMarine;
constexpr int kFirstTechModule = tTechAirStrike;
constexpr int kFirstHeroModule = tHeroTank_attack;
constexpr int kServed = 10; // unit and technology types

// Both limits stand at kMaxModuleLevel until setMaxLevels changes them; getMaxLevel picks one by
// tier.
uint32_t gMaxLevel = kMaxModuleLevel;
uint32_t gLegendaryMaxLevel = kMaxModuleLevel;

int modulesConfig() {
    return config::getIndexByName("modules");
}

// A name of a table, or "" after the report.
const char* nameIn(int value, int count, const char* (*name)(int32_t), const char* report) {
    // The range check must come first, because the name function is called only with values it has
    // a name for.
    if (!KIV_REPORT_MSG(value >= 0 && value < count, report)) return "";
    return name(value);
}

// The first value whose name equals the text; the count after a report when none does.
int valueByName(const char* text, int count, const char* (*name)(int32_t), const char* emptyReport,
                const char* unknownReport) {
    // Null and empty text are reported with their own message and give the count, the same result
    // as an unknown name.
    if (!KIV_REPORT_MSG(text && *text, emptyReport)) return count;
    for (int value = 0; value < count; ++value)
        if (std::strcmp(name(value), text) == 0) return value;
    KIV_REPORT_MSG(false, unknownReport);
    return count;
}

// Without a tally RecordChecks reports a bad value at once. The id 0 is never read then, since ids
// only go into a tally.
int fromProto(int wire, int count, const char* report) {
    return Module::RecordChecks(nullptr, 0).fromProto(wire, count, report);
}

// The reverse of fromProto: tier 2 goes out as 3. The range is reported on but the value is not
// replaced, so callers should pass a real value and not the count.
int toProto(int value, int count, const char* report) {
    KIV_REPORT_MSG(value >= 0 && value < count, report);
    return value + 1;
}

} // namespace module_impl

Module::Module() {
    luaKiv::attachObject(this);
}

// The reports do not stop construction: a type or tier out of range is stored as its count, while
// the uid and level are kept as given.
Module::Module(int uid, int type, const bool* attributes, int tier, unsigned level) : Module() {
    KIV_REPORT(uid > 0);
    KIV_REPORT(type < numTypes);
    KIV_REPORT(tier < numTiers);
    KIV_REPORT(level <= POTENTIAL_MAX_LEVEL);
    mData.id = uint32_t(uid);
    mData.type = type >= 0 && type < numTypes ? Type(type) : numTypes;
    mData.tier = tier >= 0 && tier < numTiers ? Tier(tier) : numTiers;
    mData.level = level;
    // A null attributes pointer ends the loop before its first step, so no attribute is added.
    // Otherwise flag i sets bit i: flags 0 and 3 give 1 | 8 = 9.
    for (int attribute = 0; attributes && attribute < numAttributes; ++attribute)
        if (attributes[attribute]) mData.attributes = uint16_t(mData.attributes | (1u << attribute));
    const bool hasAnyAttribute = mData.attributes != 0;
    KIV_REPORT(hasAnyAttribute);
}

// The copy takes the data but attaches itself as an object of its own, because its destructor will
// detach it separately from the source.
Module::Module(const Module& other) : mData(other.mData) {
    luaKiv::attachObject(this);
}

Module::~Module() {
    luaKiv::detachObject(this);
}

bool Module::RecordChecks::operator()(bool holds, const char* check) {
    if (holds) return true;
    if (!mBad) return KIV_REPORT_MSG(false, check);
    // mFailed is tested first, so refuse() runs at most once for a record: one with both a bad
    // type and a bad tier counts once. When refuse() returns true, this record is the one the
    // list's message will name.
    if (!mFailed && mBad->records.refuse()) {
        // Only the pointer is kept, so the text of a check must outlive the tally; the callers
        // here pass string literals.
        mBad->firstCheck = check;
        mBad->firstId = mId;
    }
    mFailed = true;
    return false;
}

// With a count of 3, wires 1 to 3 give 0 to 2, while 0 and 4 both fail the check and give 3.
// Callers can store the result as it is and find the bad value later by comparing with the count.
int Module::RecordChecks::fromProto(int wire, int count, const char* check) {
    const int value = wire - 1;
    return (*this)(value >= 0 && value < count, check) ? value : count;
}

bool Module::load(const game_logic::modules::Module* info, BadValues* bad) {
    if (!KIV_REPORT(info)) return false;
    RecordChecks check(bad, info->module_id());
    // Saved before moduleFromProto fills mData, because a record without a slot index must leave
    // the module in the slot it already had. It is put back just before the return.
    const uint32_t slotIndex = mData.slotIndex;
    modules::moduleFromProto(*info, &mData);
    // The checked type and tier are written after moduleFromProto, so they replace whatever it
    // stored there. A bad value does not fail the load: the field holds the count and load still
    // returns true.
    mData.type = Type(check.fromProto(info->module_type(), numTypes, "moduleType < numTypes"));
    mData.tier = Tier(check.fromProto(info->tier(), numTiers, "moduleTier < numTiers"));
    // Only modules with aBonus have their bonus checked, so an unset bonus in other records is not
    // counted as bad. The attributes read here were filled from the record above.
    if (mData.hasAttribute(aBonus)) {
        const auto& bonus = info->module_tech_bonus();
        mData.bonus.type = PersonalBonusType(check.fromProto(bonus.target_type(), numPersonalBonusTypes,
                                                             "personalBonusType < numPersonalBonusTypes"));
        // One check for the record's list of groups.
        const auto& groups = bonus.target_groups();
        // Wire groups run from 1 to kNumObjectGroups inclusive. An empty list passes, and a bad
        // group only trips the check: bonus.groups is not changed here.
        check(std::all_of(groups.begin(), groups.end(),
                          [](int wire) { return wire >= 1 && wire <= int(modules::kNumObjectGroups); }),
              "techObjectGroup < numObjectsGroups");
    }
    if (!info->has_slot_index()) mData.slotIndex = slotIndex;
    return true;
}

// A reward load takes no tally, so its type and tier use the public conversions, which report each
// bad value directly.
bool Module::load(const game_logic::modules::ModuleReward* info) {
    if (!KIV_REPORT(info)) return false;
    modules::moduleFromReward(*info, &mData, nullptr);
    mData.type = Type(getTypeFromProto(info->module_type()));
    mData.tier = Tier(getTierFromProto(info->tier()));
    return true;
}

bool Module::hasAttribute(int attribute) const {
    if (!KIV_REPORT_MSG(attribute >= 0 && attribute < numAttributes, "attribute < numAttributes"))
        return false;
    return mData.hasAttribute(attribute);
}

int Module::getAttributeValue(int attribute, bool forHero) const {
    if (!mData.hasAttribute(attribute)) return 0;
    // The cap keeps a large unsigned level from turning negative in the cast. A capped level is
    // still above POTENTIAL_MAX_LEVEL, so the config getter reports it and gives 0.
    const int level = int(std::min<uint32_t>(mData.level, INT32_MAX));
    return forHero ? getInfo_attributeValueForHero(attribute, mData.tier, level)
                   : getInfo_attributeValue(attribute, mData.tier, level);
}

// The building or unit type has no effect on the value; this overload just forwards the other two
// arguments.
int Module::getAttributeValue(int attribute, int, bool forHero) const {
    return getAttributeValue(attribute, forHero);
}

int Module::getPersonalBonusType() const {
    return mData.hasAttribute(aBonus) ? int(mData.bonus.type) : int(numPersonalBonusTypes);
}

int Module::getPersonalBonusUnitType() const {
    const int unit = mData.bonus.unitType;
    // A negative unit type stands for no unit and is turned into kNoUnit, so callers have a single
    // value to compare with. The building getter below does the same with kNoBuilding.
    return mData.hasAttribute(aBonus) && unit >= 0 ? unit : kNoUnit;
}

int Module::getPersonalBonusBuildingType() const {
    const int building = mData.bonus.buildingType;
    return mData.hasAttribute(aBonus) && building >= 0 ? building : kNoBuilding;
}

bool Module::isPersonalBonusForGroup(int group) const {
    // The check must come before the shift below, which is undefined for a negative group. Group
    // 2, for example, tests the bit with value 4.
    if (!KIV_REPORT_MSG(group >= 0 && group < int(modules::kNumObjectGroups),
                        "(group >= 0) && (group < techs::ObjectsGroup::numObjectsGroups)"))
        return false;
    return mData.hasAttribute(aBonus) && (mData.bonus.groups & (1u << group)) != 0;
}

const char* Module::getTypeName(int type) {
    return module_impl::nameIn(type, numTypes, &modules::moduleTypeName, "type < numTypes");
}
const char* Module::getTierName(int tier) {
    return module_impl::nameIn(tier, numTiers, &modules::tierName, "tier < numTiers");
}
const char* Module::getAttributeName(int attribute) {
    return module_impl::nameIn(attribute, numAttributes, &modules::attributeName,
                               "attribute < numAttributes");
}
const char* Module::getPersonalBonusName(int kind) {
    return module_impl::nameIn(kind, numPersonalBonusTypes, &modules::personalBonusTypeName,
                               "personalBonusType < numPersonalBonusTypes");
}
int Module::getTypeByName(const char* name) {
    return module_impl::valueByName(name, numTypes, &modules::moduleTypeName, "typeName && *typeName",
                                    "Couldn't find type by name!");
}
int Module::getTierByName(const char* name) {
    return module_impl::valueByName(name, numTiers, &modules::tierName, "tierName && *tierName",
                                    "Couldn't find tier by name!");
}
int Module::getAttributeByName(const char* name) {
    return module_impl::valueByName(name, numAttributes, &modules::attributeName,
                                    "attributeName && *attributeName", "Couldn't find atribute by name!");
}
int Module::getPersonalBonusByName(const char* name) {
    return module_impl::valueByName(name, numPersonalBonusTypes, &modules::personalBonusTypeName,
                                    "personalBonusName && *personalBonusName",
                                    "Couldn't find personal bonus type by name!");
}

// Only the first column, the ground tower, is returned, while getTypeForBuilding accepts all three
// kinds. Going from a space tower to its module type and back therefore gives the ground tower.
int Module::getBuildingTypeOfType(int type) {
    return type >= 0 && type <= tTowerPlasma ? int(module_impl::kModuleTowers[type][0]) : kNoBuilding;
}
// tUnitMarine gives unit 0 and the type nine places later unit 9; types outside that run give
// kNoUnit without a report, which lets isForUnit probe any type.
int Module::getUnitTypeOfType(int type) {
    return type >= module_impl::kFirstUnitModule &&
                   type < module_impl::kFirstUnitModule + module_impl::kServed
               ? type - module_impl::kFirstUnitModule
               : kNoUnit;
}
int Module::getTechTypeOfType(int type) {
    return type >= module_impl::kFirstTechModule &&
                   type < module_impl::kFirstTechModule + module_impl::kServed
               ? type - module_impl::kFirstTechModule
               : kNoTech;
}
int Module::getHeroTypeOfType(int type) {
    heroes::HeroType hero = heroes::numTypes;
    // The hero is read only when heroOfModule returns true; otherwise the answer is kNoHero.
    return modules::heroOfModule(type, &hero) ? int(hero) : kNoHero;
}

// The row in which the building is found is the module type, so a ground tower, its _am kind and
// its space kind all give the same one. A building outside the table is reported and gives
// numTypes.
int Module::getTypeForBuilding(int buildingType) {
    for (int type = 0; type < int(std::size(module_impl::kModuleTowers)); ++type)
        for (builds::BuildingType kind : module_impl::kModuleTowers[type])
            if (kind == buildingType) return type;
    KIV_REPORT_MSG(false, "Unknown building type!!");
    return numTypes;
}
int Module::getTypeForUnit(int unitType) {
    if (!KIV_REPORT_MSG(unitType >= 0 && unitType < module_impl::kServed, "Unknown unit type!!"))
        return numTypes;
    return module_impl::kFirstUnitModule + unitType;
}
int Module::getTypeForTech(int techType) {
    if (!KIV_REPORT_MSG(techType >= 0 && techType < module_impl::kServed, "Unknown tech type!!"))
        return numTypes;
    return module_impl::kFirstTechModule + techType;
}
int Module::getTypeForHero(int heroType, int subType) {
    if (!KIV_REPORT_MSG(heroType >= 0 && heroType < kNoHero, "Unknown hero type!!")) return numTypes;
    if (!KIV_REPORT_MSG(subType >= 0 && subType < tsNumSubTypes, "subType < SubType::tsNumSubTypes"))
        return numTypes;
    // Each hero takes three consecutive module types in SubType order: hero 1 with tsHealth gives
    // 1 * 3 + 1, four places after the first hero module.
    return module_impl::kFirstHeroModule + heroType * tsNumSubTypes + subType;
}

// Technology types without a case here, like all tower, unit and hero types, give numAttributes
// without a report.
int Module::getBaseAttributeOfType(int type) {
    switch (type) {
    case tTechAirStrike:
    case tTechEarthQuake:
    case tTechFury:
    case tTechEMPBlock:
        return aDamage;
    case tTechKineticArmor:
        return aShieldCapacity;
    case tTechNanoHeal:
        return aHealth;
    case tTechHacking:
        return aPerfomance;
    default:
        return numAttributes;
    }
}

int Module::_getInfo_attributeValue(const char* statKey, int attribute, int tier, int level) {
    // All three checks run before the early return, so a call with several bad arguments reports
    // each of them. The sell getters below work the same way.
    const bool attributeOk =
        KIV_REPORT_MSG(attribute >= 0 && attribute < numAttributes, "attribute < Module::numAttributes");
    const bool tierOk = KIV_REPORT_MSG(tier >= 0 && tier < numTiers, "tier < Module::numTiers");
    const bool levelOk = KIV_REPORT_MSG(level >= 0 && uint32_t(level) <= POTENTIAL_MAX_LEVEL,
                                        "level <= Module::POTENTIAL_MAX_LEVEL");
    if (!attributeOk || !tierOk || !levelOk) return 0;
    // The section named by statKey is indexed by level first; tier and attribute are joined into
    // one key inside that level's element.
    const plist::Elem statElem =
        config::get(module_impl::modulesConfig()).getElement(statKey).getElementAt(uint32_t(level));
    // A missing element is only reported. The read goes on and ends in getInt with 0 as its
    // fallback.
    KIV_REPORT(statElem.isValid());
    SimpleString<64> key;
    // Tiers count from 1 in the config keys, so tier 0 looks up "tier1_" followed by the
    // attribute's name.
    key.appendFormatTruncated("tier%d_%s", tier + 1, modules::attributeName(attribute));
    const plist::Elem valueElem = statElem.getElement(key.c_str());
    KIV_REPORT(valueElem.isValid());
    return valueElem.getInt(0);
}

int Module::getInfo_attributeValue(int attribute, int tier, int level) {
    return _getInfo_attributeValue("module_stat", attribute, tier, level);
}

int Module::getInfo_attributeValueForHero(int attribute, int tier, int level) {
    return _getInfo_attributeValue("module_stat_for_hero", attribute, tier, level);
}

int Module::getInfo_sellPrice(int tier, int level) {
    const bool tierOk = KIV_REPORT_MSG(tier >= 0 && tier < numTiers, "tier < numTiers");
    const bool levelOk =
        KIV_REPORT_MSG(level >= 0 && uint32_t(level) <= POTENTIAL_MAX_LEVEL, "level <= POTENTIAL_MAX_LEVEL");
    if (!tierOk || !levelOk) return 0;
    // Prices are nested the other way round from the stats: the tier's name first, then the level
    // as an index.
    const plist::Elem valueElem = config::get(module_impl::modulesConfig())
                                      .getElement("module_sale_price")
                                      .getElement(modules::tierName(tier))
                                      .getElementAt(uint32_t(level));
    KIV_REPORT(valueElem.isValid());
    return valueElem.getInt(0);
}

int Module::getInfo_sellResourceType(int tier, int level) {
    const bool tierOk = KIV_REPORT_MSG(tier >= 0 && tier < numTiers, "tier < numTiers");
    const bool levelOk =
        KIV_REPORT_MSG(level >= 0 && uint32_t(level) <= POTENTIAL_MAX_LEVEL, "level <= POTENTIAL_MAX_LEVEL");
    if (!tierOk || !levelOk) return kNoResource;
    // One resource name serves the whole config: the tier and level are checked but do not choose
    // it.
    const plist::Elem valueElem =
        config::get(module_impl::modulesConfig()).getElement("module_sale_resource");
    KIV_REPORT(valueElem.isValid());
    const int resType = resources::getResourceTypeByName(valueElem.getString(""));
    // The report does not change the result, so callers still have to compare it with kNoResource.
    KIV_REPORT_MSG(resType < kNoResource, "resType < resources::ResourceType::numResourceTypes");
    return resType;
}

int Module::getMaxLevel(int tier) {
    // The tier is not checked: anything other than tLegendary, numTiers included, gets the common
    // limit.
    return int(tier == tLegendary ? module_impl::gLegendaryMaxLevel : module_impl::gMaxLevel);
}

void Module::setMaxLevels(unsigned maxLevel, unsigned legendaryMaxLevel) {
    KIV_REPORT(maxLevel <= POTENTIAL_MAX_LEVEL);
    KIV_REPORT(legendaryMaxLevel <= POTENTIAL_MAX_LEVEL);
    // A limit that is too high is reported above and cut here, so 12 is stored as 9. getMaxLevel
    // thus never gives a level that the config getters would refuse.
    module_impl::gMaxLevel = std::min<uint32_t>(maxLevel, POTENTIAL_MAX_LEVEL);
    module_impl::gLegendaryMaxLevel = std::min<uint32_t>(legendaryMaxLevel, POTENTIAL_MAX_LEVEL);
}

void Module::_resetMaxLevels() {
    module_impl::gMaxLevel = POTENTIAL_MAX_LEVEL;
    module_impl::gLegendaryMaxLevel = POTENTIAL_MAX_LEVEL;
}

// These four conversions have no tally to count in, so each bad value makes its own report. A load
// that is part of a list uses RecordChecks with the list's tally instead.
int Module::getTypeFromProto(int wire) {
    return module_impl::fromProto(wire, numTypes, "moduleType < numTypes");
}
int Module::getTierFromProto(int wire) {
    return module_impl::fromProto(wire, numTiers, "moduleTier < numTiers");
}
int Module::getAttributeFromProto(int wire) {
    return module_impl::fromProto(wire, numAttributes, "moduleAttribute < numAttributes");
}
int Module::getPersonalBonusTypeFromProto(int wire) {
    return module_impl::fromProto(wire, numPersonalBonusTypes, "personalBonusType < numPersonalBonusTypes");
}
int Module::getProtoType(int type) {
    return module_impl::toProto(type, numTypes, "moduleType < numTypes");
}
int Module::getProtoTier(int tier) {
    return module_impl::toProto(tier, numTiers, "moduleTier < numTiers");
}
int Module::getProtoAttribute(int attribute) {
    return module_impl::toProto(attribute, numAttributes, "moduleAttribute < numAttributes");
}
int Module::getProtoPersonalBonusType(int kind) {
    return module_impl::toProto(kind, numPersonalBonusTypes, "personalBonusType < numPersonalBonusTypes");
}

} // namespace gameAPI
