// The base class of every building on a star base: kind, uid, cell, level, health, the running
// upgrade and the life span of a limited-time building. Buildings are made only by the factories
// below, which register them with their star base, and removed only by destroy. The kinds'
// configuration readers (getInfo_*) and the purchase and upgrade economy are declared here too.
#pragma once

#include "native/core/call_gate.h"
#include "native/core/plist/elem.h"
#include "native/math/vec.h"
#include "sources/gameapi/logic/baseobject/base_object.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

namespace game_logic::builds {
class Build;
}

namespace gameAPI {

class Process;
class BaseStorage;
class BaseMine;
class StarPort;
class TechCenter;
class CommandCenter;
class Headquarters;
class BaseUnitResearch;
class CorporateHQ;

class Building : public BaseObjectUID {
public:
    static int toServerCoordinate(float coordinate); // a client cell coordinate as the server's
    using BuildingType = builds::BuildingType;
    using BuildingGroup = builds::BuildingGroup;
    // The kinds and groups as the building's members (Building::btStarPort, Building::bgTower).
#define KIV_BUILDING_MEMBER(kind, wire, name) static constexpr BuildingType kind = builds::kind;
    KIV_BUILDING_TYPES(KIV_BUILDING_MEMBER)
#undef KIV_BUILDING_MEMBER
    static constexpr BuildingType numBuildingTypes = builds::numBuildingTypes;
    static constexpr BuildingGroup bgNone = builds::bgNone, bgResource = builds::bgResource,
                                   bgTower = builds::bgTower, bgWall = builds::bgWall,
                                   bgTotem = builds::bgTotem, bgPlatform = builds::bgPlatform,
                                   bgTile = builds::bgTile, numBuildingGroups = builds::numBuildingGroups;

    // Makes the object of one kind. Every kind with a class has its maker in the kinds table;
    // registerMaker replaces it (tests), null puts the class's own back.
    typedef Building* (*Maker)(uint32_t uid, StarBase* starBase);
    static void registerMaker(int type, Maker maker);

    Building(uint32_t uid, StarBase* starBase);

    // Factories. createByType: the class of the kind with the uid (0: a fresh one), registered
    // with its star base; null for a kind without a class. create: from a server record, loaded;
    // null, without a line (the caller tells of its refused records once), for a record of a kind
    // without a class, one that does not load, or once the base holds StarBase::kMaxBuildings.
    static Building* createByType(int type, uint32_t uid, StarBase* starBase);
    static Building* create(const game_logic::builds::Build& info, StarBase* starBase);
    // The player buys a building: checked, reported, its construction started; null when refused.
    static Building* createNew(BuildingType type, StarBase* starBase, const math::Vec2& cell,
                               bool withDiscount);
    // Ends the building now (it leaves the base, its processes end, its script handles go dead)
    // and frees it at the safe point; null-safe, nothing once its end has run.
    static void destroy(Building* building);
    static void setIgnoreDamageRestrictions(bool ignore) {
        msIgnoreDamageRestrictions = ignore;
    }

    // The virtual operations, in their order.
    int getObjectType() const override {
        return otBuilding;
    }
    bool hasDrone() const override;
    int droneUID() const override;
    virtual bool load(const game_logic::builds::Build& info);
    virtual BuildingType getBuildingType() const = 0;
    virtual BuildingGroup getBuildingGroup() const {
        return bgNone;
    }
    virtual bool isIgnoredInDestroyPercent() const {
        return false;
    }
    virtual void updateLevelParams(); // maximum health of the level; health refilled
    virtual void prepareLoot() {}
    virtual bool makeDamage(double damage); // negative heals
    // What makeDamage would do with that damage, changing nothing: whether it applies, the health
    // it leaves (the health held, capped at the maximum, when it does not apply) and the whole
    // percents of the maximum it costs. makeDamage applies exactly this.
    struct HitPlan {
        bool applies = false;
        double health = 0.0;
        int percent = 0;
    };
    HitPlan planHit(double damage) const;
    virtual bool onDelete(); // the player tears down a space tower
    virtual bool onUpgradeProcessFinished(Process* upgradeProcess);
    virtual bool onLimitedTimeProcessFinished(Process* timeProcess);
    virtual bool removeSelf();
    // True while the base holds the building under the uid: a script told of a change may have
    // deleted it. Reads nothing of a building the base no longer holds.
    static bool isOn(const StarBase* starBase, const Building* building, uint32_t uid);
    // Taken before a step that may reach a script (a handler told of a change): holds() says
    // the base was not released and still holds the building. When not, the caller stops
    // without touching either and sends no action. While it lives, what a script ends is freed
    // only after it.
    class Watch : public BaseObject::Watch {
    public:
        explicit Watch(const Building* building);
        bool holds() const;

