// The daily missions of the own base: up to four slots of levels simple, middle and hard, their
// progress from game events, claims and skips, the wait of an empty slot and the request of new
// missions when a slot is due.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_array.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/missions_rules.h"

#include <cstdint>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::missions {
class Missions;
class MissionLevel;
} // namespace game_logic::missions
namespace GSProtocol {
struct Request;
}

namespace gameAPI {

class Missions : public StarBaseModule, public event::Listener {
public:
    using DailyMissionType = missions::DailyMissionType;
    using MissionState = missions::MissionState;
    static constexpr const char* kUpdatePath = "/proto_gs_api/star_base/owner/update_missions";
    static constexpr int kMaxMissions = 4;
    static constexpr double kFirstRetryDelay = 5.0; // seconds; doubles up to kMaxRetryDelay
    static constexpr double kMaxRetryDelay = 600.0;

    struct Mission {
        int level = 0;
        double updateCounter = 0.0; // seconds until new missions are asked for (inactive only)
        int counter = 0;
        int oldCounter = 0;
        int required = 0;
        int optionalTarget = 0;
        int type = 0;
        int state = 0;
        bool isNew = false;
        int rewardCrystals = 0;
        int rewardHeroCardsType = 0;
        int rewardHeroCardsCount = 0;
        StarBase* starBase = nullptr;

        void load(const game_logic::missions::MissionLevel& record, StarBase* base);
        void reset(); // the slot waits for its level's update time
    };

    explicit Missions(StarBase* starBase);
    ~Missions() override;

    bool load(const game_logic::profile_data::ProfileData* profile);
    bool load(const game_logic::missions::Missions* answer);
    void requestMissions();
    bool isRequesting() const { return mMissionsRequestHandle != nullptr; }
    // The count-down of waiting slots, fractions kept; a due slot asks for new missions.
    void update(float dt);
    // Counts a game event for the active missions of the kind; the number of missions.
    int updateProgress(int missionType, int value);
    void claimReward(int index);
    void abortMission(int index);
    void setMissionsSeen();
    void onEvent(uint8_t eventId, void* data) override;

    int missionsCount() const { return int(mMissions.size()); }
    bool isValid() const { return mIsValid; }
    int getMissionCounter(int index) const;
    int getMissionOldCounter(int index) const;
    int getMissionOptionalTarget(int index) const;
    int getMissionRequired(int index) const;
    int getMissionRewardCrystals(int index) const;
    int getMissionRewardHeroCardsCount(int index) const;
    int getMissionRewardHeroCardsType(int index) const; // 3 outside the slots
    int getMissionState(int index) const;
    int getMissionType(int index) const;
    int getMissionUpdateCounter(int index) const; // whole seconds
    bool isNewMission(int index) const;
    double getRetryWait() const { return mRetryWait; }

    static const char* getLevelName(int level);
    static int getUpdateTime(int level); // seconds

private:
    template <class Levels> bool loadLevels(bool sourceValid, const Levels& levels);
    const Mission* mission(int index) const;
    void notifyStateChanged(const Mission& mission) const;
    bool hasDueSlot() const;

    SimpleArray<Mission, kMaxMissions> mMissions;
    protocol::HeldRequest mMissionsRequestHandle;
    bool mIsValid = false;
    double mRetryDelay = kFirstRetryDelay;
    double mRetryWait = 0.0; // seconds before a due slot may ask again
};

} // namespace gameAPI
