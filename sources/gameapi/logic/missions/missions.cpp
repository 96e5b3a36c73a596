/*
 * Runs the mission slots of the base, one record per level, each either holding a mission or
 * counting down to its next one. Both load() calls end in loadLevels(), which rebuilds and sorts
 * the slots; update() runs the countdowns and asks the server for missions when a slot is due, and
 * onEvent() takes the answer or sets a wait before the next try. Progress comes in through
 * updateProgress(), while claimReward() and abortMission() send a slot back to its countdown.
 * mIsValid, set by the load, switches update() and updateProgress() on. Handlers may release the
 * base, so code that goes on after them asks a Watch first.
 */
#include "sources/gameapi/logic/missions/missions.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "proto/gs_protocol.pb.h"
#include "proto/missions.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"
#include "sources/gameapi/logic/missions/mission_support.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gameAPI {

namespace {

using progress_support::clampCounter;
using progress_support::handlerOf;

namespace ms = missions;
// Building types that do not count for a build-or-upgrade mission; see updateProgress().
constexpr int kWall = 22;
constexpr int kHelicopterPlatform = 33;

} // namespace

// Fills a slot that starts from its defaults: fields the record leaves out are not cleared here,
// which is why loadLevels() resets the slot first.
void Missions::Mission::load(const game_logic::missions::MissionLevel& record, StarBase* base) {
    starBase = base;
    level = record.type();
    isNew = record.is_new();
    if (record.has_mission()) {
        const game_logic::missions::Mission& data = record.mission();
        type = data.type();
        // An unknown type is reported but kept; updateProgress() has no case that would move its
        // counter.
        KIV_REPORT_MSG(type >= ms::dmAttackAlienBase && type < ms::dmTypes, "unhandled daily mission type");
        const ms::MissionProgress progress = ms::progressFromProto(data);
        required = rewards::clampCount(progress.required);
        counter = rewards::clampCount(progress.counter);
        oldCounter = rewards::clampCount(progress.oldCounter);
        if (data.has_optional_target()) optionalTarget = rewards::clampCount(data.optional_target());
        // Complete means the counter equals the required count exactly, the same test
        // updateProgress() uses.
        state = counter == required ? ms::msComplete : ms::msActive;
    } else {
        state = ms::msInactive;
        // The server's clock is read once, here; from then on update() counts the seconds down by
        // frame time.
        updateCounter = double(ms::slotCountdown(record, GSProtocol::getServerTimeCurrent()));
    }
    if (record.has_reward_crystals()) rewardCrystals = rewards::clampCount(record.reward_crystals());
    if (record.has_hero_cards()) {
        // claimReward() checks this type against the range again before it hands out cards.
        rewardHeroCardsType = Hero::typeFromProto(record.hero_cards().type());
        rewardHeroCardsCount = rewards::clampCount(record.hero_cards().count());
    }
    // Told last: the handler may release the base, and this slot with it.
    if (state == ms::msComplete)
        if (GameAPIEventHandler* handler = handlerOf(starBase)) handler->onMissionComplete(level);
}

// Starts the full configured wait for the slot's level. The level itself stays, since the callers
// name the slot by it to the server and the handler afterwards. The old type stays too, but an
// inactive slot is passed over by updateProgress().
void Missions::Mission::reset() {
    state = ms::msInactive;
    updateCounter = getUpdateTime(level);
    required = counter = optionalTarget = rewardCrystals = rewardHeroCardsCount = 0;
    rewardHeroCardsType = Hero::numTypes;
}

Missions::Missions(StarBase* starBase) : StarBaseModule(starBase) {
    // Paired with the destructor: a listener left registered would be called after this object is
    // gone.
    event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
}

Missions::~Missions() {
    luaKiv::detachObject(this); // every script handle of the missions goes dead
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
    // An open request is cancelled because nobody is left to take its answer.
    if (mMissionsRequestHandle) protocol::cancelRequest(mMissionsRequestHandle.get());
    mMissionsRequestHandle = nullptr;
}

// A null source goes through loadLevels() as well, with an empty list and the flag false, so it is
// reported and marks the missions invalid in one place.
bool Missions::load(const game_logic::profile_data::ProfileData* profile) {
    return profile
               ? loadLevels(true, profile->mission_levels())
               : loadLevels(false, google::protobuf::RepeatedPtrField<game_logic::missions::MissionLevel>());
}

bool Missions::load(const game_logic::missions::Missions* answer) {
    return answer
               ? loadLevels(true, answer->levels())
               : loadLevels(false, google::protobuf::RepeatedPtrField<game_logic::missions::MissionLevel>());
}

