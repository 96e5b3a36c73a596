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

} // namespace inventory_script_test
