#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/text_rasteriser_stub.h"

namespace sprite_tools_test {

using test::rgba;

class SpriteTools : public test::DXRenderFixture {
protected:
    void SetUp() override {
        test::DXRenderFixture::SetUp();
        material = scene.fill("box", rgba(1, 2, 3), 40, 20);
    }
    void TearDown() override {
        Texture::_setTextRasteriser(nullptr);
        scene.clear();
        AnimSprite::removeAllFramesStorages();
        test::DXRenderFixture::TearDown();
    }
    test::SpriteScene scene;
    Material* material = nullptr;
};

TEST_F(SpriteTools, AnchorsMoveThePositionBySize) {
    struct Case {
        uint8_t anchors;
        glm::vec2 position;
    } cases[] = {
        {0, {100, 50}},  {2, {60, 50}},       {16, {80, 50}},     {2 | 16, {60, 50}},      {8, {100, 30}},
        {32, {100, 40}}, {8 | 32, {100, 30}}, {2 | 32, {60, 40}}, {1 | 4 | 64, {100, 50}},
    };
    for (const Case& c : cases) {
        Sprite* s = scene.keep(tools::createSprite("box", 2, {100, 50}, sfFlipX, c.anchors, false));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getPosition(), c.position) << int(c.anchors);
        EXPECT_EQ(s->getFlags(), sfFlipX);
        EXPECT_EQ(s->getLayer(), 2);
    }
}

TEST_F(SpriteTools, MissingMaterialsAndStorages) {
    struct Case {
        bool ignoreAssert;
        size_t reports;
    } cases[] = {{true, 0}, {false, 1}};
    for (const Case& c : cases) {
        test::LogCapture log;
        test::AssertCapture asserts;
        EXPECT_EQ(tools::createSprite("none", 0, {0, 0}, 0, 0, c.ignoreAssert), nullptr);
        EXPECT_EQ(log.countOf("could not get material none from atlas"), 1u);
        EXPECT_EQ(asserts.count(), c.reports);
        EXPECT_EQ(tools::createAnimSprite(9, 0, {0, 0}, 0, 0, c.ignoreAssert), nullptr);
        EXPECT_EQ(asserts.count(), 2 * c.reports);
    }
    Material* frames[] = {material};
    const int id = AnimSprite::addFramesStorage(frames, 1);
    Sprite* a = scene.keep(tools::createAnimSprite(id, 0, {100, 50}, 0, 2 | 8, false));
    EXPECT_EQ(a->getPosition(), glm::vec2(60, 30));
}

TEST_F(SpriteTools, TextSprites) {
    Texture::_setTextRasteriser(&test::stubRenderText);
    Sprite* narrow =
        scene.keep(tools::createText("hello", 32, 4, {64, 64}, 0, "Bender", 22, 0xFFFFFFFFu, 16, 8, true));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->getSize(), glm::vec2(32, 8));
    EXPECT_EQ(narrow->getPosition(), glm::vec2(48, 64));
    EXPECT_EQ(narrow->getMaterial()->getRefCount(), 1) << "the sprite holds the only reference";
    Sprite* wide =
        scene.keep(tools::createText(u"wide", 16, 4, {0, 0}, 0, "Bender", 22, 0xFFFFFFFFu, 0, 4, false));
    ASSERT_NE(wide, nullptr);
    test::LogCapture log;
    EXPECT_EQ(tools::createText("", 16, 4, {0, 0}, 0, "Bender", 22, 0, 0, 4, false), nullptr);
    EXPECT_TRUE(log.contains("could not render text '' with fontName 'Bender'"));
}

TEST_F(SpriteTools, PointsInSpritesWithMargins) {
    Sprite* s = scene.add(material, 0, {10, 10}); // 40 x 20
    struct Case {
        glm::vec2 point, margin;
        bool inside;
    } cases[] = {
        {{10, 10}, {0, 0}, true},    {{50, 10}, {0, 0}, false},   {{49.9f, 29.9f}, {0, 0}, true},
        {{5, 10}, {5, 0}, true},     {{5, 10}, {4, 0}, false},    {{30, 20}, {-5, -5}, true},
        {{12, 12}, {-5, -5}, false}, {{30, 20}, {-21, 0}, false}, {{30, 20}, {0, -11}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::isPointInSprite(s, c.point, c.margin), c.inside)
            << c.point.x << "," << c.point.y << " margin " << c.margin.x << "," << c.margin.y;
    test::LogCapture log;
    EXPECT_FALSE(tools::isPointInSprite(s, {30, 20}, {-30, 0}));
    EXPECT_TRUE(log.contains("leaves no rectangle"));
    EXPECT_FALSE(tools::isPointInSprite(nullptr, {0, 0}, {0, 0}));
}

} // namespace sprite_tools_test
