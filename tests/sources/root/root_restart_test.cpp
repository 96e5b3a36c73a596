// The game side's restart asked from a page's start or close while native code drives the page
// manager at depth 0, as the fixtures and the program's end do: it is done once the manager's entry
// has returned, never under the records and listeners the entry still holds, and it is dropped once
// the program is ending (the run loop has returned, or the root has stopped).
#include "native/app/app.h"
#include "native/core/call_gate.h"
#include "native/lua/luakiv.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/pages/popup_page.h"
#include "sources/root/root.h"
#include "tests/sources/pages/page_fixture.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace root_restart_test {

using Calls = std::vector<std::string>;

int askRestart(lua_State*) {
    root::startGame();
    return 0;
}

class RootRestartTest : public test::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        writeHud("");
        // A popup that asks for the restart as it closes, and one that asks as it starts.
        writeScript("scripts/ui/Closing.lua", test::pageScript("Closing") +
                                                  "function Closing.onDestroy() note('Closing.onDestroy') "
                                                  "askRestart() end\n");
        writeScript("scripts/ui/Starting.lua", test::pageScript("Starting") +
                                                   "local create = Starting.onCreate\n"
                                                   "function Starting.onCreate(...)\n"
                                                   "    askRestart()\n"
                                                   "    return create(...)\n"
                                                   "end\n");
    }
    // The HUD page, noting its frames, with more of its script.
    void writeHud(const std::string& more) {
        writeScript("scripts/ui/HUD.lua",
                    test::pageScript("HUD") + "function HUD.onUpdate(dt) note('HUD.onUpdate') end\n" + more);
    }
    void TearDown() override {
        gameAPI::profile::shutdown(); // the restarts started it
        PageFixture::TearDown();
    }

    // The HUD page on the screen, the restart reachable from its script state.
    void openHud() {
        ASSERT_NE(openPage("HUD"), nullptr);
        frame(0.31f);
        lua_register(luaKiv::getLuaState(), "askRestart", &askRestart);
        calls();
    }
    // The restart has been done: the pages went, the profile runs and the HUD page is asked for.
    void expectRestarted(const char* name) {
        EXPECT_EQ(luaKiv::getCallDepth(), 0) << name;
        EXPECT_EQ(page_manager::getPopupCount(), 0) << name;
        EXPECT_EQ(PopupPage::getNumPopups(), 0) << name;
        EXPECT_EQ(page_manager::getPage(), nullptr) << name;
        EXPECT_EQ(page_manager::getNumClosedPages(), 0) << name << ": the closed pages are freed";
        EXPECT_STREQ(page_manager::getPageNameToGo(), GUIPage::kName) << name;
        EXPECT_TRUE(gameAPI::profile::isInited()) << name;
    }
    // The next frames run the new HUD page alone, with nothing else logged.
    void expectCleanFrames(const char* name) {
        page_manager::update(0.0f);
        BasePage* page = pages::getCurrentBasePage();
        ASSERT_NE(page, nullptr) << name;
        EXPECT_STREQ(page->getScriptName(), "HUD") << name;
        frame(0.31f);
        calls();
        for (int i = 0; i < 10; ++i)
            frame(0.01f);
        EXPECT_EQ(calls(), Calls(10, "HUD.onUpdate")) << name;
        EXPECT_EQ(mLog.text(), "") << name;
        EXPECT_EQ(page_manager::getPopupCount(), 0) << name;
    }
    void showPopup(const char* script) {
        PageDesc desc;
        PageDesc::setText(desc.scriptPath, script);
        desc.layer = 100;
        page_manager::pushPopup(PopupPage::kName, desc.toParams(), false, pages::getCurrentBasePage());
    }
};

// The popup asks as it closes; its opener, the HUD page, is told of the close before the restart
// lets it go.
TEST_F(RootRestartTest, ARestartAskedAsAPopupClosesIsDoneOnceTheCloseHasReturned) {
    const struct Case {
        const char* name;
        bool all;
    } cases[] = {{"every popup closed", true}, {"the top popup closed", false}};
    for (const Case& c : cases) {
        openHud();
        ASSERT_TRUE(run("showPopupFromLUA('scripts/ui/Closing.lua', 100, false)")) << mLastError;
        ASSERT_EQ(page_manager::getPopupCount(), 1) << c.name;
        calls();
        test::AssertCapture asserts;
        page_manager::closePopups(c.all);
        EXPECT_EQ(asserts.expressions(), std::vector<std::string>()) << c.name;
        expectRestarted(c.name);
        EXPECT_EQ(mLog.countOf("The game's restart asked during a script call"), 1u) << c.name;
        EXPECT_EQ(calls(), (Calls{"PopupManager.onDestroy ClosingRoot", "Closing.onDestroy",
                                  "HUD.onCloseTopPopup", "HUD.onDestroy"}))
            << c.name;
        expectCleanFrames(c.name);
    }
}

