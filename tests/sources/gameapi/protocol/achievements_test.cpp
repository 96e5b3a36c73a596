#include "sources/gameapi/protocol/rules/achievements_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace achievements_test {

using game_logic::achievements::Achievement;
using wire::Bytes;
namespace rules = gameAPI::achievements;

namespace {

const Bytes kWinBattles = {0x0A, 0x0B, 'w', 'i', 'n',  '_',  'b',  'a', 't',
                           't',  'l',  'e', 's', 0x10, 0x02, 0x18, 0x28};

TEST(AchievementsWire, GoldenBytes) {
    EXPECT_EQ(wire::hex(records::achievement("win_battles", 2, 40).SerializeAsString()),
              wire::hex(kWinBattles));
    Achievement a;
    ASSERT_TRUE(wire::parses(kWinBattles, &a));
    EXPECT_EQ(a.name(), "win_battles");
    EXPECT_EQ(a.num_stars(), 2u);
    EXPECT_EQ(a.progress(), 40u);
    // An empty name counts as present.
    EXPECT_TRUE(wire::parses<Achievement>(Bytes{0x0A, 0x00, 0x10, 0x00, 0x18, 0x05}));
}

TEST(AchievementsWire, UnknownFieldsFollowTheKnownOnes) {
    // A known number with an unexpected wire type is kept as an unknown field, like an unknown number.
    const Bytes odd = wire::lfield(3, Bytes{0x01});
    Achievement a;
    const Bytes again = wire::roundTrip(wire::cat({odd, wire::vfield(4, 1), kWinBattles}), &a);
    EXPECT_EQ(a.progress(), 40u);
    EXPECT_EQ(wire::hex(again), wire::hex(wire::cat({kWinBattles, odd, wire::vfield(4, 1)})));
    a.Clear();
    EXPECT_EQ(a.ByteSizeLong(), 0u);
    EXPECT_FALSE(a.has_name());
}

TEST(AchievementsWire, RequiredFields) {
    const Achievement full = records::achievement("destroy_hq", 0, 0);
    const wire::RequiredField fields[] = {
        wire::required<Achievement>("Achievement.name", full, [](Achievement* a) { a->clear_name(); }),
        wire::required<Achievement>("Achievement.num_stars", full,
                                    [](Achievement* a) { a->clear_num_stars(); }),
        wire::required<Achievement>("Achievement.progress", full,
                                    [](Achievement* a) { a->clear_progress(); }),
    };
    wire::expectRequired(fields);
}

TEST(AchievementsRules, CompletePercentAndClaim) {
    struct Case {
        uint32_t stars;
        uint32_t progress;
        int64_t target;
        int32_t percent;
        bool claimable;
    };
    const Case cases[] = {
        {0, 0, 10, 0, false},
        {0, 5, 10, 50, false},
        {1, 10, 10, 100, true},
        {2, 25, 10, 100, true},
        {0, 1, 3, 33, false},
        {3, 50, 10, 100, false},
        {0, 10, 0, 0, false},
        {0, 10, -5, 0, false},
        // 4e9 × 100 overflows 32 bits; the percent must still be right.
        {0, 4000000000u, 8000000000LL, 50, false},
        {0, 0xFFFFFFFF, 1, 100, true},
    };
    for (const Case& c : cases) {
        const int32_t percent = rules::completePercent(c.progress, c.target);
        EXPECT_EQ(percent, c.percent) << c.progress << "/" << c.target;
        EXPECT_EQ(rules::canClaimReward(c.stars, percent), c.claimable) << c.stars << " stars";
    }
}

TEST(AchievementsRules, NextStarIndexIsBoundsChecked) {
    struct Case {
        uint32_t stars;
        uint32_t configured;
        int32_t index;
    };
    const Case cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, -1}, {1, 1, -1}, {0, 0, -1}, {0xFFFFFFFF, 3, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(rules::nextStarIndex(c.stars, c.configured), c.index) << c.stars << " of " << c.configured;
}

} // namespace

} // namespace achievements_test
