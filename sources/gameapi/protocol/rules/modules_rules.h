// Modules, locked boxes, artifacts and chips: the game's kinds with their configuration names
// and the rules by which the inventory, the match log and the rewards read the records.
#pragma once

#include "sources/gameapi/protocol/rules/heroes_rules.h"

#include <array>
#include <cstdint>
#include <vector>

namespace google::protobuf {
template <typename T> class RepeatedPtrField;
} // namespace google::protobuf

namespace game_logic::modules {
class Module;
class ModuleReward;
class LockedBox;
class Artifact;
class Chip;
class PVPMatchRewardModules;
class BuySupplyPackResponse;
} // namespace game_logic::modules

namespace gameAPI {
namespace modules {

// Module types 0 to 34 with their configuration names: towers, units, technologies, hero stats.
#define KIV_MODULE_TYPES(X)                                                                                  \
    X(tTowerGatling, "gatling")                                                                              \
    X(tTowerRocketLauncher, "rocket")                                                                        \
    X(tTowerMultiRocket, "multirocket")                                                                      \
    X(tTowerAntiAir, "aa")                                                                                   \
    X(tTowerTesla, "tesla")                                                                                  \
    X(tTowerPlasma, "plasma")                                                                                \
    X(tUnitMarine, "marine")                                                                                 \
    X(tUnitGrenadier, "grenadier")                                                                           \
    X(tUnitRaider, "raider")                                                                                 \
    X(tUnitLightRobot, "light_robot")                                                                        \
    X(tUnitRoboMine, "robotic_mines")                                                                        \
    X(tUnitHelicopter, "helicopter")                                                                         \
    X(tUnitBuggy, "buggy")                                                                                   \
    X(tUnitEmitter, "protoplasm_emitter")                                                                    \
    X(tUnitBattlecruiser, "battlecruiser")                                                                   \
    X(tUnitHeavyRobot, "heavy_robot")                                                                        \
    X(tTechAirStrike, "rocket_strike")                                                                       \
    X(tTechKineticArmor, "kinetic_armor")                                                                    \
    X(tTechEarthQuake, "earthquake")                                                                         \
    X(tTechFury, "fury")                                                                                     \
    X(tTechEMPBlock, "emp_strike")                                                                           \
    X(tTechNanoHeal, "nano_heal")                                                                            \
    X(tTechTeleport, "teleport")                                                                             \
    X(tTechEnergyShield, "energy_shield")                                                                    \
    X(tTechDurtyBomb, "durty_bomb")                                                                          \
    X(tTechHacking, "hacking")                                                                               \
    X(tHeroTank_attack, "tank_attack")                                                                       \
    X(tHeroTank_health, "tank_health")                                                                       \
    X(tHeroTank_shield, "tank_shield")                                                                       \
    X(tHeroKiller_attack, "killer_attack")                                                                   \
    X(tHeroKiller_health, "killer_health")                                                                   \
    X(tHeroKiller_shield, "killer_shield")                                                                   \
    X(tHeroHealer_attack, "healer_attack")                                                                   \
    X(tHeroHealer_health, "healer_health")                                                                   \
    X(tHeroHealer_shield, "healer_shield")

#define KIV_MODULE_ATTRIBUTES(X)                                                                             \
    X(aDamage, "attack")                                                                                     \
    X(aHealth, "health")                                                                                     \
    X(aRange, "range")                                                                                       \
    X(aShield, "unit_shield")                                                                                \
    X(aDuration, "duration")                                                                                 \
    X(aShieldCapacity, "shield_capacity")                                                                    \
    X(aBonus, "personal_bonus")                                                                              \
    X(aCapacity, "capacity")                                                                                 \
    X(aPerfomance, "performance")                                                                            \
    X(aDamageDOT, "attack_dot")                                                                              \
    X(aShieldDuration, "shield_duration")

#define KIV_MODULE_ENUM(kind, name) kind,

enum ModuleType : int32_t { KIV_MODULE_TYPES(KIV_MODULE_ENUM) numTypes };
enum ModuleTier : int32_t { tSimple, tRare, tLegendary, numTiers };
enum ModuleAttribute : int32_t { KIV_MODULE_ATTRIBUTES(KIV_MODULE_ENUM) numAttributes };
enum PersonalBonusType : int32_t {
    pbtUnit,
    pbtBuilding,
    pbtAttackGroup,
    pbtDefenceGroup,
    numPersonalBonusTypes
};

#undef KIV_MODULE_ENUM

enum SupplyPackSlotType : int32_t {
    stModule = 0,
    stHeroCards = 1,
};

constexpr uint32_t kMaxModuleLevel = 9;      // ceiling of both configured maximum levels
constexpr uint32_t kMaxGuaranteeTiers = 8;   // guarantee tiers a locked box holds
constexpr uint32_t kHeroModuleSlots = 3;     // module slots of one hero
constexpr uint32_t kMatchLogModules = 16;    // modules a match log holds
constexpr uint32_t kMatchLogLockedBoxes = 8; // locked boxes a match log holds
// Slots of one bought supply pack: a pack brings the handful of items its config lists, so 64
// is well above any.
constexpr uint32_t kMaxSupplyPackSlots = 64;
constexpr uint32_t kNumObjectGroups = 10; // object groups a personal bonus can aim at

struct PersonalBonus {
    PersonalBonusType type = numPersonalBonusTypes;
    int32_t unitType = -1;     // game unit type of a unit bonus, -1 for none
    int32_t buildingType = -1; // game building kind of a building bonus, -1 for none
    uint16_t groups = 0;       // one bit per object group
};

// A module as the inventory, the match log and the rewards keep it.
struct GameModule {
    uint32_t id = 0;
    ModuleType type = numTypes;
    ModuleTier tier = numTiers;
    uint32_t level = 0;
    uint16_t attributes = 0; // one bit per ModuleAttribute
    PersonalBonus bonus;
    bool enabled = false;
    bool playerSee = false;
    bool temporarySlot = false;
    bool requireUserAction = false;
    bool playerSeeSetup = false;
    bool hasSlotIndex = false;
    uint32_t slotIndex = 0;

