/*
 * Steps affectors that move a sprite through fixed amounts of time and compares the sprite's
 * centre with worked values. An update returns true while the affector has more to do, so a test
 * can drive one by hand, or hand it to the game sprite with addAffector. The table test passes
 * each row to expectTable with a function that reads one coordinate.
 */
#include "native/game/effects/move_affectors.h"

#include "native/graphics/2d/sprite.h"
#include "native/math/random.h"
#include "tests/native/game/effects/effects_fixture.h"

#include <gtest/gtest.h>

namespace {

class Moves : public test::EffectsFixture {};

float xOf(Sprite* s) {
    return s->getCenterPosition().x;
}
float yOf(Sprite* s) {
    return s->getCenterPosition().y;
}

TEST_F(Moves, MovesAtAFixedStep) {
    using glm::vec2;
    struct Case {
        const char* name;
        GameSprite::Affector* affector;
        float (*read)(Sprite*);
        std::vector<float> values; // after each 0.25 s step, the sprite starting at (16, 16)
    } cases[] = {
        {"position x", new PositionAffector(0, 1, vec2(0), vec2(100, 40)), xOf, {25, 50, 75, 100}},
        {"position y", new PositionAffector(0, 1, vec2(0), vec2(100, 40)), yOf, {10, 20, 30, 40}},
        {"position, start = end", new PositionAffector(0.5f, 0.5f, vec2(0), vec2(7, 7)), xOf, {16, 7}},
        // cos(2 pi elapsed): 0, -1, 0, then 1 on the finishing step; amplitude 2 gives +-1
        {"float", new FloatAffector(0, 1, 1, 0, 2), yOf, {16, 15, 15, 16}},
        {"float with offset", new FloatAffector(0, 1, 1, 0.5f, 2), yOf, {16.5f, 16, 16.5f, 18}},
        {"float vec x", new FloatVecAffector(0, 1, 1, 1, 2, 0, 4), xOf, {17, 17, 18, 20}},
        {"float vec y", new FloatVecAffector(0, 1, 1, 1, 2, 0, 4), yOf, {16, 14, 14, 16}},
        {"velocity",
         new VelocityAffector(0, 1, vec2(10, 0), vec2(0), 0, 0, false),
         xOf,
         {18.5f, 21, 23.5f, 26}},
        // the acceleration window ends at 0.25 s and the velocity keeps growing after it
        {"accelerating",
         new VelocityAffector(0, 1, vec2(10, 0), vec2(4, 0), 0, 0.25f, false),
         xOf,
         {18.75f, 21.75f, 25, 28.5f}},
        {"offset mode", new VelocityAffector(0, 1, vec2(4, 0), vec2(0), 0, 0, true), xOf, {17, 19, 22, 26}},
    };
    // Velocity grows before the move: 10 + 4 x 0.25 = 11, so x becomes 16 + 11 x 0.25 = 18.75.
    // Offset mode multiplies by the whole elapsed time instead, adding 1, 2, 3 and 4.
    for (const Case& c : cases)
        expectTable(c.affector, gameSprite(), 0.25f, c.values, c.read, c.name);
}

TEST_F(Moves, AccelerationPastTheWindowNeverApplies) {
    GameSprite* g = gameSprite();
    auto* v = new VelocityAffector(0, 1, glm::vec2(2, 3), glm::vec2(5, 5), 5, 6, false);
    // The condition does the stepping. The range ends at 1 s, before the window from 5 to 6 opens,
    // so the velocity must come out as it went in.
    while (v->update(g, 0.25f)) {
    }
    EXPECT_EQ(v->getVelocity(), glm::vec2(2, 3));
    v->destroy();
}

TEST_F(Moves, RandomVelocityIsDrawnOnTheFirstRunningUpdateAndClonesKeepIt) {
    math::seedRandom(7);
    GameSprite* g = gameSprite();
    auto* v =
        new VelocityAffector(0.5f, 2, glm::vec2(1, 0), glm::vec2(10, 0), glm::vec2(0), glm::vec2(0, 6), 5, 6);
    // 0.25 s is short of the 0.5 s start; the next update lands on exactly 0.5, which already
    // counts as running.
    EXPECT_TRUE(v->update(g, 0.25f));
    EXPECT_EQ(v->getVelocity(), glm::vec2(1, 0)) << "nothing drawn before the start";
    EXPECT_TRUE(v->update(g, 0.25f));
    const glm::vec2 drawn = v->getVelocity();
    EXPECT_GE(drawn.x, 1.0f);
    EXPECT_LE(drawn.x, 11.0f);
    EXPECT_NE(drawn.x, 1.0f) << "seed 7 draws a non-zero share";
    auto* copy = static_cast<VelocityAffector*>(v->clone());
    copy->update(g, 0.25f);
    v->update(g, 0.25f);
    EXPECT_EQ(copy->getVelocity(), drawn);
    EXPECT_EQ(v->getVelocity(), drawn) << "drawn once";
    v->destroy();
    copy->destroy();
}

TEST_F(Moves, RandomPositionsLandAroundTheirOrigin) {
    GameSprite* g = gameSprite(glm::vec2(40, 50));
    Sprite* s = g->getSprite();
    s->setCenterPosition(glm::vec2(300, 300)); // moved away: the game sprite's own position stays
    EXPECT_TRUE(g->addAffector(new RandomPositionAffector(0, glm::vec2(5, -5), glm::vec2(0))));
    EXPECT_EQ(s->getCenterPosition(), glm::vec2(45, 45));
    // This one shifts the sprite from where it stands now: (45, 45) + (3, -2).
    EXPECT_TRUE(g->addAffector(new RandomPositionOffsetAffector(0, glm::vec2(3, -2), glm::vec2(0))));
    EXPECT_EQ(s->getCenterPosition(), glm::vec2(48, 43));
    math::seedRandom(3);
    for (int i = 0; i < 20; ++i) {
        g->addAffector(new RandomPositionAffector(0, glm::vec2(0), glm::vec2(10, 4)));
        const glm::vec2 c = s->getCenterPosition();
        // The spread (10, 4) is added one-sided to the origin (40, 50) here, but centred for the
        // offset affector below, hence half of it either way.
        EXPECT_TRUE(c.x >= 40 && c.x <= 50 && c.y >= 50 && c.y <= 54) << c.x << ", " << c.y;
        g->addAffector(new RandomPositionOffsetAffector(0, glm::vec2(0), glm::vec2(10, 4)));
        const glm::vec2 d = s->getCenterPosition() - c;
        EXPECT_TRUE(d.x >= -5 && d.x <= 5 && d.y >= -2 && d.y <= 2) << d.x << ", " << d.y;
    }
    // A clone starts its delay again.
    auto* late = new RandomPositionOffsetAffector(1, glm::vec2(1), glm::vec2(0));
    late->update(g, 0.75f);
    auto* copy = static_cast<SetValueAffector*>(late->clone());
    EXPECT_FLOAT_EQ(copy->getTimeLeft(), 1.0f);
    late->destroy();
    copy->destroy();
}

} // namespace
