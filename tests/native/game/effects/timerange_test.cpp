/*
 * Checks when timed affectors act and what a clone inherits from its source. Setters act once when
 * their delay runs out, while a ramp writes a value as time passes; both kinds are updated and
 * cloned half-way to compare their clocks.
 */
#include "native/game/effects/timerange.h"

#include "native/game/effects/fade_affectors.h"
#include "native/graphics/2d/sprite.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

namespace {

class Effects : public test::EffectsFixture {};

TEST_F(Effects, ASetterActsWhenItsDelayIsUsedUp) {
    GameSprite* g = gameSprite();
    // A delay of 0 acts inside addAffector and is not kept; the call still succeeds.
    EXPECT_TRUE(g->addAffector(new SetVisibleAffector(0.0f, false)));
    EXPECT_FALSE(g->getSprite()->isVisible());
    EXPECT_EQ(g->getNumAffectors(), 0u);
    // 0.5 s updated twice by 0.25 s: a remaining time of exactly 0 counts as used up.
    auto* setter = new SetVisibleAffector(0.5f, true);
    EXPECT_TRUE(setter->update(g, 0.25f));
    EXPECT_FALSE(g->getSprite()->isVisible());
    auto* copy = static_cast<SetVisibleAffector*>(setter->clone());
    EXPECT_FLOAT_EQ(copy->getTimeLeft(), 0.25f) << "a clone keeps the remaining delay";
    EXPECT_FALSE(setter->update(g, 0.25f));
    EXPECT_TRUE(g->getSprite()->isVisible());
    // The setter was never added to the game sprite, so the test has to destroy it, even after it
    // has finished.
    setter->destroy();
    copy->destroy();
}

TEST_F(Effects, AClonedRampContinuesWhereItsSourceStands) {
    GameSprite* g = gameSprite();
    auto* fade = new AlphaAffector(0, 1, 0, 1);
    // Cloned before any update, so its clock stays at 0 while the source moves on to 0.5 s.
    auto* prototype = fade->clone();
    fade->update(g, 0.5f);
    auto* copy = fade->clone();
    EXPECT_FLOAT_EQ(static_cast<AlphaAffector*>(copy)->getTimeRange().getTime(), 0.5f);
    // 0.5 s inherited plus 0.25 s gives alpha 0.75 on the ramp from 0 to 1.
    copy->update(g, 0.25f);
    EXPECT_FLOAT_EQ(g->getSprite()->getAlpha(), 0.75f);
    prototype->update(g, 0.25f);
    EXPECT_FLOAT_EQ(g->getSprite()->getAlpha(), 0.25f) << "a copy of a fresh one starts at 0";
    for (GameSprite::Affector* a : {static_cast<GameSprite::Affector*>(fade), copy, prototype})
        a->destroy();
}

} // namespace
