// The purchase catalogue: items and products from the purchases config, the cache file, and the
// store's product information through the fake store.
#include "tests/native/common/purchase_harness.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace purchase_test {
namespace {

using PurchaseCatalogueTest = PurchaseFixture;

std::vector<std::string> itemNames() {
    std::vector<std::string> out;
    for (int i = 0; i < purchase::getNumItems(); ++i)
        out.emplace_back(purchase::getItemName(i));
    return out;
}

std::vector<std::string> productIds() {
    std::vector<std::string> out;
    for (int i = 0; i < purchase::getNumProducts(); ++i)
        out.emplace_back(purchase::getProductAt(i)->productId.c_str());
    return out;
}

TEST_F(PurchaseCatalogueTest, CatalogueTakesEnabledItemsWithProducts) {
    startService();
    test::LogCapture log;
    setItems({
        {.name = "a_off", .win32Product = "p.off", .disabled = true},
        {.name = "b_win_off", .win32Product = "p.winoff", .win32Disabled = true},
        {.name = "c_none"},
        {.name = "d_both",
         .win32Product = "p.win",
         .defaultProduct = "p.def",
         .title = "Both",
         .price = "$1"},
        {.name = "e_default", .defaultProduct = "p.shared", .consumable = true},
        {.name = "f_same", .win32Product = "p.shared", .subscription = true},
    });
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"d_both", "e_default", "f_same"}));
    EXPECT_TRUE(log.contains("Invalid product name for item 'c_none' in config! Skip item!"));
    EXPECT_EQ(productIds(), (std::vector<std::string>{"p.win", "p.shared"}));
    EXPECT_STREQ(purchase::getItemInfo("d_both")->productId.c_str(), "p.win");
    EXPECT_STREQ(purchase::getItemTitle("d_both"), "Both");
    EXPECT_STREQ(purchase::getItemPrice("d_both"), "$1");
    // Shared product: the later item's flags hold.
    const purchase::ProductInfo* shared = purchase::findProductInfo("p.shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->isConsumable);
    EXPECT_TRUE(shared->isSubscription);
    EXPECT_STREQ(purchase::findItemByProductId("p.shared")->name.c_str(), "e_default");
}

TEST_F(PurchaseCatalogueTest, QueriesOfUnknownNamesLogAndGiveEmptyResults) {
    startService();
    setItems({{.name = "gems", .win32Product = "p.gems", .price = "$0.99"}});
    test::LogCapture log;
    EXPECT_EQ(purchase::getItemInfo(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Couldn't item info by name! Name is invalid!"));
    EXPECT_EQ(purchase::getItemInfo("nope"), nullptr);
    EXPECT_TRUE(log.contains("Item info with name 'nope' not found!"));
    EXPECT_STREQ(purchase::getItemName(1), "");
    EXPECT_TRUE(log.contains("Couldn't get purcase item name by index. Index is invalid: '1'"));
    EXPECT_EQ(purchase::findItemByProductId("p.none"), nullptr);
    EXPECT_TRUE(log.contains("Couldn't find item by productId 'p.none'!"));
    EXPECT_STREQ(purchase::getItemTitle("nope"), "");
    EXPECT_FALSE(purchase::isItemPurchased("nope"));
    EXPECT_STREQ(purchase::getItemDefPrice("gems"), "$0.99");
    EXPECT_STREQ(purchase::getItemDefPrice("nope"), "");
    EXPECT_FALSE(purchase::getItemCustomInfo("gems").isValid());
}

TEST_F(PurchaseCatalogueTest, CustomInfoComesFromTheConfig) {
    startService();
    plist::Element* root = purchasesConfig({{.name = "gems", .win32Product = "p.gems"}});
    plist::Elem(root).getElement("items").getElement("gems").addDict("custom").addInt("amount", 500);
    ASSERT_TRUE(config::set(purchase::kPurchasesConfig, root, ""));
    event::send(EVENT_CONFIGS_UPDATED, nullptr); // no mask: every config counts as updated
    EXPECT_EQ(purchase::getItemCustomInfo("gems").getElement("amount").getInt(0), 500);
}

TEST_F(PurchaseCatalogueTest, ConfigEventsWithoutThePurchasesBitLeaveTheCatalogue) {
    startService();
    setItems({{.name = "gems", .win32Product = "p.gems"}});
    ASSERT_TRUE(config::set(purchase::kPurchasesConfig,
                            purchasesConfig({{.name = "coins", .win32Product = "p.coins"}}), ""));
    uint64_t otherMask = 1;
    event::send(EVENT_CONFIGS_UPDATED, &otherMask);
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"gems"}));
    event::send(EVENT_CONFIGS_UPDATED, nullptr);
    EXPECT_EQ(itemNames(), (std::vector<std::string>{"coins"}));
}

