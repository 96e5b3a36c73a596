#include "proto/tournaments.pb.h"
#include "sources/gameapi/protocol/rules/tournaments_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace tournaments_test {

using namespace game_logic::tournaments;
using wire::Bytes;

namespace {

RewardGroup rewardGroup(const char* name) {
    RewardGroup m;
    m.set_name(name);
    m.set_group_index(1);
    m.set_reward_type(REWARD_TYPE_2);
    m.set_reward_amount(50);
    return m;
}

GroupMember member(const char* id) {
    GroupMember m;
    m.set_player_id(id);
    m.set_player_name("name");
    m.set_place(1);
    m.set_win_criteria_value(10);
    return m;
}

TournamentResult result() {
    TournamentResult m;
    m.set_title("t");
    m.set_description("d");
    m.set_place(2);
    m.set_win_criteria(WIN_CRITERIA_3);
    m.set_win_criteria_value(-1);
    m.set_reward_group_name("g");
    m.set_reward_type(REWARD_TYPE_1);
    m.set_reward_amount(5);
    m.set_end_time(99);
    return m;
}

Tournament tournament() {
    Tournament m;
    m.set_title("T");
    m.set_description("D");
    m.set_start_time(1);
    m.set_end_time(2);
    m.set_match_criteria(MATCH_CRITERIA_5);
    m.set_win_criteria(WIN_CRITERIA_4);
    m.set_is_league(true);
    *m.add_reward_groups() = rewardGroup("a");
    *m.add_members() = member("p1");
    *m.mutable_result() = result();
    *m.add_top_reward_groups() = rewardGroup("top");
    *m.add_top_members() = member("p2");
    m.mutable_result()->mutable_reward_modules()->add_locked_boxes()->set_tier(
        game_logic::modules::TierType(1));
    return m;
}

TournamentState state() {
    TournamentState m;
    m.set_state(STATE_2);
    *m.mutable_tournament() = tournament();
    *m.add_history() = result();
    return m;
}

TournamentReward reward() {
    TournamentReward m;
    m.set_reward_id("r");
    m.set_tournament_id("t");
    m.set_reward_type(REWARD_TYPE_2);
    m.set_reward_amount(3);
    m.mutable_reward_modules()->add_locked_boxes()->set_tier(game_logic::modules::TierType(2));
    return m;
}

TournamentDetailRequest detailRequest() {
    TournamentDetailRequest m;
    m.set_id("42");
    return m;
}

} // namespace