    private:
        const StarBase* mStarBase;
        const Building* mBuilding;
        uint32_t mUID;
    };
    virtual bool setPosition(const math::Vec2& cell);
    virtual bool dev_setPosition(const math::Vec2& cell);
    virtual bool _startUpgrade(bool withDiscount);

    // The families the star base and the processes talk to; null for another kind.
    virtual BaseStorage* getStorage() {
        return nullptr;
    }
    virtual BaseMine* getMine() {
        return nullptr;
    }
    virtual StarPort* getStarPort() {
        return nullptr;
    }
    virtual TechCenter* getTechCenter() {
        return nullptr;
    }
    virtual CommandCenter* getCommandCenter() {
        return nullptr;
    }
    virtual Headquarters* getHeadquarters() {
        return nullptr;
    }
    virtual BaseUnitResearch* getUnitResearch() {
        return nullptr;
    }
    virtual CorporateHQ* getCorporateHQ() {
        return nullptr;
    }

    // Levels and health.
    int getLevel() const {
        return mLevel;
    }
    int getMaxLevel() const {
        return getInfo_maxLevel(getBuildingType());
    }
    int getMaxLevelForUI() const {
        return getInfo_maxLevelForUI(getBuildingType());
    }
    bool setLevel(int level); // within 0 .. the kind's max level
    float getHealth() const {
        return float(mHealth);
    }
    float getMaxHealth() const {
        return float(mMaxHealth);
    }
    int getHealthPercent() const;
    bool setHealth(float value); // clamped to 0 .. max health; a non-finite value is refused
    void setMaxHealth(int value) {
        mMaxHealth = value;
    }
    bool setHealthPercent(int percent);
    int getLastHitPercent() const {
        return mLastHitPercent;
    }
    bool isDestroyed() const {
        return mDestroyed;
    }
    void setDestroyed(bool destroyed) {
        mDestroyed = destroyed;
    }
    // True the first time only: a battle counts a building as destroyed once, however often it
    // is revived and felled again.
    bool takeDestroyedCount() {
        const bool first = !mDestroyedCounted;
        mDestroyedCounted = true;
        return first;
    }
    // Found destroyed when the base was loaded for an attack or a replay: a mark taken at load,
    // whatever the health does later.
    bool isRuined() const {
        return mRuined;
    }
    void markRuined() {
        mRuined = true;
    }

    // Cell.
    const math::Vec2& getPosition() const {
        return mPosition;
    }
    void setCellPosition(const math::Vec2& cell) {
        mPosition = cell;
    } // no action

    // Limited time.
    bool isLimitedTimeBuilding() const;
    float getRemainedLimitedTime() const;
    float getTotalLimitedTime() const;

    // Developer edits (developer mode only).
    bool dev_setLevel(int level);
    bool dev_incLevel();
    bool dev_decLevel();
    bool dev_finishUpgrade();

    // Purchase and upgrade.
    bool canUpgrade(bool withExtraDrones, bool withDiscount);
    bool canUpgradeInstantly();
    bool _canUpgrade(bool instantly, bool withDiscount);
    bool isHqLevelEnoughForUpgrade();
    bool needsDroneForUpgrade() const;
    bool upgrade(bool withExtraDrones, bool withDiscount);
    bool startUpgrade(bool withExtraDrones) {
        return upgrade(withExtraDrones, false);
    }
    bool cancelUpgrade();
    bool abortUpgrade();
    bool isUpgrading() const;
    float getUpgradeRemainedTime() const;
    float getUpgradeTime();
    // The process can be finished now and the crystals cover its price and what the finish pays
    // on its way: the condition finishProcess, finishUpgrade and canFinishUpgrade share.
    bool canFinishProcess(Process* process);
    int getNumCrystalsForFinishProcess(Process* process) const;
    bool finishProcess(Process* process);
    bool finishProcessFree(Process* process);
    bool canFinishUpgrade() {
        return canFinishProcess(mUpgradeProcess);
    }
    // Crystals the upgrade's finish pays on its way, its own price apart (a helicopter
    // platform's raised level buys a mini boost).
    int getUpgradeFinishPayments();
    int getNumCrystalsForFinishUpgrade() const {
        return getNumCrystalsForFinishProcess(mUpgradeProcess);
    }
    bool finishUpgrade();
    bool finishUpgradeFree() {
        return finishProcessFree(mUpgradeProcess);
    }
    int getNumCrystalsForUpgradeInstantly();
    bool upgradeInstantly(bool notify);
    bool speedUpProcess(Process* process, int seconds);
    bool speedUpUpgrade(int seconds);
    // The video-ad speed-up of the building's running work.
    virtual bool speedUp(int seconds) {
        return speedUpUpgrade(seconds);
    }

