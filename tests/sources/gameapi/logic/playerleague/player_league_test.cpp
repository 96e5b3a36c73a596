// League loading, updates, raises and the seen flag; rank records and rank names.
#include "proto/player_info.pb.h"
#include "proto/ratings.pb.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "tests/support/star_base_support.h"

namespace player_league_test {

using gameAPI::PlayerLeague;
using gameAPI::PlayerRank;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace pi = game_logic::player_info;
using Asserts = std::vector<std::string>;

// The fixture's buildings config has ten headquarters levels: leagues 0 to 9.
class PlayerLeagueTest : public test::StarBaseFixture {
protected:
    // Makes an own base current with the given league and progress. The record has no "not seen"
    // mark, so the league starts as seen. Callbacks are cleared after loading, so that changes()
    // counts only what the test itself causes. The league belongs to mBase.
    PlayerLeague* ownLeague(uint32_t league, uint32_t progress) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.edit().mutable_player_info()->set_league_id(league);
        builder.edit().mutable_player_info()->set_league_progress(progress);
        make(builder.build());
        gameAPI::profile::setStarBase(mBase.get());
        clearCalls();
        return mBase->getPlayerInfo()->getLeague();
    }
    // Counts how often the callback's name occurs in the recorded text, whatever its arguments or
    // the other callbacks around it.
    int changes() {
        const std::string text = calls();
        int count = 0;
        for (size_t at = text.find("onChangePlayerLeague"); at != std::string::npos;
             at = text.find("onChangePlayerLeague", at + 1))
            ++count;
        return count;
    }
};

