// The client model of one star base: built from a server profile, it owns the base's objects
// (buildings, decorations, garbage, timed processes), the player's resources and crystals and
// one instance of every per-base module, and runs its shield and processes while started.
#pragma once

#include "native/core/vary.h"
#include "native/math/vec.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/attack/attack_modules.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/drones/drones.h"
#include "sources/gameapi/logic/guest/guest_info.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/achievements/achievements.h"
#include "sources/gameapi/logic/advisors/advisor.h"
#include "sources/gameapi/logic/artifact/artifact_list.h"
#include "sources/gameapi/logic/authorization/authorization.h"
#include "sources/gameapi/logic/progress/progress_modules.h"
#include "sources/gameapi/logic/settings/settings.h"
#include "sources/gameapi/logic/shield/shield.h"
#include "sources/gameapi/logic/shop/shop_modules.h"
#include "sources/gameapi/logic/singleplayer/singleplayer.h"
#include "sources/gameapi/logic/spacebase/spaceplatforms.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"
#include "sources/gameapi/logic/surfaces/surfaces.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"
#include "sources/gameapi/logic/resources/resources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}

class GameAPIEventHandler;
namespace luaKiv {
class SafeDelete;
}

namespace gameAPI {

class BaseStorage;
class Decoration;
class Garbage;
class SpecialOffers;
namespace profile {
class BaseWatch;
}

class StarBase : public Vary {
public:
    using Mode = profile::StarBaseMode;
    static constexpr Mode modeOwn = profile::modeOwn;
    static constexpr Mode modeGuest = profile::modeGuest;
    static constexpr Mode modeAttack = profile::modeAttack;
    static constexpr Mode modeReplay = profile::modeReplay;
    static constexpr Mode modeDeveloper = profile::modeDeveloper;
    static constexpr Mode modeEditor = profile::modeEditor;
    static constexpr Mode numModes = profile::numModes;
    enum State { stateOwn = 0, stateSpace = 1, numStates = 2 };
    enum ReplayType { ReplayBase = 1, ReplayDuel, ReplayWar, ReplayRaid, ReplayRevenge, numReplayTypes };
    static constexpr int numAccessRoles = profile::kNumAccessRoles;
    static constexpr int kNumSpecialOffers = 7;
    static constexpr int kMaxGarbages = 64;
    static constexpr int kMaxDecorations = 64;
    // Buildings a base holds, and so of one base's list: the grid's one-cell buildings. Every
    // building from outside (a load, a delivered offer) counts against it in Building::create.
    static constexpr int kMaxBuildings = 84 * 84;
    static constexpr int kMaxProcesses = 128;
    static constexpr int kMaxStorages = 16;
    static constexpr int kNumUnitTypes = 10;
    static constexpr int kNumTechTypes = 10;
    static constexpr int kNumHeroTypes = 3;

    // A developer's test attack group.
    struct DevAttackGroup {
        int groupId;
        int unitCount[kNumUnitTypes];
        int unitLevel[kNumUnitTypes];
        int techCount[kNumTechTypes];
        int techLevel[kNumTechTypes];
        int heroCount[kNumHeroTypes];
        int heroLevel[kNumHeroTypes];
        int heroGrade[kNumHeroTypes];
    };
    using StorageList = SimpleArray<BaseStorage*, kMaxStorages>;
    using BuildingList = std::vector<Building*>;

    explicit StarBase(const game_logic::profile_data::ProfileData* profileData);
    StarBase(const StarBase&) = delete;
    StarBase& operator=(const StarBase&) = delete;

    // Ends the base now and frees it at the safe point; null-safe, nothing once ended. The end
    // stops it (it leaves its update queue, its event handler goes), ends its objects, forgets it
    // as the profile's base and resets the modules that point at it; its script handles go dead.
    static void release(StarBase* base);
    // Stops every walk over the processes under way, on any base, after the step it is in: the
    // profile calls it wherever the base watches taken before stop holding (see
    // profile::BaseWatch), so that the walk asks no watch per process.
    static void stopProcessWalks();
    bool isEnded() const { return mEnded; }
    // The owner's deleter: std::unique_ptr<StarBase, StarBase::Release>.
    struct Release {
        void operator()(StarBase* base) const { release(base); }
    };

