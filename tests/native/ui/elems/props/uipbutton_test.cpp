/*
 * Drives a button with touch, mouse and drag input and checks its state, its events, its click
 * sound and its look. The fixture puts one button under the root, records events with a listener
 * on the root, and sends sounds to a global list through a plain function. Most input enters
 * through root->handleInput(), so it passes through the element tree before it reaches the button,
 * and the events come back to the root's listener. Other tests cover state records, the blinking
 * highlight, removal in the middle of a click, and the touch rectangle.
 */
#include "native/graphics/2d/sprite.h"
#include "native/ui/elems/props/uipbutton.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <string>
#include <vector>

namespace uipbutton_test {

using math::Vec2;
using test::input;
using test::rgba;

// Global because recordSound() is a plain function and has no fixture to write to. It outlives a
// test, so SetUp() and each touch sequence clear it.
std::vector<std::string> gSounds;

void recordSound(const char* name) {
    gSounds.push_back(name);
}

// A button of 20 x 20 at (10, 10) under the test root, listened to by a recorder on the root.
class ButtonTest : public test::UITree {
protected:
    // The base builds the tree and scene used below, so it runs first. Both state records use
    // offset 0 and scale 1, so a press does not move or resize the button during the touch
    // sequences.
    void SetUp() override {
        test::UITree::SetUp();
        gSounds.clear();
        UIPButton::setSoundPlayer(&recordSound);
        scene.fill("normal", rgba(255, 0, 0), 8, 8);
        scene.fill("pressed", rgba(0, 255, 0), 8, 8);
        element = child(root, "button", {10, 10}, {20, 20});
        button = element->button();
        button->setStateInfo(UIPButton::stNormal, "normal", {0, 0}, {1, 1}, 0xFFFFFFFF);
        button->setStateInfo(UIPButton::stPressed, "pressed", {0, 0}, {1, 1}, 0xFFFFFFFF);
        root->addListener(&listener);
    }
    // The listener is a member of this fixture, so it leaves the root while both still exist. The
    // sound player is set on the class, not on one button, and would otherwise stay set after the
    // test.
    void TearDown() override {
        root->removeListener(&listener);
        UIPButton::setSoundPlayer(nullptr);
        test::UITree::TearDown();
    }

