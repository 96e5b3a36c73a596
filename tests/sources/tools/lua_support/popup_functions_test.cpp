// The popup-queue functions run from popup_functions_test.lua.
#include "sources/tools/popup_queue.h"

#include "native/core/plist/plist.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

namespace popup_functions_test {

class PopupFunctionsTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        plist::init();
        gameAPI::popupQueue::clear();
        createState();
    }
    void TearDown() override {
        gameAPI::popupQueue::clear();
        LuaFixture::TearDown();
    }
};

TEST_F(PopupFunctionsTest, ScriptTableOfQueueOperations) {
    test::AssertCapture asserts;
    const std::string script =
        test::luaScriptFile("tests/sources/tools/lua_support/popup_functions_test.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run(script)) << mLastError;
    EXPECT_EQ(eval("table.concat(failures, '\\n')"), "");
    for (const test::RaisedAssert& raised : asserts.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

} // namespace popup_functions_test
