#include "native/lua/script_sound.h"

#include "native/lua/script_effects.h"

#include "native/core/plist/elem.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/log_capture.h"

namespace script_sound_test {

// A sound kind that plays nothing, made by the template kind "fake".
struct FakeSound : GameSound {
    void destroy() override { delete this; }
    float getDuration() override { return 0.0f; }
    void onStateChanged(int) override {}
    void applyVolume(float) override {}
    void applySpeed(float) override {}
};

struct FakeTemplate : GameSoundTemplate {
    explicit FakeTemplate(const char* name) : GameSoundTemplate(name) {}
    const char* getType() const override { return "fake"; }
    GameSound* create(const math::Vec2*) override { return new FakeSound(); }
    bool preload(bool unload) override { return !unload; }
    bool load(plist::Elem) override { return true; }
};

struct CountingAffector : GameSound::Affector {
    void destroy() override { delete this; }
    bool update(GameSound*, float) override { return true; }
    Affector* clone() const override { return new CountingAffector(); }
};

// Ends after the given number of updates; its copies live as long.
struct EndingAffector : GameSound::Affector {
    explicit EndingAffector(int life) : life(life) {}
    void destroy() override { delete this; }
    bool update(GameSound*, float) override { return ++updates < life; }
    Affector* clone() const override { return new EndingAffector(life); }
    int life;
    int updates = 0;
};

class ScriptSound : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        GameSoundTemplate::reg(
            "fake", [](const char* name) -> GameSoundTemplate* { return new FakeTemplate(name); },
            [](GameSoundTemplate* t) { delete t; });
        ASSERT_NE(GameSoundTemplate::create("fake", "click"), nullptr);
    }
    void TearDown() override {
        GameSound::removeAll();
        GameSoundTemplate::removeAll();
        GameSoundTemplate::unregisterAll();
        LuaFixture::TearDown();
    }
};

TEST_F(ScriptSound, MethodsAndGlobals) {
    ASSERT_TRUE(run(R"(
        function Vec2(x, y) return {x = x, y = y} end
        s = GameSound_create("click")
        assert(s ~= nil)
        assert(GameSound_create("nobody") == nil)
        assert(GameSound_play("nobody") == false)
        assert(s:isPlaying() == false)
        assert(s:play() == true)
        assert(s:play() == false)
        assert(s:isPlaying() == true)
        assert(s:setVolume(0.5) == true)
        assert(s:setVolume(0.5) == false)
        assert(s:setSpeed(1.5) == true)
        assert(s:setLoop(true) == true and s:isLoop() == true)
        assert(s:setPosition(Vec2(3, 4)) == true)
        assert(s:setPosition(Vec2(3, 4)) == false)
        local p = s:getPosition()
        assert(p.x == 3 and p.y == 4)
        assert(s:stop() == true and s:stop() == false)
        assert(GameSound_play("click") == true)
        assert(GameSoundTemplate_preloadByName("click", false) == true)
        assert(GameSoundTemplate_preloadByName("nobody", false) == false)
        GameSound_remove(nil)
    )")) << mLastError;
    EXPECT_EQ(GameSound::getNumPlaying(), 2u);
    // Removing the script's sound frees it (the list and the script held it): its value goes dead.
    test::LogCapture log;
    ASSERT_TRUE(run("GameSound_remove(s)")) << mLastError;
    EXPECT_EQ(GameSound::getNumPlaying(), 1u);
    EXPECT_EQ(eval("select('#', s:isPlaying())"), "0");
    EXPECT_TRUE(log.contains("luaL_GameSound method called without a live object"));
    ASSERT_TRUE(run("GameSound_removeAll()")) << mLastError;
    EXPECT_EQ(GameSound::getNumPlaying(), 0u);
}

TEST_F(ScriptSound, AffectorsAndClone) {
    auto* original = new CountingAffector();
    luaKiv::attachObject(original);
    luaKiv::toLua(luaKiv::getLuaState(), static_cast<GameSound::Affector*>(original));
    lua_setglobal(luaKiv::getLuaState(), "a");
    ASSERT_TRUE(run(R"(
        s = GameSound_create("click")
        c = a:clone()
        assert(c ~= nil and c ~= a)
        assert(s:addAffector(a) == true)
        assert(s:addAffector(c) == true)
        assert(s:addAffector(a) == true)
        assert(s:addAffector(c) == true)
        assert(s:addAffector(a) == false)
        assert(s:addAffector(nil) == false)
    )")) << mLastError;
    // Give up the test's reference to the original; the clone's script reference goes when the
    // sound that runs it goes, and the sound keeps the rest.
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "c");
    auto* copy = luaKiv::fromLua<GameSound::Affector*>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getRefCount(), 3);
    original->release();
    ASSERT_TRUE(run("GameSound_remove(s)")) << mLastError;
    // The affectors went with the sound: their values are dead too.
    EXPECT_EQ(eval("select('#', c:clone())"), "0");
}

