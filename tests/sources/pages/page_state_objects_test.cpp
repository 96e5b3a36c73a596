// What a page's scripts made ends with the page switch that closes their state, and what an owner
// outside the state holds lives on; a page whose onCreate fails keeps none of what it made; a
// scene the page left standing ends before its state closes.
#include "native/core/plist/element.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"
#include "native/lua/state_objects.h"
#include "native/ui/script/script_ui.h"
#include "sources/gameapi/logic/buildings/defensive/walls_helper.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/map/map_lua.h"
#include "sources/pages/popup_page.h"
#include "sources/tools/lua_support/request_functions.h"
#include "tests/sources/pages/page_fixture.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/leak_check.h"

#include <gtest/gtest.h>

namespace page_state_objects_test {

using Calls = std::vector<std::string>;

constexpr int kEffectsQueue = 12;

// Pages over the fixture's interface, with the material "red" and an effects queue for game sprites.
class PageStateObjects : public test::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        ASSERT_TRUE(vary::createQueue(kEffectsQueue, vary::QueueInfo{64, 0.0f, 1.0f, "effects"}));
        GameSprite::init(kEffectsQueue);
        Texture* t = Texture::create(Texture::tfRGBA8888, 16, 16, 0xFF0000FFu, "red");
        mMaterial = Material::create(t, "red", nullptr);
        t->release();
        writePage("HUD");
    }
    void TearDown() override {
        vary::clearQueue(kEffectsQueue);
        GameSprite::shutdown();
        mMaterial->release();
        PageFixture::TearDown();
    }

    // A full-screen page whose onCreate runs `body` before it makes and returns its root.
    void writeMaking(const std::string& name, const std::string& body) {
        writeScript("scripts/ui/" + name + ".lua", test::pageScript(name) + "local created = " + name +
                                                       ".onCreate\nfunction " + name + ".onCreate(...)\n" +
                                                       body + "\nreturn created(...)\nend\n");
    }
    static int sprites() { // the scripts' sprites
        int count = 0;
        for (const Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            count += s->isForScripts() ? 1 : 0;
        return count;
    }
    static uint32_t liveIn(const char* stateClass) { return luaKiv::findStateClass(stateClass)->liveCount(); }

    Material* mMaterial = nullptr;
};

// Elements made and dropped by a page: the switch leaves no more than a switch from a page that
// made none, and nothing LeakSanitizer finds with the tables that point at every object hidden.
TEST_F(PageStateObjects, ElementsAPageMadeAndDroppedEndWithTheSwitch) {
    constexpr int kElements = 5000;
    constexpr size_t kBytesAnElement = 24;
    const std::string making = "for i = 1, " + std::to_string(kElements) +
                               " do local e = UIElement_create('made', true) e:setSize({x = 4, y = 4}) end";
    writeMaking("Maker", making);
    ASSERT_NE(openPage("Maker"), nullptr); // grows the tables
    EXPECT_EQ(ui_script::getScriptElementCount(), kElements + 1);
    ASSERT_NE(openPage("HUD"), nullptr);
    EXPECT_EQ(ui_script::getScriptElementCount(), 1);
    UIElement::flushRemoved();
    const size_t heapBefore = test::heapInUse();
    ASSERT_NE(openPage("HUD"), nullptr); // a page that made none
    UIElement::flushRemoved();
    const size_t heapNone = test::heapInUse();
    ASSERT_NE(openPage("Maker"), nullptr);
    ASSERT_NE(openPage("HUD"), nullptr);
    UIElement::flushRemoved();
    const size_t heapAfter = test::heapInUse();
    EXPECT_EQ(ui_script::getScriptElementCount(), 1);
    EXPECT_LT(double(heapAfter) - double(heapNone), double(kBytesAnElement * kElements))
        << (double(heapAfter) - double(heapNone)) / kElements
        << " bytes an element kept (a switch that made none: " << double(heapNone) - double(heapBefore)
        << ")";
    EXPECT_FALSE(test::leaksFoundWithTablesHidden());
}

