#include "native/graphics/2d/internal/static_batching.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_mesh.h"
#include "native/graphics/render.h"
#include "native/graphics/render/mesh.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"

namespace sprite_pixels_test {

using test::rgba;

// Counts the draws of the GL table while it lives.
class DrawCounter {
public:
    DrawCounter() {
        sCount = 0;
        sReal = gGL;
        gGL.drawArrays = [](GLenum mode, GLint first, GLsizei count) {
            ++sCount, sReal.drawArrays(mode, first, count);
        };
        gGL.drawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            ++sCount, sReal.drawElements(mode, count, type, indices);
        };
    }
    ~DrawCounter() { gGL = sReal; }
    DrawCounter(const DrawCounter&) = delete;
    DrawCounter& operator=(const DrawCounter&) = delete;
    int count() const { return sCount; }

private:
    static inline int sCount = 0;
    static inline GLApi sReal{};
};

// Sprites drawn by the OpenGL renderer into the 64 x 64 target; the view shows pixels 0..63.
class SpritePixels : public test::GLRenderFixture {
protected:
    void TearDown() override {
        scene.clear();
        test::GLRenderFixture::TearDown();
    }
    void frame() {
        render->beginFrame();
        render->renderSprites();
        render->endFrame();
    }
    Sprite* rect(Material* m, int layer, glm::vec2 position, glm::vec2 size) {
        Sprite* s = scene.add(m, layer, position);
        s->setSize(size);
        return s;
    }

    test::SpriteScene scene;
};

TEST_F(SpritePixels, LayersDrawInOrderAcrossBothPasses) {
    Material* red = scene.fill("red", rgba(255, 0, 0));
    Material* green = scene.fill("green", rgba(0, 255, 0));
    struct Case {
        const char* name;
        int redLayer, greenLayer, split;
    } cases[] = {
        {"higher layer on top, created first", 2, 1, 0},
        {"second pass over the first", 1, 0, 0},
        {"both in the first pass", 0, -3, 5},
    };
    for (const Case& c : cases) {
        render->setSplitLayer(c.split);
        rect(red, c.redLayer, {0, 0}, {32, 32});
        rect(green, c.greenLayer, {16, 16}, {32, 32});
        frame();
        EXPECT_RGBA_NEAR(pixel(20, 20), 255, 0, 0, 255);
        EXPECT_RGBA_NEAR(pixel(40, 40), 0, 255, 0, 255);
        EXPECT_RGBA_NEAR(pixel(60, 4), 0, 0, 0, 255);
        scene.clear();
        red = scene.fill("red", rgba(255, 0, 0));
        green = scene.fill("green", rgba(0, 255, 0));
        (void)c.name;
    }
}

TEST_F(SpritePixels, FlipsMirrorThePicture) {
    Material* m =
        scene.texels("lr", 2, 2, {rgba(255, 0, 0), rgba(0, 0, 255), rgba(0, 255, 0), rgba(255, 255, 255)});
    struct Case {
        uint16_t flags;
        test::Rgba topLeft, bottomRight;
    } cases[] = {
        {sfNearestFiltering, {255, 0, 0, 255}, {255, 255, 255, 255}},
        {sfNearestFiltering | sfFlipX, {0, 0, 255, 255}, {0, 255, 0, 255}},
        {sfNearestFiltering | sfFlipY, {0, 255, 0, 255}, {0, 0, 255, 255}},
        {sfNearestFiltering | sfFlipX | sfFlipY, {255, 255, 255, 255}, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Sprite* s = rect(m, 0, {0, 0}, {64, 64});
        s->setFlags(c.flags);
        frame();
        {
            SCOPED_TRACE(::testing::Message() << c.flags);
            EXPECT_RGBA_NEAR(pixel(8, 8), c.topLeft.r, c.topLeft.g, c.topLeft.b, 255);
        }
        {
            SCOPED_TRACE(::testing::Message() << c.flags);
            EXPECT_RGBA_NEAR(pixel(56, 56), c.bottomRight.r, c.bottomRight.g, c.bottomRight.b, 255);
        }
        scene.destroy(s);
    }
}

TEST_F(SpritePixels, AdditiveSpritesAddTheirColour) {
    rect(scene.fill("red", rgba(255, 0, 0)), 0, {0, 0}, {64, 64});
    Sprite* green = rect(scene.fill("green", rgba(0, 255, 0)), 1, {0, 0}, {32, 64});
    green->addFlag(sfAdditive);
    frame();
    EXPECT_RGBA_NEAR(pixel(10, 10), 255, 255, 0, 255);
    EXPECT_RGBA_NEAR(pixel(50, 10), 255, 0, 0, 255);
}

TEST_F(SpritePixels, NearestAndLinearFiltering) {
    Material* m = scene.texels("bw", 2, 1, {rgba(0, 0, 0), rgba(255, 255, 255)});
    struct Case {
        uint16_t flags;
        bool shaking;
        int low, high; // the grey at x = 28
    } cases[] = {
        {0, false, 40, 215},
        {sfNearestFiltering, false, 0, 2},
        {sfNearestFilteringNoShake, false, 0, 2},
        {sfNearestFilteringNoShake, true, 40, 215},
    };
    for (const Case& c : cases) {
        render->setShaking(c.shaking);
        Sprite* s = rect(m, 0, {0, 0}, {64, 64});
        s->setFlags(c.flags);
        frame();
        EXPECT_GE(pixel(28, 30).r, c.low) << c.flags << " " << c.shaking;
        EXPECT_LE(pixel(28, 30).r, c.high) << c.flags << " " << c.shaking;
        scene.destroy(s);
    }
}

TEST_F(SpritePixels, ClipRectanglesCutSprites) {
    rect(scene.fill("red", rgba(255, 0, 0)), 3, {0, 0}, {64, 64});
    render->addClipRect(0, 5, math::TRect(glm::vec2(16, 16), glm::vec2(16, 32)), false);
    frame();
    EXPECT_RGBA_NEAR(pixel(20, 20), 255, 0, 0, 255);
    for (auto [x, y] : {std::pair{10, 20}, {40, 20}, {20, 10}, {20, 52}}) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        EXPECT_RGBA_NEAR(pixel(x, y), 0, 0, 0, 255);
    }
}

