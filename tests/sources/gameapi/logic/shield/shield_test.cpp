/*
 * Checks the shield of a star base from its config to its end: times read from config text,
 * shields loaded from profile records, purchase, countdown and cancelling. A test builds a
 * profile, turns it into a base through make() and works on the shield that the base returns.
 * Results are read in three places: the shield's own getters, actions() for what was queued for
 * the server, and takeAsserts() for failed assertions. takeAsserts() also empties its list, so one
 * call covers what happened since the previous one.
 */
#include "sources/gameapi/logic/shield/shield.h"

#include "tests/support/star_base_support.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

namespace shield_test {

using gameAPI::Shield;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

class ShieldTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        const plist::Elem config = install(config::getIndexByName("shield"));
        // A row holds a price and two times as text. The units h, d and w stand for hours, days
        // and weeks, so "3h" reads as 10800 seconds. The week's reload has no unit and reads as 0,
        // which the tests below count on.
        const struct {
            const char* key;
            int cost;
            const char* duration;
            const char* reload;
        } kinds[] = {{"one_day", 10, "1d", "2d"},
                     {"two_days", 20, "2d", "3h"},
                     {"week", 500, "1w", "86400"},
                     {"after_battle", 0, "12h", "1h"}};
        for (const auto& kind : kinds) {
            const plist::Elem entry = config.addDict(kind.key);
            entry.addInt("crystal_cost", kind.cost);
            entry.addString("duration_days", kind.duration);
            entry.addString("reload_days", kind.reload);
        }
    }
    // The default of 100 crystals pays for one day (10) and two days (20) but not for a week
    // (500). The shield is the base's own, so take it again after another make().
    Shield* ownShield(uint32_t crystals = 100) {
        return make(ProfileBuilder(pd::MODE_OWN).crystals(crystals).build())->getShield();
    }
};

TEST_F(ShieldTest, ConfigAndNames) {
    EXPECT_EQ(Shield::getInfo_shieldCrystalCost(Shield::stTwoDays), 20);
    EXPECT_EQ(Shield::getInfo_shieldDurationDays(Shield::stOneDay), 86400);
    EXPECT_EQ(Shield::getInfo_shieldDurationDays(Shield::stWeek), 7 * 86400);
    EXPECT_EQ(Shield::getInfo_shieldReloadDays(Shield::stTwoDays), 3 * 3600);
    EXPECT_EQ(Shield::getInfo_shieldReloadDays(Shield::stWeek), 0); // a number without a unit
    EXPECT_STREQ(Shield::getTypeName(Shield::stAfterBattle), "after_battle");
    EXPECT_EQ(Shield::getTypeByName("week"), Shield::stWeek);
    // Proto numbers lie one above the type index: the week is index 2 and number 3.
    EXPECT_EQ(Shield::typeToProto(Shield::stWeek), 3);
    EXPECT_EQ(Shield::typeFromProto(1), Shield::stOneDay);
    EXPECT_EQ(takeAsserts(), Asserts{});

    // Bad input gives a fallback value and one assertion per call. Name matching heeds case, so
    // "Week" is as unknown as a null name.
    EXPECT_EQ(Shield::getTypeByName("Week"), Shield::numShieldTypes);
    EXPECT_EQ(Shield::getTypeByName(nullptr), Shield::numShieldTypes);
    EXPECT_STREQ(Shield::getTypeName(4), "");
    // -1 fails the same check as 4, so one assertion text covers both ends of the range.
    EXPECT_STREQ(Shield::getTypeName(-1), "");
    EXPECT_EQ(Shield::typeFromProto(5), 4);
    EXPECT_EQ(takeAsserts(), (Asserts{"!\"Unknown shield type name!\"", "!\"Unknown shield type name!\"",
                                      "shieldType < numShieldTypes", "shieldType < numShieldTypes",
                                      "shieldType < numShieldTypes"}));
}

