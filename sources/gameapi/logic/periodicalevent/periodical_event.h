// The periodic event the server runs: its dates, texts, prize and windows, and on the event's own
// base the automatic attacks: the last one's result and the next one, which the player may
// trigger at once for its bonus.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <cstdint>
#include <string>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::periodic_event {
class EventAttackInfo;
}

namespace gameAPI {

class PeriodicalEvent : public StarBaseModule {
public:
    // A fresh object reads as no attack at all, because the two public checks for a last and a
    // next attack also require valid, which loadAutoAttackInfo sets.
    struct EventAutoAttackInfo {
        bool valid = false;
        bool hasLastAttack = false;
        bool hasNextAttack = false;
        std::string attackerName;
        bool gain = false;
        // Indexed by resource type; both the writer and the getter check the range first.
        int64_t resources[3] = {};
        std::string nextAttackerName;
        int nextAttackBonus = 0;
        // Counted in the same unit as the timestamp, since the two are added.
        int64_t nextAttackDelay = 0;
        int64_t nextAttackTimestamp = 0;
        // Moves the next attack on by one period: a time of 1000 with a delay of 300 becomes 1300.
        // Loading does this once when bonus, delay and time are all positive, and a manual attack
        // does it again.
        void advanceNextAttack() { nextAttackTimestamp += nextAttackDelay; }
    };

    using StarBaseModule::StarBaseModule;
    ~PeriodicalEvent();

    // Does nothing without a profile or a star base. Fields the message may leave out keep the
    // value they had before, which on a first load is the default given below.
    void load(const game_logic::profile_data::ProfileData* profile);
    void loadAutoAttackInfo(const game_logic::periodic_event::EventAttackInfo& info);

    int64_t getEventPreviewTimetamp() const { return mPreviewTimestamp; }
    int64_t getEventStartTimetamp() const { return mStartTimestamp; }
    int64_t getEventFinishTimetamp() const { return mFinishTimestamp; }
    int getEventHQLevel() const { return mEventHQLevel; }
    // The pointer belongs to the member string, so it may dangle after the next load or once the
    // event is destroyed. Copy the text to keep it.
    const char* getEventName() const { return mEventName.c_str(); }
    const char* getEventDesc() const { return mEventDesc.c_str(); }
    int getConversionRate() const { return mConversionRate; }
    int getRewardType() const { return mRewardType; }
    int getArtifactType() const { return mArtifactType; }
    int getArtifactLevel() const { return mArtifactLevel; }
    int getHeroCloneType() const { return mHeroCloneType; }
    int getModuleType() const { return mModuleType; }
    int getModuleTier() const { return mModuleTier; }
    int getModuleLevel() const { return mModuleLevel; }
    bool isNeedSignAboutEvent() const { return mNeedSignAboutEvent; }
    bool isNeedShowEvent() const { return mNeedShowEvent; }
    bool isNeedShowEventFinished() const { return mNeedShowEventFinished; }
    void setNeedShowEventFinished(bool need) { mNeedShowEventFinished = need; }
    static bool getIsFirstLaunchBySession();
    static void resetSession(); // forgets the program-wide values (tests, a new session)

    // Turns false after clearEventAutoAttackInfo, while the check for the next attack is not
    // affected.
    bool hasEventAutoAttackInfo() const { return mAutoAttack.valid && mAutoAttack.hasLastAttack; }
    bool hasEventAutoNextAttackInfo() const { return mAutoAttack.valid && mAutoAttack.hasNextAttack; }
    // Good only until the attack info is loaded again or cleared.
    const char* getEventAutoAttackAttackerName() const { return mAutoAttack.attackerName.c_str(); }
    const char* getEventAutoAttackNextAttackerName() const { return mAutoAttack.nextAttackerName.c_str(); }
    int getEventAutoAttackNextAttackBonus() const { return mAutoAttack.nextAttackBonus; }
    int64_t getEventAutoAttackNextAttackTimastamp() const { return mAutoAttack.nextAttackTimestamp; }
    int64_t getEventAutoAttackResource(int resourceType) const;
    void clearEventAutoAttackInfo();
    // Pays the next attack's bonus at once; only while a next attack is announced.
    void doManualAutoAttack();
    void onShowFinishWindow();

private:
    int64_t mPreviewTimestamp = 0;
    int64_t mStartTimestamp = 0;
    int64_t mFinishTimestamp = 0;
    // The flags stay false on bases that are not the player's own, as load returns before it
    // reaches them.
    bool mNeedSignAboutEvent = false;
    bool mNeedShowEvent = false;
    // Stays in force when the event names no level, and also on the event base, where load skips
    // this field.
    int mEventHQLevel = 5;
    bool mNeedShowEventFinished = false;
    EventAutoAttackInfo mAutoAttack;
    int mConversionRate = 0;
    std::string mEventName;
    std::string mEventDesc;
    // This and the type and tier defaults below are what the getters return until an event message
    // supplies a value.
    int mRewardType = 10;
    int mArtifactType = 22;
    int mHeroCloneType = 3;
    int mArtifactLevel = 0;
    int mModuleType = 35;
    int mModuleTier = 3;
    int mModuleLevel = 0;
};

} // namespace gameAPI
