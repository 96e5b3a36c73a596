/*
 * Installs a shop campaign in the config, builds a star base so that the shop loads it, and checks
 * the items, times and credited packs that follow. The order matters: installCampaign has to come
 * before own() or the StarBase constructor, because the item list is filled while a base is being
 * built. The shop is read through free functions with no base argument, so they answer for
 * whatever the latest base loaded. A store purchase goes from storeFinished to the base's crystals
 * and on to the server as an action, while debugPurchase waits for the server's answer before it
 * credits. Raised asserts collect until takeAsserts() reads them.
 */
#include "sources/gameapi/logic/specialoffers/special_offers_shop.h"

#include "native/common/config.h"
#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/logic/specialoffers/offers_fixture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace special_offers_shop_test {

namespace shop = gameAPI::special_offers_shop;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;

class ShopOffersTest : public test::OffersFixture {
protected:
    // A campaign of [start, finish] with the offers "crys500" and "crys2500", listed for this build
    // (and a default list that must not be used).
    void installCampaign(int64_t start, int64_t finish) {
        // Loops call this once per case and still count two items, so installing the section again
        // has to replace it, not append to it.
        plist::Elem root = install(config::getIndexByName("shop_offers"));
        // The cast keeps the low 32 bits: a time of 2147483648 is stored as the int -2147483648,
        // and the loader must read it back as unsigned.
        root.addInt("start_timestamp", int(start));
        root.addInt("finish_timestamp", int(finish));
        plist::Elem visual = root.addDict("visual");
        plist::Elem build = visual.addArray("win32");
        plist::Elem first = build.addDict(nullptr);
        first.addString("offer", "crys500");
        first.addInt("old_crystals", 400);
        first.addBool("best_value", true);
        // An entry whose name is not in the "offers" dictionary is left out. Three entries are
        // listed, two are loaded, and crys2500 therefore ends up at index 1, not 2.
        build.addDict(nullptr).addString("offer", "missing");
        plist::Elem second = build.addDict(nullptr);
        second.addString("offer", "crys2500");
        second.addInt("crystals_index", 3);
        // This list has one entry against two usable ones above, so loading it by mistake shows up
        // as a wrong item count.
        visual.addArray("default").addDict(nullptr).addString("offer", "crys2500");
        plist::Elem offers = root.addDict("offers");
        plist::Elem small = offers.addDict("crys500");
        small.addInt("crystals", 700);
        // The counts of the card entries are added up: 2 + 3 gives the 5 that mHeroCards holds.
        plist::Elem cards = small.addArray("hero_cards");
        cards.addDict(nullptr).addInt("count", 2);
        cards.addDict(nullptr).addInt("count", 3);
        plist::Elem modules = small.addArray("modules");
        plist::Elem module = modules.addDict(nullptr);
        module.addString("module_type_group", "towers");
        module.addInt("count", 2);
        // A module entry with a count of 0 is dropped, so getModulesNum() is 1 and index 1 is
        // already out of range.
        plist::Elem none = modules.addDict(nullptr);
        none.addString("module_type_group", "units");
        none.addInt("count", 0);
        plist::Elem artifacts = small.addDict("artifacts");
        artifacts.addInt("shield", 1);
        // As with modules, an artifact with a count of 0 does not become an entry; "shield" is the
        // one left.
        artifacts.addInt("sword", 0);
        offers.addDict("crys2500").addInt("crystals", 3000);
    }
};

TEST_F(ShopOffersTest, CampaignItemsFromTheBuildsList) {
    installCampaign(kServerNow - 10, kServerNow + 100);
    ASSERT_NE(own(test::ProfileBuilder(pd::MODE_OWN).build()), nullptr);
    ASSERT_TRUE(shop::isActive());
    EXPECT_EQ(shop::getRemainTime(), 100);
    ASSERT_EQ(shop::getItemsNum(), 2);
    const shop::Item& small = shop::getItem(0);
    EXPECT_EQ(small.name, "crys500");
    EXPECT_EQ(small.mCrystals, 700);
    EXPECT_EQ(small.mHeroCards, 5);
    EXPECT_EQ(small.getModulesNum(), 1);
    EXPECT_STREQ(small.getModuleType(0), "towers");
    EXPECT_EQ(small.getModuleAmount(0), 2);
    EXPECT_EQ(small.getArtifactsNum(), 1);
    EXPECT_STREQ(small.getArtifactType(0), "shield");
    EXPECT_EQ(small.mOldCrystals, 400);
    EXPECT_TRUE(small.mBestValue);
    EXPECT_EQ(shop::getItem(1).mCrystalsIndex, 3);
    // Index 2 is one past the end. The read raises an assert and yields an item with an empty
    // name, so callers still get a reference they can read.
    EXPECT_EQ(shop::getItem(2).name, "");
    EXPECT_EQ(small.getModuleAmount(1), 0);
    // One assert for each of the two reads out of range above, in the order they were made.
    EXPECT_EQ(takeAsserts(), (Texts{"itemIndex < (uint)gItems.size()", "index < (uint)modules.size()"}));
    // One second beyond the finish: 100 - 101 = -1. The C++ call returns that negative number, and
    // the script helper below turns it into 0.
    advance(101);
    EXPECT_EQ(shop::getRemainTime(), -1);
    EXPECT_FALSE(shop::isActive());
    // Scripts read an unsigned count of seconds: a finished campaign has none left.
    EXPECT_EQ(eval("SpecialOffersShopHelper:getRemainTime()"), "0");
}

