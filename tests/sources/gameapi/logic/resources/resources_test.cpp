/*
 * Checks how resources and waiting time are priced in crystals, and how resource names, protocol
 * numbers and shop packs are looked up. Each test writes just the config values it needs and
 * compares results with and without them, which pins the built-in defaults as well. Refused input
 * is checked twice: by the fallback value returned and by the text of the assert it raises. Taking
 * the asserts empties the list, so they have to be taken after each expected failure or they would
 * show up in the next check.
 */
#include "sources/gameapi/logic/resources/resources.h"

#include <cmath>
#include <limits>

#include "tests/sources/gameapi/logic/config_fixture.h"

namespace resources_test {

using namespace gameAPI::resources;
using Asserts = std::vector<std::string>;

// Neither config is installed until a test first asks for it through crystals() or resources().
// Code priced before that point runs on the defaults, which several tests rely on.
class ResourcesTest : public test::ConfigFixture {
protected:
    // The price steps of titan and energy: {resource_count, crystal_cost} in order.
    void setSteps(std::initializer_list<std::pair<int, int>> steps) {
        // Adding the array under the same name again takes the place of the earlier one, so a test
        // can call this repeatedly with new steps.
        const plist::Elem list = crystals().addArray("resource_crystals");
        for (const auto& [count, cost] : steps) {
            // Array entries are found by position, so they get no name.
            const plist::Elem step = list.addDict(nullptr);
            step.addInt("resource_count", count);
            step.addInt("crystal_cost", cost);
        }
    }
    plist::Elem crystals() {
        // Installs once and then hands out the same element, so values added earlier in the test
        // stay in place.
        if (!mCrystals.isValid()) mCrystals = install(kResourceCrystalsConfig);
        return mCrystals;
    }
    plist::Elem resources() {
        if (!mResources.isValid()) mResources = install(kResourcesConfig);
        return mResources;
    }
    plist::Elem mCrystals;
    plist::Elem mResources;
};

TEST_F(ResourcesTest, StepPricesOfTitanAndEnergy) {
    EXPECT_EQ(getCrystalsForResources(rtTitan, 0), 0); // even without a price table
    // Between the steps, 1000 resources cost 10 crystals, which is 100 resources for each. The
    // price is the lower step's cost plus the resources above it divided by 100, plus 0.5, cut to
    // a whole number. For 650 that is 1 + 5.5 + 0.5 = 7; for 600 it is 1 + 5 + 0.5, cut to 6.
    setSteps({{100, 1}, {1100, 11}});
    const struct {
        int type;
        int count;
        int crystals;
    } cases[] = {
        {rtTitan, 50, 1},    // below the first step
        {rtTitan, 100, 1},   // on the first step
        {rtTitan, 600, 6},   // 500 over the step at 100 resources a crystal, plus one, rounded down
        {rtEnergy, 650, 7},  // 6.5 + 0.5
        {rtTitan, 1099, 11}, // 10.99 + 0.5 truncated
        {rtTitan, 5000, 11}, // flat beyond the last step
        {rtTitan, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getCrystalsForResources(c.type, c.count), c.crystals) << c.type << " " << c.count;
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ResourcesTest, UnusablePriceTablesAndRefusedArgumentsGiveMinusOne) {
    // The array exists but holds no steps, which is reported differently from steps that cannot be
    // used.
    crystals().addArray("resource_crystals");
    EXPECT_EQ(getCrystalsForResources(rtTitan, 10), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"arrayElem.getNumElems() > 0"});

    setSteps({{0, 5}, {100, 5}}); // no crystals between the steps
    EXPECT_EQ(getCrystalsForResources(rtTitan, 10), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"crysMax > crysMin"});

    // Fewer resources than crystals between two steps: no division by zero.
    setSteps({{0, 0}, {10, 20}});
    // 10 resources for 20 crystals is 10 / 20, which is 0 in whole numbers. The check has to come
    // before the count is divided by it.
    EXPECT_EQ(getCrystalsForResources(rtEnergy, 5), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"perCrystal > 0"});

    // Types and counts outside the contract, below 0 as well as above.
    for (const auto& [type, count] :
         {std::pair<int, int>{3, 10}, {-1, 10}, {rtTitan, -5}, {numResourceTypes, 0}}) {
        // The last pair has a count of 0, which is free for a valid type. It still gives -1, so
        // the arguments are checked before the zero count is answered.
        EXPECT_EQ(getCrystalsForResources(type, count), -1) << type << " " << count;
        EXPECT_EQ(takeAsserts(), Asserts{"resourceType < numResourceTypes && resourceCount >= 0"});
    }
}

