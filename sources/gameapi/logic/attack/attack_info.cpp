// The attack state's life cycle: loading, statuses, timers, engine events and the finish request.
#include "sources/gameapi/logic/attack/attack_info.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/math/random.h"
#include "native/core/object_handles.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "proto/profile_data.pb.h"
#include "proto/pvp_match.pb.h"
#include "sources/gameapi/logic/attack/attack_modules.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/revenge/revenge.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/config_time.h"
#include "sources/gameapi/protocol/rules/heroes_rules.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"
#include "sources/gameplay/game.h"

#include <algorithm>
#include <cmath>
#include <string>

extern "C" {
#include <lua.h>
}

namespace gameAPI {

// The log keeps its own copies of these limits because attack_info.h includes attack_log.h and not
// the reverse. This check stops the build when one side changes alone. The spawn armies, for
// example, are the four army types plus one army for each star port.
static_assert(AttackLog::kReplaySpawnArmies == AttackInfo::numArmyTypes + AttackInfo::kMaxStarPorts &&
                  AttackLog::kReplayGridCells == AttackInfo::kMaxArmyUnits &&
                  AttackLog::kReplayGridCells == AttackInfo::kMaxArmyTechUses &&
                  AttackLog::kReplayHeroes == heroes::numTypes * HeroesInventory::kMaxLoadedHeroesPerType,
              "a replay frame plays no more than every spawn a recording holds");

namespace pd = game_logic::profile_data;

namespace {

// Reads one duration from the "attack" config section. A missing section is reported and gives 0,
// while a missing key is left to the time parser.
int attackConfigSeconds(const char* key) {
    const plist::Elem attack = config::get(config::getIndexByName("attack"));
    if (!KIV_REPORT_MSG(attack.isValid(), "attr.isValid()")) return 0;
    const plist::Elem time = attack.getElement(key);
    return game_tools::parseConfigTimeStr(time.isValid() ? time.getString("") : "");
}

// The text a global script function returns: a string, or a number as its text. False when it
// fails or returns anything else.
bool scriptText(const char* function, std::string* out) {
    lua_State* L = luaKiv::getLuaState();
    if (!L) return false;
    struct Read {
        std::string* out;
        bool ok = false;
    } read{out};
    luaKiv::ScriptCall call;
    call.function = function;
    call.numResults = 1;
    // Converted inside the call's frame (a number's text is made there), copied before the stack goes.
    call.readResult = [](lua_State* S, void* what) {
        auto& into = *static_cast<Read*>(what);
        into.ok = false;
        // The type is checked first because lua_tolstring returns null for nil, tables and
        // booleans, and rewrites a number in its stack slot as a string.
        if (lua_type(S, -1) != LUA_TSTRING && lua_type(S, -1) != LUA_TNUMBER) return;
        size_t length = 0;
        const char* text = lua_tolstring(S, -1, &length);
        into.out->assign(text ? text : "", text ? length : 0);
        into.ok = text != nullptr;
    };
    call.result = &read;
    // Both parts are needed: the call can succeed and still return a value the reader refused.
    return luaKiv::runScriptCall(L, call) == 0 && read.ok;
}

// Whole seconds with the fraction dropped, so 59.9 gives 59. The clamp matters because converting
// a float outside the int range is undefined in C++.
int toSeconds(float value) {
    return attack_log::truncClamped(value, INT32_MIN, INT32_MAX);
}

// Whether the league-round unlock is in its tutorial state. Such a battle does not end when its
// time runs out, and startBattle reports the end of loading for it even with the timer disabled.
bool inTutorialRound() {
    constexpr int kTutorialState = 2;
    return Unlocks::getCurrentUnlocks()->getState(Unlocks::LEAGUE_ROUND) == kTutorialState;
}

} // namespace

AttackInfo::AttackInfo(StarBase* starBase)
    : StarBaseModule(starBase), mAttackerHeroes(starBase), mAttackerAdvisor(starBase),
      mAttackerInventory(starBase), mAttackerArtifacts(starBase), mAttackerCorporation(starBase) {
    KIV_ASSERT(starBase);
    // Room for a usual battle without regrowth; the real limit is kMaxSpawnedUnits.
    mSpawnedUnits.reserve(128);
    luaKiv::attachObject(this);
}

// The status tells which listeners may still be registered, so a new wait on an engine event needs
// its own branch here. Otherwise the event system would keep a pointer to a destroyed object.
AttackInfo::~AttackInfo() {
    luaKiv::detachObject(this);
    if (mStatus == sGoingToBattle) {
        // goToBattle announced the start of loading, and startBattle will no longer announce its
        // end.
        if (mStarBase && mStarBase->getEventHandler()) mStarBase->getEventHandler()->onLoadingAttackFinish();
        event::unregisterListener(kEventAttackStarted, this);
        event::unregisterListener(kEventResourcesLoaded, this);
    } else if (mStatus == sFinishing) {
        event::unregisterListener(kEventAttackFinished, this);
    }
}

bool AttackInfo::isModeReplay() const {
    return mStarBase && mStarBase->getMode() == StarBase::modeReplay;
}

bool AttackInfo::isModeAttack() const {
    return mStarBase && mStarBase->getMode() == StarBase::modeAttack;
}

// An attack with its timer disabled and no tutorial heroes leaves no recording.
bool AttackInfo::recordsBattle() const {
    return isModeReplay() || (isModeAttack() && (mTimerEnabled || mAttackerHeroes.isTutorial()));
}

bool AttackInfo::holdsForRecord() const {
    return mStatus >= sInited && mStatus < sFinished && recordsBattle();
}

int AttackInfo::getInfo_battleTime() {
    return attackConfigSeconds("battle_time");
}

int AttackInfo::getInfo_previewTime() {
    return attackConfigSeconds("preview_time");
}

int AttackInfo::getInfo_MercenrariesCooldownTime() {
    return attackConfigSeconds("mercenaries_cooldown");
}

// Shared by attack and replay. The order matters: star ports come before the attacker's own units,
// which name their port by uid. A false return leaves the object partly filled, and the callers
// then do not advance the status.
bool AttackInfo::loadAttackData(const pd::AttackModeData& data) {
    if (!KIV_ASSERT_MSG(mStarBase, "info && mStarBase")) return false;
    if (!mAttackerInfo.load(data.player_info())) return false;
    // The wire value is unsigned. Capping it first keeps a value such as 4000000000 from turning
    // negative; it becomes 2147483647.
    mHQLevel = int(std::min<uint32_t>(data.attacker_hq_level(), INT32_MAX));
    mMinesLootPercent = int(std::min<uint32_t>(data.grab_resource_percent().mines_percent(), INT32_MAX));
    mStoragesLootPercent =
        int(std::min<uint32_t>(data.grab_resource_percent().storages_percent(), INT32_MAX));
    const int64_t now = GSProtocol::getServerTimeCurrent();
    for (const pd::AttackStarPortData& port : data.star_ports()) {
        // mArmiesByStarport has exactly kMaxStarPorts entries, so ports beyond that are reported
        // and left out.
        if (!KIV_REPORT_MSG(int(mStarports.size()) < kMaxStarPorts, "mStarports.canAdd()")) break;
        // Stored as seconds left from the current server time, which update then counts down. A
        // port without a ready time starts at 0.
        const int64_t left =
            port.has_ready_time()
                ? profile::mercenariesCooldownLeft(port, now, getInfo_MercenrariesCooldownTime())
                : 0;
        mStarports.push_back({int(std::min<uint32_t>(port.star_port_uid(), INT32_MAX)),
                              int(std::min<uint32_t>(port.units_capacity(), INT32_MAX)), float(left)});
    }
    auto level = [](uint32_t value) { return int(std::min<uint32_t>(value, INT32_MAX)); };
    for (const auto& unit : data.units()) {
        // The server names a port by uid, the armies by index; -1 means the group belongs to no
        // port.
        const int port = unit.has_star_port_uid() ? findStarPortIndex(level(unit.star_port_uid())) : -1;
        if (!addUnitGroup(atOwn, units::typeFromProto(unit.type()), level(unit.level()), level(unit.count()),
                          port))
            return false;
    }
    // Runs once the ports and their units are in; the caller has already set mAllowEmptyStarport.
    chooseStartPort();
    const struct {
        int army;
        const google::protobuf::RepeatedPtrField<game_logic::units::UnitAttack>* units;
    } others[] = {{atReinf, &data.reinforcements()},
                  {atDailyUnits, &data.daily_units()},
                  {atMerc, &data.mercenaries()}};
    for (const auto& other : others)
        for (const auto& unit : *other.units) {
            // The break leaves only this army's loop, so a full reinforcement army does not keep
            // the daily units or mercenaries from loading.
            if (isArmyFull(other.army)) { // the rest is not read
                tellArmyFull(other.army, &mArmyFill[other.army]);
                break;
            }
            if (!addUnitGroup(other.army, units::typeFromProto(unit.type()), level(unit.level()),
                              level(unit.count()), -1))
                return false;
        }
    mTechsValid = true;
    for (const auto& tech : data.technologies()) {
        if (isTechFull(atOwn)) { // the rest is not read
            tellTechFull(atOwn, &mTechFill[atOwn]);
            break;
        }
        // Technologies from the server go to the attacker's own army only. A refused group fails
        // the whole load.
        if (!addTechGroup(atOwn, techs::typeFromProto(tech.type()), level(tech.level()), level(tech.count())))
            return false;
    }
    for (const auto& record : data.heroes()) {
        // A hero record that does not load is skipped, unlike a refused unit or technology group,
        // which ends the load.
        if (!mAttackerHeroes.loadHero(&record, true) || mAttackerHeroes.getHeroesCount() == 0) continue;
        // The hero just loaded is taken to be the last in the inventory, hence the index count -
        // 1.
        const int type = mAttackerHeroes.getHeroByID(mAttackerHeroes.getHeroesCount() - 1)->getType();
        if (type < 0 || type >= Hero::numTypes) continue;
        // The count is taken afresh after each record: two heroes of one type set it to 1 and then
        // to 2, so nothing is added twice.
        mAvailableHeroes[type] = mAttackerHeroes.getHeroesCountByType(type);
        mHeroCounters[type].total = mAvailableHeroes[type];
    }
    if (data.has_premium_adviser()) {
        mAttackerAdvisor.load(data.premium_adviser());
        // Without an advisor the coefficient keeps its initial 1.0.
        mLootCoefficient = float(mAttackerAdvisor.getLootCoeff());
    }
    if (data.has_corporation_info()) mAttackerCorporation.load(data.corporation_info());
    mAttackerInventory.load(&data.player_modules()); // the default record when absent
    mAttackerArtifacts.load(data.player_modules());
    // The index is the number of stars, from 0 to 3.
    for (int stars = 0; stars < 4; ++stars) {
        mTrophiesByStars[stars] = profile::valueForStars(data.trophies_by_stars(), stars);
        mWarPointsByStars[stars] = profile::valueForStars(data.war_points_by_stars(), stars);
    }
    // An absent start or end time becomes 0, which makes startBattle use the configured battle
    // time instead of this window.
    mTimerFrom = data.has_battle_start_time() ? level(data.battle_start_time()) : 0;
    mTimerTo = data.has_battle_end_time() ? level(data.battle_end_time()) : 0;
    // Absent flags do not all default to false: a next target and the timer are assumed, ignoring
    // the loot coefficient is not.
    mHasNext = data.has_has_next() ? data.has_next() : true;
    mIgnoreResourceLootCoef = data.has_ignore_resource_loot_coef() && data.ignore_resource_loot_coef();
    mTimerEnabled = data.has_timer_enabled() ? data.timer_enabled() : true;
    return true;
}

bool AttackInfo::initAttack(const pd::AttackModeData& data) {
    if (!KIV_ASSERT(mStarBase && mStarBase->getMode() == StarBase::modeAttack)) return false;
    // Known before loading, so the default start port follows it.
    mAllowEmptyStarport =
        (data.has_allow_empty_star_ports() && data.allow_empty_star_ports()) || data.heroes_size() > 0;
    // The status advances only after both the data and the recorder are ready, so isValid stays
    // false on a fresh object whose start-up failed.
    if (!loadAttackData(data) || !mAttackLog.initRecorder()) return false;
    if (data.has_query_session()) mQuerySession.assignTruncated(data.query_session().c_str());
    if (data.has_can_search_other()) mCanSearchOther = data.can_search_other();
    mStatus = sInited;
    markLoaded();
    return true;
}

// Loads the same attacker data as a real attack, then opens the log for playing. Empty star ports
// are accepted whatever the data says.
bool AttackInfo::initReplay(const pd::AttackModeData& data, const char* logData, int logSize) {
    if (!KIV_ASSERT(mStarBase && mStarBase->getMode() == StarBase::modeReplay)) return false;
    mAllowEmptyStarport = true;
    if (!loadAttackData(data)) return false;
    // A missing or empty log is reported and refused before the player is asked to read it.
    if (!KIV_REPORT(logData && logSize > 0) || !mAttackLog.initPlayer(logData, logSize)) return false;
    mStatus = sInited;
    markLoaded();
    return true;
}

// Sets any status below numStatuses without checking the order of steps; startPreview, goToBattle,
// startBattle and finishBattle do that themselves. Setting the current status again returns false
// and sends no event.
bool AttackInfo::setStatus(int status) {
    if (!KIV_ASSERT(status < numStatuses)) return false;
    if (status == mStatus) return false;
    // Stored before the event goes out, so listeners that ask for the status see the new one.
    mStatus = status;
    event::send(kEventAttackStatusChanged, nullptr);
    if (mStarBase) mStarBase->setCurrentDeviceBGMode();
    return true;
}

float AttackInfo::getTimerSeconds() const {
    return float(toSeconds(mTimeLeft));
}

// The log and the handler get the time clamped at zero, while mTimeLeft keeps the raw value, which
// may be slightly negative. The handler hears of whole seconds only: going from 30.2 to 30.1 is
// silent, from 30.1 to 29.9 reports 29. Since the handler may release the star base, callers must
// check their BaseWatch before touching members again.
void AttackInfo::setTimer(float seconds) {
    mAttackLog.setTimeLeft(std::max(0.0f, seconds));
    const float old = mTimeLeft;
    mTimeLeft = seconds;
    if (toSeconds(old) != toSeconds(seconds) && mStarBase && mStarBase->getEventHandler())
        mStarBase->getEventHandler()->onBattleTimerSecondsChanged(std::max(0.0f, float(toSeconds(seconds))));
}

// The steps scripts call report a wrong status without stopping the program.
bool AttackInfo::startPreview() {
    if (!KIV_REPORT(mStatus == sInited)) return false;
    // Loot is prepared while the status is still sInited, so whoever reacts to the preview finds
    // the amounts in place.
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        const StarBase::BuildingList* list = mStarBase->getBuildings(type);
        if (!list) continue;
        for (Building* building : *list)
            building->prepareLoot();
    }
    setStatus(sPreview);
    setTimer(float(getInfo_previewTime()));
    return true;
}

