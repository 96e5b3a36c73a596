/*
 * Runs the daily-reward calendar: days are filled from the profile or a server answer, claimed,
 * paid out and followed by a countdown to the next one. Both load overloads end in loadCalendar,
 * which rebuilds mDays and tells the handler. A claim moves a day from dsCanTake through
 * dsProcessing to dsTaken, and a day with a building waits in dsProcessing until onBuildBuilding
 * names that building. update opens the next day when the time is up; a taken last day makes the
 * server send a new calendar, received in onEvent. Handlers may release the base, so a Watch is
 * checked after calling them.
 */
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "proto/daily_rewards.pb.h"
#include "proto/gs_protocol.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/config_time.h"
#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

namespace dr = daily_rewards;

// Server amounts are unsigned while the model keeps ints. A value such as 3000000000 becomes
// 2147483647 instead of turning negative.
int rewardInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

} // namespace

DailyRewards::DailyRewards(StarBase* starBase) : StarBaseModule(starBase) {
    event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
    luaKiv::attachObject(this);
}

// The request is cancelled and the listener removed before the days are freed, so no answer is
// delivered to a calendar that is going away.
DailyRewards::~DailyRewards() {
    luaKiv::detachObject(this);
    if (mRequest) protocol::cancelRequest(mRequest.get());
    mRequest = nullptr;
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
    clear();
}

// The days hold raw Module pointers, so the modules are deleted before the array drops its
// entries. Entries in mPendingRewards need no such care, because applyDay queues them with a null
// module.
void DailyRewards::clear() {
    for (Day& day : mDays)
        for (Reward& reward : day.rewards) {
            delete reward.module;
            reward.module = nullptr;
        }
    mDays.clear();
    mResetRewardsTime = 0;
    mRemainingTime = 0.0;
    mValid = false;
}

bool DailyRewards::load(const game_logic::profile_data::ProfileData* profile) {
    // A null source marks the calendar invalid but leaves the days already loaded in place;
    // checkCanTakeCurrentDay then answers false.
    if (!KIV_REPORT_MSG(profile && mStarBase, "false")) {
        mValid = false;
        return false;
    }
    return loadCalendar(profile->daily_rewards(), profile->daily_reward_day(),
                        profile->daily_rewards_reset_time());
}

bool DailyRewards::load(const game_logic::daily_rewards::DailyRewards* answer) {
    if (!KIV_REPORT_MSG(answer && mStarBase, "false")) {
        mValid = false;
        return false;
    }
    return loadCalendar(answer->rewards(), answer->current_day(), answer->reset_rewards_time());
}

template <class Record>
bool DailyRewards::loadCalendar(const Record& days, uint32_t currentDay, uint32_t resetTime) {
    // Frees the modules of the old calendar. A Module pointer obtained from getModule before this
    // load must not be used after it.
    clear();
    const uint32_t kept = dr::daysKept(days.size());
    for (uint32_t i = 0; i < kept; ++i) {
        const game_logic::daily_rewards::DailyReward& record = days.Get(int(i));
        Day& day = *mDays.add();
        // Resets the slot to defaults before filling it, so no state, flag or reward from earlier
        // use can show through.
        day = Day();
        dr::DayItems items;
        const uint32_t count = dr::dayItemsFromProto(record, &items);
        KIV_REPORT_MSG(record.build_rewards_size() <= 1, "data->build_rewards_size() <= 1");
        for (uint32_t k = 0; k < count; ++k) {
            Reward reward;
            reward.type = items[k].type;
            reward.value = items[k].kind;
            // The amount has two meanings: for resources it is a percentage of the storage
            // capacity, for the other types a number of items.
            if (reward.type == dr::drResources)
                reward.percent = rewardInt(items[k].amount);
            else
                reward.count = rewardInt(items[k].amount);
            // The item's source is an index into the record's module list. A negative or too large
            // index, or an entry without an applied module, leaves reward.module null, and readers
            // must expect that.
            if (reward.type == dr::drModule && items[k].source >= 0 &&
                items[k].source < record.module_rewards_size()) {
                const auto& source = record.module_rewards(items[k].source);
                if (source.has_applyed_module()) {
                    reward.module = new Module();
                    reward.module->load(&source.applyed_module());
                }
            }
            day.rewards.add(reward);
        }
        const dr::DayTotals totals = dr::dayTotalsFromProto(record);
        day.crystals = rewardInt(totals.crystals);
        day.antimatter = rewardInt(totals.antimatter);
        day.advisorCrystals = rewardInt(totals.advisorCrystals);
        day.advisorAntimatter = rewardInt(totals.advisorAntimatter);
        day.state = dr::dayStateFromProto(record);
        // The server's index alone does not make a day current: its state must be claimable or
        // taken as well. With currentDay 3 and day 3 in dsNotAvailable, no day gets the flag.
        if (i == currentDay && (day.state == dr::dsCanTake || day.state == dr::dsTaken)) {
            day.isCurrentDay = true;
            mCurrentDay = int(i);
        }
    }
    mResetRewardsTime = resetTime;
    if (!mDays.empty()) KIV_REPORT(mResetRewardsTime > 0); // a profile without a calendar has no time
    mRemainingTime = double(dr::timeLeft(resetTime, GSProtocol::getServerTimeCurrent()));
    // An empty calendar still counts as a successful load: the result is true, but mValid stays
    // false and no handler is called.
    mValid = !mDays.empty();
    markLoaded();
    GameAPIEventHandler* handler = mStarBase->getEventHandler();
    if (!mValid || !handler) return true;
    // Either handler may release the base, and this calendar with it, or set another handler.
    const BaseObject::Watch watch(nullptr);
    handler->onDailyRewardsLoaded();
    if (!watch.holds()) return true;
    // Set by applyDay when the last day was paid out. The event was held back then and is sent
    // now, so that it carries the current day of the new calendar.
    if (mDayReachedPending) {
        if ((handler = mStarBase->getEventHandler())) handler->onDailyRewardsDayReached(mCurrentDay);
        if (!watch.holds()) return true;
        // Cleared only after the watch check, because the flag is a member and the handler may
        // have released this object.
        mDayReachedPending = false;
    }
    return true;
}