TEST(Tournaments, RequiredFields) {
    const TournamentState s = state();
    const TournamentReward r = reward();
    typedef TournamentState S;
    const wire::RequiredField fields[] = {
        wire::required<S>("state", s, [](S* m) { m->clear_state(); }),
        wire::required<S>("tournament.title", s, [](S* m) { m->mutable_tournament()->clear_title(); }),
        wire::required<S>("tournament.description", s,
                          [](S* m) { m->mutable_tournament()->clear_description(); }),
        wire::required<S>("tournament.start_time", s,
                          [](S* m) { m->mutable_tournament()->clear_start_time(); }),
        wire::required<S>("tournament.end_time", s, [](S* m) { m->mutable_tournament()->clear_end_time(); }),
        wire::required<S>("tournament.match_criteria", s,
                          [](S* m) { m->mutable_tournament()->clear_match_criteria(); }),
        wire::required<S>("tournament.win_criteria", s,
                          [](S* m) { m->mutable_tournament()->clear_win_criteria(); }),
        wire::required<S>("tournament.is_league", s,
                          [](S* m) { m->mutable_tournament()->clear_is_league(); }),
        wire::required<S>("tournament.reward_groups.0.name", s,
                          [](S* m) { m->mutable_tournament()->mutable_reward_groups(0)->clear_name(); }),
        wire::required<S>(
            "tournament.reward_groups.0.group_index", s,
            [](S* m) { m->mutable_tournament()->mutable_reward_groups(0)->clear_group_index(); }),
        wire::required<S>(
            "tournament.reward_groups.0.reward_type", s,
            [](S* m) { m->mutable_tournament()->mutable_reward_groups(0)->clear_reward_type(); }),
        wire::required<S>(
            "tournament.reward_groups.0.reward_amount", s,
            [](S* m) { m->mutable_tournament()->mutable_reward_groups(0)->clear_reward_amount(); }),
        wire::required<S>("tournament.top_reward_groups.0.name", s,
                          [](S* m) { m->mutable_tournament()->mutable_top_reward_groups(0)->clear_name(); }),
        wire::required<S>("tournament.members.0.player_id", s,
                          [](S* m) { m->mutable_tournament()->mutable_members(0)->clear_player_id(); }),
        wire::required<S>("tournament.members.0.player_name", s,
                          [](S* m) { m->mutable_tournament()->mutable_members(0)->clear_player_name(); }),
        wire::required<S>("tournament.members.0.place", s,
                          [](S* m) { m->mutable_tournament()->mutable_members(0)->clear_place(); }),
        wire::required<S>(
            "tournament.top_members.0.win_criteria_value", s,
            [](S* m) { m->mutable_tournament()->mutable_top_members(0)->clear_win_criteria_value(); }),
        wire::required<S>("tournament.result.title", s,
                          [](S* m) { m->mutable_tournament()->mutable_result()->clear_title(); }),
        wire::required<S>("tournament.result.reward_modules.locked_boxes.0.tier", s,
                          [](S* m) {
                              m->mutable_tournament()
                                  ->mutable_result()
                                  ->mutable_reward_modules()
                                  ->mutable_locked_boxes(0)
                                  ->clear_tier();
                          }),
        wire::required<S>("history.0.title", s, [](S* m) { m->mutable_history(0)->clear_title(); }),
        wire::required<S>("history.0.description", s,
                          [](S* m) { m->mutable_history(0)->clear_description(); }),
        wire::required<S>("history.0.place", s, [](S* m) { m->mutable_history(0)->clear_place(); }),
        wire::required<S>("history.0.win_criteria", s,
                          [](S* m) { m->mutable_history(0)->clear_win_criteria(); }),
        wire::required<S>("history.0.win_criteria_value", s,
                          [](S* m) { m->mutable_history(0)->clear_win_criteria_value(); }),
        wire::required<S>("history.0.reward_group_name", s,
                          [](S* m) { m->mutable_history(0)->clear_reward_group_name(); }),
        wire::required<S>("history.0.reward_type", s,
                          [](S* m) { m->mutable_history(0)->clear_reward_type(); }),
        wire::required<S>("history.0.reward_amount", s,
                          [](S* m) { m->mutable_history(0)->clear_reward_amount(); }),
        wire::required<S>("history.0.end_time", s, [](S* m) { m->mutable_history(0)->clear_end_time(); }),
        wire::required<TournamentReward>("reward.reward_id", r,
                                         [](TournamentReward* m) { m->clear_reward_id(); }),
        wire::required<TournamentReward>("reward.tournament_id", r,
                                         [](TournamentReward* m) { m->clear_tournament_id(); }),
        wire::required<TournamentReward>("reward.reward_type", r,
                                         [](TournamentReward* m) { m->clear_reward_type(); }),
        wire::required<TournamentReward>("reward.reward_amount", r,
                                         [](TournamentReward* m) { m->clear_reward_amount(); }),
        wire::required<TournamentReward>(
            "reward.reward_modules.locked_boxes.0.tier", r,
            [](TournamentReward* m) { m->mutable_reward_modules()->mutable_locked_boxes(0)->clear_tier(); }),
        wire::required<TournamentDetailRequest>("detail.id", detailRequest(),
                                                [](TournamentDetailRequest* m) { m->clear_id(); }),
    };
    wire::expectRequired(fields);
    RewardGroup noLowerPlace = rewardGroup("x");
    EXPECT_TRUE(noLowerPlace.IsInitialized());
}