    // Lifecycle.
    bool update(float dt) override;
    void destroy() override { release(this); }
    bool start(); // into the game-API queue
    void stop();
    bool isStarted() const { return mStarted; }
    bool inQueue() const { return _getQueue() >= 0; }
    // Advances a process; a process that ends is destroyed at once (false).
    bool updateProcess(Process* process, float seconds);

    // Mode and identity.
    int getMode() const { return mMode; }
    static const char* getModeName(int mode);
    bool canChange() const { return mMode == modeOwn; }
    bool isDeveloper() const { return mMode == modeDeveloper; }
    bool isEventOwnMode() const { return mIsEventOwnMode; }
    int getState() const { return mState; }
    void setState(int state) { mState = state == stateSpace ? stateSpace : stateOwn; } // ground or space
    int getReplayType() const { return mReplayType; }
    const char* getPlayerId() const { return mPlayerId.c_str(); }
    bool isItMyBase() const;
    bool getIsEpicBase() const { return mIsEpicBase; }
    bool isRevengeAttack() const { return mIsRevengeAttack; }
    bool hasSpaceStarBase() const { return mHasSpaceStarBase; }
    bool isShieldResetNeeded() const { return mShieldResetNeeded; }
    bool isWarGamesUnlocked() const { return mWarGamesUnlocked; }
    int getTotalEpicAttack() const { return mTotalEpicAttack; }
    bool canManageOwnStarBase() const { return mAccessRoles[0]; }
    bool canManageOtherStarBase() const { return mAccessRoles[1]; }
    bool canManageMission() const { return mAccessRoles[2]; }
    int getNumMissionsNeedToCompleteForMultiplayer() const {
        return mNumMissionsNeedToCompleteForMultiplayer;
    }
    uint32_t getLastRatingsUpdateTime() const { return mLastRatingsUpdateTime; }
    uint32_t getHeroesDiscountDuration() const { return mHeroesDiscountDuration; }
    uint32_t getEndHeroesDiscountTimestamp() const { return mHeroesDiscountEndTimestamp; }
    bool isFirstAfterStart() const { return mIsFirstAfterStart; }
    bool isNewSession() const { return mIsFirstAfterStart; }
    // The game-restart checker's one-shot flag: the next base built takes (and clears) it.
    static void setFirstAfterStart(bool first) { sFirstAfterStart = first; }
    // The upper layer's one-shot flag of a fresh start (program start or restart after inactive
    // time), answered and cleared by the hook for every base built; null removes it.
    using FreshStartHook = bool (*)();
    static void setFreshStartHook(FreshStartHook hook);
    bool isRateNeedShowPopup() const { return mRateNeedShowPopup; }
    uint32_t getChatBanEndTimestamp() const { return mChatBanEndTimestamp; }
    int getIgnoredChatPlayersCount() const { return int(mIgnoredChatPlayers.size()); }
    const char* getIgnoredChatPlayer(int index) const;
    bool isVideoAdsOff() const { return mVideoAdsOff; }
    int getAttackSpeed() const { return mAttackSpeed; }