// A replay enters the battle at once. An attack waits for two events handled in onEvent: first the
// resources are loaded, then the server confirms the start.
bool AttackInfo::goToBattle() {
    if (!KIV_REPORT(mStatus == sPreview)) return false;
    setStatus(sGoingToBattle);
    if (isModeReplay()) return startBattle();
    if (!isModeAttack()) return true;
    // Both flags are cleared so that nothing left from an earlier wait can start the battle early.
    mStartConfirmed = false;
    mResourcesReady = false;
    // Registered before the handler is called, so an event sent from inside that call is not
    // missed.
    event::registerListener(kEventResourcesLoaded, this);
    if (mStarBase->getEventHandler()) mStarBase->getEventHandler()->onLoadingAttackStart();
    return true;
}

void AttackInfo::onEvent(uint8_t eventId, void* data) {
    if (eventId == kEventAttackStarted) {
        event::unregisterListener(kEventAttackStarted, this);
        mStartConfirmed = true;
    } else if (eventId == kEventResourcesLoaded) {
        event::unregisterListener(kEventResourcesLoaded, this);
        // A null payload means the resources loaded; with any other payload the attack is not
        // requested.
        mResourcesReady = data == nullptr;
        // -1 tells the server that no star port is selected.
        const int uid = mSelectedStarPortIndex >= 0 ? getStarPortUID(mSelectedStarPortIndex) : -1;
        // Listening begins before the request, so a confirmation that arrives during the call
        // still counts.
        event::registerListener(kEventAttackStarted, this);
        if (mResourcesReady && !profile::requestAttackStart(uid)) {
            // The request did not go out, so no confirmation will come: the listener is withdrawn
            // and the failure announced.
            event::unregisterListener(kEventAttackStarted, this);
            event::send(kEventAttackFailure, nullptr);
        }
    } else if (eventId == kEventAttackFinished) {
        event::unregisterListener(kEventAttackFinished, this);
        if (KIV_REPORT(mStatus == sFinishing)) {
            // The match is loaded before the status changes, so a listener reacting to sFinished
            // can already read it.
            loadMatch(static_cast<const GSProtocol::Response*>(data));
            setStatus(sFinished);
        }
    }
    // Runs after each of the events, but passes only when both flags are set. They are cleared
    // before startBattle, so an event sent from within it cannot start the battle twice.
    if (mStartConfirmed && mResourcesReady) {
        mStartConfirmed = false;
        mResourcesReady = false;
        startBattle();
    }
}

