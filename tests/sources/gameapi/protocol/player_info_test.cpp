#include "proto/player_info.pb.h"
#include "sources/gameapi/protocol/rules/player_info_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace player_info_test {

using namespace game_logic::player_info;
using namespace gameAPI;
using game_logic::resources::Resource;
using wire::Bytes;

namespace {

PlayerInfo minimalPlayer() {
    PlayerInfo m;
    m.set_name("Ann");
    m.set_exp(1);
    m.set_rank(2);
    m.set_trophies(3);
    m.set_in_tutorial(false);
    return m;
}

PlayerInfo fullPlayer() {
    PlayerInfo m = minimalPlayer();
    Resource* r = m.add_resources();
    r->set_type(game_logic::resources::TITAN);
    r->set_count(10);
    Resource* second = m.add_second_resources();
    second->set_type(game_logic::resources::ENERGY);
    game_logic::resources::ResourceMaxCount* max = m.add_resources_max_count();
    max->set_type(game_logic::resources::TITAN);
    max->set_max_count(100);
    m.mutable_league()->set_text_1("l");
    game_logic::pvp_duel::PlayerDuelInfo* duel = m.mutable_duel_info();
    duel->set_rank(1);
    duel->set_current_wins(2);
    duel->set_total_wins(3);
    duel->set_wins_streak(4);
    duel->set_loses(5);
    m.add_events_see()->set_event_type(game_logic::rewards::RewardEventType(15));
    game_logic::unlocks::Unlock* unlock = m.add_unlocks();
    unlock->set_type(game_logic::unlocks::DUEL);
    unlock->set_state(game_logic::unlocks::OPENED);
    return m;
}

} // namespace

TEST(PlayerInfo, RequiredFields) {
    typedef PlayerInfo P;
    const P p = fullPlayer();
    const wire::RequiredField fields[] = {
        wire::required<P>("name", p, [](P* m) { m->clear_name(); }),
        wire::required<P>("exp", p, [](P* m) { m->clear_exp(); }),
        wire::required<P>("rank", p, [](P* m) { m->clear_rank(); }),
        wire::required<P>("trophies", p, [](P* m) { m->clear_trophies(); }),
        wire::required<P>("in_tutorial", p, [](P* m) { m->clear_in_tutorial(); }),
        wire::required<P>("resources.0.type", p, [](P* m) { m->mutable_resources(0)->clear_type(); }),
        wire::required<P>("second_resources.0.type", p,
                          [](P* m) { m->mutable_second_resources(0)->clear_type(); }),
        wire::required<P>("resources_max_count.0.max_count", p,
                          [](P* m) { m->mutable_resources_max_count(0)->clear_max_count(); }),
        wire::required<P>("league.text_1", p, [](P* m) { m->mutable_league()->clear_text_1(); }),
        wire::required<P>("duel_info.rank", p, [](P* m) { m->mutable_duel_info()->clear_rank(); }),
        wire::required<P>("duel_info.current_wins", p,
                          [](P* m) { m->mutable_duel_info()->clear_current_wins(); }),
        wire::required<P>("duel_info.total_wins", p,
                          [](P* m) { m->mutable_duel_info()->clear_total_wins(); }),
        wire::required<P>("duel_info.wins_streak", p,
                          [](P* m) { m->mutable_duel_info()->clear_wins_streak(); }),
        wire::required<P>("duel_info.loses", p, [](P* m) { m->mutable_duel_info()->clear_loses(); }),
        wire::required<P>("events_see.0.event_type", p,
                          [](P* m) { m->mutable_events_see(0)->clear_event_type(); }),
        wire::required<P>("unlocks.0.type", p, [](P* m) { m->mutable_unlocks(0)->clear_type(); }),
        wire::required<P>("unlocks.0.state", p, [](P* m) { m->mutable_unlocks(0)->clear_state(); }),
    };
    wire::expectRequired(fields);
    PlayerInfo withEmptyRating = fullPlayer();
    withEmptyRating.mutable_player_ratings();
    EXPECT_TRUE(withEmptyRating.IsInitialized());
}

TEST(PlayerInfo, DefaultsOfTheNonZeroFields) {
    PlayerInfo p;
    ASSERT_TRUE(wire::parses<PlayerInfo>(wire::bytes(minimalPlayer().SerializeAsString()), &p));
    EXPECT_TRUE(p.corporation_join_crystals_received());
    EXPECT_EQ(p.corporation_join_crystals(), 100u);
    EXPECT_TRUE(p.flag_26());
    EXPECT_FALSE(p.has_corporation_join_crystals_received() || p.has_corporation_join_crystals() ||
                 p.has_flag_26());
    EXPECT_EQ(corporationJoinCrystals(p), 0u);
    p.set_corporation_join_crystals_received(false);
    EXPECT_EQ(corporationJoinCrystals(p), 100u);
    p.set_corporation_join_crystals(250);
    EXPECT_EQ(corporationJoinCrystals(p), 250u);
    p.set_flag_26(false);
    p.Clear();
    EXPECT_TRUE(p.corporation_join_crystals_received());
    EXPECT_EQ(p.corporation_join_crystals(), 100u);
    EXPECT_TRUE(p.flag_26());
    EXPECT_EQ(p.SerializePartialAsString(), "");
}

