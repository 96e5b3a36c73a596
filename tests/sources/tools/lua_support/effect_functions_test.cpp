// The effect functions run from effect_functions_test.lua: values reach the effects in their
// order, refused arguments give nil, owned effects stay with their owner, ranges are re-timed.
#include "tests/sources/tools/lua_support/effects_script_fixture.h"

#include "native/lua/script_effects.h"
#include "tests/support/cap_row.h"
#include "tests/support/lua_globals.h"

#include <string>

namespace effect_functions_test {

using EffectFunctionsTest = test::EffectScriptFixture;

TEST_F(EffectFunctionsTest, ScriptTableOfFactoriesRefusalsAndRetiming) {
    ASSERT_TRUE(runFile("tests/sources/tools/lua_support/effect_functions_test.lua"));
    EXPECT_EQ(failures(), "");
    // Refused re-timings report without stopping: nil and the kinds without a range.
    EXPECT_TRUE(mAsserts->has("affector"));
    EXPECT_TRUE(mAsserts->has("!\"Invalid affector type\""));
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

// The value of a Lua expression as text, or the error.
std::string eval(const std::string& expression) {
    lua_State* L = luaKiv::getLuaState();
    const int top = lua_gettop(L);
    std::string text;
    if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) == 0)
        text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    else
        text = std::string("error: ") + lua_tostring(L, -1);
    lua_settop(L, top);
    return text;
}

// Helpers of the cases below: a game sprite over a fresh sprite of "fx", whose alpha shows what
// its effects did, and whether a script's effect is still alive.
const char* const kTargets = R"(
    function target()
        local sprite = Sprite:create(Material:get("fx"), 1)
        return GameSprite_createFromSprite(sprite), sprite
    end
    function alive(affector)
        local copy = affector:clone()
        if copy then destroyAffector(copy) end
        return copy ~= nil
    end
)";