    // Kinds: names, wire numbers, footprints, groups.
    static const char* getTypeName(int type);
    static int getTypeByName(const char* name);
    static int typeFromProto(int wireType);
    static bool hasClass(int type); // a kind the client makes buildings of
    static int typeToProto(int type);
    static int getSizeByType(int type);
    static int getGroupByName(const char* name);
    static const char* getGroupName(int group);
    static bool isSpaceTower(int type);
    // The group the kinds table gives a kind; numBuildingGroups for a kind without a class.
    static int getTableGroup(int type);

    // Configuration look-ups; every missing key gives its default.
    static plist::Elem getLevelInfo(int type, int level);
    static int getInfo_health(int type, int level);
    // Towers' health times the current base's corporation defence coefficient (at least 1).
    static int getInfo_healthWithBonuses(int type, int level);
    static int getInfo_hqMinLevel(int type, int level);
    static int getInfo_upgradeCost(int type, int level);
    static int getInfo_upgradeCostResource(int type, int level);
    static int getInfo_buildTime(int type, int level);
    static int getInfo_upgradeTime(int type, int level) {
        return getInfo_buildTime(type, level);
    }
    static bool getInfo_needAntimatterForBuild(int type, int level);
    static int getInfo_getNumAntimatterForBuild(int type, int level);
    static bool getInfo_needCrystalsForBuild(int type);
    static int getInfo_getNumCrystalsForBuildNew(int type, int index);
    static int getInfo_getNumCrystalsForBuildNewWithDiscount(int type, int index);
    static bool getInfo_isLimitedTime(int type);
    static int getInfo_getBuildingLimitedTime(int type);
    static int getInfo_maxCount(int type, int hqLevel);
    static int getInfo_spaceTowersMaxCount(int spaceHqLevel);
    static int getInfo_maxLevel(int type);
    // The kind's highest level, -1 when the configs hold none, without a report: a load counts
    // its records' failed level checks once for the base.
    static int knownMaxLevel(int type);
    static int getInfo_maxLevelForUI(int type);

protected:
    // The base's new process of the type for this building; null when the creation's handlers
    // ended the building or its base (the process made meanwhile goes with them).
    Process* createOwnProcess(int processType, const Watch& watch);
    ~Building() override = default;
    void onEnd() override;

    // The step's price: what it costs and in what (a resource, or crystals).
    struct Price {
        bool crystals = false;
        int resource = 3;
        int amount = -1; // -1: the configuration has none
    };
    Price stepPrice(bool withDiscount, bool plainList) {
        return stepPrice(getBuildingType(), withDiscount, plainList);
    }
    Price stepPrice(int type, bool withDiscount, bool plainList); // type: this building's
    bool hqLevelEnoughFor(int type);                              // type: this building's
    bool _covers(const Price& price) const;                       // the base holds the price now
    [[nodiscard]] bool _payForUpgrade(const Price& price);
    int _finishCharge(Process* process); // the finish price and the payments the finish makes
    void _refundUpgrade(const Price& charged);
    void sendAction(int action, bool withCell = false);

    math::Vec2 mPosition{-1.0f, -1.0f};
    int mLevel = -1;
    double mHealth = 0.0;
    Process* mUpgradeProcess = nullptr;
    Process* mLimitedTimeProcess = nullptr;
    int mMaxHealth = 0;
    bool mDestroyed = false;
    bool mRuined = false;
    bool mDestroyedCounted = false;
    int mLastHitPercent = 0;
    // What the running step charged, for its cancel; restored steps charged nothing here.
    Price mCharged;

    static bool msIgnoreDamageRestrictions;

private:
    friend class StarBase;
    // Star-base building lists that hold the building: a building no list holds needs no search
    // when it is added.
    int mListings = 0;
};

} // namespace gameAPI