    UIElement* element = nullptr;
    UIPButton* button = nullptr;
    test::EventRecorder listener;
};

// What a step does: send its input, move the element 21 to the right, or disable it. The last two
// leave the step's type, points and handled flag unused.
enum Action { kInput, kScrollBy21, kDisable };

// One action and the state the button must have right after it. prev is the pointer's previous
// position, which a drag needs to report its movement.
struct Step {
    int type;
    Vec2 point, prev;
    bool handled;
    int state; // after the step
    Action action = kInput;
};

// A sequence of steps with the events and the number of sounds expected over the whole of it.
// Events are compared in order, but not matched to single steps.
struct Case {
    const char* name;
    int mode;
    bool drag;
    std::vector<Step> steps;
    std::vector<std::pair<int, int>> events; // (code, value)
    int sounds;
};

constexpr Vec2 in{15, 15};
constexpr Vec2 out{50, 50};
// The movement (2, 2) as one event value, with 16 bits for each coordinate: 2 * 65536 + 2 =
// 131074.
constexpr int kPacked22 = (2 << 16) | 2;

// Code 2 comes with a touch or pointer entering, 6 with it leaving, and 1 is the click. A release
// outside is not handled and adds no event. In the scroll case the touch at x 36 lies inside the
// moved button, which now spans 31 to 51, yet the touch is dropped because the element itself
// moved. In the drag case the start, code 3, follows two move events, and the end, code 5, takes
// the place of the click.
TEST_F(ButtonTest, TouchSequences) {
    const Case cases[] = {
        {"tap inside",
         0,
         false,
         {{app::ieTouchBegan, in, in, true, 1}, {app::ieTouchEnded, in, in, true, 0}},
         {{2, 0}, {6, 0}, {1, 0}},
         1},
        {"out and back, released outside",
         0,
         false,
         {{app::ieTouchBegan, in, in, true, 1},
          {app::ieTouchMoved, out, in, true, 0},
          {app::ieTouchMoved, in, out, true, 1},
          {app::ieTouchEnded, out, in, false, 0}},
         {{2, 0}, {6, 0}, {2, 0}},
         0},
        {"list scrolled by 21 drops the touch",
         0,
         false,
         {{app::ieTouchBegan, in, in, true, 1},
          {0, {}, {}, false, 1, kScrollBy21},
          {app::ieTouchMoved, {36, 15}, in, true, 0},
          {app::ieTouchEnded, {36, 15}, {36, 15}, false, 0}},
         {{2, 0}, {6, 0}},
         0},
        {"check box checks",
         1,
         false,
         {{app::ieTouchBegan, in, in, true, 1}, {app::ieTouchEnded, in, in, true, 3}},
         {{2, 0}, {6, 0}, {7, 0}, {1, 0}},
         1},
        {"drag reports moves, then the start, then the end, no click",
         0,
         true,
         {{app::ieTouchBegan, in, in, true, 1},
          {app::ieTouchMoved, {17, 17}, {15, 15}, true, 1},
          {app::ieTouchMoved, {19, 19}, {17, 17}, true, 1},
          {app::ieTouchMoved, {21, 21}, {19, 19}, true, 1},
          {app::ieTouchEnded, {21, 21}, {21, 21}, true, 0}},
         {{2, 0}, {4, kPacked22}, {4, kPacked22}, {3, 0}, {4, kPacked22}, {6, 0}, {5, 0}},
         0},
        {"mouse enters, presses, releases, leaves",
         0,
         false,
         {{app::iePointerMoved, in, in, true, 1},
          {app::iePointerMoved, {16, 16}, in, true, 1},
          {app::ieTouchBegan, in, in, true, 0},
          {app::ieTouchEnded, in, in, true, 1},
          {app::iePointerHover, out, in, false, 0}},
         {{2, 1}, {6, 2}, {2, 2}, {1, 0}, {6, 1}},
         1},
        {"disabled while touched",
         0,
         false,
         {{app::ieTouchBegan, in, in, true, 1},
          {0, {}, {}, false, 2, kDisable},
          {app::ieTouchEnded, in, in, false, 2}},
         {{2, 0}, {6, 0}},
         0},
        {"touch that began outside is not followed",
         0,
         false,
         {{app::ieTouchBegan, out, out, false, 0}, {app::ieTouchEnded, in, in, false, 0}},
         {},
         0},
    };
    for (const Case& c : cases) {
        // Cleared before the button is reset, so the reset itself must report nothing. After the
        // check box case, for example, setChecked(false) must not add an event to the drag case
        // that follows.
        listener.events.clear();
        gSounds.clear();
        element->setDisabled(false, false);
        element->setPosition({10, 10}, true);
        button->setMode(c.mode);
        button->setChecked(false);
        button->setState(0);
        button->setDragEnabled(c.drag);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.action == kScrollBy21) {
                // From x 10 to 31 without any input, as when a list scrolls under a resting
                // finger. The state stays 1 until the next move arrives.
                element->setPosition({31, 10}, true);
            } else if (s.action == kDisable) {
                element->setDisabled(true, false);
            } else {
                EXPECT_EQ(root->handleInput(input(s.type, s.point, s.prev)), s.handled)
                    << c.name << " step " << i;
            }
            EXPECT_EQ(button->getState(), s.state) << c.name << " step " << i;
        }
        // Type and path are checked for each event, so the comparison below needs just code and
        // value.
        std::vector<std::pair<int, int>> seen;
        for (const test::SeenEvent& e : listener.events) {
            EXPECT_EQ(e.type, UIProp::kButton) << c.name;
            EXPECT_EQ(e.path, "button") << c.name;
            seen.emplace_back(e.code, e.value);
        }
        EXPECT_EQ(seen, c.events) << c.name;
        EXPECT_EQ(int(gSounds.size()), c.sounds) << c.name;
        if (c.sounds) {
            EXPECT_EQ(gSounds[0], "click") << c.name;
        }
        // However the sequence ends, by release, drop or disabling, no touch may stay behind for
        // the next one.
        EXPECT_FALSE(button->isTouched()) << c.name;
    }
}

// A click flips the check: 7 reports checked with state 3, 8 reports unchecked with state 0. The
// change is reported before the click, so a click listener already reads the new value.
TEST_F(ButtonTest, CheckBoxTogglesOnEveryClick) {
    button->setMode(UIPButton::bmCheckBox);
    const struct {
        bool checked;
        int state;
        int code;
    } clicks[] = {{true, 3, 7}, {false, 0, 8}, {true, 3, 7}};
    for (const auto& k : clicks) {
        listener.events.clear();
        root->handleInput(input(app::ieTouchBegan, in));
        root->handleInput(input(app::ieTouchEnded, in));
        EXPECT_EQ(button->getChecked(), k.checked);
        EXPECT_EQ(button->getState(), k.state);
        // Enter, leave, check change and click. An assertion that stops the test, because the
        // indexes below rely on the size.
        ASSERT_EQ(listener.events.size(), 4u);
        EXPECT_EQ(listener.events[2].code, k.code); // before the click
        EXPECT_EQ(listener.events[3].code, 1);
    }
    test::AssertCapture asserts;
    // Modes are 0 and 1. A mode out of range is reported and the old one stays.
    button->setMode(2);
    EXPECT_TRUE(asserts.has("mode < numModes"));
    EXPECT_EQ(button->getMode(), UIPButton::bmCheckBox);
}

