#include "sources/gameapi/profile/profile.h"

#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace profile_purchase_test {

namespace profile = gameAPI::profile;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;

// Gives the tests both ends of a purchase: finish() plays the store's result and sentActions()
// reads what reached the server.
class ProfilePurchaseTest : public test::ProfileServerFixture {
protected:
    // The own base, current, with a handler that records its purchase callbacks in `calls`.
    gameAPI::StarBase* own(uint32_t crystals = 10) {
        // The handler can be attached only to a finished base, so callbacks raised while the base
        // loads are not in `calls`.
        gameAPI::StarBase* base = loadOwn(test::ProfileBuilder(pd::MODE_OWN).crystals(crystals).build());
        // A gtest ASSERT cannot be used in a function that returns a value, so null goes back and
        // the caller's ASSERT_NE ends the test.
        if (!base) return nullptr;
        attachRecordingHandler(base);
        return base;
    }
    // The event carries a pointer to a local, which is valid only until send() returns.
    static void finish(const char* item, int result, const char* transaction = "t-1") {
        purchase::PurchaseFinishInfo info;
        info.result = result;
        info.item.assignTruncated(item);
        info.transactionId = transaction;
        event::send(EVENT_PURCHASE_FINISHED, &info);
    }
    // The actions the stand-in received in apply_actions requests, decoded.
    Texts sentActions() {
        Texts out;
        // One request may carry several "action" parameters, and each gives one text in the order
        // of arrival. Requests without one, such as entering a base, add nothing, so the result
        // does not depend on them.
        for (const auto& request : server().requests())
            for (const auto& [key, value] : request.params)
                if (key == "action") out.push_back(test::describeAction(value));
        return out;
    }
};

TEST_F(ProfilePurchaseTest, ProductNamesAndValues) {
    const struct {
        int item;
        const char* name;
    } cases[] = {{0, "crys500"},  {11, "advisor_premium"}, {14, "special_offer_2_starter_pack"},
                 {25, "advisor"}, {27, "advisor_high"},    {33, "dblCrys100"}};
    // Both directions are checked, since the name is what the store reports and the index is what
    // startPurchase() takes.
    for (const auto& c : cases) {
        EXPECT_STREQ(profile::getPurchaseItemName(c.item), c.name);
        EXPECT_EQ(profile::getPurchaseItemByName(c.name), c.item);
    }
    // 34 follows the highest index of the table above and is already out of range. A failed lookup
    // by index gives an empty name, one by name gives numPurchaseItems, so callers must compare
    // with that and not with -1.
    EXPECT_STREQ(profile::getPurchaseItemName(34), "");
    EXPECT_STREQ(profile::getPurchaseItemName(-1), "");
    EXPECT_EQ(profile::getPurchaseItemByName("crys501"), profile::numPurchaseItems);
    EXPECT_EQ(profile::getPurchaseItemByName(nullptr), profile::numPurchaseItems);
    // Four lookups fail but three asserts are raised, so one of them is refused quietly. Taking
    // the list here also keeps it out of the comparison below.
    EXPECT_EQ(takeAsserts().size(), 3u);
    EXPECT_FALSE(profile::startPurchase(34));
    EXPECT_FALSE(profile::startPurchase(-1));
    EXPECT_FALSE(profile::startPurchase(0)); // no own base
    EXPECT_FALSE(profile::startPurchaseByName("nothing"));
    // Four refusals leave three texts, in call order: 34, -1, then 0 for want of an own base. The
    // unknown name returns false without an assert.
    EXPECT_EQ(takeAsserts(), (Texts{"item < numPurchaseItems", "item < numPurchaseItems",
                                    "gStarBase && gStarBase->getMode() == StarBase::modeOwn"}));
    EXPECT_FALSE(profile::hasSyncActions());
}