TEST(Tournaments, EnumValidity) {
    struct Case {
        int value;
        bool reward, win, match, state;
    };
    const Case cases[] = {{0, false, false, false, false}, {1, true, true, true, true},
                          {2, true, true, true, true},     {3, false, true, true, true},
                          {4, false, true, true, true},    {5, false, false, true, false},
                          {6, false, false, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(RewardType_IsValid(c.value), c.reward) << c.value;
        EXPECT_EQ(WinCriteria_IsValid(c.value), c.win) << c.value;
        EXPECT_EQ(MatchCriteria_IsValid(c.value), c.match) << c.value;
        EXPECT_EQ(State_IsValid(c.value), c.state) << c.value;
    }
    for (int grade : {10, 20, 200})
        EXPECT_TRUE(game_logic::ratings::Grade_IsValid(grade)) << grade;
    for (int grade : {0, 5, 15, 210})
        EXPECT_FALSE(game_logic::ratings::Grade_IsValid(grade)) << grade;
}

TEST(Tournaments, NewMessagesReadDefaults) {
    const Tournament t;
    EXPECT_EQ(t.match_criteria(), MATCH_CRITERIA_1);
    EXPECT_EQ(t.win_criteria(), WIN_CRITERIA_1);
    EXPECT_EQ(t.start_time(), 0u);
    EXPECT_FALSE(t.is_league());
    EXPECT_FALSE(t.has_result());
    EXPECT_EQ(t.result().place(), 0u);
    const TournamentState s;
    EXPECT_EQ(s.state(), STATE_1);
    EXPECT_FALSE(s.has_tournament());
    EXPECT_FALSE(s.IsInitialized());
    const TournamentResult r;
    EXPECT_EQ(r.win_criteria(), WIN_CRITERIA_1);
    EXPECT_EQ(r.reward_type(), REWARD_TYPE_1);
    EXPECT_FALSE(r.reward_claimed());
    EXPECT_EQ(GroupMember().player_grade(), game_logic::ratings::GRADE_PRIVATE);
    const TournamentStateRequest request;
    EXPECT_EQ(request.localisation(), "english");
    EXPECT_EQ(request.SerializeAsString(), "");
    TournamentStateRequest english;
    english.set_localisation("english");
    EXPECT_EQ(wire::hex(english.SerializeAsString()), "0A 07 65 6E 67 6C 69 73 68");
    EXPECT_EQ(TournamentRewardRequest().SerializeAsString(), "");
    EXPECT_TRUE(wire::parses<TournamentRewardRequest>({}));
    TournamentDetailRequest detail;
    detail.set_localisation("german");
    EXPECT_FALSE(detail.IsInitialized());
    detail.set_id("1");
    EXPECT_TRUE(detail.IsInitialized());
}

TEST(Tournaments, GoldenBytes) {
    TournamentState onlyState;
    onlyState.set_state(STATE_2);
    Tournament seven;
    seven.set_title("a");
    seven.set_description("b");
    seven.set_start_time(1);
    seven.set_end_time(2);
    seven.set_match_criteria(MATCH_CRITERIA_3);
    seven.set_win_criteria(WIN_CRITERIA_2);
    seven.set_is_league(false);
    TournamentReward emptyModules = reward();
    emptyModules.mutable_reward_modules()->Clear();
    TournamentRewardEventInfo event;
    event.set_reward_group(-1);
    event.set_tournament_id(-2);
    event.set_win_criteria(WIN_CRITERIA_4);
    LeagueTournamentEventInfo league;
    league.set_reward_group(1);
    league.set_place(3);
    league.set_league(4);
    league.set_group_id("g");
    struct Case {
        const char* label;
        std::string encoded;
        const char* hex;
    };
    const Case cases[] = {
        {"state", onlyState.SerializeAsString(), "08 02"},
        {"seven fields", seven.SerializeAsString(), "0A 01 61 12 01 62 18 01 20 02 28 03 30 02 38 00"},
        {"empty modules", emptyModules.SerializeAsString(), "0A 01 72 12 01 74 18 02 20 03 2A 00"},
        {"negative values", event.SerializeAsString(),
         "08 FF FF FF FF FF FF FF FF FF 01 18 04 38 FE FF FF FF FF FF FF FF FF 01"},
        {"league record", league.SerializeAsString(), "08 01 10 03 18 04 22 01 67"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::hex(c.encoded), c.hex) << c.label;
    TournamentRewardEventInfo back;
    ASSERT_TRUE(back.ParseFromString(event.SerializeAsString()));
    EXPECT_EQ(back.reward_group(), -1);
    EXPECT_EQ(back.tournament_id(), -2);
    TournamentResult negative = result();
    TournamentResult negativeBack;
    ASSERT_TRUE(negativeBack.ParseFromString(negative.SerializeAsString()));
    EXPECT_EQ(negativeBack.win_criteria_value(), -1);
}

TEST(Tournaments, InvalidEnumValuesGoToUnknownFields) {
    Tournament seven;
    seven.set_title("a");
    seven.set_description("b");
    seven.set_start_time(1);
    seven.set_end_time(2);
    seven.set_win_criteria(WIN_CRITERIA_2);
    seven.set_is_league(false);
    const Bytes known = wire::bytes(seven.SerializePartialAsString());
    const Bytes in = wire::cat({known, wire::vfield(5, 6)});
    EXPECT_FALSE(wire::parses<Tournament>(in));
    Tournament partial;
    EXPECT_EQ(wire::hex(wire::roundTrip<Tournament>(in, &partial)), wire::hex(in));
    EXPECT_FALSE(partial.has_match_criteria());
    EXPECT_EQ(partial.match_criteria(), MATCH_CRITERIA_1);

    GroupMember m = member("p");
    const Bytes memberBytes = wire::bytes(m.SerializeAsString());
    GroupMember graded;
    ASSERT_TRUE(wire::parses<GroupMember>(wire::cat({wire::vfield(10, 15), memberBytes}), &graded));
    EXPECT_FALSE(graded.has_player_grade());
    EXPECT_EQ(graded.player_grade(), game_logic::ratings::GRADE_PRIVATE);
    EXPECT_EQ(wire::hex(graded.SerializeAsString()),
              wire::hex(wire::cat({memberBytes, wire::vfield(10, 15)})));
    GroupMember field8;
    ASSERT_TRUE(wire::parses<GroupMember>(wire::cat({memberBytes, wire::vfield(8, 4)}), &field8));
    EXPECT_EQ(wire::hex(field8.SerializeAsString()), wire::hex(wire::cat({memberBytes, wire::vfield(8, 4)})));

    TournamentRewardEventInfo event;
    ASSERT_TRUE(
        wire::parses<TournamentRewardEventInfo>(wire::cat({wire::vfield(3, 5), wire::vfield(2, 1)}), &event));
    EXPECT_FALSE(event.has_win_criteria());
    EXPECT_EQ(event.win_criteria(), WIN_CRITERIA_1);
    EXPECT_EQ(wire::hex(event.SerializeAsString()), "10 01 18 05");
}

TEST(Tournaments, LeaguePromotion) {
    struct Case {
        int32_t rewardGroup;
        uint32_t recordLeague;
        uint32_t current;
        uint32_t highest;
        uint32_t after;
    };
    const Case cases[] = {
        {1, 3, 3, 5, 4}, {2, 3, 3, 5, 3}, {1, 2, 3, 5, 3}, {1, 5, 5, 5, 5}, {0, 3, 3, 5, 3}, {-1, 3, 3, 5, 3},
    };
    for (const Case& c : cases) {
        LeagueTournamentEventInfo record;
        record.set_reward_group(c.rewardGroup);
        record.set_league(c.recordLeague);
        EXPECT_EQ(gameAPI::leagueAfterRewardClaim(record, c.current, c.highest), c.after)
            << c.rewardGroup << " " << c.recordLeague << " " << c.current;
    }
}

} // namespace tournaments_test