// Antimatter has no steps: the count is multiplied by the rate and rounded to the nearest whole
// number, so 3 at 0.5 gives 2 and 1 at 0.4 gives 0.
TEST_F(ResourcesTest, AntimatterAtItsRate) {
    EXPECT_EQ(getCrystalsForResources(rtAntimatter, 7), 7); // default rate 1.0
    const struct {
        float rate;
        int count;
        int crystals;
    } cases[] = {
        {0.5f, 3, 2}, // 1.5 rounds up
        {0.4f, 1, 0},
        {2.0f, 1000, 2000},
        {std::numeric_limits<float>::quiet_NaN(), 5, -1}, // not a price: the fallback
        {1e30f, 5, -1},                                   // beyond the int range: the fallback
    };
    for (const auto& c : cases) {
        // Overwrites the rate of the previous case in the same config.
        crystals().addFloat("antimatter_rate", c.rate);
        EXPECT_EQ(getCrystalsForResources(rtAntimatter, c.count), c.crystals) << c.rate;
    }
}

// The price runs in straight lines through fixed points: 1 crystal up to a minute, 20 at an hour,
// 260 at a day and 1000 at a week, cut to a whole number. Half an hour is 1 + 19 / 3540 * 1740 =
// 10.3, so 10. Two weeks continue the line from day to week: 1000 + 740 / 518400 * 604800 =
// 1863.3.
TEST_F(ResourcesTest, TimePricesFollowTheFourLines) {
    const struct {
        int seconds;
        int crystals;
    } defaults[] = {
        {0, 0},     {1, 1},       {60, 1},        {61, 1},         {1800, 10},
        {3600, 20}, {86400, 260}, {604800, 1000}, {1209600, 1863}, // the week line goes on
    };
    for (const auto& c : defaults)
        EXPECT_EQ(getCrystalsForTime(c.seconds), c.crystals) << c.seconds;
    EXPECT_EQ(takeAsserts(), Asserts());

    EXPECT_EQ(getCrystalsForTime(-5), 1); // asserted, priced as up to a minute
    EXPECT_EQ(takeAsserts(), Asserts{"seconds >= 0"});

    // Sets just the minute and hour prices; day and week keep their defaults.
    const plist::Elem prices = resources().addDict("finish_crystal_price");
    prices.addInt("minute_cost", 2);
    prices.addInt("hour_cost", 122);
    EXPECT_EQ(getCrystalsForTime(30), 2);
    EXPECT_EQ(getCrystalsForTime(60 + 1770), 62); // 2 + 120 / 3540 * 1770
    EXPECT_EQ(getCrystalsForTime(3600), 122);

    // Config numbers that are not ints give the defaults.
    prices.addFloat("hour_cost", std::numeric_limits<float>::quiet_NaN());
    // The default hour price of 20 returns, not the 122 set earlier, because the unusable number
    // has replaced it in the config.
    EXPECT_EQ(getCrystalsForTime(3600), 20);
    prices.addFloat("hour_cost", 1e20f);
    EXPECT_EQ(getCrystalsForTime(3600), 20);
    prices.addFloat("hour_cost", 30.9f);
    // A fraction that fits an int is accepted and cut, not rounded: 30.9 gives 30.
    EXPECT_EQ(getCrystalsForTime(3600), 30);

    // A price beyond the int range is no price.
    prices.addInt("week_cost", 2000000000);
    // With this week price the last line climbs by about 3858 crystals a second, so the longest
    // time an int can hold costs far more than an int can.
    EXPECT_EQ(getCrystalsForTime(std::numeric_limits<int>::max()), -1);
}

TEST_F(ResourcesTest, EconomyConstants) {
    // Read before resources() is first called, so these three are the defaults without a config.
    EXPECT_EQ(getCancelResourceRestorePercent(), 0);
    EXPECT_EQ(getFreeTimeForUpgradingBuildingAndShip(), 30);
    EXPECT_EQ(getExpPerRank(), 0);
    resources().addInt("cancelResourceRestorePercent", 50);
    resources().addInt("freeTimeForUpgradingBuildingAndShip", 5);
    resources().addFloat("expPerRank", std::numeric_limits<float>::infinity());
    EXPECT_EQ(getCancelResourceRestorePercent(), 50);
    EXPECT_EQ(getFreeTimeForUpgradingBuildingAndShip(), 5);
    // Infinity is no int, so the default 0 stands.
    EXPECT_EQ(getExpPerRank(), 0);
    // Crystals have a name but are not one of the resource types: looking up "crystals" as a type
    // fails in the next test.
    EXPECT_STREQ(getCrystalsResourceName(), "crystals");
}