TEST_F(SpritePixels, ColourMatricesRecolour) {
    struct Case {
        uint32_t texel;
        float hue, saturation, brightness;
        int r, g, b;
    } cases[] = {
        {rgba(255, 0, 0), 0, -1, 0, 255, 0, 0},
        {rgba(255, 0, 0), 0, 0, 0, 79, 79, 79},
        {rgba(128, 128, 128), 0, -1, 0.25f, 192, 192, 192},
        {rgba(255, 255, 255), 3.14159265f, -1, 0, 255, 255, 255},
    };
    for (const Case& c : cases) {
        Sprite* s = rect(scene.fill("c", c.texel), 0, {0, 0}, {64, 64});
        s->adjustColor(c.hue, c.saturation, c.brightness);
        frame();
        {
            SCOPED_TRACE(::testing::Message() << c.saturation << " " << c.brightness);
            EXPECT_RGBA_NEAR(pixel(30, 30), c.r, c.g, c.b, 255);
        }
        scene.clear();
    }
}

TEST_F(SpritePixels, MeshSpritesDrawTheirMeshPlacedAndTinted) {
    Material* m = scene.fill("white", rgba(255, 255, 255));
    const float quad[] = {0, 0, 0, 0, 16, 0, 1, 0, 0, 16, 0, 1, 16, 16, 1, 1};
    Mesh* mesh = Mesh::create(quad, 4, ptTriangleStrip, &gVertexP2T2);
    ASSERT_NE(mesh, nullptr);
    MeshSprite* s = scene.keep(MeshSprite::create(mesh, m->getTexture(), 0, {16, 16}));
    mesh->release();
    SSISpriteMesh* item = SSISpriteMesh::obtain();
    ASSERT_NE(item, nullptr);
    s->setShaderInfo(item);
    item->release();
    s->setPosition({8, 8});
    s->setColorRGBA(0, 1, 0, 1);
    frame();
    EXPECT_RGBA_NEAR(pixel(10, 10), 0, 255, 0, 255);
    EXPECT_RGBA_NEAR(pixel(30, 10), 0, 0, 0, 255);
    s->setScale({2, 2});
    frame();
    {
        SCOPED_TRACE(::testing::Message() << "scaled about its origin");
        EXPECT_RGBA_NEAR(pixel(30, 30), 0, 255, 0, 255);
    }
    s->setScale({1, 1});
    s->setAngle(90);
    frame();
    {
        SCOPED_TRACE(::testing::Message() << "a quarter turn puts the mesh left of its origin");
        EXPECT_RGBA_NEAR(pixel(4, 12), 0, 255, 0, 255);
    }
    EXPECT_RGBA_NEAR(pixel(12, 12), 0, 0, 0, 255);
}

