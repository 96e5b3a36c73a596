// The effect functions run from tests/sources/tools/lua_support/effect_functions_test.lua on the
// map's script host, with sprites over the recording renderer.
#include "native/core/app_state.h"
#include "native/core/vary.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/graphics/material.h"
#include "native/lua/script_sound.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/lua_script_file.h"

namespace effect_functions_test {

class EffectFunctionsTest : public test::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        ASSERT_TRUE(vary::createQueue(5, vary::QueueInfo{64, 0.0f, 1.0f, "effects"}));
        GameSprite::init(5);
        Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 4, 0xFFFFFFFFu, "fx");
        ASSERT_NE(Material::create(texture, "fx", nullptr), nullptr);
    }
    void TearDown() override {
        vary::clearQueue(5);
        GameSprite::shutdown();
        map::destroySprites();
        Render::shutdown();
        app::setRunState(0, false);
        MapFixture::TearDown();
        dx9::recorder::reset();
    }

    // The failures the script collected, one a line.
    static std::string failures() {
        lua_getglobal(L(), "failures");
        std::string text;
        const int n = lua_istable(L(), -1) ? int(lua_objlen(L(), -1)) : 0;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L(), -1, i);
            text += std::string(lua_tostring(L(), -1)) + "\n";
            lua_pop(L(), 1);
        }
        lua_pop(L(), 1);
        return text;
    }

    // The references scripts hold on sound effects end with the script.
    static void releaseSoundAffectors() {
        lua_getglobal(L(), "soundAffectors");
        const int n = lua_istable(L(), -1) ? int(lua_objlen(L(), -1)) : 0;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L(), -1, i);
            if (GameSound::Affector* a = luaKiv::fromLua<GameSound::Affector*>(L(), -1)) a->release();
            lua_pop(L(), 1);
        }
        lua_pop(L(), 1);
    }

    test::LogCapture mLog;
};

TEST_F(EffectFunctionsTest, ScriptTableOfFactoriesRefusalsAndRetiming) {
    const std::string script =
        test::luaScriptFile("tests/sources/tools/lua_support/effect_functions_test.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run(script.c_str()));
    EXPECT_EQ(failures(), "");
    releaseSoundAffectors();
    // Refused re-timings report without stopping: nil and three kinds without a range.
    EXPECT_TRUE(mAsserts->has("affector"));
    EXPECT_TRUE(mAsserts->has("!\"Invalid affector type\""));
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

} // namespace effect_functions_test