TEST_F(PlayerLeagueTest, LoadingClampsLeagueAndProgress) {
    EXPECT_EQ(PlayerLeague::maxLeagueValue(), 9);
    // The league is brought down to the highest one without a report, 99 becoming 9, while
    // progress above 100 is cut to 100 with an assert. The last league is taken as it stands, so
    // 12 is kept although it is above 9, and it is -1 when the record has none.
    const struct {
        const char* name;
        uint32_t league, progress;
        bool notSeen, hasLast;
        int wantLeague, wantProgress;
        bool seen;
        int last;
        Asserts asserts;
    } cases[] = {
        {"plain", 3, 40, false, false, 3, 40, true, -1, {}},
        {"league above the highest", 99, 0, true, true, 9, 0, false, 12, {}},
        {"progress above 100",
         1,
         150,
         false,
         false,
         1,
         100,
         true,
         -1,
         {"mLeagueProgress >= 0 && mLeagueProgress <= 100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pi::PlayerInfo info = profile_records::playerInfo("p");
        info.set_league_id(c.league);
        info.set_league_progress(c.progress);
        if (c.notSeen) info.set_new_league_not_seen(true);
        if (c.hasLast) info.set_last_league_id(12);
        PlayerLeague league;
        EXPECT_TRUE(league.load(&info));
        EXPECT_EQ(league.getLeagueId(), c.wantLeague);
        EXPECT_EQ(league.getLeagueProgress(), c.wantProgress);
        EXPECT_EQ(league.isPlayerSee(), c.seen);
        EXPECT_EQ(league.getLastLeagueId(), c.last);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    PlayerLeague untouched;
    // A null record counts as success here and leaves the defaults, unlike PlayerRank::load, which
    // returns false for it.
    EXPECT_TRUE(untouched.load(nullptr));
    EXPECT_EQ(untouched.getLastLeagueId(), -1);
}

TEST_F(PlayerLeagueTest, UpdatesOnlyRaiseTheLeague) {
    // League and progress are judged separately. A lower or out-of-range league is refused with an
    // assert, yet the progress of 40 is still taken; a progress of 101 is refused and stays at 10,
    // yet the league goes up to 4. Only a real rise calls the handler and marks the league as not
    // seen.
    const struct {
        const char* name;
        int from, id, progress;
        int league, wantProgress, calls;
        bool seen;
        Asserts asserts;
    } cases[] = {
        {"up", 3, 5, 40, 5, 40, 1, false, {}},
        {"same league", 3, 3, 40, 3, 40, 0, true, {}},
        {"down", 5, 3, 40, 5, 40, 0, true, {"leagueId >= mLeagueId"}},
        {"outside the leagues",
         3,
         10,
         40,
         3,
         40,
         0,
         true,
         {"leagueId >= minLeagueValue && leagueId <= maxLeagueValue"}},
        {"negative league",
         3,
         -1,
         40,
         3,
         40,
         0,
         true,
         {"leagueId >= minLeagueValue && leagueId <= maxLeagueValue"}},
        {"bad progress", 3, 4, 101, 4, 10, 1, false, {"leagueProgress >= 0 && leagueProgress <= 100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLeague* league = ownLeague(uint32_t(c.from), 10);
        // Drops anything reported while loading, so that the check at the end of the row covers
        // the update alone.
        takeAsserts();
        league->update(c.id, c.progress);
        EXPECT_EQ(league->getLeagueId(), c.league);
        EXPECT_EQ(league->getLeagueProgress(), c.wantProgress);
        EXPECT_EQ(league->isPlayerSee(), c.seen);
        EXPECT_EQ(changes(), c.calls);
        // An update takes over new values without sending any action; only marking the league as
        // seen does that.
        EXPECT_EQ(actions(), "");
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// The handler told of a new league releases the base: the league, gone with it, is not written.
TEST_F(PlayerLeagueTest, AnUpdateStopsWhereItsHandlerReleasedTheBase) {
    PlayerLeague* league = ownLeague(2, 40);
    // The league is a part of the base the handler releases. After the update the test must not
    // touch it, and checks only that the base is gone and the handler ran once.
    releaseOn("onChangePlayerLeague");
    league->update(3, 60);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(PlayerLeagueTest, RaisingStopsAtTheHighestLeague) {
    PlayerLeague* league = ownLeague(8, 0);
    league->raiseLeague();
    EXPECT_EQ(league->getLeagueId(), 9);
    EXPECT_EQ(league->getLastLeagueId(), 0);
    EXPECT_FALSE(league->isPlayerSee());
    // At league 9, the highest, raising does nothing: no change of value and no second callback.
    league->raiseLeague();
    EXPECT_EQ(league->getLeagueId(), 9);
    EXPECT_EQ(changes(), 1);
}

TEST_F(PlayerLeagueTest, SeeingTheLeagueTellsTheServerEachTime) {
    PlayerLeague* league = ownLeague(2, 30);
    league->setPlayerSee();
    // The league stays the same, so it remains seen and only the progress moves from 30 to 45.
    // Marking it as seen again still sends an action, with the progress of that moment.
    league->update(2, 45);
    league->setPlayerSee();
    EXPECT_TRUE(league->isPlayerSee());
    EXPECT_EQ(actions(), "on_new_league_see(league_progress=30);on_new_league_see(league_progress=45)");
}

TEST_F(PlayerLeagueTest, RankRecordsTakeTheGradeAndTheCurrentUnlocks) {
    // The rank is the grade divided by ten, less one: 10 gives 0, 30 gives 2 and 200 gives 19. The
    // tutorial flags come from the base's rating unlock: TUTORIAL means running, OPENED means
    // complete, and LOCKED is neither.
    const struct {
        int grade;
        int rank;
        game_logic::unlocks::UnlockState state;
        bool tutor, complete;
    } cases[] = {
        {10, 0, game_logic::unlocks::TUTORIAL, true, false},
        {200, 19, game_logic::unlocks::OPENED, false, true},
        {30, 2, game_logic::unlocks::LOCKED, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(game_logic::unlocks::RATING, c.state);
        make(builder.build());
        // The rank reads the unlocks of the profile's current base, so this has to come before the
        // load.
        gameAPI::profile::setStarBase(mBase.get());
        game_logic::ratings::PlayerRating rating;
        rating.set_grade(game_logic::ratings::Grade(c.grade));
        rating.set_medals(12);
        rating.set_gold_nick(true);
        PlayerRank rank;
        EXPECT_TRUE(rank.load(&rating));
        EXPECT_EQ(rank.rating().getRank(), c.rank);
        EXPECT_EQ(rank.rating().getMedals(), 12);
        EXPECT_TRUE(rank.rating().isNickGold());
        EXPECT_EQ(rank.isTutor(), c.tutor);
        EXPECT_EQ(rank.isTutorComplete(), c.complete);
    }
    // Both loads refuse a null record, and a rank that was never loaded reports its tutorial as
    // complete.
    PlayerRank none;
    EXPECT_FALSE(none.load(nullptr));
    EXPECT_FALSE(none.loadOwn(nullptr));
    EXPECT_TRUE(none.isTutorComplete());
}

TEST_F(PlayerLeagueTest, RankNamesBothWays) {
    // Names are matched exactly, so "General" with a capital is unknown. An unknown or null name
    // gives 20, one above the highest rank, with an assert; callers have to expect that value. The
    // spelling "warent_officer" is the key itself and must stay as it is.
    const struct {
        const char* name;
        int rank;
        Asserts asserts;
    } byName[] = {
        {"private", 0, {}},
        {"warent_officer", 7, {}},
        {"general", 17, {}},
        {"general_of_the_galaxy", 19, {}},
        {"General", 20, {"!\"Unknown rank name!\""}},
        {nullptr, 20, {"!\"Unknown rank name!\""}},
    };
    for (const auto& c : byName) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(gameAPI::ratings::getRankByName(c.name), c.rank);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    // A rank outside 0 to 19, negative ones included, is reported once and gets the name of the
    // highest rank and not a null pointer. The value 20 from a failed name lookup therefore also
    // reads as the highest rank.
    const struct {
        int rank;
        const char* name;
        bool reported;
    } byRank[] = {{0, "private", false},
                  {12, "lieutenant_colonel", false},
                  {19, "general_of_the_galaxy", false},
                  {20, "general_of_the_galaxy", true},
                  {-1, "general_of_the_galaxy", true}};
    for (const auto& c : byRank) {
        SCOPED_TRACE(c.rank);
        EXPECT_STREQ(gameAPI::ratings::getRankName(c.rank), c.name);
        EXPECT_EQ(takeAsserts().size(), c.reported ? 1u : 0u);
    }
}

TEST_F(PlayerLeagueTest, ScriptsReachLeagueRankAndRating) {
    PlayerLeague* league = ownLeague(3, 20);
    gameAPI::PlayerRank* rank = mBase->getPlayerInfo()->getPlayerRank();
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, league);
    lua_setglobal(L, "league");
    luaKiv::toLua(L, rank);
    lua_setglobal(L, "rank");
    // The script gets the rating held by the rank and not a copy: what it sets through the rank is
    // read through the rating, and the reverse.
    luaKiv::toLua(L, rank->getRating());
    lua_setglobal(L, "rating");
    // Everything runs as one chunk, so the first failing assert stops it and its message is shown.
    // The order counts: the update marks the league as not seen, which is checked before
    // setPlayerSee sends the action with progress 50.
    ASSERT_TRUE(run(
        "league:update(4, 50)\n"
        "rank:setRank(5) rank:setMedals(8) rank:setGoldNick(true)\n"
        "assert(rank:currentRank() == 5 and rank:currentMedals() == 8 and rank:nextMedals() == 8)\n"
        "assert(rank:isCurrentRankGold() and not rank:isTutor() and rank:isTutorComplete())\n"
        "assert(rating:getRank() == 5 and rating:getMedals() == 8 and rating:isNickGold())\n"
        "rating:setRank(6) rating:setMedals(9) rating:setGoldNick(false)\n"
        "assert(ratings_getRankByName('major') == 11)\n"
        "assert(ratings_getRankName(11) == 'major')\n"
        "assert(league:getLeagueId() == 4 and not league:isPlayerSee() and league:getLastLeagueId() == -1)\n"
        "league:setPlayerSee()"))
        << mLastError;
    // These values were set through the rating object last, after the rank had been given 5 and
    // gold, so reading them from the rank proves that both share one state.
    EXPECT_EQ(rank->rating().getRank(), 6);
    EXPECT_FALSE(rank->rating().isNickGold());
    EXPECT_EQ(actions(), "on_new_league_see(league_progress=50)");
}

} // namespace player_league_test
