// The inventory's contents: load order, hero slots, free slots, queries, added items, the
// purchase records and the config lookups; the star base loads it in every mode.
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"

#include <gtest/gtest.h>

namespace inventory_test {

using gameAPI::Inventory;
using gameAPI::LockedBox;
using gameAPI::Module;
using test::boxRecord;
using test::moduleRecord;
using test::playerModules;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;

// Loads hand-built records into an inventory and checks what its queries, additions and config
// lookups give back. Most tests get their inventory from ownInventory(), and some then call load()
// again on the same object to see what a reload replaces. takeAsserts() returns the reports
// collected so far and empties the list, so each call covers only the steps since the one before.
// That makes the order of checks matter: expected silence is confirmed before bad input is tried.
class InventoryTest : public test::ModulesFixture {
protected:
    // Gives the UIDs in list order, so one comparison checks both the contents and the sorting.
    static std::vector<int> uids(const Inventory& inventory) {
        std::vector<int> out;
        for (int i = 0; i < inventory.getNumModules(); ++i)
            out.push_back(inventory.getModule(unsigned(i))->getUID());
        return out;
    }
    static std::vector<int> boxUids(const Inventory& inventory) {
        std::vector<int> out;
        for (int i = 0; i < inventory.getNumLockedBoxes(); ++i)
            out.push_back(inventory.getLockedBox(unsigned(i))->getUID());
        return out;
    }
};

// Tier decides first, highest to lowest, then level, highest to lowest, and equal items keep their
// record order. So legendary module 1 leads at level 3, rare 4 and 5 tie at level 7 and stay in
// that order ahead of rare 3 at level 5, and simple 2 comes last.
TEST_F(InventoryTest, EveryModeLoadsTheInventoryInTierAndLevelOrder) {
    const auto modules = playerModules(9,
                                       {moduleRecord(1, Module::tUnitBuggy, Module::tLegendary, 3, false),
                                        moduleRecord(2, Module::tUnitBuggy, Module::tSimple, 5, false),
                                        moduleRecord(3, Module::tUnitBuggy, Module::tRare, 5, false),
                                        moduleRecord(4, Module::tUnitBuggy, Module::tRare, 7, false),
                                        moduleRecord(5, Module::tUnitBuggy, Module::tRare, 7, false),
                                        moduleRecord(6, Module::tUnitBuggy, Module::tRare, 7, false, {})},
                                       {boxRecord(10, Module::tSimple), boxRecord(11, Module::tLegendary),
                                        boxRecord(12, Module::tSimple), boxRecord(13, Module::tRare)});
    for (pd::ModeType mode : {pd::MODE_OWN, pd::MODE_GUEST, pd::MODE_ATTACK, pd::MODE_REPLAY}) {
        SCOPED_TRACE(mode);
        Inventory* inventory = ownInventory(modules, 1000, mode);
        // The module without attributes is dropped.
        EXPECT_EQ(uids(*inventory), (std::vector<int>{1, 4, 5, 3, 2}));
        EXPECT_EQ(boxUids(*inventory), (std::vector<int>{11, 13, 10, 12}));
        EXPECT_EQ(inventory->getNumSlots(), 9);
        // Five modules and four boxes fill the nine slots exactly; the dropped module 6 takes
        // none.
        EXPECT_EQ(inventory->getNumFreeSlots(), 0);
        EXPECT_TRUE(inventory->isLoaded());
    }
}

TEST_F(InventoryTest, AnEmptyRecordLeavesAnEmptyInventory) {
    Inventory* inventory = ownInventory(playerModules(4, {moduleRecord(1, 0, 0, 1, true)}));
    // Makes sure there is something for the empty record to clear.
    ASSERT_EQ(inventory->getNumModules(), 1);
    const game_logic::modules::PlayerModules empty;
    ASSERT_TRUE(inventory->load(&empty));
    EXPECT_EQ(inventory->getNumModules(), 0);
    EXPECT_EQ(inventory->getNumLockedBoxes(), 0);
    EXPECT_EQ(inventory->getNumSlots(), 0);
    EXPECT_EQ(inventory->getNumFreeSlots(), 0);
    // The reload drops the old modules, so a hero slot that kept its pointer would refer to a
    // deleted one.
    for (int hero = 0; hero < 3; ++hero)
        for (unsigned slot = 0; slot < 3; ++slot)
            EXPECT_EQ(inventory->getModuleFromHero(hero, slot), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts());
    // An empty record is valid and loads silently, while a null one is refused and reported.
    EXPECT_FALSE(inventory->load(nullptr));
    EXPECT_EQ(takeAsserts(), Asserts{"info"});
}

TEST_F(InventoryTest, ActiveHeroModulesTakeTheirSlotsAndTheFirstClaimantWins) {
    Inventory* inventory = ownInventory(playerModules(0));
    // Modules 1 and 2 both claim slot 1 of hero 0. Module 1 comes first in the record, so 2 can
    // win only if slots are given out after sorting. Module 4 asks for slot 3, outside 0 to 2, and
    // module 5 has a valid slot but is inactive.
    const auto record = playerModules(
        9, {moduleRecord(1, Module::tHeroTank_attack, Module::tSimple, 2, true, {Module::aDamage}, 1),
            moduleRecord(2, Module::tHeroTank_health, Module::tRare, 1, true, {Module::aHealth}, 1),
            moduleRecord(3, Module::tHeroHealer_shield, Module::tSimple, 1, true, {Module::aShield}),
            moduleRecord(4, Module::tHeroKiller_attack, Module::tSimple, 1, true, {Module::aDamage}, 3),
            moduleRecord(5, Module::tHeroKiller_health, Module::tSimple, 1, false, {Module::aHealth}, 2)});
    test::LogCapture log;
    ASSERT_TRUE(inventory->load(&record));
    EXPECT_EQ(inventory->getModuleFromHero(0, 1)->getUID(), 2); // the rare one sorts first
    EXPECT_EQ(inventory->getModuleFromHero(2, 0)->getUID(), 3); // no slot index: slot 0
    for (unsigned slot = 0; slot < 3; ++slot)
        EXPECT_EQ(inventory->getModuleFromHero(1, slot), nullptr);
    // A module that gets no slot stays in the list and stays active.
    EXPECT_TRUE(inventory->getModuleByUID(1)->isActive());
    EXPECT_TRUE(inventory->getModuleByUID(4)->isActive());
    // One line and one report of each kind for the load, not one per module left out.
    EXPECT_EQ(log.countOf("Too match active modules for hero '"), 1u);
    // The line names module 1, the first to miss out in sorted order, and its count of 2 covers
    // modules 1 and 4.
    EXPECT_TRUE(log.contains(
        "Too match active modules for hero 'tank', module name = 'tank_attack' (2 modules keep no slot)\n"));
    // Reports do not follow the module order: module 1, whose slot was taken, sorts before module
    // 4, yet the range report for 4 comes first.
    EXPECT_EQ(takeAsserts(),
              (Asserts{"slotIndex >= 0 && slotIndex < Hero::HERO_MODULE_SLOTS_NUM",
                       "!mHeroes[heroType][slotIndex]", "Too match active modules for hero!"}));
    EXPECT_EQ(inventory->getModuleFromHero(3, 0), nullptr);
    EXPECT_EQ(inventory->getModuleFromHero(0, 3), nullptr);
    EXPECT_EQ(takeAsserts(), (Asserts{"heroType < Hero::numTypes", "slotID < Hero::HERO_MODULE_SLOTS_NUM"}));
}

// Free slots are the slots less the items that occupy one, never below 0. Each case has six
// modules and a box. With 5 slots, two temporary modules and a waiting box leave four occupants,
// so 5 - 4 = 1; with 9 slots and three waiting modules, 9 - 4 = 5.
TEST_F(InventoryTest, FreeSlotsCountWhatOccupiesOne) {
    const struct {
        const char* name;
        uint32_t slots;
        int temporary;   // modules in the temporary slot, of six
        int waiting;     // modules waiting for a user action, of six
        bool boxWaiting; // the one box waits for a user action
        int free;
        bool reported;
    } cases[] = {
        {"more items than slots", 5, 0, 0, false, 0, true},
        {"exactly full", 7, 0, 0, false, 0, false},
        {"temporary and waiting items take none", 5, 2, 0, true, 1, false},
        {"waiting modules take none", 9, 0, 3, false, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = playerModules(c.slots, {}, {boxRecord(20, Module::tRare)});
        record.mutable_locked_boxes(0)->set_require_user_action(c.boxWaiting);
        for (int i = 0; i < 6; ++i) {
            auto module = moduleRecord(uint32_t(i + 1), Module::tUnitMarine, Module::tSimple, 1, false);
            module.set_is_temporary_slot(i < c.temporary);
            // Waiting modules are marked from the end and temporary ones from the start, so the
            // two groups stay apart while they total six or fewer. With 3 waiting, these are i =
            // 3, 4 and 5.
            module.set_require_user_action(i >= 6 - c.waiting);
            *record.add_modules() = module;
        }
        Inventory* inventory = ownInventory(record);
        EXPECT_EQ(inventory->getNumFreeSlots(), c.free);
        EXPECT_EQ(inventory->hasFreeSlots(), c.free > 0);
        // Five slots for seven items gives -2, which is returned as 0. Both getNumFreeSlots and
        // hasFreeSlots work out the count, hence two equal reports.
        EXPECT_EQ(takeAsserts(),
                  c.reported ? (Asserts{"numFreeSlots >= 0", "numFreeSlots >= 0"}) : Asserts());
    }
}

TEST_F(InventoryTest, QueriesFindTheFirstMatchInListOrder) {
    auto seen = moduleRecord(4, Module::tTowerTesla, Module::tSimple, 1, false);
    seen.set_player_see_setup(true);
    auto waiting = moduleRecord(5, Module::tTowerTesla, Module::tSimple, 1, false);
    waiting.set_require_user_action(true);
    auto seenBox = boxRecord(31, Module::tRare);
    seenBox.set_player_see(true);
    auto waitingBox = boxRecord(32, Module::tSimple);
    waitingBox.set_require_user_action(true);
    // After sorting, the modules stand as 6, 1, 4, 5 and the boxes as 30, 31, 32; "first" below
    // means first in these lists.
    Inventory* inventory = ownInventory(
        playerModules(10,
                      {moduleRecord(1, Module::tTowerTesla, Module::tRare, 2, true), seen, waiting,
                       moduleRecord(6, Module::tTowerTesla, Module::tLegendary, 1, false)},
                      {boxRecord(30, Module::tRare), seenBox, waitingBox}));
    EXPECT_EQ(inventory->getActiveModuleByType(Module::tTowerTesla)->getUID(), 1);
    EXPECT_EQ(inventory->getFirstInactiveModuleByType(Module::tTowerTesla)->getUID(), 6);
    EXPECT_EQ(inventory->getActiveModuleByType(Module::tTowerPlasma), nullptr);
    EXPECT_EQ(inventory->getModuleWithRequireUserAction()->getUID(), 5);
    EXPECT_EQ(inventory->getModuleByUID(4)->getUID(), 4);
    EXPECT_EQ(inventory->getModuleByUID(99), nullptr);
    // Of the four modules only 4 is not new, because its player_see_setup is set.
    EXPECT_EQ(inventory->getNumNewModules(), 3);
    EXPECT_EQ(inventory->getNumModulesWithRequireUserAction(), 1);
    EXPECT_EQ(inventory->getLockedBoxByTier(Module::tRare)->getUID(), 30);
    EXPECT_EQ(inventory->getLockedBoxByTier(Module::tLegendary), nullptr);
    EXPECT_EQ(inventory->getLockedBoxByUID(32)->getUID(), 32);
    EXPECT_EQ(inventory->getLockedBoxWithRequireUserAction()->getUID(), 32);
    // Boxes go by player_see instead, which leaves out box 31.
    EXPECT_EQ(inventory->getNumNewLockedBoxs(), 2);
    EXPECT_EQ(inventory->getNumLockedBoxesWithRequireUserAction(), 1);
    EXPECT_FALSE(inventory->containsModule(nullptr));
    EXPECT_FALSE(inventory->containsLockedBox(nullptr));
    EXPECT_EQ(takeAsserts(), Asserts());
    // Four modules and three boxes are held, so 4 and 3 are the first invalid indexes.
    EXPECT_EQ(inventory->getModule(4), nullptr);
    EXPECT_EQ(inventory->getLockedBox(3), nullptr);
    EXPECT_EQ(inventory->getActiveModuleByType(Module::numTypes), nullptr);
    EXPECT_EQ(inventory->getLockedBoxByTier(Module::numTiers), nullptr);
    EXPECT_EQ(takeAsserts(), (Asserts{"index < mModules.size()", "index < mLockedBoxes.size()",
                                      "type < Module::numTypes", "tier < Module::numTiers"}));
}

TEST_F(InventoryTest, AddedItemsAreAppendedAndWaitWithoutAFreeSlot) {
    Inventory* inventory = ownInventory(playerModules(2, {moduleRecord(1, 0, Module::tSimple, 1, false)}));
    const bool attack[Module::numAttributes] = {true};
    // The cases build on each other. One of two slots is taken, so module 10 gets the last one; 11
    // finds none and goes to the temporary slot; 12 may not use that and waits for the user.
    const struct {
        bool allowTemporary;
        bool temporary, waiting;
    } cases[] = {{true, false, false}, {true, true, false}, {false, false, true}};
    int uid = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(uid);
        // Once addModule returns true the inventory owns the module, so the test does not delete
        // it.
        auto* module = new Module(uid, Module::tUnitMarine, attack, Module::tLegendary, 1);
        ASSERT_TRUE(inventory->addModule(module, c.allowTemporary));
        // Additions are not sorted in: these legendary modules stay behind simple module 1.
        EXPECT_EQ(inventory->getModule(unsigned(inventory->getNumModules() - 1)), module);
        EXPECT_EQ(module->isInTemporarySlot(), c.temporary);
        EXPECT_EQ(module->isRequireUserAction(), c.waiting);
        ++uid;
    }
    auto* box = new LockedBox(40, Module::tLegendary);
    ASSERT_TRUE(inventory->addLockedBox(box));
    // addLockedBox has no temporary option, so with both slots taken the box has to wait.
    EXPECT_TRUE(box->isRequireUserAction());
    // An item already held is refused: it would be deleted twice.
    EXPECT_FALSE(inventory->addModule(inventory->getModule(0), true));
    EXPECT_FALSE(inventory->addLockedBox(box));
    EXPECT_FALSE(inventory->addModule(nullptr, true));
    EXPECT_FALSE(inventory->addLockedBox(nullptr));
    EXPECT_EQ(takeAsserts(),
              (Asserts{"Invalid module to insert!", "Invalid locked box to insert!", "module", "lockedBox"}));
    EXPECT_EQ(inventory->getNumModules(), 4);
    EXPECT_EQ(inventory->getNumLockedBoxes(), 1);
}

TEST_F(InventoryTest, ConfigLookups) {
    EXPECT_EQ(Inventory::getInfo_getMaxModuleLevel(Module::tRare), 5);
    EXPECT_EQ(Inventory::getInfo_getMaxModuleLevel(Module::tLegendary), 3);
    EXPECT_EQ(Inventory::getInfo_getSlotPriceCrystalsCount(), 25);
    EXPECT_EQ(Inventory::getInfo_getLockedBoxKeyPriceCrystalsCount(Module::tRare), 20);
    EXPECT_EQ(Inventory::getInfo_getModulePackItemsCount(Module::tLegendary), 3);
    EXPECT_EQ(Inventory::getInfo_getModulePackItemGuaranteeTier(Module::tLegendary, 1), Module::tRare);
    EXPECT_EQ(takeAsserts(), Asserts());
    // The pack has items 0 to 2; an index past them gives numTiers, meaning no tier, and two
    // reports.
    EXPECT_EQ(Inventory::getInfo_getModulePackItemGuaranteeTier(Module::tLegendary, 3), Module::numTiers);
    EXPECT_EQ(takeAsserts(), (Asserts{"itemIndex >= 0 && itemIndex < tierElem.getNumElems()",
                                      "No guarantee tiers in module pack!!!"}));
    // Only "module_max_level": the legendary limit reads it too; the load caps what it sets.
    install(config::getIndexByName("modules")).addInt("module_max_level", 7);
    EXPECT_EQ(Inventory::getInfo_getMaxModuleLevel(Module::tLegendary), 7);
    // The newly installed table has no prices or packs, and each missing entry reads as 0 with a
    // report.
    EXPECT_EQ(Inventory::getInfo_getSlotPriceCrystalsCount(), 0);
    EXPECT_EQ(Inventory::getInfo_getLockedBoxKeyPriceCrystalsCount(Module::tSimple), 0);
    EXPECT_EQ(Inventory::getInfo_getModulePackItemsCount(Module::tSimple), 0);
    EXPECT_EQ(takeAsserts(), (Asserts{"priceElem.isValid()", "priceElem.isValid()", "tierElem.isValid()"}));
}

TEST_F(InventoryTest, LoadSetsTheLevelLimitsOnlyWhenBothAreConfigured) {
    // A missing legendary limit falls back to the normal one, so 7 and -1 give 7 and 7. A normal
    // limit of 12 is capped at 9. When the normal limit is 0 or absent, neither is set: 0 and 4
    // leave both at the default 9.
    const struct {
        int maxLevel, legendaryMaxLevel; // -1: absent
        int normal, legendary;
        bool reported;
    } cases[] = {
        {5, 3, 5, 3, false}, {7, -1, 7, 7, false}, {12, 4, 9, 4, true}, // capped, with the setter's report
        {0, 4, 9, 9, true},  {-1, -1, 9, 9, true},
    };
    Inventory* inventory = ownInventory(playerModules(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxLevel);
        // Without the reset, a load that sets nothing would show the previous case's limits: after
        // 12 and 4, the case 0 and 4 would read 9 and 4 instead of 9 and 9.
        Module::_resetMaxLevels();
        test::fillModulesConfig(install(config::getIndexByName("modules")), c.maxLevel, c.legendaryMaxLevel);
        const auto empty = playerModules(0);
        ASSERT_TRUE(inventory->load(&empty));
        EXPECT_EQ(Module::getMaxLevel(Module::tRare), c.normal);
        EXPECT_EQ(Module::getMaxLevel(Module::tLegendary), c.legendary);
        // Checks only whether anything was reported, and empties the list for the next case.
        EXPECT_EQ(!takeAsserts().empty(), c.reported);
    }
}

} // namespace inventory_test