// The finish answer's match; an answer without one, or one that does not parse, keeps the match
// log as it was.
void AttackInfo::loadMatch(const GSProtocol::Response* response) {
    if (!response || !response->data) return;
    game_logic::pvp_match::PVPMatch match;
    // Protobuf takes sizes as int, so a larger size is refused before parsing. The match is parsed
    // into a local message, and mMatchLog is touched only on success.
    if (response->dataSize > uint32_t(INT32_MAX) ||
        !answer_door::parse(match, response->data, response->dataSize)) {
        KIV_LOG_WARNING("The attack finish answer holds no match\n");
        return;
    }
    mMatchLog.load(match);
}

// The last step before fighting: counts the buildings, starts the timer, seeds the random sequence
// and opens the log. The status becomes sBattle only at the end, so a false return leaves it at
// sGoingToBattle.
bool AttackInfo::startBattle() {
    if (!KIV_ASSERT(mStatus == sGoingToBattle)) return false;
    // Unit ids start at kFirstUnitId: id 10003 is entry 3 of the spawned units.
    mBaseObjectIdOffset = kFirstUnitId;
    // Counts the buildings that matter for the destroyed percent; those ignored there must stay
    // out of the total too.
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        const StarBase::BuildingList* list = mStarBase->getBuildings(type);
        if (!list) continue;
        for (const Building* building : *list)
            if (!building->isIgnoredInDestroyPercent()) ++mNumCountedBuildings;
    }
    const bool heroesTutorial = mAttackerHeroes.isTutorial();
    // An attack with its timer disabled gets this call only when it is a revenge or a tutorial.
    if (isModeAttack() &&
        (mTimerEnabled || profile::isRevengeAttack() || inTutorialRound() || heroesTutorial) &&
        mStarBase->getEventHandler()) {
        // The handler may release the base: no battle starts on it then.
        const luaKiv::CallScope hold;
        const profile::BaseWatch watch;
        mStarBase->getEventHandler()->onLoadingAttackFinish();
        if (!watch.holds()) return false;
    }
    // The server's window is used only when both ends are positive and in order: from 100 to 280
    // gives 180 seconds. Otherwise the configured battle time applies.
    const int limit = mTimerFrom > 0 && mTimerTo > 0 && mTimerFrom < mTimerTo ? mTimerTo - mTimerFrom
                                                                              : getInfo_battleTime();
    // Kept because mTimeLeft soon changes; finishBattle needs the starting value to work out how
    // long the battle lasted.
    mBattleTimeLimit = limit;
    // The timer's handler may release the base: no battle starts on it then.
    const profile::BaseWatch watch;
    setTimer(float(limit));
    if (!watch.holds()) return false;
    // Every battle's logic draws the same sequence, whatever was drawn for effects before; the
    // seed is written nowhere, since a replay takes each decision from its record.
    math::logicRandom().seed(math::kBattleSeed);
    // The battle's timer ticks with the star base's queue, whose steps gather a second: they
    // count from the battle's start, not from whenever the queue began gathering before it.
    vary::restartStep(profile::kGameAPIVaryQueue);
    if (isModeAttack()) {
        // The timer was set above, so the record starts with the battle's full limit in whole
        // seconds.
        if (recordsBattle()) mAttackLog.startRecord(int(getTimerSeconds()));
    } else if (isModeReplay()) {
        if (!mAttackLog.startReplay(int(getTimerSeconds()))) return false;
        // From here the log's clock decides the time, replacing the limit set above.
        setTimer(mAttackLog.getTimeLeft());
        if (!watch.holds()) return false;
    }
    // Last on purpose: inBattle becomes true here, and by then the log must be ready to take or
    // give records.
    setStatus(sBattle);
    return true;
}

