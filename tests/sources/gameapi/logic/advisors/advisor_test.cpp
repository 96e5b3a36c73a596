/*
 * Takes the premium advisor through loading, countdown, level bonuses, resource exchange and
 * purchase. The fixture writes the advisor's config first; base() then puts one advisor record
 * into a profile and builds the star base that loads both. Tests that alter a value taken at load
 * change mConfig and build another base. Script handler calls, sent actions and assertions gather
 * in the fixture, so they are cleared or taken between steps to tie each expectation to one step.
 */
#include "sources/gameapi/logic/advisors/advisor.h"

#include "proto/advisers.pb.h"
#include "tests/support/star_base_support.h"

namespace advisor_test {

using gameAPI::Building;
using gameAPI::PremiumAdvisor;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

// One level's dictionary of "advisor_premium".
struct LevelValues {
    // The order matters, because addLevel() is called with plain brace lists. Decrease, units and
    // loot are fractions applied to 1: 0.25 off the upgrade time gives 0.75, units 0.5 gives 1.5
    // and loot 0.2 gives 1.2. Mining is the multiplier itself, and the exchange ratio is inverted
    // on load, so 2 becomes 0.5.
    float decrease, exchangeRatio, mining, units, loot;
    bool exchange;
    int dailyCrystals, dailyAntimatter;
};

// Keeps the installed config in mConfig, so a test can change a value after SetUp.
class AdvisorTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        mConfig = install(config::getIndexByName("advisor_premium"));
        // The period that one purchase or extension adds, 86400 seconds.
        mConfig.addString("buy_extend_time", "1d");
        mConfig.addInt("can_buy_until_timestamp", int(kServerNow + 100));
        plist::Elem drones = mConfig.addArray("drones");
        // The index in the array is the number of drones. Each value grows by a different step, 10
        // to 13, so mixing up two of them would show.
        for (int count = 0; count < 2; ++count) {
            plist::Elem entry = drones.addDict(nullptr);
            entry.addInt("build_cost_decrease_percent", 10 * count);
            entry.addInt("build_time_speedup_percent", 11 * count);
            entry.addInt("units_upgrade_cost_decrease_percent", 12 * count);
            entry.addInt("units_upgrade_time_speedup_percent", 13 * count);
        }
        addLevel("level_1", {0.0f, 2.0f, 1.5f, 0.0f, 0.0f, true, 10, 20});
        addLevel("level_2", {0.25f, 3.0f, 1.0f, 0.5f, 0.2f, true, 30, 40});
        addLevel("level_3", {0.5f, 0.0f, 0.0f, 1.0f, 0.0f, false, 50, 60});
    }
    void addLevel(const char* name, const LevelValues& v) {
        plist::Elem level = mConfig.addDict(name);
        level.addFloat("decrease_upgrade_time_coeff", v.decrease);
        level.addBool("exchange_resources", v.exchange);
        level.addFloat("exchange_ratio", v.exchangeRatio);
        level.addFloat("mining_ratio", v.mining);
        level.addFloat("units_build_time_speedup_percent", v.units);
        level.addFloat("loot_increase_coeff", v.loot);
        level.addString("time_for_extend", "30d");
        level.addInt("daily_crystals", v.dailyCrystals);
        level.addInt("daily_antimatter", v.dailyAntimatter);
    }
    // The own base with a headquarters holding 1000 titan and 100 energy and an advisor
    // record: active with the end time (0 for none) and the level (1 to 3), or inactive.
    StarBase* base(bool active, int64_t endTime = 0, uint32_t level = 1, bool canBuy = false) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.storage(1, Building::btHeadquarters, {2000, 1000, 100, 0, 0, 1});
        auto* record = builder.edit().mutable_profile_advisers()->mutable_premium_adviser();
        record->set_active(active);
        // With no end time the field stays unset, which for an active advisor is a case of its
        // own: it counts as hired without a finish time.
        if (endTime) record->set_end_time(uint32_t(endTime));
        record->set_level(level);
        record->set_can_buy(canBuy);
        return make(builder.build());
    }
    plist::Elem mConfig;
};

