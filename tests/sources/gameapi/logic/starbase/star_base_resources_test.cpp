/*
 * Checks how a StarBase stores, spends and buys titan and antimatter, and how it counts crystals
 * and experience. The tests build a profile with ProfileBuilder, load it through make(), call the
 * base and compare the result with the totals it reports, the amounts inside single storages, and
 * the script calls, sent actions and asserts that the fixture recorded. A refused change has to
 * leave the amounts as they were. A purchase pays first and stores second, so two tests step in
 * between from inside a script handler and check that the purchase stops or gives the price back.
 */
#include "sources/gameapi/logic/starbase/star_base.h"

#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "tests/support/star_base_support.h"

#include <climits>

namespace star_base_resources_test {

using gameAPI::Building;
using gameAPI::StarBase;
using test::ProfileBuilder;
using test::Stock;
namespace pd = game_logic::profile_data;
namespace rs = gameAPI::resources;
using Asserts = std::vector<std::string>;

class StarBaseResourcesTest : public test::StarBaseFixture {
protected:
    // Installs two price steps, 0 units for 1 crystal and 1000 units for 11, for purchases priced
    // by amount. The shop test below buys 50 units, which lies between the steps, and expects a
    // price of 2.
    void crystalsSteps() {
        const plist::Elem steps = config::get(rs::kResourceCrystalsConfig).addArray("resource_crystals");
        for (const auto& [count, cost] : {std::pair{0, 1}, {1000, 11}}) {
            const plist::Elem step = steps.addDict(nullptr);
            step.addInt("resource_count", count);
            step.addInt("crystal_cost", cost);
        }
    }
    // Reads the amount inside one building, where getResource() on the base gives the total, so a
    // test can see the two drift apart. The uid must belong to a building of the current base,
    // since the lookup result is used without a check.
    double held(int uid, int type) { return mBase->getBuildingByUID(uid)->getStorage()->getResource(type); }
};

TEST_F(StarBaseResourcesTest, StoringSpreadsEvenSharesWithinTheFreeSpace) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                              .storage(7, Building::btTitanStorage, {.capacity = 100})
                              .storage(8, Building::btTitanStorage, {.capacity = 50, .titan = 48})
                              .storage(9, Building::btTitanStorage, {.capacity = 50})
                              .build());
    EXPECT_EQ(base->getResource(rs::rtTitan), 48);
    // Storage 8 has room for only 2, so it takes 2 and the other 8 units split evenly, 4 to
    // storage 7 and 4 to storage 9. A plain third for each storage would have lost the part that
    // does not fit.
    ASSERT_TRUE(base->addResource(rs::rtTitan, 10));
    EXPECT_EQ(held(7, rs::rtTitan), 4);
    EXPECT_EQ(held(8, rs::rtTitan), 50);
    EXPECT_EQ(held(9, rs::rtTitan), 4);
    EXPECT_EQ(base->getResource(rs::rtTitan), 58);
    // The change reaches three storages but is announced once, for the whole call.
    EXPECT_EQ(calls(), "onChangeResourcesCount");
}

TEST_F(StarBaseResourcesTest, StorageArithmeticTable) {
    // Each row starts from 40 of 100 in storage 7 and 0 of 50 in storage 8, so 110 units are free.
    // Adding 500 therefore stops at 150 and still counts as a success, while spending is all or
    // nothing: -40 empties the base and -41 is refused.
    const struct {
        const char* name;
        int count;
        bool result;
        int total; // mResources afterwards
        double first, second;
    } cases[] = {
        {"more than the free space fills both", 500, true, 150, 100, 50},
        {"a remainder smaller than the storages goes where there is room", 3, true, 43, 42, 1},
        {"spending takes no storage below 0", -40, true, 0, 0, 0},
        {"spending more than held changes nothing", -41, false, 40, 40, 0},
        {"zero is refused", 0, false, 40, 40, 0},
        {"the lowest int is refused", INT_MIN, false, 40, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                                  .storage(7, Building::btTitanStorage, {.capacity = 100, .titan = 40})
                                  .storage(8, Building::btTitanStorage, {.capacity = 50})
                                  .build());
        EXPECT_EQ(base->addResource(rs::rtTitan, c.count), c.result);
        EXPECT_EQ(base->getResource(rs::rtTitan), c.total);
        // The base's total and the sum over the storages must agree after refused changes as well
        // as after accepted ones.
        EXPECT_EQ(held(7, rs::rtTitan) + held(8, rs::rtTitan), c.total);
        EXPECT_EQ(held(7, rs::rtTitan), c.first);
        EXPECT_EQ(held(8, rs::rtTitan), c.second);
        EXPECT_EQ(calls(), "onChangeResourcesCount"); // refused or not
        // Drops whatever asserts the row raised, so they do not run into the next row; this table
        // does not compare them.
        takeAsserts();
    }
}