template <class Levels> bool Missions::loadLevels(bool sourceValid, const Levels& levels) {
    // The base is tested first, so the tutorial is asked only when there is one. On refusal, which
    // includes a running tutorial, the old slots stay but mIsValid stops their countdowns and
    // progress.
    if (!KIV_REPORT_MSG(sourceValid && mStarBase, "data && mStarBase") ||
        mStarBase->getTutorial()->isActive()) {
        mIsValid = false;
        return false;
    }
    mMissions.clear();
    // A handler told of a complete slot or of the load may release the base: the load stops there.
    const BaseObject::Watch watch(nullptr);
    for (const game_logic::missions::MissionLevel& record : levels) {
        // The list has a fixed size; records beyond it are left out.
        if (!mMissions.canAdd()) break;
        Mission* slot = mMissions.add();
        *slot = Mission{}; // a reused slot keeps nothing of its last mission
        slot->load(record, mStarBase);
        if (!watch.holds()) return false;
    }
    // From here a slot's index follows its level. Until this sort the indexes are not final, and
    // handlers told during the loop get the level instead. Equal levels keep the order of the
    // records.
    std::stable_sort(mMissions.begin(), mMissions.end(),
                     [](const Mission& a, const Mission& b) { return a.level < b.level; });
    // An empty list still counts as loaded and returns true, but the missions stay invalid until a
    // load brings slots.
    mIsValid = !mMissions.empty();
    if (mIsValid)
        if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onMissionsLoaded();
    if (!watch.holds()) return false;
    markLoaded();
    return true;
}

void Missions::requestMissions() {
    // One request at a time: while the handle is set, further calls do nothing.
    if (mMissionsRequestHandle) return;
    // Waiting actions go out first, so that the answer can already take in the claims and skips
    // made before it.
    protocol::sendActions(false);
    gs_protocol::KeyValues none;
    mMissionsRequestHandle = protocol::makeRequest(kUpdatePath, &none, profile::getGameAPIQueue());
    // A request that could not be made leaves the handle empty, so a later update() can try again.
    if (!KIV_REPORT(mMissionsRequestHandle != 0))
        KIV_LOG_ERROR("requestMissions():error in request \"%s\".\n", kUpdatePath);
}

// Uses the same test as update(). Right after a load it tells whether the answer left a slot still
// without its mission.
bool Missions::hasDueSlot() const {
    return std::any_of(mMissions.begin(), mMissions.end(),
                       [](const Mission& m) { return m.state == ms::msInactive && m.updateCounter <= 0.0; });
}

void Missions::update(float dt) {
    // A NaN step would spoil every countdown for good, as a NaN counter never compares as due; a
    // negative one would lengthen the waits.
    if (!mIsValid || !std::isfinite(dt) || dt < 0.0f) return;
    if (mRetryWait > 0.0) mRetryWait = std::max(mRetryWait - double(dt), 0.0);
    for (Mission& mission : mMissions) {
        if (mission.state != ms::msInactive) continue;
        if (mission.updateCounter <= 0.0) {
            // A due slot asks once; after a failed or unhelpful answer it waits before asking again.
            if (!mMissionsRequestHandle && mRetryWait <= 0.0) requestMissions();
            // The walk ends at the first due slot. The later slots rest meanwhile; a loaded answer
            // sets their countdowns anew from the server's time.
            return;
        }
        // May pass below zero: 0.01 left and a step of 0.03 give -0.02, and the slot is found due
        // at the next update().
        mission.updateCounter -= double(dt);
    }
}

// The value means what the mission type needs: an amount, a place or a building type. Each active
// slot of the type is moved. Returns the number of slots, not of missions moved, and 0 when the
// missions are invalid or a handler released the base.
int Missions::updateProgress(int missionType, int value) {
    if (!mIsValid) return 0;
    // A handler told of a mission may release the base: the walk stops there.
    const BaseObject::Watch watch(nullptr);
    for (Mission& mission : mMissions) {
        if (mission.type != missionType || mission.state != ms::msActive) continue;
        const int old = mission.counter;
        switch (missionType) {
        case ms::dmCollectTitan:
        case ms::dmCollectEnergy:
            // Added in 64 bits and held within 0..required: 40 of 50 plus 30 stops at 50.
            mission.counter = clampCounter(int64_t(mission.counter) + value, mission.required);
            break;
        case ms::dmWarGamesPositionUpperOrEqual:
            // A smaller place is better: with a target of 3, place 2 counts and place 4 does not.
            if (value <= mission.optionalTarget)
                mission.counter = clampCounter(int64_t(mission.counter) + 1, mission.required);
            break;
        case ms::dmAnyBuildingBuildOrUpgrade:
            // Here the value is the building type, and each accepted report counts as one.
            if (value != kWall && value != kHelicopterPlatform)
                mission.counter = clampCounter(int64_t(mission.counter) + 1, mission.required);
            break;
        case ms::dmDuelVictory:
            // A victory is not counted here: the missions are asked for again and the counter
            // comes with the answer. With a request already out, no second one is made.
            requestMissions();
            break;
        case ms::dmDuelParticipate:
            mission.counter = clampCounter(int64_t(mission.counter) + 1, mission.required);
            break;
        default:
            break;
        }
        // The step that finishes a mission sends two calls, the completion first and the change of
        // state after it.
        if (mission.counter == mission.required) {
            mission.state = ms::msComplete;
            if (GameAPIEventHandler* handler = handlerOf(mStarBase))
                handler->onMissionComplete(mission.level);
            if (!watch.holds()) return 0;
        }
        if (mission.counter != old) {
            mission.oldCounter = old;
            if (GameAPIEventHandler* handler = handlerOf(mStarBase))
                handler->onMissionStateChanged(mission.level);
            if (!watch.holds()) return 0;
        }
    }
    return missionsCount();
}

