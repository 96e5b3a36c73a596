// The sprite, template and layer functions run from sprite_functions_test.lua around one run of
// the vary queues.
#include "native/graphics/2d/animsprite.h"
#include "tests/sources/tools/lua_support/effects_script_fixture.h"

namespace sprite_functions_test {

using SpriteFunctionsTest = test::EffectScriptFixture;

TEST_F(SpriteFunctionsTest, ScriptTableOfGameSpritesTemplatesSpritesAndLayers) {
    Material* frame = Material::get("fx");
    const int storage = AnimSprite::addFramesStorage(&frame, 1);
    ASSERT_GE(storage, 0);
    lua_pushinteger(L(), storage);
    lua_setglobal(L(), "storage");
    ASSERT_TRUE(runFile("tests/sources/tools/lua_support/sprite_functions_test.lua"));
    ASSERT_TRUE(run("phase1()"));
    vary::update(0.1f);
    ASSERT_TRUE(run("phase2()"));
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "fx_f" + std::to_string(k);
        Texture* texture = Texture::create(Texture::tfRGBA8888, 4, 4, 0xFFFFFFFFu, name.c_str());
        ASSERT_NE(Material::create(texture, name.c_str(), nullptr), nullptr);
    }
    ASSERT_TRUE(run("frameGroups()"));
    EXPECT_EQ(failures(), "");
    // Sprites that cannot be made are reported without stopping.
    EXPECT_TRUE(mAsserts->has("sp"));
    EXPECT_TRUE(mAsserts->has("sprite || ignoreAssert"));
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
    vary::clearQueue(5);
    AnimSprite::removeFramesStorage(storage);
}

// A map object told that a sprite of a queue finished may end that queue, the running sprite
// included: the sprites end at once and are freed once the queue's run is through.
TEST_F(SpriteFunctionsTest, AFinishListenerMayClearTheQueueOfItsOwnSprite) {
    struct Case {
        const char* name;
        const char* make; // a template "t" whose sprites go to the particles queue
        const char* onFinish;
    } cases[] = {
        {"removeAllParticles from a particle's listener", "t = createGameSpriteTemplateForParticle(name, 1)",
         "removeAllParticles()"},
        {"removeAllParticles from an effect moved to the particles queue",
         "t = createGameSpriteTemplate(name, 1); t:setQueue(15)", "removeAllParticles()"},
        {"the listener removes its sprite, then the queue",
         "t = createGameSpriteTemplateForParticle(name, 1)",
         "GameSprite_remove(sprite); removeAllParticles()"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int sprites = Sprite::getNumObtained();
        const std::string script = "name = 'burst" + std::to_string(++n) + "'; " + c.make + R"(
            t:addMaterial(Material:get("fx"))
            finished = 0
            local o = createGameObject("burst")
            o:getLuaObj().onGameSpriteFinish = function(self, sprite)
                finished = finished + 1
                )" + c.onFinish + R"(
            end
            shown = {}
            for i = 1, 3 do
                shown[i] = t:obtain()
                gamesprite_setGameLuaObjectAsListener(shown[i], o)
            end
        )";
        ASSERT_TRUE(run(script.c_str()));
        ASSERT_EQ(vary::getNumObjects(15), 3);
        vary::update(0.1f);
        EXPECT_EQ(vary::getNumObjects(15), 0);
        lua_getglobal(L(), "finished");
        EXPECT_EQ(lua_tointeger(L(), -1), 1) << "the first listener cleared the others";
        lua_pop(L(), 1);
        EXPECT_TRUE(run("assert(shown[1]:getSprite() == nil and shown[3]:getSprite() == nil)"));
        EXPECT_EQ(Sprite::getNumObtained(), sprites) << "the sprites went with them";
        EXPECT_TRUE(mAsserts->expressions().empty());
        ASSERT_TRUE(run("GameSpriteTemplate_remove(name)"));
    }
}

} // namespace sprite_functions_test
