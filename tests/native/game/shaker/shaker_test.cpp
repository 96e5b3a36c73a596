/*
 * Checks the screen shake that runs as an object in an update queue and writes its offset to the
 * renderer. A start sets duration, step, amplitude and fade, vary::update moves the time on, and a
 * new random offset is drawn at step boundaries until the time is up and offset and flag are
 * cleared. The tests read both ends, the shaker's own state and the renderer's.
 */
#include "native/core/vary.h"
#include "native/game/shaker/shaker.h"
#include "native/math/random.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"

#include <cmath>

namespace shaker_test {

class Shaker : public test::DXRenderFixture {
protected:
    void SetUp() override {
        test::DXRenderFixture::SetUp();
        vary::init();
        vary::QueueInfo info = {8, 0.0f, 10.0f, "shaker"};
        // The shaker is given queue 0 by number, so the queue has to exist before shaker::init;
        // TearDown goes the opposite way.
        ASSERT_TRUE(vary::createQueue(0, info));
        shaker::init(0);
        math::seedRandom(5);
    }
    void TearDown() override {
        shaker::shutdown();
        vary::shutdown();
        test::DXRenderFixture::TearDown();
    }
    glm::vec2 offset() const { return render->getShakeOffset(); }
};

TEST_F(Shaker, ShakesInStepsWithinTheAmplitudeAndStops) {
    shaker::start(1.0f, 0.1f, 5.0f, 0.0f);
    EXPECT_TRUE(render->isShaking());
    int changes = 0;
    glm::vec2 last = offset();
    for (int frame = 0; frame < 50; ++frame) {
        vary::update(0.02f);
        const glm::vec2 now = offset();
        if (now != last) ++changes;
        last = now;
        if (frame < 49) {
            EXPECT_LE(std::fabs(now.x), 5.0f);
            EXPECT_LE(std::fabs(now.y), 5.0f);
        }
        if (frame == 0) {
            EXPECT_NE(now, glm::vec2(0.0f)) << "the first update crosses a step boundary";
        }
    }
    vary::update(0.001f); // the sum of the frame times may stop a hair short of a second
    // One second in steps of 0.1 s gives about ten new offsets. The range leaves room for rounding
    // of the summed frame times and for the return to zero.
    EXPECT_GE(changes, 9);
    EXPECT_LE(changes, 12);
    EXPECT_EQ(offset(), glm::vec2(0.0f)) << "after a second";
    EXPECT_FALSE(render->isShaking());
    EXPECT_FALSE(shaker::isShaking());
}

TEST_F(Shaker, FadingShrinksTheOffsetInTheLastPart) {
    shaker::start(1.0f, 0.05f, 5.0f, 0.5f);
    float largestLate = 0.0f;
    for (int frame = 0; frame < 40; ++frame) {
        vary::update(0.025f);
        const float remaining = 1.0f - 0.025f * float(frame + 1);
        // The offset was drawn at the last step boundary, at most two frames ago.
        const float bound = 5.0f * std::min(1.0f, (remaining + 0.05f) / 0.5f);
        EXPECT_LE(std::fabs(offset().x), bound + 1e-4f) << frame;
        if (remaining < 0.2f) largestLate = std::max(largestLate, std::fabs(offset().x));
    }
    // Below 0.2 s remaining the bound is at most 5 * (0.25 / 0.5) = 2.5, and the next check makes
    // sure that the shake has not died out early.
    EXPECT_LE(largestLate, 2.5f + 1e-4f);
    EXPECT_GT(largestLate, 0.0f);
}

TEST_F(Shaker, WeakerStartsAreIgnoredStrongerOnesExtend) {
    struct Case {
        float amplitude;
        // At the second start 0.5 s are left. Amplitudes 3 and 5 do not exceed the running 5 and
        // change nothing; 8 does, and its full second is added to make 1.5. The two updates then
        // look 0.01 s before and after the expected end.
        float remainingAfter; // time left after the second start
    } cases[] = {{3.0f, 0.5f}, {5.0f, 0.5f}, {8.0f, 1.5f}};
    for (const Case& c : cases) {
        shaker::start(1.0f, 0.1f, 5.0f, 0.0f);
        vary::update(0.5f);
        shaker::start(1.0f, 0.1f, c.amplitude, 0.0f);
        vary::update(c.remainingAfter - 0.01f);
        EXPECT_TRUE(shaker::isShaking()) << c.amplitude;
        vary::update(0.02f);
        EXPECT_FALSE(shaker::isShaking()) << c.amplitude;
    }
}

TEST_F(Shaker, RefusalsAndStopWhileIdle) {
    render->setShaking(true);
    render->setShakeOffset({3, 3});
    // The shaker itself is idle and the renderer was set by hand, so stop has to reset the
    // renderer without first asking whether a shake is running.
    shaker::stop();
    EXPECT_EQ(offset(), glm::vec2(0.0f));
    EXPECT_FALSE(render->isShaking());
    // Each row breaks one condition: no time, a negative step, no amplitude.
    const float bad[][3] = {{0, 0.1f, 5}, {1, -0.1f, 5}, {1, 0.1f, 0}};
    for (const auto& b : bad) {
        test::AssertCapture asserts;
        shaker::start(b[0], b[1], b[2], 0);
        EXPECT_TRUE(asserts.has("time > 0 && step > 0 && amplitude > 0"));
        EXPECT_FALSE(shaker::isShaking());
    }
}

} // namespace shaker_test