TEST_F(ResourcesTest, NamesAndProtocolNumbers) {
    const struct {
        const char* name;
        int type;
        const char* failure;
    } names[] = {
        {"titan", rtTitan, nullptr},
        {"energy", rtEnergy, nullptr},
        {"antimatter", rtAntimatter, nullptr},
        {"Titan", numResourceTypes, "!\"Unknown resource name!\""}, // case-sensitive
        {"crystals", numResourceTypes, "!\"Unknown resource name!\""},
        {"", numResourceTypes, "name && *name"},
        {nullptr, numResourceTypes, "name && *name"},
    };
    for (const auto& c : names) {
        // The null name needs its own text in the message, because streaming a null char pointer
        // is undefined.
        EXPECT_EQ(getResourceTypeByName(c.name), c.type) << (c.name ? c.name : "(null)");
        EXPECT_EQ(takeAsserts(), c.failure ? Asserts{c.failure} : Asserts()) << (c.name ? c.name : "(null)");
    }
    EXPECT_STREQ(getResourceTypeName(rtAntimatter), "antimatter");
    for (int bad : {3, -1}) {
        EXPECT_STREQ(getResourceTypeName(bad), "");
        EXPECT_EQ(takeAsserts(), Asserts{"resourceType < numResourceTypes"});
    }

    // The protocol numbers are not consecutive: 3 lies between energy and antimatter and belongs
    // to no type, so converting by adding an offset would be wrong.
    const struct {
        int type;
        int proto;
    } protos[] = {{rtTitan, 1}, {rtEnergy, 2}, {rtAntimatter, 4}};
    for (const auto& c : protos) {
        EXPECT_EQ(typeToProto(c.type), c.proto);
        EXPECT_EQ(typeFromProto(c.proto), c.type);
    }
    EXPECT_EQ(takeAsserts(), Asserts());
    for (int proto : {3, 0, -2, 5}) {
        EXPECT_EQ(typeFromProto(proto), numResourceTypes) << proto;
        EXPECT_EQ(takeAsserts(), Asserts{"!\"Unknown proto resource type!\""});
    }
    for (int type : {3, -1}) {
        // The fallback 0 is itself refused by typeFromProto, so a failed conversion cannot come
        // back as a real resource.
        EXPECT_EQ(typeToProto(type), 0) << type;
        EXPECT_EQ(takeAsserts(), Asserts{"!\"Unknown resource type!\""});
    }
}

TEST_F(ResourcesTest, ResourcePackShopItems) {
    const plist::Elem shop = install(kResourcePackShopConfig);
    const plist::Elem small = shop.addDict("small_titan");
    small.addString("resource", "titan");
    small.addInt("size", 10);
    // This pack has no size on purpose. Its type can still be read, while asking for its size
    // gives -1 and an assert.
    shop.addDict("energy_pack").addString("resource", "energy");

    EXPECT_TRUE(getShopItem("small_titan").isValid());
    EXPECT_EQ(getShopItemResourceType("small_titan"), rtTitan);
    EXPECT_EQ(getShopItemSize("small_titan"), 10);
    EXPECT_EQ(getShopItemResourceType("energy_pack"), rtEnergy);
    EXPECT_EQ(takeAsserts(), Asserts());

    EXPECT_EQ(getShopItemSize("energy_pack"), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"countElem.isValid()"});
    EXPECT_FALSE(getShopItem(nullptr).isValid());
    EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid()"});
    EXPECT_EQ(getShopItemResourceType("missing"), numResourceTypes);
    // Two reports in this order: first the item is not found, then its absent resource name fails
    // the name lookup.
    EXPECT_EQ(takeAsserts(), (Asserts{"attr.isValid()", "name && *name"}));

    EXPECT_STREQ(getShopItemName(0), "energy_pack"); // members in name order
    EXPECT_STREQ(getShopItemName(1), "small_titan");
    // Two packs make 0 and 1 the valid indexes; one past the end and a negative index give an
    // empty name, not null.
    for (int index : {2, -1}) {
        EXPECT_STREQ(getShopItemName(index), "") << index;
        EXPECT_EQ(takeAsserts(), Asserts{"elem.isValid()"});
    }
}

} // namespace resources_test