TEST_F(ShopOffersTest, CampaignTimesKeepTheConfigsWhole32Bits) {
    // The config's integers have 32 bits: times from 2^31 up arrive as their bits.
    const int64_t top = INT32_MAX;
    // Taken as signed, a finish of top + 1 would lie far in the past and the campaign would not
    // load. The last case starts in the future: it is inactive and has no items, yet its remaining
    // time still counts to its finish. That campaign stays loaded for the script check after the
    // loop.
    const struct {
        int64_t start, finish;
        bool active;
    } cases[] = {
        {kServerNow - 10, top, true},
        {kServerNow - 10, top + 1, true},
        {kServerNow - 10, UINT32_MAX, true},
        {top + 1, UINT32_MAX, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finish);
        installCampaign(c.start, c.finish);
        ASSERT_NE(own(test::ProfileBuilder(pd::MODE_OWN).build()), nullptr);
        EXPECT_EQ(shop::isActive(), c.active);
        EXPECT_EQ(shop::getItemsNum(), c.active ? 2 : 0);
        EXPECT_EQ(shop::getRemainTime(), c.finish - kServerNow);
    }
    // The scripts read the remaining time whole.
    EXPECT_TRUE(run("assert(SpecialOffersShopHelper:getRemainTime() == " +
                    std::to_string(int64_t(UINT32_MAX) - kServerNow) + ")"))
        << mLastError;
}

TEST_F(ShopOffersTest, WindowAndMode) {
    // The window includes its start and excludes its finish: starting this second loads both
    // items, finishing this second loads none. The guest case has a window that is open now, so
    // only the mode keeps its list empty.
    const struct {
        const char* name;
        pd::ModeType mode;
        int64_t start, finish;
        int items;
    } cases[] = {
        {"finish is now: nothing loaded", pd::MODE_OWN, kServerNow - 10, kServerNow, 0},
        {"starts now", pd::MODE_OWN, kServerNow, kServerNow + 10, 2},
        {"not yet", pd::MODE_OWN, kServerNow + 1, kServerNow + 10, 0},
        {"guest base", pd::MODE_GUEST, kServerNow - 10, kServerNow + 10, 0},
    };
    for (const auto& c : cases) {
        installCampaign(c.start, c.finish);
        pd::ProfileData profile = test::ProfileBuilder(c.mode).build();
        // The constructor alone triggers the load, so no owner registration through own() is
        // needed. The profile is declared first and so outlives the base that was given its
        // address.
        const gameAPI::StarBasePtr base(new StarBase(&profile));
        EXPECT_EQ(shop::getItemsNum(), c.items) << c.name;
    }
    takeAsserts();
}

TEST_F(ShopOffersTest, BoughtPacksDuringTheCampaign) {
    installCampaign(kServerNow - 10, kServerNow + 100);
    StarBase* base = own(test::ProfileBuilder(pd::MODE_OWN).crystals(0).build());
    ASSERT_NE(base, nullptr);
    // The totals build on each other, as both purchases credit the same base: 0 + 700 = 700, then
    // 700 + 1200 = 1900.
    const struct {
        const char* product;
        int crystals; // after the purchase
        const char* action;
    } cases[] = {
        {"crys500", 700, "buy_crystals(count=700,transaction_id=t-1,purchase_key=crys500)"},
        // No campaign item of that pack: the standard pack is credited.
        {"crys1200", 1900, "buy_crystals(count=1200,transaction_id=t-1,purchase_key=crys1200)"},
    };
    // Filled across the loop because sentActions() is read once at the end and must list both
    // purchases in order.
    Texts expected;
    for (const auto& c : cases) {
        storeFinished(c.product, true);
        EXPECT_EQ(base->getCrystals(), c.crystals) << c.product;
        expected.push_back(c.action);
    }
    EXPECT_EQ(base->getMiniBoosts()->getNumBoosts(), 0);      // packs of crystals only
    EXPECT_TRUE(base->getInventory()->isRequestInProgress()); // the bought modules are fetched
    EXPECT_EQ(sentActions(), expected);
    takeAsserts();
}