// The rows share one base, so their order matters and the crystals column is a running balance: 10
// + 1200 = 1210 after the first row, and no later row changes it.
TEST_F(ProfilePurchaseTest, APurchaseIsCreditedAndReachesTheServer) {
    gameAPI::StarBase* base = own(10);
    ASSERT_NE(base, nullptr);
    // Forgets the requests made while the base was loaded, so that the count and the actions at
    // the end belong to the purchases.
    server().reset();
    const struct {
        const char* item;
        int result;
        int crystals;      // after the result
        const char* calls; // of the handler
        Texts asserts;     // raised
    } cases[] = {
        {"crys1200",
         purchase::PurchaseFinishInfo::rPurchased,
         1210,
         "onCrystalsChange 1200;onPurchaseSuccess crys1200",
         {"!defPriceStr.empty() && defPriceStr[0] == '$'"}},
        {"crys500", purchase::PurchaseFinishInfo::rRestored, 1210, "", {}},
        {"crys500", purchase::PurchaseFinishInfo::rFailed, 1210, "onPurchaseFailed crys500", {}},
        {"dblCrys500",
         purchase::PurchaseFinishInfo::rPurchased,
         1210,
         "onPurchaseFailed dblCrys500", // no offer sells it: nothing credited
         {"!defPriceStr.empty() && defPriceStr[0] == '$'", "!\"Unknown purchased game item!\""}},
        {"special_offer_2_starter_pack",
         purchase::PurchaseFinishInfo::rPurchased,
         1210,
         "onPurchaseSuccess special_offer_2_starter_pack",
         {"!defPriceStr.empty() && defPriceStr[0] == '$'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // A fresh table for every row; otherwise the callbacks of earlier rows would be joined
        // into the text compared below.
        ASSERT_TRUE(run("calls = {}"));
        finish(c.item, c.result);
        EXPECT_EQ(base->getCrystals(), c.crystals);
        // The joined text also fixes the order: the change of crystals is reported before the
        // success.
        EXPECT_EQ(eval("table.concat(calls, ';')"), c.calls);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    ASSERT_TRUE(pumpRequests(1));
    // Of the five results just the bought crys1200 leads to an action. The id t-1 is the default
    // of finish().
    EXPECT_EQ(sentActions(), Texts{"buy_crystals(count=1200,transaction_id=t-1,purchase_key=crys1200)"});
}

TEST_F(ProfilePurchaseTest, ACreditedAdvisorIsActivatedAndReported) {
    plist::Elem advisor = install(config::getIndexByName("advisor_premium"));
    // This is the time a purchase adds. The 30d of time_for_extend further down is a different
    // value and must not show up in the time left.
    advisor.addString("buy_extend_time", "2d");
    plist::Elem level = advisor.addDict("level_2");
    for (const char* key : {"decrease_upgrade_time_coeff", "mining_ratio", "units_build_time_speedup_percent",
                            "loot_increase_coeff"})
        level.addFloat(key, 0.5f);
    level.addBool("exchange_resources", false);
    level.addString("time_for_extend", "30d");
    level.addInt("daily_crystals", 5);
    level.addInt("daily_antimatter", 6);
    gameAPI::StarBase* base = own();
    ASSERT_NE(base, nullptr);
    server().reset();
    ASSERT_TRUE(run("calls = {}"));
    // Read before the purchase, so the check below holds for any number of drones the profile
    // starts with.
    const int drones = base->getDrones()->getAdditionalDronesCount();
    finish("advisor_chief", purchase::PurchaseFinishInfo::rPurchased, "t-adv");
    gameAPI::PremiumAdvisor* premium = base->getPremiumAdvisor();
    EXPECT_TRUE(premium->isActive());
    EXPECT_EQ(premium->getLevel(), gameAPI::PremiumAdvisor::alLevel2);
    // The 2d of buy_extend_time in seconds: 2 * 86400 = 172800.
    EXPECT_EQ(premium->getAdvisorTimeLeft(), 2 * 86400);
    EXPECT_EQ(base->getDrones()->getAdditionalDronesCount(), drones + 1);
    // A position of 0 means that the text starts with these two calls; whatever follows them is
    // left open.
    EXPECT_EQ(eval("table.concat(calls, ';')").find("onHireAdvisor 0;onHireAdvisor 0"), 0u);
    takeAsserts(); // the store's price check of the test product
    ASSERT_TRUE(pumpRequests(1));
    EXPECT_EQ(sentActions(),
              Texts{"buy_premium_adviser(subscription_transaction=t-adv,purchase_key=advisor_chief)"});
}

// "advisor_premium" hires the first level or prolongs the advisor that runs;
// "advisor_premium_extend" prolongs it, and with none running fails and says so.
TEST_F(ProfilePurchaseTest, ThePremiumProductsCreditTheAdvisorOrFail) {
    install(config::getIndexByName("advisor_premium")).addString("buy_extend_time", "2d");
    gameAPI::StarBase* base = own();
    ASSERT_NE(base, nullptr);
    server().reset();
    gameAPI::PremiumAdvisor* premium = base->getPremiumAdvisor();
    const struct {
        const char* item;
        const char* transaction;
        bool active;
        // Time adds up over the rows, as all of them use one base: 0 after the refused extension,
        // then 2, 4 and 6 days.
        int timeLeft;
        const char* lastCall;
        bool refused; // reported
    } cases[] = {
        {"advisor_premium_extend", "t-0", false, 0, "onPurchaseFailed advisor_premium_extend", true},
        {"advisor_premium", "t-1", true, 2 * 86400, "onPurchaseSuccess advisor_premium", false},
        {"advisor_premium_extend", "t-2", true, 4 * 86400, "onPurchaseSuccess advisor_premium_extend", false},
        {"advisor_premium", "t-3", true, 6 * 86400, "onPurchaseSuccess advisor_premium", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transaction);
        ASSERT_TRUE(run("calls = {}"));
        finish(c.item, purchase::PurchaseFinishInfo::rPurchased, c.transaction);
        EXPECT_EQ(premium->isActive(), c.active);
        EXPECT_EQ(premium->getAdvisorTimeLeft(), c.timeLeft);
        // In Lua, calls[#calls] is the last entry, so callbacks before the final verdict are not
        // compared.
        const std::string calls = eval("calls[#calls]");
        EXPECT_EQ(calls, c.lastCall);
        const Texts asserts = takeAsserts();
        // Counts one text instead of comparing the whole list, so other asserts raised by a
        // purchase do not matter here.
        EXPECT_EQ(std::count(asserts.begin(), asserts.end(), "no premium advisor runs to extend"),
                  c.refused ? 1 : 0);
    }
    EXPECT_EQ(premium->getLevel(), gameAPI::PremiumAdvisor::alLevel1);
    // Four purchases but three requests, because the refused t-0 sends nothing.
    ASSERT_TRUE(pumpRequests(3));
    // The same product, advisor_premium, is sent as a buy for t-1 and as an extension for t-3: the
    // action depends on whether an advisor runs, not on the product.
    EXPECT_EQ(
        sentActions(),
        (Texts{"buy_premium_adviser(subscription_transaction=t-1,purchase_key=advisor_premium)",
               "extend_premium_adviser(subscription_transaction=t-2,purchase_key=advisor_premium_extend)",
               "extend_premium_adviser(subscription_transaction=t-3,purchase_key=advisor_premium)"}));
}

TEST_F(ProfilePurchaseTest, APurchaseWithoutOwnBaseWaitsForTheNextOneAcrossARestart) {
    finish("crys500", purchase::PurchaseFinishInfo::rPurchased, "t-early");
    finish("crys2500", purchase::PurchaseFinishInfo::rFailed, "t-failed"); // nothing to credit
    // Plays a restart while t-early is still uncredited, so the purchase has to outlive the
    // module's memory.
    profile::shutdown();
    profile::init();
    gameAPI::StarBase* base = own(10);
    ASSERT_NE(base, nullptr);
    // 10 from the profile plus the 500 held back. The credit is already there when loading ends,
    // without a new event.
    EXPECT_EQ(base->getCrystals(), 510);
    // There was no reset since the start, so the count also covers a request that carries no
    // action.
    ASSERT_TRUE(pumpRequests(2));
    EXPECT_EQ(sentActions(), Texts{"buy_crystals(count=500,transaction_id=t-early,purchase_key=crys500)"});
    // Credited once: the next own base gets nothing more.
    server().reset();
    base = own(10);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getCrystals(), 10);
    takeAsserts();
}

TEST_F(ProfilePurchaseTest, AStartedPurchaseTellsTheScripts) {
    gameAPI::StarBase* base = own();
    ASSERT_NE(base, nullptr);
    profile::startPurchase(0); // the store's answer is the purchase service's business
    // Item 0 is crys500. The scripts get the product name instead of the index, and get it before
    // startPurchase() returns.
    EXPECT_EQ(eval("table.concat(calls, ';')"), "onPurchaseStart crys500");
}

} // namespace profile_purchase_test
