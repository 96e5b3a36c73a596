#include "native/game/effects/timerange.h"

#include "native/game/effects/fade_affectors.h"
#include "native/graphics/2d/sprite.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeRange, ProgressActiveAndFinishedThroughTheWindow) {
    struct Step {
        float time, progress, elapsed;
        bool active, finished;
    };
    struct Case {
        float start, end;
        std::vector<Step> steps; // absolute local times
    } cases[] = {
        {0, 1, {{0.25f, 0.25f, 0.25f, true, false}, {0.5f, 0.5f, 0.5f, true, false}, {1, 1, 1, false, true}}},
        {2, 3, {{1, 0, -1, false, false}, {2.5f, 0.5f, 0.5f, true, false}, {5, 1, 3, false, true}}},
        {1, 1, {{0.5f, 0, -0.5f, false, false}, {1, 1, 0, false, true}}},
        {2, 1, {{1.5f, 0, -0.5f, false, true}, {2, 1, 0, false, true}}}, // end before start
    };
    for (const Case& c : cases) {
        TimeRange range(c.start, c.end);
        EXPECT_EQ(range.getTime(), 0.0f);
        for (const Step& s : c.steps) {
            range.setTime(s.time);
            EXPECT_FLOAT_EQ(range.getProgress(), s.progress) << c.start << ".." << c.end << " at " << s.time;
            EXPECT_FLOAT_EQ(range.getElapsed(), s.elapsed);
            EXPECT_EQ(range.isActive(), s.active) << c.start << ".." << c.end << " at " << s.time;
            EXPECT_EQ(range.isFinished(), s.finished) << c.start << ".." << c.end << " at " << s.time;
        }
    }
    TimeRange range(0, 1);
    for (int i = 0; i < 4; ++i)
        range.update(0.25f);
    EXPECT_TRUE(range.isFinished());
    range.update(5);
    EXPECT_FLOAT_EQ(range.getTime(), 6.0f) << "the clock runs on past the end";
}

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
    setter->destroy();
    copy->destroy();
}

TEST_F(Effects, AClonedRampContinuesWhereItsSourceStands) {
    GameSprite* g = gameSprite();
    auto* fade = new AlphaAffector(0, 1, 0, 1);
    auto* prototype = fade->clone();
    fade->update(g, 0.5f);
    auto* copy = fade->clone();
    EXPECT_FLOAT_EQ(static_cast<AlphaAffector*>(copy)->getTimeRange().getTime(), 0.5f);
    copy->update(g, 0.25f);
    EXPECT_FLOAT_EQ(g->getSprite()->getAlpha(), 0.75f);
    prototype->update(g, 0.25f);
    EXPECT_FLOAT_EQ(g->getSprite()->getAlpha(), 0.25f) << "a copy of a fresh one starts at 0";
    for (GameSprite::Affector* a : {static_cast<GameSprite::Affector*>(fade), copy, prototype})
        a->destroy();
}

} // namespace
