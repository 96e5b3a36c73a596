// The live state of one attack on a star base, or of its replay: what the server sent about the
// attacker (armies, technologies, star ports) and the attack's rules, the statuses from preview
// to finish, the units spawned in the battle, loot and destruction, the reports to the server and
// the attack log it records into or plays from. One per star base; used in modeAttack and
// modeReplay only, otherwise it stays sInvalid.
#pragma once

#include "native/core/event.h"
#include "native/math/vec.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/advisors/advisor.h"
#include "sources/gameapi/logic/artifact/artifact_list.h"
#include "sources/gameapi/logic/attack/attack_log.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/matchlogs/match_log.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"

#include <cstdint>
#include <vector>

namespace game_logic::profile_data {
class AttackModeData;
} // namespace game_logic::profile_data

namespace GSProtocol {
struct Response;
} // namespace GSProtocol

namespace gameAPI {

class Building;

class AttackInfo : public StarBaseModule, public event::Listener {
public:
    enum Status {
        sInvalid = 0,
        sInited,
        sPreview,
        sGoingToBattle,
        sBattle,
        sFinishing,
        sFinished,
        numStatuses
    };
    enum ArmyType { atOwn = 0, atReinf, atMerc, atDailyUnits, numArmyTypes };
    static constexpr int kNumResourceTypes = 3;
    static constexpr int kMaxStarPorts = profile::kMaxAttackStarPorts;
    static constexpr int kMaxArmyUnits = 84 * 84;    // one drop places no more units than the grid has cells
    static constexpr int kMaxArmyTechUses = 84 * 84; // each use aims at a cell: no more than the grid has
    static constexpr int kFirstUnitId = 10000;       // the battle simulation's first unit id
    // The units and heroes one battle holds: every spawn a replay frame's bound assumes.
    static constexpr int kMaxSpawnedUnits = AttackLog::kMaxReplayRecordsPerFrame;
    // Engine events.
    static constexpr uint8_t kEventResourcesLoaded = 76;
    static constexpr uint8_t kEventAttackFailure = 129;
    static constexpr uint8_t kEventAttackStarted = 133;
    static constexpr uint8_t kEventAttackFinished = 134;
    static constexpr uint8_t kEventAttackStatusChanged = 137;

    struct UnitGroup {
        int type, level, count, spawned, killed, pendingAdditional;
    };
    struct TechGroup {
        int type, level, count, used;
    };
    struct StarPortInfo {
        int uid;
        int unitsCapacity;
        float mercenariesCooldown; // seconds
    };
    struct SpawnedUnit {
        bool isHero, isDefender;
        int group, armyType;
        float maxHealth, health;
        math::Vec2 position;
        int reserved, cloneUID;
    };
    struct HeroCounter {
        int inBattle, dead, total;
    };

    explicit AttackInfo(StarBase* starBase);
    ~AttackInfo() override;
    void onEvent(uint8_t eventId, void* data) override;

    // Life cycle.
    bool initAttack(const game_logic::profile_data::AttackModeData& data);
    bool initReplay(const game_logic::profile_data::AttackModeData& data, const char* logData, int logSize);
    bool startPreview();
    bool goToBattle();
    bool startBattle();
    bool finishBattle(const char* reason);
    void update(float dt);
    bool setStatus(int status);
    void setTimer(float seconds);
    int getStatus() const { return mStatus; }
    bool isValid() const { return mStatus >= sInited && mStatus <= sFinished; }
    // The battle goes on: its status, and its log takes records. A log that refused a record
    // ends the battle there: every operation of the battle is refused from then on, and the next
    // update finishes the attack as when its time runs out.
    bool inBattle() const { return mStatus == sBattle && !mAttackLog.isClosed(); }
    // The battle is fought or finishing, its log open or not: what its model holds changes only
    // through its record until the attack is finished.
    bool isBattleHeld() const { return mStatus == sBattle || mStatus == sFinishing; }
    // From the base's load to the attack's result, in a replay or in an attack whose battle will
    // record: the base is the record's from its load, before the fight as in it.
    bool holdsForRecord() const;
    // A replay, or an attack whose battle writes its log.
    bool recordsBattle() const;
    float getTimer() const { return mTimeLeft; }
    float getTimerSeconds() const;
    bool getTimerEnabled() const { return mTimerEnabled; }
    int getBattleTime() const { return mBattleTime; }
    bool canSearchOther() const { return mCanSearchOther; }
    bool getHasNext() const { return mHasNext; }
    bool isTechsValid() const { return mTechsValid; }
    int getHQLevel() const { return mHQLevel; }
    AttackLog& getAttackLog() { return mAttackLog; }
    PlayerInfo* getAttackerInfoPtr() { return &mAttackerInfo; }
    PlayerInfo* getAttackerPlayerInfo() { return &mAttackerInfo; }
    const char* getQuerySession() const { return mQuerySession.c_str(); }
    // What the server sent about the attacker besides its armies, and the match the finish
    // answer reported.
    PremiumAdvisor* getAttackerAdvisor() { return &mAttackerAdvisor; }
    Inventory* getAttackerInventory() { return &mAttackerInventory; }
    ArtifactList* getArtifactList() { return &mAttackerArtifacts; }
    CorporationInfo* getAttackerCorporation() { return &mAttackerCorporation; }
    MatchLog* getMatchLog() { return &mMatchLog; }
    void setSuka() { mSuka = true; }
    // Seconds from the attack config: "battle_time", "preview_time", "mercenaries_cooldown".
    static int getInfo_battleTime();
    static int getInfo_previewTime();
    static int getInfo_MercenrariesCooldownTime();
    // The remaining battle time, for the star base's background run.
    float getRemainingBattleTime() const { return mTimeLeft; }
    void setRemainingBattleTime(float seconds) { mTimeLeft = seconds; }

