// The page fader: the overlay's alpha over a fade, direction changes that go on from the present
// alpha, fades of length 0, the shared overlay material and the queue it runs in.
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "sources/pages/page_fader.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace page_fader_test {

// Keeps the statuses in the order they arrive, so comparing the whole vector checks which fades
// ended, how often and in what order.
class Finished : public PageFader::Listener {
public:
    void onFadeFinished(int status) override { statuses.push_back(status); }
    std::vector<int> statuses;
};

// The listener belongs to the fixture while the tests make their faders as locals, so each fader
// is gone before the listener and before TearDown shuts the queues down.
class PageFaderTest : public test::DXRenderFixture {
protected:
    void SetUp() override {
        DXRenderFixture::SetUp();
        vary::init();
        // The queue has to exist before a fade starts: without it a fade ends inside the call, as
        // the last test shows, and no step between would be seen.
        ASSERT_TRUE(vary::createQueue(PageFader::kQueue, vary::QueueInfo{16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"}));
    }
    void TearDown() override {
        vary::shutdown();
        DXRenderFixture::TearDown();
    }
    static void frame(float dt) { vary::update(dt); }
    Finished listener;
};

// One step of a fade script: start a fade (kind 1 in, 2 out) or let time pass, then the overlay's
// alpha, visibility and the finished fades so far.
struct Step {
    int start;      // PageFader::Status to start, 0 for none
    float duration; // of the fade started
    // With 0 no frame runs, so the step checks the state that start() itself leaves.
    float pass;     // seconds that pass after it
    float alpha;
    bool visible;
    std::vector<int> finished;
};

TEST_F(PageFaderTest, OverlayFollowsTheFadesAndTheListenerHearsOnlyTheFadesThatEnd) {
    // In the turned fade, 0.1 s of a 0.3 s fade-in gives alpha 1/3, so the fade-out needs just a
    // third of its 0.3 s: 0.05 s halves the alpha to 1/6, and 0.06 s more passes the 0.1 s and
    // ends it. In the restarted one, 0.2 of 0.4 s is half, so the new 1 s fade has 0.5 s left and
    // reaches 0.75 after 0.25 s.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"fade-out from black",
         {{2, 0.3f, 0.0f, 1.0f, true, {}},
          {0, 0, 0.15f, 0.5f, true, {}},
          {0, 0, 0.15f, 0.0f, false, {PageFader::sFadeOut}}}},
        {"fade-in turned into a fade-out goes on from its alpha",
         {{1, 0.3f, 0.1f, 1.0f / 3.0f, true, {}},
          {2, 0.3f, 0.0f, 1.0f / 3.0f, true, {}},
          {0, 0, 0.05f, 1.0f / 6.0f, true, {}},
          {0, 0, 0.06f, 0.0f, false, {PageFader::sFadeOut}}}},
        {"fade-in of length 0 ends inside the call", {{1, 0.0f, 0.0f, 1.0f, true, {PageFader::sFadeIn}}}},
        {"a restarted fade-in keeps its share of the time",
         {{1, 0.4f, 0.2f, 0.5f, true, {}},
          {1, 1.0f, 0.0f, 0.5f, true, {}},
          {0, 0, 0.25f, 0.75f, true, {}},
          {0, 0, 0.25f, 1.0f, true, {PageFader::sFadeIn}}}},
        {"a negative length counts as 0", {{2, -1.0f, 0.0f, 0.0f, false, {PageFader::sFadeOut}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fader is new for each case but the listener is not; statuses left from the case
        // before would fail the first comparison.
        listener.statuses.clear();
        PageFader fader(&listener);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            if (step.start != 0) fader.start(step.start, step.duration);
            if (step.pass > 0) frame(step.pass);
            // The overlay is expected to outlast its fade: a finished fade-out hides it but leaves
            // it readable here.
            ASSERT_NE(fader.getOverlay(), nullptr);
            EXPECT_NEAR(fader.getOverlay()->getAlpha(), step.alpha, 1e-4);
            EXPECT_EQ(fader.getOverlay()->isVisible(), step.visible);
            EXPECT_EQ(listener.statuses, step.finished);
            // In the root's queue exactly while a fade runs.
            EXPECT_EQ(fader._getQueue() == PageFader::kQueue, fader.isFading());
        }
    }
}

TEST_F(PageFaderTest, OverlayCoversTheScreenAboveEverythingAndFollowsItsSize) {
    PageFader fader(&listener);
    fader.fadeIn(0.3f);
    Sprite* overlay = fader.getOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getLayer(), PageFader::kOverlayLayer);
    EXPECT_EQ(overlay->getSize(), glm::vec2(64.0f, 64.0f));
    EXPECT_TRUE(overlay->hasFlag(sfScreenSpace));
    render->setViewport(100, 40);
    fader.onScreenResize();
    EXPECT_EQ(overlay->getSize(), glm::vec2(100.0f, 40.0f));
    // Passes the fade's full length, so the resizes below reach a fader that is no longer fading.
    frame(0.3f);
    fader.onScreenResize(); // after the fade too
    render->setViewport(20, 30);
    fader.onScreenResize();
    EXPECT_EQ(overlay->getSize(), glm::vec2(20.0f, 30.0f));
}

TEST_F(PageFaderTest, FadersShareTheMaterialWhileAnyOverlayUsesIt) {
    // Held by pointer so that it can be destroyed in mid-fade while the second fader still draws
    // with the material.
    auto first = std::make_unique<PageFader>(&listener);
    PageFader second(&listener);
    first->fadeIn(0.3f);
    second.fadeOut(0.3f);
    Material* material = Material::get(PageFader::kMaterialName);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(first->getOverlay()->getMaterial(), material);
    EXPECT_EQ(second.getOverlay()->getMaterial(), material);
    first.reset();
    EXPECT_EQ(Material::get(PageFader::kMaterialName), material);
    EXPECT_EQ(second.getOverlay()->getMaterial(), material);
    frame(0.3f);
    // Both faders report to this listener, so the single status also shows that the fade-in
    // destroyed before its end reported nothing.
    EXPECT_EQ(listener.statuses, std::vector<int>{PageFader::sFadeOut});
}

TEST_F(PageFaderTest, FinishingAnIdleFaderIsReportedAndChangesNothing) {
    PageFader fader(&listener);
    test::AssertCapture asserts;
    fader.finish();
    // The assertion is looked up by the text of its condition, so a rewording of that condition
    // has to be repeated here.
    EXPECT_TRUE(asserts.has("mStatus == sFadeIn || mStatus == sFadeOut"));
    EXPECT_TRUE(listener.statuses.empty());
}

TEST_F(PageFaderTest, WithoutItsQueueAFadeEndsAtOnce) {
    vary::destroyQueue(PageFader::kQueue);
    PageFader fader(&listener);
    fader.fadeOut(0.3f);
    // No frame has run since fadeOut(), so the 0.3 s were skipped and the listener was told within
    // the call.
    EXPECT_FALSE(fader.isFading());
    EXPECT_EQ(listener.statuses, std::vector<int>{PageFader::sFadeOut});
}

} // namespace page_fader_test