TEST_F(PurchaseCatalogueTest, CachedTextsOutliveRebuildsAndDefaultsFillTheRest) {
    startService();
    setItems({{.name = "gems", .win32Product = "p.gems", .title = "Gems", .price = "$1"}});
    store.catalogue = {{"p.gems", "Shiny gems", "1,09 EUR", false}};
    ASSERT_TRUE(purchase::updateProductInfo());
    frame();
    ASSERT_TRUE(purchase::isProductInfoReceived());

    restartService(); // a new run: the catalogue comes from the cache and the config
    setItems({{.name = "gems", .win32Product = "p.gems", .title = "Gems", .price = "$1"},
              {.name = "coins", .win32Product = "p.coins", .title = "Coins", .price = "$2"}});
    EXPECT_STREQ(purchase::getItemTitle("gems"), "Shiny gems");
    EXPECT_STREQ(purchase::getItemPrice("gems"), "1,09 EUR");
    EXPECT_FALSE(purchase::getItemProductInfo("gems")->hasInfo);
    EXPECT_STREQ(purchase::getItemTitle("coins"), "Coins");
    EXPECT_STREQ(purchase::getItemPrice("coins"), "$2");

    // A product no item uses any longer stays cached.
    setItems({{.name = "coins", .win32Product = "p.coins"}});
    EXPECT_EQ(productIds(), (std::vector<std::string>{"p.coins", "p.gems"})); // cache order
    plist::Element* cache = tools::loadPlistFromFile("purchaseCache.plist", file::stDocuments);
    ASSERT_NE(cache, nullptr);
    EXPECT_STREQ(plist::Elem(cache).getElement("p.coins").getElement("price").getString(""), "$2");
    plist::Element::release(cache);
}

TEST_F(PurchaseCatalogueTest, DamagedCacheStartsFromTheConfig) {
    root.write("documents/purchaseCache.plist", "not a plist");
    startService();
    setItems({{.name = "gems", .win32Product = "p.gems", .title = "Gems"}});
    EXPECT_EQ(productIds(), (std::vector<std::string>{"p.gems"}));
    EXPECT_STREQ(purchase::getItemTitle("gems"), "Gems");
}

struct CacheNameCase {
    int publisher;
    const char* custom;
    const char* expected;
    bool logged;
};

TEST_F(PurchaseCatalogueTest, CacheFileNameFollowsThePublisher) {
    const CacheNameCase cases[] = {
        {-1, "", "purchaseCache.plist", false},
        {13, "", "purchaseCache.plist_steam", true},
        {4, "acme", "purchaseCache.plist_custom_acme", true},
        {4, "../up", "purchaseCache.plist_custom", true},
        {4, "a/b", "purchaseCache.plist_custom", true},
        {4, "a-very-long-publisher-name-that-does-not-fit-into-the-name-at-all", nullptr, true},
    };
    for (const CacheNameCase& c : cases) {
        SCOPED_TRACE(c.custom);
        store.webPublisher = c.publisher;
        store.customPublisher = c.custom;
        test::LogCapture log;
        purchase::init();
        if (c.expected)
            EXPECT_STREQ(purchase::getCacheFileName(), c.expected);
        else
            EXPECT_EQ(std::string(purchase::getCacheFileName()).size(), 63u);
        EXPECT_EQ(log.contains("gPurchaseCacheFileName = '"), c.logged);
        purchase::shutdown();
    }
}

TEST_F(PurchaseCatalogueTest, ProductInfoAsksForProductsWithoutInfoAndTakesTheAnswer) {
    startService();
    setItems({{.name = "gems", .win32Product = "p.gems", .title = "Gems", .price = "$1"},
              {.name = "vip", .win32Product = "p.vip", .subscription = true},
              {.name = "coins", .win32Product = "p.coins", .title = "Coins", .price = "$2"}});
    store.catalogue = {{"p.gems", "Shiny gems", "", false},
                       {"p.coins", "", "", false},
                       {"p.vip", "", "4 EUR", true},
                       {"p.unknown", "X", "Y", false}};
    EXPECT_TRUE(purchase::updateProductInfo());
    ASSERT_EQ(store.callsOf("productInfo").size(), 1u);
    const test::StoreCall call = store.callsOf("productInfo")[0];
    EXPECT_EQ(call.productIds, (std::vector<std::string>{"p.coins", "p.gems"}));
    EXPECT_EQ(call.subscriptionIds, (std::vector<std::string>{"p.vip"}));
    EXPECT_TRUE(purchase::isBusy());
    EXPECT_TRUE(recorder.of(EVENT_PURCHASE_PRODUCT_INFO_UPDATED).empty());

    frame();
    EXPECT_EQ(recorder.of(EVENT_PURCHASE_PRODUCT_INFO_UPDATED).size(), 1u);
    EXPECT_FALSE(purchase::isBusy());
    EXPECT_STREQ(purchase::getItemTitle("gems"), "Shiny gems");
    EXPECT_STREQ(purchase::getItemPrice("gems"), "$1"); // an empty price keeps the old one
    EXPECT_TRUE(purchase::getItemProductInfo("gems")->hasInfo);
    EXPECT_STREQ(purchase::getItemTitle("coins"), "Coins");
    EXPECT_FALSE(purchase::getItemProductInfo("coins")->hasInfo);
    EXPECT_TRUE(purchase::isItemPurchased("vip")); // an active subscription
    EXPECT_FALSE(purchase::findProductInfo("p.unknown"));

    EXPECT_FALSE(purchase::updateProductInfo()); // once per run
    EXPECT_TRUE(purchase::requestProductInfo()); // only coins still lacks information
    ASSERT_EQ(store.callsOf("productInfo").size(), 2u);
    EXPECT_EQ(store.callsOf("productInfo")[1].productIds, (std::vector<std::string>{"p.coins"}));
    frame();

    purchase::resetProductInfo();
    EXPECT_FALSE(purchase::isProductInfoReceived());
    EXPECT_TRUE(purchase::updateProductInfo());
    EXPECT_EQ(store.callsOf("productInfo").size(), 3u);
}