    // Unit groups (armies) and technology groups. An army holds at most kMaxArmyUnits, counted
    // as groups join: a group beyond is cut to what is left or passed over, with one log line.
    bool addUnitGroup(int armyType, int unitType, int level, int count, int starPortIndex);
    bool isArmyFull(int armyType) const;
    bool addUnitGroupTutorial(int armyType, int unitType, int level, int count);
    void clearUnitGroups(int armyType);
    int getNumUnitGroups(int armyType) const;
    UnitGroup* getUnitGroup(int armyType, int group);
    int getUnitGroupByType(int armyType, int unitType) const;
    int getUnitGroupType(int armyType, int group);
    int getUnitGroupLevel(int armyType, int group);
    int getUnitGroupCount(int armyType, int group);
    int getUnitGroupNumSpawned(int armyType, int group);
    int getUnitGroupNumKilled(int armyType, int group);
    typedef int (AttackInfo::*GroupGetter)(int armyType, int group);
    int getSumByUnitType(int unitType, GroupGetter getter, bool additionalOnly);
    bool isArmySpawned(int armyType) const;
    bool isAllUnitsSpawned(int armyType) const;
    bool spawnUnit(int armyType, int group, math::Vec2 position, bool isClone);
    // An army's technology groups hold at most kMaxArmyTechUses uses, summed as groups join: a
    // group beyond is cut to what is left or passed over, with one log line.
    bool addTechGroup(int armyType, int techType, int level, int count);
    bool isTechFull(int armyType) const;
    int getNumTechGroups(int armyType) const;
    TechGroup* getTechGroup(int armyType, int group);
    int getTechGroupByType(int armyType, int techType) const;
    int getTechGroupType(int armyType, int group);
    int getTechGroupLevel(int armyType, int group);
    int getTechGroupSize(int armyType, int group);
    int getTechGroupNumUsed(int armyType, int group);
    bool isAnyTechUsed(int armyType) const;
    bool isAllTechsUsed(int armyType) const;
    bool techUse(int armyType, int group, math::Vec2 position);

    // Star ports.
    int getNumStarports() const { return int(mStarports.size()); }
    int findStarPortIndex(int uid) const;
    int getStarPortUID(int index) const;
    int getStarPortUnitsCapacity(int index) const;
    bool selectStartPort(int index);
    int getSelectedStarPortIndex() const { return mSelectedStarPortIndex; }
    void chooseStartPort();
    int getMercenariesCooldown() const;
    void setMaxMercenariesCooldown();
    static void resetLastStarPort() { msLastStarPortIndex = -1; }

    // Units in the battle: id n is entry n - the first unit id. A spawn, a hero or a defender
    // past kMaxSpawnedUnits is refused with one log line; a reversal takes room in its army as a
    // clone does.
    SpawnedUnit* getSpawnedUnit(int unitId);
    SpawnedUnit* getSpawnedHero(int unitId);
    bool isDefenderHero(int unitId);
    int getArmyType(int unitId);
    bool onDefenderStartBattle(int heroType, int unitId); // in the fight, where its pad stands
    bool hitUnit(int unitId, int damagePercent);
    void respawnUnit(int unitId);
    void reversibilityUnit(int unitId);
    int getNumSpawnedUnits() const { return int(mSpawnedUnits.size()); }

