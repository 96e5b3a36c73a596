/*
 * Keeps the player's achievement records from the server profile and pays out their stars. load
 * fills mInfos, and the per-record getters reach it by index through getInfo, so an index holds
 * only until the next load. The count of claimed stars is also the array index of the next star in
 * the config: getCompletePercent reads its target there, and claimReward pays that star and moves
 * the count on. Stars reach the game service at the end of load when a player is signed in there,
 * otherwise on the sign-in event.
 */
#include "sources/gameapi/logic/achievements/achievements.h"

#include "native/common/config.h"
#include "native/common/game_center.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/achievements_rules.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gameAPI {

namespace {

// The game service's identifiers of the achievements it knows.
const struct {
    // The achievement's key in the config and in the server's records.
    const char* key;
    // What game_center calls expect in place of the key.
    const char* id;
} kGameCenterIds[] = {
    {"destroy_dron_pods", "kiv_ach_dron_pods"},     {"destroy_hq", "kiv_ach_destroyhq"},
    {"destroy_multirockets", "kiv_ach_multirock"},  {"destroy_walls", "kiv_ach_destwalls"},
    {"earn_trophies", "kiv_ach_trophies0"},         {"garbage_remove", "kiv_ach_garbage00"},
    {"grab_energy", "kiv_ach_grabenerg"},           {"grab_titan", "kiv_ach_grabtitan"},
    {"league_level", "kiv_ach_leaguelvl"},          {"unit_open", "kiv_ach_unitopen0"},
    {"upgrade_corp_hq", "kiv_ach_upcorphq0"},       {"upgrade_hq", "kiv_ach_upgradehq"},
    {"upgrade_titan_storage", "kiv_ach_titanstor"}, {"win_battles", "kiv_ach_winbattle"},
    {"win_defense", "kiv_ach_windefens"},
};

plist::Elem achievementsConfig() {
    return config::get(config::getIndexByName("achievements"));
}

// forStar counts from 0, so the first star's reward is entry 0. A bad argument or a missing value
// is reported and reads as 0, which then pays nothing.
int starValue(const char* name, int forStar, const char* key) {
    if (!KIV_REPORT_MSG(name && *name && forStar >= 0, "name && *name && forStar >= 0")) return 0;
    // Only the end of the chain is tested: an unknown name, a star past the last one and a missing
    // key all take the same path.
    const plist::Elem attr =
        achievementsConfig().getElement(name).getElementAt(uint32_t(forStar)).getElement(key);
    if (!KIV_REPORT(attr.isValid())) return 0;
    return configInt(attr, 0);
}

// The server's counters are unsigned: 3000000000 would turn negative as an int, so it is held at
// 2147483647.
int clampToInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

} // namespace

Achievements::Achievements(StarBase* starBase) : StarBaseModule(starBase) {
    KIV_REPORT(mStarBase);
}

// load may have registered this object for a sign-in that never came; the event list must not keep
// a pointer to it.
Achievements::~Achievements() {
    event::unregisterListener(EVENT_GAME_CENTER_LOGGED_IN, this);
}

// Replaces the whole list, so it can run again on a fresh profile. Only a null profile fails; a
// record that can't be used is skipped and the rest still load.
bool Achievements::load(const game_logic::profile_data::ProfileData* profile) {
    if (!KIV_REPORT_MSG(profile, "info")) return false;
    mInfos.clear();
    // Bounded by the cap, so a huge count in the answer can't force a huge allocation: 15 records
    // reserve 15 places, 1000 reserve 256.
    mInfos.reserve(size_t(std::min(profile->achievements_size(), kMaxAchievements)));
    const plist::Elem config = achievementsConfig();
    for (int i = 0; i < profile->achievements_size(); ++i) {
        // The cap is given the number kept, not i, so skipped records take no place from later
        // ones.
        if (!readsRecord(i, profile->achievements_size(), int(mInfos.size()), kMaxAchievements, [](int rest) {
                KIV_LOG_WARNING("load(): %d achievements kept, %d further records passed over.\n",
                                kMaxAchievements, rest);
            }))
            break;
        const auto& record = profile->achievements(i);
        // A key without a config entry has neither targets nor rewards, so it is dropped silently.
        if (!config.getElement(record.name().c_str()).isValid()) continue;
        // The key goes back to the server by name: one the client cannot hold whole is left out.
        if (record.name().size() >= 32 || std::memchr(record.name().data(), 0, record.name().size())) {
            KIV_LOG_ERROR("load(): achievement key '%.31s...' is too long, skipped.\n",
                          record.name().c_str());
            continue;
        }
        Info& info = mInfos.emplace_back();
        // Nothing is cut here: the test above let through at most 31 characters without an
        // embedded zero.
        info.mName.assignTruncated(record.name().c_str());
        info.mNumStars = clampToInt(record.num_stars());
        info.mProgress = clampToInt(record.progress());
    }
    // Without a sign-in the report waits for the event. The check of getNumRegs keeps a second
    // load from registering the same listener twice.
    if (game_center::isLoggedIn())
        reportToGameCenter();
    else if (getNumRegs() == 0)
        event::registerListener(EVENT_GAME_CENTER_LOGGED_IN, this);
    markLoaded();
    return true;
}

