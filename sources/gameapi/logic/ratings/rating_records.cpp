/*
 * Converts rating messages into plain structs and those structs into plist dictionaries. Each
 * record loads and writes its nested records through their own load() and toPlist(), so a profile
 * fills its logo, counters and season in one call. The helpers at the top keep values in range:
 * recordInt() for unsigned numbers and copyText() for texts while loading, plistTime() for times
 * while writing. A value that does not fit is cut and the load still returns true.
 * PlayerProfile::load() alone reaches outside its record, to the own player's rank.
 */
#include "sources/gameapi/logic/ratings/rating_records.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/common.pb.h"
#include "proto/ratings.pb.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/ratings_rules.h"

#include <algorithm>
#include <string>

namespace gameAPI {

namespace {

namespace rt = game_logic::ratings;

// Larger values stop at INT32_MAX instead of turning negative: 3000000000 gives 2147483647, where
// a plain cast would give -1294967296.
int recordInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

// A time as the plist's 32-bit integer: one past its range is cut to INT32_MAX, with a line.
int plistTime(int64_t time, const char* what) {
    // Compared as 64 bits before narrowing. A negative time becomes 0 without a log line, so -5
    // gives 0 and 1700000000 passes unchanged.
    if (time <= INT32_MAX) return int(std::max<int64_t>(time, 0));
    // int64_t may be long or long long depending on the platform, so the cast makes it match %lld.
    KIV_LOG_WARNING("season %s %lld is past the plist's range, given as %d\n", what, (long long)time,
                    INT32_MAX);
    return INT32_MAX;
}

// A text that does not fit is reported with the member's name and cut on a UTF-8 boundary.
template <uint32_t N> void copyText(SimpleString<N>& target, const std::string& text, const char* what) {
    // The size counts bytes, not characters, and must stay below N. For N = 4, three bytes pass
    // and four are reported. The report does not stop the copy.
    KIV_REPORT_MSG(text.size() < N, what);
    target.assignTruncated(text.c_str());
}

// The "currentRank" written here comes from the rating record and is separate from the "rank" that
// PlayerRatingsInfo::toPlist() puts in the outer dictionary.
void addRatingInfo(plist::Elem dict, const PlayerRank& rank) {
    plist::Elem info = dict.addDict("ratingInfo");
    info.addInt("currentRank", rank.rating().getRank());
    info.addBool("isGold", rank.rating().isNickGold());
    info.addInt("medals", rank.rating().getMedals());
}

} // namespace

// The times keep their full 64 bits here and are narrowed only in toPlist(). As in the other
// loads, message is read without a test, so it must not be null.
bool SeasonInfo::load(const rt::SeasonInfo* message) {
    reset();
    copyText(name, message->name(), "strlen(info->name().c_str()) < name.maxLength()");
    startTimestamp = message->start_timestamp();
    endTimestamp = message->end_timestamp();
    return true;
}

void SeasonInfo::toPlist(plist::Elem dict) const {
    dict.addString("name", name.c_str());
    // Each time is cut on its own, and the key passed along tells in the log which of the two was
    // out of range.
    dict.addInt("startTimestamp", plistTime(startTimestamp, "startTimestamp"));
    dict.addInt("endTimestamp", plistTime(endTimestamp, "endTimestamp"));
}

// Assigning a fresh logo clears the old numbers and colours before anything is read.
bool CorporationLogo::load(const game_logic::common::CorporationLogo* message) {
    *this = CorporationLogo();
    background = recordInt(message->background());
    foreground = recordInt(message->foreground());
    shape = recordInt(message->shape());
    copyText(backgroundColor, message->bg_color(), "logo.bg_color().length() < backgroundColor.maxLength()");
    copyText(foregroundColor, message->fg_color(), "logo.fg_color().length() < foregroundColor.maxLength()");
    copyText(shapeColor, message->shape_color(), "logo.shape_color().length() < shapeColor.maxLength()");
    return true;
}

void CorporationLogo::toPlist(plist::Elem dict) const {
    dict.addInt("background", background);
    dict.addInt("foreground", foreground);
    dict.addInt("shape", shape);
    dict.addString("backgroundColor", backgroundColor.c_str());
    dict.addString("foregroundColor", foregroundColor.c_str());
    dict.addString("shapeColor", shapeColor.c_str());
}

bool CorporationRatingInfo::load(const rt::CorporationRatingInfo* message) {
    *this = CorporationRatingInfo();
    copyText(corporationID, message->corporation_id(),
             "info->corporation_id().length() < corporationID.maxLength()");
    // This field is a SimpleString<4>, so a code has at most three bytes here. The player records
    // use SimpleString<8> for theirs.
    copyText(countryCode, message->country_code(), "len < SIZE");
    copyText(corporationName, message->corporation_name(),
             "info->corporation_name().length() < corporationName.maxLength()");
    medals = recordInt(message->medals());
    // Without a logo in the message the fresh one stays, with zeros and empty colours.
    if (message->has_logo()) logo.load(&message->logo());
    warWins = recordInt(message->war_wins());
    warWinsStreak = recordInt(message->war_wins_streak());
    level = recordInt(message->level());
    return true;
}

void CorporationRatingInfo::toPlist(plist::Elem dict) const {
    dict.addString("corporationID", corporationID.c_str());
    dict.addString("corporationName", corporationName.c_str());
    dict.addString("countryCode", countryCode.c_str());
    dict.addInt("medals", medals);
    // Written even when the message had no logo, so readers find the same keys in every entry.
    logo.toPlist(dict.addDict("logo"));
    dict.addInt("warWins", warWins);
    dict.addInt("warWinsStreak", warWinsStreak);
    dict.addInt("level", level);
}

// Serves the entries of a player list. A profile answer is another message type, and
// PlayerProfile::load() fills the same struct by itself.
bool PlayerRatingsInfo::load(const rt::PlayerRatingsInfo* message) {
    *this = PlayerRatingsInfo();
    copyText(playerID, message->player_id(), "info->player_id().length() < playerID.maxLength()");
    copyText(playerName, message->player_name(), "info->player_name().length() < playerName.maxLength()");
    copyText(countryCode, message->player_country_code(),
             "info->player_country_code().length() < countryCode.maxLength()");
    rank = recordInt(message->player_rank());
    // A missing part leaves ratingInfo as newly constructed, and toPlist() still writes its
    // "ratingInfo" dictionary.
    if (message->has_player_rating_info()) ratingInfo.load(&message->player_rating_info());
    copyText(corporationID, message->corporation_id(),
             "info->corporation_id().length() < corporationID.maxLength()");
    copyText(corporationName, message->corporation_name(),
             "info->corporation_name().length() < corporationName.maxLength()");
    return true;
}

// Also writes the "commonInfo" part of a profile, so a key added here appears in both the player
// lists and the profile.
void PlayerRatingsInfo::toPlist(plist::Elem dict) const {
    dict.addString("playerID", playerID.c_str());
    dict.addString("playerName", playerName.c_str());
    dict.addString("countryCode", countryCode.c_str());
    dict.addInt("rank", rank);
    addRatingInfo(dict, ratingInfo);
    dict.addString("corporationID", corporationID.c_str());
    dict.addString("corporationName", corporationName.c_str());
}

// Needs no reset, because all four fields are overwritten.
bool PerformanceCounter::load(const rt::Counter* message) {
    overall = message->overall();
    month = message->month();
    week = message->week();
    day = message->day();
    return true;
}

// Overall and month have 64 bits, more than a plist integer holds: 5000000000 would not fit. The
// values therefore go out as texts, and the message is rebuilt because counterTexts() takes one.
void PerformanceCounter::toPlist(plist::Elem dict) const {
    rt::Counter counter;
    counter.set_overall(overall);
    counter.set_month(month);
    counter.set_week(week);
    counter.set_day(day);
    const auto texts = counterTexts(counter);
    // Paired with the texts by position, so the order must be that of counterTexts(). The loop
    // runs over the texts, so there must be at least as many keys.
    const char* keys[] = {"overall", "month", "week", "day"};
    for (size_t i = 0; i < texts.size(); ++i)
        dict.addString(keys[i], texts[i].c_str());
}

// A counter the message lacks stays at zero. toPlist() writes all five dictionaries regardless.
bool PlayerPerformance::load(const rt::PlayerPerformance* message) {
    *this = PlayerPerformance();
    if (message->has_duels()) duels.load(&message->duels());
    if (message->has_pvp()) pvp.load(&message->pvp());
    if (message->has_corporation_war()) corporationWar.load(&message->corporation_war());
    if (message->has_titan_looted()) titanLooted.load(&message->titan_looted());
    if (message->has_energy_looted()) energyLooted.load(&message->energy_looted());
    return true;
}

void PlayerPerformance::toPlist(plist::Elem dict) const {
    duels.toPlist(dict.addDict("duels"));
    pvp.toPlist(dict.addDict("pvp"));
    corporationWar.toPlist(dict.addDict("corporationWar"));
    titanLooted.toPlist(dict.addDict("titanLooted"));
    energyLooted.toPlist(dict.addDict("energyLooted"));
}

bool PlayerProfile::load(const rt::PlayerProfileResponse* message, bool ownPlayer) {
    // The assignment below would overwrite mPlist and lose the tree it owns. Setting it aside and
    // putting it back lets playerProfileData() destroy it later. Until then the tree still shows
    // the earlier profile.
    const plist::Elem cache = mPlist;
    *this = PlayerProfile();
    mPlist = cache;
    // PlayerRatingsInfo::load() takes a different message type, so the common fields are copied
    // one by one.
    copyText(commonInfo.playerID, message->player_id(), "len < SIZE");
    copyText(commonInfo.playerName, message->player_name(), "len < SIZE");
    copyText(commonInfo.countryCode, message->player_country_code(), "len < SIZE");
    commonInfo.rank = recordInt(message->player_rank());
    if (message->has_player_rating_info()) commonInfo.ratingInfo.load(&message->player_rating_info());
    copyText(commonInfo.corporationID, message->corporation_id(), "len < SIZE");
    copyText(commonInfo.corporationName, message->corporation_name(), "len < SIZE");
    if (message->has_corporation_logo()) logo.load(&message->corporation_logo());
    globalRank = recordInt(message->global_rank());
    // The changes are assigned directly, without the clamp that the ranks get.
    globalChanges = message->global_changes();
    countryRank = recordInt(message->country_rank());
    countryRankChanges = message->country_rank_changes();
    copyText(corporationRole, message->corporation_role(), "len < SIZE");
    if (message->has_performance()) performance.load(&message->performance());
    seasonState = int(message->season_state());
    if (message->has_season_info()) seasonInfo.load(&message->season_info());
    playerLeague = recordInt(message->player_league());
    StarBase* starBase = getStarBase();
    // Skipped while there is no base. The accessor is used without a has test because protobuf
    // returns a default instance for an unset message, so loadOwn() gets a valid reference either
    // way.
    if (ownPlayer && starBase)
        starBase->getPlayerInfo()->getPlayerRank()->loadOwn(&message->player_rating_info());
    return true;
}

void PlayerProfile::toPlist(plist::Elem dict) const {
    // Kept in a variable because corporationRole, a field of the profile itself, is written into
    // this same dictionary.
    plist::Elem common = dict.addDict("commonInfo");
    commonInfo.toPlist(common);
    logo.toPlist(dict.addDict("logo"));
    common.addString("corporationRole", corporationRole.c_str());
    dict.addInt("globalRank", globalRank);
    dict.addInt("globalChanges", globalChanges);
    dict.addInt("countryRank", countryRank);
    dict.addInt("countryRankChanges", countryRankChanges);
    performance.toPlist(dict.addDict("performance"));
    dict.addInt("seasonState", seasonState);
    seasonInfo.toPlist(dict.addDict("seasonInfo"));
    dict.addInt("playerLeague", playerLeague);
}

} // namespace gameAPI
