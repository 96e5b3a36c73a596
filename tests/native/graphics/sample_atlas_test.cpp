// The generated atlas "sample", loaded by the engine as the program loads it (device extension
// ".dds", falling back to the PNG): every frame with its size, and its shape and colour drawn.
#include "native/core/app_state.h"
#include "native/core/plist/plist.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/textureloader.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace sample_atlas_test {

enum Shape { kSquare, kDiamond, kCircle, kTriangle, kRounded };

struct Frame {
    const char* name;
    unsigned w, h;
    Shape shape;
    int r, g, b;
};

// The frames the sample's scripts and the smoke test rely on.
const Frame kFrames[] = {
    {"tile_a", 64, 32, kDiamond, 40, 90, 40},       {"tile_b", 64, 32, kDiamond, 50, 110, 50},
    {"hq", 96, 96, kSquare, 230, 40, 40},           {"mine", 64, 64, kCircle, 240, 200, 40},
    {"storage", 64, 64, kSquare, 60, 120, 240},     {"tower", 48, 64, kTriangle, 160, 60, 200},
    {"wall", 32, 32, kSquare, 120, 120, 120},       {"unit", 16, 16, kCircle, 255, 255, 255},
    {"button", 128, 48, kRounded, 40, 160, 200},    {"button_down", 128, 48, kRounded, 20, 110, 150},
    {"panel", 64, 64, kSquare, 20, 20, 40},         {"icon_gold", 24, 24, kCircle, 250, 210, 60},
    {"icon_energy", 24, 24, kCircle, 90, 220, 250}, {"white", 8, 8, kSquare, 255, 255, 255},
    {"map_tile_0", 8, 8, kSquare, 10, 20, 30},      {"map_tile_1", 8, 8, kSquare, 10, 20, 30},
    {"map_tile_2", 8, 8, kSquare, 10, 20, 30},      {"map_tile_3", 8, 8, kSquare, 10, 20, 30},
    {"map_tile_4", 8, 8, kSquare, 10, 20, 30},      {"map_tile_5", 8, 8, kSquare, 10, 20, 30},
};

// Files as the program has them: shaders in the data storage, the generated art in another
// storage the atlas is loaded from, textures named without extension resolved from ".dds".
void startFiles() {
    static const std::string data = std::string(KIV_SOURCE_DIR) + "/resources.src";
    file::Setup setup = {};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = "";
    setup.roots[file::stData] = data.c_str();
    setup.roots[file::stDocuments] = KIV_SAMPLE_ART_DIR;
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
    event::init();
    plist::init();
    TextureLoader::setTextureExtension(".dds");
}

void stopFiles() {
    TextureLoader::setTextureExtension(".png");
    test::stopEngine();
}

class SampleAtlasFrames : public ::testing::Test {
protected:
    void SetUp() override {
        startFiles();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
    }
    void TearDown() override {
        app::setRunState(0, false);
        stopFiles();
    }
};

TEST_F(SampleAtlasFrames, EveryFrameWithItsSize) {
    test::LogCapture log;
    const int before = Material::getMaterialsCount();
    ASSERT_TRUE(Material::loadAtlas("sample", "textures", file::stDocuments)) << log.text();
    EXPECT_EQ(Material::getMaterialsCount() - before, int(std::size(kFrames)));
    for (const Frame& f : kFrames) {
        const Material* m = Material::get(f.name);
        ASSERT_NE(m, nullptr) << f.name;
        EXPECT_TRUE(m->isFromAtlas()) << f.name;
        EXPECT_EQ(m->getWidth(), f.w) << f.name;
        EXPECT_EQ(m->getHeight(), f.h) << f.name;
        EXPECT_EQ(m->getTexOffsetX(), 0.0f) << f.name;
        EXPECT_EQ(m->getTexOffsetY(), 0.0f) << f.name;
    }
    EXPECT_TRUE(Material::unloadAtlas("sample"));
    EXPECT_EQ(Material::getMaterialsCount(), before);
}

// The frames drawn by the OpenGL renderer into the 64 x 64 target.
class SampleAtlasPixels : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        startFiles();
        ASSERT_TRUE(Render::init(raOpenGL));
        render = Render::getInstance();
        render->setViewport(kWidth, kHeight);
        ASSERT_TRUE(Material::loadAtlas("sample", "textures", file::stDocuments));
    }
    void TearDown() override {
        Material::unloadAtlas("sample");
        stopFiles();
        GLFixture::TearDown();
    }
    void draw(const char* name, glm::vec2 position, glm::vec2 size, uint16_t flags) {
        Sprite* sprite = Sprite::create(Material::get(name), 0);
        ASSERT_NE(sprite, nullptr) << name;
        sprite->setPosition(position);
        sprite->setSize(size);
        sprite->setFlags(flags);
        render->beginFrame();
        render->renderSprites();
        render->endFrame();
        sprite->destroy();
    }

    Render* render = nullptr;
};

// Each frame stretched over the target: its colour in the middle; its corner is filled only
// for a square, other shapes leave it to the black ground.
TEST_F(SampleAtlasPixels, ShapesInTheirColours) {
    for (const Frame& f : kFrames) {
        SCOPED_TRACE(f.name);
        draw(f.name, {0, 0}, {64, 64}, sfNearestFiltering);
        EXPECT_RGBA_NEAR(pixel(32, 32), f.r, f.g, f.b, 255);
        if (f.shape == kSquare)
            EXPECT_RGBA_NEAR(pixel(1, 1), f.r, f.g, f.b, 255);
        else
            EXPECT_RGBA_NEAR(pixel(1, 1), 0, 0, 0, 255);
        // A triangle stands on its base: narrow near the top, the full width at the bottom.
        if (f.shape == kTriangle) {
            EXPECT_RGBA_NEAR(pixel(32, 3), f.r, f.g, f.b, 255);
            EXPECT_RGBA_NEAR(pixel(20, 3), 0, 0, 0, 255);
            EXPECT_RGBA_NEAR(pixel(4, 32), 0, 0, 0, 255);
            EXPECT_RGBA_NEAR(pixel(4, 62), f.r, f.g, f.b, 255);
        }
    }
}

// Stretched with linear filtering, as a background is, a frame's edge keeps its colour: the
// texels around it in the atlas repeat its border instead of showing the neighbours.
TEST_F(SampleAtlasPixels, StretchedFramesKeepTheirEdges) {
    for (const char* name : {"panel", "hq", "white"}) {
        SCOPED_TRACE(name);
        const Frame& f = *std::find_if(std::begin(kFrames), std::end(kFrames),
                                       [&](const Frame& frame) { return std::string(frame.name) == name; });
        draw(name, {0, 0}, {512, 512}, 0);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{0, 20}, std::pair{20, 0}})
            EXPECT_RGBA_NEAR(pixel(x, y), f.r, f.g, f.b, 255);
    }
}

} // namespace sample_atlas_test
