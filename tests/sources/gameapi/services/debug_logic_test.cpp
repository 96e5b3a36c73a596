/*
 * Checks that debug switches set from a Lua script are the values native code reads, and that a
 * reset clears them. The switches belong to the debug_logic namespace and not to a Lua state, so
 * the fixture resets them before and after each test to keep one test's values out of the next.
 */
#include "sources/gameapi/services/debug_logic.h"

#include "native/lua/luakiv.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

namespace debug_logic_test {

class DebugLogicTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        debug_logic::reset();
        createState();
    }
    void TearDown() override {
        debug_logic::reset();
        LuaFixture::TearDown();
    }
};

TEST_F(DebugLogicTest, ScriptsReadAndSetTheSwitches) {
    const std::string script = test::luaScriptFile("tests/sources/gameapi/services/lua/debug_logic.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run(script)) << mLastError;
    // The battle reads the same values natively.
    EXPECT_EQ(debug_logic::getTowerShieldAttackType(), 2);
    EXPECT_TRUE(debug_logic::isTowerDisableShieldByAmplifying());
    EXPECT_TRUE(debug_logic::canUseTowerShieldAttackFor(1000));
    EXPECT_FALSE(debug_logic::canUseTowerShieldAttackFor(5));
}

TEST_F(DebugLogicTest, ResetForgetsEveryKind) {
    debug_logic::setTowerShieldAttackFor(7, true);
    debug_logic::setTowerShieldAttackType(3);
    debug_logic::reset();
    // Both sorts of switch must fall back: the permission for kind 7 to false, the attack type
    // from 3 to 0.
    EXPECT_FALSE(debug_logic::canUseTowerShieldAttackFor(7));
    EXPECT_EQ(debug_logic::getTowerShieldAttackType(), 0);
}

} // namespace debug_logic_test
