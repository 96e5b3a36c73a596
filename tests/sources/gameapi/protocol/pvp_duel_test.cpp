#include "proto/pvp_duel.pb.h"
#include "sources/gameapi/protocol/rules/pvp_duel_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace pvp_duel_test {

using namespace game_logic::pvp_duel;
namespace duels = gameAPI::duels;
using duels::currentWinsAfterTotal;
using duels::dsFinished;
using duels::dsNo;
using duels::dsStarted;
using duels::duelFinishTime;
using duels::duelRewardModuleTier;
using duels::duelSearchPrice;
using duels::duelStatusFromWire;
using duels::isFakeDuel;
using duels::ownDuelEntry;
using wire::Bytes;

namespace {

PVPDuelConfig config() {
    PVPDuelConfig m;
    m.set_reward_crystals(1);
    m.set_reward_antimatter(2);
    m.mutable_reward_module();
    m.set_price_crystals(30);
    m.set_wins_to_next_level(4);
    m.set_value_9(5);
    m.set_update_period_state(6);
    m.set_value_11(7);
    return m;
}

DuelPlayerStateInfo player(const char* id) {
    DuelPlayerStateInfo m;
    m.set_player_id(id);
    m.set_player_name("n");
    m.set_corporation_id("c");
    m.set_corporation_name("cn");
    m.set_country("DE");
    m.set_destroy_percent(50);
    m.set_value_7(0);
    m.set_is_winner(true);
    m.set_opponent_wins(3);
    return m;
}

DuelStateInfo duelState() {
    DuelStateInfo m;
    m.set_status(DUEL_STATUS_STARTED);
    *m.mutable_config() = config();
    *m.add_players() = player("me");
    *m.add_players() = player("them");
    game_logic::units::UnitLevel* level = m.mutable_config()->add_required_units();
    level->set_group(game_logic::units::UNIT_GROUP_1);
    level->set_type(game_logic::units::RAIDER);
    level->set_level(2);
    game_logic::units::Units* units = m.mutable_config()->add_attack_units();
    units->set_type(game_logic::units::BUGGY);
    units->set_count(5);
    m.mutable_player_reward()->set_id(9);
    return m;
}

DuelHistory history() {
    DuelHistory m;
    *m.add_duels() = duelState();
    return m;
}

} // namespace

TEST(PvpDuel, RequiredFields) {
    typedef DuelHistory H;
    const H h = history();
    auto duel = [](H* m) { return m->mutable_duels(0); };
    PlayerDuelInfo record;
    record.set_rank(1);
    record.set_current_wins(1);
    record.set_total_wins(1);
    record.set_wins_streak(1);
    record.set_loses(1);
    const wire::RequiredField fields[] = {
        wire::required<H>("duels.0.status", h, [=](H* m) { duel(m)->clear_status(); }),
        wire::required<H>("duels.0.config", h, [=](H* m) { duel(m)->clear_config(); }),
        wire::required<H>("duels.0.config.reward_crystals", h,
                          [=](H* m) { duel(m)->mutable_config()->clear_reward_crystals(); }),
        wire::required<H>("duels.0.config.reward_antimatter", h,
                          [=](H* m) { duel(m)->mutable_config()->clear_reward_antimatter(); }),
        wire::required<H>("duels.0.config.reward_module", h,
                          [=](H* m) { duel(m)->mutable_config()->clear_reward_module(); }),
        wire::required<H>("duels.0.config.price_crystals", h,
                          [=](H* m) { duel(m)->mutable_config()->clear_price_crystals(); }),
        wire::required<H>("duels.0.config.wins_to_next_level", h,
                          [=](H* m) { duel(m)->mutable_config()->clear_wins_to_next_level(); }),
        wire::required<H>("duels.0.config.value_9", h,
                          [=](H* m) { duel(m)->mutable_config()->clear_value_9(); }),
        wire::required<H>("duels.0.config.update_period_state", h,
                          [=](H* m) { duel(m)->mutable_config()->clear_update_period_state(); }),
        wire::required<H>("duels.0.config.value_11", h,
                          [=](H* m) { duel(m)->mutable_config()->clear_value_11(); }),
        wire::required<H>("duels.0.config.required_units.0.level", h,
                          [=](H* m) { duel(m)->mutable_config()->mutable_required_units(0)->clear_level(); }),
        wire::required<H>("duels.0.config.attack_units.0.count", h,
                          [=](H* m) { duel(m)->mutable_config()->mutable_attack_units(0)->clear_count(); }),
        wire::required<H>("duels.0.players.1.player_id", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_player_id(); }),
        wire::required<H>("duels.0.players.1.player_name", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_player_name(); }),
        wire::required<H>("duels.0.players.1.corporation_id", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_corporation_id(); }),
        wire::required<H>("duels.0.players.1.corporation_name", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_corporation_name(); }),
        wire::required<H>("duels.0.players.1.country", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_country(); }),
        wire::required<H>("duels.0.players.1.destroy_percent", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_destroy_percent(); }),
        wire::required<H>("duels.0.players.1.value_7", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_value_7(); }),
        wire::required<H>("duels.0.players.1.is_winner", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_is_winner(); }),
        wire::required<H>("duels.0.players.1.opponent_wins", h,
                          [=](H* m) { duel(m)->mutable_players(1)->clear_opponent_wins(); }),
        wire::required<H>("duels.0.player_reward.id", h,
                          [=](H* m) { duel(m)->mutable_player_reward()->clear_id(); }),
        wire::required<PlayerDuelInfo>("record.rank", record, [](PlayerDuelInfo* m) { m->clear_rank(); }),
        wire::required<PlayerDuelInfo>("record.current_wins", record,
                                       [](PlayerDuelInfo* m) { m->clear_current_wins(); }),
        wire::required<PlayerDuelInfo>("record.total_wins", record,
                                       [](PlayerDuelInfo* m) { m->clear_total_wins(); }),
        wire::required<PlayerDuelInfo>("record.wins_streak", record,
                                       [](PlayerDuelInfo* m) { m->clear_wins_streak(); }),
        wire::required<PlayerDuelInfo>("record.loses", record, [](PlayerDuelInfo* m) { m->clear_loses(); }),
    };
    wire::expectRequired(fields);
}

