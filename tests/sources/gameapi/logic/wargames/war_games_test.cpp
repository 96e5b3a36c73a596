// War games against the game-server stand-in: the state and skip requests, the state answer with
// its scoreboard, prize lines and reported place, the skip price, the reward claim and the script
// classes.
#include "proto/pvp_duel_tournament.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/wargames/war_games_lua.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "tests/support/log_capture.h"
#include "tests/sources/gameapi/logic/missions/mission_slots.h"
#include "tests/sources/gameapi/logic/module_server_fixture.h"
#include "tests/sources/gameapi/logic/playerrewards/kept_reward_cases.h"

#include <ctime>

namespace war_games_test {

using gameAPI::WarGames;
using test::GameAnswer;
namespace dt = game_logic::pvp_duel_tournament;
namespace rw = game_logic::rewards;
using Asserts = std::vector<std::string>;

const std::string kState = "/proto_gs_api/pvp_duel_tournament/state";
const std::string kSkip = "/proto_gs_api/pvp_duel_tournament/skip_countdown";

int gApplied = 0;

dt::TournamentPlayerStateInfo tournament(dt::TournamentStatus status, const std::vector<std::string>& rows) {
    dt::TournamentPlayerStateInfo state;
    state.set_status(status);
    state.set_player_id("me");
    state.set_player_name("Me");
    state.set_corporation_name("Corp");
    state.set_finish_timestamp(900);
    state.set_countdown_timestamp(800);
    state.set_gold_nick(true);
    for (const std::string& id : rows) {
        dt::TournamentPlayerScoreboardInfo* row = state.add_scoreboard();
        row->set_player_id(id);
        row->set_player_name("name " + id);
        row->mutable_best_attack()->set_destroy_percent(70);
        row->mutable_best_attack()->set_text_5("m-" + id);
        row->set_is_attacking(id == "b");
    }
    return state;
}

GameAnswer served(const dt::TournamentPlayerStateInfo& state) {
    return GameAnswer::served(state.SerializeAsString());
}

class WarGamesTest : public test::ModuleServerFixture {
protected:
    void SetUp() override {
        ModuleServerFixture::SetUp();
        WarGames::resetClassState();
        gApplied = 0;
        gameAPI::WarGamesHooks hooks;
        hooks.applyReward = [](gameAPI::StarBase*, const rw::PlayerReward&) { ++gApplied; };
        WarGames::setHooks(hooks);
        test::ProfileBuilder builder(game_logic::profile_data::MODE_OWN);
        builder.crystals(50).unlock(game_logic::unlocks::MISSIONS, game_logic::unlocks::OPENED);
        // A daily mission that counts final places of 3 or better.
        *builder.edit().add_mission_levels() =
            test::mission_slots::active(1, gameAPI::missions::dmWarGamesPositionUpperOrEqual, 10, 3);
        mBase = loadOwnWithHandler(builder.build());
        ASSERT_NE(mBase, nullptr);
        games = mBase->getWarGames();
        ASSERT_TRUE(run("loaded = 0\nfunction onWarGamesLoaded() loaded = loaded + 1 end"));
    }
    void TearDown() override {
        WarGames::setHooks({});
        WarGames::resetClassState();
        ModuleServerFixture::TearDown();
    }
    std::string state(const GameAnswer& answer) {
        return exchange([this] { games->requestCurrentState(); }, answer);
    }
    int loaded() { return std::stoi(eval("loaded")); }
    gameAPI::StarBase* mBase = nullptr;
    WarGames* games = nullptr;
};

TEST_F(WarGamesTest, NothingIsKnownBeforeTheFirstAnswer) {
    EXPECT_EQ(games->getStatus(), WarGames::numWarGameStatus);
    EXPECT_EQ(games->getFinishTimestamp(), 0);
    EXPECT_EQ(games->getCountdownTimestamp(), 0);
    EXPECT_EQ(games->getScoreboardSize(), 0);
    EXPECT_EQ(games->getRewardsCount(), 0);
}

// The server's times are uint32: past 2038 they read on, never cut at the int range.
TEST_F(WarGamesTest, TimestampsKeepTheirWholeRange) {
    for (uint32_t time : {900u, 0x80000000u, 0xffffffffu}) {
        SCOPED_TRACE(time);
        dt::TournamentPlayerStateInfo answer = tournament(dt::TOURNAMENT_ACTIVE, {});
        answer.set_finish_timestamp(time);
        answer.set_countdown_timestamp(time - 100);
        EXPECT_EQ(state(served(answer)), kState);
        EXPECT_EQ(games->getFinishTimestamp(), int64_t(time));
        EXPECT_EQ(games->getCountdownTimestamp(), int64_t(time) - 100);
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(WarGamesTest, TheStatusDecidesTheScoreboard) {
    const struct {
        const char* name;
        dt::TournamentStatus status;
        int want;
        std::vector<std::string> rows;
        size_t size;
        int placesCounted; // by the daily mission, so far
    } cases[] = {
        {"inactive", dt::TOURNAMENT_INACTIVE, WarGames::wgsInactive, {"a"}, 0, 0},
        {"started: the player alone", dt::TOURNAMENT_STARTED, WarGames::wgsStarted, {"a", "b"}, 1, 0},
        {"active", dt::TOURNAMENT_ACTIVE, WarGames::wgsActive, {"a", "me", "b"}, 3, 0},
        {"finished", dt::TOURNAMENT_FINISHED, WarGames::wgsFinished, {"a", "b", "me"}, 3, 1},
        {"finished without the player",
         dt::TOURNAMENT_FINISHED,
         WarGames::wgsFinished,
         {"a"},
         1,
         1}, // no place of the player: nothing counted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = loaded();
        EXPECT_EQ(state(served(tournament(c.status, c.rows))), kState);
        EXPECT_EQ(loaded(), before + 1);
        EXPECT_EQ(games->getStatus(), c.want);
        EXPECT_EQ(size_t(games->getScoreboardSize()), c.size);
        EXPECT_EQ(mBase->getMissions()->getMissionCounter(0), c.placesCounted);
    }
    EXPECT_STREQ(games->getCurrentPlayerName(), "Me");
    EXPECT_EQ(games->getFinishTimestamp(), 900);
    EXPECT_EQ(takeAsserts(), Asserts{});
    // The started scoreboard is the player's own row.
    EXPECT_EQ(state(served(tournament(dt::TOURNAMENT_STARTED, {}))), kState);
    ASSERT_NE(games->getPlayer(0), nullptr);
    EXPECT_STREQ(games->getPlayer(0)->id.c_str(), "me");
    EXPECT_TRUE(games->getPlayer(0)->goldNick);
    for (int bad : {1, -1})
        EXPECT_EQ(games->getPlayer(bad), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts(2, "index >= 0 && index < mPlayers.size()"));
}

// A scoreboard past its cap keeps its first rows, with one line; the own place is still the
// player's last row over every row, so a row past the cap decides it.
TEST_F(WarGamesTest, AScoreboardPastItsCapKeepsItsFirstRowsAndPlacesThePlayerOverAll) {
    const struct {
        const char* name;
        std::vector<int> own; // the rows that are the player's
        int placesCounted;    // by the daily mission (places of 3 or better)
    } cases[] = {
        {"first, and again past the cap", {0, WarGames::kMaxScoreboardRows + 1}, 0},
        {"second only", {1}, 1},
    };
    int counted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows(size_t(WarGames::kMaxScoreboardRows) + 3, "other");
        for (int row : c.own)
            rows[size_t(row)] = "me";
        test::LogCapture log;
        EXPECT_EQ(state(served(tournament(dt::TOURNAMENT_FINISHED, rows))), kState);
        EXPECT_EQ(games->getScoreboardSize(), WarGames::kMaxScoreboardRows);
        EXPECT_EQ(log.countOf("TournamentPlayerStateInfo.scoreboard keeps 1024 entries a record, 3 further "
                              "dropped"),
                  1u)
            << log.text();
        counted += c.placesCounted;
        EXPECT_EQ(mBase->getMissions()->getMissionCounter(0), counted);
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(WarGamesTest, FailedAndUnreadableAnswersKeepTheState) {
    dt::TournamentPlayerStateInfo first = tournament(dt::TOURNAMENT_ACTIVE, {"a"});
    *first.mutable_player_reward() = rw::PlayerReward();
    first.mutable_player_reward()->set_id(4);
    ASSERT_EQ(state(served(first)), kState);
    const int before = loaded();
    EXPECT_EQ(state(GameAnswer::refused(500, "BAD", "")), kState);
    EXPECT_EQ(state(GameAnswer::served("\x0a\x09")), kState);
    EXPECT_EQ(loaded(), before + 2);
    EXPECT_EQ(games->getScoreboardSize(), 1);
    ASSERT_NE(games->getTournamentReward(), nullptr);
    EXPECT_EQ(games->getTournamentReward()->id(), 4u);
    sGameInited = false;
    EXPECT_EQ(state(GameAnswer::refused(500, "BAD", "")), kState);
    EXPECT_EQ(loaded(), before + 2);
}

TEST_F(WarGamesTest, PrizeLinesAndTheClaim) {
    dt::TournamentPlayerStateInfo answer = tournament(dt::TOURNAMENT_FINISHED, {"me"});
    rw::PlayerReward* reward = answer.mutable_player_reward();
    reward->set_id(9);
    const rw::RewardItemType kinds[] = {rw::CRYSTALS, rw::MODULE, rw::TITAN,
                                        rw::ENERGY,   rw::MEDALS, rw::TITAN};
    for (rw::RewardItemType kind : kinds) {
        rw::RewardItem* item = reward->add_items();
        item->set_visualization_type(rw::NO_CHEST);
        item->set_item_type(kind);
        item->set_count(5);
    }
    ASSERT_EQ(state(served(answer)), kState);
    ASSERT_EQ(games->getRewardsCount(), 3);
    EXPECT_STREQ(games->getReward(0)->name.c_str(), "titan");
    EXPECT_STREQ(games->getReward(2)->name.c_str(), "medals");
    EXPECT_EQ(games->getReward(2)->count, 5);
    EXPECT_EQ(games->getReward(3), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{"index >= 0 && index < mRewards.size()"});
    games->requestClaimReward();
    EXPECT_EQ(gApplied, 1);
    // A module with its module gives a line of one with the tier.
    reward->clear_items();
    rw::RewardItem* module = reward->add_items();
    module->set_visualization_type(rw::NO_CHEST);
    module->set_item_type(rw::MODULE);
    module->mutable_module()->set_module_type(game_logic::modules::MODULE_TYPE_TOWER_GATLING);
    module->mutable_module()->set_module_level(1);
    module->mutable_module()->set_tier(game_logic::modules::TierType(2));
    ASSERT_EQ(state(served(answer)), kState);
    ASSERT_EQ(games->getRewardsCount(), 1);
    EXPECT_STREQ(games->getReward(0)->name.c_str(), "module");
    EXPECT_EQ(games->getReward(0)->count, 1);
    answer.clear_player_reward();
    ASSERT_EQ(state(served(answer)), kState);
    EXPECT_EQ(games->getRewardsCount(), 0);
    games->requestClaimReward();
    EXPECT_EQ(gApplied, 1);
}

// A prize line as the scripts read it.
struct Line {
    std::string name;
    int count, tier;
    bool operator==(const Line&) const = default;
    friend void PrintTo(const Line& line, std::ostream* out) {
        *out << line.name << " x" << line.count << " tier " << line.tier;
    }
};

// The prize lines are read from the loaded reward: its first kMaxItems items, in order, up to three
// lines; a module line carries its module's tier.
TEST_F(WarGamesTest, PrizeLinesReadTheLoadedReward) {
    struct Item {
        rw::RewardItemType kind;
        uint32_t count;
        int wireTier; // 0: no module
    };
    const int32_t kMax = INT32_MAX;
    std::vector<Item> pastTheModel(size_t(gameAPI::PlayerReward::kMaxItems), Item{rw::CRYSTALS, 1, 0});
    pastTheModel.push_back({rw::TITAN, 4, 0});
    const struct {
        const char* name;
        std::vector<Item> items;
        std::vector<Line> lines;
    } cases[] = {
        {"five resources give three lines",
         {{rw::TITAN, 5, 0}, {rw::ENERGY, 7, 0}, {rw::MEDALS, 9, 0}, {rw::TITAN, 11, 0}, {rw::ENERGY, 13, 0}},
         {{"titan", 5, 0}, {"energy", 7, 0}, {"medals", 9, 0}}},
        {"modules by tier, one without its module skipped",
         {{rw::MODULE, 3, 0}, {rw::MODULE, 3, 2}, {rw::CRYSTALS, 8, 0}, {rw::MODULE, 1, 3}},
         {{"module", 1, 1}, {"module", 1, 2}}},
        {"a count past the int range", {{rw::MEDALS, UINT32_MAX, 0}}, {{"medals", kMax, 0}}},
        {"an item past the kept ones", pastTheModel, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dt::TournamentPlayerStateInfo answer = tournament(dt::TOURNAMENT_FINISHED, {"me"});
        rw::PlayerReward* reward = answer.mutable_player_reward();
        reward->set_id(12);
        for (const Item& i : c.items) {
            rw::RewardItem* item = reward->add_items();
            item->set_visualization_type(rw::NO_CHEST);
            item->set_item_type(i.kind);
            item->set_count(i.count);
            if (i.wireTier == 0) continue;
            item->mutable_module()->set_module_type(game_logic::modules::MODULE_TYPE_TOWER_GATLING);
            item->mutable_module()->set_module_level(1);
            item->mutable_module()->set_tier(game_logic::modules::TierType(i.wireTier));
        }
        ASSERT_EQ(state(served(answer)), kState);
        std::vector<Line> lines;
        for (int i = 0; i < games->getRewardsCount(); ++i)
            lines.push_back(
                {games->getReward(i)->name.c_str(), games->getReward(i)->count, games->getReward(i)->tier});
        EXPECT_EQ(lines, c.lines);
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The reward kept for the claim holds the items the claim reads and the chips summed per tier.
TEST_F(WarGamesTest, TheKeptRewardHoldsWhatTheClaimReads) {
    for (const test::kept_reward::Case& c : test::kept_reward::cases()) {
        dt::TournamentPlayerStateInfo answer = tournament(dt::TOURNAMENT_FINISHED, {"me"});
        test::kept_reward::fill(answer.mutable_player_reward(), c);
        ASSERT_EQ(state(served(answer)), kState) << c.name;
        test::kept_reward::check(games->getTournamentReward(), c);
    }
}

TEST_F(WarGamesTest, SkippingTheCountdown) {
    const int64_t now = int64_t(std::time(nullptr)); // the stand-in's clock
    dt::TournamentPlayerStateInfo answer = tournament(dt::TOURNAMENT_ACTIVE, {});
    answer.set_countdown_timestamp(uint32_t(now - 100));
    ASSERT_EQ(state(served(answer)), kState);
    EXPECT_EQ(games->getCrystalsNumForFinishCountdown(), 1);
    // Not in the countdown: nothing is sent and nothing is taken.
    EXPECT_EQ(exchange([this] { games->requestSkipCountdown(); }, GameAnswer::served()), "");
    EXPECT_EQ(mBase->getCrystals(), 50);
    EXPECT_EQ(takeAsserts(),
              Asserts{"Can't skip countdown. Status not 'wgsCountdown' or not enough crystals."});
    answer.set_status(dt::TOURNAMENT_COUNTDOWN);
    answer.set_is_event(true);
    answer.set_crystals_reward(3);
    answer.set_finish_countdown_crystals(20);
    ASSERT_EQ(state(served(answer)), kState);
    EXPECT_EQ(games->getCrystalsNumForFinishCountdown(), 20);
    EXPECT_TRUE(games->canSkipCountdown());
    EXPECT_EQ(exchange([this] { games->requestSkipCountdown(); }, GameAnswer::served()), kSkip);
    EXPECT_EQ(mBase->getCrystals(), 30);
    // An event without a crystal reward pays by time; a coefficient of 0 counts as the default.
    answer.set_crystals_reward(0);
    ASSERT_EQ(state(served(answer)), kState);
    install(config::getIndexByName("pvp_duel_tournament")).addInt("countdown_skip_coefficient", 0);
    EXPECT_EQ(games->getCrystalsNumForFinishCountdown(), 1);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(WarGamesTest, ScriptsReadTheRowsUntilTheNextAnswer) {
    dt::TournamentPlayerStateInfo answer = tournament(dt::TOURNAMENT_ACTIVE, {"a", "b"});
    answer.mutable_best_attack()->set_destroy_percent(55);
    answer.mutable_best_attack()->set_destroy_duration(12);
    ASSERT_EQ(state(served(answer)), kState);
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, games);
    lua_setglobal(L, "games");
    ASSERT_TRUE(
        run("assert(games:getStatus() == WarGames.wgsActive and WarGames.numWarGameStatus == 6)\n"
            "assert(games:getScoreboardSize() == 2 and games:getPlayerId(1) == 'b')\n"
            "assert(games:getPlayerIsAttacking(1) and not games:getPlayerGoldNick(0))\n"
            "assert(games:getPlayerName(0) == 'name a' and games:getPlayerRewardType(0) == 0)\n"
            "assert(games:getPlayerCorporationName(0) == '')\n"
            "best = games:getPlayerBestAttack(0)\n"
            "assert(best:getDestroyPercent() == 70 and best:getMatchId() == 'm-a')\n"
            "assert(games:getPlayerLastAttack(0):getDestroyDuration() == 0)\n"
            "assert(games:getLastPercent() == 55 and games:getLastDuration() == 12)\n"
            "assert(WarGames:getLastPercent() == 55 and WarGames:getLastDuration() == 12)\n"
            "assert(games:getCurrentPlayerId() == 'me' and games:getCurrentPlayerName() == 'Me')\n"
            "assert(games:getCurrentPlayerCorporationName() == 'Corp' and games:getMaxPlayersNum() == 0)\n"
            "assert(not games:getIsEvent() and games:getCrystalsReward() == 0)\n"
            "assert(games:getFinishTimestamp() == 900 and games:getCountdownTimestamp() == 800)\n"
            "assert(games:getCrystalsNumForFinishCountdown() >= 1 and games:getRewardsCount() == 0)\n"
            "games:setNeedShowInHUD(true)\n"
            "assert(games:isNeedShowInHUD() and games:isNeedShowInHUD())\n"
            "games:requestClaimReward()"))
        << mLastError;
    // Rows and prizes outside the lists give the empty value after a report.
    takeAsserts();
    const struct {
        const char* expression;
        const char* value;
        const char* report;
    } outside[] = {
        {"games:getPlayerId(2)", "", "index >= 0 && index < mPlayers.size()"},
        {"games:getPlayerName(-1)", "", "index >= 0 && index < mPlayers.size()"},
        {"games:getPlayerRewardType(2147483648)", "0", "index >= 0 && index < mPlayers.size()"},
        {"games:getPlayerIsAttacking(-2147483649)", "false", "index >= 0 && index < mPlayers.size()"},
        {"games:getPlayerBestAttack(2)", "nil", "index >= 0 && index < mPlayers.size()"},
        {"games:getPlayerLastAttack(-1)", "nil", "index >= 0 && index < mPlayers.size()"},
        {"games:getRewardName(0)", "", "index >= 0 && index < mRewards.size()"},
        {"games:getRewardCount(-1)", "0", "index >= 0 && index < mRewards.size()"},
        {"games:getRewardTier(0/0)", "0", "index >= 0 && index < mRewards.size()"},
    };
    for (const auto& c : outside) {
        EXPECT_EQ(eval(c.expression), c.value) << c.expression;
        EXPECT_EQ(takeAsserts(), Asserts{c.report}) << c.expression;
    }
    ASSERT_EQ(state(served(tournament(dt::TOURNAMENT_ACTIVE, {"c"}))), kState);
    EXPECT_EQ(eval("select('#', best:getDestroyPercent())"), "0");
    EXPECT_NE(exchange([this] { ASSERT_TRUE(run("games:requestCurrentState()")); }, served(answer)), "");
    EXPECT_EQ(eval("games:getScoreboardSize()"), "2");
}

// War games of a base made the current one, their requests answered through the recorder.
class WarGamesReleaseTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        WarGames::resetClassState();
    }
    void TearDown() override {
        WarGames::resetClassState();
        StarBaseFixture::TearDown();
    }
};

// The daily mission's handler told of the final place releases the base, the war games going
// with it: the answer is taken no further.
TEST_F(WarGamesReleaseTest, AFinalPlaceStopsWhereTheMissionsHandlerReleasedTheBase) {
    test::ProfileBuilder builder(game_logic::profile_data::MODE_OWN);
    builder.unlock(game_logic::unlocks::MISSIONS, game_logic::unlocks::OPENED);
    *builder.edit().add_mission_levels() =
        test::mission_slots::active(1, gameAPI::missions::dmWarGamesPositionUpperOrEqual, 10, 3);
    WarGames* games = make(builder.build())->getWarGames();
    games->requestCurrentState();
    const std::string body = tournament(dt::TOURNAMENT_FINISHED, {"a", "me", "b"}).SerializeAsString();
    GSProtocol::Response response(mRecorder.lastRequestHandle(), nullptr, kState.c_str(), 0, nullptr);
    response.status = sCompleted;
    response.data = body.data();
    response.dataSize = uint32_t(body.size());
    releaseOn("onMissionStateChanged");
    clearCalls();
    games->onEvent(EVENT_GS_REQUEST_FINISHED, &response);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(calls(), "onMissionStateChanged 1");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

} // namespace war_games_test
