// Rules of the mission records: mission kinds, progress, slot states and countdowns of the
// daily missions, the states of event missions and their notifications.
#pragma once

#include <cstdint>
#include <vector>

namespace google::protobuf {
template <typename T> class RepeatedPtrField;
} // namespace google::protobuf

namespace game_logic::missions {
class Mission;
class MissionLevel;
class EventMission;
class EventMissionNotification;
} // namespace game_logic::missions

namespace gameAPI {
namespace missions {

// Mission kinds keep their wire values.
enum DailyMissionType : int32_t {
    dmAttackAlienBase = 1,
    dmDestroyAlienBase = 2,
    dmStealTitan = 3,
    dmStealEnergy = 4,
    dmCollectTitan = 5,
    dmCollectEnergy = 6,
    dmWarGamesPositionUpperOrEqual = 7,
    dmDuelVictory = 8,
    dmDuelParticipate = 9,
    dmAnyBuildingBuildOrUpgrade = 10,
    dmTypes = 11,
};

enum MissionState : int32_t {
    msInactive = 0,
    msActive = 1,
    msComplete = 2,
};

enum NotificationType : int32_t {
    NOTIFICATION_NEW = 0,
    NOTIFICATION_DONE = 1,
};

// Daily-mission slots the client keeps.
constexpr uint32_t kMaxDailySlots = 4;
// Event missions that are active at once, besides the complete ones.
constexpr uint32_t kMaxActiveEventMissions = 3;
// Event missions one load keeps, in the server's order: well above what an event's list shows.
constexpr int kMaxEventMissions = 256;
// Notifications one load keeps: a "new" and a "done" for each mission kept.
constexpr int kMaxEventMissionNotifications = 2 * kMaxEventMissions;

// Progress of a mission as the client shows it.
struct MissionProgress {
    uint32_t counter = 0;
    uint32_t required = 1;
    uint32_t oldCounter = 0;
};

// The game mission kind of a protocol value (the same number); 11 gives dmTypes, which no
// mission behaviour belongs to. False outside 1 to 11.
bool missionTypeFromWire(int32_t wire, DailyMissionType* out);
// The protocol value of a game mission kind (the same number); 0 outside dmAttackAlienBase to dmTypes.
int32_t missionTypeToWire(int32_t type);
// The missions configuration key of a slot's level value ("simple", "middle", "hard"); "" else.
const char* missionLevelKey(int32_t wire);

// Progress read from a record: a required count of 0 (or none) reads as 1 of 1; the counter
// and the last seen counter are kept within 0 to required; without a last seen counter it is
// the counter.
MissionProgress progressFromProto(const game_logic::missions::Mission& mission);
MissionProgress progressFromProto(const game_logic::missions::EventMission& mission);
// A slot without a mission is inactive, below its required count active, else complete.
MissionState slotState(const game_logic::missions::MissionLevel& slot);
// Seconds until a waiting slot gets its next mission; 0 or less once it is due.
int64_t slotCountdown(const game_logic::missions::MissionLevel& slot, int64_t serverNow);
// The slots the client keeps: the first kMaxDailySlots, ordered by level value (stable).
std::vector<const game_logic::missions::MissionLevel*>
dailySlots(const google::protobuf::RepeatedPtrField<game_logic::missions::MissionLevel>& levels);
// Event mission states in list order: complete ones, then the first three of the others
// active and the rest inactive.
std::vector<MissionState>
eventMissionStates(const google::protobuf::RepeatedPtrField<game_logic::missions::EventMission>& missions);
// A war-games result counts when its position (from 1) is at most the mission's target.
bool warGamesPositionCounts(uint32_t position, uint32_t optionalTarget);
// Whether a finished building of a game kind and level counts for an event mission of kind
// dmAnyBuildingBuildOrUpgrade: its kind and at least its level.
bool eventBuildingCounts(const game_logic::missions::EventMission& mission, int32_t buildingType,
                         uint32_t level);
// The game's notification kind (type − 1) and mission id of a notification.
void notificationFromProto(const game_logic::missions::EventMissionNotification& notification,
                           NotificationType* type, uint32_t* missionId);

} // namespace missions
} // namespace gameAPI
