/*
 * Checks two ways an element shows pictures: a single image, and a scaled background built from up
 * to nine pieces. The image tests cover size, colour, flags and alpha, and show what a sprite
 * takes over from its element when setMaterial() makes it. The background tests give setup() a
 * name format, which is completed with a suffix for each piece, and then read the pieces back by
 * index, row by row from the top left. They also cover whole-pixel layout, scaling, material
 * references and percent signs in names.
 */
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_shader_info.h"
#include "native/graphics/material.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/props/uipscaledbg.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/support/log_capture.h"

namespace uipimage_test {

using math::Vec2;
using test::rgba;

using ImageTest = test::UITree;

// With takeSize the size flows from the 64 x 64 picture to the element; without it, from the 200 x
// 100 element to the sprite. The position comes from the element in both cases.
TEST_F(ImageTest, MaterialStretchesOrSizesTheElement) {
    scene.fill("pic", rgba(255, 0, 0), 64, 64);
    struct Case {
        const char* name;
        bool takeSize;
        Vec2 spriteSize, elementSize;
    } cases[] = {
        {"stretched over the element", false, {200, 100}, {200, 100}},
        {"the element takes the picture's size", true, {64, 64}, {64, 64}},
    };
    for (const Case& c : cases) {
        UIElement* e = child(root, "e", {5, 7}, {200, 100});
        UIPImage* image = e->image();
        image->setMaterial("pic", c.takeSize);
        ASSERT_NE(image->getImageSprite(), nullptr) << c.name;
        EXPECT_EQ(image->getImageSprite()->getSize(), c.spriteSize) << c.name;
        EXPECT_EQ(image->getImageSprite()->getPosition(), Vec2(5, 7)) << c.name;
        EXPECT_EQ(e->getSize(), c.elementSize) << c.name;
        EXPECT_EQ(image->getMaterial(), Material::get("pic")) << c.name;
        UIElement::remove(e);
    }
}

TEST_F(ImageTest, UnknownNameKeepsTheImageAndLogsThePath) {
    scene.fill("pic", rgba(255, 0, 0));
    UIElement* panel = child(root, "panel", {0, 0}, {10, 10});
    UIElement* e = child(panel, "icon", {0, 0}, {10, 10});
    UIPImage* image = e->image();
    image->setMaterial("pic", false);
    test::LogCapture log;
    // A failed lookup leaves the earlier material in place, so the element does not go blank. The
    // log gives the element's whole path, parents included.
    image->setMaterial("nothing", false);
    EXPECT_TRUE(log.contains("Fail to set image of UI element with path 'screen.panel.icon', material with "
                             "name 'nothing' not found!"));
    image->setMaterial(nullptr, false);
    EXPECT_TRUE(log.contains("material with name 'null' not found!"));
    EXPECT_EQ(image->getMaterial(), Material::get("pic"));
}

// Flags and angle go straight to the sprite and are not kept for later: what is set before
// setMaterial() has no effect on the sprite it makes.
TEST_F(ImageTest, ColourFlagsAndAngle) {
    scene.fill("pic", rgba(255, 0, 0));
    UIElement* e = child(root, "e", {0, 0}, {10, 10});
    UIPImage* image = e->image();
    EXPECT_FALSE(image->adjustSpriteColor(1, 0, 0)); // no sprite yet
    image->setFlipX(true);                           // before the sprite: not applied
    image->setAngle(30);
    image->setMaterial("pic", false);
    Sprite* sprite = image->getImageSprite();
    EXPECT_FALSE(sprite->hasFlag(sfFlipX));
    EXPECT_FLOAT_EQ(sprite->getAngle(), 0);
    image->setFlipX(true);
    image->setFlipY(true);
    image->setAddEffect(true);
    image->setNearestFiltering(true);
    EXPECT_TRUE(sprite->hasFlag(sfFlipX) && sprite->hasFlag(sfFlipY) && sprite->hasFlag(sfAdditive) &&
                sprite->hasFlag(sfNearestFiltering));
    EXPECT_TRUE(sprite->hasFlag(sfScreenSpace));
    // The top byte of the colour is alpha, 0x80 here. It is ignored in favour of the element's
    // alpha, and the other three bytes give pure green.
    image->setColor(0x8000FF00);
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 1.0f); // the element's alpha, not the colour's
    EXPECT_FLOAT_EQ(sprite->getColorG(), 1.0f);
    EXPECT_FLOAT_EQ(sprite->getColorR(), 0.0f);
    EXPECT_TRUE(image->adjustSpriteColor(1, 0, 0));
    e->setAlphaRate(0.5f, false);
    e->setAlpha(0.5f, false);
    // The alpha and its rate multiply: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.25f);
}

