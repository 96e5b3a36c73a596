// The inventory against the game-server stand-in: each request's path and parameters in order,
// the queued actions as the server receives them, and replies that reload the inventory.
#include "native/core/object_handles.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"

#include <gtest/gtest.h>

namespace inventory_server_test {

using gameAPI::Inventory;
using gameAPI::Module;
using test::boxRecord;
using test::GameAnswer;
using test::GameRequest;
using test::moduleRecord;
using test::playerModules;
using Params = std::vector<std::pair<std::string, std::string>>;
namespace pd = game_logic::profile_data;

class InventoryServerTest : public test::ServerActionsFixture {
protected:
    void SetUp() override {
        ServerActionsFixture::SetUp();
        test::fillModulesConfig(install(config::getIndexByName("modules")));
        // The level limits are static in Module and outlive a test, so they are reset here and
        // again in TearDown.
        Module::_resetMaxLevels();
        plist::Elem pack =
            install(config::getIndexByName("supply_packs")).addDict("module_packs").addDict("rare");
        pack.addInt("cost", 100);
        pack.addString("cost_resource", "crystals");
    }
    void TearDown() override {
        ServerActionsFixture::TearDown();
        Module::_resetMaxLevels();
    }
    // The inventory belongs to mBase, so callers must not delete it. The 1000 crystals are the
    // starting balance for tests that spend.
    Inventory* own(const game_logic::modules::PlayerModules& modules) {
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(1000);
        *builder.edit().mutable_star_base()->mutable_player_modules() = modules;
        make(builder.build());
        gameAPI::profile::switchOwnBaseUrl();
        // Drops reports made while the base was built, so a test sees only those its own calls
        // cause.
        mAsserts->clear();
        return mBase->getInventory();
    }
    // Waits for the inventory's request to finish and gives what the server received for it.
    GameRequest finish(Inventory* inventory) {
        // A wait that fails is recorded but does not stop the test, so the request returned below
        // may then be an earlier one.
        EXPECT_TRUE(pumpUntil([inventory] { return !inventory->isRequestInProgress(); }));
        return server().lastRequest();
    }
};

TEST_F(InventoryServerTest, EachRequestReachesTheServerWithItsParametersInOrder) {
    Inventory* inventory = own(playerModules(
        5, {moduleRecord(1, 0, Module::tRare, 2, false), moduleRecord(2, 0, Module::tRare, 2, false)},
        {boxRecord(3, Module::tSimple)}));
    // The explicit length keeps the two zero bytes; built from the bare literal, the string would
    // end after two bytes. The value is 7 + 1 * 256 = 263.
    const std::string count = std::string("\x07\x01\x00\x00", 4); // 263, lowest byte first
    const struct {
        const char* name;
        // Called inside the loop, so the UID lookups run after the previous reply has replaced the
        // items. Pointers taken while the table is built would be stale from the second case on.
        std::function<bool()> start;
        const char* path;
        Params params;
    } cases[] = {
        {"current modules", [&] { return inventory->requestCurrentModules(); }, "player_modules", {}},
        {"unlock a box",
         [&] { return inventory->openLockedBox(inventory->getLockedBoxByUID(3)); },
         "unlock_locked_box",
         {{"locked_box_id", "3"}}},
        {"upgrade",
         [&] {
             return inventory->startUpgradeModule(inventory->getModuleByUID(2), inventory->getModuleByUID(1));
         },
         "upgrade_modules",
         {{"first_module_id", "2"}, {"second_module_id", "1"}}},
        {"supply pack",
         [&] { return inventory->buySupplyPack("rare", false); },
         "buy_supply_pack",
         {{"pack_name", "rare"}, {"is_module_tutorial", "false"}}},
        {"tutorial pack",
         [&] { return inventory->buySupplyPack("rare", true); },
         "buy_supply_pack",
         {{"pack_name", "rare"}, {"is_module_tutorial", "true"}}},
        {"module",
         [&] { return inventory->buyModule("tesla_rare", 263, 5); },
         "buy_module",
         {{"instance_name", "tesla_rare"}, {"count", count}}},
    };
    // Sent back in every case, so modules 1 and 2 and box 3 exist again for the next one, even
    // after the unlock.
    const auto unchanged = playerModules(
        5, {moduleRecord(1, 0, Module::tRare, 2, false), moduleRecord(2, 0, Module::tRare, 2, false)},
        {boxRecord(3, Module::tSimple)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Purchase replies carry the inventory inside; the others are the inventory.
        const bool purchase = std::string(c.path).rfind("buy_", 0) == 0;
        game_logic::modules::BuySupplyPackResponse bought;
        *bought.mutable_player_modules() = unchanged;
        server().queueAnswer(
            GameAnswer::served(purchase ? bought.SerializeAsString() : unchanged.SerializeAsString()));
        ASSERT_TRUE(c.start());
        const GameRequest request = finish(inventory);
        EXPECT_EQ(request.path, std::string("/proto_gs_api/star_base/owner/") + c.path);
        EXPECT_EQ(request.params, c.params);
    }
    // The cases share one balance, so their costs add up. Two packs are bought but 100 is taken
    // once, and the 5 given to buyModule is the whole price, not the price of each of the 263.
    EXPECT_EQ(mBase->getCrystals(), 1000 - 10 - 100 - 5);
    EXPECT_EQ(mAsserts->expressions(), std::vector<std::string>());
}

TEST_F(InventoryServerTest, RepliesReplaceTheWholeInventory) {
    Inventory* inventory = own(playerModules(5, {moduleRecord(1, 0, 0, 1, true)}));
    // The old module is gone: its script handle goes dead. (Comparing its pointer with the new
    // modules would be compared with memory the allocator may hand out again.)
    const luaKiv::ObjectHandle before = luaKiv::findObjectHandle(inventory->getModuleByUID(1));
    // The null result after the reload proves something only if the handle was set to begin with.
    ASSERT_TRUE(before.isSet());
    // UIDs, box and slot count all differ from the first inventory, so anything left over from it
    // would show.
    game_logic::modules::PlayerModules reply =
        playerModules(7, {moduleRecord(8, Module::tHeroHealer_attack, Module::tLegendary, 1, true, {0}, 2)},
                      {boxRecord(9, Module::tRare)});
    *reply.add_artifacts() = records::artifact(21, 1, 2);
    *reply.add_artifacts() = records::artifact(22, 2, 3);
    server().queueAnswer(GameAnswer::served(reply.SerializeAsString()));
    ASSERT_TRUE(inventory->requestCurrentModules());
    finish(inventory);
    EXPECT_EQ(luaKiv::resolveHandle(before), nullptr);
    EXPECT_EQ(inventory->getModuleByUID(1), nullptr);
    EXPECT_EQ(inventory->getNumModules(), 1);
    EXPECT_EQ(inventory->getModuleFromHero(2, 2)->getUID(), 8);
    EXPECT_EQ(inventory->getLockedBoxByUID(9)->getTier(), Module::tRare);
    EXPECT_EQ(inventory->getNumSlots(), 7);
    // The reply's artifacts replace the artifact list too.
    gameAPI::ArtifactList* artifacts = mBase->getArtifactList();
    ASSERT_EQ(artifacts->getArtifactsCount(), 2);
    EXPECT_EQ(artifacts->getArtifactByIndex(1)->getUID(), 22);

    // A refused request leaves everything as it was.
    server().queueAnswer(GameAnswer::refused(500, "FAILED", "no"));
    // True means only that the request was started; the refusal arrives later, while finish()
    // pumps.
    ASSERT_TRUE(inventory->requestCurrentModules());
    finish(inventory);
    EXPECT_EQ(inventory->getNumModules(), 1);
    EXPECT_EQ(inventory->getNumSlots(), 7);
    EXPECT_EQ(artifacts->getArtifactsCount(), 2);
}

TEST_F(InventoryServerTest, LocalChangesReachTheServerAsActionsInOrder) {
    Inventory* inventory = own(playerModules(
        5,
        {moduleRecord(1, Module::tTowerTesla, 0, 1, true), moduleRecord(2, Module::tTowerTesla, 0, 1, false),
         moduleRecord(3, Module::tHeroKiller_health, 0, 1, false, {Module::aHealth})},
        {boxRecord(4, Module::tRare)}));
    // Modules 1 and 2 share a type and 1 is active, so this one call sends two actions: 1 is
    // disabled, then 2 is enabled.
    ASSERT_TRUE(inventory->activateModule(inventory->getModuleByUID(2)));
    ASSERT_TRUE(inventory->activateModuleToHero(inventory->getModuleByUID(3), 1, 1));
    ASSERT_TRUE(inventory->setModulePlayerSeen(inventory->getModuleByUID(2), true));
    ASSERT_TRUE(inventory->setModulePlayerSeenSetup(inventory->getModuleByUID(3), true));
    ASSERT_TRUE(inventory->setLockedBoxPlayerSeen(inventory->getLockedBoxByUID(4), true));
    ASSERT_TRUE(inventory->buyNewSlot(0));
    // Box 4 is not waiting for a user action, so the call is reported, yet it succeeds and sends
    // the UID. With 0, as above, the action has no parameter. The box must still be held here, so
    // its removal comes after.
    ASSERT_TRUE(inventory->buyNewSlot(4));
    ASSERT_TRUE(inventory->removeLockedBox(inventory->getLockedBoxByUID(4), true));
    ASSERT_TRUE(inventory->deactivateModule(inventory->getModuleByUID(3)));
    // Module 1 was already disabled when module 2 took over, so no second module_disable precedes
    // its deletion.
    ASSERT_TRUE(inventory->removeModule(inventory->getModuleByUID(1), false)); // sends at once
    ASSERT_TRUE(pumpUntil([] { return !gameAPI::protocol::isActionRequestActive(); }));
    ASSERT_TRUE(server().waitForRequests(1, 15000));
    // Ten calls give eleven actions, because the first activation sends two.
    EXPECT_EQ(received(), (std::vector<std::string>{
                              "module_disable(module_id=1)",
                              "modules_enable(module_id=2)",
                              "modules_enable(module_id=3,slot_number=1)",
                              "modules_set_player_see(object_id=2)",
                              "modules_set_player_see_setup(object_id=3)",
                              "modules_set_player_see(object_id=4)",
                              "modules_buy_slot",
                              "modules_buy_slot(unblock_object_id=4)",
                              "modules_remove_object(object_id=4)",
                              "module_disable(module_id=3)",
                              "modules_delete_object(object_id=1)",
                          }));
    // The box did not wait for a user action.
    EXPECT_EQ(mAsserts->expressions(), std::vector<std::string>{"unblockLockedBox->isRequireUserAction()"});
}

} // namespace inventory_server_test