// The popup asks as it starts: the restart closes it with the other pages once the push has
// returned, so none stands over a page that has gone.
TEST_F(RootRestartTest, ARestartAskedAsAPushedPopupStartsLeavesNoPopup) {
    openHud();
    test::AssertCapture asserts;
    showPopup("scripts/ui/Starting.lua");
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>());
    expectRestarted("pushed");
    EXPECT_EQ(mLog.countOf("The game's restart asked during a script call"), 1u);
    // The popup started, then closed with the page below it.
    EXPECT_EQ(calls(), (Calls{"Starting.onCreate 64x64 -1  0  false", "PopupManager.onCreate StartingRoot",
                              "PopupManager.onDestroy StartingRoot", "Starting.onDestroy", "HUD.onDestroy"}));
    expectCleanFrames("pushed");
}

// Native code inside an entry of the page manager asks with no script call running: a listener
// told of a popup's close. The restart waits for the entry's end, so the manager and its page still
// stand when the listener returns.
TEST_F(RootRestartTest, ARestartAskedByNativeCodeInsideThePageManagerIsDoneOnceItsEntryReturns) {
    struct Listener : PopupListener {
        void onPopupClosed(const char*, const PageParams&) override {
            scriptCall = luaKiv::isCallRunning();
            entryOpen = page_manager::isEntryOpen();
            root::startGame();
            pageStood = page_manager::getPage() != nullptr && !page_manager::getPage()->isClosed();
        }
        bool scriptCall = true, entryOpen = false, pageStood = false;
    } listener;
    openHud();
    writeScript("scripts/ui/Plain.lua", test::pageScript("Plain"));
    PageDesc desc;
    PageDesc::setText(desc.scriptPath, "scripts/ui/Plain.lua");
    page_manager::pushPopup(PopupPage::kName, desc.toParams(), false, &listener);
    ASSERT_EQ(page_manager::getPopupCount(), 1);
    calls();
    test::AssertCapture asserts;
    page_manager::closePopups(false);
    EXPECT_FALSE(listener.scriptCall);
    EXPECT_TRUE(listener.entryOpen);
    EXPECT_TRUE(listener.pageStood) << "the restart ran inside the entry";
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>());
    expectRestarted("asked by native code");
    EXPECT_EQ(
        mLog.countOf("The game's restart asked inside the page manager: done once its call has returned"),
        1u);
    EXPECT_EQ(calls(), (Calls{"PopupManager.onDestroy PlainRoot", "Plain.onDestroy", "HUD.onDestroy"}));
    expectCleanFrames("asked by native code");
}

// A restart run at once whose closing page asks for another: the second waits for the first to
// end instead of running inside it, so the manager is started once and the new page runs once a
// frame.
TEST_F(RootRestartTest, ARestartAskedByThePagesARestartClosesFollowsIt) {
    // Only the first state can ask: the new page's has no askRestart.
    writeHud("function HUD.onDestroy() if askRestart then askRestart() end end\n");
    openHud();
    test::AssertCapture asserts;
    root::startGame();
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>());
    expectRestarted("restart at once");
    EXPECT_EQ(mLog.countOf("The game's restart asked during a script call"), 1u);
    calls();
    expectCleanFrames("restart at once");
}

// At the program's end the root stops first, then the application's stop shuts the pages down: a
// restart their close asks for is dropped with one line and nothing starts again.
TEST_F(RootRestartTest, ARestartAskedAfterTheRootStoppedIsDropped) {
    writeHud("function HUD.onDestroy() askRestart() end\n");
    openHud();
    ASSERT_TRUE(run("showPopupFromLUA('scripts/ui/Closing.lua', 100, false)")) << mLastError;
    ASSERT_FALSE(gameAPI::profile::isInited());
    root::shutdown(); // no module of it started here
    page_manager::shutdown();
    EXPECT_EQ(mLog.countOf("The game's restart dropped: the program is ending"), 2u) << mLog.text();
    EXPECT_EQ(mLog.countOf("The game's restart asked during a script call"), 0u);
    EXPECT_FALSE(gameAPI::profile::isInited());
    EXPECT_STREQ(page_manager::getPageNameToGo(), "");
    EXPECT_EQ(page_manager::getNumClosedPages(), 0);
    root::_forgetStop();
    page_manager::init(); // for the fixture's own shutdown
}

// The text field's close and the exit run after the run loop returned and before the root stops.
TEST_F(RootRestartTest, ARestartAskedOnceTheRunLoopHasReturnedIsDropped) {
    openHud();
    app::setRunLoopEnded(true);
    root::startGame();
    app::setRunLoopEnded(false);
    EXPECT_EQ(mLog.countOf("The game's restart dropped: the program is ending"), 1u) << mLog.text();
    EXPECT_FALSE(gameAPI::profile::isInited());
    EXPECT_STREQ(page_manager::getPageNameToGo(), "");
}

} // namespace root_restart_test
