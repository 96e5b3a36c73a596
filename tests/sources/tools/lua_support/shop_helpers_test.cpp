// The shop facades in every star-base mode: resource packs and store crystal products, corporation
// crystal packs and the inventories; what buying takes, gives and sends, and what it refuses.
#include "native/common/purchase.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/tools/lua_support/facade_modes_fixture.h"
#include "tests/support/fake_store.h"

#include <memory>

namespace shop_helpers_test {

using test::FacadeModesFixture;
using Base = FacadeModesFixture::Base;
using Asserts = FacadeModesFixture::Asserts;

// Prepares small shop configs with known numbers and a fake store for each test. The expected
// answers below depend on these numbers together with the fixture's base, which starts with 40
// crystals and 20 of 100 titan.
class ShopHelpersTest : public FacadeModesFixture {
protected:
    // The order counts: the fixture comes first, then the configs, then the fake store, and last
    // the purchase service, which is started and loaded once the items and the store it works with
    // are in place.
    void SetUp() override {
        FacadeModesFixture::SetUp();
        plist::Elem packs = install(gameAPI::resources::kResourcePackShopConfig);
        // size is a percentage of the storage, not an amount. With room for 100 titan, titan50
        // gives 50; titan100 would give 100 but only 80 are free. The negative size of shrunk is
        // expected to read as -1, not as -5.
        const struct {
            const char* name;
            const char* resource;
            int size;
        } kPacks[] = {{"titan50", "titan", 50},
                      {"titan100", "titan", 100},
                      {"energy10", "energy", 10},
                      {"am50", "antimatter", 50},
                      {"shrunk", "titan", -5}};
        for (const auto& pack : kPacks) {
            plist::Elem entry = packs.addDict(pack.name);
            entry.addString("resource", pack.resource);
            entry.addInt("size", pack.size);
        }
        plist::Elem corp = install(config::getIndexByName("corporations")).addDict("corp_crystals_pack");
        // Installed first, yet the rows expect it at index 1 of 0 to 1, so a pack's index does not
        // follow the order of insertion.
        plist::Elem small = corp.addDict("small");
        small.addInt("corp_crystals", 100);
        // Within the 40 crystals of the base: buying leaves 10.
        small.addInt("crystals_cost", 30);
        // Read through getPackFreeAmount only; the handler is expected to report 100 corporation
        // crystals after the purchase, without these 10.
        small.addInt("corp_crystals_free", 10);
        plist::Elem big = corp.addDict("big");
        big.addInt("corp_crystals", 500);
        // More than the 40 crystals of the base, which makes this the pack that is refused for its
        // price even on the own base.
        big.addInt("crystals_cost", 100);
        plist::Elem items = install(purchase::kPurchasesConfig).addDict("items");
        // Two products, of which only crys500 gets custom amounts further down. The other shows
        // that a product without them reads as amount 0.
        for (const char* name : {"crys500", "advisor_premium"}) {
            plist::Elem item = items.addDict(name);
            // The joined string is a temporary, but it lives until the end of the full statement,
            // so the pointer from c_str() is valid during the addString call.
            item.addDict("default").addString("product", (std::string("com.example.") + name).c_str());
            item.addString("def_price", "$4.99");
            item.addBool("consumable", true);
        }
        plist::Elem custom = items.getElement("crys500").addDict("custom");
        // Different from old_amount, so that the two getters cannot be mixed up unnoticed: 550 is
        // the current amount and 500 the old one.
        custom.addInt("amount", 550);
        custom.addInt("old_amount", 500);
        mStore = std::make_unique<test::FakeStore>();
        purchase::init();
        purchase::load();
    }
    void TearDown() override {
        // Takes things down in the reverse order of SetUp: the purchase service stops while the
        // fake store still exists, and the fixture goes last.
        purchase::shutdown();
        mStore.reset();
        FacadeModesFixture::TearDown();
    }