// The credit's handler releases the base, which clears the campaign: the pack still reaches the
// server under its own name, once, and no modules are fetched for the released base.
TEST_F(ShopOffersTest, APackWhoseCreditHandlerReleasesTheBaseIsSentOnce) {
    installCampaign(kServerNow - 10, kServerNow + 100);
    ASSERT_NE(own(test::ProfileBuilder(pd::MODE_OWN).crystals(0).build()), nullptr);
    lua_register(luaKiv::getLuaState(), "releaseBase", [](lua_State*) {
        gameAPI::profile::releaseStarBase();
        return 0;
    });
    ASSERT_TRUE(run("handler.onCrystalsChange = function() releaseBase() end"));
    storeFinished("crys500", true);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    // The count is the campaign's 700, so it was taken from the item before the release cleared
    // the list.
    EXPECT_EQ(sentActions(), Texts{"buy_crystals(count=700,transaction_id=t-1,purchase_key=crys500)"});
    // The credit's handler hears of it once the purchase's receivers are through: the pack's
    // modules were asked for by the base that was credited, once.
    size_t fetches = 0;
    // The comparison adds 1 for a path that contains the name and 0 for any other.
    for (const test::GameRequest& request : server().requests())
        fetches += request.path.find("player_modules") != std::string::npos;
    EXPECT_EQ(fetches, 1u);
    takeAsserts();
}

TEST_F(ShopOffersTest, DebugPurchaseDeliversOnlyWhatTheServerGranted) {
    installCampaign(kServerNow - 10, kServerNow + 100);
    StarBase* base = own(test::ProfileBuilder(pd::MODE_OWN).crystals(0).build());
    ASSERT_NE(base, nullptr);
    // The delay keeps the first purchase open long enough for the second call to be turned down
    // and for the balance to be seen still at 0.
    server().setHandler("/proto_gs_api/star_base/owner/add_shop_offer",
                        [](const test::GameRequest&) { return test::GameAnswer::served().after(100); });
    ASSERT_TRUE(shop::debugPurchase("crys500"));
    EXPECT_FALSE(shop::debugPurchase("crys2500")); // one at a time
    EXPECT_EQ(base->getCrystals(), 0);
    ASSERT_TRUE(pumpUntil([&] { return base->getCrystals() == 700; }));
    EXPECT_EQ(server().requests().front().path, "/proto_gs_api/star_base/owner/add_shop_offer");
    EXPECT_EQ(server().requests().front().param("purchase_key"), "crys500");

    server().setHandler("/proto_gs_api/star_base/owner/add_shop_offer",
                        [](const test::GameRequest&) { return test::GameAnswer::refused(500, "ERR", "no"); });
    ASSERT_TRUE(shop::debugPurchase("crys2500"));
    // debugPurchase returns false while an earlier one runs, so its first true tells that the
    // refused request is over. That successful call starts one more purchase, which the same
    // handler refuses, and the balance stays at 700.
    ASSERT_TRUE(pumpUntil([] { return shop::debugPurchase("crys2500"); })); // the first one has ended
    EXPECT_EQ(base->getCrystals(), 700);
    takeAsserts();
}

TEST_F(ShopOffersTest, ScriptsListTheCampaign) {
    installCampaign(kServerNow - 10, kServerNow + 100);
    ASSERT_NE(own(test::ProfileBuilder(pd::MODE_OWN).build()), nullptr);
    const std::string script =
        test::luaScriptFile("tests/sources/gameapi/logic/specialoffers/lua/shop_offers.lua");
    // An empty script would run without error and prove nothing, so a file that could not be read
    // has to stop the test here.
    ASSERT_FALSE(script.empty());
    EXPECT_TRUE(run(script)) << mLastError;
    // The script itself reads two item indexes beyond the list; changing those reads means
    // changing this expectation.
    EXPECT_EQ(takeAsserts(), (Texts{"itemIndex < (uint)gItems.size()", "itemIndex < (uint)gItems.size()"}));
}

} // namespace special_offers_shop_test
