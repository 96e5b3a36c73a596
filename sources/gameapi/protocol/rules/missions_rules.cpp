/*
 * Reads mission messages into progress, states, countdowns and notification kinds. Daily and event
 * missions are separate message types, so both progressFromProto() overloads pass their fields to
 * one helper, and the state functions compare the clamped counters it returns. Results are
 * computed afresh from the arguments, with no state between calls.
 */
#include "sources/gameapi/protocol/rules/missions_rules.h"

#include "proto/missions.pb.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <algorithm>

namespace gameAPI {
namespace missions {

namespace {

constexpr const char* kLevelKeys[] = {"simple", "middle", "hard"};

MissionProgress progress(bool hasRequired, uint32_t required, uint32_t counter, bool hasOldCounter,
                         uint32_t oldCounter) {
    MissionProgress result;
    if (!hasRequired || required == 0) {
        // A mission that needs nothing is done from the start.
        result.required = 1;
        result.counter = 1;
    } else {
        result.required = required;
        result.counter = std::min(counter, required);
    }
    // Clamped last, since it needs the final required. With required 5, counter 8 and old counter
    // 3 the result is 5 of 5, previously 3; without an old counter it is 5 as well, so no growth
    // shows.
    result.oldCounter = hasOldCounter ? std::min(oldCounter, result.required) : result.counter;
    return result;
}

} // namespace

bool missionTypeFromWire(int32_t wire, DailyMissionType* out) {
    if (wire < dmAttackAlienBase || wire > dmTypes) return false;
    if (out) *out = DailyMissionType(wire);
    return true;
}

int32_t missionTypeToWire(int32_t type) {
    return type >= dmAttackAlienBase && type <= dmTypes ? type : 0;
}

const char* missionLevelKey(int32_t wire) {
    return wire >= 1 && wire <= 3 ? kLevelKeys[wire - 1] : "";
}

MissionProgress progressFromProto(const game_logic::missions::Mission& mission) {
    return progress(mission.has_required(), mission.required(), mission.counter(), mission.has_old_counter(),
                    mission.old_counter());
}

MissionProgress progressFromProto(const game_logic::missions::EventMission& mission) {
    return progress(mission.has_required(), mission.required(), mission.counter(), mission.has_old_counter(),
                    mission.old_counter());
}

MissionState slotState(const game_logic::missions::MissionLevel& slot) {
    if (!slot.has_mission()) return msInactive;
    const MissionProgress p = progressFromProto(slot.mission());
    // Progress caps the counter at required, so a finished mission has both equal.
    return p.counter < p.required ? msActive : msComplete;
}

int64_t slotCountdown(const game_logic::missions::MissionLevel& slot, int64_t serverNow) {
    return int64_t(slot.next_update_time()) - serverNow;
}

std::vector<const game_logic::missions::MissionLevel*>
dailySlots(const google::protobuf::RepeatedPtrField<game_logic::missions::MissionLevel>& levels) {
    std::vector<const game_logic::missions::MissionLevel*> slots;
    for (const game_logic::missions::MissionLevel& level : levels) {
        // The cap comes before the sort: the list's first four are kept, not the four lowest
        // levels. Types 3, 1, 2, 3, 1 give 1, 2, 3, 3.
        if (slots.size() == kMaxDailySlots) break;
        // These point into levels, so the result is usable only while that list lives and is not
        // changed.
        slots.push_back(&level);
    }
    std::stable_sort(slots.begin(), slots.end(),
                     [](const auto* a, const auto* b) { return a->type() < b->type(); });
    return slots;
}

std::vector<MissionState>
eventMissionStates(const google::protobuf::RepeatedPtrField<game_logic::missions::EventMission>& missions) {
    std::vector<MissionState> states;
    uint32_t active = 0;
    for (const game_logic::missions::EventMission& mission : missions) {
        const MissionProgress p = progressFromProto(mission);
        // A complete mission uses up no active place: for done, open, open, done, open, open the
        // last is inactive and the other open ones are active.
        if (p.counter >= p.required) {
            states.push_back(msComplete);
        } else if (active < kMaxActiveEventMissions) {
            states.push_back(msActive);
            ++active;
        } else {
            states.push_back(msInactive);
        }
    }
    return states;
}

bool warGamesPositionCounts(uint32_t position, uint32_t optionalTarget) {
    // Position 0 never counts, and a target of 0 is met by no position.
    return position >= 1 && position <= optionalTarget;
}

bool eventBuildingCounts(const game_logic::missions::EventMission& mission, int32_t buildingType,
                         uint32_t level) {
    if (mission.type() != game_logic::missions::MISSION_TYPE_ANY_BUILDING_BUILD_OR_UPGRADE) return false;
    const game_logic::missions::UpgradeBuildMissionInfo& info = mission.upgrade_build_mission_info();
    builds::BuildingType kind = builds::numBuildingTypes;
    // The mission names its building by protocol value while buildingType is a game kind, so it is
    // converted before comparing; an unknown value matches nothing.
    if (!builds::buildingTypeFromWire(info.build_type(), &kind)) return false;
    return kind == buildingType && level >= info.level();
}

void notificationFromProto(const game_logic::missions::EventMissionNotification& notification,
                           NotificationType* type, uint32_t* missionId) {
    // Types 1 and 2 become NOTIFICATION_NEW and NOTIFICATION_DONE. Either output may be null when
    // only the other is wanted.
    if (type) *type = NotificationType(notification.type() - 1);
    if (missionId) *missionId = notification.mission_id();
}

} // namespace missions
} // namespace gameAPI
