// Popups over a full-screen page: their layers, who hears of their closing, blocked touches, the
// back command, delayed screen-size changes and the functions that find and close them.
#include "sources/gameapi/profile/profile.h"
#include "sources/pages/popup_page.h"
#include "native/core/seams.h"
#include "native/ui/pageprerequisites/pageprerequisites.h"
#include "sources/root/root.h"
#include "native/core/object_handles.h"
#include "tests/sources/pages/page_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace popup_page_test {

using Calls = std::vector<std::string>;

const app::InputEvent kPress = test::input(app::ieTouchBegan, {5.0f, 5.0f});
const app::InputEvent kRelease = test::input(app::ieTouchEnded, {5.0f, 5.0f});

// The page creators' seam has a row for each page class: without one creator its row alone is
// empty, so the program's start names the missing creator.
TEST(PageCreatorsSeam, EachCreatorFillsItsOwnRow) {
    const char* const kPages[] = {"GUIPage", "PopupPage"};
    for (const char* page : kPages) {
        PageCreator* creator = pageprerequisites::get(page);
        ASSERT_NE(creator, nullptr) << page;
        pageprerequisites::unregisterCreator(creator);
        for (const char* other : kPages) {
            const std::string row = std::string("pageprerequisites::registerCreator(") + other + ")";
            ASSERT_NE(seams::find(row.c_str()), nullptr) << row;
            EXPECT_EQ(seams::find(row.c_str())->filled(), std::string(other) != page)
                << row << " without the creator of " << page;
        }
        pageprerequisites::registerCreator(creator);
        EXPECT_EQ(pageprerequisites::get(page), creator) << page;
    }
}

class PopupPageTest : public test::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        writePage("HUD");
        for (const char* name : {"A", "B", "C", "D"})
            writePage(name);
        writePage("Bare", false);
        ASSERT_NE(openPage("HUD"), nullptr);
        frame(0.31f);
        calls();
    }
    void show(const char* name, int layer = 100, bool modal = false) {
        ASSERT_TRUE(run(std::string("showPopupFromLUA('scripts/ui/") + name + ".lua', " +
                        std::to_string(layer) + ", " + (modal ? "true" : "false") + ")"))
            << mLastError;
    }
    UIElement* rootOf(const char* name) {
        return UIElement::getRoot()->getChild((std::string(name) + "Root").c_str());
    }
    int layerOf(const char* name) {
        UIElement* root = rootOf(name);
        return root ? root->getLayer() : -1;
    }
};

TEST_F(PopupPageTest, EachPopupLiesAboveEveryPopupStillOpen) {
    show("A");
    show("B");
    EXPECT_EQ(layerOf("A"), 100);
    EXPECT_EQ(layerOf("B"), 2100);
    // The lower one closes; the next must not share a layer with B, which stays.
    ASSERT_TRUE(run("closeConcretePopup(A.root)"));
    EXPECT_EQ(page_manager::getPopupCount(), 1);
    show("C");
    EXPECT_EQ(layerOf("C"), 4100);
    EXPECT_NE(layerOf("C"), layerOf("B"));
    ASSERT_TRUE(run("closePopupFromLUA(true)"));
    EXPECT_EQ(PopupPage::getNumPopups(), 0);
    show("D", 300);
    EXPECT_EQ(layerOf("D"), 300); // all closed: the layer given
}

// A script may give a popup's root any layer: the slot's step above it stops at the ends of int.
TEST_F(PopupPageTest, APopupOnAnOuterLayerStaysThereBelowTheNextPopup) {
    const struct Case {
        int64_t layer; // as the script gives it
        int first;
        int second;
    } cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {int64_t(INT32_MAX) * 4, INT32_MAX, INT32_MAX},
        {INT32_MAX - 1000, INT32_MAX - 1000, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MIN + PopupPage::kLayerStep},
    };
    for (const Case& c : cases) {
        for (const char* name : {"A", "B"})
            ASSERT_TRUE(run("showPopupFromLUA('scripts/ui/" + std::string(name) + ".lua', " +
                            std::to_string(c.layer) + ", false)"))
                << mLastError;
        EXPECT_EQ(layerOf("A"), c.first) << c.layer;
        EXPECT_EQ(layerOf("B"), c.second) << c.layer;
        ASSERT_TRUE(run("closePopupFromLUA(true)"));
        ASSERT_EQ(PopupPage::getNumPopups(), 0);
    }
}