// Length of the wait between two days, read from the config on each call. A missing or empty
// update_time falls back to 22 hours.
double DailyRewards::updateTime() {
    const plist::Elem attr = config::get(config::getIndexByName("daily_rewards")).getElement("update_time");
    KIV_REPORT(attr.isValid());
    const char* text = attr.getString("");
    return double(game_tools::parseConfigTimeStr(*text ? text : "22h"));
}

// Bounds check shared by the getters: an index outside the calendar is reported and gives null,
// which the callers turn into their neutral value.
const DailyRewards::Day* DailyRewards::day(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(mDays.size()), "false")) return nullptr;
    return &mDays[uint32_t(index)];
}

const DailyRewards::Reward* DailyRewards::reward(int dayIndex, int index) const {
    const Day* found = day(dayIndex);
    if (!found || !KIV_REPORT_MSG(index >= 0 && index < int(found->rewards.size()), "false")) return nullptr;
    return &found->rewards[uint32_t(index)];
}

bool DailyRewards::hasBuildingReward(const Day& day) const {
    return std::any_of(day.rewards.begin(), day.rewards.end(),
                       [](const Reward& reward) { return reward.type == dr::drBuilding; });
}

bool DailyRewards::checkCanTakeCurrentDay() const {
    // The range test comes before the array access, so a current index that does not fit the
    // loaded days gives false instead of reading past them.
    return mValid && mCurrentDay >= 0 && mCurrentDay < int(mDays.size()) &&
           mDays[uint32_t(mCurrentDay)].state == dr::dsCanTake;
}

// Starts a claim. A day without a building is paid out at once through applyDay. A day with one
// stays in dsProcessing while the handler is asked to have the building placed, and
// onBuildBuilding finishes the claim later.
void DailyRewards::claimReward(int index) {
    const bool claimable =
        index >= 0 && index < int(mDays.size()) && mDays[uint32_t(index)].state == dr::dsCanTake;
    if (!KIV_REPORT_MSG(claimable, "false")) return;
    Day& claimed = mDays[uint32_t(index)];
    claimed.state = dr::dsProcessing;
    for (const Reward& item : claimed.rewards)
        if (item.type == dr::drBuilding) {
            if (GameAPIEventHandler* handler = mStarBase->getEventHandler())
                handler->onDailyRewardsBuildBuilding(item.value);
            // Returns without paying: the crystals, antimatter and other items of this day are
            // granted together once the building is reported. The first building item decides what
            // is asked for.
            return;
        }
    applyDay(index);
}