    bool hasAttribute(int32_t attribute) const;
};

struct GameLockedBox {
    uint32_t id = 0;
    ModuleTier tier = numTiers;
    bool playerSee = false;
    bool requireUserAction = false;
    std::array<ModuleTier, kMaxGuaranteeTiers> guaranteeTiers{};
    uint32_t numGuaranteeTiers = 0;
};

struct SupplyPackSlotEntry {
    SupplyPackSlotType type = stModule;
    uint32_t moduleId = 0;
    heroes::HeroType heroType = heroes::numTypes;
    uint32_t count = 0;
};

// The configured maximum module levels, each at most kMaxModuleLevel.
struct LevelCeilings {
    uint32_t normal = 0;
    uint32_t legendary = 0;
};

// Module index per hero type and slot; -1 for an empty slot.
typedef std::array<std::array<int32_t, kHeroModuleSlots>, heroes::numTypes> HeroModuleSlots;

// Game values of protocol values (wire − 1) and back (+ 1); false or 0 outside the ranges.
bool moduleTypeFromWire(int32_t wire, ModuleType* out);
int32_t moduleTypeToWire(int32_t type);
bool tierFromWire(int32_t wire, ModuleTier* out);
int32_t tierToWire(int32_t tier);
bool attributeFromWire(int32_t wire, ModuleAttribute* out);
int32_t attributeToWire(int32_t attribute);
bool personalBonusTypeFromWire(int32_t wire, PersonalBonusType* out);
int32_t personalBonusTypeToWire(int32_t type);
// Configuration names; "" outside the ranges.
const char* moduleTypeName(int32_t type);
const char* tierName(int32_t tier);
const char* attributeName(int32_t attribute);
const char* personalBonusTypeName(int32_t type);
// The hero whose stat a module type improves; false for a module of no hero.
bool heroOfModule(int32_t type, heroes::HeroType* out);

// A game module from a record (absent enum fields read as their first value).
void moduleFromProto(const game_logic::modules::Module& record, GameModule* out);
// A game module from a reward: id 0, no personal bonus, enabled and seen. *isRandom gets field 5.
void moduleFromReward(const game_logic::modules::ModuleReward& reward, GameModule* out, bool* isRandom);
// Whether a module goes before another in the inventory order: higher tier, then higher level.
bool ranksBefore(const GameModule& module, const GameModule& other);
// Inserts keeping the list ordered by tier, then level, highest first; equal ones in arrival order.
void insertOrdered(std::vector<GameModule>* modules, const GameModule& module);
// The level ceilings of two configured maximums; false (nothing set) unless both are above 0.
bool levelCeilings(int32_t maxLevel, int32_t legendaryMaxLevel, LevelCeilings* out);
// Places every enabled hero module into its hero's slot (slot_index, 0 without one). A slot
// outside 0 to 2 or already taken leaves the module without a slot; one line tells of them all.
void placeHeroModules(const std::vector<GameModule>& modules, HeroModuleSlots* slots);
// Inventory slots left: numSlots less the modules in no temporary slot and waiting for no user
// action, less the boxes waiting for none; never below 0.
uint32_t freeSlots(uint32_t numSlots, const std::vector<GameModule>& modules,
                   const std::vector<GameLockedBox>& boxes);
// The slots the items occupy: modules in no temporary slot and boxes, either waiting for no user
// action.
uint64_t usedSlots(const std::vector<GameModule>& modules, const std::vector<GameLockedBox>& boxes);

// A game locked box from a record, with at most kMaxGuaranteeTiers guarantee tiers; false when
// further tiers were left out (logged unless a list's load tells of its boxes once).
bool lockedBoxFromProto(const game_logic::modules::LockedBox& record, GameLockedBox* out, bool logCut = true);
// Inserts keeping boxes ordered by tier, highest first; equal tiers in arrival order.
void insertOrdered(std::vector<GameLockedBox>* boxes, const GameLockedBox& box);

// The last bought supply-pack slots of a purchase answer, the first kMaxSupplyPackSlots (one
// line for the rest): a module slot when the slot has a module, else a hero-card slot when it has
// cards; empty slots are skipped.
void supplyPackSlotsFromProto(const game_logic::modules::BuySupplyPackResponse& response,
                              std::vector<SupplyPackSlotEntry>* out);
// The modules and boxes a match won, at most kMatchLogModules and kMatchLogLockedBoxes; false
// when further ones were left out (logged).
bool matchRewardFromProto(const game_logic::modules::PVPMatchRewardModules& reward,
                          std::vector<GameModule>* modules, std::vector<GameLockedBox>* boxes);
// Adds each chip record's count to the total of its tier.
void addChips(const google::protobuf::RepeatedPtrField<game_logic::modules::Chip>& chips,
              std::array<uint32_t, numTiers>* totals);

} // namespace modules

namespace artifacts {

// Artifact types 0 to 21: configuration name and the target the type is assigned to.
#define KIV_ARTIFACT_TYPES(X)                                                                                \
    X(tResurrection, "resurrection", akUnit)                                                                 \
    X(tClonning, "clonning", akUnit)                                                                         \
    X(tDestruction, "destruction", akUnit)                                                                   \
    X(tBerserk, "berserk", akUnit)                                                                           \
    X(tQuantum, "quantum", akUnit)                                                                           \
    X(tDurability, "durability", akUnit)                                                                     \
    X(tAbsorption, "absorption", akUnit)                                                                     \
    X(tReactivity, "reactivity", akUnit)                                                                     \
    X(tHeroesDestruction, "heroes_destruction", akHero)                                                      \
    X(tReversibility, "reversibility", akUnit)                                                               \
    X(tHeroesReactivity, "heroes_reactivity", akHero)                                                        \
    X(tReflection, "reflection", akUnit)                                                                     \
    X(tHeroesDurability, "heroes_durability", akHero)                                                        \
    X(tHeroesQuantum, "heroes_quantum", akHero)                                                              \
    X(tHeroesResurrection, "heroes_resurrection", akHero)                                                    \
    X(tHeroesBerserk, "heroes_berserk", akHero)                                                              \
    X(tTowersDurability, "towers_durability", akTower)                                                       \
    X(tTowersDestruction, "towers_destruction", akTower)                                                     \
    X(tTowersRampage, "towers_rampage", akTower)                                                             \
    X(tTowersAbsorption, "towers_absorption", akTower)                                                       \
    X(tTowersQuantum, "towers_quantum", akTower)                                                             \
    X(tTowersReflection, "towers_reflection", akTower)

#define KIV_ARTIFACT_ENUM(kind, name, target) kind,
enum ArtifactType : int32_t { KIV_ARTIFACT_TYPES(KIV_ARTIFACT_ENUM) numTypes };
#undef KIV_ARTIFACT_ENUM

enum ArtifactKind : int32_t { akUnit, akHero, akTower };

constexpr uint32_t kMaxArtifactLevel = 4;

struct GameArtifact {
    uint32_t id = 0;
    ArtifactType type = numTypes;
    uint32_t level = 0;
    bool playerSee = false;
    bool playerSeeSetup = false;
    int32_t unitType = -1;  // game unit type of a unit artifact, -1 when unassigned
    int32_t heroType = -1;  // game hero type of a hero artifact
    int32_t towerType = -1; // game building kind of a tower artifact

    // An artifact is active while any of its targets is assigned.
    bool isActive() const { return unitType >= 0 || heroType >= 0 || towerType >= 0; }
};

bool artifactTypeFromWire(int32_t wire, ArtifactType* out);
int32_t artifactTypeToWire(int32_t type);
const char* artifactTypeName(int32_t type);
// The target kind of a type; akUnit outside the types.
ArtifactKind artifactKind(int32_t type);
// A game artifact from a record: only the target field of its kind counts, when present. A level
// above kMaxArtifactLevel is reported ("Artifact level is too high!") and the record refused.
bool artifactFromProto(const game_logic::modules::Artifact& record, GameArtifact* out);

} // namespace artifacts
} // namespace gameAPI
