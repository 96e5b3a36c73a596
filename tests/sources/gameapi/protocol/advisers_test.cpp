#include "sources/gameapi/protocol/rules/advisers_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace advisers_test {

using namespace game_logic::advisers;
using wire::Bytes;
namespace rules = gameAPI::advisers;

namespace {

TEST(AdvisersWire, GoldenBytes) {
    struct Case {
        const char* label;
        std::string encoded;
        Bytes expected;
    };
    PremiumAdviser premium = records::premiumAdviser(true, 1000, 2);
    premium.set_value_4(5);
    premium.set_can_buy(false);
    PremiumAdviserDailyReward reward;
    reward.set_antimatter(25);
    AdviserData data = records::adviserData();
    data.set_time_left(60);
    data.set_use_crystals(true);
    const Case cases[] = {
        {"premium",
         premium.SerializeAsString(),
         {0x08, 0x01, 0x10, 0x00, 0x18, 0xE8, 0x07, 0x20, 0x05, 0x30, 0x02, 0x38, 0x00}},
        {"daily share", reward.SerializeAsString(), {0x10, 0x19}},
        {"base advisor",
         data.SerializeAsString(),
         {0x08, 0x01, 0x10, 0x3C, 0x20, 0x00, 0x28, 0x00, 0x30, 0x01}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::hex(c.encoded), wire::hex(c.expected)) << c.label;
}

TEST(AdvisersWire, ExtraFieldNineIsWrittenAfterFieldEight) {
    PremiumAdviser premium = records::premiumAdviser(false, 0, 0);
    premium.set_value_8(3);
    const Bytes known = wire::bytes(premium.SerializeAsString());
    const Bytes data = wire::cat({wire::vfield(9, 1), known});
    PremiumAdviser decoded;
    ASSERT_TRUE(wire::parses(data, &decoded));
    EXPECT_EQ(wire::hex(decoded.SerializeAsString()), wire::hex(wire::cat({known, wire::vfield(9, 1)})));
}

TEST(AdvisersWire, RequiredFields) {
    const PremiumAdviser premium = records::premiumAdviser(true, 0, 1);
    const AdviserData data = records::adviserData();
    const wire::RequiredField fields[] = {
        wire::required<PremiumAdviser>("PremiumAdviser.active", premium,
                                       [](PremiumAdviser* p) { p->clear_active(); }),
        wire::required<PremiumAdviser>("PremiumAdviser.value_2", premium,
                                       [](PremiumAdviser* p) { p->clear_value_2(); }),
        wire::required<PremiumAdviser>("PremiumAdviser.end_time", premium,
                                       [](PremiumAdviser* p) { p->clear_end_time(); }),
        wire::required<PremiumAdviser>("PremiumAdviser.value_4", premium,
                                       [](PremiumAdviser* p) { p->clear_value_4(); }),
        wire::required<AdviserData>("AdviserData.flag_1", data, [](AdviserData* a) { a->clear_flag_1(); }),
        wire::required<AdviserData>("AdviserData.value_4", data, [](AdviserData* a) { a->clear_value_4(); }),
        wire::required<AdviserData>("AdviserData.value_5", data, [](AdviserData* a) { a->clear_value_5(); }),
    };
    wire::expectRequired(fields);
    EXPECT_TRUE(wire::parses<PremiumAdviserDailyReward>(Bytes{}));
}

TEST(AdvisersRules, PremiumAdvisorState) {
    const int64_t now = 10000;
    struct Case {
        const char* label;
        PremiumAdviser record;
        int64_t canBuyUntil;
        bool active;
        bool canBuy;
        bool hasFinishTime;
        int64_t timeLeft;
        int32_t level;
    };
    PremiumAdviser buyable = records::premiumAdviser(false, 99999, 3);
    buyable.set_can_buy(true);
    PremiumAdviser notBuyable = records::premiumAdviser(false, 0, 0);
    const Case cases[] = {
        {"no end", records::premiumAdviser(true, 0, 1), 0, true, false, false, 7776000, 0},
        {"ends later", records::premiumAdviser(true, 13600, 3), 0, true, false, true, 3600, 2},
        {"ends in one second", records::premiumAdviser(true, 10001, 2), 0, true, false, true, 1, 1},
        {"ended now", records::premiumAdviser(true, 10000, 2), 0, false, false, true, 0, 1},
        {"ended long ago", records::premiumAdviser(true, 5, 2), 0, false, false, true, 5 - now, 1},
        {"level 0", records::premiumAdviser(true, 0, 0), 0, false, false, false, 7776000, -1},
        {"level 4", records::premiumAdviser(true, 0, 4), 0, false, false, false, 7776000, -1},
        {"inactive ignores end and level", records::premiumAdviser(false, 99999, 3), 0, false, false, false,
         0, -1},
        {"can buy before the limit", buyable, now + 1, false, true, false, 0, -1},
        {"cannot buy after the limit", buyable, now, false, false, false, 0, -1},
        {"neither", notBuyable, now + 1, false, false, false, 0, -1},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        rules::PremiumAdvisorState state;
        rules::applyPremiumAdviser(c.record, now, c.canBuyUntil, &state);
        EXPECT_EQ(state.active, c.active) << c.label;
        EXPECT_EQ(state.canBuy, c.canBuy) << c.label;
        EXPECT_EQ(state.hasFinishTime, c.hasFinishTime) << c.label;
        EXPECT_EQ(state.timeLeft, c.timeLeft) << c.label;
        EXPECT_EQ(state.level, c.level) << c.label;
    }
}

TEST(AdvisersRules, InactiveRecordKeepsTheRestOfTheState) {
    rules::PremiumAdvisorState state;
    state.timeLeft = 42;
    state.level = 1;
    state.hasFinishTime = true;
    PremiumAdviser record = records::premiumAdviser(false, 0, 0);
    record.set_can_buy(true);
    rules::applyPremiumAdviser(record, 100, 200, &state);
    EXPECT_TRUE(state.canBuy);
    EXPECT_EQ(state.canBuyUntil, 200);
    EXPECT_EQ(state.timeLeft, 42);
    EXPECT_EQ(state.level, 1);
    EXPECT_TRUE(state.hasFinishTime);
}

TEST(AdvisersRules, LevelKeys) {
    EXPECT_STREQ(rules::premiumLevelKey(0), "level_1");
    EXPECT_STREQ(rules::premiumLevelKey(2), "level_3");
    EXPECT_STREQ(rules::premiumLevelKey(3), "");
    EXPECT_STREQ(rules::premiumLevelKey(-1), "");
}

} // namespace

} // namespace advisers_test