// Second half of a claim with a building. A building that is not among the current day's items is
// ignored; a match goes to applyDay, which pays only if the day is in dsProcessing.
void DailyRewards::onBuildBuilding(int buildingType) {
    if (mCurrentDay < 0 || mCurrentDay >= int(mDays.size())) return;
    const Day& current = mDays[uint32_t(mCurrentDay)];
    for (const Reward& item : current.rewards)
        if (item.type == dr::drBuilding && item.value == buildingType) {
            applyDay(mCurrentDay);
            return;
        }
}

// Pays out a day that claimReward put in dsProcessing. The order is currencies first, then the
// claim message, then the items, then the countdown and the event about the day.
void DailyRewards::applyDay(int index) {
    const bool processing =
        index >= 0 && index < int(mDays.size()) && mDays[uint32_t(index)].state == dr::dsProcessing;
    if (!KIV_REPORT_MSG(processing, "false")) return;
    Day& applied = mDays[uint32_t(index)];
    // Taken before the payouts, whose handlers may apply it again (it is taken) or release the
    // base (the day stops there).
    applied.state = dr::dsTaken;
    const BaseObject::Watch watch(nullptr);
    // The watch is asked again before each further payout, since crediting may run handlers that
    // release the base, and mStarBase and applied would then be gone.
    if (applied.crystals > 0) mStarBase->creditCrystals(applied.crystals, "from_daily_reward");
    if (watch.holds() && applied.antimatter > 0)
        mStarBase->creditResource(resources::rtAntimatter, applied.antimatter);
    if (watch.holds() && applied.advisorCrystals > 0)
        mStarBase->creditCrystals(applied.advisorCrystals, "from_advisor_reward");
    if (watch.holds() && applied.advisorAntimatter > 0)
        mStarBase->creditResource(resources::rtAntimatter, applied.advisorAntimatter);
    if (!watch.holds()) return;
    // The claim message is sent for days without a building. A day that holds one is paid out
    // locally and sends no sbaClaimDailyReward from here.
    if (!hasBuildingReward(applied)) {
        protocol::starBaseAction(protocol::sbaClaimDailyReward, {protocol::Param("day", index)});
        protocol::sendActions(false);
    }
    for (const Reward& item : applied.rewards) {
        if (!watch.holds()) return;
        switch (item.type) {
        case dr::drResources: {
            const int capacity = mStarBase->getResourceCapacity(item.value);
            // The item's percentage is applied to the current capacity for that resource. Negative
            // inputs become 0 first, because a cast of -1 to unsigned would be read as an enormous
            // capacity or percentage.
            const uint32_t amount = dr::resourceRewardAmount(uint32_t(std::max(item.percent, 0)),
                                                             uint32_t(std::max(capacity, 0)));
            if (amount > 0) mStarBase->creditResource(item.value, rewardInt(amount));
            break;
        }
        case dr::drModule:
            // The module is not added to the inventory here: the inventory is asked to fetch its
            // current modules. If that request cannot start, a copy of the item is queued for
            // retryPendingRewards.
            if (!requestPlayerModules()) {
                Reward pending = item;
                pending.module = nullptr; // the calendar keeps the module
                mPendingRewards.push_back(pending);
            }
            break;
        case dr::drUnitProductionAccelerate: {
            PlayerInfo* info = mStarBase->getPlayerInfo();
            // Summed in 64 bits and capped, so a counter of 2147483640 plus 10 stops at 2147483647
            // instead of overflowing.
            info->setForceUnitCounter(
                int(std::min<int64_t>(int64_t(info->getForceUnitCounter()) + item.count, INT32_MAX)));
            break;
        }
        case dr::drBoost: {
            MiniBoostInfo key;
            // A stored value that does not map to a known boost key is skipped, and the remaining
            // items are still granted.
            if (MiniBoosts::getKeyFromProto(item.value, key)) mStarBase->getMiniBoosts()->buy(key, false);
            break;
        }
        // Unit and building items end up here and are not credited by this function.
        default:
            break;
        }
    }
    if (!watch.holds()) return;
    // The wait for the next day restarts at the moment of the payout, replacing the time computed
    // from the server's reset time.
    mRemainingTime = updateTime();
    // With 5 days the last index is 4. After it there is no next day to announce, so the event is
    // put off until a new calendar is loaded; for earlier days it is sent at once.
    const bool last = mCurrentDay == int(mDays.size()) - 1;
    if (last)
        mDayReachedPending = true;
    else if (GameAPIEventHandler* handler = mStarBase->getEventHandler())
        handler->onDailyRewardsDayReached(index);
    if (last && mDays[uint32_t(mCurrentDay)].state == dr::dsTaken) requestDailyRewards();
}