TEST(PlayerInfo, RepeatedIntegersPackedOrNot) {
    const Bytes base = wire::bytes(minimalPlayer().SerializeAsString());
    const Bytes in = wire::cat({base, wire::vfield(22, -1), wire::packed(22, {2, 3}), wire::vfield(22, 4)});
    PlayerInfo p;
    ASSERT_TRUE(wire::parses<PlayerInfo>(in, &p));
    ASSERT_EQ(p.values_22_size(), 4);
    EXPECT_EQ(p.values_22(0), -1);
    EXPECT_EQ(p.values_22(1), 2);
    EXPECT_EQ(p.values_22(2), 3);
    EXPECT_EQ(p.values_22(3), 4);
    EXPECT_EQ(wire::hex(p.SerializeAsString()),
              wire::hex(wire::cat({base, wire::vfield(22, -1), wire::vfield(22, 2), wire::vfield(22, 3),
                                   wire::vfield(22, 4)})));
}

TEST(PlayerInfo, EventTypesAndUnusedNumbers) {
    const Bytes base = wire::bytes(minimalPlayer().SerializeAsString());
    EXPECT_TRUE(wire::parses<PlayerInfo>(wire::cat({base, wire::lfield(29, wire::vfield(1, 15))})));
    EXPECT_FALSE(wire::parses<PlayerInfo>(wire::cat({base, wire::lfield(29, wire::vfield(1, 16))})));
    const Bytes unused = wire::cat({wire::vfield(19, 1), wire::vfield(28, 2)});
    EXPECT_EQ(wire::hex(wire::roundTrip<PlayerInfo>(wire::cat({unused, base}))),
              wire::hex(wire::cat({base, unused})));
}

TEST(PlayerInfo, ShownName) {
    EXPECT_EQ(shownPlayerName("", "Commander"), "Commander");
    EXPECT_EQ(shownPlayerName("Ann", "Commander"), "Ann");
    const std::string exact(63, 'a');
    EXPECT_EQ(shownPlayerName(exact, "x"), exact);
    // 62 ASCII bytes and a two-byte letter: the letter would end past byte 63, so it goes whole.
    const std::string cut = std::string(62, 'a') + "ж";
    EXPECT_EQ(shownPlayerName(cut, "x"), std::string(62, 'a'));
}

TEST(PlayerInfo, CountryCodes) {
    struct Case {
        const char* code;
        bool known;
    };
    const Case cases[] = {{"DE", true}, {"ru", true},   {"ZZ", false}, {"", false},
                          {"D", false}, {"DEU", false}, {"1A", false}, {"zz", true}};
    for (const Case& c : cases)
        EXPECT_EQ(isCountryCodeKnown(c.code), c.known) << c.code;
}

TEST(PlayerInfo, LeagueAndProgressClamps) {
    EXPECT_EQ(clampLeague(0, 1, 10), 1u);
    EXPECT_EQ(clampLeague(11, 1, 10), 10u);
    EXPECT_EQ(clampLeague(5, 1, 10), 5u);
    EXPECT_EQ(clampLeague(5, 3, 2), 3u);
    EXPECT_EQ(clampLeagueProgress(100), 100u);
    EXPECT_EQ(clampLeagueProgress(101), 100u);
    EXPECT_EQ(clampLeagueProgress(4294967295u), 100u);
    EXPECT_EQ(clampLeagueProgress(37), 37u);
}

TEST(PlayerInfo, ExperienceRaisesRank) {
    struct Case {
        uint32_t exp, rank, perRank;
        uint32_t expAfter, rankAfter;
    };
    const Case cases[] = {
        {99, 1, 100, 99, 1},   {100, 1, 100, 0, 2}, {350, 1, 100, 50, 3},
        {500, 0, 100, 500, 0}, {500, 1, 0, 500, 1}, {4294967295u, 4294967295u, 2, 4294967295u, 4294967295u},
    };
    for (const Case& c : cases) {
        const Experience after = applyExperience(c.exp, c.rank, c.perRank);
        EXPECT_EQ(after.exp, c.expAfter) << c.exp << " " << c.rank << " " << c.perRank;
        EXPECT_EQ(after.rank, c.rankAfter) << c.exp << " " << c.rank << " " << c.perRank;
    }
}

TEST(PlayerInfo, NameChoices) {
    EXPECT_EQ(nameChoicesAfterChange(3, false), 2);
    EXPECT_EQ(nameChoicesAfterChange(0, false), 0);
    EXPECT_EQ(nameChoicesAfterChange(-4, false), 0);
    EXPECT_EQ(nameChoicesAfterChange(3, true), 0);
}

TEST(PlayerInfo, ResourceAmountsAndCapacities) {
    PlayerInfo p = minimalPlayer();
    auto add = [&](int type, uint32_t count) {
        Resource* r = p.add_resources();
        r->set_type(game_logic::resources::ResourcesType(type));
        r->set_count(count);
    };
    add(1, 500);
    add(2, 300);
    add(4, 7);
    game_logic::resources::ResourceMaxCount* max = p.add_resources_max_count();
    max->set_type(game_logic::resources::ENERGY);
    max->set_max_count(1000);
    const PlayerResources r = playerResources(p);
    EXPECT_EQ(r.amount[resources::rtTitan], 500u);
    EXPECT_EQ(r.amount[resources::rtEnergy], 300u);
    EXPECT_EQ(r.amount[resources::rtAntimatter], 7u);
    EXPECT_EQ(r.capacity[resources::rtTitan], 500u);
    EXPECT_EQ(r.capacity[resources::rtEnergy], 1000u);
    EXPECT_EQ(r.capacity[resources::rtAntimatter], 7u);
}

} // namespace player_info_test