// Works once: the listener is removed before reporting, and only a later load can register it
// again.
void Achievements::onEvent(uint8_t eventId, void*) {
    if (eventId != EVENT_GAME_CENTER_LOGGED_IN) return;
    event::unregisterListener(EVENT_GAME_CENTER_LOGGED_IN, this);
    reportToGameCenter();
}

// One claimed star counts as the whole achievement in the game service, so progress goes straight
// to 100. Entries already at 90 or more are left alone, which makes repeated calls cheap: 0
// becomes 100, 95 stays.
void Achievements::reportToGameCenter() {
    if (!game_center::isLoggedIn() || !mStarBase || mStarBase->getMode() != StarBase::modeOwn) return;
    for (const Info& info : mInfos) {
        if (info.mNumStars < 1) continue;
        const char* id = getGameCenterId(info.mName.c_str());
        if (id && game_center::getAchievementProgress(id) < 90.0)
            game_center::setAchievementProgress(id, 100.0);
    }
}

// A negative index quietly gives null, while one past the end is also reported. The pointer lasts
// until the next load, which clears the vector.
const Achievements::Info* Achievements::getInfo(int index) const {
    if (index < 0 || !KIV_REPORT_MSG(index < getNum(), "index < mNumInfos")) return nullptr;
    return &mInfos[size_t(index)];
}

const char* Achievements::getName(int index) const {
    const Info* info = getInfo(index);
    return info ? info->mName.c_str() : "";
}

int Achievements::getNumStars(int index) const {
    const Info* info = getInfo(index);
    return info ? info->mNumStars : 0;
}

int Achievements::getProgress(int index) const {
    const Info* info = getInfo(index);
    return info ? info->mProgress : 0;
}

// With 1 star claimed this reads entry 1, the second star's target. After the last star there is
// no entry, so the result is 0 and canClaimReward refuses.
int Achievements::getCompletePercent(int index) const {
    const Info* info = getInfo(index);
    if (!info) return 0;
    const plist::Elem target = achievementsConfig()
                                   .getElement(info->mName.c_str())
                                   .getElementAt(uint32_t(info->mNumStars))
                                   .getElement("target");
    if (!target.isValid()) return 0;
    return achievements::completePercent(uint32_t(info->mProgress), configInt(target, 0));
}

bool Achievements::canClaimReward(int index) const {
    if (!mStarBase || !mStarBase->canChange()) return false;
    const Info* info = getInfo(index);
    if (!info || info->mNumStars >= int(achievements::kMaxStars)) return false;
    return getCompletePercent(index) >= 100;
}

// False can also mean that a payout handler released the base; the star is already counted then,
// but the server action is not queued.
bool Achievements::claimReward(int index) {
    if (!KIV_REPORT_MSG(canClaimReward(index), "canClaim")) return false;
    // The star is taken before the payouts, whose handlers may claim again (the next star, if
    // earned) or release the base (the claim stops there).
    const std::string name = mInfos[size_t(index)].mName.c_str();
    // star keeps the old count, which is the index of the reward to pay: with 1 star claimed,
    // entry 1 is paid and the count becomes 2. From here on the copied name is used, since a
    // handler could change mInfos.
    const int star = mInfos[size_t(index)].mNumStars++;
    const BaseObject::Watch watch(nullptr);
    mStarBase->addCrystals(getInfo_crystals(name.c_str(), star), "achievement complete");
    if (!watch.holds()) return false;
    mStarBase->addExp(getInfo_exp(name.c_str(), star));
    if (!watch.holds()) return false;
    protocol::starBaseAction(protocol::sbaAchievementClaimReward, {{"achievement_key", name.c_str()}});
    return true;
}

int Achievements::getInfo_crystals(const char* name, int forStar) {
    return starValue(name, forStar, "crystals");
}

int Achievements::getInfo_exp(const char* name, int forStar) {
    return starValue(name, forStar, "exp");
}

int Achievements::getInfo_target(const char* name, int forStar) {
    return starValue(name, forStar, "target");
}

// Keys missing from the table are normal, and reportToGameCenter skips them; only a null or empty
// key is reported.
const char* Achievements::getGameCenterId(const char* achiId) {
    if (!KIV_REPORT(achiId && *achiId)) return nullptr;
    for (const auto& row : kGameCenterIds)
        if (std::strcmp(row.key, achiId) == 0) return row.id;
    return nullptr;
}

} // namespace gameAPI
