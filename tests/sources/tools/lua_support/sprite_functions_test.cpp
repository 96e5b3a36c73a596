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

} // namespace sprite_functions_test