TEST_F(PurchaseCatalogueTest, ProductInfoRequestCases) {
    startService();
    setItems({{.name = "gems", .win32Product = "p.gems"},
              {.name = "vip", .win32Product = "p.vip", .subscription = true}});
    store.catalogue = {{"p.gems", "Gems", "$1", false}};
    ASSERT_TRUE(purchase::updateProductInfo());
    frame();
    // Only a subscription lacks information: nothing is asked.
    EXPECT_TRUE(purchase::requestProductInfo());
    EXPECT_EQ(store.callsOf("productInfo").size(), 1u);

    // Without a connection nothing starts.
    purchase::resetProductInfo();
    store.networkType = 0;
    EXPECT_FALSE(purchase::updateProductInfo());
    EXPECT_EQ(store.callsOf("productInfo").size(), 1u);

    // A store that refuses leaves the service free and the information unreceived.
    store.networkType = 1;
    store.acceptProductInfo = false;
    EXPECT_TRUE(purchase::updateProductInfo());
    EXPECT_FALSE(purchase::isUpdatingProductInfo());
    EXPECT_FALSE(purchase::isProductInfoReceived());
}

// The store's answers come from outside: one that arrives early, late or twice is taken once or
// ignored, never fatal.
TEST_F(PurchaseCatalogueTest, ProductInfoAnswersOutsideTheRequestAreTakenOnceOrIgnored) {
    struct Case {
        const char* name;
        bool atOnce;     // answered from inside the request
        bool repeated;   // the store delivers the answer twice
        bool lateByHand; // another answer arrives after the request was answered
        bool requested;  // a request was made at all
        const char* title;
        size_t ignored; // answers refused with the log line
    };
    const Case cases[] = {
        {"answered from inside the request", true, false, false, true, "Shiny gems", 0},
        {"answered twice", false, true, false, true, "Shiny gems", 1},
        {"late answer after the first", false, false, true, true, "Shiny gems", 1},
        {"answer without a request", false, false, true, false, "Gems", 1},
    };
    startService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(root.file("documents/purchaseCache.plist"));
        restartService();
        recorder.events.clear();
        setItems({{.name = "gems", .win32Product = "p.gems", .title = "Gems", .price = "$1"}});
        store.catalogue = {{"p.gems", "Shiny gems", "2 EUR", false}};
        store.productInfoAtOnce = c.atOnce;
        store.repeatProductInfo = c.repeated;
        test::LogCapture log;
        if (c.requested) {
            EXPECT_TRUE(purchase::updateProductInfo());
            frame();
            frame();
        }
        if (c.lateByHand) {
            const purchase::StoreProductInfo late[] = {{"p.gems", "Stale gems", "9 EUR", false}};
            purchase::onProductInfo(late, 1);
        }
        EXPECT_STREQ(purchase::getItemTitle("gems"), c.title);
        EXPECT_FALSE(purchase::isUpdatingProductInfo());
        EXPECT_FALSE(purchase::isBusy());
        EXPECT_EQ(purchase::isProductInfoReceived(), c.requested);
        EXPECT_EQ(recorder.of(EVENT_PURCHASE_PRODUCT_INFO_UPDATED).size(), c.requested ? 1u : 0u);
        EXPECT_EQ(log.countOf("Product info from the store arrived without a request, it's ignored!"),
                  c.ignored);
    }
}

TEST_F(PurchaseCatalogueTest, NoStoreMeansNoProductInfo) {
    startService();
    setItems({{.name = "gems", .win32Product = "p.gems", .title = "Gems"}});
    platform::reset();                           // no hooks at all, as on this platform
    EXPECT_FALSE(purchase::updateProductInfo()); // no network type without a hook
    EXPECT_FALSE(purchase::isSubscriptionSupported());
    EXPECT_FALSE(purchase::isSubscriptionUpdateSupported());
    EXPECT_STREQ(purchase::getItemTitle("gems"), "Gems");
}

} // namespace
} // namespace purchase_test
