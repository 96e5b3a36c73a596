/*
 * Checks affectors that turn, scale or re-layer a sprite, reading the result from the sprite after
 * each time step. A table covers the steady ramps; separate tests cover rotation that follows
 * movement, random scales with their pools, and the layer derived from the height. The function
 * that turns a height into a layer is also tested alone at its limits.
 */
#include "native/game/effects/transform_affectors.h"

#include "native/graphics/2d/sprite.h"
#include "native/math/random.h"
#include "tests/native/game/effects/effects_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Transforms : public test::EffectsFixture {};

float angleOf(Sprite* s) {
    return s->getAngle();
}
float scaleXOf(Sprite* s) {
    return s->getScale().x;
}

TEST_F(Transforms, TurnsAndScalesAtAFixedStep) {
    using glm::vec2;
    // The random rotation takes radians while the sprite's angle is read in degrees: halfPi over 1
    // s is 22.5 degrees for each 0.25 s.
    const float halfPi = float(M_PI / 2);
    struct Case {
        const char* name;
        GameSprite::Affector* affector;
        float (*read)(Sprite*);
        std::vector<float> values; // after each 0.25 s step; the sprite starts at angle 30, scale 1
    } cases[] = {
        {"rotate", new RotateAffector(0, 1, 0, 360), angleOf, {90, 180, 270, 360}},
        {"rotate, late", new RotateAffector(0.5f, 1, 0, 90), angleOf, {30, 0, 45, 90}},
        {"random rotate without a random part",
         new RandomRotateAffector(0, 1, halfPi, 0),
         angleOf,
         {22.5f, 45, 67.5f, 90}},
        {"random rotate holds 0 before its start",
         new RandomRotateAffector(0.5f, 1, 2 * halfPi, 0),
         angleOf,
         {0, 0, 90, 180}},
        {"scale", new ScaleAffector(0, 1, vec2(1), vec2(3, 5)), scaleXOf, {1.5f, 2, 2.5f, 3}},
        // A + (B - A) x cos(2 pi phase / 0.8); the last pulsed scale stays when the range ends
        {"pulse",
         new ScalePulseAffector(0, 1, vec2(1), vec2(3), 0.8f),
         scaleXOf,
         {1 + 2 * std::cos(0.625f * float(M_PI)), 1 + 2 * std::cos(1.25f * float(M_PI)),
          1 + 2 * std::cos(1.875f * float(M_PI)), 1 + 2 * std::cos(1.875f * float(M_PI))}},
    };
    for (const Case& c : cases) {
        GameSprite* g = gameSprite();
        // An odd starting angle shows who writes before the start: the late plain rotation leaves
        // 30 alone, while the random one already sets 0.
        g->getSprite()->setAngle(30);
        expectTable(c.affector, g, 0.25f, c.values, c.read, c.name);
    }
}

TEST_F(Transforms, RotationFollowsTheMove) {
    GameSprite* g = gameSprite();
    Sprite* s = g->getSprite();
    auto* turn = new RotateOnTrajectoryAffector(0, 1, 10, glm::vec2(16, 16));
    EXPECT_TRUE(turn->update(g, 0.25f));
    EXPECT_FLOAT_EQ(s->getAngle(), 10) << "no move: the bare offset";
    // A move along +x has direction 0, so the angle is the offset alone; the later move along +y
    // gives 90 + 10 = 100.
    s->setCenterPosition(glm::vec2(26, 16));
    EXPECT_TRUE(turn->update(g, 0.25f));
    EXPECT_FLOAT_EQ(s->getAngle(), 10);
    s->setCenterPosition(glm::vec2(26, 30));
    // Must be taken before the next update, while the remembered position is still (26, 16).
    // Cloned later, it would see no move and give the bare 10.
    auto* copy = turn->clone(); // keeps the previous position
    EXPECT_TRUE(turn->update(g, 0.25f));
    EXPECT_FLOAT_EQ(s->getAngle(), 100);
    // Reset so that the 100 read next can only come from the copy.
    s->setAngle(0);
    EXPECT_TRUE(copy->update(g, 0.25f));
    EXPECT_FLOAT_EQ(s->getAngle(), 100);
    EXPECT_FALSE(turn->update(g, 0.25f));
    turn->destroy();
    copy->destroy();
}