TEST_F(SpritePixels, OneTextureIsOneDrawUnlessSomethingLaterCoversIt) {
    Material* a = scene.fill("a", rgba(255, 0, 0));
    Material* b = scene.fill("b", rgba(0, 0, 255));
    rect(a, 1, {0, 0}, {8, 8});
    rect(a, 3, {40, 40}, {8, 8});
    {
        DrawCounter draws;
        frame();
        EXPECT_EQ(draws.count(), 1);
    }
    rect(b, 2, {0, 0}, {64, 64});
    {
        DrawCounter draws;
        frame();
        EXPECT_EQ(draws.count(), 3);
    }
    EXPECT_RGBA_NEAR(pixel(44, 44), 255, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(4, 4), 0, 0, 255, 255);
}

TEST_F(SpritePixels, StaticBatchesDrawTheirSpritesInOneDraw) {
    Material* a = scene.fill("white", rgba(255, 255, 255));
    for (float x : {0.0f, 20.0f, 40.0f})
        rect(a, 0, {x, 0}, {16, 16})->setSBatchingEnabled(true);
    for (Sprite* s : scene.sprites)
        s->setColorRGBA(1, 0, 0, 1);
    {
        DrawCounter draws;
        frame();
        EXPECT_EQ(draws.count(), 1);
    }
    ASSERT_EQ(static_batching::getNumBatches(), 1);
    for (int x : {8, 28, 48}) {
        SCOPED_TRACE(::testing::Message() << x);
        EXPECT_RGBA_NEAR(pixel(x, 8), 255, 0, 0, 255);
    }
    EXPECT_RGBA_NEAR(pixel(18, 8), 0, 0, 0, 255);
    scene.sprites[1]->setColorRGBA(0, 1, 0, 1);
    scene.sprites[0]->setPosition({0, 30});
    frame();
    EXPECT_RGBA_NEAR(pixel(28, 8), 0, 255, 0, 255);
    EXPECT_RGBA_NEAR(pixel(8, 38), 255, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(8, 8), 0, 0, 0, 255);
}

// Static batches are culled by all corners of their sprites, wherever they lie: the view moved
// to negative coordinates, one opted-in sprite plain, mirrored or turned.
TEST_F(SpritePixels, StaticBatchesShowWhereverTheirSpritesAre) {
    Material* white = scene.fill("white", rgba(255, 255, 255));
    const struct {
        const char* name;
        uint16_t flags;
        float angle;
    } cases[] = {
        {"plain", 0, 0.0f},
        {"mirrored", sfFlipX, 0.0f},
        {"mirrored both ways", sfFlipX | sfFlipY, 0.0f},
        {"turned", 0, 45.0f},
    };
    render->getCamera()->setPosition({-68, -68}); // the view shows -100 .. -37
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* s = rect(white, 0, {-80, -80}, {24, 24});
        s->setFlags(c.flags);
        s->setAngle(c.angle);
        s->setSBatchingEnabled(true);
        frame();
        ASSERT_EQ(static_batching::getNumBatches(), 1);
        EXPECT_RGBA_NEAR(pixel(32, 32), 255, 255, 255, 255); // the sprite's centre, (-68, -68)
        EXPECT_RGBA_NEAR(pixel(2, 2), 0, 0, 0, 255);
        scene.destroy(s);
    }
}

// A fill colour is ARGB; each channel distinct, so a swap of red and blue shows.
TEST_F(SpritePixels, FillColoursKeepTheirChannels) {
    const uint32_t colour = 0xFF4080C0u;
    const struct {
        int format;
        int r, g, b;
    } cases[] = {
        {Texture::tfRGBA8888, 0x40, 0x80, 0xC0},
        {Texture::tfRGB888, 0x40, 0x80, 0xC0},
        {Texture::tfRGBA4444, 0x44, 0x88, 0xCC},
        {Texture::tfRGB565, 0x42, 0x82, 0xC5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Texture* t = Texture::create(c.format, 16, 16, colour, "fill");
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->getError(), Texture::teOK);
        Material* m = Material::create(t, "fill", nullptr);
        t->release();
        scene.materials.push_back(m);
        rect(m, 0, {0, 0}, {64, 64});
        frame();
        EXPECT_RGBA_NEAR(pixel(30, 30), c.r, c.g, c.b, 255);
        scene.clear();
    }
}

TEST_F(SpritePixels, ShakingMovesWorldSpritesNotScreenSpaceOnes) {
    Material* a = scene.fill("a", rgba(255, 0, 0));
    rect(a, 0, {0, 0}, {16, 16});
    Sprite* fixed = rect(scene.fill("b", rgba(0, 0, 255)), 0, {40, 40}, {16, 16});
    fixed->addFlag(sfScreenSpace);
    render->setShakeOffset({20, 0});
    frame();
    EXPECT_RGBA_NEAR(pixel(24, 8), 255, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(4, 8), 0, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(44, 44), 0, 0, 255, 255);
}

} // namespace sprite_pixels_test