// Within a state a script holds at most the cap of elements without freeing them: then
// UIElement_create answers nil, with one line each time the cap is reached.
TEST_F(PageStateObjects, ElementsAreHeldToTheirCapWithinAState) {
    ASSERT_NE(openPage("HUD"), nullptr);
    const luaKiv::StateClass* elements = luaKiv::findStateClass("interface elements");
    ASSERT_NE(elements, nullptr);
    const int room = int(elements->getCap()) - ui_script::getScriptElementCount();
    ASSERT_TRUE(run("held = {} for i = 1, " + std::to_string(room) +
                    " do held[i] = UIElement_create('e', true) assert(held[i]) end"))
        << mLastError;
    test::LogCapture log;
    ASSERT_TRUE(run(R"(
        for i = 1, 3 do assert(UIElement_create('e', true) == nil and UIElement:create('e', true) == nil) end
        UIElement:remove(held[1])
        held[1] = UIElement_create('e', true)
        assert(held[1] ~= nil and UIElement_create('e', true) == nil)
    )")) << mLastError;
    EXPECT_EQ(log.countOf("UIElement_create: this script state holds"), 2u) << log.text();
    EXPECT_EQ(liveIn("interface elements"), elements->getCap());
}

// Across a page switch with no scene: the game sprites keep their sprites (one owning it, one
// holding it as an externally managed sprite, which it destroys when it ends since no script is
// left to), the material and the template the old page made stay found by name, and an element the
// old page left unparented and captured for input lets the touches reach the next page.
TEST_F(PageStateObjects, WhatOwnersOutsideTheStateHoldOutlivesTheSwitch) {
    sGameInited = true; // touches reach the map, where the page notes them
    writeMaking("Old", R"(
        local loose = UIElement_create('Loose', true)
        loose:setSize({x = 64, y = 64})
        UIElement:captureInputForElem(loose)
        assert(plist_createNewDict():isValid())
        assert(Sprite:create(Material:get('red'), 1))
        assert(GameSprite_createFromSprite(Sprite:create(Material:get('red'), 2)))
        assert(GameSprite_createFromExternallyManagedSprite(Sprite:create(Material:get('red'), 3)))
        assert(Material_createWithColor('made', 0xff00ff00))
        assert(createGameSpriteTemplate('madeTemplate', 5))
    )");
    writePage("New");
    ASSERT_NE(openPage("Old"), nullptr);
    ASSERT_NE(UIElement::getCapturedInputElem(), nullptr);
    EXPECT_EQ(sprites(), 3);
    EXPECT_EQ(liveIn("documents"), 1u);

    BasePage* page = openPage("New");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(UIElement::getCapturedInputElem(), nullptr);
    EXPECT_EQ(ui_script::getScriptElementCount(), 1) << "the new page's root";
    EXPECT_EQ(liveIn("documents"), 0u);
    EXPECT_EQ(liveIn("sprites"), 0u);
    EXPECT_EQ(sprites(), 2) << "the game sprites' sprites";
    EXPECT_NE(Material::get("made"), nullptr);
    EXPECT_NE(GameSpriteTemplate::get("madeTemplate"), nullptr);
    frame(0.31f);
    calls();
    page->onTouch(test::input(app::ieTouchBegan, {40.0f, 40.0f}));
    EXPECT_EQ(calls(), (Calls{"New.onTouchMap"}));

    vary::clearQueue(kEffectsQueue); // as the scene's teardown clears it
    EXPECT_EQ(sprites(), 0);
    ASSERT_TRUE(run("Material_release('made')")) << mLastError;
    sGameInited = false;
}

// A sound kind that plays for a second of frames and then ends, made by the template kind "ending".
struct EndingSound : GameSound {
    float getDuration() override { return 1.0f; }
    bool update(float dt) override {
        mPlayed += dt;
        if (mPlayed >= getDuration()) stop();
        return GameSound::update(dt);
    }
    void onStateChanged(int) override {}
    void applyVolume(float) override {}
    void applySpeed(float) override {}
    void destroy() override { delete this; }
    ~EndingSound() override { ++sFreed; }
    float mPlayed = 0.0f;
    static inline int sFreed = 0;
};

struct EndingTemplate : GameSoundTemplate {
    explicit EndingTemplate(const char* name) : GameSoundTemplate(name) {}
    const char* getType() const override { return "ending"; }
    GameSound* create(const math::Vec2*) override { return new EndingSound(); }
    bool preload(bool unload) override { return !unload; }
    bool load(plist::Elem) override { return true; }
};

// Across a page switch, a wall's ground rectangle, which the wall helper made while the old page's
// script added the wall, stays with the helper until it is cleared; a one-shot sound the old page
// left playing plays on to its end and goes then, its script reference given back once.
TEST_F(PageStateObjects, AWallsGroundAndAPlayingOneShotOutliveTheSwitch) {
    map::init(); // the walls' host
    Texture* t = Texture::create(Texture::tfRGBA8888, 8, 8, 0xFF00FF00u, "ground_rect_green");
    Material* green = Material::create(t, "ground_rect_green", nullptr);
    t->release();
    GameSound::init();
    GameSoundTemplate::reg(
        "ending", [](const char* name) -> GameSoundTemplate* { return new EndingTemplate(name); },
        [](GameSoundTemplate* t) { delete t; });
    ASSERT_NE(GameSoundTemplate::create("ending", "shot"), nullptr);
    EndingSound::sFreed = 0;
    const auto grounds = [] {
        std::vector<Sprite*> list;
        for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            if (s->getLayer() == gameAPI::WallsHelper::kGroundLayer) list.push_back(s);
        return list;
    };
    writePage("Old");
    writePage("New");
    ASSERT_NE(openPage("Old"), nullptr);
    ASSERT_TRUE(run("function LuaCreateGameObject(typeName, native) return {destroy = function() end} end"))
        << mLastError;
    GameLuaObject* wall = map::createGameObject("wall");
    ASSERT_NE(wall, nullptr);
    luaKiv::toLua(luaKiv::getLuaState(), wall);
    lua_setglobal(luaKiv::getLuaState(), "obj");
    ASSERT_TRUE(run(R"(
        WallsHelper:addWall(obj:getGamePosition(), Sprite:create(Material:get('red'), 5), Vec2(0, 0))
        local shot = GameSound_create('shot')
        assert(shot:play())
        obj:removeSelf() -- the wall's object goes with the page's scene; its ground stays with the helper
    )")) << mLastError;
    ASSERT_EQ(grounds().size(), 1u);
    Sprite* const ground = grounds().front();
    EXPECT_FALSE(ground->isForScripts());

    ASSERT_NE(openPage("New"), nullptr);
    EXPECT_EQ(liveIn("sprites"), 0u) << "the wall's own sprite was the script's";
    EXPECT_EQ(liveIn("sounds"), 0u);
    EXPECT_EQ(grounds(), std::vector<Sprite*>{ground});
    EXPECT_TRUE(luaKiv::findObjectHandle(ground).isSet());
    EXPECT_EQ(gameAPI::WallsHelper::getInstance()->getNumWalls(), 1);
    EXPECT_EQ(GameSound::getNumPlaying(), 1u) << "the one-shot plays on";
    frame(0.5f);
    EXPECT_EQ(GameSound::getNumPlaying(), 1u);
    EXPECT_EQ(EndingSound::sFreed, 0);
    frame(0.6f);
    EXPECT_EQ(GameSound::getNumPlaying(), 0u);
    EXPECT_EQ(EndingSound::sFreed, 1) << "freed as it ended";

    map::shutdown(); // clears the walls
    EXPECT_TRUE(grounds().empty());
    GameSound::shutdown();
    GameSoundTemplate::unregisterAll();
    green->release();
    EXPECT_FALSE(test::leaksFoundWithTablesHidden());
}

// A popup whose onCreate fails after it built its tree keeps none of it, however often it opens;
// one whose onCreate returns nil keeps what it made (a page may live without a root).
TEST_F(PageStateObjects, APopupWhoseOnCreateFailsKeepsNothing) {
    const char* building = R"(
        local root = UIElement_create('PopupRoot', true)
        for i = 1, 20 do root:addChild(UIElement_create('part', true)) end
        local loose = UIElement_create('loose', true)
    )";
    writeScript("scripts/ui/Broken.lua",
                std::string("Broken = {}\nfunction Broken.onCreate()\n") + building +
                    "\nerror('the popup failed')\nend\n"
                    "function Broken.onUpdate() end\nfunction Broken.onDestroy() end\n");
    writeScript("scripts/ui/NoRoot.lua",
                std::string("NoRoot = {}\nfunction NoRoot.onCreate()\n") + building +
                    "\nreturn nil\nend\n"
                    "function NoRoot.onUpdate() end\nfunction NoRoot.onDestroy() end\n");
    ASSERT_NE(openPage("HUD"), nullptr);
    frame(0.31f);
    const auto open = [this](const char* name) {
        ASSERT_TRUE(run(std::string("showPopupFromLUA('scripts/ui/") + name + ".lua', 100, false)"))
            << mLastError;
        page_manager::update(0.0f);
        ASSERT_TRUE(run("closePopupFromLUA(true)")) << mLastError;
        page_manager::update(0.0f);
        UIElement::flushRemoved();
        calls();
    };
    const int before = ui_script::getScriptElementCount();
    for (int i = 0; i < 10; ++i)
        open("Broken");
    EXPECT_EQ(ui_script::getScriptElementCount(), before);
    ASSERT_TRUE(run("collectgarbage()"));
    const size_t heapBefore = test::heapInUse();
    for (int i = 0; i < 1000; ++i)
        open("Broken");
    ASSERT_TRUE(run("collectgarbage()"));
    EXPECT_EQ(ui_script::getScriptElementCount(), before);
    // A tree of 21 elements kept is some 7 KB an open.
    EXPECT_LT(double(test::heapInUse()) - double(heapBefore), 1000.0 * 256);

    open("NoRoot");
    EXPECT_EQ(ui_script::getScriptElementCount(), before + 22);
}

// The scene a page left standing (its onDestroy failed before gameShutdown) ends before the
// page's state closes, so its handlers run in the state that made it.
TEST_F(PageStateObjects, AStandingSceneEndsBeforeThePagesStateCloses) {
    static bool sStateAtShutdown = false;
    static int sShutdowns = 0;
    sStateAtShutdown = false;
    sShutdowns = 0;
    lua_support::GameShellCalls shell{};
    shell.shutdown = [] {
        ++sShutdowns;
        sStateAtShutdown = luaKiv::getLuaState() != nullptr;
        luaKiv::callLuaProc(nullptr, "onShutdownGame");
        sGameInited = false;
    };
    lua_support::setGameShellCalls(&shell);
    writeScript("scripts/ui/Battle.lua", test::pageScript("Battle") + R"(
function Battle.onDestroy() error('before gameShutdown') gameShutdown() end
function onShutdownGame() note('onShutdownGame') end
)");
    ASSERT_NE(openPage("Battle"), nullptr);
    sGameInited = true;
    calls();
    ASSERT_NE(openPage("HUD"), nullptr);
    EXPECT_EQ(sShutdowns, 1);
    EXPECT_TRUE(sStateAtShutdown);
    const Calls noted = calls();
    EXPECT_NE(std::find(noted.begin(), noted.end(), "onShutdownGame"), noted.end());
    lua_support::setGameShellCalls(nullptr);
}

} // namespace page_state_objects_test