TEST_F(ShieldTest, RecordsLoadTheLongestRunningShieldAndTimesStayInRange) {
    // A record's time is its end less its start: 8200 - 1000 = 7200 s beats the 3600 s of one day.
    // The inactive week would come to 8000 s and win if its flag were ignored.
    ProfileBuilder profile(pd::MODE_OWN);
    profile
        .shield(1, true, 1000, 4600, 50)           // one day: 3600 s
        .shield(2, true, 1000, 8200, 0)            // two days: 7200 s
        .shield(3, false, 1000, 9000, 70)          // inactive: reload only
        .shield(4, true, 5000, 1000, 4000000000u); // end before start, reload past the int range
    Shield* shield = make(profile.build())->getShield();
    EXPECT_TRUE(shield->isShieldActive());
    EXPECT_EQ(shield->getShieldRemainedTime(), 7200);
    EXPECT_EQ(shield->getShieldFullTime(), 7200);
    const int byType[] = {3600, 7200, 0, 0};
    // 4000000000 does not fit an int and is cut to INT32_MAX instead of wrapping to a negative
    // time. The reload counts even where the record gives no running time.
    const int reload[] = {50, 0, 70, INT32_MAX};
    for (int type = 0; type < Shield::numShieldTypes; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(shield->getShieldRemainedTimeByType(type), byType[type]);
        EXPECT_EQ(shield->getReloadTime(type), reload[type]);
    }

    // The same limit holds for the running time, both for the whole shield and for its type.
    ProfileBuilder huge(pd::MODE_OWN);
    huge.shield(1, true, 0, 4000000000u, 0);
    Shield* longShield = make(huge.build())->getShield();
    EXPECT_EQ(longShield->getShieldRemainedTime(), INT32_MAX);
    EXPECT_EQ(longShield->getShieldRemainedTimeByType(0), INT32_MAX);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(ShieldTest, PurchaseRunsPaysAndExtends) {
    Shield* shield = ownShield(100);
    StarBase* base = mBase.get();
    ASSERT_TRUE(shield->purchase(Shield::stOneDay));
    EXPECT_EQ(shield->getShieldRemainedTime(), 86400);
    EXPECT_EQ(shield->getShieldFullTime(), 86400);
    // The reload starts with the purchase, not with the end of the shield.
    EXPECT_EQ(shield->getReloadTime(Shield::stOneDay), 2 * 86400);
    EXPECT_EQ(shield->getShieldRemainedTimeByType(Shield::stOneDay), 86400);
    EXPECT_EQ(base->getCrystals(), 90);
    // Another type can be bought while the first shield runs, because a reload blocks just its own
    // type. The two days are added to the day that is left: 86400 + 172800 = 259200 s, and the
    // full time grows with it.
    ASSERT_TRUE(shield->purchase(Shield::stTwoDays));
    EXPECT_EQ(shield->getShieldRemainedTime(), 3 * 86400);
    EXPECT_EQ(shield->getShieldFullTime(), 3 * 86400);
    EXPECT_EQ(base->getCrystals(), 70);
    EXPECT_EQ(actions(), "shield_purchase(shield_type=1);shield_purchase(shield_type=2)");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(ShieldTest, PurchaseChecks) {
    const struct {
        const char* name;
        pd::ModeType mode;
        uint32_t crystals;
        int type;
        Asserts asserts;
    } cases[] = {
        {"after battle",
         pd::MODE_OWN,
         1000,
         Shield::stAfterBattle,
         {"shieldType < numShieldTypes && mStarBase && shieldType != stAfterBattle"}},
        {"type 4",
         pd::MODE_OWN,
         1000,
         4,
         {"shieldType < numShieldTypes && mStarBase && shieldType != stAfterBattle"}},
        {"type -1",
         pd::MODE_OWN,
         1000,
         -1,
         {"shieldType < numShieldTypes && mStarBase && shieldType != stAfterBattle"}},
        {"guest base", pd::MODE_GUEST, 1000, Shield::stOneDay, {"mStarBase->canChange()"}},
        {"too few crystals", pd::MODE_OWN, 499, Shield::stWeek, {}},
    };
    // purchase() repeats the check of canPurchase(), so the same assertions come again, followed
    // by its own "can". Having 499 crystals for a price of 500 is a plain refusal: canPurchase()
    // asserts nothing and purchase() gives just "can".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileBuilder profile(c.mode);
        profile.modeRecords().crystals(c.crystals);
        Shield* shield = make(profile.build())->getShield();
        EXPECT_FALSE(shield->canPurchase(c.type));
        EXPECT_EQ(takeAsserts(), c.asserts);
        EXPECT_FALSE(shield->purchase(c.type));
        Asserts withCan = c.asserts;
        withCan.push_back("can");
        EXPECT_EQ(takeAsserts(), withCan);
        // A refused purchase leaves no trace: no shield and no queued action.
        EXPECT_FALSE(shield->isShieldActive());
        EXPECT_EQ(actions(), "");
    }
    ProfileBuilder reloading(pd::MODE_OWN);
    // One second of reload is enough to block a type, and the refusal is no assertion.
    reloading.crystals(1000).shield(1, false, 0, 0, 1);
    Shield* shield = make(reloading.build())->getShield();
    EXPECT_FALSE(shield->canPurchase(Shield::stOneDay));
    EXPECT_TRUE(shield->canPurchase(Shield::stTwoDays));
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(ShieldTest, TheClockCountsEveryWholeSecondKeepsFractionsAndTheEndReloadsEveryType) {
    ProfileBuilder profile(pd::MODE_OWN);
    profile.shield(1, true, 0, 10, 0).shield(2, false, 0, 0, 20);
    Shield* shield = make(profile.build())->getShield();
    // The configured reloads in seconds, by type. The end of the shield sets them even for a type
    // still reloading: two days goes from 16 s left to 10800, less the two seconds already past
    // the end.
    const int fullReload[] = {2 * 86400, 3 * 3600, 0, 3600};
    // The steps share one shield, so a row builds on those before it and their order matters.
    // Halves and quarters are exact in a float: 0.5 + 3.0 + 0.5 is exactly four seconds and takes
    // 10 down to 6. Zero, negative and NaN steps change nothing.
    const struct {
        float dt;
        int remained;      // of the running shield, 0 once it ended
        int afterEnd;      // seconds counted off the full reloads since the end
        int reloadTwoDays; // while the shield runs
    } steps[] = {
        {0.5f, 10, 0, 20},        {3.0f, 7, 0, 17}, // 3.5 s: three counted, the half kept
        {0.5f, 6, 0, 16},         {0.0f, 6, 0, 16},
        {-2.0f, 6, 0, 16},        {std::numeric_limits<float>::quiet_NaN(), 6, 0, 16},
        {8.25f, 0, 2, 0}, // the shield ends after six; the other two count on the reloads
        {0.75f, 0, 3, 0}, // the quarter after the end was kept
        {1e30f, 0, INT32_MAX, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        SCOPED_TRACE(i);
        shield->update(step.dt);
        EXPECT_EQ(shield->getShieldRemainedTime(), step.remained);
        EXPECT_EQ(shield->isShieldActive(), step.remained > 0);
        if (step.remained > 0) {
            EXPECT_EQ(shield->getShieldRemainedTimeByType(Shield::stOneDay), step.remained);
            EXPECT_EQ(shield->getReloadTime(Shield::stTwoDays), step.reloadTwoDays);
            continue;
        }
        for (int type = 0; type < Shield::numShieldTypes; ++type) {
            // Held at 0, since the week has no reload to count from and the last step takes off
            // INT32_MAX seconds.
            EXPECT_EQ(shield->getReloadTime(type), std::max(fullReload[type] - step.afterEnd, 0)) << type;
            EXPECT_EQ(shield->getShieldRemainedTimeByType(type), 0) << type;
        }
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(ShieldTest, CancelEndsOnlyARunningShield) {
    Shield* shield = ownShield();
    EXPECT_FALSE(shield->cancel());
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
    EXPECT_EQ(shield->getReloadTime(Shield::stOneDay), 0);
    ASSERT_TRUE(shield->purchase(Shield::stTwoDays));
    // Drops what the purchase recorded, so that the empty actions() below speaks for cancel()
    // alone.
    mRecorder.clear();
    EXPECT_TRUE(shield->cancel());
    EXPECT_FALSE(shield->isShieldActive());
    // One day was not bought here, yet it reloads: cancelling starts the reloads of other types
    // too, as a natural end does.
    EXPECT_EQ(shield->getReloadTime(Shield::stOneDay), 2 * 86400);
    EXPECT_EQ(actions(), "");
    // Out of range the getters answer -1, which stays distinct from 0 for nothing left.
    EXPECT_EQ(shield->getReloadTime(4), -1);
    EXPECT_EQ(shield->getShieldRemainedTimeByType(-1), -1);
    EXPECT_EQ(takeAsserts(), (Asserts{"shieldType < numShieldTypes", "shieldType < numShieldTypes"}));
}

} // namespace shield_test
