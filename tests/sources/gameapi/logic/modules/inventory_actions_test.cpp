// What changes the inventory: activation, hero slots, bought slots, seen flags and removal as
// queued actions; the requests' guards and prices; the replies as the game-API queue delivers them.
#include "sources/gameapi/logic/modules/supply_packs.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace inventory_actions_test {

using gameAPI::Inventory;
using gameAPI::LockedBox;
using gameAPI::Module;
using gameAPI::ModulesSupplyPacks;
using test::boxRecord;
using test::moduleRecord;
using test::playerModules;
using Asserts = std::vector<std::string>;
using Requests = std::vector<std::string>;
namespace gm = game_logic::modules;
namespace pd = game_logic::profile_data;

// Start of the request paths for the own base; path() adds the name of the request.
constexpr const char* kOwnPath = "proto_gs_api/star_base/owner/";

// Adds the prices of two supply packs, 300 crystals and 500 titan. The other prices the tests
// count with are not set here: 25 for a slot, 20 for the key of a rare box and 30 for that of a
// legendary one.
class InventoryActionsTest : public test::ModulesFixture {
protected:
    void SetUp() override {
        ModulesFixture::SetUp();
        plist::Elem packs = install(config::getIndexByName("supply_packs")).addDict("module_packs");
        plist::Elem crystals = packs.addDict("crystal_pack");
        crystals.addInt("cost", 300);
        crystals.addString("cost_resource", "crystals");
        plist::Elem titan = packs.addDict("titan_pack");
        titan.addInt("cost", 500);
        titan.addString("cost_resource", "titan");
    }
    int crystals() { return mBase->getCrystals(); }
    // True while queued actions have not been sent yet. This tells a removal that goes out at once
    // from one that waits in the queue.
    bool pendingActions() const { return gameAPI::protocol::getPendingActions().values_size() > 0; }
    Requests requests() const { return mRecorder.requests(); }
    static std::string path(const char* name) { return std::string(kOwnPath) + name; }
};

// One module of a type is active at a time. Activating the second rocket launcher module first
// disables the first and then enables the second, and the server gets the two actions in that
// order.
TEST_F(InventoryActionsTest, ActivatingATowerModuleReplacesTheActiveOneOfItsType) {
    // The first argument is the number of slots. With 9 slots for two modules, a lack of room
    // cannot be what decides here.
    Inventory* inventory = ownInventory(
        playerModules(9, {moduleRecord(1, Module::tTowerRocketLauncher, Module::tRare, 1, true),
                          moduleRecord(2, Module::tTowerRocketLauncher, Module::tSimple, 1, false)}));
    Module* fresh = inventory->getModuleByUID(2);
    ASSERT_TRUE(inventory->canActivateModule(fresh));
    ASSERT_TRUE(inventory->activateModule(fresh));
    EXPECT_EQ(actions(), "module_disable(module_id=1);modules_enable(module_id=2)");
    EXPECT_EQ(inventory->getActiveModuleByType(Module::tTowerRocketLauncher), fresh);
    EXPECT_FALSE(inventory->getModuleByUID(1)->isActive());
    // Active already: refused.
    EXPECT_FALSE(inventory->activateModule(fresh));
    // The refused second activation is reported once as "can"; reading the asserts also empties
    // the list for the next check.
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
}