    // Modules.
    PlayerInfo* getPlayerInfo() { return &mPlayerInfo; }
    Shield* getShield() { return &mShield; }
    AttackInfo* getAttackInfo() { return &mAttackInfo; }
    const AttackInfo* getAttackInfo() const { return &mAttackInfo; }
    GuestInfo* getGuestInfo() { return &mGuestInfo; }
    SinglePlayer* getSinglePlayer() { return &mSinglePlayer; }
    PremiumAdvisor* getPremiumAdvisor() { return &mPremiumAdvisor; }
    CorporationInfo* getCorporationInfo() { return &mCorporationInfo; }
    Tutorial* getTutorial() { return &mTutorial; }
    MatchLogList* getMatchLogList() { return &mMatchLogList; }
    Achievements* getAchievements() { return &mAchievements; }
    Settings* getSettings() { return &mSettings; }
    QuestList* getQuests() { return &mQuestList; }
    SpecialOffers* getSpecialOffers(int index);
    Inventory* getInventory() { return &mInventory; }
    ArtifactList* getArtifactList() { return &mArtifactList; }
    Surfaces* getSurfaces() { return &mSurfaces; }
    Revenge* getRevenge() { return &mRevenge; }
    CorporateWars* getCorporateWars() { return &mCorporateWars; }
    SpacePlatforms* getSpacePlatforms() { return &mSpacePlatforms; }
    HeroesInventory* getHeroesInventory() { return &mHeroesInventory; }
    PlayerRewards* getPlayerRewards() { return &mPlayerRewards; }
    Missions* getMissions() { return &mMissions; }
    EventMissions* getEventMissions() { return &mEventMissions; }
    EventRewards* getEventRewards() { return &mEventRewards; }
    DailyRewards* getDailyRewards() { return &mDailyRewards; }
    PeriodicalEvent* getPeriodicalEvent() { return &mPeriodicalEvent; }
    MiniBoosts* getMiniBoosts() { return &mMiniBoosts; }
    WarGames* getWarGames() { return &mWarGames; }
    StarBaseEditor* getEditor() { return &mEditor; }
    Drones* getDrones() { return &mDrones; }

    // The event ship's visit in server seconds; a forced visit shows it whatever the time. The
    // profile carries no such record yet, so a loaded base has none (0, 0, not forced).
    struct EventShipPeriod {
        int start = 0;
        int end = 0;
        bool forced = false;
    };
    const EventShipPeriod& getEventShipPeriod() const { return mEventShipPeriod; }
    void setEventShipPeriod(const EventShipPeriod& period) { mEventShipPeriod = period; }
    Authorization* getAuthorization() { return &mAuthorization; }
    GameAPIEventHandler* getEventHandler() const { return mEventHandler; }
    void setEventHandler(GameAPIEventHandler* handler); // owned; the previous one is deleted

    // Battle and platform settings.
    void setAttackSpeed(int speed);
    void setCurrentDeviceBGMode();
    // Seconds the game may stay in the background: a running battle's remaining time plus 10, 0
    // while content is checked or downloaded, else otherwise (the root's setting).
    int getBackgroundRunTime(int otherwise);

    // Developer test attack groups.
    int getDevAttackGroupsCount() const { return int(mDevAttackGroups.size()); }
    const DevAttackGroup* getDevAttackGroup(int index) const;
    DevAttackGroup* findDevAttackGroup(int groupId);
    // The record's group id; an index outside the list is reported and gives -1.
    int getDevAttackGroupId(int index) const;

    // A client cell coordinate as the server's: truncated towards zero, minus 2.
    static int toServerCell(float coordinate);
    // Developer operations (modeDeveloper only): the local change, then the developer action.
    Building* dev_buildingCreate(int buildingType, const math::Vec2& cell);
    bool dev_buildingRemove(Building* building);
    Decoration* dev_decorationCreate(int decorationType, const math::Vec2& cell);
    bool dev_decorationRemove(Decoration* decoration);
    Garbage* dev_garbageCreate(int garbageType, const math::Vec2& cell);
    bool dev_garbageRemove(Garbage* garbage);
    bool dev_setResource(int resourceType, int count);
    bool dev_setCrystals(int count);
    bool dev_setAntimatter(int count);
    bool dev_dropEpicState();
    bool dev_saveChanges();
    int dev_getTotalEpicAttack() const { return mTotalEpicAttack; }
    // Developer attack groups by index (not id); bad arguments give false or -1, unreported.
    int dev_confAttackAddGroup();
    int dev_confAttackGetNumGroups() const { return getDevAttackGroupsCount(); }
    bool dev_confAttackRemoveGroup(int index);
    bool dev_confUnitsSetup(int index, int unitType, int count, int level);
    bool dev_confTechsSetup(int index, int techType, int count, int level);
    bool dev_confHeroesSetup(int index, int heroType, int count, int level, int grade);
    int dev_confUnitsGetCount(int index, int unitType) const;
    int dev_confUnitsGetLevel(int index, int unitType) const;
    int dev_confTechsGetCount(int index, int techType) const;
    int dev_confTechsGetLevel(int index, int techType) const;
    int dev_confHeroesGetCount(int index, int heroType) const;
    int dev_confHeroesGetLevel(int index, int heroType) const;
    int dev_confHeroesGetGrade(int index, int heroType) const;