TEST_F(PopupPageTest, OnlyAPopupOpenedOverTheFullScreenPageTellsItOfItsClosing) {
    show("A");
    EXPECT_EQ(calls(), (Calls{"A.onCreate 64x64 -1  0  false", "PopupManager.onCreate ARoot"}));
    show("B"); // over a popup: no listener
    calls();
    ASSERT_TRUE(run("closePopupFromLUA(false)"));
    EXPECT_EQ(calls(), (Calls{"PopupManager.onDestroy BRoot", "B.onDestroy"}));
    ASSERT_TRUE(run("closePopupFromLUA(false)"));
    EXPECT_EQ(calls(), (Calls{"PopupManager.onDestroy ARoot", "A.onDestroy", "HUD.onCloseTopPopup"}));
    ASSERT_TRUE(run("closePopupFromLUA(false)")); // none open: nothing
    EXPECT_EQ(calls(), Calls{});
    EXPECT_EQ(page_manager::getPopupCount(), 0);
}

TEST_F(PopupPageTest, ANewPopupIgnoresTouchesUntilItsScriptUnblocksIt) {
    show("A");
    ASSERT_TRUE(run("A.root:setPosition({x = 0, y = 0}, false) A.root:button()"));
    PopupPage* popup = static_cast<PopupPage*>(page_manager::getPopup(0));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isBlocked());
    calls();
    auto click = [&] {
        page_manager::onEvent(EVENT_INPUT, const_cast<app::InputEvent*>(&kPress));
        page_manager::onEvent(EVENT_INPUT, const_cast<app::InputEvent*>(&kRelease));
        UIElement::captureInputForElem(nullptr);
    };
    click();
    EXPECT_EQ(calls(), Calls{});
    ASSERT_TRUE(run("BasePage_getPopupByRoot(A.root):setBlocked(false)")) << mLastError;
    EXPECT_FALSE(popup->isBlocked());
    click();
    EXPECT_EQ(calls(), (Calls{"A.onButtonClicked screen.ARoot"}));
}

TEST_F(PopupPageTest, APopupFoundByItsRootIsRefusedOnceClosed) {
    show("A");
    show("Bare");
    ASSERT_TRUE(
        run("found = BasePage_getPopupByRoot(A.root) assert(found ~= nil) "
            "assert(BasePage_getPopupByRoot(nil) == nil) assert(BasePage_getPopupByRoot(HUD.root) == nil)"))
        << mLastError;
    // A page is a listener scripts may hand to an element.
    ASSERT_TRUE(run("HUD.root:addListener(found) HUD.root:removeListener(found)")) << mLastError;
    ASSERT_TRUE(run("closeConcretePopup(A.root)"));
    test::LogCapture log;
    ASSERT_TRUE(run("found:setBlocked(false)"));
    EXPECT_TRUE(log.contains("luaL_BasePage")); // the binding's warning for a gone object
    // A popup without a root element is closed only from the top.
    ASSERT_TRUE(run("closeConcretePopup(nil)"));
    EXPECT_EQ(page_manager::getPopupCount(), 1);
    ASSERT_TRUE(run("closePopupFromLUA(false)"));
    EXPECT_EQ(page_manager::getPopupCount(), 0);
}