// One step of dt seconds: it ends a battle whose log closed, moves the preview or battle timer and
// lowers the mercenary cooldowns.
void AttackInfo::update(float dt) {
    // The timer's and the battle's handlers may release the base: the step stops there.
    const profile::BaseWatch watch;
    // A battle whose log closed ends where the log ends, at the step that checks the time, as
    // when its time runs out and whatever its timers.
    if (mStatus == sBattle && mAttackLog.isClosed()) {
        finishBattle("time_out");
        if (!watch.holds()) return;
    }
    // With the timer disabled the star-port cooldowns below do not run either.
    if (!mTimerEnabled) return;
    if (mStatus == sPreview) {
        setTimer(mTimeLeft - dt);
        if (!watch.holds()) return;
        // A corporation-war attack is not sent into battle by the preview timer.
        if (mTimeLeft <= 0.0f && !CorporateWars::isCorpWarAttack()) {
            // The subtraction usually overshoots, for example 0.01 - 0.03 = -0.02, so the timer is
            // put back to exactly zero.
            setTimer(0.0f);
            if (!watch.holds()) return;
            goToBattle();
            if (!watch.holds()) return;
        }
    } else if (mStatus == sBattle) {
        // A replay takes its time from the log and ignores dt, which keeps the timer in step with
        // the recorded events.
        setTimer(isModeReplay() ? mAttackLog.getTimeLeft() : mTimeLeft - dt);
        if (!watch.holds()) return;
        // The league-round and revenge tutorials let the battle go on after the time is up.
        if (mTimeLeft <= 0.0f && !inTutorialRound() && !Revenge::isTutorial()) {
            setTimer(0.0f);
            if (!watch.holds()) return;
            // Running out of time does not end a replay here; the closed-log check at the top of
            // the step can.
            if (!isModeReplay()) finishBattle("time_out");
            if (!watch.holds()) return;
        }
    }
    // A remainder of a thousandth of a second or less counts as over; larger ones fall by dt and
    // stop at zero.
    for (StarPortInfo& port : mStarports)
        if (port.mercenariesCooldown > 0.001f)
            port.mercenariesCooldown = std::max(0.0f, port.mercenariesCooldown - dt);
}

