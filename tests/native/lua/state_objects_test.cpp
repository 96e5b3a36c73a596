// What a state's scripts were handed ends with the state: sprites, documents and sounds made and
// dropped leave nothing after the close, each class is held to its cap within a state, and what an
// owner outside the state holds lives on with it.
#include "native/core/vary.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/lua/script_gamesprite.h"
#include "native/lua/script_sprite.h"
#include "native/core/plist/elem.h"
#include "native/lua/state_objects.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/cap_row.h"
#include "tests/support/lua_globals.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/leak_check.h"
#include "tests/support/log_capture.h"

#include <string>

namespace state_objects_test {

// A sound kind that plays nothing until its test ends it, made by the template kind "quiet".
struct QuietSound : GameSound {
    float getDuration() override { return 1.0f; }
    void onStateChanged(int) override {}
    void applyVolume(float) override {}
    void applySpeed(float) override {}
    void destroy() override { delete this; }
    ~QuietSound() override { ++sFreed; }
    static inline int sFreed = 0;
};

struct QuietTemplate : GameSoundTemplate {
    explicit QuietTemplate(const char* name) : GameSoundTemplate(name) {}
    const char* getType() const override { return "quiet"; }
    GameSound* create(const math::Vec2*) override { return new QuietSound(); }
    bool preload(bool unload) override { return !unload; }
    bool load(plist::Elem) override { return true; }
};

// The renderer on the recording device, a game-effects queue, the material "red", the sound
// "click" and a document file; each state made by newState has Vec2.
class StateObjects : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        ASSERT_TRUE(Render::init(raDirectX9));
        vary::init();
        ASSERT_TRUE(vary::createQueue(12, vary::QueueInfo{64, 0.0f, 1.0f, "effects"}));
        GameSprite::init(12);
        Texture* t = Texture::create(Texture::tfRGBA8888, 16, 16, 0xFF0000FFu, "red");
        mMaterial = Material::create(t, "red", nullptr);
        t->release();
        GameSound::init();
        GameSoundTemplate::reg(
            "quiet", [](const char* name) -> GameSoundTemplate* { return new QuietTemplate(name); },
            [](GameSoundTemplate* t) { delete t; });
        ASSERT_NE(GameSoundTemplate::create("quiet", "click"), nullptr);
        writeFile("documents/doc.plist", "<plist><dict><key>a</key><integer>1</integer></dict></plist>");
        newState();
    }
    void TearDown() override {
        luaKiv::destroy();
        GameSprite::shutdown();
        vary::shutdown();
        GameSound::shutdown();
        GameSoundTemplate::unregisterAll();
        for (Sprite* s = Sprite::getRoot(); s; s = Sprite::getRoot())
            s->destroy();
        mMaterial->release();
        Render::shutdown();
        dx9::recorder::reset();
        LuaFixture::TearDown();
    }

    // Closes the state (what it was handed ends) and makes the next, as a page switch does.
    void newState() {
        luaKiv::destroy();
        createState();
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
    }
    void script(const std::string& code) { ASSERT_TRUE(run(code)) << mLastError; }

    static int sprites() {
        int count = 0;
        for (const Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            ++count;
        return count;
    }

    Material* mMaterial = nullptr;
};

// One factory of each class: the code that makes and drops one, and the class it counts in.
struct Made {
    const char* factory;
    const char* makeOne; // a Lua expression
    const char* stateClass;
};
const Made kMade[] = {
    {"Sprite.create", "Sprite:create(Material:get('red'), 1)", "sprites"},
    {"AnimSprite.create", "AnimSprite:create(0, 1)", "sprites"},
    {"plist_createNewDict", "plist_createNewDict()", "documents"},
    {"plist_loadFromFile", "plist_loadFromFile('doc.plist', 1)", "documents"},
    {"GameSound_create", "GameSound_create('click')", "sounds"},
};

std::string makeAndDrop(const Made& made, int count) {
    return "for i = 1, " + std::to_string(count) + " do local o = " + made.makeOne +
           " assert(o ~= nil and (o.isValid == nil or o:isValid())) end collectgarbage()";
}