// The element is changed before it has a sprite, so the sprite must pick up alpha, visibility,
// layer, position and colour change when it is made. Later changes would reach it by another path,
// the one the previous test uses.
TEST_F(ImageTest, SpriteStartsMatchedToTheElement) {
    scene.fill("pic", rgba(255, 0, 0));
    UIElement* e = child(root, "e", {3, 4}, {10, 10}, 7);
    e->setAlphaRate(0.5f, false);
    e->setAlpha(0.5f, false);
    e->setVisible(false);
    e->adjustColor(1.0f, 0.5f, 0.0f, false);
    e->image()->setMaterial("pic", false);
    Sprite* sprite = e->image()->getImageSprite();
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.5f); // the alpha alone, without the rate
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->getLayer(), 7);
    EXPECT_EQ(sprite->getPosition(), Vec2(3, 4));
    // The element's colour change needs the colour matrix shader, so the new sprite must start
    // with it.
    EXPECT_EQ(sprite->getShaderInfo()->getUID(), SpriteShaderInfo::SSI_SPRITE_COLOR_MATRIX);
}

using ScaledBgTest = test::UITree;

// Corners keep their own size and the rest is stretched between them: on 100 x 50 with 10-pixel
// corners the centre is 100 - 20 = 80 wide and 50 - 20 = 30 high. Where just the middle row has
// materials, its pieces take the full height and the centre gets 100 - 16 = 84. Indexes 0 to 8
// follow the order of the suffixes.
TEST_F(ScaledBgTest, NinePieceLayout) {
    for (const char* s : {"lt", "ct", "rt", "lc", "c", "rc", "lb", "cb", "rb"})
        scene.fill(std::string("frame_") + s, rgba(255, 255, 255), 10, 10);
    for (const char* s : {"lc", "c", "rc"})
        scene.fill(std::string("side_") + s, rgba(255, 255, 255), 8, 8);
    struct Piece {
        Vec2 pos, size;
    };
    struct Case {
        const char* name;
        const char* format;
        Vec2 position, size;
        std::vector<std::pair<int, Piece>> parts;
    } cases[] = {
        {"nine parts on 100 x 50",
         "frame_%s",
         {0, 0},
         {100, 50},
         {{0, {{0, 0}, {10, 10}}},
          {1, {{10, 0}, {80, 10}}},
          {2, {{90, 0}, {10, 10}}},
          {3, {{0, 10}, {10, 30}}},
          {4, {{10, 10}, {80, 30}}},
          {5, {{90, 10}, {10, 30}}},
          {6, {{0, 40}, {10, 10}}},
          {7, {{10, 40}, {80, 10}}},
          {8, {{90, 40}, {10, 10}}}}},
        {"three sides on 100 x 30",
         "side_%s",
         {0, 0},
         {100, 30},
         {{3, {{0, 0}, {8, 30}}}, {4, {{8, 0}, {84, 30}}}, {5, {{92, 0}, {8, 30}}}}},
        {"fractional corner truncated", "frame_%s", {10.7f, 20.2f}, {100, 50}, {{0, {{10, 20}, {10, 10}}}}},
    };
    for (const Case& c : cases) {
        UIElement* e = child(root, "bg", c.position, c.size);
        UIPScaledBg* bg = e->scaledBg();
        bg->setup(c.format, true);
        for (const auto& [index, part] : c.parts) {
            const Sprite* s = bg->getPiece(index);
            ASSERT_NE(s, nullptr) << c.name << " part " << index;
            EXPECT_EQ(s->getPosition(), part.pos) << c.name << " part " << index;
            EXPECT_EQ(s->getSize(), part.size) << c.name << " part " << index;
            EXPECT_TRUE(s->hasFlag(sfNearestFiltering)) << c.name;
        }
        // Pieces without a material are left out and not made as empty sprites.
        if (c.parts.size() == 3) {
            EXPECT_EQ(bg->getPiece(0), nullptr) << c.name;
        }
        UIElement::remove(e);
    }
}

