// The missions of a periodic event on its own base: at most three open at a time, each paying
// event points when done; the points buy the event's reward track in order. Also the server's
// notifications about new and done missions and the saved points kept on the server.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/rules/missions_rules.h"

#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::missions {
class EventMission;
}

namespace gameAPI {

class EventMissions : public StarBaseModule {
public:
    static constexpr int kMaxOpen = 3;
    // What advanced a mission: a building type (57 for none), an amount, a level.
    struct EventMissionProgress {
        int buildingType = 57;
        int amount = 0;
        int level = 0;
    };
    using Event = EventMissionProgress;

    struct EventMission {
        int counter = 0;
        int oldCounter = 0;
        int required = 0;
        int buildingLevel = 0;
        int buildingType = 57;
        int type = 0;
        int state = missions::msInactive;
        int reward = 0;
        bool isNew = false;
        StarBase* starBase = nullptr;

        bool load(const game_logic::missions::EventMission& record, StarBase* base);
        bool updateProgress(const EventMissionProgress& progress); // true when it just completed
        bool isDoneByBuildings();
        void clear();
    };
    struct EventMissionNotification {
        int type = 2;
        int missionId = -1;
    };

    using StarBaseModule::StarBaseModule;
    ~EventMissions(); // its script handles go dead

    bool load(const game_logic::profile_data::ProfileData* profile);
    // Counts a reported event for the open missions of the kind; completed ones pay their points.
    bool updateProgress(int missionType, const EventMissionProgress& progress);
    // The amount the collect kinds (5 and 6) were reported to have advanced by since the load.
    int getProgress(int missionKind) const;
    void refreshMissions();
    void collectRewards();
    void useSavedPoints();
    void setMissionsSeen();
    void clearNotifications();

    int missionsCount() const { return int(mMissions.size()); }
    int notificationsCount() const { return int(mNotifications.size()); }
    int getMissionCounter(int index) const;
    int getMissionOldCounter(int index) const;
    int getMissionRequired(int index) const;
    int getMissionReward(int index) const;
    int getMissionState(int index) const;
    int getMissionType(int index) const;
    int getBuildingLevel(int index) const;
    int getBuildingType(int index) const; // 57 outside the list
    bool isNewMission(int index) const;
    int getNotificationType(int index) const;      // 2 outside the list
    int getNotificationMissionId(int index) const; // -1 outside the list
    int getPoints() const { return mPoints; }
    int getSavedPoints() const { return mSavedPoints; }
    int getCompletedCount() const;

private:
    const EventMission* mission(int index) const;
    void addPoints(int amount);

    std::vector<EventMission> mMissions;
    std::vector<EventMissionNotification> mNotifications;
    int mPoints = 0;
    int mSavedPoints = 0;
    int mReported[2] = {};
};

} // namespace gameAPI
