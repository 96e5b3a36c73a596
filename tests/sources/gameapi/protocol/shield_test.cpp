#include "proto/shield.pb.h"
#include "sources/gameapi/protocol/rules/shield_rules.h"
#include "tests/sources/gameapi/protocol/golden_util.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <gtest/gtest.h>

namespace shield_test {

using namespace game_logic::shield;
namespace rules = gameAPI::shield;
namespace pr = profile_records;

TEST(ShieldWire, GoldenBytesAndUnknownValues) {
    golden::expectCases({
        golden::bytesOf("week, active, times", pr::shield(WEEK, true, 100, 3700, 5),
                        {0x08, 0x03, 0x10, 0x01, 0x18, 0x64, 0x20, 0xF4, 0x1C, 0x28, 0x05}),
        golden::decodes<Shield>("type 5 is kept as unknown", {0x08, 0x05, 0x10, 0x00},
                                {0x10, 0x00, 0x08, 0x05},
                                [](const Shield& m) -> std::string {
                                    if (m.has_type()) return "type kept";
                                    return m.IsInitialized() ? "initialised without a type" : "";
                                }),
    });
}

TEST(ShieldWire, RequiredFieldsFailTheParse) {
    const Shield complete = pr::shield(ONE_DAY, false, 0, 0, 0);
    const std::vector<wire::RequiredField> fields = {
        wire::required<Shield>("Shield.type", complete, [](Shield* m) { m->clear_type(); }),
        wire::required<Shield>("Shield.is_active", complete, [](Shield* m) { m->clear_is_active(); }),
    };
    wire::expectRequired(fields);
    Shield onlyRequired;
    onlyRequired.set_type(AFTER_BATTLE);
    onlyRequired.set_is_active(true);
    EXPECT_TRUE(onlyRequired.IsInitialized());
}

TEST(ShieldRules, KindsConvertBothWays) {
    const struct {
        int32_t wire;
        rules::ShieldType type;
        const char* key;
        const char* scriptName;
        bool purchasable;
    } cases[] = {
        {1, rules::stOneDay, "one_day", "stOneDay", true},
        {2, rules::stTwoDays, "two_days", "stTwoDays", true},
        {3, rules::stWeek, "week", "stWeek", true},
        {4, rules::stAfterBattle, "after_battle", "stAfterBattle", false},
    };
    for (const auto& c : cases) {
        rules::ShieldType type = rules::numShieldTypes;
        ASSERT_TRUE(rules::shieldTypeFromWire(c.wire, &type));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(rules::shieldTypeToWire(c.type), c.wire);
        EXPECT_STREQ(rules::shieldTypeKey(c.type), c.key);
        EXPECT_STREQ(rules::shieldTypeScriptName(c.type), c.scriptName);
        EXPECT_EQ(rules::shieldTypePurchasable(c.type), c.purchasable);
    }
    EXPECT_FALSE(rules::shieldTypeFromWire(0, nullptr));
    EXPECT_FALSE(rules::shieldTypeFromWire(5, nullptr));
    EXPECT_EQ(rules::shieldTypeToWire(4), 0);
    EXPECT_STREQ(rules::shieldTypeKey(-1), "");
    EXPECT_FALSE(rules::shieldTypePurchasable(rules::numShieldTypes));
}

TEST(ShieldRules, StateFromTheProfileRecords) {
    using Records = std::vector<Shield>;
    const struct {
        const char* name;
        Records records;
        int64_t running;
        std::array<int64_t, 4> left;
        std::array<int64_t, 4> reload;
    } cases[] = {
        {"no records", {}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"two active kinds: the longer runs",
         {pr::shield(ONE_DAY, true, 1000, 4600, 0), pr::shield(WEEK, true, 1000, 8200, 0)},
         7200,
         {3600, 0, 7200, 0},
         {0, 0, 0, 0}},
        {"inactive record adds no time but its reload",
         {pr::shield(TWO_DAYS, false, 10, 500, 77)},
         0,
         {0, 0, 0, 0},
         {0, 77, 0, 0}},
        {"start after end reads negative and does not run",
         {pr::shield(ONE_DAY, true, 5000, 4000, 0)},
         0,
         {-1000, 0, 0, 0},
         {0, 0, 0, 0}},
        {"the later record of a kind replaces the earlier",
         {pr::shield(WEEK, true, 0, 900, 10), pr::shield(WEEK, true, 0, 300, 20)},
         900,
         {0, 0, 300, 0},
         {0, 0, 20, 0}},
        // An unsigned or 32-bit difference would wrap these into huge or negative times.
        {"stamps far apart stay exact",
         {pr::shield(AFTER_BATTLE, true, 0, 4000000000u, 0), pr::shield(ONE_DAY, true, 4000000000u, 0, 0)},
         4000000000LL,
         {-4000000000LL, 0, 0, 4000000000LL},
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        google::protobuf::RepeatedPtrField<Shield> records(c.records.begin(), c.records.end());
        const rules::ShieldState state = rules::shieldStateFromRecords(records);
        EXPECT_EQ(state.runningTimeLeft, c.running) << c.name;
        EXPECT_EQ(state.runningFullTime, c.running) << c.name;
        EXPECT_EQ(state.timeLeft, c.left) << c.name;
        EXPECT_EQ(state.reloadTime, c.reload) << c.name;
    }
}

} // namespace shield_test