    // Heroes: the attacker's, spawned from the inventory, and the defended base's from its pads.
    bool canSpawnHero(int heroType);
    bool spawnHero(int heroType, math::Vec2 position);
    bool hitHero(int heroType, int unitId, int healthPercent); // healthPercent: what remains
    // A defender joins only where its replay will find its pad: the scene's pad logic of its hero
    // type, which counts it as one it sent, as the replay's pad spawn does.
    bool defenderSpawn(math::Vec2 position, int heroType, int level, int grade);
    // What a replay looks up in its scene for a record, asked of the battle's own scene before the
    // record is written: the map's hook answers while its scene stands (unasked without one).
    // padSpawned tells the pad of the type that a defender it sends joined; a tower's record names
    // its building logic by uid, a heal effect a unit or else a building.
    enum class SceneAsk { padOfHeroType, heroOfId, padSpawned, unitOfId, buildingOfUid, unitOrBuildingOfId };
    using SceneHook = bool (*)(SceneAsk ask, int id);
    static void setSceneHook(SceneHook hook);
    int getAvailableHeroesSizeByType(int heroType) const;
    const HeroCounter* getHeroCounter(int heroType) const; // null outside 0..2
    HeroesInventory* getHeroesInventory() { return &mAttackerHeroes; }
    int getNumHeroes() const { return mAttackerHeroes.getHeroesCount(); }
    int getNumHeroesByType(int heroType) const { return mAttackerHeroes.getHeroesCountByType(heroType); }
    Hero* getHeroByID(int id) const { return mAttackerHeroes.getHeroByID(id); }
    Hero* getHeroByType(int heroType) const { return mAttackerHeroes.getHeroByType(heroType); }
    int getHeroLevelByType(int heroType) const;
    int getHeroGradeByType(int heroType) const;

    // Loot, destruction, trophies and war points. The storages offer their lootable amounts as the
    // preview starts and free them as their damage falls below the lowest health seen: the battle
    // only, titan and energy added to the storage's hit record, which its hit made first.
    bool addAvailableResource(int resourceType, int amount);
    bool lootResource(Building* storage, int resourceType, int count);
    int getAvailableResource(int resourceType) const;
    int getLootedResource(int resourceType) const;
    int getLootedResourceWithBonuses(int resourceType) const;
    int getResultResource(int resourceType);
    int getDestroyedPercent() const;
    bool isHQDestroyed() const { return mHQDestroyed; }
    int getDestroyedCount() const { return mNumDestroyedBuildings; }
    int getNumCountedBuildings() const { return mNumCountedBuildings; }
    void setCountedBuildings(int count) { mNumCountedBuildings = count; } // startBattle counts them
    // A building took damage in the battle: the hit is reported, and a counted building that fell
    // advances the destroyed percent ("attack_progress" when it or the headquarters flag changed).
    bool buildingHit(Building* building, float damage, int percentDelta = 0);
    bool markDestroyedBuilding(Building* building); // destroyed before the battle
    int getTrophiesForStars(int stars) const;
    int getWarPointsForStars(int stars) const;
    int getMinesLootPercent() const { return mMinesLootPercent; }
    int getStoragesLootPercent() const { return mStoragesLootPercent; }
    bool getIgnoreResourceLootCoef() const { return mIgnoreResourceLootCoef; }
    float getLootCoefficient() const { return mLootCoefficient; }
    // "resource_loot_percent" of the attack config for a building kind's name; 0 when missing.
    static int getInfo_resourceLootPercent(const char* typeName);

    // Battle events forwarded to the attack log (guards: in battle, and a known unit where named).
    bool unitAttack(int unitId);
    bool unitMove(int unitId, math::Vec2 curPos, const math::Vec2* path, int pathLen, float angle);
    bool unitTarget(int unitId, int targetIsBuilding, int targetId);
    void unitTargetCrit(int unitId);
    void unitReflectDamage(int unitId, int value);
    void unitStartBerserkEffect(int unitId);
    void unitStartQuantumEffect(int unitId);
    void anabiosisUnit(int unitId);
    void durabilityUnit(int unitId, bool active);
    void absorbDamageUnit(int unitId);
    void reactivityUnit(int unitId, float value);
    bool setUnitShield(int unitId, bool active);
    void healEffect(int id);
    bool heroGoToHeroPad(int heroId);
    void heroAbility(int heroId, int ability, float p1, float p2, float p3);
    void buildingDamage(int buildingUID, int percent);
    // Whether the log takes the records a building's hit will write: the tower's durability, then
    // the damage. Asked before the hit changes anything; false ends the battle there.
    bool admitBuildingHit(bool damage, bool durability);
    bool towerShoot(Building* tower);
    bool towerTarget(Building* tower, int targetId, bool targetIsUnit);
    void towerTargetCrit(int towerUID, int value);
    void durabilityTower(int towerUID, bool active);
    void towerReflectDamage(int towerUID, int value);
    void towerStartBerserkEffect(int towerUID);
    void towerStartQuantumEffect(int towerUID);
    // A technology's action or buff is recorded only once the attacker used a technology, whose
    // replayed use is what acts on it; a hero goes to its pad only where its replay finds its logic.
    bool techAction(int kind, int id, bool flag);
    bool techUpdateBuff(int a, int b, int c, int d);
    bool techFinish(int id);

private:
    // Whether the scene holds what a record's replay looks up; one line where it does not.
    static bool replayFinds(SceneAsk ask, int id);
    bool techAtWork(const char* record) const;
    // What a forwarded record's id must be: a unit of the spawn table, or what its replay finds.
    enum class Known { spawned, unitInScene, buildingInScene, unitOrBuildingInScene };
    bool admits(Known known, int id);
    bool isReplayedUnit(int unitId);
    bool loadAttackData(const game_logic::profile_data::AttackModeData& data);
    bool checkArmy(int armyType) const;
    bool checkTechArmy(int armyType) const;
    bool isKnownUnit(int unitId);
    bool isModeReplay() const;
    bool isModeAttack() const;

