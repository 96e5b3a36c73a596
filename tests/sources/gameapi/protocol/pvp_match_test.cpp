#include "proto/profile_data.pb.h"
#include "proto/pvp_match.pb.h"
#include "sources/gameapi/protocol/rules/pvp_match_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace pvp_match_test {

using namespace game_logic::pvp_match;
using namespace gameAPI;
using game_logic::resources::Resource;
using wire::Bytes;

namespace {

game_logic::player_info::PlayerInfo playerInfo(const char* name) {
    game_logic::player_info::PlayerInfo m;
    m.set_name(name);
    m.set_exp(0);
    m.set_rank(1);
    m.set_trophies(0);
    m.set_in_tutorial(false);
    return m;
}

PVPMatch minimalMatch(uint32_t time) {
    PVPMatch m;
    m.set_match_time(time);
    *m.mutable_attacker_player_info() = playerInfo("a");
    *m.mutable_defenser_player_info() = playerInfo("d");
    m.set_stars(3);
    m.set_trophies(-5);
    m.set_destroyed_percent(100);
    m.set_attacker_win(true);
    return m;
}

void addResource(google::protobuf::RepeatedPtrField<Resource>* list, int type, uint32_t count) {
    Resource* r = list->Add();
    r->set_type(game_logic::resources::ResourcesType(type));
    r->set_count(count);
}

PVPMatch fullMatch() {
    PVPMatch m = minimalMatch(10);
    game_logic::units::UnitAttack* spawned = m.add_spawned_units();
    spawned->set_type(game_logic::units::RAIDER);
    spawned->set_count(3);
    spawned->set_level(1);
    *m.add_saved_units() = *spawned;
    addResource(m.mutable_grab_resources(), 1, 10);
    addResource(m.mutable_techs_recreation_cost(), 2, 5);
    game_logic::technology::TechnologyAttack* tech = m.add_used_techs();
    tech->set_type(game_logic::technology::FURY);
    tech->set_count(1);
    tech->set_level(1);
    m.mutable_rewards_modules()->add_locked_boxes()->set_tier(game_logic::modules::TierType(1));
    m.mutable_units_recreation_resource()->set_type(game_logic::resources::TITAN);
    m.add_used_heroes();
    return m;
}

} // namespace

TEST(PvpMatch, RequiredFields) {
    typedef PVPMatchLog L;
    L log;
    *log.add_matches() = fullMatch();
    auto match = [](L* m) { return m->mutable_matches(0); };
    const wire::RequiredField fields[] = {
        wire::required<L>("matches.0.match_time", log, [=](L* m) { match(m)->clear_match_time(); }),
        wire::required<L>("matches.0.attacker_player_info", log,
                          [=](L* m) { match(m)->clear_attacker_player_info(); }),
        wire::required<L>("matches.0.attacker_player_info.rank", log,
                          [=](L* m) { match(m)->mutable_attacker_player_info()->clear_rank(); }),
        wire::required<L>("matches.0.defenser_player_info", log,
                          [=](L* m) { match(m)->clear_defenser_player_info(); }),
        wire::required<L>("matches.0.defenser_player_info.name", log,
                          [=](L* m) { match(m)->mutable_defenser_player_info()->clear_name(); }),
        wire::required<L>("matches.0.stars", log, [=](L* m) { match(m)->clear_stars(); }),
        wire::required<L>("matches.0.trophies", log, [=](L* m) { match(m)->clear_trophies(); }),
        wire::required<L>("matches.0.destroyed_percent", log,
                          [=](L* m) { match(m)->clear_destroyed_percent(); }),
        wire::required<L>("matches.0.attacker_win", log, [=](L* m) { match(m)->clear_attacker_win(); }),
        wire::required<L>("matches.0.spawned_units.0.count", log,
                          [=](L* m) { match(m)->mutable_spawned_units(0)->clear_count(); }),
        wire::required<L>("matches.0.saved_units.0.type", log,
                          [=](L* m) { match(m)->mutable_saved_units(0)->clear_type(); }),
        wire::required<L>("matches.0.grab_resources.0.type", log,
                          [=](L* m) { match(m)->mutable_grab_resources(0)->clear_type(); }),
        wire::required<L>("matches.0.techs_recreation_cost.0.type", log,
                          [=](L* m) { match(m)->mutable_techs_recreation_cost(0)->clear_type(); }),
        wire::required<L>("matches.0.used_techs.0.level", log,
                          [=](L* m) { match(m)->mutable_used_techs(0)->clear_level(); }),
        wire::required<L>(
            "matches.0.rewards_modules.locked_boxes.0.tier", log,
            [=](L* m) { match(m)->mutable_rewards_modules()->mutable_locked_boxes(0)->clear_tier(); }),
        wire::required<L>("matches.0.units_recreation_resource.type", log,
                          [=](L* m) { match(m)->mutable_units_recreation_resource()->clear_type(); }),
    };
    wire::expectRequired(fields);
}