    // Created anew for each test, so calls recorded by one test are not counted in another. Within
    // a test the recorded calls add up.
    std::unique_ptr<test::FakeStore> mStore;
};

// The five answers stand in mode order, the own base first and no base last. Rows marked free read
// configs or the purchase service and answer alike in all five modes. Rows marked strict depend on
// a base, so their last answer is 0, false or nil.
const FacadeModesFixture::Row kShopRows[] = {
    {"ResourcesShop:getShopItemResourceType('titan50')", Base::free, {"0", "0", "0", "0", "0"}},
    {"ResourcesShop:getShopItemResourceType('am50')", Base::free, {"2", "2", "2", "2", "2"}},
    // Half of 100 titan; all of it is capped at the 80 free.
    {"ResourcesShop:getShopItemResourceCount('titan50')", Base::strict, {"50", "50", "50", "50", "0"}},
    {"ResourcesShop:getShopItemResourceCount('titan100')", Base::strict, {"80", "80", "80", "80", "0"}},
    {"ResourcesShop:getShopItemResourceCount('energy10')", Base::strict, {"10", "10", "10", "10", "0"}},
    {"ResourcesShop:getShopItemResourceCount('shrunk')", Base::strict, {"-1", "-1", "-1", "-1", "0"}},
    {"ResourcesShop:getShopItemCrystalCost('titan50')", Base::strict, {"2", "2", "2", "2", "0"}},
    {"ResourcesShop:getShopItemCrystalCost('am50')", Base::strict, {"30", "30", "30", "30", "0"}},
    {"ResourcesShop:canBuyResource('titan50')", Base::strict, {"true", "false", "false", "false", "false"}},
    {"ResourcesShop:canBuyResource('am50')", Base::strict, {"true", "false", "false", "false", "false"}},
    // Store products ask the purchase service only.
    {"ResourcesShop:canBuyResource('crys500')", Base::free, {"true", "true", "true", "true", "true"}},
    {"ResourcesShop:getInAppPurchaseAmount('crys500')", Base::free, {"550", "550", "550", "550", "550"}},
    {"ResourcesShop:getInAppPurchaseOldAmount('crys500')", Base::free, {"500", "500", "500", "500", "500"}},
    {"ResourcesShop:getInAppPurchaseAmount('advisor_premium')", Base::free, {"0", "0", "0", "0", "0"}},
    {"ResourcesShop:getInAppPurchaseAmount('titan50')", Base::free, {"0", "0", "0", "0", "0"}},
    {"ResourcesShop:getInAppPurchasePrice('crys500')",
     Base::free,
     {"$4.99", "$4.99", "$4.99", "$4.99", "$4.99"}},
    {"ResourcesShop:getInAppPurchasePrice('titan50')", Base::free, {"", "", "", "", ""}},
    {"CorporationCrystalsShop:getPacksCount()", Base::free, {"2", "2", "2", "2", "2"}},
    {"CorporationCrystalsShop:getPackName(1)", Base::free, {"small", "small", "small", "small", "small"}},
    {"CorporationCrystalsShop:getPackName(2)", Base::free, {"", "", "", "", ""}},
    {"CorporationCrystalsShop:getPackName(-1)", Base::free, {"", "", "", "", ""}},
    {"CorporationCrystalsShop:getPackAmount('small')", Base::free, {"100", "100", "100", "100", "100"}},
    {"CorporationCrystalsShop:getPackCost('big')", Base::free, {"100", "100", "100", "100", "100"}},
    {"CorporationCrystalsShop:getPackFreeAmount('small')", Base::free, {"10", "10", "10", "10", "10"}},
    {"CorporationCrystalsShop:canBuyPack('small')",
     Base::strict,
     {"true", "false", "false", "false", "false"}},
    {"CorporationCrystalsShop:canBuyPack('big')",
     Base::strict,
     {"false", "false", "false", "false", "false"}},
    {"type(ModulesInventoryHelper:getBaseInventory())",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"type(ModulesInventoryHelper:getAttackerInventory())",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
};

// The row count is taken from the array itself, so a row added to the table is checked without
// another change here.
TEST_F(ShopHelpersTest, EveryReadInEveryMode) {
    checkRows(kShopRows, std::size(kShopRows));
}

// The inventory a script gets is the base's own: two modules and a locked box; the attacker's
// holds none of them.
TEST_F(ShopHelpersTest, InventoryCountsAreTheBasesOwn) {
    // Starts from the own mode's usual profile and replaces just the module records, so the rest
    // of the base stays as in the other tests.
    test::ProfileBuilder builder = profile(own);
    *builder.edit().mutable_star_base()->mutable_player_modules() = test::playerModules(
        4,
        {test::moduleRecord(1, gameAPI::Module::tUnitMarine, gameAPI::Module::tRare, 2, true),
         test::moduleRecord(2, gameAPI::Module::tTowerGatling, gameAPI::Module::tSimple, 1, false)},
        {test::boxRecord(3, gameAPI::Module::tLegendary)});
    enter(own, builder.build());
    // Three records were put in, but the box is not counted as a module; it appears in the locked
    // box count instead.
    EXPECT_EQ(eval("ModulesInventoryHelper:getBaseInventory():getNumModules()"), "2");
    EXPECT_EQ(eval("ModulesInventoryHelper:getBaseInventory():getNumLockedBoxes()"), "1");
    // Zero while the base holds two modules, so the two getters cannot be handing out the same
    // inventory.
    EXPECT_EQ(eval("ModulesInventoryHelper:getAttackerInventory():getNumModules()"), "0");
}

// Buying in every mode: the answer, the crystals and titan left, the actions sent and the script
// handler's calls.
TEST_F(ShopHelpersTest, BuyingTakesGivesAndSends) {
    const struct {
        const char* call;
        const char* answers[numModes];
        // One entry fewer than the modes: the last mode has no base and therefore no balance to
        // compare. The same holds for titan.
        int crystals[numModes - 1];
        int titan[numModes - 1];
        // The action numbers resources differently from the scripts: titan is resource_type=1
        // here, while getShopItemResourceType answers 0 for it.
        const char* actions[numModes];
        // The script handler's calls in the order they happen, joined by semicolons. For titan50
        // the crystals change is reported before the resources.
        const char* handlerCalls[numModes];
    } cases[] = {
        {"ResourcesShop:buyResource('titan50')",
         {"true", "false", "false", "false", "false"},
         {38, 40, 40, 40},
         {70, 20, 20, 20},
         {"resource_buy_v2(resource_type=1,resource_count=50,crystals_count=2)", "", "", "", ""},
         {"onCrystalsChange -2 buy titan;onChangeResourcesCount", "", "", "", ""}},
        // A store product starts the store's purchase and never touches the crystals itself.
        {"ResourcesShop:buyResource('crys500')",
         {"true", "false", "false", "false", "false"},
         {40, 40, 40, 40},
         {20, 20, 20, 20},
         {"", "", "", "", ""},
         {"onPurchaseStart crys500", "", "", "", ""}},
        {"CorporationCrystalsShop:buyPack('small')",
         {"true", "false", "false", "false", "false"},
         {10, 40, 40, 40},
         {20, 20, 20, 20},
         {"buy_corp_crystals(pack_name=small)", "", "", "", ""},
         {"onCrystalsChange -30 buy_corporation_crystals;onCorporationCrystalsChanged 100", "", "", "", ""}},
        // Too few crystals: nothing is bought or sent.
        {"CorporationCrystalsShop:buyPack('big')",
         {"false", "false", "false", "false", "false"},
         {40, 40, 40, 40},
         {20, 20, 20, 20},
         {"", "", "", "", ""},
         {"", "", "", "", ""}},
        {"CorporationCrystalsShop:buyPack(nil)",
         {"false", "false", "false", "false", "false"},
         {40, 40, 40, 40},
         {20, 20, 20, 20},
         {"", "", "", "", ""},
         {"", "", "", "", ""}},
    };
    // Each pair of case and mode enters its mode again, so every purchase starts from 40 crystals
    // and 20 titan. For titan50 on the own base that gives 40 - 2 = 38 and 20 + 50 = 70.
    for (const auto& c : cases)
        for (int mode = 0; mode < numModes; ++mode) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + c.call);
            enter(Mode(mode));
            // The fake store lives through the whole test, so the number of calls is noted after
            // entering the mode and before the script runs.
            const size_t storeCalls = mStore->calls.size();
            EXPECT_EQ(eval(c.call), c.answers[mode]) << mLastError;
            // Needed twice over: without a base mBase has nothing to ask, and the mode's index 4
            // would lie past the end of the four-element arrays.
            if (mode != none) {
                EXPECT_EQ(mBase->getCrystals(), c.crystals[mode]);
                EXPECT_EQ(mBase->getResource(gameAPI::resources::rtTitan), c.titan[mode]);
            }
            EXPECT_EQ(actions(), c.actions[mode]);
            EXPECT_EQ(calls(), c.handlerCalls[mode]);
            // A store call is expected only for crys500, and only where buying it was accepted,
            // which is the own base. Packs paid with crystals must not reach the store.
            const bool storeStarted = std::string(c.call).find("crys500") != std::string::npos &&
                                      std::string(c.answers[mode]) == "true";
            // Both halves are needed. The first looks at the store's recorded purchases and can be
            // true because of an earlier case; the second requires a new call from this one.
            EXPECT_EQ(mStore->callsOf("purchase").size() > 0 && mStore->calls.size() > storeCalls,
                      storeStarted);
        }
}