TEST_F(PopupPageTest, BackClosesThroughTheScriptsCloseButtonWhenAllowed) {
    show("A");
    calls();
    struct Case {
        bool allowed;
        Calls expected;
    } cases[] = {{true, {"A.onButtonClicked CloseButton"}}, {false, {}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(run(std::string("UITools.allowClose = ") + (c.allowed ? "true" : "false")));
        page_manager::onEvent(EVENT_BACK_PRESSED, nullptr);
        EXPECT_EQ(calls(), c.expected) << c.allowed;
    }
}

TEST_F(PopupPageTest, ScreenSizeChangeWaitsWhileThePopupManagerIsBusy) {
    show("A");
    calls();
    ASSERT_TRUE(run("PopupManager.busy = true"));
    event::send(EVENT_SCREEN_SIZE_CHANGED, nullptr);
    PopupPage* popup = static_cast<PopupPage*>(page_manager::getPopup(0));
    EXPECT_TRUE(popup->isRootSizeChangePending());
    frame(0.01f);
    Calls seen = calls();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "A.onChangeRootSize 64"), 0);
    ASSERT_TRUE(run("PopupManager.busy = false"));
    frame(0.01f);
    seen = calls();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "A.onChangeRootSize 64"), 1);
    EXPECT_FALSE(popup->isRootSizeChangePending());
}

TEST_F(PopupPageTest, NoPopupOpensWhileThePagesAreStopped) {
    pages::shutdown();
    show("A");
    EXPECT_EQ(page_manager::getPopupCount(), 0);
    EXPECT_TRUE(mLog.contains("showPopupFromLUA: the pages are not started"));
    pages::init();
}

TEST_F(PopupPageTest, TheNinthPopupIsRefused) {
    for (int i = 0; i < page_manager::kMaxPopups; ++i)
        show("Bare");
    test::AssertCapture asserts;
    show("A");
    EXPECT_TRUE(asserts.has("gPopups.canAdd()"));
    EXPECT_EQ(page_manager::getPopupCount(), page_manager::kMaxPopups);
    EXPECT_EQ(rootOf("A"), nullptr);
}

