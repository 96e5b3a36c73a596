// One module of the player's inventory: its type, tier, level, attributes and inventory flags, and
// everything known about modules without an instance: names, what each type serves, protocol
// numbering, config values and the highest levels. Script handles of a module die with it.
#pragma once

#include "native/core/kept_records.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"

#include <cstdint>

namespace game_logic::modules {
class Module;
class ModuleReward;
} // namespace game_logic::modules

namespace gameAPI {

class Module {
public:
#define KIV_MODULE_ALIAS(kind, name) static constexpr modules::ModuleType kind = modules::kind;
    using Type = modules::ModuleType;
    KIV_MODULE_TYPES(KIV_MODULE_ALIAS)
    static constexpr Type numTypes = modules::numTypes;
#undef KIV_MODULE_ALIAS
#define KIV_MODULE_ALIAS(kind, name) static constexpr modules::ModuleAttribute kind = modules::kind;
    using Attribute = modules::ModuleAttribute;
    KIV_MODULE_ATTRIBUTES(KIV_MODULE_ALIAS)
    static constexpr Attribute numAttributes = modules::numAttributes;
#undef KIV_MODULE_ALIAS
    using Tier = modules::ModuleTier;
    static constexpr Tier tSimple = modules::tSimple;
    static constexpr Tier tRare = modules::tRare;
    static constexpr Tier tLegendary = modules::tLegendary;
    static constexpr Tier numTiers = modules::numTiers;
    using PersonalBonusType = modules::PersonalBonusType;
    static constexpr PersonalBonusType pbtUnit = modules::pbtUnit;
    static constexpr PersonalBonusType pbtBuilding = modules::pbtBuilding;
    static constexpr PersonalBonusType pbtAttackGroup = modules::pbtAttackGroup;
    static constexpr PersonalBonusType pbtDefenceGroup = modules::pbtDefenceGroup;
    static constexpr PersonalBonusType numPersonalBonusTypes = modules::numPersonalBonusTypes;
    enum SubType { tsAttack = 0, tsHealth = 1, tsShield = 2, tsNumSubTypes = 3 };

    static constexpr uint32_t POTENTIAL_MAX_LEVEL = modules::kMaxModuleLevel;
    static constexpr int kNoBuilding = 57; // the building-type count: no building
    static constexpr int kNoUnit = 10;     // the unit-type count
    static constexpr int kNoTech = 10;     // the technology-type count
    static constexpr int kNoHero = 3;      // the hero-type count
    static constexpr int kNoResource = 3;  // the resource-type count

    Module();
    // attributes: 11 flags indexed by Attribute.
    Module(int uid, int type, const bool* attributes, int tier, unsigned level);
    Module(const Module& other);
    Module& operator=(const Module&) = delete; // a module is copied into a new one, never assigned
    ~Module();

    // A list's load hands its records' loads one tally: a value the game has no name for is then
    // counted, not reported, and the list tells of those records once, naming the first.
    struct BadValues {
        RefusedRecords records;
        const char* firstCheck = "";
        uint32_t firstId = 0;
    };
    // The checks of one record's values: a failure is reported, or counted in the list's tally
    // once for the record.
    class RecordChecks {
    public:
        RecordChecks(BadValues* bad, uint32_t id) : mBad(bad), mId(id) {}
        bool operator()(bool holds, const char* check);
        // The value of a wire enum of count values; count, after the check, for any other.
        int fromProto(int wire, int count, const char* check);

    private:
        BadValues* mBad;
        uint32_t mId;
        bool mFailed = false;
    };

    // From the player's module record; false (unchanged) without one.
    bool load(const game_logic::modules::Module* info, BadValues* bad = nullptr);
    // From a reward record: uid 0, active and seen, no personal bonus.
    bool load(const game_logic::modules::ModuleReward* info);
    // The module as the rules keep it.
    const modules::GameModule& data() const {
        return mData;
    }

