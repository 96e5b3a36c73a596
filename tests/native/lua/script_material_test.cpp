#include "native/core/app_state.h"
#include "native/core/event.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/details/module.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/resources/resource_loader.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/text_rasteriser_stub.h"

namespace script_material_test {

using dx9::recorder::calls;

// The renderer on the recording device, the resource loader and a script state with Vec2.
class ScriptMaterial : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        event::init();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        resource_loader::init();
        createState();
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
    }
    void TearDown() override {
        resource_loader::shutdown();
        Render::shutdown();
        app::setRunState(0, false);
        event::shutdown();
        dx9::recorder::reset();
        LuaFixture::TearDown();
    }
};

TEST_F(ScriptMaterial, CreateFunctionsCountTheScriptsReferences) {
    test::LogCapture log;
    EXPECT_EQ(eval("tostring(Material_createWithColor('red', 0xFFFF0000))"), "true");
    EXPECT_EQ(eval("tostring(Material_createWithColor('red', 0xFF00FF00))"), "true");
    Material* red = Material::get("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getRefCount(), 2);
    EXPECT_EQ(red->getWidth(), 16u);
    // A material made natively holds no script reference: the scripts cannot release it.
    Texture* texture = Texture::create(Texture::tfRGBA8888, 2, 2, 0u, "native");
    Material* native = Material::create(texture, "nat", nullptr);
    texture->release();
    ASSERT_TRUE(run("Material_release('nat')")) << mLastError;
    EXPECT_EQ(native->getRefCount(), 1);
    EXPECT_TRUE(log.contains("Material_release: scripts hold no reference on material 'nat'"));
    ASSERT_TRUE(run("Material_release('red') Material_release('red')")) << mLastError;
    EXPECT_EQ(Material::get("red"), nullptr);
    ASSERT_TRUE(run("Material_release('red') Material_release('unknown')")) << mLastError;
    native->release();
}

TEST_F(ScriptMaterial, TextMaterialsAndClonesAreGivenBack) {
    test::ScopedStubRasteriser stub;
    Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 8, 0u, "plain");
    Material* plain = Material::create(texture, "plain", nullptr);
    const int materials = Material::getMaterialsCount();
    ASSERT_TRUE(run(R"(
        local name = Material_createMaterialWithText('hello', 0, 'Bender', 12, 0xFFFFFFFF, false)
        assert(name ~= '' and Material:get(name) ~= nil)
        Material_release(name)
        assert(Material:get(name) == nil)
        local copy = Material:get('plain'):clone('copy')
        assert(copy ~= nil)
        Material_release('copy')
        assert(Material:get('copy') == nil)
        Material_release('plain')
        assert(Material:unloadAtlas('plain') == false)
    )")) << mLastError;
    EXPECT_EQ(Material::getMaterialsCount(), materials);
    EXPECT_EQ(plain->getRefCount(), 1);
    EXPECT_EQ(texture->getRefCount(), 2);
    plain->release();
    texture->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

TEST_F(ScriptMaterial, SizesAndFailuresAreReportedWithoutStopping) {
    test::AssertCapture asserts;
    EXPECT_EQ(eval("tostring(Material_createWithSizeAndColor('small', Vec2(10.7, 3.2), 0xFFFFFFFF))"),
              "true");
    EXPECT_EQ(calls("CreateTexture"), (std::vector<std::string>{"CreateTexture(16, 4, 0, 0, 21, 1)"}));
    EXPECT_EQ(eval("tostring(Material_createWithSizeAndColor('none', Vec2(-4, 1e12), 0xFFFFFFFF))"), "false");
    EXPECT_TRUE(asserts.has("tex"));
    EXPECT_EQ(eval("Material_createMaterialWithText('hello', 0, 'Bender', 12, 0xFFFFFFFF, false)"), "");
    EXPECT_TRUE(asserts.has("mat"));
    for (const auto& a : asserts.raised())
        EXPECT_FALSE(a.fatal) << a.expression;
    EXPECT_EQ(eval("tostring(Material_create('missing', 'ui'))"), "false");
    EXPECT_EQ(eval("tostring(Material_create('../../etc/passwd', 'ui'))"), "false");
    ASSERT_TRUE(run("Material_release('small')")) << mLastError;
}

// With the real rasteriser: a loaded font gives a material of the text's size; an unknown font is
// refused with a report the script survives, and an empty name.
TEST_F(ScriptMaterial, TextMaterialsNeedALoadedFont) {
    kiv_freetype::Module fonts;
    kiv_freetype::Module* previous = kiv_freetype::_swapModule(&fonts);
    ASSERT_TRUE(kiv_freetype::init());
    ASSERT_TRUE(kiv_freetype::loadFont("Bender",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", -1));
    const std::string name =
        eval("Material_createMaterialWithText('hello', 0, 'Bender', 20, 0xFFFFFFFF, false)");
    ASSERT_NE(name, "");
    const Material* material = Material::get(name.c_str());
    ASSERT_NE(material, nullptr);
    EXPECT_GT(material->getWidth(), 30u);
    EXPECT_LT(material->getWidth(), 100u);
    EXPECT_GT(material->getHeight(), 10u);
    ASSERT_TRUE(run("Material_release('" + name + "')")) << mLastError;
    {
        test::AssertCapture asserts;
        test::LogCapture log;
        const struct {
            const char* call;
            const char* log;
        } cases[] = {
            {"Material_createMaterialWithText('hello', 0, 'NoSuchFont', 20, 0xFFFFFFFF, false)",
             "Couldn't find font 'NoSuchFont', must be loaded at first!"},
            {"Material_createMaterialWithText('hello', 0, 'bender', 20, 0xFFFFFFFF, true)",
             "Couldn't find font 'bender', must be loaded at first!"},
            {"Material_createMaterialWithText('<clr:#FF0000></clr>', 0, 'Bender', 20, 0xFFFFFFFF, false)",
             "textRenderer: nothing to render"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(eval(c.call), "") << c.call;
            EXPECT_TRUE(log.contains(c.log)) << c.call << "\n" << log.text();
        }
        EXPECT_EQ(asserts.count(), 3u);
        for (const auto& a : asserts.raised()) {
            EXPECT_FALSE(a.fatal) << a.expression;
            EXPECT_EQ(a.expression, "mat");
        }
    }
    kiv_freetype::shutdown();
    kiv_freetype::_swapModule(previous);
}

TEST_F(ScriptMaterial, MethodsReadAndTuneMaterials) {
    Texture* texture = Texture::create(Texture::tfRGBA8888, 64, 32, 0u, "tex");
    Material* icon = Material::create(texture, "icon.png", nullptr);
    texture->release();
    ASSERT_TRUE(run("m = Material:get('icon')")) << mLastError;
    EXPECT_EQ(eval("m:getName()"), "icon.png");
    EXPECT_EQ(eval("m:getWidth() .. 'x' .. m:getHeight()"), "64x32");
    ASSERT_TRUE(run("m:setTexOffsetX(40000) m:setTexCoordX2(0.5)")) << mLastError;
    EXPECT_EQ(icon->getTexOffsetX(), -25536.0f);
    EXPECT_EQ(eval("m:getWidth()"), "32");
    ASSERT_TRUE(run("c = m:clone('') own = m:clone('icon.png')")) << mLastError;
    EXPECT_EQ(eval("string.sub(c:getName(), 1, 5) .. tostring(own)"), "_mat_nil");
    EXPECT_EQ(eval("tostring(c:getTexOffsetX())"), "-25536");
    EXPECT_EQ(eval("Texture:get('tex') ~= nil and 'found' or 'none'"), "found");
    EXPECT_EQ(eval("tostring(Texture:get(''))"), "nil");
    EXPECT_EQ(eval("tostring(Material:loadAtlas('nothing.png', 'ui'))"), "false");
    EXPECT_EQ(eval("tostring(Material:unloadAtlas('nothing.png'))"), "false");
    Material* copy = Material::get(eval("c:getName()").c_str());
    ASSERT_NE(copy, nullptr);
    copy->release();
    // The script's value of a destroyed material resolves to nothing.
    icon->release();
    ASSERT_TRUE(run("ok = pcall(function() return m:getName() end)")) << mLastError;
}

} // namespace script_material_test