// Popups whose scripts open and close popups from their start and close: one call makes at most
// the budget's popups, the reopen chain ends with the stack full, a popup's close still opens its
// replacement, and the popups past the budget are said once with their count. Each row costs no
// more than twice opening as many popups one by one as it made (the cap's at least), and once every
// popup has closed and the safe point passed the heap is where it was. The scripts stop opening
// at 200 made: a chain without end shows as 200.
TEST_F(PopupPageTest, WhatAPopupsScriptsOpenInsideOneCallIsBounded) {
    const struct Case {
        const char* name;
        const char* onCreate;  // more of the popup's onCreate
        const char* onDestroy; // its onDestroy
        int standing;          // opened one by one first, each in a call of its own
        const char* act;       // the one call, from the HUD's frame
        int after;             // standing after it
        int past;              // refused past the call's budget
    } cases[] = {
        {"the reopen chain", "open()", "closePopupFromLUA(false) open()", 0, "open()", 8, 0},
        {"the reopen chain, one closed", "open()", "closePopupFromLUA(false) open()", 8,
         "closePopupFromLUA(false)", 8, 0},
        {"a close closes the top and opens itself twice", "", "closePopupFromLUA(false) open() open()", 8,
         "closePopupFromLUA(false)", 8, 0},
        {"a close closes the top and opens itself three times", "",
         "closePopupFromLUA(false) open() open() open()", 8, "closePopupFromLUA(false)", 8, 0},
        {"a close closes the top and opens itself four times", "",
         "closePopupFromLUA(false) open() open() open() open()", 8, "closePopupFromLUA(false)", 8, 0},
        {"a queue: a close opens the next", "", "open()", 8, "closePopupFromLUA(false)", 8, 0},
        {"a start opens itself", "open()", "", 0, "open()", 8, 0},
        {"a start opens itself twice", "open() open()", "", 0, "open()", 8, 0},
        {"a close opens itself, then closes the top", "", "open() closePopupFromLUA(false)", 1,
         "closePopupFromLUA(false)", 0, 1},
    };
    writePage("Plain");
    ASSERT_TRUE(
        run("Made = 0\n"
            "function open() if Made < 200 then showPopupFromLUA('scripts/ui/Row.lua', 100, false) end end\n"
            "function HUD.onUpdate(dt) if Act then local act = Act Act = nil act() end end\n"
            "function note() end\n")) // the pages' notes would fill the log
        << mLastError;
    // The cap's popups opened one by one, and closed; over what a row's turn left.
    const auto oneByOne = [this] {
        ASSERT_TRUE(run("closePopupFromLUA(true) "
                        "for i = 1, 8 do showPopupFromLUA('scripts/ui/Plain.lua', 100, false) end "
                        "closePopupFromLUA(true)"));
        ASSERT_EQ(PopupPage::getNumPopups(), 0);
    };
    test::AssertCapture asserts; // the stack's cap reached
    // The list of what the state's scripts were handed grows to its bound (twice what lives and
    // some) before it drops the ended: filled before the heap is read.
    for (int i = 0; i < 16; ++i)
        oneByOne();
    for (const Case& c : cases) {
        writeScript("scripts/ui/Row.lua", std::string("Row = {}\n"
                                                      "function Row.onCreate()\n"
                                                      "    Made = Made + 1 ") +
                                              c.onCreate +
                                              "\n    local root = UIElement_create('RowRoot', true)\n"
                                              "    root:setSize({x = 10, y = 10})\n"
                                              "    return root\n"
                                              "end\n"
                                              "function Row.onUpdate(dt) end\n"
                                              "function Row.onDestroy() " +
                                              c.onDestroy + " end\n");
        const auto setUp = [&] {
            for (int i = 0; i < c.standing && page_manager::getPopupCount() < c.standing; ++i)
                ASSERT_TRUE(run("open()")) << mLastError;
            ASSERT_EQ(page_manager::getPopupCount(), c.standing);
            ASSERT_TRUE(run("Made = 0"));
        };
        // Every popup closed: the safe point has freed the pages, the frame's flush frees their
        // elements. A timed row leaves its garbage to the collector's own steps, as the popups
        // opened one by one do: a full collection walks the whole heap, past the caches, which a
        // neighbour's memory traffic slows several times over.
        const auto closeAll = [this](bool collect = true) {
            ASSERT_TRUE(
                run(collect ? "closePopupFromLUA(true) collectgarbage()" : "closePopupFromLUA(true)"));
            ASSERT_EQ(PopupPage::getNumPopups(), 0);
            ASSERT_EQ(page_manager::getNumClosedPages(), 0);
            UIElement::flushRemoved();
            ASSERT_EQ(UIElement::getNumRetired(), 0);
        };
        // The HUD's frame makes the call.
        setUp();
        mLog.clear();
        ASSERT_TRUE(run(std::string("Act = function() ") + c.act + " end"));
        frame(0.01f);
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, "Made");
        const int made = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        EXPECT_LE(made, page_manager::kMaxPopupsPerEntry) << c.name;
        EXPECT_EQ(page_manager::getPopupCount(), c.after) << c.name;
        EXPECT_EQ(PopupPage::getNumPopups(), c.after) << c.name;
        EXPECT_EQ(
            mLog.countOf("Popups not opened: " + std::to_string(c.past) + " past the 16 one call makes"),
            c.past > 0 ? 1u : 0u)
            << c.name << "\n"
            << mLog.text().substr(0, 3000);
        for (const std::string& raised : asserts.expressions())
            EXPECT_EQ(raised, "gPopups.canAdd()") << c.name;
        closeAll();
        // The same through the calls themselves, each its own entry of the page manager: what a row
        // made and closed is freed, so three rounds keep nothing (a popup kept is some hundreds of
        // bytes a round); the first round fills what stays (the log's sites, Lua's strings). The
        // objects scripts can reach and Lua's heap are counted in every build; the heap's bytes
        // where the sanitizers count the bytes asked for (glibc's per-thread caches keep freed
        // blocks that it counts as in use, more as they fill).
        struct Held {
            size_t objects, luaBytes, heap;
        };
        const auto held = [this] {
            EXPECT_TRUE(run("collectgarbage() LuaBytes = collectgarbage('count') * 1024"));
            lua_State* L = luaKiv::getLuaState();
            lua_getglobal(L, "LuaBytes");
            const auto luaBytes = size_t(lua_tonumber(L, -1));
            lua_pop(L, 1);
#ifdef KIV_SANITIZER_HEAP
            const size_t heap = test::heapInUse();
#else
            const size_t heap = 0;
#endif
            return Held{size_t(luaKiv::getAttachedObjectCount()), luaBytes, heap};
        };
        Held before{};
        for (int round = 0; round < 4; ++round) {
            mLog.clear();
            asserts.clear();
            if (round == 1) before = held();
            setUp();
            ASSERT_TRUE(run(c.act));
            closeAll();
        }
        mLog.clear();
        asserts.clear();
        const Held after = held();
        EXPECT_LE(after.objects, before.objects) << c.name;
        EXPECT_LE(after.luaBytes, before.luaBytes) << c.name;
        EXPECT_LE(after.heap, before.heap) << c.name;
        // A row that leaves the stack as it found it runs again as it stands: its popups are opened
        // only for the first call of each turn (the opening one by one closes them), which the
        // longer turns make small.
        const auto row = [&] {
            if (page_manager::getPopupCount() != c.standing) {
                closeAll(false);
                setUp();
            }
            ASSERT_TRUE(run(std::string("Made = 0 ") + c.act));
            ASSERT_EQ(page_manager::getPopupCount(), c.after);
            if (c.after != c.standing) closeAll(false);
        };
        test::WorkTimeOptions turns;
        turns.callSeconds = 0.02;
        EXPECT_TRUE(test::costRatioBelow(
            2.0, test::Work{oneByOne, 1.0},
            test::Work{row, std::max(1.0, double(made) / page_manager::kMaxPopups)}, turns))
            << c.name;
        closeAll();
        for (const std::string& raised : asserts.expressions())
            EXPECT_EQ(raised, "gPopups.canAdd()") << c.name;
        mLog.clear();
        asserts.clear();
    }
}