TEST_F(AdvisorTest, LoadingTheRecord) {
    const struct {
        const char* name;
        bool active;
        int64_t end;
        // An active record without an end time gets 90 days, 90 * 86400 = 7776000 seconds. One
        // that has ended keeps its negative rest, here -10.
        int timeLeft;
        bool isActive, hasFinishTime;
    } cases[] = {
        {"no end time", true, 0, 7776000, true, false},
        {"an hour left", true, kServerNow + 3600, 3600, true, true},
        {"ended", true, kServerNow - 10, -10, false, true},
        {"inactive", false, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearCalls();
        PremiumAdvisor* advisor = base(c.active, c.end, 2)->getPremiumAdvisor();
        EXPECT_EQ(advisor->getAdvisorTimeLeft(), c.timeLeft);
        EXPECT_EQ(advisor->isActive(), c.isActive);
        EXPECT_EQ(advisor->isHasFinishTime(), c.hasFinishTime);
        // The level follows the record's active flag, not the time left: the advisor that has
        // ended still reports alLevel2 although isActive() is false.
        EXPECT_EQ(advisor->getLevel(),
                  c.active ? PremiumAdvisor::alLevel2 : PremiumAdvisor::numAdvisorLevels);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
    // The handler is attached after the load: what a load tells the scripts, told again.
    clearCalls();
    PremiumAdvisor* advisor = mBase->getPremiumAdvisor();
    // mBase holds the base of the last case, the inactive one. Setting the time to 0 tells the end
    // first and the hire second, both with 0.
    advisor->setAdvisorTimeLeft(0);
    EXPECT_EQ(calls(), "onFinishAdvisor 0;onHireAdvisor 0");
}

TEST_F(AdvisorTest, BuyingIsOpenUntilTheConfiguredTime) {
    PremiumAdvisor* advisor = base(false, 0, 1, true)->getPremiumAdvisor();
    EXPECT_TRUE(advisor->isCanBuy());
    // The configured moment minus the server time; it goes below zero once that moment has passed,
    // as the second half shows.
    EXPECT_EQ(advisor->canBuyTimeLeft(), 100);
    mConfig.addInt("can_buy_until_timestamp", int(kServerNow - 5));
    advisor = base(false, 0, 1, true)->getPremiumAdvisor();
    // The record still allows buying, so the passed time alone closes it.
    EXPECT_FALSE(advisor->isCanBuy());
    EXPECT_EQ(advisor->canBuyTimeLeft(), -5);
}

TEST_F(AdvisorTest, CountdownKeepsFractions) {
    PremiumAdvisor* advisor = base(true, kServerNow + 2)->getPremiumAdvisor();
    clearCalls();
    // Whole seconds are taken off and the rest is kept: 0.4 + 0.4 = 0.8 takes nothing, the third
    // call makes 1.2, which takes one second and keeps 0.2. Dropping the fractions would stop the
    // countdown at short frames.
    advisor->update(0.4f);
    advisor->update(0.4f);
    EXPECT_EQ(advisor->getAdvisorTimeLeft(), 2);
    advisor->update(0.4f);
    EXPECT_EQ(advisor->getAdvisorTimeLeft(), 1);
    advisor->update(0.8f); // 0.2 kept + 0.8
    EXPECT_EQ(advisor->getAdvisorTimeLeft(), 0);
    EXPECT_FALSE(advisor->isActive());
    EXPECT_EQ(calls(), "onFinishAdvisor 0");
    // Further updates after the end must neither tell the handler again nor push the time below
    // zero.
    advisor->update(5.0f);
    EXPECT_EQ(calls(), "onFinishAdvisor 0"); // once
    // Level 1 mines at 1.5, so 1.0 shows that the bonus ended with the time.
    EXPECT_DOUBLE_EQ(advisor->getMiningRatio(), 1.0);
}

TEST_F(AdvisorTest, LevelValuesAndMultipliers) {
    const struct {
        uint32_t level;
        // What the getters must return while the advisor is active. The exchange ratio of level 2
        // is 1 / 3 kept to four decimals, 0.3333.
        double upgrade, units, mining, loot, exchangeRatio;
        // A bonus counts as active only where its value changes something: the mining ratio of 1.0
        // at level 2 is no bonus.
        bool building, unitsBonus, miningBonus, lootBonus, exchange;
    } cases[] = {
        {1, 1.0, 1.0, 1.5, 1.0, 0.5, false, false, true, false, true},
        {2, 0.75, 1.5, 1.0, 1.2, 0.3333, true, true, false, true, true},
        // no exchange: the ratio stays; a mining ratio of 0 would stop every mine, it reads as 1
        {3, 0.5, 2.0, 1.0, 1.0, 1.0, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        PremiumAdvisor* advisor = base(true, 0, c.level)->getPremiumAdvisor();
        EXPECT_NEAR(advisor->getUpgradeTimeCoeff(), c.upgrade, 1e-9);
        EXPECT_NEAR(advisor->getUnitsBuildTimeCoeff(), c.units, 1e-6);
        EXPECT_NEAR(advisor->getMiningRatio(), c.mining, 1e-6);
        EXPECT_NEAR(advisor->getLootCoeff(), c.loot, 1e-6);
        EXPECT_NEAR(advisor->getExchangeRatio(), c.exchangeRatio, 1e-9);
        // The drone bonus depends on no value of the level; it holds for each of them while the
        // advisor is active.
        EXPECT_TRUE(advisor->isActiveBonus(PremiumAdvisor::btDron));
        EXPECT_EQ(advisor->isActiveBonus(PremiumAdvisor::btBuilding), c.building);
        EXPECT_EQ(advisor->isActiveBonus(PremiumAdvisor::btUnits), c.unitsBonus);
        EXPECT_EQ(advisor->isActiveBonus(PremiumAdvisor::btMining), c.miningBonus);
        EXPECT_EQ(advisor->isActiveBonus(PremiumAdvisor::btLoot), c.lootBonus);
        EXPECT_EQ(advisor->isActiveBonus(PremiumAdvisor::btExchange), c.exchange);
        // btEnd marks the end of the list and is not a bonus.
        EXPECT_FALSE(advisor->isActiveBonus(PremiumAdvisor::btEnd));
        // The level index counts from 0, the record's level from 1, hence the subtraction: levels
        // 1 to 3 give 10, 30 and 50.
        EXPECT_EQ(PremiumAdvisor::getDailyResourceCount(true, int(c.level) - 1),
                  10 + 20 * (int(c.level) - 1));
        // Ending the advisor brings the multipliers back to 1 and switches the bonuses off,
        // although the level's config has not changed.
        advisor->setAdvisorTimeLeft(0);
        EXPECT_DOUBLE_EQ(advisor->getUpgradeTimeCoeff(), 1.0);
        EXPECT_DOUBLE_EQ(advisor->getLootCoeff(), 1.0);
        EXPECT_FALSE(advisor->isActiveBonus(PremiumAdvisor::btDron));
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
    EXPECT_NEAR(PremiumAdvisor::getInfo_UpgradeTimeDecreaseCoeff(1), 0.25, 1e-9);
    // 0.2 stored as a float is off by about 3e-9, more than the tolerance here. The check passes
    // because the info functions round to four decimals, whereas getLootCoeff() above needs the
    // wider 1e-6.
    EXPECT_NEAR(PremiumAdvisor::getInfo_LootIncreaseCoeff(1), 0.2, 1e-9);
    EXPECT_NEAR(PremiumAdvisor::getInfo_MiningRation(0), 1.5, 1e-9);
    EXPECT_NEAR(PremiumAdvisor::getInfo_UnitsBuildTimeModifier(2), 1.0, 1e-9);
    // Index 3 is one past the last level: it gives an empty name and an assertion, not a null
    // pointer.
    EXPECT_STREQ(PremiumAdvisor::getLevelName(3), "");
    EXPECT_EQ(takeAsserts(), Asserts{"level < numAdvisorLevels"});
    // The config has entries for 0 and 1 drones only, so a count of 2 reads as 0 throughout.
    const int drones[][4] = {{0, 0, 0, 0}, {10, 11, 12, 13}, {0, 0, 0, 0}};
    for (int count = 0; count < 3; ++count) {
        EXPECT_EQ(PremiumAdvisor::getDronesBuildCostDecreasePercent(count), drones[count][0]);
        EXPECT_EQ(PremiumAdvisor::getDronesBuildTimeSpeedupPercent(count), drones[count][1]);
        EXPECT_EQ(PremiumAdvisor::getDronesUnitsUpgradeCostDecreasePercent(count), drones[count][2]);
        EXPECT_EQ(PremiumAdvisor::getDronesUnitsUpgradeTimeSpeedupPercent(count), drones[count][3]);
    }
}

TEST_F(AdvisorTest, ExchangeRatioFromTheConfig) {
    const struct {
        float configured;
        // The inverse of the configured value, to four decimals. 0 cannot be inverted and leaves
        // 0.5 with an assertion; 10 would give 0.1, but the advisor also ends up with 0.5, this
        // time without a report.
        double ratio;
        bool reported;
    } cases[] = {{2.0f, 0.5, false},
                 {3.0f, 0.3333, false},
                 {0.0f, 0.5, true},
                 {10.0f, 0.5, false},
                 {4.0f, 0.25, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        mConfig.getElement("level_1").addFloat("exchange_ratio", c.configured);
        // The ratio is worked out while the base loads, so each configured value needs a new base.
        PremiumAdvisor* advisor = base(true, 0, 1)->getPremiumAdvisor();
        EXPECT_NEAR(advisor->getExchangeRatio(), c.ratio, 1e-9);
        EXPECT_EQ(takeAsserts().size(), c.reported ? 1u : 0u);
    }
}

TEST_F(AdvisorTest, ExchangingResources) {
    StarBase* own = base(true, 0, 1); // ratio 0.5
    PremiumAdvisor* advisor = own->getPremiumAdvisor();
    // Starting amounts are read from the base, so the checks below depend only on what the
    // exchange moves.
    const int titan = own->getResource(0), energy = own->getResource(1);
    EXPECT_TRUE(advisor->canExchangeResource(0, 301, 1));
    // 301 * 0.5 = 150.5, cut to 150. The whole 301 is still paid, so the fraction is lost to the
    // player.
    EXPECT_EQ(advisor->getNumDestResourceAfterExchange(0, 1, 301), 150); // what the exchange gives
    EXPECT_TRUE(advisor->exchangeResource(0, 301, 1));
    EXPECT_EQ(own->getResource(0), titan - 301);
    EXPECT_EQ(own->getResource(1), energy + 150);
    // The action numbers the resources from 1, the calls from 0.
    EXPECT_EQ(actions(), "financial_adviser_resource_exchange(from_resource_type=1,from_resource_count=301,"
                         "to_resource_type=2)");
    EXPECT_EQ(takeAsserts(), Asserts{});

    // Clears the successful exchange, so the empty action list checked after the loop covers the
    // refused ones alone.
    mRecorder.clear();
    const struct {
        const char* name;
        int src, count, dest;
        // An exchange that fails the general check raises "can". One unit at 0.5 gains 0.5, cut to
        // 0; it is refused without an assertion so that nobody pays for nothing.
        Asserts asserts;
    } refused[] = {
        {"more than held", 1, 100000, 0, {"can"}},
        {"nothing", 0, 0, 1, {"can"}},
        {"a gain that truncates to 0", 0, 1, 1, {}},
        {"the same resource", 1, 10, 1, {"resourceTypeSrc != resourceTypeDest"}},
        {"a bad type",
         3,
         10,
         1,
         {"resourceTypeSrc < gameAPI::resources::numResourceTypes && resourceTypeDest < "
          "gameAPI::resources::numResourceTypes && count >= 0",
          "can"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Type 3 is no resource and has no amount to read, so resource 0 is watched in its place.
        const int held = own->getResource(c.src < 3 ? c.src : 0);
        EXPECT_FALSE(advisor->exchangeResource(c.src, c.count, c.dest));
        EXPECT_EQ(own->getResource(c.src < 3 ? c.src : 0), held);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(advisor->getMaxNumResourceForExchange(1, 1), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"resourceTypeSrc != resourceTypeDest"});

    // A level without the exchange refuses it.
    advisor = base(true, 0, 3)->getPremiumAdvisor();
    takeAsserts();
    // Level 3 has the exchange switched off, and this is reported by an assertion of its own, not
    // by "can".
    EXPECT_FALSE(advisor->exchangeResource(0, 10, 1));
    EXPECT_EQ(takeAsserts(), Asserts{"mExchangeEnabled"});
}

// A handler of the exchange that releases the base ends it: nothing more is credited or sent.
TEST_F(AdvisorTest, AnExchangeStopsWhereAHandlerReleasedTheBase) {
    StarBase* own = base(true, 0, 1);
    releaseOn("onChangeResourcesCount");
    // The handler runs in the middle of the exchange, when the amounts change. The call must
    // notice that the base is gone and return false without using own or its advisor again.
    EXPECT_FALSE(own->getPremiumAdvisor()->exchangeResource(0, 301, 1));
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// A handler told of the advisor's hire or end releases the base: the advisor is not touched
// again, and nothing more is told or granted.
TEST_F(AdvisorTest, AHireOrAnEndStopsWhereItsHandlerReleasedTheBase) {
    const struct {
        const char* name;
        const char* event;
        std::function<void(PremiumAdvisor*)> call;
        // Shows where the call stopped: without the release, setting the time to 0 would go on to
        // tell onHireAdvisor as well.
        std::string calls;
        // The purchase is already sent when its hire handler runs, so it stands and buy() returns
        // true even though the base is released.
        std::string actions;
    } cases[] = {
        {"a purchase", "onHireAdvisor",
         [](PremiumAdvisor* a) { EXPECT_TRUE(a->buy("t1", false, "advisor")); }, "onHireAdvisor 0",
         "buy_premium_adviser(subscription_transaction=t1,purchase_key=advisor)"},
        {"no time left", "onFinishAdvisor", [](PremiumAdvisor* a) { a->setAdvisorTimeLeft(0); },
         "onFinishAdvisor 0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PremiumAdvisor* advisor = base(false)->getPremiumAdvisor();
        releaseOn(c.event);
        // Calls and actions from building the base are dropped, leaving those of the call under
        // test.
        clearCalls();
        mRecorder.clear();
        c.call(advisor);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(actions(), c.actions);
        // Replaces the releasing handler, so it cannot act on the base of the next case.
        hookOn(c.event, [] {});
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(AdvisorTest, BuyingAndExtending) {
    PremiumAdvisor* advisor = base(false)->getPremiumAdvisor();
    const int drones = mBase->getDrones()->getAdditionalDronesCount();
    // "advisor_premium" is the config's name and not a purchase key. It is refused both as a
    // purchase and, with its suffix, as an extension, so neither sends an action.
    EXPECT_FALSE(advisor->buy("t", false, "advisor_premium"));
    EXPECT_FALSE(advisor->buy("t", true, "advisor_premium_extend"));
    // The parentheses build a list of two equal messages, one for each refused call.
    EXPECT_EQ(takeAsserts(), Asserts(2, "Invalid purchase item for Advisor!"));
    // A first purchase sets level 1, adds the configured day and brings one additional drone.
    EXPECT_TRUE(advisor->buy("t1", false, "advisor"));
    EXPECT_EQ(advisor->getAdvisorTimeLeft(), 86400);
    EXPECT_EQ(advisor->getLevel(), PremiumAdvisor::alLevel1);
    EXPECT_EQ(mBase->getDrones()->getAdditionalDronesCount(), drones + 1);
    // Reported as a success but without effect: t2 is missing from the actions below, and the time
    // still stands at one day before the extension.
    EXPECT_EQ(advisor->buy("t2", false, "advisor"), true); // the running level: nothing
    // An extension adds another day to the time left. A null transaction is allowed and is sent as
    // an empty value.
    EXPECT_TRUE(advisor->buy(nullptr, true, "advisor_chief"));
    EXPECT_EQ(advisor->getAdvisorTimeLeft(), 2 * 86400);
    EXPECT_EQ(advisor->getFullTime(), 86400);
    EXPECT_EQ(actions(), "buy_premium_adviser(subscription_transaction=t1,purchase_key=advisor);"
                         "extend_premium_adviser(subscription_transaction=,purchase_key=advisor_chief)");
    EXPECT_EQ(takeAsserts(), Asserts{});

    // Once run out, the same level is a new purchase.
    mRecorder.clear();
    // Uses up both days in one step; the float holds 172800 exactly, so nothing is left over.
    advisor->update(2 * 86400.0f);
    ASSERT_FALSE(advisor->isActive());
    EXPECT_TRUE(advisor->buy("t3", false, "advisor_chief"));
    EXPECT_EQ(advisor->getAdvisorTimeLeft(), 86400);
    // The new purchase brings a second additional drone; the extension before it brought none.
    EXPECT_EQ(mBase->getDrones()->getAdditionalDronesCount(), drones + 2);
    EXPECT_EQ(actions(), "buy_premium_adviser(subscription_transaction=t3,purchase_key=advisor_chief)");

    mConfig.addString("buy_extend_time", "x");
    // A period that cannot be read gives 30 days, 30 * 86400 = 2592000. The value is read on each
    // call, so the change applies without building a new base.
    EXPECT_EQ(advisor->getFullTime(), 2592000);
    EXPECT_FALSE(advisor->debugBuy(1));
    EXPECT_EQ(advisor->getExpPerLevel(), 1);
    EXPECT_EQ(takeAsserts(), Asserts{"Premium advisor has not level!"});
}

} // namespace advisor_test