void Missions::notifyStateChanged(const Mission& mission) const {
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onMissionStateChanged(mission.level);
}

// Pays a complete slot once and starts its next countdown. An index outside the list is ignored
// silently, while a slot that is not complete or has nothing to pay is reported and left as it is.
void Missions::claimReward(int index) {
    if (index < 0 || index >= missionsCount()) return;
    Mission& mission = mMissions[uint32_t(index)];
    if (!KIV_REPORT_MSG(mission.state == ms::msComplete, "false")) return;
    // Cards count only with a hero type in range and a count other than zero; an empty slot holds
    // Hero::numTypes, which fails this test.
    const bool hasCards = mission.rewardHeroCardsType >= 0 && mission.rewardHeroCardsType < Hero::numTypes &&
                          mission.rewardHeroCardsCount != 0;
    if (!KIV_REPORT_MSG(mission.rewardCrystals != 0 || hasCards, "false")) return;
    // Claimed before the payouts, whose handlers may claim again (nothing is left to claim) or
    // release the base (the claim stops there).
    const Mission claimed = mission;
    mission.reset();
    const BaseObject::Watch watch(nullptr);
    // The payouts read the copy, because reset() has already zeroed the slot's rewards.
    if (claimed.rewardCrystals != 0) mStarBase->addCrystals(claimed.rewardCrystals, "reward_for_mission");
    if (!watch.holds()) return;
    if (hasCards)
        mStarBase->getHeroesInventory()->addHeroCards(claimed.rewardHeroCardsType,
                                                      claimed.rewardHeroCardsCount);
    if (!watch.holds()) return;
    // The server is told after both payouts, and knows the slot by its level, not by its index
    // here.
    protocol::starBaseAction(protocol::sbaMissionClaimReward, {{"mission_level", int32_t(claimed.level)}});
    notifyStateChanged(mission);
}

// Gives up an active mission without a reward; the slot waits the full time of its level, as after
// a claim.
void Missions::abortMission(int index) {
    if (index < 0 || index >= missionsCount()) return;
    Mission& mission = mMissions[uint32_t(index)];
    if (!KIV_REPORT_MSG(mission.state == ms::msActive, "false")) return;
    mission.reset();
    protocol::starBaseAction(protocol::sbaMissionSkip, {{"mission_level", int32_t(mission.level)}});
    notifyStateChanged(mission);
}

void Missions::setMissionsSeen() {
    progress_support::markMissionsSeen(mMissions);
}

void Missions::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    // The event is raised for finished requests in general, so answers to others are passed over.
    if (!mMissionsRequestHandle.answers(*response)) return;
    // Released before the load, so a handler called from it can already start a new request.
    mMissionsRequestHandle = nullptr;
    bool loaded = false;
    if (response->status != sCompleted) {
        KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                     "mMissionsRequestHandle.\n");
    } else {
        // Required fields left out still load; a body that does not decode keeps the missions.
        game_logic::missions::Missions answer;
        // The size is checked against INT_MAX because the protobuf parser takes an int. A null
        // body is accepted only with size 0, which decodes to an answer without levels.
        if (response->dataSize > uint32_t(INT_MAX) || (response->dataSize && !response->data) ||
            !answer_door::parse(answer, response->data, response->dataSize, answer_door::Rule::partial)) {
            KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is "
                          "mMissionsRequestHandle.\n");
        } else {
            // The handlers told of the load may release the base, and these missions with it.
            const profile::BaseWatch watch;
            loaded = load(&answer);
            if (!watch.holds()) return;
        }
    }
    // An answer that loads but still leaves a slot due is treated like a failure; otherwise
    // update() would ask again on the next frame, over and over.
    if (loaded && !hasDueSlot()) {
        mRetryDelay = kFirstRetryDelay;
        mRetryWait = 0.0;
    } else {
        // The wait uses the present delay, which then doubles for the next time. After a good
        // answer, failures in a row wait kFirstRetryDelay, twice that, four times that, and so on
        // up to kMaxRetryDelay.
        mRetryWait = mRetryDelay;
        mRetryDelay = std::min(mRetryDelay * 2.0, kMaxRetryDelay);
    }
}

