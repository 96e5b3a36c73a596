/*
 * Loads the attacker's details and match records into the object, and the timing, result and
 * trophy steps into static members that outlive it. load fills those statics from the profile and
 * the revenge config; the other functions then change them directly, with server time as the clock
 * for the finish time. A successful load therefore replaces the state that all Revenge objects
 * see.
 */
#include "sources/gameapi/logic/revenge/revenge.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/matchlogs/match_log.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>

namespace gameAPI {

namespace {

// Caps an unsigned record value so that it cannot turn negative as an int: 3000000000 becomes
// 2147483647.
int revengeInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

// The seconds of a duration entry of the revenge config; false when the entry is missing.
bool configDuration(const char* key, const char* defaultText, int* seconds) {
    const plist::Elem entry = config::get(config::getIndexByName("revenge")).getElement(key);
    // A missing entry leaves *seconds alone, so the duration in force before the load stays;
    // defaultText serves only an entry that exists.
    if (!entry.isValid()) return false;
    *seconds = game_tools::parseConfigTimeStr(entry.getString(defaultText));
    return true;
}

// A match record of the revenge: kept even when it does not load, as an invalid log.
std::unique_ptr<MatchLog> loadMatch(const game_logic::pvp_match::PVPMatch& match) {
    auto log = std::make_unique<MatchLog>();
    log->load(match);
    return log;
}

} // namespace

Revenge::Revenge(StarBase* starBase) : StarBaseModule(starBase) {
    KIV_REPORT_MSG(mStarBase, "mStarBase");
    luaKiv::attachObject(&mAttackPlayerRating);
}

Revenge::~Revenge() {
    luaKiv::detachObject(&mAttackPlayerRating);
}

bool Revenge::load(const game_logic::profile_data::ProfileData* profile) {
    if (!mStarBase || !profile) {
        KIV_LOG_ERROR("load failed, mStarBase = null or ProfileData isn't contain Revenge!\n");
        return false;
    }
    if (!profile->has_revenge()) {
        KIV_LOG_INFO("can't load: ProfileData isn't contain Revenge!\n");
        return false;
    }
    // Every refusal comes before the first write, so a false return keeps the state of an earlier
    // load.
    const int state = Unlocks::getCurrentUnlocks()->getState(Unlocks::REVENGE);
    if (isUnlockStateLocked(state)) {
        KIV_LOG_INFO("Revenge loked, skip revenge loading.\n");
        return false;
    }
    const game_logic::profile_data::Revenge& revenge = profile->revenge();
    markLoaded();
    msIsActive = revenge.is_active();
    msIsTutorial = state == kUnlockStateTutorial;
    msFinishTime = int64_t(revenge.finish_time());
    if (!configDuration("revenge_duration", "1s", &msDuration))
        KIV_LOG_ERROR("can't get 'config:Attack:revenge_duration'!\n");
    if (!configDuration("revenge_duration_bonus", "0s", &msDurationBonus))
        KIV_LOG_ERROR("can't get 'config:Attack:revenge_duration_bonus'!\n");
    // A shorter list leaves the later steps at their present values: with two entries, result 3
    // still gives what msTrophies[2] held.
    for (int i = 0; i < kNumTrophies && i < revenge.available_trophies_size(); ++i)
        msTrophies[i] = revengeInt(revenge.available_trophies(i));
    msCurrentResult = revengeInt(revenge.current_result());
    const std::string& name = revenge.attack_player_name();
    assignPlayerName(mAttackPlayerName, name.c_str(), uint32_t(std::min<size_t>(name.size(), UINT32_MAX)));
    if (revenge.has_attack_player_rating_info() &&
        !mAttackPlayerRating.load(&revenge.attack_player_rating_info()))
        KIV_LOG_ERROR("Can't load attack_player_rating_info!\n");
    mAttackPlayerLevel = revengeInt(revenge.attack_player_level());
    mBestMatchLog = revenge.has_best_match() ? loadMatch(revenge.best_match()) : nullptr;
    mHasBeenAttackedMatchLog = nullptr;
    if (revenge.has_attack_match()) {
        mHasBeenAttackedMatchLog = loadMatch(revenge.attack_match());
        mNumNewLogs = revengeInt(revenge.attack_match_value());
    }
    return true;
}

// Results count from 1 and the array from 0: with the default steps, 1 gives 5, 2 gives 10 and 3
// gives 30. The range check matters even for the stored result, because load caps that only to the
// int range.
int Revenge::getAvaibleTrophies(int result) {
    if (result == 0) return 0;
    if (result < 1 || result > kNumTrophies) {
        KIV_LOG_ERROR("wrong value = %d, det to 0\n", result);
        return 0;
    }
    return msTrophies[result - 1];
}

void Revenge::updateCurrentResult(int result) {
    if (result < 0 || result > kNumTrophies) {
        KIV_LOG_ERROR("wrong value = %d\n", result);
        return;
    }
    msCurrentResult = result;
}

// With a bonus of 600 and the time now at 1000, a finish at 1200 moves to 1800; one already past,
// at 900, moves to 1600, counted from now; one at 1600 or later stays and the call gives 0.
int Revenge::addBonusTime() {
    const int64_t now = GSProtocol::getServerTimeCurrent();
    const int64_t remaining = msFinishTime - now;
    if (remaining >= msDurationBonus) return 0;
    if (remaining >= 0)
        msFinishTime += msDurationBonus;
    else
        msFinishTime = now + msDurationBonus;
    return msDurationBonus;
}

void Revenge::abortRevenge() {
    msIsActive = false;
    msIsTutorial = false;
    msFinishTime = 0;
    // A result above 0 keeps its match ID after the abort, and msCurrentResult itself is not
    // cleared.
    if (msCurrentResult == 0) msCurrentMatchLogID.clear();
    KIV_LOG_INFO("Revenge has been aborted!\n");
}

void Revenge::saveCurrentMatchLogID(const char* id) {
    KIV_REPORT_MSG(id && *id, "id && *id");
    msCurrentMatchLogID.assignTruncated(id ? id : "");
}

// Repeats the initial values from the class definition, so a changed default must be changed in
// both places.
void Revenge::resetClassState() {
    msIsActive = false;
    msIsTutorial = false;
    msCurrentResult = 0;
    msFinishTime = 0;
    msDuration = 1;
    msDurationBonus = 0;
    msTrophies[0] = 5;
    msTrophies[1] = 10;
    msTrophies[2] = 30;
    msCurrentMatchLogID.clear();
}

} // namespace gameAPI
