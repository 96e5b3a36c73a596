/*
 * Translates module, locked box, supply pack, chip and artifact records of the protocol into plain
 * game structs, and holds the rules that order those items and count or fill their slots. Wire
 * enums run from 1 and game enums from 0, so every enum field passes through a range-checked
 * converter. The decoders build a fresh struct, or clear the output list first, so nothing from an
 * earlier call survives. Targets that fail conversion stay at their "none" value, which the name
 * and wire functions turn into "" and 0. List decoders cap what they read, log the cut, and in
 * some cases also return false.
 */
#include "sources/gameapi/protocol/rules/modules_rules.h"

#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"

#include <algorithm>
#include <limits>

namespace gameAPI {
namespace modules {

namespace {

// Keeps only the string of each list row. The enums come from the same lists, so an enum value is
// always the right index here. Inserting a row in the middle of a list shifts the wire numbers of
// the rows after it.
#define KIV_MODULE_NAME(kind, name) name,
constexpr const char* kTypeNames[numTypes] = {KIV_MODULE_TYPES(KIV_MODULE_NAME)};
constexpr const char* kAttributeNames[numAttributes] = {KIV_MODULE_ATTRIBUTES(KIV_MODULE_NAME)};
#undef KIV_MODULE_NAME
// Written by hand, unlike the two tables above, so the order must follow ModuleTier. A tier added
// without a name would leave a null pointer at its index.
constexpr const char* kTierNames[numTiers] = {"simple", "rare", "legendary"};
constexpr const char* kBonusNames[numPersonalBonusTypes] = {"unit", "building", "attack_group",
                                                            "defence_group"};

// Each hero has three stat modules, attack, health and shield, in hero order.
constexpr int32_t kFirstHeroModule = tHeroTank_attack;
// heroOfModule divides by this, so every hero needs exactly this many consecutive rows in the
// module list.
constexpr int32_t kHeroStats = 3;

// T must be an enum numbered from 0 without gaps. On failure *out is left as it was, which is why
// callers preset it to the "none" value. With 35 module types, wire 35 gives 34, while 0 and 36
// are refused. A null out makes this a pure range check.
template <class T> bool fromWire(int32_t wire, int32_t count, T* out) {
    if (wire < 1 || wire > count) return false;
    if (out) *out = T(wire - 1);
    return true;
}

// The "none" value equals count, so it becomes 0, which fromWire refuses again: an unknown value
// stays unknown on a round trip.
int32_t toWire(int32_t value, int32_t count) {
    return value >= 0 && value < count ? value + 1 : 0;
}

const char* nameOf(int32_t value, int32_t count, const char* const* names) {
    return value >= 0 && value < count ? names[value] : "";
}

// Unknown attributes are skipped and repeated ones set the same bit again. Wire values 1 and 7 set
// bits 0 and 6, giving 65. The 11 attributes fit the 16 bits; an attribute numbered 16 or more
// would be lost in the cast.
template <class Field> uint16_t attributeBits(const Field& attributes) {
    uint16_t bits = 0;
    for (int wire : attributes) {
        ModuleAttribute attribute = numAttributes;
        if (attributeFromWire(wire, &attribute)) bits = uint16_t(bits | (1u << attribute));
    }
    return bits;
}

// Each target is read on its own, whatever the bonus type says, so a reader must pick the field
// that matches the type.
PersonalBonus bonusFromProto(const game_logic::modules::ModuleTechBonus& record) {
    PersonalBonus bonus;
    personalBonusTypeFromWire(record.target_type(), &bonus.type);
    // The converter needs an enum to write to while the bonus stores an int32_t. The local is
    // copied only on success, so the field holds either a real unit type or -1.
    units::UnitType unit = units::numUnitTypes;
    if (record.has_target_unit_type() && units::unitTypeFromWire(record.target_unit_type(), &unit))
        bonus.unitType = unit;
    builds::BuildingType building = builds::numBuildingTypes;
    if (record.has_target_building_type() &&
        builds::buildingTypeFromWire(record.target_building_type(), &building))
        bonus.buildingType = building;
    for (int wire : record.target_groups()) {
        // Object groups are numbered as the client's groups plus 1; only 0 to 9 exist.
        if (wire >= 1 && wire <= int32_t(kNumObjectGroups))
            bonus.groups = uint16_t(bonus.groups | (1u << (wire - 1)));
    }
    return bonus;
}

} // namespace

bool GameModule::hasAttribute(int32_t attribute) const {
    // The range is tested before the shift, because shifting by a negative or too large amount is
    // undefined.
    return attribute >= 0 && attribute < numAttributes && (attributes & (1u << attribute)) != 0;
}

bool moduleTypeFromWire(int32_t wire, ModuleType* out) {
    return fromWire(wire, numTypes, out);
}
int32_t moduleTypeToWire(int32_t type) {
    return toWire(type, numTypes);
}
bool tierFromWire(int32_t wire, ModuleTier* out) {
    return fromWire(wire, numTiers, out);
}
int32_t tierToWire(int32_t tier) {
    return toWire(tier, numTiers);
}
bool attributeFromWire(int32_t wire, ModuleAttribute* out) {
    return fromWire(wire, numAttributes, out);
}
int32_t attributeToWire(int32_t attribute) {
    return toWire(attribute, numAttributes);
}
bool personalBonusTypeFromWire(int32_t wire, PersonalBonusType* out) {
    return fromWire(wire, numPersonalBonusTypes, out);
}
int32_t personalBonusTypeToWire(int32_t type) {
    return toWire(type, numPersonalBonusTypes);
}

const char* moduleTypeName(int32_t type) {
    return nameOf(type, numTypes, kTypeNames);
}
const char* tierName(int32_t tier) {
    return nameOf(tier, numTiers, kTierNames);
}
const char* attributeName(int32_t attribute) {
    return nameOf(attribute, numAttributes, kAttributeNames);
}
const char* personalBonusTypeName(int32_t type) {
    return nameOf(type, numPersonalBonusTypes, kBonusNames);
}

bool heroOfModule(int32_t type, heroes::HeroType* out) {
    // Hero modules must stay the last rows of the module list: everything from tHeroTank_attack
    // (26) up to numTypes counts as one. HeroType must also list the heroes in the same order. For
    // tHeroKiller_health, 30, the result is (30 - 26) / 3 = 1. A module of unknown type holds
    // numTypes and is refused here.
    if (type < kFirstHeroModule || type >= numTypes) return false;
    if (out) *out = heroes::HeroType((type - kFirstHeroModule) / kHeroStats);
    return true;
}

void moduleFromProto(const game_logic::modules::Module& record, GameModule* out) {
    GameModule module;
    module.id = record.module_id();
    moduleTypeFromWire(record.module_type(), &module.type);
    module.attributes = attributeBits(record.module_attributes());
    // The attributes must be decoded before this test. Without the aBonus bit, bonus data in the
    // record is ignored and the defaults stay.
    if (module.hasAttribute(aBonus)) module.bonus = bonusFromProto(record.module_tech_bonus());
    tierFromWire(record.tier(), &module.tier);
    module.level = record.module_level();
    module.enabled = record.enabled();
    module.playerSee = record.player_see();
    module.temporarySlot = record.is_temporary_slot();
    module.requireUserAction = record.require_user_action();
    module.playerSeeSetup = record.player_see_setup();
    module.hasSlotIndex = record.has_slot_index();
    module.slotIndex = module.hasSlotIndex ? record.slot_index() : 0;
    *out = module;
}

void moduleFromReward(const game_logic::modules::ModuleReward& reward, GameModule* out, bool* isRandom) {
    GameModule module;
    moduleTypeFromWire(reward.module_type(), &module.type);
    // The aBonus bit can be set here while module.bonus keeps its defaults, so the bit alone does
    // not prove that a bonus target is known.
    module.attributes = attributeBits(reward.module_attributes());
    tierFromWire(reward.tier(), &module.tier);
    module.level = reward.module_level();
    module.enabled = true;
    module.playerSee = true;
    module.playerSeeSetup = true;
    *out = module;
    if (isRandom) *isRandom = reward.is_random();
}

// Equal tier and level give false both ways. insertOrdered relies on this strictness to put a
// newcomer behind its equals.
bool ranksBefore(const GameModule& module, const GameModule& other) {
    if (other.tier != module.tier) return other.tier < module.tier;
    return other.level < module.level;
}

void insertOrdered(std::vector<GameModule>* modules, const GameModule& module) {
    // After every module that ranks at least as high: arrival order among equals.
    const auto at = std::find_if(modules->begin(), modules->end(),
                                 [&](const GameModule& other) { return ranksBefore(module, other); });
    // The list must already be in order, since the scan stops at the first lower-ranked module.
    // Among legendary levels 9, 7 and 5, a new 7 lands between the old 7 and the 5. With no
    // lower-ranked module it goes to the end.
    modules->insert(at, module);
}

bool levelCeilings(int32_t maxLevel, int32_t legendaryMaxLevel, LevelCeilings* out) {
    // Tested while still signed: -1 cast to unsigned would be huge and then be clamped to a
    // valid-looking 9.
    if (maxLevel <= 0 || legendaryMaxLevel <= 0) return false;
    out->normal = std::min(uint32_t(maxLevel), kMaxModuleLevel);
    out->legendary = std::min(uint32_t(legendaryMaxLevel), kMaxModuleLevel);
    return true;
}

// Slots store indexes into the given list, so the result is stale once that list is reordered,
// inserted into or erased from. List order decides conflicts: of two enabled modules of one hero
// without a slot index, the first takes slot 0 and the second is left out.
void placeHeroModules(const std::vector<GameModule>& modules, HeroModuleSlots* slots) {
    for (auto& heroSlots : *slots)
        heroSlots.fill(-1);
    const GameModule* firstLeft = nullptr;
    heroes::HeroType firstHero = heroes::numTypes;
    size_t left = 0;
    for (size_t i = 0; i < modules.size(); ++i) {
        const GameModule& module = modules[i];
        heroes::HeroType hero = heroes::numTypes;
        // Disabled and non-hero modules are passed over silently and do not count as left out.
        if (!module.enabled || !heroOfModule(module.type, &hero)) continue;
        const uint32_t slot = module.hasSlotIndex ? module.slotIndex : 0;
        // The bound must be tested first, as it keeps the array access on the right within range.
        if (slot >= kHeroModuleSlots || (*slots)[hero][slot] >= 0) {
            if (left++ == 0) {
                firstLeft = &module;
                firstHero = hero;
            }
            continue;
        }
        (*slots)[hero][slot] = int32_t(i);
    }
    // One line for the list, naming the first module left out.
    if (firstLeft)
        KIV_LOG_ERROR(
            "Too match active modules for hero '%s', module name = '%s' (%zu modules keep no slot)\n",
            heroes::heroTypeName(firstHero), moduleTypeName(firstLeft->type), left);
}

// Counts in 64 bits so that the sum of both lists can be compared with numSlots without wrapping.
uint64_t usedSlots(const std::vector<GameModule>& modules, const std::vector<GameLockedBox>& boxes) {
    uint64_t used = 0;
    for (const GameModule& module : modules)
        if (!module.temporarySlot && !module.requireUserAction) ++used;
    for (const GameLockedBox& box : boxes)
        if (!box.requireUserAction) ++used;
    return used;
}

uint32_t freeSlots(uint32_t numSlots, const std::vector<GameModule>& modules,
                   const std::vector<GameLockedBox>& boxes) {
    const uint64_t used = usedSlots(modules, boxes);
    // Compared before subtracting because the values are unsigned. With 10 slots, 7 used leave 3,
    // and 12 used leave 0 instead of a huge number.
    return used >= numSlots ? 0 : uint32_t(numSlots - used);
}

bool lockedBoxFromProto(const game_logic::modules::LockedBox& record, GameLockedBox* out, bool logCut) {
    GameLockedBox box;
    box.id = record.box_id();
    tierFromWire(record.tier(), &box.tier);
    box.playerSee = record.player_see();
    box.requireUserAction = record.require_user_action();
    bool complete = true;
    const int tiers = record.guarantee_tiers_size();
    for (int i = 0; i < tiers; ++i) {
        // The check gets the number of tiers kept, not i, because unknown tiers are skipped
        // without taking a place. Skipping them does not make the box incomplete either.
        if (!readsRecord(i, tiers, int(box.numGuaranteeTiers), int(kMaxGuaranteeTiers), [&](int) {
                if (logCut)
                    KIV_LOG_ERROR("Locked box %u lists more than %u guarantee tiers; the rest are left out\n",
                                  box.id, kMaxGuaranteeTiers);
                complete = false;
            }))
            break;
        ModuleTier tier = numTiers;
        // Only the first numGuaranteeTiers entries are meaningful. The rest of the array is
        // zero-filled, which reads as tSimple.
        if (tierFromWire(record.guarantee_tiers(i), &tier))
            box.guaranteeTiers[box.numGuaranteeTiers++] = tier;
    }
    *out = box;
    return complete;
}

void insertOrdered(std::vector<GameLockedBox>* boxes, const GameLockedBox& box) {
    // Boxes have no level, so tier alone decides. The strict comparison puts a new rare box after
    // the existing rare ones and before the first simple one.
    const auto at = std::find_if(boxes->begin(), boxes->end(),
                                 [&](const GameLockedBox& other) { return other.tier < box.tier; });
    boxes->insert(at, box);
}

void supplyPackSlotsFromProto(const game_logic::modules::BuySupplyPackResponse& response,
                              std::vector<SupplyPackSlotEntry>* out) {
    out->clear();
    const auto& slots = response.supply_pack_content().slots();
    // The limit applies to the slots as received, before empty ones are skipped, so the output can
    // be shorter than kept.
    const int kept = keptRecords(slots.size(), int(kMaxSupplyPackSlots), [&](int rest) {
        KIV_LOG_WARNING("A supply pack holds %u slots at most: %d further slots are passed over\n",
                        kMaxSupplyPackSlots, rest);
    });
    out->reserve(size_t(kept));
    for (int i = 0; i < kept; ++i) {
        const game_logic::modules::SupplyPackSlot& slot = slots.Get(i);
        SupplyPackSlotEntry entry;
        // The module is tested first and wins if both are present. Fields of the other kind keep
        // their defaults, so readers must look at entry.type first.
        if (slot.has_module()) {
            entry.type = stModule;
            entry.moduleId = slot.module().module_id();
        } else if (slot.has_hero_cards()) {
            entry.type = stHeroCards;
            // The result is not checked, so the entry is added even when the hero type is unknown.
            heroes::heroTypeFromWire(slot.hero_cards().type(), &entry.heroType);
            entry.count = slot.hero_cards().count();
        } else {
            continue;
        }
        out->push_back(entry);
    }
}

bool matchRewardFromProto(const game_logic::modules::PVPMatchRewardModules& reward,
                          std::vector<GameModule>* modules, std::vector<GameLockedBox>* boxes) {
    modules->clear();
    boxes->clear();
    bool complete = true;
    const int moduleRecords = keptRecords(reward.modules_size(), int(kMatchLogModules), [&](int) {
        KIV_LOG_ERROR("Match reward holds more than %u modules; the rest are left out\n", kMatchLogModules);
        complete = false;
    });
    for (int i = 0; i < moduleRecords; ++i) {
        // The element is added first and then filled in place. The pointer to it is used only for
        // this call, since a later emplace_back may move the elements.
        modules->emplace_back();
        moduleFromProto(reward.modules(i), &modules->back());
    }
    const int boxRecords = keptRecords(reward.locked_boxes_size(), int(kMatchLogLockedBoxes), [&](int) {
        KIV_LOG_ERROR("Match reward holds more than %u locked boxes; the rest are left out\n",
                      kMatchLogLockedBoxes);
        complete = false;
    });
    int cut = 0; // boxes whose tiers were cut, told of once
    for (int i = 0; i < boxRecords; ++i) {
        boxes->emplace_back();
        // Passing false silences the line per box; the boxes with cut tiers are counted and
        // reported together below.
        cut += !lockedBoxFromProto(reward.locked_boxes(i), &boxes->back(), false);
    }
    if (cut)
        KIV_LOG_ERROR(
            "Match reward: %d locked boxes list more than %u guarantee tiers; the rest are left out\n", cut,
            kMaxGuaranteeTiers);
    return complete && cut == 0;
}

// Totals are added to, not reset, so the caller must zero them for a fresh sum. Chips of an
// unknown tier are skipped.
void addChips(const google::protobuf::RepeatedPtrField<game_logic::modules::Chip>& chips,
              std::array<uint32_t, numTiers>* totals) {
    for (const game_logic::modules::Chip& chip : chips) {
        ModuleTier tier = numTiers;
        if (!tierFromWire(chip.tier(), &tier)) continue;
        uint32_t& total = (*totals)[tier];
        // Sums stop at the 32-bit maximum instead of wrapping. With a total of 4294967290 only 5
        // more fit, so a count of 10 gives 4294967295.
        total = chip.count() > std::numeric_limits<uint32_t>::max() - total
                    ? std::numeric_limits<uint32_t>::max()
                    : total + chip.count();
    }
}

} // namespace modules

namespace artifacts {

namespace {

struct TypeInfo {
    const char* name;
    ArtifactKind kind;
};

// Built from the same list as ArtifactType, so the type is the index. The row's first item, the
// enumerator, is dropped, and its target becomes the kind field.
constexpr TypeInfo kTypes[numTypes] = {
#define KIV_ARTIFACT_INFO(kind, name, target) {name, target},
    KIV_ARTIFACT_TYPES(KIV_ARTIFACT_INFO)
#undef KIV_ARTIFACT_INFO
};

} // namespace

bool artifactTypeFromWire(int32_t wire, ArtifactType* out) {
    // With 22 artifact types, wire 22 gives 21, while 0 and 23 are refused and leave *out
    // unchanged.
    if (wire < 1 || wire > numTypes) return false;
    if (out) *out = ArtifactType(wire - 1);
    return true;
}

int32_t artifactTypeToWire(int32_t type) {
    return type >= 0 && type < numTypes ? type + 1 : 0;
}

const char* artifactTypeName(int32_t type) {
    return type >= 0 && type < numTypes ? kTypes[type].name : "";
}

ArtifactKind artifactKind(int32_t type) {
    return type >= 0 && type < numTypes ? kTypes[type].kind : akUnit;
}

bool artifactFromProto(const game_logic::modules::Artifact& record, GameArtifact* out) {
    // Runs before anything is written, so a refused record leaves *out untouched. Level 4 passes
    // and level 5 does not.
    if (!KIV_REPORT_MSG(record.level() <= kMaxArtifactLevel, "Artifact level is too high!")) return false;
    GameArtifact artifact;
    artifact.id = record.id();
    artifactTypeFromWire(record.artifact_type(), &artifact.type);
    artifact.level = record.level();
    artifact.playerSee = record.player_see();
    artifact.playerSeeSetup = record.player_see_setup();
    // At most one target is set, and isActive depends on the others staying -1. An artifact of
    // unknown type holds numTypes, for which artifactKind answers akUnit, so its unit field is
    // read.
    switch (artifactKind(artifact.type)) {
    case akUnit: {
        units::UnitType unit = units::numUnitTypes;
        // Presence must be checked, because an absent enum field reads as its first value and
        // would make an unassigned artifact look assigned.
        if (record.has_unit_type() && units::unitTypeFromWire(record.unit_type(), &unit))
            artifact.unitType = unit;
        break;
    }
    case akHero: {
        heroes::HeroType hero = heroes::numTypes;
        if (record.has_hero_type() && heroes::heroTypeFromWire(record.hero_type(), &hero))
            artifact.heroType = hero;
        break;
    }
    case akTower: {
        builds::BuildingType tower = builds::numBuildingTypes;
        if (record.has_tower_type() && builds::buildingTypeFromWire(record.tower_type(), &tower))
            artifact.towerType = tower;
        break;
    }
    }
    *out = artifact;
    return true;
}

} // namespace artifacts
} // namespace gameAPI