// Hero 0 is the tank, and its slot 1 is already worn by module 3. The table tries each way to
// misplace a module; after that the free slot 2 is accepted, the last one before the limit that
// slot 3 breaks.
TEST_F(InventoryActionsTest, HeroModulesGoOnlyIntoTheSlotsOfTheirHero) {
    Inventory* inventory = ownInventory(playerModules(
        9, {moduleRecord(1, Module::tHeroKiller_attack, Module::tSimple, 1, false),
            moduleRecord(2, Module::tHeroTank_shield, Module::tSimple, 1, false),
            moduleRecord(3, Module::tHeroTank_health, Module::tSimple, 1, true, {Module::aHealth}, 1)}));
    Module* killer = inventory->getModuleByUID(1);
    Module* tank = inventory->getModuleByUID(2);
    test::LogCapture log;
    // The general call refuses hero modules with a log line, because it is given neither a hero
    // nor a slot.
    EXPECT_FALSE(inventory->activateModule(tank));
    EXPECT_TRUE(log.contains("hero mudules must bee activate by activateModuleToHero(..) only!\n"));
    const struct {
        const char* name;
        Module* module;
        int hero, slot;
        const char* line; // null: none
        Asserts asserts;
    } refusals[] = {
        {"a killer module for the tank",
         killer,
         0,
         0,
         "Can't activate module 'killer_attack' , it not suitable for hero 'tank'\n",
         {}},
        {"an occupied slot",
         tank,
         0,
         1,
         "hero slot(1) is not empty for hero 'tank', can't activate module name = 'tank_shield'\n",
         {}},
        {"a hero type out of range", tank, 3, 0, nullptr, {"heroType < Hero::numTypes"}},
        {"a negative hero type", tank, -1, 0, nullptr, {"heroType < Hero::numTypes"}},
        {"a slot out of range", tank, 0, 3, nullptr, {"slotID < Hero::HERO_MODULE_SLOTS_NUM"}},
        {"no module", nullptr, 0, 0, nullptr, {"module"}},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that a line logged by an earlier case cannot satisfy
        // this one.
        test::LogCapture lines;
        EXPECT_FALSE(inventory->activateModuleToHero(c.module, c.hero, c.slot));
        if (c.line) {
            EXPECT_TRUE(lines.contains(c.line)) << lines.text();
        }
        // Misfits of game rules, such as the wrong hero or an occupied slot, are only logged; bad
        // arguments are reported as asserts. The list is compared in both cases, so an extra
        // assert fails too.
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    // None of the refusals may leave a trace: no action is queued and slot 0 is still empty.
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(inventory->getModuleFromHero(0, 0), nullptr);
    ASSERT_TRUE(inventory->activateModuleToHero(tank, 0, 2));
    EXPECT_EQ(actions(), "modules_enable(module_id=2,slot_number=2)");
    EXPECT_EQ(inventory->getModuleFromHero(0, 2), tank);
    EXPECT_TRUE(tank->isActive());
    // Deactivation empties the slot.
    mRecorder.clear();
    ASSERT_TRUE(inventory->deactivateModule(tank));
    EXPECT_EQ(actions(), "module_disable(module_id=2)");
    EXPECT_EQ(inventory->getModuleFromHero(0, 2), nullptr);
    // Module 3 still sits in slot 1. A slot is emptied by deactivating its module, as done above
    // for slot 2; clearing it under an active module is refused without an assert.
    EXPECT_FALSE(inventory->clearHeroSlot(0, 1)); // its module is still active
    EXPECT_EQ(takeAsserts(), Asserts());
}

// The only slot is filled by module 2, and the temporary module lies outside the regular slots. It
// can be activated only after a second slot is bought, and then it moves into that slot and loses
// its temporary mark.
TEST_F(InventoryActionsTest, ATemporaryModuleNeedsAFreeSlotAndLeavesTheTemporarySlot) {
    auto temporary = moduleRecord(1, Module::tUnitMarine, Module::tSimple, 1, false);
    temporary.set_is_temporary_slot(true);
    Inventory* inventory = ownInventory(playerModules(1, {temporary, moduleRecord(2, 0, 0, 1, false)}));
    Module* module = inventory->getModuleByUID(1);
    EXPECT_FALSE(inventory->canActivateModule(module));
    // An id of 0 buys a slot without freeing an item, and the action then carries no object id.
    ASSERT_TRUE(inventory->buyNewSlot(0));
    ASSERT_TRUE(inventory->activateModule(module));
    EXPECT_FALSE(module->isInTemporarySlot());
    EXPECT_EQ(actions(), "modules_buy_slot;modules_enable(module_id=1)");
}

// Starts with 60 crystals at 25 a slot: two purchases leave 10, so the third is refused. The first
// frees nothing, the second frees box 7, and module 8 is still waiting when the money runs out.
TEST_F(InventoryActionsTest, BuyingASlotPaysAndFreesAWaitingItem) {
    auto waitingBox = boxRecord(7, Module::tRare);
    waitingBox.set_require_user_action(true);
    auto waitingModule = moduleRecord(8, Module::tUnitMarine, Module::tSimple, 1, false);
    waitingModule.set_require_user_action(true);
    Inventory* inventory = ownInventory(playerModules(1, {waitingModule}, {waitingBox}), 60);
    ASSERT_TRUE(inventory->canBuyNewSlot());
    ASSERT_TRUE(inventory->buyNewSlot(0));
    EXPECT_EQ(inventory->getNumSlots(), 2);
    ASSERT_TRUE(inventory->buyNewSlot(7));
    EXPECT_FALSE(inventory->getLockedBoxByUID(7)->isRequireUserAction());
    EXPECT_EQ(inventory->getNumSlots(), 3);
    EXPECT_EQ(crystals(), 10);
    EXPECT_EQ(actions(), "modules_buy_slot;modules_buy_slot(unblock_object_id=7)");
    // The callback carries the signed change and the reason for the payment, not the new balance.
    EXPECT_TRUE(calls().find("onCrystalsChange -25 buy module slot") != std::string::npos) << calls();
    // Not affordable any more.
    EXPECT_FALSE(inventory->canBuyNewSlot());
    EXPECT_FALSE(inventory->buyNewSlot(8));
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
    // A refused purchase must not free the item it was meant for.
    EXPECT_TRUE(inventory->getModuleByUID(8)->isRequireUserAction());
}

// A wrong id does not stop the purchase: both calls succeed and send the id as given, and the
// asserts are the only sign. Id 99 matches no item; module 8 exists but is not waiting.
TEST_F(InventoryActionsTest, BuyingASlotForAnUnknownOrNotWaitingItemIsReported) {
    Inventory* inventory = ownInventory(playerModules(1, {moduleRecord(8, 0, 0, 1, false)}));
    ASSERT_TRUE(inventory->buyNewSlot(99));
    ASSERT_TRUE(inventory->buyNewSlot(8));
    EXPECT_EQ(takeAsserts(), (Asserts{"Unknown object to unblock!", "unblockModule->isRequireUserAction()"}));
    EXPECT_EQ(actions(), "modules_buy_slot(unblock_object_id=99);modules_buy_slot(unblock_object_id=8)");
    // A slot price of 0 is refused.
    install(config::getIndexByName("modules")).addInt("buy_slot_price_crystals", 0);
    EXPECT_FALSE(inventory->canBuyNewSlot());
    EXPECT_EQ(takeAsserts(), Asserts{"numCrystals > 0"});
}

TEST_F(InventoryActionsTest, SeenFlagsAreSentOnceAndOnlyWhenSet) {
    Inventory* inventory =
        ownInventory(playerModules(3, {moduleRecord(1, 0, 0, 1, false)}, {boxRecord(2, 0)}));
    Module* module = inventory->getModuleByUID(1);
    LockedBox* box = inventory->getLockedBoxByUID(2);
    EXPECT_TRUE(inventory->setModulePlayerSeen(module, true));
    // The flag is set already: the call still succeeds but adds no action, so the expected list
    // holds this one only once.
    EXPECT_TRUE(inventory->setModulePlayerSeen(module, true));
    EXPECT_TRUE(inventory->setModulePlayerSeenSetup(module, true));
    EXPECT_TRUE(inventory->setLockedBoxPlayerSeen(box, true));
    // Modules and boxes share one action and are told apart by the object id alone; the set-up
    // flag has an action of its own.
    EXPECT_EQ(actions(), "modules_set_player_see(object_id=1);modules_set_player_see_setup(object_id=1);"
                         "modules_set_player_see(object_id=2)");
    mRecorder.clear();
    // Taking the flag back changes only the local module; nothing is sent for it.
    EXPECT_TRUE(inventory->setModulePlayerSeen(module, false));
    EXPECT_FALSE(module->isPlayerSeen());
    EXPECT_EQ(actions(), "");
    const bool attack[Module::numAttributes] = {true};
    // A module that was never added to the inventory. It is refused although it is a valid object,
    // because membership is what counts.
    Module stranger(5, 0, attack, 0, 1);
    EXPECT_FALSE(inventory->setModulePlayerSeen(&stranger, true));
    EXPECT_FALSE(inventory->setLockedBoxPlayerSeen(nullptr, true));
    EXPECT_EQ(takeAsserts(), (Asserts{"can", "can"}));
}

TEST_F(InventoryActionsTest, RemovalSendsModulesAtOnceAndLeavesBoxesQueued) {
    Inventory* inventory = ownInventory(playerModules(
        9, {moduleRecord(1, 0, 0, 1, false), moduleRecord(2, Module::tHeroTank_attack, 0, 1, true, {0}, 0)},
        {boxRecord(3, 0), boxRecord(4, 0)}));
    ASSERT_TRUE(inventory->removeModule(inventory->getModuleByUID(1), true));
    // Nothing is left in the queue after the module's removal, while the box's removal below stays
    // pending. The two calls also differ in their second argument.
    EXPECT_FALSE(pendingActions());
    EXPECT_EQ(actions(), "modules_remove_object(object_id=1)");
    mRecorder.clear();
    ASSERT_TRUE(inventory->removeLockedBox(inventory->getLockedBoxByUID(3), false));
    EXPECT_TRUE(pendingActions());
    EXPECT_EQ(actions(), "modules_delete_object(object_id=3)");
    // A worn hero module leaves its hero slot empty.
    ASSERT_EQ(inventory->getModuleFromHero(0, 0)->getUID(), 2);
    ASSERT_TRUE(inventory->removeModule(inventory->getModuleByUID(2), false));
    EXPECT_EQ(inventory->getModuleFromHero(0, 0), nullptr);
    EXPECT_EQ(inventory->getNumModules(), 0);
    EXPECT_EQ(inventory->getNumLockedBoxes(), 1);
    const bool attack[Module::numAttributes] = {true};
    Module stranger(5, 0, attack, 0, 1);
    EXPECT_FALSE(inventory->removeModule(&stranger, true));
    EXPECT_FALSE(inventory->removeModule(nullptr, true));
    EXPECT_FALSE(inventory->removeLockedBox(nullptr, true));
    // Each refusal has its own assert, in the order of the calls: a module not in the inventory,
    // no module, no box.
    EXPECT_EQ(takeAsserts(), (Asserts{"it != mModules.end()", "module", "lockedBox"}));
}

// A pair must match in tier and level. Being at the top level does not rule a pair out by itself:
// two rare modules of level 5 are accepted, two legendary ones of level 3 are not. A level above
// the top is refused.
TEST_F(InventoryActionsTest, UpgradesNeedTwoEqualModulesBelowTheirTop) {
    // The top levels are kept for the whole class, so values from an earlier test could decide the
    // cases below.
    Module::_resetMaxLevels();
    const struct {
        const char* name;
        int tier1, tier2;
        uint32_t level1, level2;
        bool temporary; // both in the temporary slot, no slot free
        bool can;
    } cases[] = {
        {"two rare modules of level 2", Module::tRare, Module::tRare, 2, 2, false, true},
        {"two rare modules at the top", Module::tRare, Module::tRare, 5, 5, false, true},
        {"two legendary modules at the top", Module::tLegendary, Module::tLegendary, 3, 3, false, false},
        {"two legendary modules below the top", Module::tLegendary, Module::tLegendary, 2, 2, false, true},
        {"above the top", Module::tSimple, Module::tSimple, 6, 6, false, false},
        {"different levels", Module::tRare, Module::tRare, 2, 3, false, false},
        {"different tiers", Module::tRare, Module::tSimple, 2, 2, false, false},
        {"both temporary without a free slot", Module::tRare, Module::tRare, 2, 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = moduleRecord(1, 0, c.tier1, c.level1, false);
        auto second = moduleRecord(2, 0, c.tier2, c.level2, false);
        first.set_is_temporary_slot(c.temporary);
        second.set_is_temporary_slot(c.temporary);
        // No regular slot in the temporary case, so the two temporary modules have nowhere to go;
        // five slots otherwise, more than the pair needs.
        Inventory* inventory = ownInventory(playerModules(c.temporary ? 0 : 5, {first, second}));
        // The requests are counted as a difference, so those of earlier cases do not matter.
        const size_t before = requests().size();
        EXPECT_EQ(inventory->canUpgradeModule(inventory->getModuleByUID(1), inventory->getModuleByUID(2)),
                  c.can);
        EXPECT_EQ(inventory->startUpgradeModule(inventory->getModuleByUID(1), inventory->getModuleByUID(2)),
                  c.can);
        EXPECT_EQ(requests().size() - before, c.can ? 1u : 0u);
        if (c.can) {
            EXPECT_EQ(requests().back(), path("upgrade_modules"));
        }
        // The question and the attempt are both made, but a refusal leaves one assert: asking is
        // silent, and only the attempt reports.
        EXPECT_EQ(takeAsserts(), c.can ? Asserts() : Asserts{"can"});
    }
}

// Two reasons to refuse: a base that is not the player's own, and a request still running. Calls
// that only ask return false silently, while calls that act also report "can", which is why four
// refusals on the guest base leave two asserts.
TEST_F(InventoryActionsTest, RequestsRefuseOutsideTheOwnBaseAndWhileOneRuns) {
    Inventory* guest =
        ownInventory(playerModules(3, {}, {boxRecord(1, Module::tRare)}), 1000, pd::MODE_GUEST);
    EXPECT_FALSE(guest->requestCurrentModules());
    EXPECT_FALSE(guest->canOpenLockedBox(guest->getLockedBoxByUID(1)));
    EXPECT_FALSE(guest->canBuySupplyPack("crystal_pack", true));
    // The price is 0, so a lack of crystals cannot be the reason for the refusal.
    EXPECT_FALSE(guest->buyModule("tesla", 1, 0));
    EXPECT_EQ(takeAsserts(), (Asserts{"can", "can"}));

    Inventory* inventory = ownInventory(playerModules(3, {}, {boxRecord(1, Module::tRare)}), 1000);
    ASSERT_TRUE(inventory->buySupplyPack("crystal_pack", true));
    EXPECT_EQ(crystals(), 1000); // the tutorial pack is free
    EXPECT_TRUE(inventory->isRequestInProgress());
    EXPECT_FALSE(inventory->requestCurrentModules());
    // The box key is not paid for while a request runs.
    EXPECT_TRUE(inventory->canOpenLockedBox(inventory->getLockedBoxByUID(1)));
    EXPECT_FALSE(inventory->openLockedBox(inventory->getLockedBoxByUID(1)));
    EXPECT_EQ(crystals(), 1000);
    // A running purchase is never replaced.
    EXPECT_FALSE(inventory->buyModule("tesla", 1, 10));
    EXPECT_EQ(crystals(), 1000);
    EXPECT_EQ(takeAsserts(), (Asserts{"can", "can", "can"}));
    // The three refused calls sent nothing; the supply pack is the only request.
    EXPECT_EQ(requests(), Requests{path("buy_supply_pack")});
}

// A payment whose handler releases the base buys nothing: no action, no request, nothing read of
// the released inventory.
TEST_F(InventoryActionsTest, APaymentWhoseHandlerReleasesTheBaseBuysNothing) {
    const struct {
        const char* name;
        std::function<bool(Inventory*)> buy;
    } cases[] = {
        {"a slot", [](Inventory* inventory) { return inventory->buyNewSlot(0); }},
        {"a slot that unblocks", [](Inventory* inventory) { return inventory->buyNewSlot(1); }},
        {"a box key",
         [](Inventory* inventory) { return inventory->openLockedBox(inventory->getLockedBoxByUID(1)); }},
        {"a supply pack",
         [](Inventory* inventory) { return inventory->buySupplyPack("crystal_pack", false); }},
        {"a module", [](Inventory* inventory) { return inventory->buyModule("tesla", 1, 50); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new base for each case, since the one before was released by its handler.
        Inventory* inventory = ownInventory(playerModules(1, {}, {boxRecord(1, Module::tRare)}), 1000);
        releaseOn("onCrystalsChange");
        mRecorder.clear();
        // The pointer is dead once this returns, so the checks below read only the profile and the
        // recorder.
        EXPECT_FALSE(c.buy(inventory));
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(requests(), Requests{});
        EXPECT_EQ(actions(), "");
        // The releasing handler must not stay in place for the payments of the next case.
        hookOn("onCrystalsChange", [] {});
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// Each purchase's payment handler makes the same purchase again: every purchase that applies is
// paid once and sent once, and one the handler's purchase took the place of gets its price back.
TEST_F(InventoryActionsTest, APurchaseMadeAgainByItsPaymentsHandlerIsPaidOncePerPurchase) {
    // The two purchases nest: the outer one pays, its callback runs the whole inner one, and then
    // the outer one goes on. A plain slot can be bought twice, so 2 * 25 = 50 are paid. The others
    // can apply only once, because the inner purchase has already freed the box or started the
    // request when the outer one continues.
    const struct {
        const char* name;
        const char* event;
        std::function<bool(Inventory*)> buy;
        int applied;      // purchases that apply: the outer one and the handler's
        int resource;     // the price's resource, -1 for crystals
        int price;        // of each
        const char* sent; // what each applied purchase sends: an action or a request path
        std::function<int(Inventory*)> effect; // the slots bought (0 for a request)
    } cases[] = {
        {"a slot", "onCrystalsChange", [](Inventory* inventory) { return inventory->buyNewSlot(0); }, 2, -1,
         25, "modules_buy_slot", [](Inventory* inventory) { return inventory->getNumSlots() - 1; }},
        {"a slot that unblocks the box", "onCrystalsChange",
         [](Inventory* inventory) { return inventory->buyNewSlot(1); }, 1, -1, 25, "modules_buy_slot",
         [](Inventory* inventory) { return inventory->getNumSlots() - 1; }},
        {"a box key", "onCrystalsChange",
         [](Inventory* inventory) { return inventory->openLockedBox(inventory->getLockedBoxByUID(1)); }, 1,
         -1, 20, "unlock_locked_box", nullptr},
        {"a supply pack", "onCrystalsChange",
         [](Inventory* inventory) { return inventory->buySupplyPack("crystal_pack", false); }, 1, -1, 300,
         "buy_supply_pack", nullptr},
        {"a module", "onCrystalsChange",
         [](Inventory* inventory) { return inventory->buyModule("tesla", 1, 50); }, 1, -1, 50, "buy_module",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1000 crystals cover the outer and the inner price together, even for the pack: 1000 -
        // 300 - 300 = 400 while both are paid, then 700 once one price is back.
        Inventory* inventory = ownInventory(playerModules(1, {}, {boxRecord(1, Module::tRare)}), 1000);
        // Makes the box wait, so that buying a slot for it has something to free.
        inventory->getLockedBoxByUID(1)->_setRequireUserAction(true);
        const auto held = [&] { return c.resource < 0 ? crystals() : mBase->getResource(c.resource); };
        bool armed = true;
        hookOn(c.event, [&] {
            // Disarmed first, because the inner purchase triggers the same callback and would
            // otherwise nest without end.
            if (std::exchange(armed, false)) c.buy(inventory);
        });
        mRecorder.clear();
        const int before = held();
        c.buy(inventory);
        EXPECT_FALSE(armed);
        // The net cost is compared, so a price that was taken and given back counts as nothing.
        EXPECT_EQ(before - held(), c.applied * c.price);
        std::string sent = actions();
        // Actions and request paths are joined into one text, because some purchases send the one
        // and some the other; the search below then works for both.
        for (const std::string& request : requests())
            sent += ";" + request;
        int count = 0;
        // Counts each place where the name occurs, so a purchase sent twice gives 2.
        for (size_t at = sent.find(c.sent); at != std::string::npos; at = sent.find(c.sent, at + 1))
            ++count;
        EXPECT_EQ(count, c.applied) << sent;
        if (c.effect) {
            // The base starts with one slot, so the slots bought are the number of slots less one.
            EXPECT_EQ(c.effect(inventory), c.applied);
        }
        hookOn(c.event, [] {});
        // The asserts are dropped without a comparison; this test is about what is paid and sent.
        takeAsserts();
    }
}

// The key's payment handler removes the box: no key is bought, and its price comes back.
TEST_F(InventoryActionsTest, ABoxRemovedByTheKeysPaymentHandlerIsNotOpened) {
    Inventory* inventory = ownInventory(playerModules(3, {}, {boxRecord(1, Module::tLegendary)}), 400);
    gameAPI::LockedBox* box = inventory->getLockedBoxByUID(1);
    ASSERT_NE(box, nullptr);
    bool armed = true;
    hookOn("onCrystalsChange", [&] {
        if (std::exchange(armed, false)) {
            // Runs inside openLockedBox, after the price is taken and before the request. The box
            // pointer is dead from then on, so the test looks the box up by its id afterwards.
            EXPECT_TRUE(inventory->removeLockedBox(box, false));
        }
    });
    EXPECT_FALSE(inventory->openLockedBox(box));
    EXPECT_FALSE(armed);
    EXPECT_EQ(inventory->getLockedBoxByUID(1), nullptr);
    // The key's 30 crystals were taken and came back, so the balance is the one from the start.
    EXPECT_EQ(crystals(), 400);
    EXPECT_EQ(requests(), Requests{});
    hookOn("onCrystalsChange", [] {});
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// Follows one balance down: 400 - 30 for the legendary key is 370, less 300 for the pack is 70,
// less 70 for the module is 0. The second half starts again with 400 and shows that a price is
// returned when no request could be made.
TEST_F(InventoryActionsTest, PricesAreTakenBeforeTheRequestAndGivenBackWithoutOne) {
    Inventory* inventory = ownInventory(playerModules(3, {}, {boxRecord(1, Module::tLegendary)}), 400);
    ASSERT_TRUE(inventory->openLockedBox(inventory->getLockedBoxByUID(1)));
    EXPECT_EQ(crystals(), 370);
    EXPECT_TRUE(calls().find("onCrystalsChange -30 buy legendary locked box key") != std::string::npos)
        << calls();
    // The answer ends the request, without which the next purchase would be refused. It brings the
    // same box again, and the second half of the test needs that box.
    reply(sCompleted, playerModules(3, {}, {boxRecord(1, Module::tLegendary)}).SerializeAsString());
    ASSERT_TRUE(inventory->buySupplyPack("crystal_pack", false));
    EXPECT_EQ(crystals(), 70);
    // A request that was sent and then failed gives nothing back: 70 crystals remain, as the
    // prices of 71 refused and 70 accepted below show.
    reply(sFailed, "");
    EXPECT_FALSE(inventory->canBuySupplyPack("crystal_pack", false));
    EXPECT_FALSE(inventory->canBuySupplyPack("titan_pack", false)); // no titan held
    // A module costs what the caller says; more than the base holds is refused without a request.
    EXPECT_FALSE(inventory->buyModule("tesla", 2, 71));
    EXPECT_FALSE(inventory->buyModule("tesla", 2, -1));
    EXPECT_EQ(takeAsserts(), (Asserts{"can", "can"}));
    // A price equal to everything held is still affordable.
    ASSERT_TRUE(inventory->buyModule("tesla", 2, 70));
    EXPECT_EQ(crystals(), 0);
    EXPECT_EQ(requests(), (Requests{path("unlock_locked_box"), path("buy_supply_pack"), path("buy_module")}));

    // No handle for a request: the price comes back.
    reply(sFailed, "");
    mBase->addCrystals(400, "test");
    // From here each request comes back without a handle, so a purchase gets as far as paying and
    // then fails to send.
    gameAPI::protocol::setRequestProxy(
        [](const char*, GSProtocol::Queue*) -> GSProtocol::Request* { return nullptr; });
    EXPECT_FALSE(inventory->openLockedBox(inventory->getLockedBoxByUID(1)));
    EXPECT_FALSE(inventory->buySupplyPack("crystal_pack", false));
    EXPECT_FALSE(inventory->buyModule("tesla", 1, 50));
    EXPECT_EQ(crystals(), 400);
    // Buying a module reports the handle of the supply pack request: the two purchases share it,
    // so they also exclude each other.
    EXPECT_EQ(takeAsserts(), (Asserts{"mRequestHandle != 0", "mBuySupplyPackRequestHandle != 0",
                                      "mBuySupplyPackRequestHandle != 0"}));
    EXPECT_FALSE(inventory->isRequestInProgress());
    // The proxy set above took the recorder's place; this puts the recorder back.
    mRecorder.install();
}

// Four kinds of reply in turn: a good one, a failed connection, a body that cannot be read, and
// one nobody asked for. Only the first changes the inventory, and each of the first three ends the
// request so that another can be made.
TEST_F(InventoryActionsTest, RepliesReloadTheInventoryAndTellTheScripts) {
    Inventory* inventory = ownInventory(playerModules(3, {moduleRecord(1, 0, 0, 1, false)}));
    ASSERT_TRUE(inventory->requestCurrentModules());
    clearCalls();
    reply(sCompleted, playerModules(6, {moduleRecord(4, 0, 1, 2, false), moduleRecord(5, 0, 2, 2, false)})
                          .SerializeAsString());
    // The reply replaces the inventory instead of adding to it: module 1 is gone and only modules
    // 4 and 5 are left.
    EXPECT_EQ(inventory->getNumModules(), 2);
    // Module 5 comes first although it was sent second; the two differ only in id and tier, so the
    // order is not that of the reply.
    EXPECT_EQ(inventory->getModule(0)->getUID(), 5);
    EXPECT_EQ(inventory->getNumSlots(), 6);
    EXPECT_EQ(calls(), "onModuleInventoryUpdated true");
    EXPECT_FALSE(inventory->isRequestInProgress());

    // A failed request: event 129, no callback, nothing changed.
    ASSERT_TRUE(inventory->requestCurrentModules());
    clearCalls();
    reply(sConnectionError, "");
    EXPECT_EQ(sServerErrors, 1);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(inventory->getNumModules(), 2);
    EXPECT_FALSE(inventory->isRequestInProgress());

    // A body that does not parse: reported, told as a failure, nothing changed.
    ASSERT_TRUE(inventory->requestCurrentModules());
    clearCalls();
    reply(sCompleted, "\x0a\x05garbage");
    EXPECT_EQ(calls(), "onModuleInventoryUpdated false");
    EXPECT_EQ(inventory->getNumModules(), 2);
    EXPECT_EQ(takeAsserts(), Asserts{"success"});
    // A reply to no request of the inventory is ignored.
    reply(sCompleted, playerModules(0).SerializeAsString());
    // The stray reply held an empty inventory, so accepting it would have left no modules here.
    EXPECT_EQ(inventory->getNumModules(), 2);
}

// Builds the reply to a purchase: a module, an empty slot and four hero cards. Module 70 appears
// both in the new inventory and in the pack's content. Without the inventory part the reply is
// incomplete, and the last test uses it that way.
gm::BuySupplyPackResponse purchase(bool withModules) {
    gm::BuySupplyPackResponse answer;
    if (withModules)
        *answer.mutable_player_modules() =
            playerModules(5, {moduleRecord(70, Module::tUnitBuggy, 0, 1, false)});
    auto* content = answer.mutable_supply_pack_content();
    *content->add_slots()->mutable_module() = moduleRecord(70, Module::tUnitBuggy, 0, 1, false);
    // A slot that brought nothing. It gets no record, so three slots sent become two recorded and
    // the cards move up to index 1.
    content->add_slots();
    auto* cards = content->add_slots()->mutable_hero_cards();
    // The server's hero type 3 reads back as 2 in the game, where the types start at 0.
    cards->set_type(game_logic::heroes::HeroType(3));
    cards->set_count(4);
    return answer;
}

TEST_F(InventoryActionsTest, APurchaseReplyRecordsWhatEachSlotBrought) {
    Inventory* inventory = ownInventory(playerModules(3));
    // The tutorial purchase is free, so the test does not depend on the crystals held.
    ASSERT_TRUE(inventory->buySupplyPack("crystal_pack", true));
    clearCalls();
    reply(sCompleted, purchase(true).SerializeAsString());
    EXPECT_EQ(calls(), "onModuleInventoryUpdated true");
    ASSERT_EQ(inventory->getBoughtSupplyPackSlotsNum(), 2);
    EXPECT_EQ(inventory->getSupplyPackSlotType(0), ModulesSupplyPacks::stModule);
    // The record leads to the inventory's own module 70, not to a copy, so the inventory has to be
    // loaded before the slots are recorded.
    EXPECT_EQ(inventory->getSupplyPackSlotModule(0), inventory->getModuleByUID(70));
    EXPECT_EQ(inventory->getSupplyPackSlotType(1), ModulesSupplyPacks::stHeroCards);
    EXPECT_EQ(inventory->getSupplyPackSlotHeroCardsType(1), 2);
    EXPECT_EQ(inventory->getSupplyPackSlotHeroCardsCount(1), 4);
    EXPECT_EQ(takeAsserts(), Asserts());
    // The count is 2, so this is the first index past the end.
    const int past = inventory->getBoughtSupplyPackSlotsNum();
    EXPECT_EQ(inventory->getSupplyPackSlotType(-1), ModulesSupplyPacks::numSlotTypes);
    EXPECT_EQ(inventory->getSupplyPackSlotType(past), ModulesSupplyPacks::numSlotTypes);
    // The slot exists but holds cards: asking for its module gives null and reports the wrong
    // kind. The next line does the reverse, where 3 stands for no hero type.
    EXPECT_EQ(inventory->getSupplyPackSlotModule(1), nullptr);
    EXPECT_EQ(inventory->getSupplyPackSlotHeroCardsType(0), 3);
    EXPECT_EQ(inventory->getSupplyPackSlotHeroCardsCount(past), 0);
    const std::string range = "index >= 0 && index < getBoughtSupplyPackSlotsNum()";
    EXPECT_EQ(takeAsserts(),
              (Asserts{range, range,
                       "mLastBoughtSupplyPackSlots[index].type == ModulesSupplyPacks::SlotType::stModule",
                       "mLastBoughtSupplyPackSlots[index].type == ModulesSupplyPacks::SlotType::stHeroCards",
                       range}));
    // A load starts from an empty inventory, purchase records included.
    const auto none = playerModules(1);
    // The records point to modules of the old inventory, so they must not outlive it.
    ASSERT_TRUE(inventory->load(&none));
    EXPECT_EQ(inventory->getBoughtSupplyPackSlotsNum(), 0);
}

// The content alone is not enough: without the inventory the reply counts as failed, and the
// pack's slots are not recorded either. The scripts are still told, with false, and the request
// ends so that the player can go on.
TEST_F(InventoryActionsTest, APurchaseReplyWithoutTheInventoryChangesNothing) {
    Inventory* inventory = ownInventory(playerModules(3, {moduleRecord(1, 0, 0, 1, false)}));
    // The price is 0, so the test needs no crystals.
    ASSERT_TRUE(inventory->buyModule("tesla", 1, 0));
    clearCalls();
    reply(sCompleted, purchase(false).SerializeAsString());
    EXPECT_EQ(calls(), "onModuleInventoryUpdated false");
    EXPECT_EQ(takeAsserts(), Asserts{"success"});
    EXPECT_EQ(inventory->getNumModules(), 1);
    EXPECT_EQ(inventory->getNumSlots(), 3);
    EXPECT_EQ(inventory->getBoughtSupplyPackSlotsNum(), 0);
    EXPECT_FALSE(inventory->isRequestInProgress());
}

} // namespace inventory_actions_test