// The effects a script holds that no one took are capped: past the cap every factory and clone
// answers nil, with one line each time the cap is reached; an effect handed over leaves room.
TEST_F(EffectFunctionsTest, EffectsNoOneTookStopAtTheCap) {
    ASSERT_TRUE(run(kTargets));
    lua_State* L = luaKiv::getLuaState();
    lua_pushinteger(L, lua_Integer(luaKiv::kMaxLooseScriptEffects - luaKiv::looseScriptEffects()));
    lua_setglobal(L, "room");
    ASSERT_TRUE(run(R"(
        held = {}
        for i = 1, room do held[i] = createAlphaAffector(0, 2, 0, 1) end
        assert(#held == room)
    )"));
    EXPECT_EQ(luaKiv::looseScriptEffects(), luaKiv::kMaxLooseScriptEffects);
    mLog.clear();
    struct Case {
        const char* call;
    };
    const Case refused[] = {
        {"createAlphaAffector(0, 1, 0, 1)"},        {"createSetVisibleAffector(0, false)"},
        {"createSequenceAffector(0, nil, 1, nil)"}, {"held[1]:clone()"},
        {"createVolumeAffector(0, 1, 0.5, 1)"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(eval(std::string(c.call) + " == nil"), "true") << c.call;
    EXPECT_EQ(mLog.countOf("no more are made"), 1u) << mLog.text();
    EXPECT_EQ(luaKiv::looseScriptEffects(), luaKiv::kMaxLooseScriptEffects);

    // One handed to a game sprite is the sprite's: there is room for one more, and it still runs.
    ASSERT_TRUE(run(R"(
        g, shown = target()
        assert(g:addAffector(held[1]))
        extra = createAlphaAffector(0, 1, 0, 1)
        assert(extra ~= nil)
        assert(createAlphaAffector(0, 1, 0, 1) == nil)
    )"));
    EXPECT_EQ(mLog.countOf("no more are made"), 2u) << "told again when reached again: " << mLog.text();
    vary::update(1.0f);
    EXPECT_EQ(eval("math.abs(shown:getAlpha() - 0.5) < 0.01"), "true") << eval("shown:getAlpha()");

    // Ended ones leave room too.
    ASSERT_TRUE(run("for i = 2, #held do destroyAffector(held[i]) end destroyAffector(extra) held = nil"));
    EXPECT_EQ(luaKiv::looseScriptEffects(), 0u);
    ASSERT_TRUE(run("assert(createAlphaAffector(0, 1, 0, 1) ~= nil)"));
}

// Every effect factory and clone at the effects' cap, filled from empty: a refusal reads a count
// and makes nothing (test::checkCapRow); before, it walked both effect lists. Sound effects end
// only on a sound or with their state: their row frees them by a new state.
TEST_F(EffectFunctionsTest, EveryEffectFactoryRefusesBeforeItMakes) {
    struct Case {
        const char* name;
        const char* make; // a Lua expression; held[1] is a sprite effect
        bool ends;        // destroyAffector ends it; else it ends with its state
    };
    const Case cases[] = {
        {"sprite effects", "createAlphaAffector(0, 2, 0, 1)", true},
        {"clones", "held[1]:clone()", true},
        {"sound effects", "createVolumeAffector(0, 1, 0.5, 1)", false},
    };
    for (const Case& c : cases) {
        const std::string functions =
            std::string("function fill() held = {createAlphaAffector(0, 2, 0, 1)} while #held < 100000 do "
                        "local o = ") +
            c.make + " if o == nil then break end held[#held + 1] = o end return #held end " +
            "function clear() for i = 1, #held do destroyAffector(held[i]) end held = {} end " +
            "function refuse() return " + c.make + " == nil end";
        ASSERT_TRUE(run(functions.c_str()));
        const auto clear = [&] {
            if (c.ends) {
                EXPECT_EQ(test::callCount("clear"), 0);
                return;
            }
            luaKiv::destroy();
            luaKiv::create(nullptr);
            ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), test::kMapScript), 0);
            ASSERT_TRUE(run(functions.c_str()));
        };
        const int room = int(luaKiv::kMaxLooseScriptEffects - luaKiv::looseScriptEffects());
        const test::CapRow row{
            c.name,
            [] { return test::callCount("fill"); },
            clear,
            [] { return test::callGlobal("refuse"); },
            [] {
                lua_gc(luaKiv::getLuaState(), LUA_GCCOLLECT, 0);
                lua_gc(luaKiv::getLuaState(), LUA_GCCOLLECT, 0);
                vary::update(0.0f);
            },
            "no more are made",
        };
        test::checkCapRow(row, room);
        clear();
        lua_gc(luaKiv::getLuaState(), LUA_GCCOLLECT, 0);
    }
}

// Effects made and ended one after another cost the same each however many a state has made:
// 150,000 take about what 8,192 take, times their count.
TEST_F(EffectFunctionsTest, EffectsMadeAndEndedCostTheSameEach) {
    ASSERT_TRUE(run(
        "function makeAndEnd(n) for i = 1, n do destroyAffector(createAlphaAffector(0, 2, 0, 1)) end end"));
    const auto makeAndEnd = [](int count) {
        return [count] {
            lua_State* L = luaKiv::getLuaState();
            lua_getglobal(L, "makeAndEnd");
            lua_pushinteger(L, count);
            EXPECT_EQ(lua_pcall(L, 1, 0, 0), 0);
        };
    };
    EXPECT_TRUE(test::costRatioBelow(2.0, test::Work{makeAndEnd(8192), 8192.0},
                                     test::Work{makeAndEnd(150000), 150000.0}));
    EXPECT_EQ(luaKiv::looseScriptEffects(), 0u);
}

// An effect its taker refuses (a full game sprite, a template past its effects) ends at once:
// the script's value of it is dead and nothing of it stays; what the taker holds runs on.
TEST_F(EffectFunctionsTest, AnEffectItsTakerRefusesEndsAtOnce) {
    ASSERT_TRUE(run(kTargets));
    ASSERT_TRUE(run("recipe = GameSpriteTemplate_create('fx_full', 1)"));
    struct Case {
        const char* name;
        const char* fill; // Lua: fills the taker, returns it
        const char* give; // Lua: function(taker, effect) handing the effect over, its answer
    };
    const Case cases[] = {
        {"a full game sprite",
         "local g, s = target() shown = s "
         "for i = 1, kMaxEffects do assert(g:addAffector(createAlphaAffector(0, 2, 0, 1))) end return g",
         "return taker:addAffector(effect)"},
        {"a template past its effects",
         "for i = 1, 12 do assert(recipe:addAffector(createAlphaAffector(0, 1, 0, 1))) end return recipe",
         "return recipe:addAffector(effect)"},
    };
    lua_pushinteger(L(), lua_Integer(kMaxGameSpriteAffectors));
    lua_setglobal(L(), "kMaxEffects");
    for (const Case& c : cases) {
        ASSERT_TRUE(run((std::string("taker = (function() ") + c.fill + " end)()").c_str())) << c.name;
        const size_t before = luaKiv::looseScriptEffects();
        ASSERT_TRUE(run("effect = createAlphaAffector(0, 1, 0, 1)")) << c.name;
        EXPECT_EQ(luaKiv::looseScriptEffects(), before + 1) << c.name;
        EXPECT_EQ(eval(std::string("(function() ") + c.give + " end)()"), "false") << c.name;
        EXPECT_EQ(eval("alive(effect)"), "false") << c.name;
        EXPECT_EQ(luaKiv::looseScriptEffects(), before) << c.name;
    }
    // The full game sprite's own effects run on.
    vary::update(1.0f);
    EXPECT_EQ(eval("math.abs(shown:getAlpha() - 0.5) < 0.01"), "true") << eval("shown:getAlpha()");
}

} // namespace effect_functions_test
