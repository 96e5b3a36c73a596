// Scripts drive the inventory, modules and the enumeration tables; a module kept by a script
// across a reload reads as nil.
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

namespace inventory_script_test {

using gameAPI::Module;
using test::boxRecord;
using test::moduleRecord;
using test::playerModules;

class InventoryScriptTest : public test::ModulesFixture {};

TEST_F(InventoryScriptTest, ScriptsDriveTheInventoryAndLoseDeletedModules) {
    gameAPI::Inventory* inventory =
        ownInventory(playerModules(5,
                                   {moduleRecord(1, Module::tTowerRocketLauncher, Module::tRare, 2, true),
                                    moduleRecord(2, Module::tHeroTank_attack, Module::tSimple, 1, false)},
                                   {boxRecord(3, Module::tLegendary)}));
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, inventory);
    lua_setglobal(L, "inventory");
    const std::string script = test::luaScriptFile("tests/sources/gameapi/logic/modules/lua/inventory.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run(script)) << mLastError;
    EXPECT_EQ(actions(), "modules_enable(module_id=2,slot_number=1);modules_set_player_see(object_id=2)");

    const auto reloaded = playerModules(5, {moduleRecord(7, Module::tUnitBuggy, Module::tSimple, 1, false)});
    ASSERT_TRUE(inventory->load(&reloaded));
    EXPECT_EQ(eval("afterReload()"), "true") << mLastError;
    EXPECT_EQ(takeAsserts(), std::vector<std::string>());
}

// UIDs and counts go between scripts and the inventory as unsigned 32-bit numbers: a UID above the
// signed range is found and read back whole.
TEST_F(InventoryScriptTest, UidsAboveTheSignedRangeKeepTheirThirtyTwoBits) {
    const uint32_t uids[] = {7, 2147483647u, 2147483648u, 4294967295u};
    for (uint32_t uid : uids) {
        gameAPI::Inventory* inventory = ownInventory(
            playerModules(5, {moduleRecord(uid, Module::tTowerRocketLauncher, Module::tRare, 2, false)},
                          {boxRecord(uid, Module::tLegendary)}));
        lua_State* L = luaKiv::getLuaState();
        luaKiv::toLua(L, inventory);
        lua_setglobal(L, "inventory");
        const std::string text = std::to_string(uid);
        EXPECT_EQ(eval("inventory:getModuleByUID(" + text + "):getUID()"), text) << mLastError;
        EXPECT_EQ(eval("inventory:getLockedBoxByUID(" + text + ") ~= nil"), "true") << text;
        EXPECT_EQ(eval("inventory:getNumModules() + inventory:getNumLockedBoxes()"), "2") << text;
    }
    EXPECT_EQ(takeAsserts(), std::vector<std::string>());
}

} // namespace inventory_script_test
