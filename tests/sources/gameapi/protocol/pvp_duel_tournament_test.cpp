#include "proto/pvp_duel_tournament.pb.h"
#include "sources/gameapi/protocol/rules/pvp_duel_tournament_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

#include <limits>

namespace pvp_duel_tournament_test {

using namespace game_logic::pvp_duel_tournament;
using namespace gameAPI;
using wire::Bytes;

namespace {

TournamentPlayerScoreboardInfo row(const char* id) {
    TournamentPlayerScoreboardInfo m;
    m.set_player_id(id);
    m.set_player_name("n");
    return m;
}

TournamentPlayerStateInfo stateWithRows(TournamentStatus status) {
    TournamentPlayerStateInfo m;
    m.set_status(status);
    m.set_player_id("me");
    *m.add_scoreboard() = row("a");
    *m.add_scoreboard() = row("me");
    *m.add_scoreboard() = row("b");
    return m;
}

RewardInfo rewardInfo() {
    RewardInfo m;
    m.add_resources()->set_type(game_logic::resources::ENERGY);
    m.add_modules()->set_tier(game_logic::modules::TierType(2));
    return m;
}

} // namespace

TEST(PvpDuelTournament, RequiredFields) {
    TournamentPlayerStateInfo s = stateWithRows(TOURNAMENT_ACTIVE);
    s.mutable_player_reward()->set_id(1);
    typedef TournamentPlayerStateInfo S;
    const wire::RequiredField fields[] = {
        wire::required<S>("scoreboard.1.player_id", s,
                          [](S* m) { m->mutable_scoreboard(1)->clear_player_id(); }),
        wire::required<S>("scoreboard.2.player_name", s,
                          [](S* m) { m->mutable_scoreboard(2)->clear_player_name(); }),
        wire::required<S>("player_reward.id", s, [](S* m) { m->mutable_player_reward()->clear_id(); }),
        wire::required<RewardInfo>("RewardInfo.resources.0.type", rewardInfo(),
                                   [](RewardInfo* m) { m->mutable_resources(0)->clear_type(); }),
        wire::required<RewardInfo>("RewardInfo.modules.0.tier", rewardInfo(),
                                   [](RewardInfo* m) { m->mutable_modules(0)->clear_tier(); }),
    };
    wire::expectRequired(fields);
    EXPECT_TRUE(wire::parses<RewardInfo>({}));
    EXPECT_TRUE(wire::parses<TournamentPlayerScoreboardInfo>(wire::bytes(row("x").SerializeAsString())));
}

TEST(PvpDuelTournament, EmptyBodyReadsDefaults) {
    TournamentPlayerStateInfo s;
    ASSERT_TRUE(wire::parses<TournamentPlayerStateInfo>({}, &s));
    EXPECT_EQ(s.status(), TOURNAMENT_INACTIVE);
    EXPECT_EQ(s.grade(), game_logic::ratings::GRADE_PRIVATE);
    EXPECT_FALSE(s.has_best_attack());
    EXPECT_EQ(s.best_attack().destroy_percent(), 0u);
    EXPECT_FALSE(s.has_player_reward());
    EXPECT_EQ(s.scoreboard_size(), 0);
    const RewardModules modules;
    EXPECT_EQ(modules.tier(), 1);
    EXPECT_EQ(RewardResources().type(), game_logic::resources::TITAN);
}

TEST(PvpDuelTournament, InvalidValuesAndUnusedNumbersAreKept) {
    for (int64_t status : {0, 7}) {
        TournamentPlayerStateInfo s;
        const Bytes in = wire::cat({wire::vfield(1, status), wire::lfield(2, std::string("me"))});
        ASSERT_TRUE(wire::parses<TournamentPlayerStateInfo>(in, &s)) << status;
        EXPECT_EQ(s.status(), TOURNAMENT_INACTIVE);
        EXPECT_EQ(wire::hex(s.SerializeAsString()),
                  wire::hex(wire::cat({wire::lfield(2, std::string("me")), wire::vfield(1, status)})));
    }
    const Bytes unused = wire::cat({wire::vfield(6, 1), wire::lfield(2, std::string("me"))});
    EXPECT_EQ(wire::hex(wire::roundTrip<TournamentPlayerStateInfo>(unused)),
              wire::hex(wire::cat({wire::lfield(2, std::string("me")), wire::vfield(6, 1)})));
    const Bytes rowUnused = wire::cat({wire::vfield(3, 9), wire::bytes(row("r").SerializeAsString())});
    EXPECT_EQ(wire::hex(wire::roundTrip<TournamentPlayerScoreboardInfo>(rowUnused)),
              wire::hex(wire::cat({wire::bytes(row("r").SerializeAsString()), wire::vfield(3, 9)})));
    RewardResources resource;
    EXPECT_EQ(wire::hex(wire::roundTrip<RewardResources>(wire::vfield(1, 3), &resource)), "08 03");
    EXPECT_FALSE(resource.IsInitialized());
    EXPECT_FALSE(RewardTypes_IsValid(4));
    EXPECT_TRUE(RewardTypes_IsValid(0));
}

TEST(PvpDuelTournament, TwoByteTagsAndFieldOrder) {
    TournamentPlayerStateInfo s;
    s.set_max_players_num(1);
    s.mutable_player_reward()->set_id(1);
    s.set_value_16(1);
    s.set_status(TOURNAMENT_INACTIVE);
    s.set_grade(game_logic::ratings::GRADE_PRIVATE);
    EXPECT_EQ(wire::hex(s.SerializeAsString()), "08 01 78 0A 80 01 01 92 01 02 08 01 A8 01 01");
    RewardInfo info;
    info.set_value_6(6);
    info.set_value_5(5);
    info.set_reward_type(REWARD_TYPE_0);
    info.add_resources()->set_type(game_logic::resources::TITAN);
    EXPECT_EQ(wire::hex(info.SerializeAsString()), "08 00 12 02 08 01 28 05 30 06");
}

TEST(PvpDuelTournament, StatusPlaceAndScoreboard) {
    for (int32_t wireStatus = 1; wireStatus <= 6; ++wireStatus) {
        int32_t status = -1;
        ASSERT_TRUE(tournamentStatusFromWire(wireStatus, &status));
        EXPECT_EQ(status, wireStatus - 1);
    }
    EXPECT_FALSE(tournamentStatusFromWire(0, nullptr));
    EXPECT_FALSE(tournamentStatusFromWire(7, nullptr));
    struct Case {
        TournamentStatus status;
        uint32_t place;
    };
    const Case cases[] = {{TOURNAMENT_INACTIVE, 0},  {TOURNAMENT_STARTED, 0},   {TOURNAMENT_ACTIVE, 2},
                          {TOURNAMENT_COUNTDOWN, 2}, {TOURNAMENT_BUFFERING, 2}, {TOURNAMENT_FINISHED, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(tournamentPlace(stateWithRows(c.status)), c.place) << c.status;
    TournamentPlayerStateInfo noId = stateWithRows(TOURNAMENT_ACTIVE);
    noId.clear_player_id();
    EXPECT_EQ(tournamentPlace(noId), 0u);
    TournamentPlayerStateInfo absent = stateWithRows(TOURNAMENT_ACTIVE);
    absent.set_player_id("zz");
    EXPECT_EQ(tournamentPlace(absent), 0u);
}

TEST(PvpDuelTournament, CountdownSkipPrice) {
    TournamentPlayerStateInfo s;
    s.set_countdown_timestamp(1000);
    EXPECT_EQ(countdownSecondsLeft(s, 400), 600);
    EXPECT_EQ(countdownSecondsLeft(s, 2000), 0);
    EXPECT_EQ(countdownSecondsLeft(s, -5), 1005);
    struct Case {
        uint32_t crystals;
        std::optional<float> coefficient;
        uint32_t price;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {100, std::nullopt, 10}, {100, 4.0f, 25}, {100, 0.0f, 10}, {100, -2.0f, 10},
        {100, nan, 10},          {5, 10.0f, 1},   {0, 10.0f, 1},   {4294967295u, 0.5f, 4294967295u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countdownSkipPrice(s, c.crystals, c.coefficient), c.price)
            << c.crystals << " " << c.coefficient.value_or(-100);
    s.set_is_event(true);
    s.set_finish_countdown_crystals(7);
    EXPECT_EQ(countdownSkipPrice(s, 100, std::nullopt), 10u);
    s.set_crystals_reward(1);
    EXPECT_EQ(countdownSkipPrice(s, 100, std::nullopt), 7u);
}

} // namespace pvp_duel_tournament_test
