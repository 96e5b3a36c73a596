// The game's full-screen pages: script tables named by the script path, the switch through the
// fader into a fresh Lua state, unloading out of the interface tree, the forced element, touches to
// the map and the screen-size change.
#include "native/core/log.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"
#include "native/lua/converters.h"
#include "native/ui/elems/props/uipimage.h"
#include "tests/sources/pages/page_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_clock.h"
#include "tests/support/sprite_walk.h"

#include <gtest/gtest.h>

namespace base_page_test {

using Calls = std::vector<std::string>;

// The name starts after the last slash and ends at the first dot after it: "a/b/page.old.lua"
// gives "page.old.lua" and then "page". In "dir/.lua" the dot comes first, so the name is empty,
// as it is for an empty or null path.
TEST(PageDescTest, ScriptTableIsTheFileNameUpToItsFirstDot) {
    struct Case {
        const char* path;
        const char* table;
    } cases[] = {
        {"scripts/ui/HUD.lua", "HUD"},
        {"a/b/page.old.lua", "page"},
        {"Plain", "Plain"},
        {"dir/.lua", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(BasePage::scriptNameOf(c.path).c_str(), c.table) << (c.path ? c.path : "(null)");
}

TEST(PageDescTest, TravelsInTheParametersAndDefaultsWithoutThem) {
    PageDesc desc;
    PageDesc::setText(desc.scriptPath, "scripts/ui/HUD.lua");
    PageDesc::setText(desc.textParam1, std::string(100, 'x').c_str()); // cut to the field
    desc.layer = 7;
    desc.pageType = 3;
    desc.withPhantomArmy = true;
    // A round trip through the parameters' bytes. The text of 100 characters comes back with
    // kTextSize - 1 of them, which leaves room for the closing zero.
    const PageDesc back = PageDesc::fromParams(desc.toParams());
    EXPECT_STREQ(back.scriptPath, "scripts/ui/HUD.lua");
    EXPECT_EQ(std::string(back.textParam1), std::string(PageDesc::kTextSize - 1, 'x'));
    EXPECT_EQ(back.layer, 7);
    EXPECT_EQ(back.pageType, 3);
    EXPECT_TRUE(back.withPhantomArmy);

    // Empty parameters are a normal case and give the defaults, with -1 as page type.
    const PageDesc none = PageDesc::fromParams(PageParams());
    EXPECT_EQ(none.pageType, -1);
    EXPECT_STREQ(none.scriptPath, "");

    // Data that is present but shorter than the description is an error: it asserts, and
    // scriptPath stays empty instead of taking some of the four bytes.
    test::AssertCapture asserts;
    PageParams shortParams;
    const char bytes[4] = {'a', 'b', 'c', 'd'};
    shortParams.setData(bytes, 4);
    const PageDesc cut = PageDesc::fromParams(shortParams);
    EXPECT_TRUE(asserts.has("ds >= sizeof(T)"));
    EXPECT_STREQ(cut.scriptPath, "");
}

class BasePageTest : public test::PageFixture {};

TEST_F(BasePageTest, FirstPageRunsItsScriptHangsItsRootAndShowsFromBlack) {
    writePage("HUD");
    BasePage* page = openPage("HUD");
    ASSERT_NE(page, nullptr);
    // The script notes the root's size, the page type, the first text, the number, the second text
    // and the phantom army flag. Empty texts leave two spaces in a row.
    EXPECT_EQ(calls(), (Calls{"HUD.onCreate 64x64 -1  0  false"}));
    UIElement* root = page->getRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getParent(), UIElement::getRoot());
    EXPECT_EQ(root->getLayer(), 10000);
    EXPECT_EQ(root->getNumListeners(), 1);
    EXPECT_STREQ(page_manager::getTopPageName(), "HUDRoot");
    ASSERT_NE(page->getFader(), nullptr);
    // A new page starts under an opaque overlay which then fades out; until that has ended the
    // page counts as busy.
    EXPECT_EQ(page->getFader()->getStatus(), PageFader::sFadeOut);
    ASSERT_NE(page->getFader()->getOverlay(), nullptr);
    EXPECT_FLOAT_EQ(page->getFader()->getOverlay()->getAlpha(), 1.0f);
    EXPECT_TRUE(pages::isCurrentPageBusy());
    // Just over the fade's 0.3 seconds, so one frame completes it.
    frame(0.31f);
    EXPECT_FALSE(pages::isCurrentPageBusy());
    EXPECT_FALSE(page->getFader()->getOverlay()->isVisible());
}

TEST_F(BasePageTest, APageScriptWalkingTheSpritesDestroysOnlyItsOwn) {
    Texture* texture = Texture::create(Texture::tfRGBA8888, 4, 4, 0xFFFFFFFFu, "probe");
    ASSERT_NE(Material::create(texture, "probe", nullptr), nullptr);
    writePage("HUD");
    BasePage* page = openPage("HUD");
    ASSERT_NE(page, nullptr);
    // Makes two sprites of different owners: the picture's image belongs to the interface element,
    // while the one in mine belongs to the script.
    ASSERT_TRUE(run(R"(
        local picture = UIElement_create('picture', true)
        picture:setSize({x = 8, y = 8})
        HUD.root:addChild(picture)
        picture:image():setMaterial('probe', false)
        mine = tools_createSprite('probe', 0, {x = 0, y = 0})
    )")) << mLastError;
    UIElement* picture = page->getRootElement()->getChild("picture");
    ASSERT_NE(picture, nullptr);
    const Sprite* image = picture->image()->getImageSprite();
    ASSERT_NE(image, nullptr);
    // Both counts are taken before the script destroys anything, as the checks below compare
    // against them.
    const int reachable = test::countScriptReachableSprites();
    const int before = Sprite::getNumObtained();
    // The walk asks for the destruction of every sprite it can reach, yet the number of obtained
    // sprites falls by one: those owned by native code ignore the request.
    EXPECT_EQ(test::destroyEverySpriteFromScript(), reachable) << "the fader, the image and the script's own";
    EXPECT_EQ(Sprite::getNumObtained(), before - 1) << "only the script's own sprite goes";
    EXPECT_EQ(picture->image()->getImageSprite(), image);
    // The page fades and moves its image, and its unload at the end takes its sprites: nothing
    // freed is touched.
    frame(0.31f);
    picture->setPosition({4, 4}, true);
    page->fadeIn(0.1f);
    frame(0.2f);
}

TEST_F(BasePageTest, ScriptSwitchFadesToBlackThenStartsTheNextPageInAFreshLuaState) {
    writePage("HUD");
    writePage("Shop");
    BasePage* first = openPage("HUD");
    ASSERT_NE(first, nullptr);
    frame(0.31f); // shown
    calls();
    // A reference native code keeps into the first page's state.
    ASSERT_TRUE(run("kept = {mark = 'first'}"));
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "kept");
    luaKiv::LuaRef kept = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    const uint32_t firstState = luaKiv::getStateGeneration();

    // The first target does not exist and is replaced before any page is opened, so it causes no
    // error. The second argument is the layer of the new root, checked as 20 below.
    ASSERT_TRUE(
        run("gotoPageFromLUA('scripts/ui/Nowhere.lua', 5) gotoPageFromLUA('scripts/ui/Shop.lua', 20)"));
    EXPECT_STREQ(first->getPendingPageName(), "GUIPage"); // the later call replaced the target
    EXPECT_EQ(first->getFader()->getStatus(), PageFader::sFadeIn);
    EXPECT_TRUE(pages::isCurrentPageBusy());
    frame(0.2f);
    EXPECT_EQ(page_manager::getPage(), first);
    // After 0.2 of 0.3 seconds the overlay is two thirds opaque, and the old page is still the
    // current one.
    EXPECT_NEAR(first->getFader()->getOverlay()->getAlpha(), 0.2f / 0.3f, 1e-4);
    frame(0.1f); // black: the fade-in ends and asks for the page
    EXPECT_EQ(calls(), (Calls{"HUD.onFadeInDone"}));
    EXPECT_TRUE(page_manager::isPageSwitching());
    // The end of the fade only asks for the switch; the page manager carries it out in the next
    // frame.
    frame(0.01f); // the page manager switches
    BasePage* second = pages::getCurrentBasePage();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The old page's onDestroy runs before the new page's onCreate. The number is -1 here because
    // gotoPageFromLUA passes none.
    EXPECT_EQ(calls(), (Calls{"HUD.onDestroy", "Shop.onCreate 64x64 -1  -1  false"}));
    EXPECT_STREQ(second->getScriptName(), "Shop");
    EXPECT_EQ(second->getRootElement()->getLayer(), 20);
    // Each switch that brings a new Lua state raises the generation by one, which is how a
    // reference from the closed state is told from a current one.
    EXPECT_EQ(luaKiv::getStateGeneration(), firstState + 1);
    EXPECT_EQ(UIElement::getRoot()->getChild("HUDRoot"), nullptr);

    // The old reference names a slot of the closed state: refused, and it frees nothing here.
    L = luaKiv::getLuaState();
    ASSERT_TRUE(run("fresh = {mark = 'second'}"));
    EXPECT_FALSE(luaKiv::isCurrent(kept));
    // A stale reference is pushed as nil, not as whatever the new state holds under the same slot.
    luaKiv::toLua(L, kept);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(run("assert(kept == nil)"), true) << mLastError;
    luaKiv::unref(kept);
}

TEST_F(BasePageTest, UnloadTakesTheRootOutOfTheTreeAndLetsTheForcedElementGo) {
    writePage("HUD");
    writePage("Shop");
    ASSERT_NE(openPage("HUD"), nullptr);
    // An element outside the page's tree, forced to take every touch first.
    ASSERT_TRUE(run("outside = UIElement_create('Outside', true) "
                    "HUD.root:getParent():addChild(outside) pageSetForceElement(outside)"))
        << mLastError;
    UIElement* outside = UIElement::getRoot()->getChild("Outside");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(pages::getForceElement(), outside);
    EXPECT_EQ(outside->getNumListeners(), 1); // the page listens to it
    // Kept as a raw pointer across the switch. It may be read until flushRemoved below, which
    // frees the element.
    UIElement* oldRoot = page_manager::getPage()->getRootElement();
    ASSERT_NE(oldRoot, nullptr);

    openPage("Shop");
    EXPECT_TRUE(oldRoot->isRemoved()); // retired, freed by the next flush
    EXPECT_EQ(UIElement::getRoot()->getChild("HUDRoot"), nullptr);
    EXPECT_EQ(pages::getForceElement(), nullptr);
    EXPECT_EQ(outside->getNumListeners(), 0);
    UIElement::flushRemoved();
    // A touch after the switch reaches no deleted page.
    page_manager::update(0.4f);
    frame(0.4f);
    // The fade of the new page is over by now, so the touch is not turned away because of a fade.
    const app::InputEvent touch = test::input(app::ieTouchBegan, {5.0f, 5.0f});
    // The outside element is still in the tree, but with the old page gone it is no longer forced
    // and takes nothing.
    EXPECT_FALSE(pages::forceElementTouch(touch));
}

TEST_F(BasePageTest, TopPageNameIsNilWithoutARootElement) {
    // The second argument leaves out the root element, so this page runs without one.
    writePage("Empty", false);
    writePage("HUD");
    ASSERT_NE(openPage("Empty"), nullptr);
    EXPECT_EQ(page_manager::getPage()->getRootElement(), nullptr);
    // Lua gets nil here, not an empty string.
    EXPECT_EQ(run("assert(getTopPageName() == nil)"), true) << mLastError;
    openPage("HUD");
    EXPECT_EQ(run("assert(getTopPageName() == 'HUDRoot')"), true) << mLastError;
    // The script removes its root: the page lets go of it.
    ASSERT_TRUE(run("UIElement:remove(HUD.root)"));
    // The page must drop its pointer when the script removes the element, as the element is freed
    // later and the page goes on updating.
    EXPECT_EQ(page_manager::getPage()->getRootElement(), nullptr);
    EXPECT_EQ(run("assert(getTopPageName() == nil)"), true) << mLastError;
    frame(0.1f); // the page's update goes on without its root
}

TEST_F(BasePageTest, PageFadeInFadesToBlackAndTellsTheScriptWithoutASwitch) {
    writePage("HUD");
    BasePage* page = openPage("HUD");
    frame(0.31f);
    calls();
    // A duration of 0 selects the default of 0.3 seconds: nothing is reported after 0.2, and
    // onFadeInDone comes after 0.31.
    ASSERT_TRUE(run("pageFadeIn(0)"));
    frame(0.2f);
    EXPECT_EQ(calls(), Calls{});
    frame(0.11f);
    EXPECT_EQ(calls(), (Calls{"HUD.onFadeInDone"}));
    EXPECT_FLOAT_EQ(page->getFader()->getOverlay()->getAlpha(), 1.0f);
    // No page is pending, so the end of the fade only tells the script. The screen stays black
    // until pageFadeOut, which uses the 0.5 seconds it is given.
    EXPECT_FALSE(page_manager::isPageSwitching());
    ASSERT_TRUE(run("pageFadeOut(0.5)"));
    frame(0.5f);
    EXPECT_FALSE(page->getFader()->getOverlay()->isVisible());
    EXPECT_EQ(page_manager::getPage(), page);
}

TEST_F(BasePageTest, TouchesReachTheMapOnlyWhenNothingTookThem) {
    writePage("HUD");
    // Moves and hovers do not reach the map, nor does a press before the game has started. A
    // button keeps a touch from the map, except in builder mode, where the release passes through
    // and buildingBuilt is called before onTouchMap.
    struct Case {
        const char* name;
        int type;
        bool gameInited;
        bool builder;
        bool onElement; // on the page's root, which takes it with a button
        Calls expected;
        int mapEvents;
    } cases[] = {
        {"press beside the interface", app::ieTouchBegan, true, false, false, {"HUD.onTouchMap"}, 1},
        {"press on a button", app::ieTouchBegan, true, false, true, {}, 0},
        {"pointer move", app::iePointerMoved, true, false, false, {}, 0},
        {"hover", app::iePointerHover, true, false, false, {}, 0},
        {"game not started", app::ieTouchBegan, false, false, false, {}, 0},
        {"release in builder mode on a button",
         app::ieTouchEnded,
         true,
         true,
         true,
         {"HUD.buildingBuilt", "HUD.onTouchMap"},
         1},
        {"press in builder mode", app::ieTouchBegan, true, true, false, {"HUD.onTouchMap"}, 1},
    };
    // Static, so that the lambdas below can read it without a capture. Both modes answer with the
    // same flag.
    static bool sBuilder = false;
    const pages::EditorModes modes = {[] { return sBuilder; }, [] { return sBuilder; }};
    // The pages are handed the address of a local variable, so it must be taken back before the
    // test returns.
    pages::setEditorModes(&modes);
    BasePage* page = openPage("HUD");
    ASSERT_TRUE(run("HUD.root:setPosition({x = 0, y = 0}, false) HUD.root:button()"));
    // Lets the opening fade end, since touches during a fade are dropped.
    frame(0.31f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sGameInited = c.gameInited;
        sBuilder = c.builder;
        // A new log for each case starts its count at zero; the calls() below drops what the case
        // before left.
        test::EventLog mapEvents({pages::kMapTouchEvent});
        calls();
        const math::Vec2 point = c.onElement ? math::Vec2(5.0f, 5.0f) : math::Vec2(40.0f, 40.0f);
        page->onTouch(test::input(c.type, point));
        // Releases any capture a press on the button has left, so the next case starts with free
        // input.
        UIElement::captureInputForElem(nullptr);
        Calls seen = calls();
        // The button's own click calls are not the subject here, so they are taken out before the
        // comparison.
        std::erase_if(seen, [](const std::string& s) { return s.rfind("HUD.onButtonClicked", 0) == 0; });
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(mapEvents.count(pages::kMapTouchEvent), c.mapEvents);
    }
    pages::setEditorModes(nullptr);
}

TEST_F(BasePageTest, TouchesDuringAFadeReachNeitherInterfaceNorMap) {
    writePage("HUD");
    sGameInited = true;
    // No frame runs after this, so the opening fade is still on. The game is marked as started and
    // the point is the one that reaches the map in the test above, so the fade alone stops the
    // touch.
    BasePage* page = openPage("HUD");
    test::EventLog mapEvents({pages::kMapTouchEvent});
    calls();
    page->onTouch(test::input(app::ieTouchBegan, {40.0f, 40.0f}));
    EXPECT_EQ(calls(), Calls{});
    EXPECT_EQ(mapEvents.count(pages::kMapTouchEvent), 0);
}

TEST_F(BasePageTest, ScreenSizeChangeResizesRootAndOverlayThenTellsTheScript) {
    writePage("HUD");
    BasePage* page = openPage("HUD");
    calls();
    render->setViewport(32, 48); // announces the new size
    EXPECT_EQ(page->getRootElement()->getSize(), math::Vec2(32.0f, 48.0f));
    EXPECT_EQ(page->getFader()->getOverlay()->getSize(), glm::vec2(32.0f, 48.0f));
    // The page is resized in place: onCreate does not run a second time.
    EXPECT_EQ(calls(), (Calls{"HUD.onChangeRootSize"}));
}

TEST_F(BasePageTest, ScriptPathsOutsideTheDataAreNotRun) {
    writePage("HUD");
    // The file exists and would leave a note, so the empty call list below proves a refusal and
    // not just a missing file.
    mDirs.write("outside.lua", "note('outside ran')");
    BasePage* page = openPage("../outside");
    // A refused script still gives a page, but one without a root element.
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(mLog.contains("Page script 'scripts/ui/../outside.lua' refused"));
    EXPECT_EQ(calls(), Calls{});
    EXPECT_EQ(page->getRootElement(), nullptr);
}

// A hundred failing onCreate calls of one page leave another page's first script error its line:
// each error is held by where it was raised, not by the page's call site.
TEST_F(BasePageTest, AnotherPagesFirstScriptErrorIsWrittenAfterAPagesHundred) {
    // The two errors are raised on different lines, 2 and 3, so their log texts can be told apart
    // by file and line.
    writeScript("scripts/ui/Broken.lua", "Broken = {}\nfunction Broken.onCreate() error('broken') end\n");
    writeScript("scripts/ui/Other.lua", "Other = {}\n\nfunction Other.onCreate() error('other') end\n");
    // The clock stands still, so all 101 errors fall into the same second and share one limit
    // period.
    test::gLogNow = test::kLogSecond; // one second of the log's clock for every call
    kiv_log_setClock(&test::drivenLogClock);
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(openPage("Broken"), nullptr);
    ASSERT_NE(openPage("Other"), nullptr);
    // Takes the driven clock out again before the checks, so that it does not stay for later
    // tests.
    kiv_log_setClock(nullptr);
    const std::string text = mLog.text();
    EXPECT_EQ(test::occurrencesIn(text, "onCreate [string \"scripts/ui/Broken.lua\"]:2: broken"),
              size_t(kLogSiteLinesPerSecond));
    // The hundred errors before it have used up the limit of their own place only, so this one is
    // still written in the same second.
    EXPECT_EQ(test::occurrencesIn(text, "onCreate [string \"scripts/ui/Other.lua\"]:3: other"), 1u);
}

TEST_F(BasePageTest, PageFunctionsRefuseWhileThePagesAreStopped) {
    writePage("HUD");
    ASSERT_NE(openPage("HUD"), nullptr);
    frame(0.31f);
    pages::shutdown();
    // The refused call is not a script error: run succeeds, and only the log tells of the refusal.
    ASSERT_TRUE(run("gotoPageFromLUA('scripts/ui/HUD.lua', 1)"));
    EXPECT_FALSE(page_manager::isPageSwitching());
    EXPECT_TRUE(mLog.contains("gotoPageFromLUA: the pages are not started"));
    // Starts the pages again, so the test ends with them running.
    pages::init();
}

TEST_F(BasePageTest, ParamsReachTheScriptsOnCreate) {
    writePage("HUD");
    writePage("Battle");
    ASSERT_NE(openPage("HUD"), nullptr);
    frame(0.31f);
    calls();
    struct Case {
        const char* call;
        const char* created;
    } cases[] = {
        {"gotoPageFromLUAWithParam('scripts/ui/Battle.lua', InitPageType.tStarBaseForReplay, 'log', 7, nil)",
         "Battle.onCreate 64x64 3 log 7  false"},
        {"gotoPageFromLUAWithParamWithPhantomArmy('scripts/ui/Battle.lua', 2.9, nil, -1, 'b')",
         "Battle.onCreate 64x64 2  -1 b true"},
    };
    // The page type is cut to a whole number, so 2.9 arrives as 2, and a nil text arrives as an
    // empty one. The named type in the first case is 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(run(c.call)) << mLastError;
        frame(0.31f);
        // The frame before ends the fade to black; this one performs the switch.
        frame(0.01f);
        const Calls seen = calls();
        ASSERT_FALSE(seen.empty());
        // Only the last call is compared, because the old page's calls come before it in the list.
        EXPECT_EQ(seen.back(), c.created);
        // These two functions take no layer, so the root gets 10000.
        EXPECT_EQ(page_manager::getPage()->getRootElement()->getLayer(), 10000);
        // Lets the new page finish its opening fade, so the next case starts from a page that is
        // fully shown.
        frame(0.31f);
        calls();
    }
    // A page type that is no number is read as 0 with the converter's warning.
    ASSERT_TRUE(run("gotoPageFromLUAWithParam('scripts/ui/Battle.lua', {}, 'a', 1, 'b')"));
    EXPECT_TRUE(mLog.contains("function must return a number, actual return type is [table]"));
}

} // namespace base_page_test