TEST_F(StarBaseResourcesTest, WhoCountsAsAStorage) {
    StarBase* base =
        make(ProfileBuilder(pd::MODE_OWN)
                 .storage(1, Building::btHeadquarters, {.capacity = 100, .antimatter = 7, .amCapacity = 30})
                 .storage(2, Building::btAntimatterStorage, {.capacity = 500, .antimatter = 9})
                 .storage(3, Building::btTitanStorage, {.capacity = 70, .titan = 5, .level = 0})
                 .build());
    // Three rules meet in this profile. The headquarters holds both resources, with separate
    // capacities of 100 for titan and 30 for antimatter. The 9 units in the antimatter storage
    // stay out of the total. The level 0 titan storage adds neither its capacity of 70 nor its 5
    // units.
    EXPECT_EQ(base->getResourceCapacity(rs::rtAntimatter), 30); // the headquarters' own capacity
    EXPECT_EQ(base->getResource(rs::rtAntimatter), 7);          // the antimatter storage is none
    EXPECT_EQ(base->getResourceCapacity(rs::rtTitan), 100);     // level 0 is never listed
    EXPECT_EQ(base->getResource(rs::rtTitan), 0);
    EXPECT_EQ(base->getFreeSpaceForResource(rs::rtAntimatter), 23);
    // Types outside the range, below it or above it, read as 0 and raise one assert each, which is
    // why the list below holds the same text twice.
    EXPECT_EQ(base->getResourceCapacity(-1), 0);
    EXPECT_EQ(base->getResource(3), 0);
    EXPECT_EQ(takeAsserts(), (Asserts{"resourceType < numResourceTypes", "resourceType < numResourceTypes"}));
}

TEST_F(StarBaseResourcesTest, ModesThatRefuseResourceChanges) {
    // The result and the effect are separate here: developer mode returns true without an assert,
    // yet the total stays 0 in that mode just as in the refusing ones.
    const struct {
        pd::ModeType wire;
        bool result;
        Asserts asserts;
    } cases[] = {
        {pd::MODE_GUEST, false, {"canChange()"}},
        {pd::MODE_ATTACK, false, {"canChange()"}},
        {pd::MODE_REPLAY, false, {"canChange()"}},
        {pd::MODE_EDITOR, false, {"canChange()"}},
        {pd::MODE_DEVELOPER, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        StarBase* base = make(ProfileBuilder(c.wire)
                                  .modeRecords()
                                  .storage(7, Building::btTitanStorage, {.capacity = 100})
                                  .build());
        // Clears what loading raised, so the comparison at the end of the loop sees only the
        // asserts of addResource().
        takeAsserts();
        EXPECT_EQ(base->addResource(rs::rtTitan, 10), c.result);
        EXPECT_EQ(base->getResource(rs::rtTitan), 0);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

TEST_F(StarBaseResourcesTest, Crystals) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).crystals(5).build());
    // Spending 10 of 5 would leave -5, so the call is refused as a whole and the 5 crystals stay.
    EXPECT_FALSE(base->addCrystals(-10, "spend"));
    EXPECT_EQ(base->getCrystals(), 5);
    EXPECT_EQ(takeAsserts(), (Asserts{"newCrystals >= 0"}));
    EXPECT_TRUE(base->addCrystals(-5, "spend"));
    EXPECT_EQ(base->getCrystals(), 0);
    // A missing reason is reported by an assert but does not stop the change. The event then
    // carries "not specified" in its place. The count is 0 at this point, so adding INT_MAX just
    // fits.
    EXPECT_TRUE(base->addCrystals(INT_MAX, nullptr));
    EXPECT_FALSE(base->addCrystals(1, "more")); // beyond the int range
    EXPECT_EQ(base->getCrystals(), INT_MAX);
    EXPECT_EQ(takeAsserts(), (Asserts{"reason && strlen(reason) > 0", "newCrystals <= INT_MAX"}));
    // Only the two accepted changes raise an event; the refused -10 and the refused 1 leave no
    // trace in the calls.
    EXPECT_EQ(calls(), "onCrystalsChange -5 spend;onCrystalsChange 2147483647 not specified");
    EXPECT_FALSE(base->hasEnoughCrystals(-1));
    EXPECT_EQ(takeAsserts(), (Asserts{"count >= 0"}));
}