    // Editor operations (modeEditor only): placements, each change reported as an editor action.
    bool editorBuild(bool isDecor, int uid); // at the free cell nearest the start cell; false: not placed
    const StarBaseEditor::BuildInfo* editorGetGroupBuilding(int group, int index); // null once placed
    int editorGetGroupSize(int group);
    math::Vec2 editorGetPosition(bool isDecor, int uid);
    bool editorIsAllBuildingsInstalled() const { return mEditor.isAllInstalled(); }
    void editorPublish();
    void editorRemove(bool isDecor, int uid);
    void editorRemoveAll(); // only the headquarters stays placed
    void editorReset();     // the objects not on the base yet, and their missing placements
    void editorResetPositions();
    bool editorBuildingRemove(Building* building);
    bool editorDecorationRemove(Decoration* decoration);
    // The editor's start cell and its free-cell search over the map queries.
    math::Vec2 editorStartCell() const;
    bool findFreeCell(int size, const math::Vec2& start, math::Vec2* cell) const;
    Decoration* findDecorationByUID(int uid); // null when the base has none with it

    // Resources, storages and mines.
    bool getStorages(int resourceType, StorageList& storages, bool withResourceOnly, bool withFreeSpaceOnly);
    bool getStoragesFor(bool forStoring, int resourceType, StorageList& storages);
    // The scripts' change by the sign (a negative count spends); native code spends and credits
    // apart. Never ignored: a negative count is a payment the base may refuse.
    [[nodiscard]] bool addResource(int resourceType, int count);
    // Takes count (>= 0) as a payment and tells the handler; false, with nothing taken, when the
    // base cannot give it. Never ignored: a refused payment stops its action.
    [[nodiscard]] bool spendResource(int resourceType, int count);
    bool creditResource(int resourceType, int count); // gives count (>= 0) of the resource
    int getResource(int resourceType) const;
    int getResourceCapacity(int resourceType);
    int getFreeSpaceForResource(int resourceType);
    bool hasEnoughResource(int resourceType, int count) const;
    // The storages' own moves, no mode check and no event.
    bool storeResource(int resourceType, int count);
    [[nodiscard]] bool takeResource(int resourceType, int count); // false, nothing taken, when not held
    // An instant purchase's price: `taken` of the resource, then `crystals` with the reason.
    struct InstantPrice {
        int resource;
        int taken;
        int crystals;
        const char* reason;
        bool chargeNoCrystals; // a price of 0 crystals is still charged (its handler is told)
    };
    // Takes the price; `stands` tells, after each payment's handlers, whether what was priced is
    // still what the purchase acts on. True when all was taken and it stands; otherwise what was
    // taken goes back (while the base plays) and the answer is false.
    [[nodiscard]] bool payInstantPrice(const InstantPrice& price, const std::function<bool()>& stands);

    // Registries: the objects register and unregister themselves.
    bool addBuilding(Building* building);
    void removeBuilding(Building* building);
    bool addDecoration(Decoration* decoration);
    void removeDecoration(Decoration* decoration);
    bool addGarbage(Garbage* garbage);
    void removeGarbage(Garbage* garbage);
    bool addProcess(Process* process);
    void removeProcess(Process* process);
    void onProcessCancelled(Process* process);

    // While one lives, a failed check of a record the base loads is counted, not reported, and the
    // outermost scope reports each failed check once with a line giving its count: a load that
    // makes a building or a process per record reports once for the list.
    class LoadScope {
    public:
        explicit LoadScope(StarBase& base);
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;

