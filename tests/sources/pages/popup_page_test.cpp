// Popups over a full-screen page: their layers, who hears of their closing, blocked touches, the
// back command, delayed screen-size changes and the functions that find and close them.
#include "sources/gameapi/profile/profile.h"
#include "sources/pages/popup_page.h"
#include "native/core/seams.h"
#include "native/ui/pageprerequisites/pageprerequisites.h"
#include "sources/root/root.h"
#include "tests/sources/pages/page_fixture.h"
#include "tests/support/assert_capture.h"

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
