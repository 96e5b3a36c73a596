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