    private:
        StarBase& mBase;
    };
    bool isLoading() const { return mLoadDepth > 0; }
    // A check of a record the base loads: true when it holds. A failure is reported at once
    // outside a LoadScope, counted inside one.
    bool checkLoaded(bool holds, const char* check);
    // Entries of a record's list its load refused, named by what (a constant text): true when the
    // caller writes its own line, outside a LoadScope or for the load's first such record; the
    // rest are counted, and the scope writes one line of them all.
    bool tellsRefused(const char* what, int entries);

    // Lookups.
    Building* getBuildingByUID(int uid);
    const BuildingList* getBuildings(int buildingType) const;
    // Whether the building is still on the base; the pointer is only compared, never read.
    bool hasBuilding(const Building* building) const;
    int getBuildingsCount(int buildingType) const;
    int getHeldBuildingsCount() const { return mHeldBuildings; } // of every kind
    Building* getBuildingOfType(int buildingType, int index);
    Building* getCorporateHQ();
    // The first building of the type, null when there is none (or for a bad type).
    Building* getBuildingOfTypeOrNull(int buildingType);
    Building* getCurrentHQ();
    int getHeadquartersLevel();
    int getSpaceHeadquartersLevel();
    int getSpaceTowersCount() const;
    int getStarportsCount() const;
    Building* getStarportAtIndex(int index);
    Building* getUnitResearchBuildingOfType(int buildingType);
    bool hasMercenariesBuildings() const;
    Decoration* getDecoration(int index);
    int getDecorationsCount() const { return int(mDecorations.size()); }
    int getDecorationsCount(int decorationType) const;
    Garbage* getGarbageByUID(int uid);
    Garbage* getGarbageByIndex(int index);
    int getGarbageCount() const { return int(mGarbages.size()); }
    int getProcessesCount() const { return int(mProcesses.size()); }
    Process* getProcess(int index);
    bool hasProcess(const Process* process) const {
        return mProcesses.find(const_cast<Process*>(process)) >= 0;
    }

    // Creation on behalf of the player: null outside the own base, or when the object is no
    // longer registered once its creation has been announced.
    Building* createBuilding(int buildingType, const math::Vec2& cell, bool withDiscount);
    Decoration* createDecoration(int decorationType, const math::Vec2& cell);
    Decoration* tutor_createDecoration(int decorationType, const math::Vec2& cell);
    Garbage* createGarbage(int garbageType, const math::Vec2& cell);
    Process* createProcess(int processType, BaseObject* owner);
    void finishStarPortsMercenariesProcesses();
    void updateStarPortsCapacity();

    // Crystals, experience and purchases.
    int getCrystals() const;
    bool canAddCrystals() const { return canChange(); }
    bool hasEnoughCrystals(int count) const;
    bool addCrystals(int count, const char* reason); // the scripts' change by the sign
    // Takes count (>= 0) crystals and tells the handler; false, with nothing taken, when they are
    // not there. Never ignored: a refused payment stops its action.
    [[nodiscard]] bool spendCrystals(int count, const char* reason);
    bool creditCrystals(int count, const char* reason); // gives count (>= 0) crystals
    int getExp() const;
    int getRank() const;
    int getTrophies() const;
    int getExpForRankUp() const;
    bool addExp(int exp);
    bool addExpForTime(int seconds);
    bool buyCrystals(int crystals, const char* transactionId, const char* purchaseItem);
    bool canBuyResource(int resourceType, int count) const;
    bool buyResource(int resourceType, int count);
    int getShopItemResourceCount(const char* name);
    int getShopItemCrystalCost(const char* name);
    bool canBuyResource(const char* name);
    bool buyResource(const char* name);

