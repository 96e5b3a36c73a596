// The popup-queue functions run from popup_functions_test.lua.
#include "sources/tools/popup_queue.h"

#include "native/core/plist/plist.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/lua_script_file.h"
#include "tests/support/work_time.h"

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

// A script that queues more keys than the cap gets the first ones queued and the rest refused,
// with one line; a queued key is still replaced, and a removal makes room for one more.
TEST_F(PopupFunctionsTest, NewKeysPastTheCapAreRefusedWithOneLine) {
    const int cap = int(gameAPI::popupQueue::kMaxEntries);
    test::LogCapture log;
    ASSERT_TRUE(run("for i = 1, " + std::to_string(cap + 500) + " do popupQueue_add('k' .. i, nil) end"))
        << mLastError;
    EXPECT_EQ(eval("popupQueue_size()"), std::to_string(cap));
    EXPECT_EQ(eval("popupQueue_keyAt(" + std::to_string(cap - 1) + ")"), "k" + std::to_string(cap));
    EXPECT_EQ(log.countOf("later new keys are refused"), 1u) << log.text();
    ASSERT_TRUE(run("local d = plist_createNewDict(); d:addInt('v', 7); popupQueue_add('k3', d)"))
        << mLastError;
    EXPECT_EQ(eval("popupQueue_infoAt(2):getElem('v'):getInt()"), "7")
        << "a queued key is replaced when full";
    ASSERT_TRUE(run("popupQueue_remove('k1'); popupQueue_add('late', nil); popupQueue_add('later', nil)"))
        << mLastError;
    EXPECT_EQ(eval("popupQueue_size()"), std::to_string(cap));
    EXPECT_EQ(eval("popupQueue_keyAt(" + std::to_string(cap - 1) + ")"), "late");
    EXPECT_EQ(log.countOf("later new keys are refused"), 2u) << "full again after the removal";
}

// Each key a script queues costs about the same however many it queues: per key, eight times the
// keys take what the few take (ratio about 1), where a queue without a cap walks every queued key
// on each add (ratio about 6); the bound 2.5 is near their geometric middle.
TEST_F(PopupFunctionsTest, QueueingKeysCostsTheSameEachAtAnyCount) {
    const auto queueing = [this](int keys) {
        return test::Work{[this, keys] {
                              gameAPI::popupQueue::clear();
                              ASSERT_TRUE(run("for i = 1, " + std::to_string(keys) +
                                              " do popupQueue_add('k' .. i, nil) end"))
                                  << mLastError;
                          },
                          double(keys)};
    };
    test::LogCapture log; // the refusals' lines stay out of the test's output
    EXPECT_TRUE(test::costRatioBelow(2.5, queueing(1000), queueing(8000)));
}

} // namespace popup_functions_test
