// A page script's call that spins is ended at the bound of one call, with one line, and the page's
// later frames run; a finaliser that spins at the page's close is ended there and the next page
// plays. On a test clock that moves on at every look, and once on the real one.
#include "native/lua/call_clock.h"
#include "tests/sources/pages/page_fixture.h"

#include <atomic>
#include <gtest/gtest.h>

namespace page_call_bound_test {

using Calls = std::vector<std::string>;

std::atomic<int64_t> gNow{0};

int64_t steppingClock() {
    return gNow.fetch_add(300'000'000); // 0.3 s a look
}

// clearHook(): a script's clearing of its thread's hook through the C API, as a debug library
// would. finalised(f): a userdata whose finaliser is f.
int clearHook(lua_State* L) {
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}
int finalised(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    return 1;
}

class PageCallBound : public test::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        callClock::setClock(&steppingClock);
    }
    void TearDown() override {
        PageFixture::TearDown();
        callClock::setClock(nullptr);
    }

    // A page that notes each frame and runs `spin` in its second.
    void writeSpinner(const std::string& name, const std::string& spin) {
        writeScript("scripts/ui/" + name + ".lua",
                    test::pageScript(name) + "local frames = 0\nfunction " + name +
                        ".onUpdate(dt)\n    frames = frames + 1\n    note('" + name +
                        " frame ' .. frames)\n    if frames == 2 then\n" + spin + "\n    end\nend\n");
    }
    // The page opened, with the test's library functions in its state.
    BasePage* openWithHelpers(const std::string& name) {
        BasePage* page = openPage(name);
        lua_State* L = luaKiv::getLuaState();
        if (!L) return nullptr;
        lua_register(L, "clearHook", clearHook);
        lua_register(L, "finalised", finalised);
        // The debug library of a test, with the hook setter the host keeps its hook after.
        lua_pushcfunction(L, luaopen_debug);
        lua_call(L, 0, 0);
        lua_settop(L, 0);
        callClock::keepHookAfter(L, "debug", "sethook");
        return page;
    }
    // Runs frames and gives the noted calls, leaving the log's lines in mLines.
    Calls frames(int count) {
        for (int i = 0; i < count; ++i)
            frame(0.033f);
        mLines = mLog.text();
        return calls();
    }

    std::string mLines;
};

TEST_F(PageCallBound, ASpinInAFrameEndsWithOneLineAndTheLaterFramesRun) {
    const struct {
        const char* what;
        const char* spin;
    } cases[] = {
        {"a loop", "while true do end"},
        {"under pcall in a loop", "while true do pcall(function() while true do end end) end"},
        {"under xpcall in a loop",
         "while true do xpcall(function() while true do end end, function(e) return e end) end"},
        {"in a coroutine",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"in load's reader", "while true do load(function() while true do end end) end"},
        {"after debug.sethook()", "debug.sethook() while true do end"},
        {"after the hook was cleared through the C API", "clearHook() while true do end"},
        {"in a finaliser of a collection step",
         "local kept = finalised(function() while true do end end) kept = nil\n"
         "while true do pcall(collectgarbage, 'collect') end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSpinner("Spinner", c.spin);
        ASSERT_NE(openWithHelpers("Spinner"), nullptr);
        calls();
        const uint64_t ended = callClock::getEndedCalls();
        // The page's first frame ran as it opened.
        EXPECT_EQ(frames(4),
                  (Calls{"Spinner frame 2", "Spinner frame 3", "Spinner frame 4", "Spinner frame 5"}));
        EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
        size_t lines = 0;
        for (size_t at = mLines.find(callClock::endedMessage()); at != std::string::npos;
             at = mLines.find(callClock::endedMessage(), at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << mLines;
    }
}

// The finaliser runs while the page switch closes the page's state: it is ended there with one
// line, and the next page opens and plays.
TEST_F(PageCallBound, AFinaliserThatSpinsAtThePagesCloseIsEndedAndTheNextPagePlays) {
    writeSpinner("Spinner", "");
    writeSpinner("After", "");
    ASSERT_NE(openWithHelpers("Spinner"), nullptr);
    ASSERT_TRUE(run("Spinner.kept = finalised(function() while true do end end)"));
    calls();
    EXPECT_EQ(frames(1), Calls{"Spinner frame 2"});
    const uint64_t ended = callClock::getEndedCalls();
    ASSERT_NE(openPage("After"), nullptr);
    EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
    EXPECT_EQ(mLog.countOf("a finaliser ran past the time bound"), 1u) << mLog.text();
    calls();
    EXPECT_EQ(frames(3), (Calls{"After frame 2", "After frame 3", "After frame 4"}));
}

// On the real clock: the frame that spins takes the bound of processor time, and the next runs.
TEST_F(PageCallBound, OnTheRealClockASpinningFrameEndsAndTheNextRuns) {
    callClock::setClock(nullptr);
    writeSpinner("Spinner", "while true do end");
    ASSERT_NE(openWithHelpers("Spinner"), nullptr);
    calls();
    EXPECT_EQ(frames(3), (Calls{"Spinner frame 2", "Spinner frame 3", "Spinner frame 4"}));
    EXPECT_NE(mLines.find(callClock::endedMessage()), std::string::npos) << mLines;
}

} // namespace page_call_bound_test