// A script's sound effect that has ended on its sound is let go: its value goes dead, while one
// that still runs stays the script's.
TEST_F(ScriptSound, AScriptEffectThatEndedIsReleased) {
    auto* original = new EndingAffector(2);
    luaKiv::attachObject(original);
    luaKiv::toLua(luaKiv::getLuaState(), static_cast<GameSound::Affector*>(original));
    lua_setglobal(luaKiv::getLuaState(), "a");
    ASSERT_TRUE(run(R"(
        s = GameSound_create("click")
        ending = a:clone()
        idle = a:clone()
        assert(s:addAffector(ending) == true)
        assert(s:play() == true)
    )")) << mLastError;
    GameSound::updateAll(0.1f);
    EXPECT_EQ(eval("select('#', ending:clone())"), "1") << "still running";
    GameSound::updateAll(0.1f);
    EXPECT_EQ(eval("select('#', ending:clone())"), "0") << "ended and released";
    EXPECT_EQ(eval("select('#', idle:clone())"), "1") << "never added: the script's until the state closes";
    original->release();
    ASSERT_TRUE(run("GameSound_remove(s)")) << mLastError;
}

// A script's effect on a sound that goes first is let go with the sound.
TEST_F(ScriptSound, AScriptEffectGoesWithItsSound) {
    auto* original = new CountingAffector();
    luaKiv::attachObject(original);
    luaKiv::toLua(luaKiv::getLuaState(), static_cast<GameSound::Affector*>(original));
    lua_setglobal(luaKiv::getLuaState(), "a");
    ASSERT_TRUE(run(R"(
        s = GameSound_create("click")
        running = a:clone()
        assert(s:addAffector(running) == true)
        assert(s:play() == true)
    )")) << mLastError;
    GameSound::updateAll(0.1f);
    EXPECT_EQ(eval("select('#', running:clone())"), "1") << "still running";
    ASSERT_TRUE(run("GameSound_remove(s)")) << mLastError;
    EXPECT_EQ(eval("select('#', running:clone())"), "0") << "released with its sound";
    original->release();
}

// A script's effect that a full sound refuses ends at once, leaving nothing; one another holder
// keeps is left to it, and the effects the sound runs run on.
TEST_F(ScriptSound, AnEffectAFullSoundRefusesEnds) {
    auto* original = new EndingAffector(2);
    luaKiv::attachObject(original);
    luaKiv::toLua(luaKiv::getLuaState(), static_cast<GameSound::Affector*>(original));
    lua_setglobal(luaKiv::getLuaState(), "a");
    ASSERT_TRUE(run(R"(
        s = GameSound_create("click")
        running = {}
        for i = 1, 4 do running[i] = a:clone() assert(s:addAffector(running[i])) end
        held = GameSound_create("click")
        shared = a:clone()
        assert(held:addAffector(shared))
        assert(s:play() == true)
    )")) << mLastError;
    const size_t before = luaKiv::looseScriptEffects();
    ASSERT_TRUE(run("fresh = a:clone()")) << mLastError;
    EXPECT_EQ(luaKiv::looseScriptEffects(), before + 1);
    EXPECT_EQ(eval("s:addAffector(fresh)"), "false");
    EXPECT_EQ(eval("select('#', fresh:clone())"), "0") << "ended";
    EXPECT_EQ(luaKiv::looseScriptEffects(), before);
    EXPECT_EQ(eval("s:addAffector(shared)"), "false");
    EXPECT_EQ(eval("select('#', shared:clone())"), "1") << "the other sound's";
    GameSound::updateAll(0.1f);
    EXPECT_EQ(eval("select('#', running[1]:clone())"), "1") << "still running";
    GameSound::updateAll(0.1f);
    EXPECT_EQ(eval("select('#', running[1]:clone())"), "0") << "ended on the sound after its updates";
    original->release();
    ASSERT_TRUE(run("GameSound_remove(s) GameSound_remove(held)")) << mLastError;
}

} // namespace script_sound_test
