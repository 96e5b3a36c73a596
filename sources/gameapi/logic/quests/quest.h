// One quest of the player: its objective from the quests config, its progress as the server
// reported it and as it changes here, its reward, and the content pack it may download.
#pragma once

#include "native/core/event.h"
#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"

#include <string>
#include <unordered_map>

namespace game_logic::quests {
class Quest;
}

namespace gameAPI {

class StarBase;

// The quests config's entries of each group by name, read once for a list's load, so each quest
// finds its entry without a walk of its group (a walk per quest is quadratic in the answer).
class QuestInfoIndex {
public:
    // The group's first entry of that name, invalid when there is none.
    plist::Elem find(const char* name, const char* group);

private:
    std::unordered_map<std::string, std::unordered_map<std::string, plist::Elem>> mGroups;
};

class Quest : public event::Listener {
public:
    enum ActionType {
        atBuildingBuild,
        atBuildingUpgrade,
        atUnitResearch,
        atUnitProduction,
        atJoinCorp,
        atCorpWar,
        atCorpWin,
        atStarPortCapacity,
        atEnterLeague,
        atManual,
        numActionTypes
    };
    enum ResourcesState { rsNotLoaded = 0, rsLoaded = 1, rsDownloading = 2 };
    static constexpr int kNameCapacity = 32;

    Quest() = default;
    Quest(const Quest&) = delete;
    Quest& operator=(const Quest&) = delete;
    ~Quest() override;

    static plist::Elem findQuestInfo(const char* name, const char* group);
    // Whether the "quests" config lists the group; no report.
    static bool hasQuestGroup(const char* group);
    static const char* getQuestTitle(const char* name, const char* group);
    static const char* getQuestDesc(const char* name, const char* group);
    static ActionType getActionTypeByName(const char* name);
    // Whether a name fits the quest's name and group fields whole.
    static bool fitsName(const char* name);

    // Finds its config entry through index when given, else by a walk of its group.
    bool load(const game_logic::quests::Quest* info, StarBase* starBase, QuestInfoIndex* index = nullptr);

    const char* getName() const { return mName.c_str(); }
    const char* getGroup() const { return mGroup.c_str(); }
    int getActionType() const { return mActionType; }
    int getProgress() const { return mProgress; }
    int getTargetCount() const { return mAmount; }
    int getTargetBuildingType() const { return mTargetBuildingType; }
    int getTargetUnitType() const { return mTargetUnitType; }
    int getLevel() const { return mLevel; }
    int getRewardTitanCount() const { return mRewardTitan; }
    int getRewardEnergyCount() const { return mRewardEnergy; }
    int getRewardCrystalsCount() const { return mRewardCrystals; }
    bool getRewardIsModule() const { return mRewardIsModule; }
    int getRewardModuleType() const { return mRewardModuleType; }
    int getRewardModuleLevel() const { return mRewardModuleLevel; }
    int getRewardModuleTier() const { return mRewardModuleTier; }
    bool isActive() const { return mActive; }
    bool isActionCompleted() const { return mActionCompleted; }
    bool isActionFailed() const { return mFailed; }
    bool isRewardClaimed() const { return mRewardClaimed; }
    bool canClaimReward() const;
    bool isDownloadable() const { return mDownloadable; }
    bool hasStartCondition() const { return !mStartCondition.empty(); }
    bool isStartConditionCompleted() const;
    std::string getContentName() const;
    int getResourcesState() const { return mResourcesState; }
    // True once the pack is open (or none is needed); otherwise starts its download.
    bool isResourcesLoaded();

    bool activate();
    bool deactivate();
    void checkProgress();
    void onUnitProduced(int unitType);
    void onJoinCorp();
    void onCorpWar();
    void onCorpWin();
    void setProgressForManual(int progress);
    void setCompleteManual();
    void setFailedManual();
    bool claimReward();

    void startDownloadResources();
    void releaseResources();
    void onEvent(uint8_t eventId, void* data) override;

private:
    void complete(bool failed);
    void countEvent(ActionType type);

    StarBase* mStarBase = nullptr;
    bool mActive = false;
    SimpleString<kNameCapacity> mName;
    SimpleString<kNameCapacity> mGroup;
    ActionType mActionType = numActionTypes;
    int mTargetBuildingType = 57;
    int mTargetUnitType = 10;
    int mLevel = 0;
    int mAmount = 0;
    int mProgress = 0;
    int mRewardTitan = 0;
    int mRewardEnergy = 0;
    int mRewardCrystals = 0;
    bool mRewardIsModule = false;
    int mRewardModuleType = 35;
    int mRewardModuleLevel = 0;
    int mRewardModuleTier = 3;
    bool mActionCompleted = false;
    bool mFailed = false;
    bool mRewardClaimed = false;
    int mResourcesState = rsNotLoaded;
    int mTargetStarPortCapacity = 0;
    bool mDownloadable = false;
    SimpleString<kNameCapacity> mStartCondition;
};

} // namespace gameAPI
