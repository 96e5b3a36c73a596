#include "proto/corporation_war.pb.h"
#include "sources/gameapi/protocol/rules/corporation_war_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace corporation_war_test {

using namespace game_logic::corporation_war;
using namespace gameAPI;
using wire::Bytes;

namespace {

Corporation corporation(const char* id, uint32_t members) {
    Corporation m;
    m.set_damage(10);
    m.set_name("Corp");
    m.mutable_logo()->set_background(1);
    m.set_corporation_id(id);
    m.set_members_count(members);
    return m;
}

CorporationWarState warState() {
    CorporationWarState m;
    m.set_status(WAR);
    CorporationWarReward* reward = m.add_rewards();
    reward->set_chest_type(game_logic::rewards::RewardVisualizationType(1));
    reward->set_count(2);
    *m.add_corporations() = corporation("c1", 5);
    return m;
}

} // namespace

TEST(CorporationWar, RequiredFields) {
    typedef CorporationWarState S;
    const S s = warState();
    const wire::RequiredField fields[] = {
        wire::required<S>("status", s, [](S* m) { m->clear_status(); }),
        wire::required<S>("rewards.0.chest_type", s, [](S* m) { m->mutable_rewards(0)->clear_chest_type(); }),
        wire::required<S>("rewards.0.count", s, [](S* m) { m->mutable_rewards(0)->clear_count(); }),
        wire::required<S>("corporations.0.damage", s,
                          [](S* m) { m->mutable_corporations(0)->clear_damage(); }),
        wire::required<S>("corporations.0.name", s, [](S* m) { m->mutable_corporations(0)->clear_name(); }),
        wire::required<S>("corporations.0.logo", s, [](S* m) { m->mutable_corporations(0)->clear_logo(); }),
    };
    wire::expectRequired(fields);
}

TEST(CorporationWar, ParsedDefaultsAndListForms) {
    CorporationWarState qualification;
    ASSERT_TRUE(wire::parses<CorporationWarState>(wire::vfield(1, 1), &qualification));
    EXPECT_EQ(qualification.status(), QUALIFICATION);
    EXPECT_TRUE(qualification.can_join_war());
    EXPECT_FALSE(qualification.has_can_join_war());
    EXPECT_EQ(qualification.finish_time(), 0u);

    const Bytes unpacked =
        wire::cat({wire::vfield(1, 0), wire::vfield(6, 3), wire::vfield(6, 1), wire::vfield(6, 2)});
    const Bytes packed = wire::cat({wire::vfield(1, 0), wire::packed(6, {3, 1, 2})});
    CorporationWarState a, b;
    ASSERT_TRUE(wire::parses<CorporationWarState>(unpacked, &a));
    ASSERT_TRUE(wire::parses<CorporationWarState>(packed, &b));
    ASSERT_EQ(b.last_war_results_size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.last_war_results(i), b.last_war_results(i));
    EXPECT_EQ(wire::hex(b.SerializeAsString()), wire::hex(unpacked));
}

TEST(CorporationWar, InvalidPhaseOrChestRejectsTheState) {
    // A second reward with a valid chest parses into the state built through the setters; the
    // same reward with chest 4 rejects the whole state.
    CorporationWarState expected = warState();
    CorporationWarReward* second = expected.add_rewards();
    second->set_chest_type(game_logic::rewards::BRONZE_CHEST);
    second->set_count(1);
    const Bytes state = wire::bytes(warState().SerializeAsString());
    const Bytes secondChest3 = wire::cat({wire::vfield(2, 1), wire::vfield(1, 3)});
    const Bytes secondChest4 = wire::cat({wire::vfield(2, 1), wire::vfield(1, 4)});
    CorporationWarState valid;
    ASSERT_TRUE(wire::parses<CorporationWarState>(wire::cat({state, wire::lfield(4, secondChest3)}), &valid));
    EXPECT_EQ(wire::hex(valid.SerializeAsString()), wire::hex(expected.SerializeAsString()));
    EXPECT_FALSE(wire::parses<CorporationWarState>(wire::cat({state, wire::lfield(4, secondChest4)})));
    for (int64_t status : {-1, 5}) {
        CorporationWarState parsed;
        const Bytes bad = wire::vfield(1, status);
        EXPECT_FALSE(wire::parses<CorporationWarState>(bad)) << status;
        EXPECT_EQ(wire::hex(wire::roundTrip<CorporationWarState>(bad, &parsed)), wire::hex(bad));
        EXPECT_FALSE(parsed.has_status());
    }
}

TEST(CorporationWar, TimeLeftToJoin) {
    struct Case {
        bool set;
        bool canJoin;
        uint32_t until;
        int64_t now;
        int64_t left;
    };
    const Case cases[] = {
        {true, false, 1100, 1000, 100},
        {true, true, 1100, 1000, 0},
        {false, true, 1100, 1000, 0},
        {true, false, 900, 1000, 0},
        {true, false, 4294967295u, 0, 4294967295ll},
        {true, false, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        CorporationWarState s;
        s.set_status(WAR);
        if (c.set) s.set_can_join_war(c.canJoin);
        s.set_cant_join_until(c.until);
        EXPECT_EQ(warJoinTimeLeft(s, c.now), c.left) << c.until << " " << c.now;
    }
}

TEST(CorporationWar, OwnCorporationAndHeldEntries) {
    CorporationWarState s = warState();
    Corporation noCount = corporation("c2", 0);
    noCount.clear_members_count();
    *s.add_corporations() = noCount;
    *s.add_corporations() = corporation("c3", 7);
    *s.add_corporations() = corporation("c4", 8);
    *s.add_corporations() = corporation("c5", 9);
    const std::string longId(128, 'x');
    *s.add_corporations() = corporation(longId.c_str(), 3);
    struct Case {
        std::string id;
        uint32_t members;
    };
    const Case cases[] = {{"c1", 5}, {"c2", 0}, {"c4", 8}, {"c5", 0}, {"zz", 0}, {"", 0}, {longId, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ownWarCorporationMembers(s, c.id), c.members) << c.id;
    EXPECT_EQ(heldWarCorporations(s), kWarCorporationsHeld);
    for (int i = 0; i < 12; ++i)
        s.add_rewards()->set_count(i);
    EXPECT_EQ(heldWarRewards(s), kWarRewardsHeld);
    for (uint32_t r : {1u, 2u, 3u, 4u})
        s.add_last_war_results(r);
    EXPECT_EQ(countedLastWarResults(s), 0);
    s.set_status(NO_ACTIVE);
    EXPECT_EQ(countedLastWarResults(s), kLastWarResultsHeld);
}

} // namespace corporation_war_test
