#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/daily_rewards_rules.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace daily_rewards_test {

using namespace game_logic::daily_rewards;
using wire::Bytes;
namespace rules = gameAPI::daily_rewards;

namespace {

DailyReward everyField() {
    DailyReward day = records::fullDay();
    day.set_taken(true);
    day.set_crystals(5);
    day.set_antimatter(6);
    day.set_unit_production_accelerate(7);
    day.set_mini_boost_type(8);
    day.mutable_adviser_rewards()->set_antimatter(25);
    return day;
}

TEST(DailyRewardsWire, DayIsWrittenInFieldOrder) {
    const Bytes expected = {0x08, 0x01, 0x10, 0x01, 0x1A, 0x04, 0x08, 0x02, 0x10, 0x0A, 0x22, 0x02,
                            0x08, 0x03, 0x2A, 0x04, 0x08, 0x07, 0x10, 0x04, 0x32, 0x02, 0x08, 0x17,
                            0x38, 0x05, 0x40, 0x06, 0x48, 0x07, 0x50, 0x08, 0x5A, 0x02, 0x10, 0x19};
    EXPECT_EQ(wire::hex(everyField().SerializeAsString()), wire::hex(expected));
    DailyRewards table;
    table.set_reset_rewards_time(1700000000);
    table.set_current_day(2);
    EXPECT_EQ(wire::hex(table.SerializeAsString()),
              wire::hex(Bytes{0x08, 0x80, 0xE2, 0xCF, 0xAA, 0x06, 0x10, 0x02}));
}

TEST(DailyRewardsWire, TableWithoutItsEndTimeDecodesButIsIncomplete) {
    DailyRewards table;
    const Bytes data =
        wire::cat({wire::vfield(2, 1), wire::lfield(3, wire::bytes(records::fullDay().SerializeAsString()))});
    EXPECT_FALSE(wire::parses(data, &table));
    ASSERT_TRUE(table.ParsePartialFromString(wire::str(data)));
    EXPECT_EQ(table.reset_rewards_time(), 0u);
    EXPECT_EQ(table.rewards_size(), 1);
    EXPECT_FALSE(table.IsInitialized());
}

TEST(DailyRewardsWire, InvalidResourceTypeMakesTheWholeTableIncomplete) {
    const Bytes resource = {0x08, 0x03, 0x10, 0x32};
    DailyRewardResources entry;
    EXPECT_EQ(wire::hex(wire::roundTrip(resource, &entry)), wire::hex(Bytes{0x10, 0x32, 0x08, 0x03}));
    EXPECT_FALSE(entry.has_type());
    EXPECT_EQ(entry.type(), game_logic::resources::TITAN);
    EXPECT_FALSE(entry.IsInitialized());
    const Bytes day = wire::lfield(3, resource);
    EXPECT_FALSE(wire::parses<DailyReward>(day));
    EXPECT_FALSE(wire::parses<DailyRewards>(wire::cat({wire::vfield(1, 100), wire::lfield(3, day)})));
    EXPECT_TRUE(wire::parses<DailyRewards>(wire::cat({wire::vfield(1, 100), wire::lfield(3, Bytes{})})));
}

TEST(DailyRewardsWire, MiniBoostNumberPassesUnchanged) {
    DailyReward day;
    ASSERT_TRUE(wire::parses(wire::vfield(10, 99), &day));
    EXPECT_TRUE(day.has_mini_boost_type());
    EXPECT_EQ(day.mini_boost_type(), 99u);
    EXPECT_EQ(DailyRewardBuild().type(), game_logic::builds::BUILD_TYPE_HEADQUARTERS);
    EXPECT_FALSE(DailyRewardBuild().IsInitialized());
}

TEST(DailyRewardsWire, RequiredFields) {
    const DailyRewards table = records::dailyRewards();
    const wire::RequiredField fields[] = {
        wire::required<DailyRewards>("DailyRewards.reset_rewards_time", table,
                                     [](DailyRewards* t) { t->clear_reset_rewards_time(); }),
        wire::required<DailyRewards>(
            "DailyRewards.rewards.resources_rewards.type", table,
            [](DailyRewards* t) { t->mutable_rewards(0)->mutable_resources_rewards(0)->clear_type(); }),
        wire::required<DailyRewards>(
            "DailyRewards.rewards.module_rewards.tier", table,
            [](DailyRewards* t) { t->mutable_rewards(0)->mutable_module_rewards(0)->clear_tier(); }),
        wire::required<DailyRewards>(
            "DailyRewards.rewards.units_rewards.type", table,
            [](DailyRewards* t) { t->mutable_rewards(0)->mutable_units_rewards(0)->clear_type(); }),
        wire::required<DailyRewards>(
            "DailyRewards.rewards.build_rewards.type", table,
            [](DailyRewards* t) { t->mutable_rewards(0)->mutable_build_rewards(0)->clear_type(); }),
    };
    wire::expectRequired(fields);
    // The shown module and the advisor's share take no part in the check.
    DailyRewardModule module;
    module.set_tier(game_logic::modules::TIER_TYPE_RARE);
    module.mutable_applyed_module()->set_module_level(2);
    EXPECT_TRUE(wire::parses<DailyRewardModule>(wire::bytes(module.SerializeAsString())));
}

TEST(DailyRewardsRules, DayStates) {
    struct Case {
        std::optional<bool> canTake, taken;
        rules::DayState state;
    };
    const Case cases[] = {
        {true, true, rules::dsTaken},
        {std::nullopt, std::nullopt, rules::dsNotAvailable},
        {false, std::nullopt, rules::dsNotAvailable},
        {true, std::nullopt, rules::dsCanTake},
        {true, false, rules::dsCanTake},
        {std::nullopt, true, rules::dsTaken},
    };
    for (const Case& c : cases) {
        DailyReward day;
        if (c.canTake) day.set_can_take(*c.canTake);
        if (c.taken) day.set_taken(*c.taken);
        EXPECT_EQ(rules::dayStateFromProto(day), c.state);
    }
}

// Adds n resource rewards of titan, each with its index as percent.
void addResources(DailyReward* day, int n) {
    for (int i = 0; i < n; ++i) {
        DailyRewardResources* entry = day->add_resources_rewards();
        entry->set_type(game_logic::resources::TITAN);
        entry->set_percent(uint32_t(i));
    }
}

TEST(DailyRewardsRules, DayItemsTakeThreePlacesInOrder) {
    struct Case {
        const char* label;
        DailyReward day;
        std::vector<rules::RewardType> types;
    };
    DailyReward fourResources;
    addResources(&fourResources, 4);
    fourResources.add_build_rewards()->set_type(game_logic::builds::BUILD_TYPE_WALL);
    fourResources.set_unit_production_accelerate(3);
    DailyReward twoResources;
    addResources(&twoResources, 2);
    twoResources.add_module_rewards()->set_tier(game_logic::modules::TIER_TYPE_RARE);
    twoResources.add_build_rewards()->set_type(game_logic::builds::BUILD_TYPE_WALL);
    DailyReward zeros;
    zeros.set_unit_production_accelerate(0);
    zeros.set_mini_boost_type(0);
    zeros.set_crystals(50);
    DailyReward extras;
    extras.set_unit_production_accelerate(5);
    extras.set_mini_boost_type(game_logic::mini_boosts::PROD_ENERGY);
    DailyReward badBoost;
    badBoost.set_mini_boost_type(99);
    DailyReward twoBuildings;
    twoBuildings.add_build_rewards()->set_type(game_logic::builds::BUILD_TYPE_HERO_PAD);
    twoBuildings.add_build_rewards()->set_type(game_logic::builds::BUILD_TYPE_WALL);
    const Case cases[] = {
        {"four resources", fourResources, {rules::drResources, rules::drResources, rules::drResources}},
        {"two resources, building, module",
         twoResources,
         {rules::drResources, rules::drResources, rules::drBuilding}},
        {"one of each", records::fullDay(), {rules::drResources, rules::drBuilding, rules::drModule}},
        {"zeros give no items", zeros, {}},
        {"acceleration and boost", extras, {rules::drUnitProductionAccelerate, rules::drBoost}},
        {"unknown boost number", badBoost, {}},
        {"only the first building", twoBuildings, {rules::drBuilding}},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        rules::DayItems items;
        const uint32_t count = rules::dayItemsFromProto(c.day, &items);
        std::vector<rules::RewardType> types;
        for (uint32_t i = 0; i < count; ++i)
            types.push_back(items[i].type);
        EXPECT_EQ(types, c.types) << c.label;
        EXPECT_EQ(rules::holdsBuildingItem(items, count),
                  std::find(c.types.begin(), c.types.end(), rules::drBuilding) != c.types.end())
            << c.label;
    }
}

TEST(DailyRewardsRules, ItemDetails) {
    DailyReward day;
    addResources(&day, 1);
    day.mutable_resources_rewards(0)->set_type(game_logic::resources::ANTIMATTER);
    day.mutable_resources_rewards(0)->set_percent(50);
    day.add_module_rewards()->set_tier(game_logic::modules::TIER_TYPE_LEGENDARY);
    DailyRewardUnits* units = day.add_units_rewards();
    units->set_type(game_logic::units::HEAVY_ROBOT);
    units->set_count(12);
    rules::DayItems items;
    ASSERT_EQ(rules::dayItemsFromProto(day, &items), 3u);
    EXPECT_EQ(items[0].kind, gameAPI::resources::rtAntimatter);
    EXPECT_EQ(items[0].amount, 50u);
    EXPECT_EQ(items[1].type, rules::drModule);
    EXPECT_EQ(items[1].kind, gameAPI::modules::tLegendary);
    EXPECT_EQ(items[1].source, 0);
    EXPECT_EQ(items[2].type, rules::drUnits);
    EXPECT_EQ(items[2].kind, gameAPI::units::utHeavyRobot);
    EXPECT_EQ(items[2].amount, 12u);

    DailyReward building;
    building.add_build_rewards()->set_type(game_logic::builds::BUILD_TYPE_SPACE_SHUTTLE);
    building.set_mini_boost_type(game_logic::mini_boosts::DAMAGE_BUGGY);
    building.set_unit_production_accelerate(9);
    ASSERT_EQ(rules::dayItemsFromProto(building, &items), 3u);
    EXPECT_EQ(items[0].kind, gameAPI::builds::btSpaceShuttle);
    EXPECT_EQ(items[1].amount, 9u);
    EXPECT_EQ(items[2].kind, game_logic::mini_boosts::DAMAGE_BUGGY);
}

TEST(DailyRewardsRules, DayTotals) {
    rules::DayTotals totals = rules::dayTotalsFromProto(everyField());
    EXPECT_EQ(totals.crystals, 5u);
    EXPECT_EQ(totals.antimatter, 6u);
    EXPECT_EQ(totals.advisorCrystals, 0u);
    EXPECT_EQ(totals.advisorAntimatter, 25u);
    totals = rules::dayTotalsFromProto(DailyReward());
    EXPECT_EQ(totals.crystals + totals.antimatter + totals.advisorCrystals + totals.advisorAntimatter, 0u);
}

TEST(DailyRewardsRules, ResourceAmountIsExact) {
    struct Case {
        uint32_t percent;
        uint32_t capacity;
        uint32_t amount;
    };
    const Case cases[] = {
        {50, 3001, 1500},
        {7, 99, 6},
        {0, 5000, 0},
        {100, 0, 0},
        // Single precision would be off by several units here.
        {33, 123456789, 40740740},
        {100, 0xFFFFFFFF, 0xFFFFFFFF},
        {250, 0xFFFFFFFF, 0xFFFFFFFF},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::resourceRewardAmount(c.percent, c.capacity), c.amount)
            << c.percent << "% of " << c.capacity;
}

TEST(DailyRewardsRules, CurrentDayIsBoundsChecked) {
    const rules::DayState states[] = {rules::dsTaken, rules::dsCanTake, rules::dsNotAvailable,
                                      rules::dsProcessing};
    struct Case {
        uint32_t currentDay;
        int32_t index;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, -1}, {3, -1}, {4, -1}, {0xFFFFFFFF, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(rules::currentDayIndex(c.currentDay, states), c.index) << c.currentDay;
    EXPECT_EQ(rules::currentDayIndex(0, {}), -1);
}

TEST(DailyRewardsRules, TableKeepsThirtyDays) {
    struct Case {
        int32_t days;
        uint32_t kept;
    };
    const Case cases[] = {{0, 0}, {-1, 0}, {1, 1}, {30, 30}, {31, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(rules::daysKept(c.days), c.kept) << c.days;
}

TEST(DailyRewardsRules, TimeLeftIsSigned) {
    EXPECT_EQ(rules::timeLeft(1000, 400), 600);
    EXPECT_EQ(rules::timeLeft(1000, 1000), 0);
    EXPECT_EQ(rules::timeLeft(1000, 1700000000), 1000 - 1700000000LL);
    EXPECT_EQ(rules::timeLeft(0xFFFFFFFF, 0), 4294967295LL);
}

} // namespace

} // namespace daily_rewards_test
