/*
 * Steps fade, colour and frame affectors by fixed amounts of time and compares the sprite after
 * each step with values worked out by hand. The alpha effects share one table run through the
 * fixture's expectTable, while the colour matrix and the setters are stepped by hand. An
 * affector's update returns true while its window is open and false on the step that reaches the
 * end, which still writes the final value. Affectors stepped by hand are destroyed by the test;
 * those handed to addAffector are not.
 */
#include "native/game/effects/fade_affectors.h"

#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "tests/native/game/effects/effects_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Fades : public test::EffectsFixture {};

float alphaOf(Sprite* s) {
    return s->getAlpha();
}

TEST_F(Fades, FadesAtAFixedStep) {
    struct Case {
        const char* name;
        GameSprite::Affector* affector;
        std::vector<float> alphas; // after each step
        // Rows that leave this out step by a quarter of a second; the long frame row passes 5 s to
        // overshoot its 1 s window in one go and still land on the end value.
        float dt = 0.25f;
    } cases[] = {
        {"linear", new AlphaAffector(0, 1, 0.2f, 1.0f), {0.4f, 0.6f, 0.8f, 1.0f}},
        {"late start", new AlphaAffector(0.5f, 1, 0, 1), {0.3f, 0.0f, 0.5f, 1.0f}},
        {"start = end", new AlphaAffector(0.5f, 0.5f, 0, 0.7f), {0.3f, 0.7f}},
        {"one long frame", new AlphaAffector(0, 1, 0, 0.9f), {0.9f}, 5.0f},
        // amplitude 0.5: 0.5 x sin(2 x elapsed) + 0.5, the end held at the window's length
        {"sine",
         new AlphaAffectorSineStyle(0, 1, 1, 0.5f, 2),
         {0.5f * std::sin(0.5f) + 0.5f, 0.5f * std::sin(1.0f) + 0.5f, 0.5f * std::sin(1.5f) + 0.5f,
          0.5f * std::sin(2.0f) + 0.5f}},
        // toggles at 0.5 s, measured from the last toggle; ends on alpha off
        {"blink", new BlinkAffector(0, 1.25f, 1, 0.2f, 0.5f), {0.3f, 1, 1, 0.2f, 0.2f}},
        {"blink, interval past the end", new BlinkAffector(0, 0.5f, 1, 0.1f, 2), {0.3f, 0.1f}},
        // the first toggle comes on the first active update, the start being past one interval
        {"blink, late start",
         new BlinkAffector(2, 3, 1, 0, 1.5f),
         {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        GameSprite* g = gameSprite();
        // 0.3 marks a sprite not yet written to. With a start of 0.5 s the step at 0.25 s must
        // still read 0.3, and the one at 0.5 s reads the start value 0.
        g->getSprite()->setAlpha(0.3f);
        expectTable(c.affector, g, c.dt, c.alphas, alphaOf, c.name);
    }
}

TEST_F(Fades, BrightnessAndHueShareTheColourMatrixAndTheLatestWins) {
    GameSprite* g = gameSprite();
    Sprite* s = g->getSprite();
    auto* ramp = new BrightnessAffector(0.5f, 1, 0, 0.4f);
    EXPECT_TRUE(ramp->update(g, 0.25f));
    SSISpriteColorMatrix* matrix = SSISpriteColorMatrix::obtainForSprite(s);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->getMatrix(), glm::mat4(1.0f)) << "installed before the start, unchanged";
    // Elapsed is now 0.75 s, half way through the window from 0.5 to 1, so the brightness is half
    // of 0.4.
    EXPECT_TRUE(ramp->update(g, 0.5f));
    EXPECT_EQ(matrix->getMatrix(), brightnessMatrix(0.2f));
    EXPECT_FALSE(ramp->update(g, 0.5f));
    EXPECT_EQ(matrix->getMatrix(), brightnessMatrix(0.4f));
    ramp->destroy();
    EXPECT_TRUE(g->addAffector(new SetHueAffector(0, 1.5f)));
    // Both effects must work on one matrix object per sprite, so the pointer obtained earlier
    // stays the right one to inspect.
    EXPECT_EQ(SSISpriteColorMatrix::obtainForSprite(s), matrix);
    EXPECT_EQ(matrix->getMatrix(), hueMatrix(1.5f)) << "the hue replaces the brightness";
}

TEST_F(Fades, SettersOfColourAndFrame) {
    GameSprite* g = gameSprite();
    auto* colour = new SetColorAffector(0.1f, 0x80FF0040u);
    // Elapsed 0.05 s is short of the 0.1 s at which the colour is set; the second equal step
    // reaches it and ends the effect.
    EXPECT_TRUE(colour->update(g, 0.05f));
    EXPECT_NE(g->getSprite()->getColorARGB(), 0x80FF0040u);
    EXPECT_FALSE(colour->update(g, 0.05f));
    EXPECT_EQ(g->getSprite()->getColorARGB(), 0x80FF0040u);
    colour->destroy();

    Material* frames[] = {material, material, material};
    const int storage = AnimSprite::addFramesStorage(frames, 3);
    AnimSprite* anim = AnimSprite::create(storage, 0);
    GameSprite* a = GameSprite::createFromSprite(anim, gsfOwnsSprite, nullptr, -1);
    EXPECT_TRUE(a->addAffector(new SetFrameAffector(0, 2)));
    EXPECT_EQ(anim->getCurFrame(), 2);
    EXPECT_TRUE(g->addAffector(new SetFrameAffector(0, 2))) << "a plain sprite is left alone";
    // The queue is emptied while the frame storage behind its animated sprite still exists.
    vary::clearQueue(test::kEffectsQueue);
    AnimSprite::removeAllFramesStorages();
}

} // namespace