TEST(PvpDuel, EmptyBodiesAndMinimalStates) {
    EXPECT_FALSE(wire::parses<DuelStateInfo>({}));
    DuelHistory emptyHistory;
    ASSERT_TRUE(wire::parses<DuelHistory>({}, &emptyHistory));
    EXPECT_EQ(emptyHistory.duels_size(), 0);
    DuelStateInfo minimal;
    minimal.set_status(DUEL_STATUS_NONE);
    *minimal.mutable_config() = config();
    EXPECT_TRUE(minimal.IsInitialized());
    *minimal.add_players() = player("p");
    EXPECT_TRUE(minimal.IsInitialized());
}

TEST(PvpDuel, InvalidStatusIsKeptAndFailsTheState) {
    const Bytes configBytes = wire::bytes(config().SerializeAsString());
    for (int64_t status : {0, 6}) {
        const Bytes in = wire::cat({wire::vfield(1, status), wire::lfield(3, configBytes)});
        EXPECT_FALSE(wire::parses<DuelStateInfo>(in)) << status;
        DuelStateInfo parsed;
        EXPECT_EQ(wire::hex(wire::roundTrip<DuelStateInfo>(in, &parsed)),
                  wire::hex(wire::cat({wire::lfield(3, configBytes), wire::vfield(1, status)})));
        EXPECT_EQ(parsed.status(), DUEL_STATUS_NONE);
    }
}

TEST(PvpDuel, ModuleAttributesPackedOrNot) {
    PVPDuelInfoModule module;
    ASSERT_TRUE(wire::parses<PVPDuelInfoModule>(wire::packed(3, {2, 12, 5}), &module));
    ASSERT_EQ(module.module_attributes_size(), 2);
    EXPECT_EQ(module.module_attributes(0), 2);
    EXPECT_EQ(module.module_attributes(1), 5);
    EXPECT_EQ(wire::hex(module.SerializeAsString()), "18 02 18 05 18 0C");
    PVPDuelInfoModule unpacked;
    ASSERT_TRUE(
        wire::parses<PVPDuelInfoModule>(wire::cat({wire::vfield(3, 1), wire::vfield(3, 11)}), &unpacked));
    EXPECT_EQ(unpacked.module_attributes_size(), 2);
}

