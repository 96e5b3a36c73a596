// The map's script host with sprites over the recording renderer, for the effect and sprite
// functions' scripts: a material "fx" (8 x 4), the effects queue 5 (the game sprites' default) and
// the particles queue 15. Scripts collect their failures in the global list failures.
#pragma once

#include "native/core/app_state.h"
#include "native/core/vary.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/lua/script_sound.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/lua_script_file.h"

namespace test {

class EffectScriptFixture : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        ASSERT_TRUE(vary::createQueue(5, vary::QueueInfo{64, 0.0f, 1.0f, "effects"}));
        ASSERT_TRUE(vary::createQueue(15, vary::QueueInfo{64, 0.0f, 1.0f, "particles"}));
        GameSprite::init(5);
        Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 4, 0xFFFFFFFFu, "fx");
        ASSERT_NE(Material::create(texture, "fx", nullptr), nullptr);
    }
    void TearDown() override {
        vary::clearQueue(5);
        vary::clearQueue(15);
        GameSprite::shutdown();
        // The sprites the scripts left (external ones outlive their game sprites).
        for (Sprite* sprite = Sprite::getRoot(); sprite;) {
            Sprite* next = sprite->getNext();
            if (!sprite->isOwned()) Sprite::remove(sprite);
            sprite = next;
        }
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

    // Runs a test's script file; false after a failure.
    bool runFile(const char* relative) {
        const std::string script = luaScriptFile(relative);
        if (script.empty()) {
            ADD_FAILURE() << "no script " << relative;
            return false;
        }
        return run(script.c_str());
    }

    test::LogCapture mLog;
};

} // namespace test