// A purchase the storages cannot take costs nothing: the crystals stay and nothing is sent.
TEST_F(ShopHelpersTest, ResourcesThatDoNotFitKeepTheCrystals) {
    // Far more crystals than the pack costs, so a refusal can only come from the full storage.
    enter(own, profile(own).crystals(5000).build());
    // 20 + 80 = 100 fills the titan storage exactly, leaving no room.
    ASSERT_TRUE(mBase->addResource(gameAPI::resources::rtTitan, 80));
    // Drops what was recorded while filling the storage, ahead of the shop calls under test.
    clearCalls();
    // Half of 100 would be 50, but the amount is capped at the free room, which is now 0. The two
    // calls below must refuse such an empty purchase.
    EXPECT_EQ(eval("ResourcesShop:getShopItemResourceCount('titan50')"), "0");
    EXPECT_EQ(eval("ResourcesShop:canBuyResource('titan50')"), "false");
    EXPECT_EQ(eval("ResourcesShop:buyResource('titan50')"), "false");
    EXPECT_EQ(mBase->getCrystals(), 5000);
    EXPECT_EQ(actions(), "");
}

// One store purchase at a time: while one started by a script waits for the store, a second is
// refused without reaching the store, and the shop says so beforehand.
TEST_F(ShopHelpersTest, AStorePurchaseWaitsForTheOneInFlight) {
    enter(own);
    // The steps build on each other and must keep this order: the first purchase is what makes the
    // same question and the same call fail afterwards.
    const struct {
        const char* call;
        const char* answer;
        size_t purchases; // store purchases started after the call
    } steps[] = {
        {"ResourcesShop:canBuyResource('crys500')", "true", 0},
        {"ResourcesShop:buyResource('crys500')", "true", 1},
        {"ResourcesShop:canBuyResource('crys500')", "false", 1},
        {"ResourcesShop:buyResource('crys500')", "false", 1},
    };
    // The mode is not entered again between steps, and nothing here finishes the purchase, so it
    // stays in flight until the end.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.call);
        EXPECT_EQ(eval(step.call), step.answer) << mLastError;
        // The count adds up over the steps: it goes from 0 to 1 with the accepted purchase and
        // must stay at 1 when the second is refused.
        EXPECT_EQ(mStore->callsOf("purchase").size(), step.purchases);
    }
    // Starting a purchase grants nothing yet: the 550 crystals of the product are not in the
    // balance while the store has not answered.
    EXPECT_EQ(mBase->getCrystals(), 40);
    EXPECT_EQ(actions(), "");
}

} // namespace shop_helpers_test