TEST_F(StarBaseResourcesTest, Experience) {
    // A rank costs 100 experience times its number, as the 500 at rank 5 further down shows. In
    // the first row 150 + 300 = 450 pays the 200 of rank 2 and leaves 250, which is short of the
    // 300 that rank 3 costs. Rank 0 costs nothing, so even adding 0 moves it to rank 1, and no
    // experience event follows because the amount did not change.
    const struct {
        int exp, rank, add;
        bool result;
        int newExp, newRank;
        std::string calls;
    } cases[] = {
        {150, 2, 300, true, 250, 3, "onRankChanged;onExpChanged"},
        {0, 0, 0, true, 0, 1, "onRankChanged"},
        {10, 1, 5, true, 15, 1, "onExpChanged"},
        {10, 1, -5, false, 10, 1, ""},
        {INT_MAX - 5, 1000000000, 10, false, INT_MAX - 5, 1000000000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.add);
        StarBase* base = make(ProfileBuilder(pd::MODE_OWN).exp(uint32_t(c.exp), uint32_t(c.rank)).build());
        EXPECT_EQ(base->addExp(c.add), c.result);
        EXPECT_EQ(base->getExp(), c.newExp);
        EXPECT_EQ(base->getRank(), c.newRank);
        EXPECT_EQ(calls(), c.calls);
        takeAsserts();
    }
    // Rank 5 needs 500 and the three gains add up to 63, so no rank-up resets the experience and
    // the difference before and after is the pure gain. The gains match the whole part of the
    // square root of the seconds: 60 for 3600 and 3 for 10.
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).exp(0, 5).build());
    for (const auto& [seconds, gain] : {std::pair{3600, 60}, {10, 3}, {0, 0}}) {
        const int before = base->getExp();
        EXPECT_EQ(base->addExpForTime(seconds), seconds > 0);
        EXPECT_EQ(base->getExp() - before, gain);
    }
    EXPECT_EQ(base->getExpForRankUp(), 500);
}

TEST_F(StarBaseResourcesTest, DeveloperBaseAcceptsAndChangesNothing) {
    StarBase* base = make(ProfileBuilder(pd::MODE_DEVELOPER).crystals(5).build());
    // Developer mode reports success and claims to have enough crystals for any price tried here,
    // yet the 5 crystals from the profile stay untouched. Buying a resource is the exception and
    // is turned down.
    EXPECT_TRUE(base->addCrystals(100, "x"));
    EXPECT_TRUE(base->addExp(100));
    EXPECT_TRUE(base->hasEnoughCrystals(1000));
    EXPECT_FALSE(base->canBuyResource(rs::rtAntimatter, 1));
    EXPECT_EQ(base->getCrystals(), 5);
}

TEST_F(StarBaseResourcesTest, BuyingResources) {
    // One unit of antimatter costs 2 crystals, so 10 units take 20 of the 100. The two refusals
    // for size differ in the check that stops them: 31 units cost 62, which is affordable, and
    // fail on the 30 free places; 51 units cost 102 and already fail on the price.
    const struct {
        const char* name;
        int type, count;
        bool result;
        int crystals, amount;
        std::string actions;
        Asserts asserts;
    } cases[] = {
        {"antimatter at its rate",
         rs::rtAntimatter,
         10,
         true,
         80,
         10,
         "resource_buy_v2(resource_type=4,resource_count=10,crystals_count=20)",
         {}},
        {"more than the free space is refused before paying",
         rs::rtAntimatter,
         31,
         false,
         100,
         0,
         "",
         {"getFreeSpaceForResource(resourceType) >= count"}},
        {"more than the crystals", rs::rtAntimatter, 51, false, 100, 0, "", {"can"}},
        {"a type below 0", -1, 10, false, 100, 0, "", {"can"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                                  .crystals(100)
                                  .storage(1, Building::btHeadquarters, {.capacity = 100, .amCapacity = 30})
                                  .build());
        EXPECT_EQ(base->buyResource(c.type, c.count), c.result);
        EXPECT_EQ(base->getCrystals(), c.crystals);
        EXPECT_EQ(base->getResource(rs::rtAntimatter), c.amount);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(takeAsserts(), c.asserts);
        // Buying by type and count leaves both event mission counters at 0, even when it succeeds.
        // Buying a shop item does move counter 5, as the shop test below shows.
        EXPECT_EQ(base->getEventMissions()->getProgress(5) + base->getEventMissions()->getProgress(6), 0);
    }
}

TEST_F(StarBaseResourcesTest, BuyingCrystalsSendsTheAction) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).crystals(1).build());
    EXPECT_TRUE(base->buyCrystals(50, "t-1", "pack"));
    EXPECT_EQ(base->getCrystals(), 51);
    EXPECT_EQ(actions(), "buy_crystals(count=50,transaction_id=t-1,purchase_key=pack)");
    EXPECT_FALSE(base->buyCrystals(0, "t-2", "pack"));
    EXPECT_EQ(takeAsserts(), (Asserts{"crystals > 0 && transactionId && purchaseItem"}));
    // A credit past the largest count is refused, and nothing is sent for it.
    mRecorder.clear();
    // Adding INT_MAX to the 51 crystals held would pass the int range. The recorder was cleared
    // just before, so an empty action list proves that this call sent nothing.
    EXPECT_FALSE(base->buyCrystals(INT_MAX, "t-3", "pack"));
    EXPECT_EQ(base->getCrystals(), 51);
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(takeAsserts(), (Asserts{"the bought crystals can be added"}));
}

