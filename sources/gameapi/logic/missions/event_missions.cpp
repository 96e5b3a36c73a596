/*
 * Runs the event's missions from the saved profile to the paid reward. load() copies the records
 * and opens the first unfinished ones; updateProgress() moves the counters of the open missions of
 * a kind and adds a finished mission's reward to mPoints. A completion then leads to
 * refreshMissions(), which opens waiting missions in list order, and on to collectRewards(), which
 * spends mPoints on the reward track and reports each claim. Handlers are told by list index, the
 * same index the script getters take. As a handler may release the base, the walks hold a Watch
 * and stop once it fails.
 */
#include "sources/gameapi/logic/missions/event_missions.h"

#include "native/lua/binding.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "proto/missions.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/playerrewards/event_rewards.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"
#include "sources/gameapi/logic/missions/mission_support.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <algorithm>

namespace gameAPI {

namespace {

using progress_support::clampCounter;
using progress_support::handlerOf;

namespace ms = missions;

} // namespace

EventMissions::~EventMissions() {
    luaKiv::detachObject(this);
}

// Leaves an unfinished mission in its default inactive state; the list's load() decides which of
// them open.
bool EventMissions::EventMission::load(const game_logic::missions::EventMission& record, StarBase* base) {
    starBase = base;
    isNew = record.is_new();
    type = record.type();
    // An unknown type is reported but the mission stays in the list, so the indexes of the later
    // ones match the records.
    KIV_REPORT_MSG(type >= ms::dmAttackAlienBase && type < ms::dmTypes, "unhandled daily mission type");
    const ms::MissionProgress progress = ms::progressFromProto(record);
    required = rewards::clampCount(progress.required);
    counter = rewards::clampCount(progress.counter);
    if (record.has_upgrade_build_mission_info()) {
        const auto& info = record.upgrade_build_mission_info();
        builds::BuildingType kind = builds::numBuildingTypes;
        // An absent or unknown wire type leaves buildingType at 57, the value for none.
        if (info.has_build_type() && builds::buildingTypeFromWire(info.build_type(), &kind))
            buildingType = kind;
        if (info.has_level()) buildingLevel = rewards::clampCount(info.level());
    }
    // A mission already done in the record adds no points here: mPoints comes from the player
    // info.
    if (counter == required) {
        state = ms::msComplete;
        if (GameAPIEventHandler* handler = handlerOf(starBase)) handler->onMissionComplete(0);
    }
    oldCounter = rewards::clampCount(progress.oldCounter);
    reward = rewards::clampCount(record.reward_points());
    return true;
}

// Expects an active mission; the list's updateProgress() filters out the others.
bool EventMissions::EventMission::updateProgress(const EventMissionProgress& progress) {
    const int old = counter;
    if (type == ms::dmCollectTitan || type == ms::dmCollectEnergy) {
        // Added in 64 bits and held within 0..required: 90 of 100 plus 25 stops at 100, and a
        // negative amount cannot go below 0.
        counter = clampCounter(int64_t(counter) + progress.amount, required);
    } else if (type == ms::dmAnyBuildingBuildOrUpgrade) {
        // The building must be of the mission's type and at least its level, so a mission for
        // level 5 counts a report of level 7. Each report counts as one, whatever its amount.
        if (progress.buildingType == buildingType && progress.level >= buildingLevel)
            counter = clampCounter(int64_t(counter) + 1, required);
    }
    const bool completed = counter == required;
    if (completed) state = ms::msComplete;
    // Holds the value before the last real move; an event that changes nothing leaves it alone.
    if (counter != old) oldCounter = old;
    return completed;
}

// Looks at the buildings that already stand, since updateProgress() passes over a mission that is
// not yet open. When they fall short, both counters start from the count: two of three required
// buildings give 2 and 2, so no movement shows. When they suffice, the counters are left for the
// caller to set.
bool EventMissions::EventMission::isDoneByBuildings() {
    if (type != ms::dmAnyBuildingBuildOrUpgrade || !starBase) return false;
    int count = 0;
    if (const StarBase::BuildingList* buildings = starBase->getBuildings(buildingType))
        for (const Building* building : *buildings)
            count += building->getLevel() >= buildingLevel;
    if (count >= required) return true;
    counter = oldCounter = count;
    return false;
}

void EventMissions::EventMission::clear() {
    counter = required = state = reward = 0;
}

bool EventMissions::load(const game_logic::profile_data::ProfileData* profile) {
    // A refused load changes nothing and does not mark the module loaded.
    if (!KIV_REPORT_MSG(profile && mStarBase, "data && mStarBase")) return false;
    mPoints = mStarBase->getPlayerInfo()->getEventPoints();
    mSavedPoints = mStarBase->getPlayerInfo()->getRemainingEventPoints();
    mMissions.clear();
    // Records past the limit are not read; the callback logs how many were left out.
    const int records =
        keptRecords(profile->event_missions_size(), missions::kMaxEventMissions, [](int rest) {
            KIV_LOG_WARNING("EventMissions::load(): %d event missions beyond the first %d refused\n", rest,
                            missions::kMaxEventMissions);
        });
    mMissions.reserve(size_t(records));
    int open = 0;
    for (int i = 0; i < records; ++i) {
        const game_logic::missions::EventMission& record = profile->event_missions(i);
        EventMission mission;
        if (!mission.load(record, mStarBase)) continue;
        // Places go in record order and finished missions take none: of five records with the
        // second done, the first, third and fourth open and the fifth waits for refreshMissions().
        if (mission.state == ms::msInactive && open < kMaxOpen) {
            mission.state = ms::msActive;
            ++open;
        }
        mMissions.push_back(mission);
    }
    mNotifications.clear();
    const int notifications = keptRecords(
        profile->event_mission_notifications_size(), missions::kMaxEventMissionNotifications, [](int rest) {
            KIV_LOG_WARNING(
                "EventMissions::load(): %d event mission notifications beyond the first %d refused\n", rest,
                missions::kMaxEventMissionNotifications);
        });
    mNotifications.reserve(size_t(notifications));
    for (int i = 0; i < notifications; ++i) {
        const game_logic::missions::EventMissionNotification& record =
            profile->event_mission_notifications(i);
        EventMissionNotification notification;
        // The wire numbers are one above the local ones, so a wire type of 1 is stored as 0.
        notification.type = int(record.type()) - 1;
        notification.missionId = rewards::clampCount(record.mission_id());
        mNotifications.push_back(notification);
    }
    mReported[0] = mReported[1] = 0;
    // Told after both lists are filled, so the handler can read missions and notifications.
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onMissionsLoaded();
    markLoaded();
    return true;
}

// A negative amount counts as 0. Without the max() the cast to unsigned would turn it into a huge
// gain.
void EventMissions::addPoints(int amount) {
    mPoints = rewards::addSaturated(mPoints, uint64_t(std::max(amount, 0)));
}

bool EventMissions::updateProgress(int missionType, const EventMissionProgress& progress) {
    // The collect kinds are summed even when no such mission is open. They are neighbours in the
    // enum, so the difference gives place 0 for titan and 1 for energy.
    if (missionType == ms::dmCollectTitan || missionType == ms::dmCollectEnergy) {
        int& reported = mReported[missionType - ms::dmCollectTitan];
        reported = rewards::addSaturated(reported, uint64_t(std::max(progress.amount, 0)));
    }
    bool anyCompleted = false;
    const BaseObject::Watch watch(nullptr); // a completion's handler may release the base
    for (size_t i = 0; i < mMissions.size(); ++i) {
        EventMission& mission = mMissions[i];
        if (mission.type != missionType || mission.state != ms::msActive) continue;
        if (!mission.updateProgress(progress)) continue;
        // Added before the handler is called, so the handler reads the new total.
        addPoints(mission.reward);
        anyCompleted = true;
        if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onEventMissionComplete(int(i));
        // The module may be gone with the base, so this returns without touching a member again.
        if (!watch.holds()) return true;
    }
    // Done after the walk, so a mission opened now is not advanced by the event that made room for
    // it.
    if (anyCompleted) refreshMissions();
    return anyCompleted;
}

int EventMissions::getProgress(int missionKind) const {
    return missionKind == ms::dmCollectTitan || missionKind == ms::dmCollectEnergy
               ? mReported[missionKind - ms::dmCollectTitan]
               : 0;
}

// Walks the list until three missions are open, opening inactive ones on the way. One that the
// standing buildings already fulfil completes at once and takes no place: with A open, B already
// built, and C and D waiting, B is paid and A, C and D end up open.
void EventMissions::refreshMissions() {
    const BaseObject::Watch watch(nullptr); // a handler told may release the base
    int open = 0;
    for (size_t i = 0; i < mMissions.size() && open < kMaxOpen; ++i) {
        EventMission& mission = mMissions[i];
        if (mission.state == ms::msInactive) {
            // Cleared before the buildings are counted, as isDoneByBuildings() writes its own
            // start values into the same counters.
            mission.counter = mission.oldCounter = 0;
            mission.isNew = true;
            mission.state = ms::msActive;
            GameAPIEventHandler* handler = handlerOf(mStarBase);
            if (mission.isDoneByBuildings()) {
                mission.counter = mission.oldCounter = mission.required;
                mission.isNew = false;
                mission.state = ms::msComplete;
                addPoints(mission.reward);
                if (handler) handler->onEventMissionComplete(int(i));
            } else if (handler) {
                handler->onEventMissionNew(int(i));
            }
            // Must come before the state is read below: the mission lies in this module's list,
            // which goes with the base.
            if (!watch.holds()) return;
        }
        // Counts missions that were open before as well as those opened just now.
        if (mission.state == ms::msActive) ++open;
    }
    // Sent after every full walk, even one that opened nothing.
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onMissionComplete(0);
    if (!watch.holds()) return;
    collectRewards();
    clearNotifications();
}

// Buys rewards in track order while the points last, and stops at the first one too dear instead
// of looking past it. With 250 points and costs of 100 each, two are taken and 50 points stay. The
// loop relies on collect() moving the current index on, and on a negative index once nothing is
// left.
void EventMissions::collectRewards() {
    const BaseObject::Watch watch(nullptr); // a reward's handlers may release the base
    EventRewards* track = mStarBase ? mStarBase->getEventRewards() : nullptr;
    for (int index = track ? track->getCurrentRewardIndex() : -1; index >= 0;
         index = track->getCurrentRewardIndex()) {
        const int cost = track->getPoints(index);
        if (cost > mPoints) break;
        // Taken off before collect(), so a handler that comes back here cannot spend the same
        // points twice.
        mPoints -= cost;
        track->collect(index);
        if (!watch.holds()) return;
        protocol::starBaseAction(protocol::sbaClaimRewardByIndex, {{"reward_index", int32_t(index)}});
        if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onEventRewardCollected(index);
        if (!watch.holds()) return;
    }
    // Told once at the end, also when nothing was bought, as points may have been added before the
    // call.
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onEventPointsChanged();
}

void EventMissions::useSavedPoints() {
    addPoints(mSavedPoints);
    mSavedPoints = 0;
    // Sent ahead of collectRewards(), whose claims may be paid with these very points.
    protocol::starBaseAction(protocol::sbaExchangeEventPoints);
    collectRewards();
}

void EventMissions::setMissionsSeen() {
    progress_support::markMissionsSeen(mMissions);
}

void EventMissions::clearNotifications() {
    mNotifications.clear();
    protocol::starBaseAction(protocol::sbaClearMissionNotifications);
}

int EventMissions::getCompletedCount() const {
    return int(std::count_if(mMissions.begin(), mMissions.end(),
                             [](const EventMission& m) { return m.state == ms::msComplete; }));
}

// Null outside the list, which lets the getters take any index a script passes. The pointer holds
// until the list changes.
const EventMissions::EventMission* EventMissions::mission(int index) const {
    return index >= 0 && index < missionsCount() ? &mMissions[size_t(index)] : nullptr;
}

// Defines a getter that reads one field by index and gives the fallback outside the list;
// getBuildingType(-1), for instance, gives 57.
#define KIV_EVENT_MISSION_GETTER(Name, field, fallback)                                                      \
    int EventMissions::Name(int index) const {                                                               \
        const EventMission* found = mission(index);                                                          \
        return found ? found->field : (fallback);                                                            \
    }
KIV_EVENT_MISSION_GETTER(getMissionCounter, counter, 0)
KIV_EVENT_MISSION_GETTER(getMissionOldCounter, oldCounter, 0)
KIV_EVENT_MISSION_GETTER(getMissionRequired, required, 0)
KIV_EVENT_MISSION_GETTER(getMissionReward, reward, 0)
KIV_EVENT_MISSION_GETTER(getMissionState, state, 0)
KIV_EVENT_MISSION_GETTER(getMissionType, type, 0)
KIV_EVENT_MISSION_GETTER(getBuildingLevel, buildingLevel, 0)
KIV_EVENT_MISSION_GETTER(getBuildingType, buildingType, 57)
#undef KIV_EVENT_MISSION_GETTER

bool EventMissions::isNewMission(int index) const {
    const EventMission* found = mission(index);
    return found && found->isNew;
}

// Outside the list this gives the same type as a notification with nothing set.
int EventMissions::getNotificationType(int index) const {
    return index >= 0 && index < notificationsCount() ? mNotifications[size_t(index)].type : 2;
}

int EventMissions::getNotificationMissionId(int index) const {
    return index >= 0 && index < notificationsCount() ? mNotifications[size_t(index)].missionId : -1;
}

} // namespace gameAPI

// The values scripts name as fields of EventMissions.
namespace {
constexpr luaKiv::EnumEntry kEventMissionScriptConstants[] = {
    {"EventMissions", "NOTIFICATION_DONE", gameAPI::missions::NOTIFICATION_DONE},
    {"EventMissions", "NOTIFICATION_NEW", gameAPI::missions::NOTIFICATION_NEW},
};
} // namespace
KIV_LUA_ENUMS(kEventMissionScriptConstants);