// Null outside the list, so the getters below accept any index.
const Missions::Mission* Missions::mission(int index) const {
    return index >= 0 && index < missionsCount() ? &mMissions[uint32_t(index)] : nullptr;
}

// Defines a getter that reads one field by index as an int and gives the fallback outside the
// list. For the hero card type that is Hero::numTypes, the same value an empty slot has.
#define KIV_MISSION_GETTER(Name, field, fallback)                                                            \
    int Missions::Name(int index) const {                                                                    \
        const Mission* found = mission(index);                                                               \
        return found ? int(found->field) : (fallback);                                                       \
    }
KIV_MISSION_GETTER(getMissionCounter, counter, 0)
KIV_MISSION_GETTER(getMissionOldCounter, oldCounter, 0)
KIV_MISSION_GETTER(getMissionOptionalTarget, optionalTarget, 0)
KIV_MISSION_GETTER(getMissionRequired, required, 0)
KIV_MISSION_GETTER(getMissionRewardCrystals, rewardCrystals, 0)
KIV_MISSION_GETTER(getMissionRewardHeroCardsCount, rewardHeroCardsCount, 0)
KIV_MISSION_GETTER(getMissionRewardHeroCardsType, rewardHeroCardsType, Hero::numTypes)
KIV_MISSION_GETTER(getMissionState, state, 0)
KIV_MISSION_GETTER(getMissionType, type, 0)
#undef KIV_MISSION_GETTER

int Missions::getMissionUpdateCounter(int index) const {
    // Whole seconds left, a started second counting as one.
    const Mission* found = mission(index);
    // 0.2 seconds give 1, 12.0 give 12 and -0.02 give 0. The clamp comes before the cast, since
    // converting a double outside the int range is undefined.
    return found ? int(std::clamp(std::ceil(found->updateCounter), double(INT_MIN), double(INT_MAX))) : 0;
}

bool Missions::isNewMission(int index) const {
    const Mission* found = mission(index);
    return found && found->isNew;
}

// An unhandled level is reported and gives an empty string. The name is also the level's key in
// the "missions" config.
const char* Missions::getLevelName(int level) {
    const char* name = ms::missionLevelKey(level);
    KIV_REPORT_MSG(*name, "unhandled level");
    return name;
}

int Missions::getUpdateTime(int level) {
    const plist::Elem attr = config::get(config::getIndexByName("missions"))
                                 .getElement(getLevelName(level))
                                 .getElement("update_time");
    KIV_REPORT(attr.isValid());
    // A missing or empty time falls back to a day, and a negative one is raised to 0, so reset()
    // never starts a countdown below zero.
    const char* text = attr.getString("");
    return int(std::clamp<int64_t>(game_tools::parseConfigTimeStr(*text ? text : "24h"), 0, INT_MAX));
}

} // namespace gameAPI

// The values scripts name as fields of Missions.
namespace {
// Scripts compare getMissionState() and getMissionType() with these, so a new state or type needs
// an entry here before scripts can name it.
constexpr luaKiv::EnumEntry kMissionScriptConstants[] = {
    {"Missions", "msInactive", gameAPI::missions::msInactive},
    {"Missions", "msActive", gameAPI::missions::msActive},
    {"Missions", "msComplete", gameAPI::missions::msComplete},
    {"Missions", "dmAttackAlienBase", gameAPI::missions::dmAttackAlienBase},
    {"Missions", "dmDestroyAlienBase", gameAPI::missions::dmDestroyAlienBase},
    {"Missions", "dmStealTitan", gameAPI::missions::dmStealTitan},
    {"Missions", "dmStealEnergy", gameAPI::missions::dmStealEnergy},
    {"Missions", "dmCollectTitan", gameAPI::missions::dmCollectTitan},
    {"Missions", "dmCollectEnergy", gameAPI::missions::dmCollectEnergy},
    {"Missions", "dmWarGamesPositionUpperOrEqual", gameAPI::missions::dmWarGamesPositionUpperOrEqual},
    {"Missions", "dmDuelVictory", gameAPI::missions::dmDuelVictory},
    {"Missions", "dmDuelParticipate", gameAPI::missions::dmDuelParticipate},
    {"Missions", "dmAnyBuildingBuildOrUpgrade", gameAPI::missions::dmAnyBuildingBuildOrUpgrade},
    {"Missions", "dmTypes", gameAPI::missions::dmTypes},
};
} // namespace
KIV_LUA_ENUMS(kMissionScriptConstants);
