/*
 * Holds the player's league and rating rank as loaded from the server's records, and turns rank
 * names into indexes and back. Oversized numbers are cut to the int range, and a loaded league is
 * kept between 0 and the highest headquarters level. A league rises through update or raiseLeague,
 * which clear the seen flag and tell the event handler; setPlayerSee sets the flag again and
 * queues an action. The handler may release the star base, so members must not be touched
 * unchecked after that call.
 */
#include "sources/gameapi/logic/playerleague/player_league.h"

#include "native/core/assert.h"
#include "native/network/chat/chat.h"
#include "proto/player_info.pb.h"
#include "proto/ratings.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace gameAPI {

namespace {

// Saturates, because a plain cast could turn a large value negative: 3000000000 becomes
// 2147483647.
int leagueInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

void notifyLeagueChanged() {
    StarBase* starBase = getStarBase();
    if (GameAPIEventHandler* handler = starBase ? starBase->getEventHandler() : nullptr)
        handler->onChangePlayerLeague();
}

// The position is the rank index, and getRankByName compares whole strings, so neither order nor
// spelling can change alone. A missing entry would be a null pointer passed to strcmp.
constexpr const char* kRankNames[ratings::RanksCount] = {
    "private",
    "private_first_class",
    "corporal",
    "sergeant",
    "master_sergeant",
    "first_sergeant",
    "sergeant_major",
    "warent_officer",
    "second_lieutenant",
    "first_lieutenant",
    "captain",
    "major",
    "lieutenant_colonel",
    "colonel",
    "brigadier_general",
    "major_general",
    "lieutenant_general",
    "general",
    "army_general",
    "general_of_the_galaxy",
};

} // namespace

int PlayerLeague::maxLeagueValue() {
    return std::max(Building::getInfo_maxLevel(builds::btHeadquarters), int(minLeagueValue));
}

bool PlayerLeague::load(const game_logic::player_info::PlayerInfo* info) {
    if (!info) return true;
    // League 0 needs no look-up of the highest league: it is always in range.
    const int league = leagueInt(info->league_id());
    mLeagueId = league > minLeagueValue ? std::min(league, maxLeagueValue()) : int(minLeagueValue);
    const int progress = leagueInt(info->league_progress());
    // An excess is reported but still usable: 130 is stored as 100.
    KIV_REPORT_MSG(progress >= 0 && progress <= 100, "mLeagueProgress >= 0 && mLeagueProgress <= 100");
    mLeagueProgress = std::clamp(progress, 0, 100);
    mIsPlayerSee = !info->new_league_not_seen();
    // Without the field the earlier value stays, -1 in a new object.
    if (info->has_last_league_id()) mLastLeagueId = leagueInt(info->last_league_id());
    return true;
}

// The league and the progress are judged separately. At league 5, update(4, 40) is reported and
// leaves the league at 5, yet the progress becomes 40; update(5, 40) changes the progress without
// any report or notification.
void PlayerLeague::update(int leagueId, int leagueProgress) {
    if (KIV_REPORT_MSG(leagueId >= minLeagueValue && leagueId <= maxLeagueValue(),
                       "leagueId >= minLeagueValue && leagueId <= maxLeagueValue") &&
        KIV_REPORT_MSG(leagueId >= mLeagueId, "leagueId >= mLeagueId") && leagueId > mLeagueId) {
        mLeagueId = leagueId;
        mIsPlayerSee = false;
        // The handler may release the base, and this league with it.
        const profile::BaseWatch watch;
        // The handler still sees the old progress, which is stored after it returns.
        notifyLeagueChanged();
        if (!watch.holds()) return;
    }
    if (KIV_REPORT_MSG(leagueProgress >= 0 && leagueProgress <= 100,
                       "leagueProgress >= 0 && leagueProgress <= 100"))
        mLeagueProgress = leagueProgress;
}

void PlayerLeague::setPlayerSee() {
    mIsPlayerSee = true;
    protocol::starBaseAction(protocol::sbaOnNewLeagueSee,
                             {protocol::Param("league_progress", int32_t(mLeagueProgress))});
}

void PlayerLeague::raiseLeague() {
    if (mLeagueId >= maxLeagueValue()) return;
    mIsPlayerSee = false;
    ++mLeagueId;
    ++mLastLeagueId;
    // Stays the last statement, since the league may be gone when the handler returns.
    notifyLeagueChanged();
}

bool PlayerRank::load(const game_logic::ratings::PlayerRating* rating) {
    // Scripts reach a rating through the handle of its rank, and handles are found by address.
    static_assert(std::is_standard_layout_v<PlayerRank> && offsetof(PlayerRank, mRating) == 0,
                  "the rating is the rank's first member");
    if (!rating) return false;
    mRating.mCurrentRank = ratings::rankFromGrade(int(rating->grade()));
    mRating.mIsNickGold = rating->gold_nick();
    mRating.mMedals = leagueInt(rating->medals());
    // In a state that is neither tutorial nor opened both flags become false. They are a snapshot:
    // a later change of the unlocks reaches them with the next load.
    const int state = Unlocks::getCurrentUnlocks()->getState(Unlocks::RATING);
    mIsTutor = state == kUnlockStateTutorial;
    mIsTutorComplete = state == kUnlockStateOpened;
    return true;
}

bool PlayerRank::loadOwn(const game_logic::ratings::PlayerRating* rating) {
    if (!load(rating)) return false;
    // An empty value stands for a plain name, so a lost gold nickname also overwrites the earlier
    // "true".
    chat::setCustomInfoValue("goldName", mRating.mIsNickGold ? "true" : "");
    return true;
}

namespace ratings {

int getRankByName(const char* name) {
    if (name)
        for (int i = 0; i < RanksCount; ++i)
            if (std::strcmp(name, kRankNames[i]) == 0) return i;
    KIV_REPORT_MSG(false, "!\"Unknown rank name!\"");
    return RanksCount;
}

const char* getRankName(int rank) {
    if (!KIV_REPORT_MSG(rank >= 0 && rank < RanksCount, "(int)rank < (int)RankType::RanksCount"))
        return kRankNames[RanksCount - 1];
    return kRankNames[rank];
}

} // namespace ratings
} // namespace gameAPI
