// Ratings against the game-server stand-in: the four requests and their keys, one of a kind at a
// time, answers loaded and handed to the scripts, cached list forms, failures, and the records'
// plist forms.
#include "proto/common.pb.h"
#include "proto/ratings.pb.h"
#include "sources/gameapi/logic/ratings/ratings.h"
#include "tests/sources/gameapi/logic/module_server_fixture.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <cstdint>

namespace ratings_test {

namespace rt = game_logic::ratings;
namespace ratings = gameAPI::ratings;
using test::GameAnswer;
using Asserts = std::vector<std::string>;

// Builds one list record. Grade 0 leaves player_rating_info unset, so medals is then ignored and
// the record arrives without a rating. The rank 7 set here belongs to the player record and is
// separate from the rating's own rank, which the list test expects to be 2 for grade 30.
rt::PlayerRatingsInfo player(const std::string& id, int grade, uint32_t medals) {
    rt::PlayerRatingsInfo info;
    info.set_player_id(id);
    info.set_player_name("name " + id);
    info.set_player_country_code("de");
    info.set_player_rank(7);
    if (grade) {
        info.mutable_player_rating_info()->set_grade(rt::Grade(grade));
        info.mutable_player_rating_info()->set_medals(medals);
        info.mutable_player_rating_info()->set_gold_nick(true);
    }
    return info;
}

GameAnswer playersAnswer(const std::vector<rt::PlayerRatingsInfo>& players, bool season = true) {
    rt::PlayersRatingsResponse response;
    response.set_season_state(rt::InProgress);
    for (const auto& entry : players)
        *response.add_players() = entry;
    if (season) {
        response.mutable_season_info()->set_name("spring");
        response.mutable_season_info()->set_start_timestamp(10);
        response.mutable_season_info()->set_end_timestamp(20);
    }
    return GameAnswer::served(response.SerializeAsString());
}

// Loads an own base with a recording handler, so each test can compare the requests sent with the
// script callbacks that followed.
class RatingsTest : public test::ModuleServerFixture {
protected:
    void SetUp() override {
        ModuleServerFixture::SetUp();
        test::ProfileBuilder builder(game_logic::profile_data::MODE_OWN);
        // Rating starts in the tutorial state rather than opened, because the tutorial test has to
        // see it move on from there.
        builder.unlock(game_logic::unlocks::RATING, game_logic::unlocks::TUTORIAL);
        mBase = loadOwnWithHandler(builder.build());
        ASSERT_NE(mBase, nullptr);
        // Drops the callbacks recorded while the base loaded, so that a test's first calls() holds
        // just its own.
        calls();
    }
    // The request the call made ("" when none) and whether the call said it made one.
    std::string ask(const std::function<bool()>& call, const GameAnswer& answer, bool* result = nullptr) {
        // The lambda writes made by reference, so it is read only after exchange returns. Both
        // outcomes are needed: a call may answer true without sending anything.
        bool made = false;
        std::string sent = exchange([&] { made = call(); }, answer);
        if (result) *result = made;
        return sent;
    }
    gameAPI::StarBase* mBase = nullptr;
};

// The expected string is the path, followed by key=value when an id is given. A null id drops the
// player_id key altogether instead of sending it empty.
TEST_F(RatingsTest, EachRequestSendsItsPathAndKeys) {
    const struct {
        const char* name;
        std::function<bool()> call;
        std::string sent;
        std::string callback;
    } cases[] = {
        {"global", [] { return ratings::getGlobalRating(); }, "/proto_gs_api/ratings_v2/global_ratings",
         "onGlobalRatingResponse"},
        {"country", [] { return ratings::getCountryRating("p-1"); },
         "/proto_gs_api/ratings_v2/country_ratings player_id=p-1", "onCountryRatingResponse"},
        {"country without id", [] { return ratings::getCountryRating(nullptr); },
         "/proto_gs_api/ratings_v2/country_ratings", "onCountryRatingResponse"},
        {"corporations", [] { return ratings::getCorporationsRating(); },
         "/proto_gs_api/ratings_v2/corporations_ratings", "onCorporationsRatingResponse"},
        {"profile", [] { return ratings::getPlayerProfile("p-2"); },
         "/proto_gs_api/ratings_v2/player_profile player_id=p-2", "onPlayerProfileResponse"},
        {"profile without id", [] { return ratings::getPlayerProfile(nullptr); },
         "/proto_gs_api/ratings_v2/player_profile", "onPlayerProfileResponse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool made = false;
        // Each exchange ends before the next case starts, so the second country and profile cases
        // are not turned away as duplicates of the first.
        EXPECT_EQ(ask(c.call, GameAnswer::served(), &made), c.sent);
        EXPECT_TRUE(made);
        EXPECT_EQ(calls(), c.callback);
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The in-flight check is kept per kind and ignores the arguments: a profile request for "x" is
// refused while the one for "" is pending, yet a pending rating request does not hold up a profile
// request.
TEST_F(RatingsTest, ASecondRequestOfAKindWaitsForTheFirst) {
    server().queueAnswer(playersAnswer({}));
    EXPECT_TRUE(ratings::getGlobalRating());
    EXPECT_FALSE(ratings::getGlobalRating());
    EXPECT_TRUE(ratings::getPlayerProfile(""));
    EXPECT_FALSE(ratings::getPlayerProfile("x"));
    server().queueAnswer(GameAnswer::served());
    ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
    // Four calls, two callbacks: a refused call reports false at once and gets no callback later.
    EXPECT_EQ(calls(), "onGlobalRatingResponse;onPlayerProfileResponse");
}

// Follows one list through its life: loaded from an answer, turned into a plist form for the
// scripts, answered from the cache, rebuilt, cleared and loaded again. The steps depend on each
// other, so their order matters.
TEST_F(RatingsTest, AListAnswerIsLoadedAndItsFormCached) {
    ASSERT_NE(
        ask([] { return ratings::getGlobalRating(); },
            playersAnswer({player("a", 30, 5), player("b", 0, 0), player(std::string(64, 'i'), 200, 9)})),
        "");
    // Empties the record of the first callback, so the check after the cached call sees only the
    // callback that call produced.
    calls();
    const auto& list = ratings::getGlobalRatingData();
    ASSERT_EQ(list.mEntries.size(), 3u);
    EXPECT_EQ(list.mSeasonState, 2);
    EXPECT_EQ(list.mEntries[0].ratingInfo.rating().getRank(), 2);
    EXPECT_EQ(list.mEntries[2].playerID.c_str(), std::string(63, 'i'));
    // The third player breaks both limits: its id has 64 characters and keeps 63, and its name is
    // "name " plus that id, 69 characters. Each overlong field raises its own report, id first,
    // and the entry stays in the list.
    EXPECT_EQ(takeAsserts(), (Asserts{"info->player_id().length() < playerID.maxLength()",
                                      "info->player_name().length() < playerName.maxLength()"}));

    lua_State* L = luaKiv::getLuaState();
    // kept is a Lua global, not a local, so that later chunks can still ask whether this form is
    // valid after newer ones replace it.
    ASSERT_TRUE(run("kept = ratings_globalRatingData()\n"
                    "assert(kept:isValid())\n"
                    "assert(kept:getElem('seasonState'):getInt(0) == 2)\n"
                    "assert(kept:getElem('players'):getNumElems() == 3)\n"
                    "assert(kept:getElemByPath('seasonInfo.name'):getString('') == 'spring')"))
        << mLastError;
    (void)L;
    const plist::Elem first = ratings::getGlobalRatingData().mPlist.getElement("players").getElementAt(0);
    EXPECT_STREQ(first.getName(), "player");
    EXPECT_STREQ(first.getElement("playerID").getString(""), "a");
    // The default of -1 differs from the expected values, so a missing key fails the check instead
    // of passing as a plausible number.
    EXPECT_EQ(first.getElementByPath("ratingInfo.currentRank").getInt(-1), 2);
    EXPECT_EQ(first.getElementByPath("ratingInfo.medals").getInt(-1), 5);
    EXPECT_TRUE(first.getElementByPath("ratingInfo.isGold").getBool(false));
    // Cached: answered at once, without a request.
    EXPECT_EQ(ask([] { return ratings::getGlobalRating(); }, GameAnswer::served()), "");
    // A cached answer still calls the script back, so scripts can wait for the same callback
    // whether or not a request went out.
    EXPECT_EQ(calls(), "onGlobalRatingResponse");
    // A rebuild leaves the old form invalid; a clear asks the server again.
    ASSERT_TRUE(run("fresh = ratings_globalRatingData()"));
    // Every build replaces the form, even when the list has not changed. A script must therefore
    // not hold on to an element across another ratings_globalRatingData() call.
    EXPECT_EQ(eval("kept:isValid()"), "false");
    ASSERT_TRUE(run("ratings_clear()"));
    EXPECT_EQ(eval("fresh:isValid()"), "false");
    EXPECT_TRUE(ratings::getGlobalRatingData().mEntries.empty());
    // A shorter answer without a season shortens the list and resets the season.
    EXPECT_NE(ask([] { return ratings::getGlobalRating(); }, playersAnswer({player("c", 10, 1)}, false)), "");
    ASSERT_EQ(ratings::getGlobalRatingData().mEntries.size(), 1u);
    // The answer carried no season_info, so the name is empty rather than the earlier "spring".
    EXPECT_STREQ(ratings::getGlobalRatingData().mSeasonInfo.name.c_str(), "");
}

// The list keeps season times as 64-bit values, while plist integers stop at INT32_MAX. For
// example, a start of 2147483648 stays whole in mSeasonInfo, reads 2147483647 in the form and logs
// one line.
TEST_F(RatingsTest, SeasonTimesStayWholeAndThePlistCutsThemToItsRange) {
    // Held in 64 bits so that top + 1 is 2147483648 and does not overflow before the cast to
    // uint32_t.
    const int64_t top = INT32_MAX;
    const struct {
        uint32_t start, end;
        int plistStart, plistEnd;
        size_t lines; // logged cuts
    } cases[] = {
        {0, uint32_t(top), 0, INT32_MAX, 0},
        {uint32_t(top), uint32_t(top + 1), INT32_MAX, INT32_MAX, 1},
        {uint32_t(top + 1), UINT32_MAX, INT32_MAX, INT32_MAX, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        // The previous round built a form, and a cached list is answered without a request.
        // Without this clear the next answer would never be fetched.
        ASSERT_TRUE(run("ratings_clear()"));
        rt::PlayersRatingsResponse response;
        response.set_season_state(rt::InProgress);
        response.mutable_season_info()->set_start_timestamp(c.start);
        response.mutable_season_info()->set_end_timestamp(c.end);
        // A new capture for each round keeps the count of cuts from including lines of the rounds
        // before.
        test::LogCapture log;
        ASSERT_NE(
            ask([] { return ratings::getGlobalRating(); }, GameAnswer::served(response.SerializeAsString())),
            "");
        const auto& list = ratings::getGlobalRatingData();
        // Builds the form once for the round. The checks below read it through kept or mPlist and
        // do not ask for it again, so the logged cuts belong to a single build.
        ASSERT_TRUE(run("kept = ratings_globalRatingData()")) << mLastError;
        EXPECT_EQ(eval("kept:getElemByPath('seasonInfo.endTimestamp'):getInt(-1)"),
                  std::to_string(c.plistEnd));
        EXPECT_EQ(list.mSeasonInfo.startTimestamp, int64_t(c.start));
        EXPECT_EQ(list.mSeasonInfo.endTimestamp, int64_t(c.end));
        EXPECT_EQ(list.mPlist.getElementByPath("seasonInfo.startTimestamp").getInt(-1), c.plistStart);
        EXPECT_EQ(list.mPlist.getElementByPath("seasonInfo.endTimestamp").getInt(-1), c.plistEnd);
        EXPECT_EQ(log.countOf("past the plist's range"), c.lines);
    }
    calls();
}

// A refused request and an unreadable body both leave the loaded entries in place, but they differ
// for the script: the refusal makes no callback, the unreadable body does.
TEST_F(RatingsTest, FailedOrUnreadableAnswersKeepTheList) {
    ASSERT_NE(ask([] { return ratings::getCountryRating("p"); }, playersAnswer({player("a", 30, 5)})), "");
    ASSERT_TRUE(run("kept = ratings_countryRatingData()"));
    ASSERT_TRUE(run("ratings_clear()"));
    ASSERT_NE(ask([] { return ratings::getCountryRating("p"); }, playersAnswer({player("a", 30, 5)})), "");
    calls();
    // A request goes out although an entry is already loaded, so having entries is not by itself
    // enough for an answer from the cache. The form built earlier was dropped by the clear.
    EXPECT_NE(ask([] { return ratings::getCountryRating("p"); }, GameAnswer::refused(500, "BAD", "")), "");
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(ratings::getCountryRatingData().mEntries.size(), 1u);
    EXPECT_NE(ask([] { return ratings::getCountryRating("p"); }, GameAnswer::served("\x12\x05\x0a")), "");
    EXPECT_EQ(calls(), "onCountryRatingResponse");
    EXPECT_EQ(ratings::getCountryRatingData().mEntries.size(), 1u);
}

// Whether the own rank record changes depends on the id that was asked for, not on the one in the
// answer: every answer here says "me", yet only the request with an empty id updates the record. A
// null id does not count as own.
TEST_F(RatingsTest, TheOwnProfileUpdatesTheOwnRankRecord) {
    rt::PlayerProfileResponse profile;
    profile.set_player_id("me");
    profile.set_global_rank(3);
    profile.set_global_changes(-2);
    profile.set_corporation_role("leader");
    // Larger than 32 bits can hold (at most 4294967295), which is why the form is later expected
    // to give this value as a string.
    profile.mutable_performance()->mutable_pvp()->set_overall(5000000000ull);
    profile.mutable_player_rating_info()->set_grade(rt::Grade(40));
    profile.mutable_player_rating_info()->set_gold_nick(true);
    profile.mutable_corporation_logo()->set_shape(4);
    gameAPI::PlayerRank* own = mBase->getPlayerInfo()->getPlayerRank();
    const struct {
        const char* name;
        const char* id;
        bool withRating;
        int ownRank;
    } cases[] = {
        {"other player", "p-7", true, 0},
        {"no id", nullptr, true, 0},
        {"own", "", true, 3},
        {"own without a rank record", "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one rank record, so it goes back to 0 each time; a 0 afterwards means
        // the answer did not touch it.
        own->getRating()->setRank(0);
        // Works on a copy, so clearing the rating for one case leaves the common profile intact.
        rt::PlayerProfileResponse answer = profile;
        if (!c.withRating) answer.clear_player_rating_info();
        own->getRating()->setGoldNick(c.withRating);
        ASSERT_NE(ask([&] { return ratings::getPlayerProfile(c.id); },
                      GameAnswer::served(answer.SerializeAsString())),
                  "");
        // In the last case the answer still has global_rank 3, but without player_rating_info the
        // own rank stays 0.
        EXPECT_EQ(own->rating().getRank(), c.ownRank);
        if (c.id && !*c.id && !c.withRating) {
            EXPECT_FALSE(own->rating().isNickGold());
        }
    }
    // The form shows the answer of the last case; the fields read here are the same in all four.
    // The corporation role must sit under commonInfo and not also at the top level.
    ASSERT_TRUE(run("local p = ratings_playerProfileData()\n"
                    "assert(p:getElemByPath('commonInfo.playerID'):getString('') == 'me')\n"
                    "assert(p:getElemByPath('commonInfo.corporationRole'):getString('') == 'leader')\n"
                    "assert(not p:getElem('corporationRole'):isValid())\n"
                    "assert(p:getElem('globalChanges'):getInt(0) == -2)\n"
                    "assert(p:getElemByPath('logo.shape'):getInt(0) == 4)\n"
                    "assert(p:getElemByPath('performance.pvp.overall'):getString('') == '5000000000')"))
        << mLastError;
}

// One script call does two things: it marks the tutorial complete and moves the rating unlock from
// the tutorial state to opened.
TEST_F(RatingsTest, TheTutorialOpensTheRatingFeature) {
    gameAPI::PlayerRank* own = mBase->getPlayerInfo()->getPlayerRank();
    own->setTutorComplete(false);
    ASSERT_TRUE(run("ratings_tutorShown()"));
    EXPECT_TRUE(own->isTutorComplete());
    EXPECT_FALSE(mBase->getPlayerInfo()->getUnlocks()->isStateLocked(gameAPI::Unlocks::RATING));
    EXPECT_EQ(mBase->getPlayerInfo()->getUnlocks()->getState(gameAPI::Unlocks::RATING),
              gameAPI::kUnlockStateOpened);
}

TEST_F(RatingsTest, ScriptsReachEveryRatingsFunction) {
    server().queueAnswer(playersAnswer({}));
    server().queueAnswer(playersAnswer({}));
    server().queueAnswer(GameAnswer::served());
    server().queueAnswer(GameAnswer::served());
    // The whole chunk runs before anything is pumped, so the first rating request is still pending
    // when the last line asks for it again and must get false.
    ASSERT_TRUE(run("assert(ratings_getGlobalRating() and ratings_getCountryRating('x'))\n"
                    "assert(ratings_getCorporationsRating() and ratings_getPlayerProfile(''))\n"
                    "assert(not ratings_getGlobalRating())"))
        << mLastError;
    ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
    // Answers without any entries still give valid forms, including a players element for the
    // corporations, whose answer had an empty body.
    ASSERT_TRUE(run("assert(ratings_corporationRatingData():getElem('players'):isValid())\n"
                    "assert(ratings_countryRatingData():getElem('seasonState'):getInt(0) == 2)\n"
                    "assert(ratings_globalRatingData():isValid())\n"
                    "assert(ratings_playerProfileData():isValid())"))
        << mLastError;
}

// A request that cannot be made (the game API's queue is gone) tells the script false, with the
// report and the log line of its kind.
TEST_F(RatingsTest, ARequestThatCannotBeMadeAnswersFalse) {
    const struct {
        const char* call;
        const char* report;
        const char* log;
    } cases[] = {
        {"ratings_getGlobalRating()", "gGlobalRatingHandle != 0", "requestGlobalRating(): error."},
        {"ratings_getCountryRating('p-1')", "gCountryRatingHandle != 0", "requestCountryRating(): error."},
        {"ratings_getCorporationsRating()", "gCorporationsRatingHandle != 0",
         "requestCorporationsRating(): error."},
        {"ratings_getPlayerProfile('')", "gProfileRequestHandle != 0", "requestPlayerProfile(): error."},
    };
    gameAPI::profile::shutdown();
    // Discards reports raised by the shutdown itself, so that those taken in the loop come from
    // the calls.
    takeAsserts();
    const size_t sent = server().requestCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        test::LogCapture log;
        EXPECT_EQ(eval(c.call), "false");
        const Asserts raised = takeAsserts();
        // Looks for the expected report among those raised instead of comparing the whole list,
        // since a call may raise others too.
        EXPECT_NE(std::find(raised.begin(), raised.end(), c.report), raised.end());
        EXPECT_NE(log.text().find(c.log), std::string::npos);
        // Nothing is left in flight: the next call tries again.
        EXPECT_EQ(eval(c.call), "false");
        // The same number of reports shows that the second call went the full way again. Had the
        // first left its kind marked as pending, the second would also return false, but as a
        // duplicate.
        EXPECT_EQ(takeAsserts().size(), raised.size());
    }
    EXPECT_EQ(server().requestCount(), sent);
}

// Checks the record alone, without server or base, so it sets up the assert capture and the plist
// itself. Overlong texts are cut with one report each: "DEUX" becomes "DEU", and 20 characters of
// colour become 15, hence two reports.
TEST(RatingRecordsTest, CorporationEntriesAndTheirForm) {
    test::AssertCapture asserts;
    plist::init();
    rt::CorporationRatingInfo message;
    message.set_corporation_id("c");
    message.set_country_code("DEUX");
    message.set_medals(9);
    message.mutable_logo()->set_bg_color(std::string(20, 'r'));
    gameAPI::CorporationRatingInfo entry;
    entry.logo.shape = 7; // an earlier answer's logo
    // The message has a logo but no shape, which reads as 0. Loading must overwrite the old 7, as
    // entries can be reused for later answers.
    entry.load(&message);
    EXPECT_STREQ(entry.countryCode.c_str(), "DEU");
    EXPECT_EQ(entry.logo.shape, 0);
    EXPECT_EQ(entry.logo.backgroundColor.c_str(), std::string(15, 'r'));
    EXPECT_EQ(asserts.expressions().size(), 2u);
    // This dictionary has no parent, so the test owns it and must destroy it after the last read;
    // toPlist only fills it in.
    plist::Elem dict(plist::Element::create(plist::tDict, nullptr, nullptr));
    entry.toPlist(dict);
    EXPECT_EQ(dict.getElement("medals").getInt(0), 9);
    EXPECT_STREQ(dict.getElement("logo").getElement("backgroundColor").getString(""),
                 std::string(15, 'r').c_str());
    dict.destroy();
}

} // namespace ratings_test