void DailyRewards::update(float dt) {
    // Negating the comparison also stops on a NaN countdown, and a non-finite dt is refused
    // because it would spoil the remaining time for good. Once the countdown has reached 0, later
    // calls return here, so the steps below run once per countdown.
    if (!mValid || !(mRemainingTime > 0.0) || !std::isfinite(dt)) return;
    mRemainingTime -= double(dt);
    if (mRemainingTime > 0.0) return;
    const int last = int(mDays.size()) - 1;
    if (mCurrentDay >= 0 && mCurrentDay < last) {
        // A day with a building does not pass by time: neither the event nor the advance happens
        // for it.
        if (!hasBuildingReward(mDays[uint32_t(mCurrentDay)])) {
            // The handler may release the base: the day does not advance on it.
            const BaseObject::Watch watch(nullptr);
            if (GameAPIEventHandler* handler = mStarBase->getEventHandler())
                handler->onDailyRewardsTimeIsUp();
            if (!watch.holds()) return;
            advanceDay();
        }
    } else if (mCurrentDay == last && mDays[uint32_t(mCurrentDay)].state == dr::dsTaken) {
        // The last day has no successor, so a new calendar is requested, provided this day was
        // taken. An unclaimed last day stays open.
        requestDailyRewards();
    }
    // The queue is retried on the call in which the countdown runs out, not on each frame.
    retryPendingRewards();
}

// Reports the change to the server, then moves the current flag on. The caller guarantees that
// mCurrentDay lies before the last index, so the increment stays inside mDays: in a calendar of 5,
// day 3 may become day 4, but day 4 never gets here.
void DailyRewards::advanceDay() {
    protocol::starBaseAction(protocol::sbaUpdateDailyRewards);
    protocol::sendActions(false);
    Day& current = mDays[uint32_t(mCurrentDay)];
    current.isCurrentDay = false;
    // An unclaimed day is passed over just like a taken one. In any other state the index stays,
    // and the same day is flagged and opened again below.
    if (current.state == dr::dsCanTake || current.state == dr::dsTaken) ++mCurrentDay;
    Day& next = mDays[uint32_t(mCurrentDay)];
    next.isCurrentDay = true;
    next.state = dr::dsCanTake;
    mRemainingTime = updateTime();
}

// True only if a fetch was really started. The tests run left to right, so no request is attempted
// while the inventory is locked or already waiting for one.
bool DailyRewards::requestPlayerModules() {
    Inventory* inventory = mStarBase->getInventory();
    return inventory->canModify() && !inventory->isRequestInProgress() && inventory->requestCurrentModules();
}

// An item leaves the queue when the fetch it needs has started; the others stay for a later try.
void DailyRewards::retryPendingRewards() {
    std::erase_if(mPendingRewards,
                  [this](const Reward& item) { return item.type == dr::drModule && requestPlayerModules(); });
}

void DailyRewards::requestDailyRewards() {
    // One request at a time: update and applyDay can both ask for a calendar, and the second call
    // does nothing while the first is unanswered.
    if (mRequest) return;
    gs_protocol::KeyValues none;
    mRequest = protocol::makeRequest(kUpdatePath, &none, profile::getGameAPIQueue());
    if (!KIV_REPORT_MSG(mRequest, "mDailyRewardsRequestHandle != 0"))
        KIV_LOG_ERROR("requestDailyRewards():error in request \"%s\".\n", kUpdatePath);
}

void DailyRewards::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    // The event is raised for finished requests in general, so answers to other requests are
    // filtered out here.
    if (!mRequest.answers(*response)) return;
    // The handle is dropped before the status is looked at, so a failed answer does not block the
    // next request.
    mRequest = nullptr;
    if (response->status != sCompleted) {
        KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                     "mDailyMissionsRequestHandle.\n");
        return;
    }
    game_logic::daily_rewards::DailyRewards answer;
    // The body must exist and its size must fit a signed 32-bit length. On failure load is not
    // called, so the current days stay usable.
    if (!response->data || response->dataSize > uint32_t(INT32_MAX) ||
        !answer_door::parse(answer, response->data, response->dataSize)) {
        KIV_LOG_ERROR("the daily rewards answer does not parse: the calendar stays as it was\n");
        return;
    }
    load(&answer);
}