    // Costs and durations.
    int getBuildingUpgradeCost(int buildingType, int level);
    int discountedBuildingCost(int configuredCost); // less the drones' cost reduction
    int getBuildingUpgradeTime(int buildingType, int level);
    int getHeroLevelUpCost(int heroType, int level);
    int getHeroLevelUpTime(int heroType, int level);
    int getTechResearchCost(int techType, int level);
    int getTechResearchTime(int techType, int level);
    int getUnitResearchCost(int unitType, int level);
    int getUnitResearchTime(int unitType, int level);
    int getTechProductionCost(int techType, int level);
    int getTechProductionTime(int techType, int level);
    int getUnitProductionTime(int unitType, int level);
    int getUnitResourceCount(int unitType, int level);
    int techTimeForCrystalsCost(int seconds);
    int unitTimeForCrystalsCost(int seconds);
    int getTechProductionTimeForCrystalsCost(int techType, int level);
    int getUnitProductionTimeForCrystalsCost(int unitType, int level);
    int convertToUnitsProductionTimeWithCommandCenter(int seconds);
    int getStarPortShipUpgradeCost(int level);
    int getStarPortShipUpgradeTime(int level);
    int getBoostValue(int key);
    void addMiniBoostReward(int key);
    void addMiniBoost(const MiniBoostInfo& key);           // granted: no payment
    int getMiniBoostValue(const MiniBoostInfo& key) const; // 0 without an active boost

    // Player actions outside the building game: chat, analytics, windows seen, reinforcements.
    bool ignorePlayerInChat(const char* playerId);
    bool blamePlayerInChat(const char* playerId);
    bool hudAnalytics(const char* eventType, const char* labelType);
    bool rateOnPopupCloseWithoutAction();
    void rateOnShowPopup() { mRateNeedShowPopup = false; }
    bool rateIsNeedShowPopup() const { return mRateNeedShowPopup; }
    bool setPlayerSeeDiscountV2();
    bool setPlayerSeeHeroesUnlockWindow(); // starts the heroes discount on the first call
    bool setPlayerSeeTemporaryDroneWindow();
    // Takes count (at least 1) units out of the star port's store; the action goes only when
    // the star port gave them.
    bool removeReinforcementsFromStarport(int starPortUid, int unitType, int count);
    bool isBannedInChat() const;
    int timestampBannedInChat() const;
    const char* getIgnoredPlayerInChat(int index) const { return getIgnoredChatPlayer(index); }
    int getNumIgnoredPlayersInChat() const { return getIgnoredChatPlayersCount(); }

    // Speed-ups after a watched video ad (service 0..3), then the scripts are told.
    bool speedUpUpgradeForVideoAd(int service, int buildingUid);
    bool speedUpUnitProductionForVideoAd(int service, int starPortUid);
    bool speedUpTechProductionForVideoAd(int service, int techCenterUid);
    void setVideoWatchCount(int count);
    int getVideoWatchCount() const { return mVideoWatchCount; }
    int getVideoFreebieBlockedUntil() const { return mVideoFreebieBlockedUntil; }

private:
    friend class luaKiv::SafeDelete;
    ~StarBase() override; // the object only: release has ended it
    void end();
    void load(const game_logic::profile_data::ProfileData& profile);
    void loadBuildings(const game_logic::profile_data::ProfileData& profile, int profileMode);
    void loadObjects(const game_logic::profile_data::ProfileData& profile);
    void loadDevAttackGroups(const game_logic::profile_data::ProfileData& profile);
    void updateProcesses(float seconds);
    void updateProcessDrones();
    bool moveResource(int resourceType, int count, bool storing);
    void destroyObjects();
    float techCenterCoef();
    float commandCenterCoef();
    int dronesPercent(int which);

    // The drones' four percentages for a drone count, read once per config generation.
    struct DronePercents {
        uint32_t generation = 0;
        int drones = -1; // -1: not read yet
        int percents[4] = {};
    };
    DronePercents mDronePercents;