TEST_F(PopupPageTest, APageSwitchClosesThePopupsBeforeTheStateCloses) {
    show("A");
    show("B");
    calls();
    ASSERT_TRUE(run("gotoPageFromLUA('scripts/ui/C.lua', 10)"));
    frame(0.31f);
    frame(0.01f);
    const Calls seen = calls();
    const Calls expected = {"HUD.onFadeInDone", "PopupManager.onDestroy BRoot",
                            "B.onDestroy",      "PopupManager.onDestroy ARoot",
                            "A.onDestroy",      "HUD.onCloseTopPopup",
                            "HUD.onDestroy",    "C.onCreate 64x64 -1  -1  false"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(PopupPage::getNumPopups(), 0);
    EXPECT_EQ(rootOf("A"), nullptr);
}

// A page closing for a switch or for the restart runs its onDestroy in the state that closes next:
// a popup it opens would stand over the next page with its script gone, and a switch it asks for
// would replace the one under way; so would a popup's closing over it. Neither happens, each
// refused with one line: the next page is HUD, it runs every frame and takes every touch, and the
// frames log nothing.
TEST_F(PopupPageTest, APageClosingForASwitchOrTheRestartOpensNothing) {
    writeScript("scripts/ui/HUD.lua", test::pageScript("HUD") + R"(
local create = HUD.onCreate
function HUD.onCreate(...)
    local root = create(...)
    root:setPosition({x = 0, y = 0}, false)
    root:button()
    return root
end
function HUD.onUpdate(dt) note('HUD.onUpdate') end
function HUD.onCustomPropEvent() return false end
)");
    enum Close { kSwitch, kRestart };
    enum Whose { kPage, kPopup }; // whose onDestroy asks: the closing page's or its popup's
    const char* const popup = "showPopupFromLUA('scripts/ui/A.lua', 100, true)";
    const char* const popupRefused = "Popup PopupPage not opened: asked while the pages close";
    const char* const toB = "gotoPageFromLUA('scripts/ui/B.lua', 10)";
    const char* const toBDropped = "Switch to page GUIPage dropped: asked while the pages close";
    struct Case {
        const char* name;
        Close close;
        Whose whose;
        const char* onDestroy;
        const char* refusal;
    } cases[] = {
        {"a modal popup at a switch", kSwitch, kPage, popup, popupRefused},
        {"a modal popup at the restart", kRestart, kPage, popup, popupRefused},
        {"a switch at a switch", kSwitch, kPage, toB, toBDropped},
        {"a switch at the restart", kRestart, kPage, toB, toBDropped},
        {"a popup's modal popup at a switch", kSwitch, kPopup, popup, popupRefused},
        {"a popup's switch at a switch", kSwitch, kPopup, toB, toBDropped},
        {"a popup's switch at the restart", kRestart, kPopup, toB, toBDropped},
    };
    for (const Case& c : cases) {
        const std::string onDestroy = std::string(" ") + c.onDestroy + " end\n";
        writeScript("scripts/ui/Closing.lua", test::pageScript("Closing") + "function Closing.onDestroy()" +
                                                  (c.whose == kPage ? onDestroy : " end\n"));
        writeScript("scripts/ui/Asking.lua",
                    test::pageScript("Asking") + "function Asking.onDestroy()" + onDestroy);
        ASSERT_NE(openPage("Closing"), nullptr) << c.name;
        frame(0.31f);
        if (c.whose == kPopup) show("Asking");
        calls();
        if (c.close == kSwitch) {
            ASSERT_TRUE(run("gotoPageFromLUA('scripts/ui/HUD.lua', 10000)")) << c.name;
            frame(0.31f); // black: the switch is asked
            frame(0.01f); // carried out
        } else {
            root::startGame();
            EXPECT_EQ(page_manager::getPopupCount(), 0) << c.name;
            frame(0.01f);
        }
        EXPECT_EQ(mLog.countOf(c.refusal), 1u) << c.name;
        EXPECT_EQ(page_manager::getPopupCount(), 0) << c.name;
        EXPECT_EQ(PopupPage::getNumPopups(), 0) << c.name;
        EXPECT_EQ(rootOf("A"), nullptr) << c.name;
        BasePage* page = pages::getCurrentBasePage();
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_STREQ(page->getScriptName(), "HUD") << c.name;
        frame(0.31f); // shown
        calls();
        for (int i = 0; i < 10; ++i)
            frame(0.01f);
        std::istringstream logged(mLog.text());
        for (std::string line; std::getline(logged, line);)
            EXPECT_NE(line.find("@@"), std::string::npos)
                << c.name << ": " << line; // nothing else each frame
        EXPECT_EQ(calls(), Calls(10, "HUD.onUpdate")) << c.name;
        for (int i = 0; i < 2; ++i) {
            page_manager::onEvent(EVENT_INPUT, const_cast<app::InputEvent*>(&kPress));
            page_manager::onEvent(EVENT_INPUT, const_cast<app::InputEvent*>(&kRelease));
            UIElement::captureInputForElem(nullptr);
        }
        EXPECT_EQ(calls(), Calls(2, "HUD.onButtonClicked screen.HUDRoot")) << c.name;
    }
    gameAPI::profile::shutdown(); // the restart started it
}

} // namespace popup_page_test