TEST_F(Transforms, RandomScaleDrawsPerCopyInItsOwnPool) {
    math::seedRandom(11);
    GameSprite* g = gameSprite();
    auto* scale = new RandomScaleAffector(0, 1, glm::vec2(1, 5), glm::vec2(2, 9), glm::vec2(2), true);
    EXPECT_TRUE(affector_buffer::poolOf<RandomScaleAffector>().own(scale));
    EXPECT_FALSE(affector_buffer::poolOf<ScaleAffector>().own(scale));
    const float from = scale->getFrom().x;
    EXPECT_TRUE(from >= 1 && from <= 2) << from;
    for (int i = 0; i < 4; ++i) {
        // The ramp runs from the drawn scale to twice that: a draw of 1.5 gives 1.875 after the
        // first step and 3 at the end. Proportional makes y follow x although their ranges differ.
        scale->update(g, 0.25f);
        const glm::vec2 now = g->getSprite()->getScale();
        EXPECT_FLOAT_EQ(now.x, now.y) << "proportional";
        EXPECT_FLOAT_EQ(now.x, from + from * 0.25f * float(i + 1));
    }
    auto* copy = static_cast<RandomScaleAffector*>(scale->clone());
    EXPECT_NE(copy->getFrom().x, from) << "a clone draws again";
    EXPECT_EQ(copy->getTimeRange().getTime(), 0.0f);
    scale->destroy();
    copy->destroy();
    // Holds only when both objects have gone back to the pool, so the two destroy calls must come
    // first.
    EXPECT_TRUE(affector_buffer::poolOf<RandomScaleAffector>().empty());
}

TEST_F(Transforms, LayerFollowsTheHeightAtTheStartAndHalfWay) {
    GameSprite* g = gameSprite(glm::vec2(16, 200.7f));
    Sprite* s = g->getSprite();
    auto* layer = new UpdateLayerAffector(0, 1, 5);
    EXPECT_TRUE(layer->update(g, 0.25f));
    // 1000 + 200 + 5: the fraction of the height 200.7 is dropped.
    EXPECT_EQ(s->getLayer(), 1205);
    s->setCenterPosition(glm::vec2(16, 300));
    EXPECT_TRUE(layer->update(g, 0.25f));
    EXPECT_EQ(s->getLayer(), 1305) << "half-way";
    s->setCenterPosition(glm::vec2(16, 400));
    EXPECT_TRUE(layer->update(g, 0.25f));
    EXPECT_FALSE(layer->update(g, 0.25f));
    EXPECT_EQ(s->getLayer(), 1305) << "set twice only";
    layer->destroy();
    // Finished on its first update: both settings at once.
    EXPECT_TRUE(g->addAffector(new UpdateLayerAffector(0, 0, -2)));
    EXPECT_EQ(s->getLayer(), 1398);
}

// Dropping the fraction differs from rounding down below zero: -1500.5 gives -500 and not -501.
// Converting a float outside the int range is undefined in C++, so huge heights must be held at
// the limits and NaN needs a result of its own, here 0.
TEST(LayerAtHeight, TruncatesTowardZeroAndHoldsHeightsOutsideTheIntRange) {
    struct Case {
        float y;
        int32_t offset;
        int layer;
    } cases[] = {{200.7f, 5, 1205},      {-1500.5f, 0, -500},   {1e30f, 0, INT32_MAX},
                 {-1e30f, 0, INT32_MIN}, {std::nanf(""), 0, 0}, {0, INT32_MAX, INT32_MAX},
                 {-1000.9f, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(effects::layerAtHeight(c.y, c.offset), c.layer) << c.y << " + " << c.offset;
}

} // namespace