    SimpleString<64> mPlayerId;
    Mode mMode = modeOwn;
    int mState = stateOwn;
    bool mIsRevengeAttack = false;
    EventShipPeriod mEventShipPeriod;
    int mNumMissionsNeedToCompleteForMultiplayer = 0;
    ObjectStore* mObjectStore; // where the objects of the profile are placed as the base loads
    BuildingList mBuildings[Building::numBuildingTypes];
    int mHeldBuildings = 0; // the lists' sizes summed
    // The buildings by uid: the one getBuildingByUID answers (null: to be found again, after
    // the answer of a uid held twice left) and how many hold the uid.
    struct UIDHolders {
        Building* first = nullptr;
        int count = 0;
    };
    std::unordered_map<uint32_t, UIDHolders> mBuildingUIDs; // made at the first lookup
    bool mBuildingUIDsBuilt = false;
    void indexBuildingUID(Building* building);
    int mLoadDepth = 0; // LoadScopes open
    struct FailedCheck {
        const char* check;
        bool reported; // a check; else a text of refused entries
        int records;
        int entries;
    };
    int countFailed(const char* check, bool reported, int entries); // the check's records so far
    std::vector<FailedCheck> mFailedChecks; // of the open LoadScopes, in the order first failed
    SimpleArray<Garbage*, kMaxGarbages> mGarbages;
    SimpleArray<Process*, kMaxProcesses> mProcesses;
    SimpleArray<Decoration*, kMaxDecorations> mDecorations;
    int mResources[resources::numResourceTypes] = {};
    PlayerInfo mPlayerInfo;
    Shield mShield;
    AttackInfo mAttackInfo;
    GuestInfo mGuestInfo;
    SinglePlayer mSinglePlayer;
    PremiumAdvisor mPremiumAdvisor;
    CorporationInfo mCorporationInfo;
    Tutorial mTutorial;
    MatchLogList mMatchLogList;
    Achievements mAchievements;
    Settings mSettings;
    QuestList mQuestList;
    SpecialOffers* mSpecialOffers[kNumSpecialOffers] = {};
    Inventory mInventory;
    ArtifactList mArtifactList;
    Surfaces mSurfaces;
    GameAPIEventHandler* mEventHandler = nullptr;
    Revenge mRevenge;
    CorporateWars mCorporateWars;
    SpacePlatforms mSpacePlatforms;
    SimpleArray<DevAttackGroup, profile::kMaxDevAttackGroups> mDevAttackGroups;
    HeroesInventory mHeroesInventory;
    bool mAccessRoles[numAccessRoles] = {};
    int64_t mLastUpdateCounter = 0;
    uint32_t mLastRatingsUpdateTime = 0;
    bool mStarted = false;
    bool mEnded = false;
    PlayerRewards mPlayerRewards;
    bool mRateNeedShowPopup = false;
    uint32_t mChatBanEndTimestamp = 0;
    SimpleArray<SimpleString<64>, profile::kMaxIgnoredChatPlayers> mIgnoredChatPlayers;
    Missions mMissions;
    EventMissions mEventMissions;
    EventRewards mEventRewards;
    DailyRewards mDailyRewards;
    PeriodicalEvent mPeriodicalEvent;
    MiniBoosts mMiniBoosts;
    WarGames mWarGames;
    bool mWarGamesUnlocked = false;
    bool mVideoFreebieCounting = false;
    int mVideoWatchCount = 0;
    int mVideoFreebieBlockedUntil = 0;
    bool mVideoAdsOff = false;
    StarBaseEditor mEditor;
    bool mShieldResetNeeded = true;
    int mReplayType = 0;
    bool mIsEpicBase = false;
    int mTotalEpicAttack = 0;
    bool mIsEventOwnMode = false;
    bool mHasSpaceStarBase = false;
    Drones mDrones;
    int mAttackSpeed = 1;
    static inline bool sFirstAfterStart = false;
    static bool takeFreshStart();
    bool mIsFirstAfterStart = takeFreshStart();
    Authorization mAuthorization;
    uint32_t mHeroesDiscountDuration = 0;
    uint32_t mHeroesDiscountEndTimestamp = 0;
    uint64_t mProcessSerial = 0; // numbers the registered processes
    // The walks over the processes under way on any base (main thread), innermost first: the
    // next place, the end, the bound of the steps in hand and the base. The steps keep their
    // place in a register up to the bound; a removal or a stop moves the place and the end here
    // and puts the bound back to the list's start, so that the walk takes them up again.
    struct ProcessWalk {
        Process* const* next;
        Process* const* end;
        Process* const* bound;
        const StarBase* base;
        ProcessWalk* outer;
    };
    static inline ProcessWalk* sProcessWalks = nullptr;
};

using StarBasePtr = std::unique_ptr<StarBase, StarBase::Release>;

} // namespace gameAPI
