/*
 * Checks how a base's surfaces are owned, bought, selected and named, from C++ and from Lua. A
 * test builds a profile, makes a base from it and asks that base for its surfaces, so the pointer
 * is good only while the base lives. Outcomes are read from the crystals left, the actions sent
 * and the assertions collected since the last `takeAsserts()`. Buying and selecting are separate
 * steps: a purchase pays and sends one action but leaves the current surface as it was. The later
 * tests re-enter or destroy the base from within the payment's callback.
 */
#include "sources/gameapi/logic/surfaces/surfaces.h"

#include "sources/gameapi/logic/surfaces/surfaces_lua.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <utility>

namespace surfaces_test {

using gameAPI::StarBase;
using gameAPI::Surfaces;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

// Supplies the price config and the Lua global; ownership, mode and crystals come from the profile
// a test builds for itself.
class SurfacesTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // Prices by type: moon (1) costs 20, winter (2) 30 and space (5) 40. Lava (3) gets no
        // entry, which the missing price case below depends on.
        const plist::Elem config = install(config::getIndexByName("backgrounds"));
        config.addDict("moon").addInt("cost", 20);
        config.addDict("winter").addInt("cost", 30);
        config.addDict("space").addInt("cost", 40);
    }
    // Hands the base's surfaces to scripts as the global `surfaces`.
    void exposeSurfaces(StarBase* base) {
        lua_State* L = luaKiv::getLuaState();
        // `lua_setglobal` pops the value that `toLua` leaves on the stack, so the two calls belong
        // together and in this order.
        luaKiv::toLua(L, base->getSurfaces());
        lua_setglobal(L, "surfaces");
    }
};

TEST_F(SurfacesTest, ANewBaseOwnsTheDefaultSurfaceOnly) {
    Surfaces* surfaces = make(ProfileBuilder(pd::MODE_OWN).build())->getSurfaces();
    EXPECT_EQ(surfaces->getCurrentSurfaceType(), Surfaces::surfaceDefault);
    // Type 0 is owned although the profile lists no purchases.
    for (int type = 0; type < Surfaces::numSurfaces; ++type)
        EXPECT_EQ(surfaces->isPurchased(type), type == 0) << type;
    EXPECT_TRUE(surfaces->canSetSurface(0));
    // With `true` the answer is space whatever is selected; with `false` it is the current
    // surface. The script test repeats this with surface 1 selected.
    EXPECT_EQ(surfaces->getCurrentSurfaceTypeForLoad(true), Surfaces::surfaceSpace);
    EXPECT_EQ(surfaces->getCurrentSurfaceTypeForLoad(false), Surfaces::surfaceDefault);
}

TEST_F(SurfacesTest, ProfileSelectionAndPurchasesSkipUnknownSurfaces) {
    ProfileBuilder profile(pd::MODE_GUEST);
    profile.modeRecords();
    // There are six surfaces, 0 to 5, so 7 is out of range and the selection falls back to the
    // default.
    profile.edit().mutable_star_base()->set_selected_surface(7);
    // The bad 9 stands between two good values to show that loading skips it and goes on: 1 and 3
    // are both owned afterwards.
    for (uint32_t surface : {1u, 9u, 3u})
        profile.edit().mutable_star_base()->add_purchased_surfaces(surface);
    Surfaces* surfaces = make(profile.build())->getSurfaces();
    EXPECT_EQ(surfaces->getCurrentSurfaceType(), Surfaces::surfaceDefault);
    const bool owned[] = {true, true, false, true, false, false};
    for (int type = 0; type < Surfaces::numSurfaces; ++type)
        EXPECT_EQ(surfaces->isPurchased(type), owned[type]) << type;
    // The order of the assertions shows that the selection is read before the purchases.
    EXPECT_EQ(takeAsserts(), (Asserts{"selectedSurface < numSurfaces", "purchasedSurface < numSurfaces"}));

    ProfileBuilder selected(pd::MODE_OWN);
    // A selection within range is taken from the profile even though no purchase of surface 4 is
    // recorded there.
    selected.edit().mutable_star_base()->set_selected_surface(4);
    EXPECT_EQ(make(selected.build())->getSurfaces()->getCurrentSurfaceType(), Surfaces::surfaceDesert);
}

TEST_F(SurfacesTest, TypesOutsideTheSurfacesAreRefused) {
    // An own base with 1000 crystals leaves the type itself as the reason for refusal.
    Surfaces* surfaces = make(ProfileBuilder(pd::MODE_OWN).crystals(1000).build())->getSurfaces();
    // One past the last surface and a negative type fail the same upper bound assertion. Six calls
    // give six assertions, the last from `getTypeName`, whose text differs.
    for (int type : {6, -1}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(surfaces->isPurchased(type));
        EXPECT_FALSE(surfaces->canPurchase(type));
        EXPECT_FALSE(surfaces->setCurrentSurfaceType(type));
        surfaces->markPurchased(type);
        EXPECT_EQ(Surfaces::getInfo_costCrystalsCount(type), 0);
        EXPECT_STREQ(Surfaces::getTypeName(type), "");
        EXPECT_EQ(takeAsserts(), (Asserts{"surfaceType < numSurfaces", "surfaceType < numSurfaces",
                                          "surfaceType < numSurfaces", "surfaceType < numSurfaces",
                                          "surfaceType < numSurfaces", "type < numSurfaces"}));
    }
    EXPECT_EQ(actions(), "");
}

