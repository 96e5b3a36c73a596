// The texture test tool's script globals: the start of a test and the two texture-mode queries.
#include "native/graphics/textureloader.h"
#include "native/lua/binding.h"
#include "sources/tools/texture_test.h"

namespace {

void startTextureTest(int memLevel) {
    texture_test::start(memLevel);
}

} // namespace

KIV_LUA_FUNCTION(texture_test_start, &startTextureTest);
KIV_LUA_FUNCTION(TextureMode_canUse05x, &TextureLoader::use05xTextures);
KIV_LUA_FUNCTION(TextureMode_need2xUI, &TextureLoader::use2xTextures);
