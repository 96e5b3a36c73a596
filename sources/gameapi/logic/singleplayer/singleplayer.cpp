/*
 * Copies the profile's mission records into a fixed-size array and answers index queries on it.
 * load walks the records in order, so after one load an index is the record's position; the
 * per-mission getters go through getMission, which reports a bad index, and turn its null into a
 * fallback value. The reference mission names are separate: they are built from the index alone
 * and need no loaded data.
 */
#include "sources/gameapi/logic/singleplayer/singleplayer.h"

#include "native/core/assert.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"

#include <algorithm>
#include <climits>

namespace gameAPI {

namespace {

// Caps instead of wrapping: 4000000000 becomes 2147483647, not a negative amount.
int missionInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT_MAX));
}

void readMissionResources(const google::protobuf::RepeatedPtrField<game_logic::resources::Resource>& list,
                          int (&amounts)[resources::numResourceTypes]) {
    for (const auto& entry : list) {
        const int type = resources::typeFromProto(entry.type());
        // Types outside the array are skipped, and a type listed twice keeps its last count.
        if (type >= 0 && type < resources::numResourceTypes) amounts[type] = missionInt(entry.count());
    }
}

} // namespace

bool SinglePlayer::load(const game_logic::profile_data::ProfileData* info) {
    if (!KIV_REPORT_MSG(info && mStarBase, "info && mStarBase")) return false;
    for (const auto& record : info->company_missions()) {
        // Records beyond the capacity are dropped with a report, and the load still succeeds.
        if (!KIV_REPORT(mMissions.canAdd())) break;
        // The slot is first set to a default Mission, because readMissionResources writes only the
        // types a record lists.
        Mission* mission = mMissions.add();
        *mission = Mission{};
        mission->name.assignTruncated(record.name().c_str());
        mission->played = record.played();
        mission->numStars = missionInt(record.num_stars());
        readMissionResources(record.resources(), mission->resources);
        readMissionResources(record.extra_resources(), mission->secondResources);
        mission->extraValue = missionInt(record.extra_value());
        mission->extraValueWhenFlagged = missionInt(profile::missionAchievedAmount(record));
    }
    markLoaded();
    return true;
}

const SinglePlayer::Mission* SinglePlayer::getMission(int index) const {
    if (!KIV_REPORT(index >= 0 && index < int(mMissions.size()))) return nullptr;
    return &mMissions[uint32_t(index)];
}

bool SinglePlayer::isMissionPlayed(int index) const {
    const Mission* mission = getMission(index);
    return mission && mission->played;
}

int SinglePlayer::getMissionNumStars(int index) const {
    const Mission* mission = getMission(index);
    return mission ? mission->numStars : -1;
}

const char* SinglePlayer::getMissionName(int index) const {
    const Mission* mission = getMission(index);
    return mission ? mission->name.c_str() : "";
}

int SinglePlayer::resourceOf(int index, int resourceType, bool second) const {
    // The type is checked before the mission, and -1 marks either error, since 0 is a real amount.
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < resources::numResourceTypes,
                        "resourceType < resources::numResourceTypes"))
        return -1;
    const Mission* mission = getMission(index);
    if (!mission) return -1;
    return second ? mission->secondResources[resourceType] : mission->resources[resourceType];
}

int SinglePlayer::getMissionResource(int index, int resourceType) const {
    return resourceOf(index, resourceType, false);
}

int SinglePlayer::getMissionSecondResource(int index, int resourceType) const {
    return resourceOf(index, resourceType, true);
}

// A bad index gives 0 here, not -1, so it looks the same as a mission whose extra value is 0.
int SinglePlayer::getMissionExtraValue(int index) const {
    const Mission* mission = getMission(index);
    return mission ? mission->extraValue : 0;
}

int SinglePlayer::getMissionExtraValueWhenFlagged(int index) const {
    const Mission* mission = getMission(index);
    return mission ? mission->extraValueWhenFlagged : 0;
}

int SinglePlayer::getTotalExtraValue() const {
    // Summed as unsigned, since overflow of a signed int would be undefined.
    uint32_t sum = 0;
    for (const Mission& mission : mMissions)
        sum += uint32_t(mission.extraValue);
    return int(sum);
}

int SinglePlayer::getTotalExtraValueWhenFlagged() const {
    uint32_t sum = 0;
    for (const Mission& mission : mMissions)
        sum += uint32_t(mission.extraValueWhenFlagged);
    return int(sum);
}

const char* SinglePlayer::getInfo_getReferenceMissionName(int index) {
    // Static because the returned pointer must outlive the call; copy the text before asking for
    // another name.
    static SimpleString<32> name;
    // The range is the fixed number of reference missions, not the number loaded.
    if (!KIV_REPORT(index >= 0 && index < getInfo_getReferenceNumMissions())) return "";
    name.format("singleplayer%02d", index + 1);
    return name.c_str();
}

} // namespace gameAPI