TEST_F(StarBaseResourcesTest, ShopItemsFillAShareOfTheCapacityWithinTheFreeSpace) {
    // Each item's size is a percentage of the titan capacity, here 400, and the result is cut to
    // the free 50. A quarter would be 100 and the whole 400, so both items end up offering 50. An
    // item without a size gives -1.
    const plist::Elem shop = install(rs::kResourcePackShopConfig);
    const plist::Elem quarter = shop.addDict("quarter");
    quarter.addString("resource", "titan");
    quarter.addInt("size", 25);
    const plist::Elem whole = shop.addDict("whole");
    whole.addString("resource", "titan");
    whole.addInt("size", 100);
    shop.addDict("sizeless").addString("resource", "titan");
    crystalsSteps();
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                              .crystals(1000)
                              .storage(7, Building::btTitanStorage, {.capacity = 400, .titan = 350})
                              .build());
    EXPECT_EQ(base->getShopItemResourceCount("quarter"), 50); // a quarter of 400, within the 50 free
    EXPECT_EQ(base->getShopItemResourceCount("whole"), 50);
    EXPECT_EQ(base->getShopItemResourceCount("sizeless"), -1);
    takeAsserts();
    EXPECT_EQ(base->getShopItemCrystalCost("quarter"), 2);
    // This overload takes the item's name and works out type, count and price itself. It pays 2 of
    // the 1000 crystals and fills the storage from 350 to 400.
    EXPECT_TRUE(base->buyResource("quarter"));
    EXPECT_EQ(base->getResource(rs::rtTitan), 400);
    EXPECT_EQ(base->getCrystals(), 998);
    EXPECT_EQ(base->getEventMissions()->getProgress(5), 50);
    EXPECT_EQ(actions(), "resource_buy_v2(resource_type=1,resource_count=50,crystals_count=2)");
    // The order of the calls is part of the check: the payment is announced before the stored
    // amount.
    EXPECT_EQ(calls(), "onCrystalsChange -2 buy titan;onChangeResourcesCount");
}

// A handler of the purchase that releases the base ends it: nothing more is stored or sent.
TEST_F(StarBaseResourcesTest, APurchaseStopsWhereAHandlerReleasedTheBase) {
    // The two events mark the two points where a handler can run during a purchase, after paying
    // and after storing. A release at either point must make the call return false and send no
    // action.
    for (const char* event : {"onCrystalsChange", "onChangeResourcesCount"}) {
        SCOPED_TRACE(event);
        make(ProfileBuilder(pd::MODE_OWN)
                 .crystals(100)
                 .storage(1, Building::btHeadquarters, {.capacity = 100, .amCapacity = 30})
                 .build());
        StarBase* base = releaseOn(event);
        mRecorder.clear();
        // The handler has released the base by the time this call returns, so the pointer must not
        // be used again. The checks below go through the profile and the recorder instead.
        EXPECT_FALSE(base->buyResource(rs::rtAntimatter, 10));
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(actions(), "");
        // Replaces the releasing handler with an empty one before the next round builds its base.
        hookOn(event, [] {});
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(StarBaseResourcesTest, CrystalsGoBackWhenStoringFailsAfterPaying) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                              .crystals(100)
                              .storage(1, Building::btHeadquarters, {.capacity = 100, .amCapacity = 30})
                              .build());
    // The script's answer to the payment (raised at once: no call holds it) takes the only storage
    // away: level 0 is never listed, nothing is stored and the price goes back.
    hookOn("onCrystalsChange", [&] { base->getBuildingByUID(1)->setLevel(0); });
    EXPECT_FALSE(base->buyResource(rs::rtAntimatter, 10));
    // The price of 20 was taken and returned, so the count is back at 100. Both changes raise an
    // event with the same reason, and no action is sent.
    EXPECT_EQ(base->getCrystals(), 100);
    EXPECT_EQ(base->getResource(rs::rtAntimatter), 0);
    // Building 1 can still be found by its uid at level 0, so its own storage can be read to show
    // that nothing was left in it.
    EXPECT_EQ(held(1, rs::rtAntimatter), 0);
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(calls(), "onCrystalsChange -20 buy resource;onCrystalsChange 20 buy resource");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

} // namespace star_base_resources_test