    int getUID() const {
        return int(mData.id);
    }
    int getType() const {
        return mData.type;
    }
    int getTier() const {
        return mData.tier;
    }
    unsigned getLevel() const {
        return mData.level;
    }
    int getSlotIndex() const {
        return int(mData.slotIndex);
    }
    bool isActive() const {
        return mData.enabled;
    }
    bool isPlayerSeen() const {
        return mData.playerSee;
    }
    bool isPlayerSeenSetup() const {
        return mData.playerSeeSetup;
    }
    bool isInTemporarySlot() const {
        return mData.temporarySlot;
    }
    bool isRequireUserAction() const {
        return mData.requireUserAction;
    }
    bool hasAttribute(int attribute) const;
    bool hasAnyAttribute() const {
        return mData.attributes != 0;
    }
    // 0 without the attribute; else the config value of the tier and level.
    int getAttributeValue(int attribute, bool forHero) const;
    int getAttributeValue(int attribute, int buildingOrUnitType, bool forHero) const;
    int getHeroTypeMatching() const {
        return getHeroTypeOfType(mData.type);
    }
    int getSellPrice() const {
        return getInfo_sellPrice(mData.tier, mData.level);
    }
    int getSellResourceType() const {
        return getInfo_sellResourceType(mData.tier, mData.level);
    }
    int getPersonalBonusType() const;         // numPersonalBonusTypes without aBonus
    int getPersonalBonusUnitType() const;     // 10 without one
    int getPersonalBonusBuildingType() const; // 57 without one
    bool isPersonalBonusForGroup(int group) const;

    // Inventory only.
    void _setActive(bool value) {
        mData.enabled = value;
    }
    void _setInTemporarySlot(bool value) {
        mData.temporarySlot = value;
    }
    void _setRequireUserAction(bool value) {
        mData.requireUserAction = value;
    }
    void _setPlayerSeen(bool value) {
        mData.playerSee = value;
    }
    void _setPlayerSeenSetup(bool value) {
        mData.playerSeeSetup = value;
    }

    // Names ("" out of range, reported) and lookups by exact name (the count when unknown).
    static const char* getTypeName(int type);
    static const char* getTierName(int tier);
    static const char* getAttributeName(int attribute);
    static const char* getPersonalBonusName(int kind);
    static int getTypeByName(const char* name);
    static int getTierByName(const char* name);
    static int getAttributeByName(const char* name);
    static int getPersonalBonusByName(const char* name);

    // What a type serves (the count of the other side when nothing) and back.
    static int getBuildingTypeOfType(int type);
    static int getUnitTypeOfType(int type);
    static int getTechTypeOfType(int type);
    static int getHeroTypeOfType(int type);
    static bool isForBuilding(int type) {
        return getBuildingTypeOfType(type) < kNoBuilding;
    }
    static bool isForTower(int type) {
        return isForBuilding(type);
    }
    static bool isForUnit(int type) {
        return getUnitTypeOfType(type) < kNoUnit;
    }
    static bool isForTech(int type) {
        return getTechTypeOfType(type) < kNoTech;
    }
    static bool isForHero(int type) {
        return getHeroTypeOfType(type) < kNoHero;
    }
    static int getTypeForBuilding(int buildingType);
    static int getTypeForUnit(int unitType);
    static int getTypeForTech(int techType);
    static int getTypeForHero(int heroType, int subType);
    static int getBaseAttributeOfType(int type);

    // Values of the "modules" config.
    static int getInfo_attributeValue(int attribute, int tier, int level);
    static int getInfo_attributeValueForHero(int attribute, int tier, int level);
    static int getInfo_sellPrice(int tier, int level);
    static int getInfo_sellResourceType(int tier, int level);
    static int getMaxLevel(int tier);
    static void setMaxLevels(unsigned maxLevel, unsigned legendaryMaxLevel);
    static void _resetMaxLevels(); // both back to 9 (tests)

    // Protocol numbering: wire minus 1 (the count out of range, reported) and back.
    static int getTypeFromProto(int wire);
    static int getTierFromProto(int wire);
    static int getAttributeFromProto(int wire);
    static int getPersonalBonusTypeFromProto(int wire);
    static int getProtoType(int type);
    static int getProtoTier(int tier);
    static int getProtoAttribute(int attribute);
    static int getProtoPersonalBonusType(int kind);

    static bool isRewardInfoValid(const game_logic::modules::ModuleReward* info) {
        return info != nullptr;
    }

private:
    static int _getInfo_attributeValue(const char* statKey, int attribute, int tier, int level);

    modules::GameModule mData;
};

} // namespace gameAPI