TEST_F(SurfacesTest, PurchaseAndSelection) {
    // Winter costs 30, so 100 crystals leave 70, while 29 is one short and stays untouched. A
    // surface without a price counts as costing 0: lava is bought with 5 crystals and 5 remain.
    const struct {
        const char* name;
        pd::ModeType mode;
        uint32_t crystals;
        int type;
        bool bought;
        int crystalsLeft;
        const char* action;
    } cases[] = {
        {"own base", pd::MODE_OWN, 100, Surfaces::surfaceWinter, true, 70,
         "purchase_background(background_id=2)"},
        {"guest base", pd::MODE_GUEST, 100, Surfaces::surfaceWinter, false, 100, ""},
        {"too few crystals", pd::MODE_OWN, 29, Surfaces::surfaceWinter, false, 29, ""},
        {"already owned", pd::MODE_OWN, 100, Surfaces::surfaceDefault, false, 100, ""},
        {"missing price", pd::MODE_OWN, 5, Surfaces::surfaceLava, true, 5,
         "purchase_background(background_id=3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileBuilder profile(c.mode);
        profile.modeRecords().crystals(c.crystals);
        StarBase* base = make(profile.build());
        Surfaces* surfaces = base->getSurfaces();
        // Drops whatever loading the profile asserted, so that the checks below see the purchase
        // alone.
        takeAsserts();
        EXPECT_EQ(surfaces->purchase(c.type), c.bought);
        EXPECT_EQ(base->getCrystals(), c.crystalsLeft);
        EXPECT_EQ(actions(), c.action);
        EXPECT_EQ(surfaces->getCurrentSurfaceType(), Surfaces::surfaceDefault);
        const bool missingPrice = c.type == Surfaces::surfaceLava;
        // The absent price asserts twice in one purchase, yet the purchase succeeds. A refused
        // purchase asserts `can` once, whichever condition failed.
        if (missingPrice)
            EXPECT_EQ(takeAsserts(), (Asserts{"costElem.isValid()", "costElem.isValid()"}));
        else
            EXPECT_EQ(takeAsserts(), c.bought ? Asserts{} : Asserts{"can"});
    }

    Surfaces* surfaces = make(ProfileBuilder(pd::MODE_OWN).build())->getSurfaces();
    // A surface that isn't owned can't be selected, and the refusal sends nothing.
    EXPECT_FALSE(surfaces->setCurrentSurfaceType(Surfaces::surfaceSpace));
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
    EXPECT_EQ(actions(), "");
    // `markPurchased` grants ownership without a payment or an action, which is why the log at the
    // end holds selections only.
    surfaces->markPurchased(Surfaces::surfaceSpace);
    EXPECT_TRUE(surfaces->setCurrentSurfaceType(Surfaces::surfaceSpace));
    // Selecting the current surface again isn't filtered out: it succeeds and sends a second
    // action.
    EXPECT_TRUE(surfaces->setCurrentSurfaceType(Surfaces::surfaceSpace));
    EXPECT_EQ(surfaces->getCurrentSurfaceType(), Surfaces::surfaceSpace);
    EXPECT_EQ(actions(), "set_background_id(background_id=5);set_background_id(background_id=5)");
}

// A payment whose handler releases the base buys nothing more: no action is sent.
TEST_F(SurfacesTest, APaymentWhoseHandlerReleasesTheBaseSendsNothing) {
    ProfileBuilder profile(pd::MODE_OWN);
    profile.modeRecords().crystals(100);
    StarBase* base = make(profile.build());
    // The base dies inside `purchase`, taking its surfaces with it. From then on `base` dangles,
    // so the checks look at the profile and the action log instead.
    releaseOn("onCrystalsChange");
    EXPECT_FALSE(base->getSurfaces()->purchase(Surfaces::surfaceWinter));
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(actions(), "");
    takeAsserts();
}

// The payment's handler buys the same surface: it is paid for and sent once, and the outer
// purchase gets its price back.
TEST_F(SurfacesTest, ASurfaceThePaymentsHandlerBuysIsPaidForOnce) {
    ProfileBuilder profile(pd::MODE_OWN);
    profile.modeRecords().crystals(100);
    Surfaces* surfaces = make(profile.build())->getSurfaces();
    bool armed = true;
    hookOn("onCrystalsChange", [&] {
        // The inner purchase pays too and fires this same hook. Clearing `armed` before that call
        // stops the hook from buying again without end.
        if (std::exchange(armed, false)) {
            EXPECT_TRUE(surfaces->purchase(Surfaces::surfaceWinter));
        }
    });
    // The outer call returns false although the surface ends up owned, because the inner purchase
    // got there first. The crystals go 100, 70, 40 and, with the refund, back to 70.
    EXPECT_FALSE(surfaces->purchase(Surfaces::surfaceWinter));
    EXPECT_FALSE(armed);
    EXPECT_TRUE(surfaces->isPurchased(Surfaces::surfaceWinter));
    EXPECT_EQ(mBase->getCrystals(), 70);
    EXPECT_EQ(actions(), "purchase_background(background_id=2)");
    EXPECT_EQ(calls(), "onCrystalsChange -30 purchase surface;onCrystalsChange -30 purchase surface;"
                       "onCrystalsChange 30 purchase surface");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(SurfacesTest, NamesAndPrices) {
    // Names must match exactly: winter's ends in an "s", and the form without it is unknown
    // further down.
    EXPECT_EQ(Surfaces::getTypeByName("landscape_winters"), Surfaces::surfaceWinter);
    EXPECT_EQ(Surfaces::getTypeByName("landscape_default"), Surfaces::surfaceDefault);
    // Desert shares its name with the default surface, so name and type don't round trip: 4 gives
    // "landscape_default", which gives 0.
    EXPECT_STREQ(Surfaces::getTypeName(Surfaces::surfaceDesert), "landscape_default");
    EXPECT_EQ(Surfaces::getInfo_costCrystalsCount(Surfaces::surfaceSpace), 40);
    EXPECT_EQ(takeAsserts(), Asserts{});
    // An unknown name and a null one both give `numSurfaces`, with an assertion for either.
    EXPECT_EQ(Surfaces::getTypeByName("landscape_winter"), Surfaces::numSurfaces);
    EXPECT_EQ(Surfaces::getTypeByName(nullptr), Surfaces::numSurfaces);
    EXPECT_EQ(takeAsserts(), (Asserts{"Unknown surface type name!", "Unknown surface type name!"}));
}

TEST_F(SurfacesTest, ScriptsDriveTheClassWhileTheBaseLives) {
    exposeSurfaces(make(ProfileBuilder(pd::MODE_OWN).crystals(100).build()));
    // Class functions work on the table `Surfaces` and on the object. `purchase` and
    // `setCurrentSurfaceType` give scripts nil rather than the C++ bool, so success shows in the
    // state afterwards: surface 1 takes 20 of the 100 crystals.
    ASSERT_TRUE(run(R"(
        assert(Surfaces.surfaceDefault == 0 and Surfaces.surfaceWinter == 2)
        assert(Surfaces.surfaceSpace == 5 and Surfaces.numSurfaces == 6)
        assert(Surfaces:getTypeName(4) == "landscape_default")
        assert(Surfaces:getTypeByName("landscape_mars") == 3)
        assert(Surfaces:getInfo_costCrystalsCount(1) == 20)
        assert(surfaces:getTypeName(5) == "landscape_space")
        assert(surfaces:getCurrentSurfaceType() == 0)
        assert(surfaces:isPurchased(0) and not surfaces:isPurchased(1))
        assert(surfaces:canPurchase(1) and not surfaces:canSetSurface(1))
        assert(surfaces:purchase(1) == nil)
        assert(surfaces:isPurchased(1) and surfaces:canSetSurface(1))
        assert(surfaces:setCurrentSurfaceType(1) == nil)
        assert(surfaces:getCurrentSurfaceType() == 1)
        assert(surfaces:getCurrentSurfaceTypeForLoad(true) == 5)
        assert(surfaces:getCurrentSurfaceTypeForLoad(false) == 1)
    )")) << mLastError;
    EXPECT_EQ(mBase->getCrystals(), 80);
    EXPECT_EQ(actions(), "purchase_background(background_id=1);set_background_id(background_id=1)");

    // A wrong argument type is logged, not raised as an error. The text becomes 0, the default
    // surface, which is owned, hence "true".
    test::LogCapture log;
    EXPECT_EQ(eval("surfaces:isPurchased('winter')"), "true"); // read as 0
    EXPECT_TRUE(log.contains("function must return"));
    EXPECT_TRUE(log.contains("[string]"));
    // The class table has no object: an instance method refuses it with the argument error.
    EXPECT_EQ(eval("(Surfaces:getCurrentSurfaceType())"), "<error>");
    EXPECT_NE(mLastError.find("calling 'getCurrentSurfaceType' on bad self"), std::string::npos)
        << mLastError;

    // The Lua global outlives the base. Calls on it must then give nil instead of reaching the
    // freed object, while class functions need no object and still answer. The extra parentheses
    // make Lua yield exactly one value, nil if the call returned none.
    mBase.reset();
    EXPECT_EQ(eval("(surfaces:getCurrentSurfaceType())"), "nil");
    EXPECT_EQ(eval("(surfaces:isPurchased(0))"), "nil");
    EXPECT_EQ(eval("Surfaces:getTypeName(2)"), "landscape_winters");
}

} // namespace surfaces_test