TEST_F(ScaledBgTest, ScalingDoublesThePartsBeforeTheLayout) {
    for (const char* s : {"lt", "ct", "rt", "lc", "c", "rc", "lb", "cb", "rb"})
        scene.fill(std::string("frame_") + s, rgba(255, 255, 255), 10, 10);
    UIElement* e = child(root, "bg", {0, 0}, {100, 50});
    UIPScaledBg* bg = e->scaledBg();
    bg->setup("frame_%s", false);
    // Twice the original size, so the corners grow from 10 to 20 before the rest is laid out. The
    // last corner then starts at (180, 80), and the centre gets 200 - 40 = 160 by 100 - 40 = 60.
    e->setScaledSize({200, 100}, false);
    EXPECT_EQ(bg->getPiece(0)->getSize(), Vec2(20, 20));
    EXPECT_EQ(bg->getPiece(8)->getPosition(), Vec2(180, 80));
    EXPECT_EQ(bg->getPiece(4)->getSize(), Vec2(160, 60));
}

// Set up again with the materials its pieces hold alone: they stay alive for the new pieces.
TEST_F(ScaledBgTest, ASetupAgainKeepsTheMaterialsOnlyItsPiecesHold) {
    Material* only = scene.fill("only_lt", rgba(255, 255, 255), 10, 10);
    UIElement* e = child(root, "bg", {0, 0}, {100, 50});
    UIPScaledBg* bg = e->scaledBg();
    bg->setup("only_%s", false);
    only->release(); // the piece holds the material's last reference
    // The old pieces may give up their materials only after the new ones have been found and held.
    // In the other order the count would reach 0 and the material would be gone before it could be
    // used again.
    bg->setup("only_%s", false);
    ASSERT_NE(bg->getPiece(0), nullptr);
    EXPECT_EQ(bg->getPiece(0)->getMaterial(), Material::get("only_lt"));
    // One reference, the new piece's: the old piece has given up its own.
    EXPECT_EQ(bg->getPiece(0)->getMaterial()->getRefCount(), 1);
    only->retain(); // the scene's reference again, which its clear gives up
    // Removed after the retain above, because the piece's reference goes with the element and
    // would otherwise be the last.
    UIElement::remove(e);
}

// The suffix takes the place of %s and other text is kept as it stands, so "a%d_%s" looks up
// "a%d_lt". With a printf function, %d would read an argument that was never passed, and %n would
// write through one.
TEST_F(ScaledBgTest, NameFormatIsNotAPrintfFormat) {
    scene.fill("a%d_lt", rgba(255, 255, 255), 10, 10);
    UIElement* e = child(root, "bg", {0, 0}, {100, 50});
    UIPScaledBg* bg = e->scaledBg();
    bg->setup("a%d_%s", false); // a stray conversion stays text
    EXPECT_NE(bg->getPiece(0), nullptr);
    bg->setup("%n%n%s", false);
    // No material has this name, and the piece made by the setup before is gone.
    EXPECT_EQ(bg->getPiece(0), nullptr);
}

} // namespace uipimage_test