// A record holds a material, an offset, a scale and a colour, applied to the element's base place
// and size. From (10, 10) and 20 x 20, offset (2, 3) and scale (2, 1) give (12, 13) and 40 x 20.
TEST_F(ButtonTest, StatesShowTheirRecords) {
    Sprite* sprite = button->getImageSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getSize(), Vec2(20, 20)); // stretched over the element
    EXPECT_EQ(sprite->getMaterial()->getName(), std::string("normal"));
    button->applyStateInfo(UIPButton::stPressed, Material::get("pressed"), {2, 3}, {2, 1}, 0x80FF0000);
    button->setState(UIPButton::stPressed);
    EXPECT_EQ(element->getPosition(), Vec2(12, 13));
    EXPECT_EQ(element->getSize(), Vec2(40, 20));
    EXPECT_EQ(sprite->getMaterial()->getName(), std::string("pressed"));
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 1.0f); // the element's alpha replaces the colour's
    EXPECT_FLOAT_EQ(sprite->getColorG(), 0.0f);
    // Changing the record of the state on show applies it once, whether or not it changes.
    button->applyStateInfo(UIPButton::stPressed, Material::get("pressed"), {2, 3}, {2, 1}, 0xFFFFFFFF);
    // The offset counts from the base and not from the place on show; otherwise the second call
    // would end at (14, 16).
    EXPECT_EQ(element->getPosition(), Vec2(12, 13));
    EXPECT_EQ(element->getSize(), Vec2(40, 20));
    button->applyStateInfo(UIPButton::stPressed, Material::get("pressed"), {4, 0}, {1, 1}, 0xFFFFFFFF);
    EXPECT_EQ(element->getPosition(), Vec2(14, 10));
    EXPECT_EQ(element->getSize(), Vec2(20, 20));
    button->setState(UIPButton::stNormal);
    // Leaving the state takes its offset back, so the element returns to its base position.
    EXPECT_EQ(element->getPosition(), Vec2(10, 10));

    test::AssertCapture asserts;
    // States run from 0 to 3. Asking for 4 is reported and the current state stays.
    button->setState(4);
    EXPECT_TRUE(asserts.has("state < numStates"));
    EXPECT_EQ(button->getState(), UIPButton::stNormal);
}

TEST_F(ButtonTest, UnknownMaterialIsLoggedWithThePath) {
    test::LogCapture log;
    Sprite* sprite = button->getImageSprite();
    // The message names the element by its full path from the screen, while recorded events give
    // the path below the root, "button". A null name is logged as 'null'.
    button->setStateInfo(UIPButton::stNormal, "nothing", {0, 0}, {1, 1}, 0xFFFFFFFF);
    EXPECT_TRUE(log.contains("Fail to set button state info of UI element at path 'screen.button', material "
                             "with name 'nothing' not found!"));
    EXPECT_EQ(sprite->getMaterial()->getName(), std::string("normal")); // the image stays
    button->setStateInfo(UIPButton::stNormal, nullptr, {0, 0}, {1, 1}, 0xFFFFFFFF);
    EXPECT_TRUE(log.contains("material with name 'null' not found!"));
}

// A script may put the button on the top layer: its highlight above the element stays on it.
TEST_F(ButtonTest, AHighlightOfAnElementOnTheTopLayerStaysThere) {
    UIElement* e = child(root, "top", {0, 40}, {10, 10});
    UIPButton* b = e->button();
    b->withAddImage(true);
    b->setStateInfo(UIPButton::stNormal, "normal", {0, 0}, {1, 1}, 0xFFFFFFFF);
    b->setState(UIPButton::stNormal, true);
    ASSERT_NE(b->getHighlightSprite(), nullptr);
    // No int lies above INT32_MAX, so a highlight one layer higher would overflow. It has to share
    // the element's layer, both when the layer changes later and when the highlight is made there.
    e->setLayer(INT32_MAX);
    EXPECT_EQ(b->getHighlightSprite()->getLayer(), INT32_MAX);
    // Made on the top layer.
    UIElement* top = child(root, "made on top", {0, 60}, {10, 10}, INT32_MAX);
    UIPButton* made = top->button();
    made->withAddImage(true);
    made->setStateInfo(UIPButton::stNormal, "normal", {0, 0}, {1, 1}, 0xFFFFFFFF);
    made->setState(UIPButton::stNormal, true);
    ASSERT_NE(made->getHighlightSprite(), nullptr);
    EXPECT_EQ(made->getHighlightSprite()->getLayer(), INT32_MAX);
}