// Works only from sBattle, so a second call in the same battle returns false and sends no second
// request.
bool AttackInfo::finishBattle(const char* reason) {
    if (mStatus != sBattle) return false;
    // The log is finished while the status is still sBattle, before listeners hear of sFinishing.
    if (mAttackLog.getMode() == AttackLog::modeRecorder)
        mAttackLog.finishRecord();
    else if (mAttackLog.getMode() == AttackLog::modePlayer && mAttackLog.getStatus() == AttackLog::sPlaying)
        mAttackLog.finishReplay();
    setStatus(sFinishing);
    // Counted from the limit the timer started with, so a shorter window that ran out reports
    // its own length.
    const int limit = mBattleTimeLimit;
    const int seconds = int(getTimerSeconds());
    // With a limit of 180 and 42.7 seconds left, 42 is read and the battle lasted 138. The clamp
    // keeps the result between 0 and the limit even when the timer is outside that range. This
    // must come before the timer is set to zero below, or every battle would report its full
    // length.
    mBattleTime = std::clamp(limit - seconds, 0, std::max(0, limit));
    const profile::BaseWatch watch; // the timer's handler may release the base
    setTimer(0.0f);
    if (!watch.holds()) return false;
    if (isModeAttack()) {
        std::string stats, saved;
        // Both texts are optional: if the script function fails or returns another type, null is
        // passed on and the attack still finishes.
        const bool hasStats = scriptText("getBattleAnalyticsString", &stats);
        const bool hasSaved = scriptText("getBattleAliveUnitsString", &saved);
        // Registered before the request for the same reason as in goToBattle. onEvent then loads
        // the match and sets sFinished.
        event::registerListener(kEventAttackFinished, this);
        if (!profile::requestAttackFinish(mSuka, hasStats ? stats.c_str() : nullptr,
                                          hasSaved ? saved.c_str() : nullptr, reason, mBattleTime)) {
            // No answer will come to a request that was not sent, so the listener is removed; the
            // status stays sFinishing.
            event::unregisterListener(kEventAttackFinished, this);
            return false;
        }
    } else if (isModeReplay()) {
        // A replay has no result to send, so it finishes at once and the game speed is set to 1.
        setStatus(sFinished);
        game::setGameSpeed(1);
    }
    return true;
}

} // namespace gameAPI