TEST(PvpMatch, MinimalMatchDefaultsAndEmptyLog) {
    PVPMatch m;
    ASSERT_TRUE(wire::parses<PVPMatch>(wire::bytes(minimalMatch(1).SerializeAsString()), &m));
    EXPECT_TRUE(m.can_recreate_units());
    EXPECT_EQ(m.spawned_units_size(), 0);
    EXPECT_EQ(m.match_id(), "");
    EXPECT_EQ(m.trophies(), -5);
    PVPMatchLog log;
    ASSERT_TRUE(wire::parses<PVPMatchLog>({}, &log));
    EXPECT_EQ(log.matches_size(), 0);
}

TEST(PvpMatch, TwoByteTags) {
    PVPMatch m;
    m.set_can_recreate_units(false);
    EXPECT_EQ(wire::hex(m.SerializePartialAsString()), "E8 01 00");
    EXPECT_EQ(PVPMatch().SerializePartialAsString(), "");
    struct Case {
        const char* label;
        std::function<void(PVPMatch*)> set;
        const char* prefix;
    };
    const Case cases[] = {
        {"17", [](PVPMatch* p) { p->set_attacker_corp_name("x"); }, "8A 01"},
        {"19", [](PVPMatch* p) { p->set_defenser_corp_name("x"); }, "9A 01"},
        {"23", [](PVPMatch* p) { p->mutable_rewards_modules(); }, "BA 01"},
        {"32", [](PVPMatch* p) { p->set_revenge(true); }, "80 02"},
        {"42", [](PVPMatch* p) { p->set_flag_42(true); }, "D0 02"},
    };
    for (const Case& c : cases) {
        PVPMatch one;
        c.set(&one);
        EXPECT_EQ(wire::hex(one.SerializePartialAsString()).substr(0, 5), c.prefix) << c.label;
    }
}

TEST(PvpMatch, HeroesNeverMakeAMatchIncomplete) {
    PVPMatch m = minimalMatch(1);
    m.add_used_heroes();
    EXPECT_TRUE(m.IsInitialized());
}

TEST(PvpMatch, ReplayTypeOutOfRangeIsKept) {
    EXPECT_TRUE(MatchType_IsValid(1));
    EXPECT_TRUE(MatchType_IsValid(5));
    const Bytes replay = wire::lfield(1, std::string("r"));
    for (int64_t type : {0, 6}) {
        EXPECT_FALSE(MatchType_IsValid(int(type)));
        game_logic::profile_data::ReplayModeData data;
        const Bytes in = wire::cat({wire::vfield(3, type), replay});
        ASSERT_TRUE(wire::parses<game_logic::profile_data::ReplayModeData>(in, &data)) << type;
        EXPECT_FALSE(data.has_match_type());
        EXPECT_EQ(data.match_type(), ReplayBase);
        EXPECT_EQ(wire::hex(data.SerializeAsString()), wire::hex(wire::cat({replay, wire::vfield(3, type)})));
    }
}

TEST(PvpMatch, LootAndRecreationCost) {
    PVPMatch m = minimalMatch(1);
    addResource(m.mutable_grab_resources(), 1, 100);
    addResource(m.mutable_grab_resources(), 1, 4294967295u);
    addResource(m.mutable_grab_resources(), 4, 3);
    addResource(m.mutable_techs_recreation_cost(), 2, 50);
    addResource(m.mutable_techs_recreation_cost(), 2, 70);
    addResource(m.mutable_techs_recreation_cost(), 1, 10);
    m.mutable_units_recreation_resource()->set_type(game_logic::resources::TITAN);
    m.mutable_units_recreation_resource()->set_count(5);
    const ResourceAmounts loot = matchLoot(m);
    EXPECT_EQ(loot[resources::rtTitan], 4294967395ull);
    EXPECT_EQ(loot[resources::rtEnergy], 0u);
    EXPECT_EQ(loot[resources::rtAntimatter], 3u);
    const ResourceAmounts cost = unitsRecreationCost(m);
    EXPECT_EQ(cost[resources::rtTitan], 15u);
    EXPECT_EQ(cost[resources::rtEnergy], 70u);
    EXPECT_EQ(cost[resources::rtAntimatter], 0u);
    EXPECT_TRUE(canRecreateForResources(m, {0, 70, 0}));
    EXPECT_FALSE(canRecreateForResources(m, {0, 69, 0}));
}

TEST(PvpMatch, CorporationCrystalsAndNewestMatch) {
    PVPMatch m = minimalMatch(1);
    m.set_units_recreation_crystals(50);
    EXPECT_FALSE(canRecreateForCorporationCrystals(m));
    m.set_attacker_corp_crystals(49);
    EXPECT_FALSE(canRecreateForCorporationCrystals(m));
    m.set_attacker_corp_crystals(50);
    EXPECT_TRUE(canRecreateForCorporationCrystals(m));
    PVPMatchLog log;
    EXPECT_EQ(newestMatch(log), nullptr);
    *log.add_matches() = minimalMatch(5);
    *log.add_matches() = minimalMatch(9);
    *log.add_matches() = minimalMatch(9);
    *log.add_matches() = minimalMatch(2);
    EXPECT_EQ(newestMatch(log), &log.matches(1));
}

} // namespace pvp_match_test