// 5,000 made and dropped: the close leaves no more than a run that made none (a run before makes
// as many, so the handle table and the identities' table hold their slots already), and nothing
// LeakSanitizer finds with the tables that point at every object hidden.
TEST_F(StateObjects, WhatIsMadeAndDroppedEndsWithTheState) {
    constexpr int kObjects = 5000;
    constexpr size_t kBytesAnObject = 24;
    Material* frames[] = {mMaterial};
    ASSERT_EQ(AnimSprite::addFramesStorage(frames, 1), 0);
    for (const Made& made : kMade) {
        const luaKiv::StateClass* cls = luaKiv::findStateClass(made.stateClass);
        ASSERT_NE(cls, nullptr) << made.stateClass;
        script(makeAndDrop(made, kObjects)); // grows the tables
        EXPECT_EQ(cls->liveCount(), uint32_t(kObjects)) << made.factory;
        newState();
        EXPECT_EQ(cls->liveCount(), 0u) << made.factory;
        const int spritesBefore = sprites();
        const size_t heapBefore = test::heapInUse();
        newState(); // a state that made none
        const size_t heapNone = test::heapInUse();
        script(makeAndDrop(made, kObjects));
        newState();
        const size_t heapAfter = test::heapInUse();
        EXPECT_EQ(sprites(), spritesBefore) << made.factory;
        EXPECT_EQ(luaKiv::getStateObjectEntries(), 0) << made.factory;
        EXPECT_LT(double(heapAfter) - double(heapNone), double(kBytesAnObject * kObjects))
            << made.factory << " kept " << (double(heapAfter) - double(heapNone)) / kObjects
            << " bytes an object (a state that made none: " << double(heapNone) - double(heapBefore) << ")";
        EXPECT_FALSE(test::leaksFoundWithTablesHidden()) << made.factory;
    }
    AnimSprite::removeAllFramesStorages();
}

// Past each class's cap the factory refuses (nil) with one line each time the cap is reached, and
// makes again once one is freed.
TEST_F(StateObjects, EachClassIsHeldToItsCapWithinAState) {
    struct Case {
        const char* stateClass;
        const char* makeOne;
        const char* freeOne; // frees held[1]
        const char* line;
        const char* refused; // a Lua function of the factory's answer
    };
    const Case cases[] = {
        {"sprites", "Sprite:create(Material:get('red'), 1)", "held[1]:destroy()",
         "Sprite.create: this script state", "function(o) return o == nil end"},
        {"documents", "plist_createNewDict()", "held[1]:clear()", "plist_createNewDict: this script state",
         "function(o) return o == nil end"},
        {"sounds", "GameSound_create('click')", "GameSound_remove(held[1])",
         "GameSound_create: this script state", "function(o) return o == nil end"},
    };
    for (const Case& c : cases) {
        const luaKiv::StateClass* cls = luaKiv::findStateClass(c.stateClass);
        ASSERT_NE(cls, nullptr) << c.stateClass;
        const std::string cap = std::to_string(cls->getCap());
        script("held = {} for i = 1, " + cap + " do held[i] = " + c.makeOne + " assert(held[i]) end");
        EXPECT_EQ(cls->liveCount(), cls->getCap()) << c.stateClass;
        test::LogCapture log;
        script(std::string("refused = ") + c.refused);
        script(std::string("for i = 1, 3 do assert(refused(") + c.makeOne + ")) end " + c.freeOne +
               " held[1] = " + c.makeOne + " assert(not refused(held[1])) assert(refused(" + c.makeOne +
               "))");
        EXPECT_EQ(log.countOf(c.line), 2u) << c.stateClass << "\n" << log.text();
        EXPECT_NE(log.text().find(cls->getReason()), std::string::npos) << c.stateClass;
        EXPECT_EQ(cls->liveCount(), cls->getCap()) << c.stateClass;
        newState(); // the next state has room again
        EXPECT_EQ(cls->liveCount(), 0u) << c.stateClass;
        script(std::string("refused = ") + c.refused);
        script(std::string("assert(not refused(") + c.makeOne + "))");
        newState();
    }
}

// A capped factory a script calls: make (a Lua expression) and free (of the value o).
struct ScriptCap {
    const char* name;
    const char* make;
    const char* free;
    const char* line;
    const char* refused = nullptr; // the make at the cap, when not make (a name no make takes)
};