TEST(PvpDuel, TwoByteTagsAndFieldOrder) {
    DuelPlayerStateInfo p;
    p.set_gold_nick(true);
    p.set_value_19(1);
    p.set_grade(game_logic::ratings::GRADE_CORPORAL);
    p.set_duel_finish_timestamp(2);
    p.set_is_fake(true);
    EXPECT_EQ(wire::hex(p.SerializePartialAsString()), "80 01 01 88 01 02 90 01 1E 98 01 01 A0 01 01");
    DuelStateInfo s;
    s.set_value_10(1);
    s.set_flag_8(true);
    s.set_status(DUEL_STATUS_NONE);
    s.set_finish_timestamp(3);
    EXPECT_EQ(wire::hex(s.SerializePartialAsString()), "08 01 28 03 40 01 50 01");
    const Bytes unknown7 = wire::cat({wire::vfield(7, 1), wire::bytes(s.SerializePartialAsString())});
    EXPECT_EQ(wire::hex(wire::roundTrip<DuelStateInfo>(unknown7)), "08 01 28 03 40 01 50 01 38 01");
    EXPECT_EQ(wire::hex(wire::roundTrip<DuelHistory>(wire::vfield(1, 4))), "08 04");
}

TEST(PvpDuel, ClearRestoresDefaults) {
    DuelStateInfo s = duelState();
    s.mutable_players(0)->set_grade(game_logic::ratings::GRADE_MAJOR);
    s.Clear();
    EXPECT_EQ(s.status(), DUEL_STATUS_NONE);
    EXPECT_FALSE(s.has_status());
    EXPECT_EQ(DuelPlayerStateInfo().grade(), game_logic::ratings::GRADE_PRIVATE);
    const PVPDuelInfoModule module;
    EXPECT_EQ(module.module_type(), 1);
    EXPECT_EQ(module.module_type_group(), 1);
    EXPECT_EQ(module.tier(), 1);
}

TEST(PvpDuel, ClientStatus) {
    struct Case {
        int32_t wire;
        duels::DuelStatus status;
        bool reported;
    };
    const Case cases[] = {{1, dsNo, false}, {4, dsStarted, false}, {5, dsFinished, false}, {2, dsNo, true},
                          {3, dsNo, true},  {0, dsNo, true},       {6, dsNo, true},        {-1, dsNo, true}};
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(duelStatusFromWire(c.wire), c.status) << "wire " << c.wire;
        EXPECT_EQ(log.countOf("Unknown proto duel status!\n"), c.reported ? 1u : 0u) << "wire " << c.wire;
    }
}

TEST(PvpDuel, OwnEntryFinishTimeFakeAndPrice) {
    DuelStateInfo s = duelState();
    s.set_finish_timestamp(500);
    EXPECT_EQ(ownDuelEntry(s, "me"), &s.players(0));
    EXPECT_EQ(ownDuelEntry(s, "nobody"), nullptr);
    EXPECT_EQ(ownDuelEntry(s, ""), nullptr);
    // The own entry's time counts even when unset.
    EXPECT_EQ(duelFinishTime(s, "me"), 0u);
    s.mutable_players(0)->set_duel_finish_timestamp(700);
    EXPECT_EQ(duelFinishTime(s, "me"), 700u);
    EXPECT_EQ(duelFinishTime(s, "nobody"), 500u);
    EXPECT_FALSE(isFakeDuel(s));
    EXPECT_EQ(duelSearchPrice(s), 30u);
    s.mutable_players(1)->set_is_fake(true);
    EXPECT_TRUE(isFakeDuel(s));
    EXPECT_EQ(duelSearchPrice(s), 0u);
    PVPDuelInfoModule module;
    EXPECT_EQ(duelRewardModuleTier(module), 0);
    module.set_tier(game_logic::modules::TierType(3));
    EXPECT_EQ(duelRewardModuleTier(module), 2);
}

TEST(PvpDuel, CurrentWinsFollowTheTotal) {
    struct Case {
        uint32_t current, oldTotal, newTotal, after;
    };
    const Case cases[] = {{2, 10, 12, 4}, {2, 10, 10, 2}, {2, 10, 5, 0}, {4294967295u, 0, 5, 4294967295u}};
    for (const Case& c : cases)
        EXPECT_EQ(currentWinsAfterTotal(c.current, c.oldTotal, c.newTotal), c.after) << c.current;
}

} // namespace pvp_duel_test
