/*
 * Drives a slider by value, by position and by touch, and checks the thumb, the two track parts,
 * the events and the input capture. The ways in share one state: a value places the thumb's
 * centre, and a position or a touch is turned back into a value. Events are recorded by a listener
 * on the root, so the tests see what travels up from the slider element.
 */
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/ui/elems/props/uipslider.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/support/assert_capture.h"

namespace uipslider_test {

using math::Vec2;
using test::input;
using test::rgba;

// A horizontal slider 200 x 20 at (0, 10) with a 20 x 20 thumb and both track parts.
class SliderTest : public test::UITree {
protected:
    void SetUp() override {
        test::UITree::SetUp();
        scene.fill("thumb", rgba(255, 0, 0), 20, 20);
        scene.fill("thumbDown", rgba(255, 255, 0), 20, 20);
        scene.fill("fill", rgba(0, 255, 0), 16, 8);
        scene.fill("rest", rgba(0, 0, 255), 16, 8);
        element = child(root, "slider", {0, 10}, {200, 20});
        slider = element->slider();
        slider->setup(UIPSlider::sltHorizontal, "thumb", "thumbDown", "fill", "rest", 0, true);
        root->addListener(&listener);
    }
    void TearDown() override {
        // The listener is a member of the test, so it is detached while the root still exists.
        root->removeListener(&listener);
        test::UITree::TearDown();
    }

    UIElement* element = nullptr;
    UIPSlider* slider = nullptr;
    test::EventRecorder listener;
};

// A script may put the slider on the top layer: its parts above the element stay on it.
TEST_F(SliderTest, PartsOfAnElementOnTheTopLayerStayThere) {
    // The thumb normally lies two layers above the element; here the sum is held at INT32_MAX
    // instead of overflowing.
    element->setLayer(INT32_MAX);
    ASSERT_NE(slider->getThumb(), nullptr);
    EXPECT_EQ(slider->getThumb()->getLayer(), INT32_MAX);
    // Made again on the top layer.
    slider->setup(UIPSlider::sltHorizontal, "thumb", "thumbDown", "fill", "rest", 0, true);
    ASSERT_NE(slider->getThumb(), nullptr);
    EXPECT_EQ(slider->getThumb()->getLayer(), INT32_MAX);
}

// The centre of the 20 px thumb travels from 10 to 190, so position = 10 + value * 180 / 100: a
// value of 25 gives 55. Values outside 0 to 100 are clamped.
TEST_F(SliderTest, ValuesPlaceTheThumb) {
    struct Case {
        int value;
        int position;
    } cases[] = {{0, 10}, {100, 190}, {50, 100}, {25, 55}};
    for (const Case& c : cases) {
        slider->setSliderPercent(c.value);
        EXPECT_EQ(slider->getSliderPercent(), c.value); // read back as set
        EXPECT_EQ(slider->getSliderPosition(), c.position) << c.value;
        EXPECT_EQ(slider->getThumb()->getCenterPosition(), Vec2(float(c.position), 20)) << c.value;
    }
    slider->setSliderPercent(150);
    EXPECT_EQ(slider->getSliderPercent(), 100);
    slider->setSliderPercent(-5);
    EXPECT_EQ(slider->getSliderPercent(), 0);
}

TEST_F(SliderTest, PositionsGiveValues) {
    struct Case {
        int position;
        int value;
        bool changed;
    } cases[] = {{5, 0, false}, {100, 50, true}, {500, 100, true}, {190, 100, false}, {55, 25, true}};
    // The slider is shared, so a result depends on the case before it: 500 is clamped to the end
    // and changes 50 to 100, after which 190 means the same 100 and reports no change.
    for (const Case& c : cases) {
        EXPECT_EQ(slider->setSliderPosition(c.position), c.changed) << c.position;
        EXPECT_EQ(slider->getSliderPercent(), c.value) << c.position;
    }
    // An element no longer than its thumb has no travel: the value stays 0.
    element->setSize({20, 20});
    slider->setSliderPercent(0);
    EXPECT_FALSE(slider->setSliderPosition(15));
    EXPECT_EQ(slider->getSliderPercent(), 0);
}

TEST_F(SliderTest, TrackIsCutAtTheThumb) {
    slider->setSliderPercent(50);
    const Sprite* fill = slider->getFill().sprite;
    const Sprite* rest = slider->getRest().sprite;
    ASSERT_TRUE(fill && rest);
    // The parts meet at the thumb's centre, x = 100, and are centred on the element's height: 10 +
    // (20 - 8) / 2 = 16.
    EXPECT_EQ(fill->getPosition(), Vec2(0, 16));
    EXPECT_EQ(fill->getSize().x, 100);
    EXPECT_FLOAT_EQ(fill->getMaterial()->getTexCoordX2(), 0.5f);
    EXPECT_EQ(rest->getPosition(), Vec2(100, 16));
    EXPECT_EQ(rest->getSize().x, 100);
    EXPECT_FLOAT_EQ(rest->getMaterial()->getTexCoordX1(), 0.5f);
    EXPECT_FLOAT_EQ(Material::get("fill")->getTexCoordX2(), 1.0f); // the shared material is untouched
    EXPECT_EQ(slider->getThumb()->getLayer(), element->getGlobalLayer() + 2);
    EXPECT_EQ(fill->getLayer(), element->getGlobalLayer() + 1);
}

TEST_F(SliderTest, PressDragRelease) {
    struct Step {
        int type;
        Vec2 point, prev;
        bool handled;
        int value;
        const char* thumb;
    } steps[] = {
        {app::ieTouchBegan, {150, 20}, {150, 20}, true, 77, "thumbDown"},
        {app::ieTouchBegan, {150, 20}, {150, 20}, false, 77, "thumbDown"}, // a second press while pressed
        {app::ieTouchMoved, {160, 20}, {150, 20}, true, 83, "thumbDown"},
        {app::ieTouchEnded, {160, 20}, {160, 20}, false, 83, "thumb"}, // left to other handlers
        {app::ieTouchBegan, {150, 60}, {150, 60}, false, 83, "thumb"}, // outside
    };
    // The steps build on one another. Values are cut to whole numbers: x = 150 gives 140 * 100 /
    // 180 = 77.7, so 77, and x = 160 gives 83.3, so 83.
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        EXPECT_EQ(slider->onTouch(input(s.type, s.point, s.prev)), s.handled) << "step " << i;
        EXPECT_EQ(slider->getSliderPercent(), s.value) << "step " << i;
        EXPECT_EQ(slider->getThumb()->getMaterial()->getName(), std::string(s.thumb)) << "step " << i;
    }
    std::vector<std::pair<int, int>> seen;
    for (const test::SeenEvent& e : listener.events)
        seen.emplace_back(e.code, e.value);
    // The jump to 77 on the press sends no value event: the press is code 1, the drag is code 3
    // with the new value and the release is code 2. The second press and the one outside send
    // nothing.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {3, 83}, {2, 0}}));
    EXPECT_EQ(UIElement::getCapturedInputElem(), nullptr);
}