TEST_F(ButtonTest, BlinkFadesTheHighlightInAndOut) {
    UIElement* e = child(root, "blinker", {0, 40}, {10, 10});
    UIPButton* b = e->button();
    b->withAddImage(true);
    b->setStateInfo(UIPButton::stNormal, "normal", {0, 0}, {1, 1}, 0xFFFFFFFF);
    b->setState(UIPButton::stNormal, true);
    Sprite* highlight = b->getHighlightSprite();
    ASSERT_NE(highlight, nullptr);
    EXPECT_TRUE(highlight->hasFlag(sfAdditive));
    EXPECT_FALSE(highlight->isVisible());
    b->setBlinkInterpolate(UIPButton::LINEAR);
    b->startBlink(0.5f, 0.5f, 2);
    const struct {
        float dt;
        bool visible;
        float alpha;
        bool blinking;
    } steps[] = {
        {0.25f, true, 0.5f, true},   // half way in
        {0.25f, true, 1.0f, true},   // in
        {0.125f, true, 0.75f, true}, // fading out
        {0.375f, true, 0.0f, true},  // out: alpha 0
        {0.25f, true, 0.5f, true},   // second cycle
        {0.25f, true, 1.0f, true},   {0.25f, true, 0.5f, true},
        {0.25f, true, 0.0f, false}, // two cycles in 2 seconds, ends at 0
        {0.25f, true, 0.0f, false}, // nothing more
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        root->update(steps[i].dt);
        EXPECT_EQ(highlight->isVisible(), steps[i].visible) << "step " << i;
        EXPECT_NEAR(highlight->getAlpha(), steps[i].alpha, 1e-4) << "step " << i;
        EXPECT_EQ(b->isBlinking(), steps[i].blinking) << "step " << i;
    }
    b->startBlink(0.1f, 0.1f, 0); // until stopped
    // 5 seconds, or 25 cycles of 0.2 s: a count of 0 sets no end.
    for (int i = 0; i < 50; ++i)
        root->update(0.1f);
    EXPECT_TRUE(b->isBlinking());
    b->stopBlink();
    EXPECT_FALSE(b->isBlinking());
    EXPECT_FALSE(highlight->isVisible());
}

// The listener removes the element while the button is still handling the release. The button must
// let go of its owner and sprite and touch neither afterwards, yet the input still counts as
// handled.
TEST_F(ButtonTest, RemovedByItsListenerStopsAtOnce) {
    listener.onClick = [](UIElement* source) { UIElement::remove(source); };
    EXPECT_TRUE(root->handleInput(input(app::ieTouchBegan, in)));
    EXPECT_TRUE(root->handleInput(input(app::ieTouchEnded, in)));
    EXPECT_TRUE(element->isRemoved());
    EXPECT_EQ(button->getOwner(), nullptr);
    EXPECT_EQ(button->getImageSprite(), nullptr);
    EXPECT_FALSE(root->handleInput(input(app::ieTouchBegan, in))); // gone from the tree
}

// The element covers 10 to 30 on both axes. A margin of 5 widens that to 5 to 35, so 8 hits and 4
// misses; -5 narrows it to 15 to 25, so 12 misses; -20 leaves a negative size that nothing hits.
// Moving the camera 10 to the right shifts a world element to 0 to 20 on screen, and an input
// scale of 2 stretches it to 20 to 60.
TEST_F(ButtonTest, HitRectangleGrowsByTheMarginAndFollowsTheCamera) {
    struct Case {
        const char* name;
        bool screenSpace;
        Vec2 space, inputScale, camera;
        Vec2 point;
        bool inside;
    } cases[] = {
        {"margin reaches outside", true, {5, 5}, {1, 1}, {32, 32}, {8, 8}, true},
        {"beyond the margin", true, {5, 5}, {1, 1}, {32, 32}, {4, 4}, false},
        {"negative margin shrinks", true, {-5, -5}, {1, 1}, {32, 32}, {12, 12}, false},
        {"a margin that leaves nothing", true, {-20, -20}, {1, 1}, {32, 32}, {20, 20}, false},
        {"world element moved by the camera", false, {0, 0}, {1, 1}, {42, 32}, {5, 15}, true},
        {"world element scaled by the input scale", false, {0, 0}, {2, 2}, {32, 32}, {55, 55}, true},
    };
    for (const Case& c : cases) {
        UIElement* e = UIElement::create("hit", c.screenSpace);
        e->setSize({20, 20});
        e->setPosition({10, 10}, true);
        root->addChild(e);
        e->setInputScale(c.inputScale, false);
        render->getCamera()->setPosition(c.camera);
        UIPButton* b = e->button();
        b->setAdditionalSpace(c.space);
        // Called on the button directly, so the result depends on its own rectangle and not on the
        // way through the tree.
        EXPECT_EQ(b->onTouch(input(app::ieTouchBegan, c.point)), c.inside) << c.name;
        UIElement::remove(e);
    }
    render->getCamera()->setPosition({32, 32});
}

} // namespace uipbutton_test