// Each capped factory of the engine's script classes, filled from empty: a refusal at the cap
// makes nothing, costs less than a make and is said once (test::checkCapRow).
TEST_F(StateObjects, EveryCappedFactoryRefusesBeforeItMakes) {
    const auto cap = [](const char* cls) { return int(luaKiv::findStateClass(cls)->getCap()); };
    struct Case {
        ScriptCap factory;
        int cap; // -1: as many as there is room for
    };
    const Case cases[] = {
        {{"sprites", "Sprite:create(red, 1)", "o:destroy()", "Sprite.create: this script state"},
         cap("sprites")},
        {{"anim sprites", "AnimSprite:create(0, 1)", "AnimSprite:remove(o)",
          "AnimSprite.create: this script state"},
         cap("sprites")},
        {{"sprites of a material got each time", "Sprite:create(Material:get('red'), 1)", "o:destroy()",
          "Sprite.create: this script state"},
         cap("sprites")},
        {{"documents", "plist_createNewDict()", "o:clear()", "plist_createNewDict: this script state"},
         cap("documents")},
        {{"loaded documents", "plist_loadFromFile('doc.plist', 1)", "o:clear()",
          "plist_loadFromFile: this script state"},
         cap("documents")},
        {{"sounds", "GameSound_create('click')", "GameSound_remove(o)",
          "GameSound_create: this script state"},
         cap("sounds")},
        {{"material clones", "red:clone('')", "Material_release(o:getName())",
          "Max number of materials reached"},
         -1},
        {{"sprite templates", "GameSpriteTemplate_create(nextName(), 1)", "GameSpriteTemplate_remove(o)",
          "templates are held at most", "GameSpriteTemplate_create('refused', 1)"},
         int(kMaxTemplates) - GameSpriteTemplate::getCount()},
    };
    Material* frames[] = {mMaterial};
    ASSERT_EQ(AnimSprite::addFramesStorage(frames, 1), 0);
    for (const Case& c : cases) {
        const ScriptCap& f = c.factory;
        script(std::string("red = Material:get('red')\n") +
               "n = 0 function nextName() n = n + 1 return 't' .. n end\n" +
               "function isMade(o) return o ~= nil and (o.isValid == nil or o:isValid()) end\n" +
               "function fill() held = {} while #held < 100000 do local o = " + f.make +
               " if not isMade(o) then break end held[#held + 1] = o end return #held end\n" +
               "function clear() for i = 1, #held do local o = held[i] " + f.free + " end held = {} end\n" +
               "function refuse() return not isMade(" + (f.refused ? f.refused : f.make) + ") end");
        const test::CapRow row{
            f.name,
            [] { return test::callCount("fill"); },
            [] { EXPECT_EQ(test::callCount("clear"), 0); },
            [] { return test::callGlobal("refuse"); },
            // Twice: a userdata with __gc (every class's value) is freed by the collection after
            // the one that finalised it.
            [] {
                lua_gc(luaKiv::getLuaState(), LUA_GCCOLLECT, 0);
                lua_gc(luaKiv::getLuaState(), LUA_GCCOLLECT, 0);
            },
            f.line,
        };
        test::checkCapRow(row, c.cap >= 0 ? c.cap : int(kMaxMaterials) - Material::getMaterialsCount());
        // Freed as the script frees them: clones and templates are a registry's and outlive the state.
        test::callCount("clear");
        newState();
    }
    AnimSprite::removeAllFramesStorages();
}

// A sprite a game sprite holds lives on past the close: an owning game sprite ends it with
// itself, and one that holds it without owning it (as the externally managed rows make them)
// destroys it when it ends, since no script is left to.
TEST_F(StateObjects, ASpriteAGameSpriteHoldsLivesOnWithIt) {
    script(R"(
        owning = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 1))
        held = Sprite:create(Material:get('red'), 2)
        assert(owning and held)
    )");
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "held");
    Sprite* held = luaKiv::fromLua<Sprite*>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(GameSprite::createFromSprite(held, gsfHideSprite, nullptr, 12), nullptr);
    ASSERT_EQ(sprites(), 2);
    newState();
    EXPECT_EQ(sprites(), 2) << "the game sprites hold theirs";
    EXPECT_EQ(luaKiv::findStateClass("sprites")->liveCount(), 0u) << "not the new state's";
    vary::clearQueue(12); // the scene's teardown clears the effects queue
    EXPECT_EQ(sprites(), 0);
}

// The script's reference of a sound goes back at the close: a playing one-shot plays on until it
// ends, a looping or idle one stops and goes; one GameSound_remove gave back is not given back
// again.
TEST_F(StateObjects, ASoundsReferenceIsGivenBackOnce) {
    QuietSound::sFreed = 0;
    script(R"(
        oneShot = GameSound_create('click') assert(oneShot:play())
        looping = GameSound_create('click') looping:setLoop(true) assert(looping:play())
        idle = GameSound_create('click')
        removed = GameSound_create('click') assert(removed:play())
        GameSound_remove(removed)
        assert(removed:isPlaying() == nil)
        GameSound_remove(removed)
    )");
    EXPECT_EQ(QuietSound::sFreed, 1) << "the removed one";
    EXPECT_EQ(GameSound::getNumPlaying(), 2u);
    newState();
    EXPECT_EQ(QuietSound::sFreed, 3) << "the idle one and the loop at once";
    EXPECT_EQ(GameSound::getNumPlaying(), 1u) << "the one-shot plays on";
    GameSound::removeAll();
    EXPECT_EQ(QuietSound::sFreed, 4);
}

} // namespace state_objects_test