TEST_F(SliderTest, DisablingWhilePressed) {
    slider->onTouch(input(app::ieTouchBegan, {100, 20}));
    EXPECT_EQ(UIElement::getCapturedInputElem(), element);
    // Disabling ends the press as a release would: the thumb's look goes back, the capture is
    // dropped and the same code 2 is sent, so a listener sees the press end.
    element->setDisabled(true, false);
    EXPECT_FALSE(slider->isTouched());
    EXPECT_EQ(slider->getThumb()->getMaterial()->getName(), std::string("thumb"));
    EXPECT_EQ(UIElement::getCapturedInputElem(), nullptr);
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1], (test::SeenEvent{"slider", 7, 2, 0}));
}

// A bad type rejects the whole setup, but a negative step is reported and the rest of the setup
// still takes effect, which is why the slider is vertical afterwards.
TEST_F(SliderTest, BadTypesAndSteps) {
    test::AssertCapture asserts;
    slider->setup(2, "thumb", nullptr, nullptr, nullptr, 0, false);
    EXPECT_TRUE(asserts.has("sliderType < numSliderTypes"));
    EXPECT_NE(slider->getFill().sprite, nullptr); // the setup was ignored
    slider->setup(UIPSlider::sltVertical, "thumb", nullptr, nullptr, nullptr, -1, false);
    EXPECT_TRUE(asserts.has("step >= 0"));
    EXPECT_EQ(slider->getSliderType(), UIPSlider::sltVertical);
    element->setSize({20, 200});
    slider->setSliderPercent(50);
    // Upright, the thumb's centre runs between 20 and 200 on the 200 px element at y = 10, so 50
    // puts it at 110.
    EXPECT_EQ(slider->getThumb()->getCenterPosition(), Vec2(10, 110));
}

} // namespace uipslider_test