int DailyRewards::getDayState(int index) const {
    const Day* found = day(index);
    return found ? found->state : dr::dsNotAvailable;
}

bool DailyRewards::isCurrentDay(int index) const {
    const Day* found = day(index);
    return found && found->isCurrentDay;
}

// The member pointer picks the amount to read, which lets the four currency getters share one
// bounds check.
int DailyRewards::dayValue(int index, int Day::*field) const {
    const Day* found = day(index);
    return found ? found->*field : 0;
}

int DailyRewards::getCrystalsCount(int index) const {
    return dayValue(index, &Day::crystals);
}

int DailyRewards::getAntimatterCount(int index) const {
    return dayValue(index, &Day::antimatter);
}

int DailyRewards::getAdvisorCrystalsCount(int index) const {
    return dayValue(index, &Day::advisorCrystals);
}

int DailyRewards::getAdvisorAntimatterCount(int index) const {
    return dayValue(index, &Day::advisorAntimatter);
}

int DailyRewards::getRewardsCount(int index) const {
    const Day* found = day(index);
    return found ? int(found->rewards.size()) : 0;
}

int DailyRewards::getRewardType(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    return found ? found->type : 0;
}

int DailyRewards::getResourceType(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    // The item's type is not checked: a present item of another type returns its own value, so
    // callers should look at getRewardType first.
    return found ? found->value : resources::rtAntimatter;
}

int DailyRewards::getRewardItemPercent(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    return found ? found->percent : 0;
}

// The calendar keeps ownership. The pointer is valid until the next load or the end of the
// calendar, and callers must not delete it.
Module* DailyRewards::getModule(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    return found && found->type == dr::drModule ? found->module : nullptr;
}

int DailyRewards::getModuleTier(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    return found && found->type == dr::drModule ? found->value : 0;
}

// Unit, resource and building items keep their kind in one value; the other items have none.
int DailyRewards::getUnitType(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    if (!found) return 0;
    const bool kind =
        found->type == dr::drUnits || found->type == dr::drResources || found->type == dr::drBuilding;
    return kind ? found->value : 0;
}

int DailyRewards::getRewardItemCount(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    return found ? found->count : 0;
}

int DailyRewards::getBuildingType(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    // numBuildingTypes stands for no building, because 0 could be mistaken for a real type.
    return found && found->type == dr::drBuilding ? found->value : int(Building::numBuildingTypes);
}

int DailyRewards::getPowerUpType(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    mini_boosts::MiniBoostKey key;
    // For a missing item or one that is not a boost, the key keeps its default values, and these
    // are what the caller gets. getPowerUpTarget works the same way.
    if (found && found->type == dr::drBoost) mini_boosts::keyFromWire(found->value, &key);
    return key.param;
}

int DailyRewards::getPowerUpTarget(int dayIndex, int index) const {
    const Reward* found = reward(dayIndex, index);
    mini_boosts::MiniBoostKey key;
    if (found && found->type == dr::drBoost) mini_boosts::keyFromWire(found->value, &key);
    return key.target;
}

} // namespace gameAPI

// The values scripts name as fields of DailyRewards.
namespace {
// The dr values classify reward items, as returned by getRewardType; the ds values are the states
// returned by getDayState.
constexpr luaKiv::EnumEntry kDailyRewardScriptConstants[] = {
    {"DailyRewards", "drResources", gameAPI::daily_rewards::drResources},
    {"DailyRewards", "drModule", gameAPI::daily_rewards::drModule},
    {"DailyRewards", "drUnits", gameAPI::daily_rewards::drUnits},
    {"DailyRewards", "drBuilding", gameAPI::daily_rewards::drBuilding},
    {"DailyRewards", "drUnitProductionAccelerate", gameAPI::daily_rewards::drUnitProductionAccelerate},
    {"DailyRewards", "drBoost", gameAPI::daily_rewards::drBoost},
    {"DailyRewards", "drTypes", gameAPI::daily_rewards::drTypes},
    {"DailyRewards", "dsCanTake", gameAPI::daily_rewards::dsCanTake},
    {"DailyRewards", "dsTaken", gameAPI::daily_rewards::dsTaken},
    {"DailyRewards", "dsProcessing", gameAPI::daily_rewards::dsProcessing},
    {"DailyRewards", "dsNotAvailable", gameAPI::daily_rewards::dsNotAvailable},
};
} // namespace
KIV_LUA_ENUMS(kDailyRewardScriptConstants);