    [[nodiscard]] bool appendHero(bool isDefender, float maxHealth, int cloneUID);
    void loadMatch(const GSProtocol::Response* response);

    int mAvailableHeroes[Hero::numTypes] = {};
    HeroCounter mHeroCounters[Hero::numTypes] = {};
    HeroesInventory mAttackerHeroes;
    int mStatus = sInvalid;
    float mTimeLeft = 0.0f;
    std::vector<UnitGroup> mArmies[numArmyTypes];
    std::vector<StarPortInfo> mStarports; // at most kMaxStarPorts
    std::vector<UnitGroup> mArmiesByStarport[kMaxStarPorts];
    struct ArmyFill {
        int units = 0; // the units of the army's groups, summed as they join
        bool told = false;
    };
    ArmyFill mArmyFill[numArmyTypes];
    ArmyFill mPortArmyFill[kMaxStarPorts];
    static void tellArmyFull(int armyType, ArmyFill* fill); // one log line per army
    int mSelectedStarPortIndex = -1;
    std::vector<TechGroup> mTechs[numArmyTypes];
    ArmyFill mTechFill[numArmyTypes];                       // the uses of the army's technology groups
    static void tellTechFull(int armyType, ArmyFill* fill); // one log line per army
    int mAvailableResources[kNumResourceTypes] = {};
    int mLootedResources[kNumResourceTypes] = {};
    float mLootCoefficient = 1.0f;
    int mNumCountedBuildings = 0;
    int mNumDestroyedBuildings = 0;
    bool mHQDestroyed = false;
    PlayerInfo mAttackerInfo;
    int mHQLevel = 0;
    PremiumAdvisor mAttackerAdvisor;
    Inventory mAttackerInventory;
    ArtifactList mAttackerArtifacts;
    // The one way into the battle's units: an append past kMaxSpawnedUnits is refused.
    class SpawnedUnits {
    public:
        [[nodiscard]] bool hasRoom(); // false past kMaxSpawnedUnits, said once
        [[nodiscard]] bool append(const SpawnedUnit& unit);
        size_t size() const { return mUnits.size(); }
        SpawnedUnit& operator[](size_t index) { return mUnits[index]; }
        void reserve(size_t count) { mUnits.reserve(count); }

    private:
        std::vector<SpawnedUnit> mUnits;
        bool mTold = false; // the refusal's line is written once
    };
    SpawnedUnits mSpawnedUnits;
    AttackLog mAttackLog;
    SimpleString<512> mQuerySession;
    bool mCanSearchOther = false;
    bool mStartConfirmed = false;
    bool mResourcesReady = false;
    int mTimerFrom = 0;
    int mTimerTo = 0;
    MatchLog mMatchLog;
    CorporationInfo mAttackerCorporation;
    int mTrophiesByStars[4] = {};
    int mWarPointsByStars[4] = {};
    int mMinesLootPercent = 0;
    int mStoragesLootPercent = 0;
    bool mSuka = false;
    bool mHasNext = true;
    bool mIgnoreResourceLootCoef = false;
    bool mTimerEnabled = true;
    int mBattleTime = 0;
    bool mTechsValid = true;
    bool mAllowEmptyStarport = false;
    int mBaseObjectIdOffset = -1;
    int mBattleTimeLimit = 0; // the limit the battle timer started with
    static inline int msLastStarPortIndex = -1;
};

} // namespace gameAPI
