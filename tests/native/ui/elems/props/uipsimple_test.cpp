/*
 * Checks how the touch wall, the clip rectangle and the screen-resizing property act on their
 * UIElement, using the tree and renderer of test::UITree. Touches enter through the root or go
 * straight to a wall, clip ranges are read back from the renderer, and sizes are read after the
 * viewport changes. The cases of a table share one root, so a case removes its elements before the
 * next starts. In these tests UIElement::remove ends a property's effect at once, while the
 * element can still be read until UIElement::flushRemoved.
 */
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/props/uipsimple.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"

namespace uipsimple_test {

using math::Vec2;
using test::input;

using SimplePropTest = test::UITree;

// Counts the input that reaches its element.
struct Counter : UIProp {
    static constexpr int kType = 12;
    explicit Counter(UIElement* owner) : UIProp(owner) {}
    int getType() const override { return kType; }
    // The comma operator counts the touch and then returns false, so this property never claims
    // one; a handled result in the test below comes from the wall.
    bool onTouch(const app::InputEvent&) override { return ++*count, false; }
    void releaseResources() override {}
    int* count = nullptr;
};

TEST_F(SimplePropTest, TouchWallSwallowsTouchesOnItsElement) {
    struct Case {
        const char* name;
        bool disabled;
        int type;
        Vec2 point;
        bool handled;
        int belowTouches;
    } cases[] = {
        {"tap inside is swallowed", false, app::ieTouchBegan, {20, 20}, true, 0},
        {"a move inside too", false, app::ieTouchMoved, {20, 20}, true, 0},
        {"outside passes", false, app::ieTouchBegan, {50, 50}, false, 1},
        {"a disabled wall lets it through", true, app::ieTouchBegan, {20, 20}, false, 1},
    };
    // The panel covers (10,10) to (30,30) above the larger element, so (20,20) hits both while
    // (50,50) hits just the lower one.
    for (const Case& c : cases) {
        UIElement* below = child(root, "below", {0, 0}, {64, 64}, 0);
        UIElement* panel = child(root, "panel", {10, 10}, {20, 20}, 1);
        int belowTouches = 0;
        below->obtainProp<Counter>()->count = &belowTouches;
        panel->touchWall()->setDisabled(c.disabled);
        EXPECT_EQ(root->handleInput(input(c.type, c.point)), c.handled) << c.name;
        EXPECT_EQ(belowTouches, c.belowTouches) << c.name;
        UIElement::remove(below);
        UIElement::remove(panel);
    }
}

TEST_F(SimplePropTest, TouchWallOnAWorldElement) {
    render->setViewport(960, 640);
    render->getCamera()->setPosition({500, 300});
    UIElement* world = UIElement::create("world", false);
    world->setSize({50, 50});
    world->setPosition({100, 100}, true);
    root->addChild(world);
    world->setInputScale({2, 2}, false);
    const math::TRect r = inputRectOf(world);
    // The scale of 2 gives the 50 x 50 element a 100 x 100 input area: x from 180 to 280 and y
    // from 220 to 320 on the screen.
    EXPECT_EQ(Vec2(r.x, r.y), Vec2(180, 220));
    EXPECT_EQ(Vec2(r.x + r.w, r.y + r.h), Vec2(280, 320));
    UIPTouchWall* wall = world->touchWall();
    // The left top corner belongs to the area and the right edge does not: (180,220) is taken,
    // while x = 280 is already outside although y = 250 is in range.
    EXPECT_TRUE(wall->onTouch(input(app::ieTouchEnded, {180, 220})));
    EXPECT_FALSE(wall->onTouch(input(app::ieTouchEnded, {280, 250})));
    app::InputEvent none = input(app::ieTouchBegan, {200, 250});
    none.numTouches = 0;
    EXPECT_FALSE(wall->onTouch(none));
}

TEST_F(SimplePropTest, ClipRectFollowsItsElement) {
    UIElement* e = child(root, "clip", {4, 6}, {20, 10}, 10);
    UIPClipRect* clip = e->clipRect();
    // The argument is a span of layers above the element's own: layer 10 with 3 gives the range 10
    // to 13, and after setLayer(2) it is 2 to 5.
    clip->setup(3);
    ASSERT_EQ(render->getNumClipRects(), 1u);
    ClipRect r = render->getClipRect(0);
    EXPECT_EQ(r.fromLayer, 10);
    EXPECT_EQ(r.toLayer, 13);
    EXPECT_EQ(Vec2(r.rect.x, r.rect.y), Vec2(4, 6));
    EXPECT_EQ(Vec2(r.rect.w, r.rect.h), Vec2(20, 10));
    EXPECT_TRUE(r.inScreenSpace);
    e->setPosition({8, 9}, true);
    e->setLayer(2);
    // A move or a new layer updates the registered rectangle in place; a count of 2 would mean a
    // stale one was left behind.
    ASSERT_EQ(render->getNumClipRects(), 1u);
    r = render->getClipRect(0);
    EXPECT_EQ(Vec2(r.rect.x, r.rect.y), Vec2(8, 9));
    EXPECT_EQ(r.fromLayer, 2);
    EXPECT_EQ(r.toLayer, 5);
    UIElement::remove(e);
    EXPECT_EQ(render->getNumClipRects(), 0u);
}

// Layers a script sets may be any int: the sums over the parents and the clipped ranges of a clip
// rectangle and a scroller stop at the ends of int instead of overflowing.
TEST_F(SimplePropTest, LayersAtTheEndsOfIntSaturate) {
    const struct Case {
        const char* name;
        int parent, own;
        uint32_t clip;
        int from, to;
    } cases[] = {
        {"a clipped range above the top", 0, INT32_MAX, 133, INT32_MAX, INT32_MAX},
        {"parent and child above the top", INT32_MAX, 5, 3, INT32_MAX, INT32_MAX},
        {"parent and child below the bottom", INT32_MIN, -5, 3, INT32_MIN, INT32_MIN + 3},
        {"in range", 100, 20, 3, 120, 123},
    };
    // The layer sum is clamped before the clip span is added: INT32_MIN and -5 give INT32_MIN, and
    // a span of 3 then ends at INT32_MIN + 3.
    for (const Case& c : cases) {
        UIElement* parent = child(root, "parent", {0, 0}, {40, 40}, c.parent);
        UIElement* e = child(parent, "clip", {0, 0}, {20, 10}, c.own);
        EXPECT_EQ(e->getGlobalLayer(), c.from) << c.name;
        e->clipRect()->setup(c.clip);
        UIElement* list = child(parent, "list", {0, 20}, {20, 10}, c.own);
        UIPScroller* scroller = list->scroller();
        scroller->setup(UIPScroller::stVert, c.clip);
        scroller->setNeedClipRect(true);
        ASSERT_EQ(render->getNumClipRects(), 2u) << c.name;
        for (uint32_t i = 0; i < 2; ++i) {
            const ClipRect r = render->getClipRect(i);
            EXPECT_EQ(r.fromLayer, c.from) << c.name << " " << i;
            EXPECT_EQ(r.toLayer, c.to) << c.name << " " << i;
        }
        UIElement::remove(parent);
        UIElement::flushRemoved();
    }
}

// fmScaleByWidth keeps the proportions: 1280 / 100 = 12.8, so a height of 40 becomes 512. A width
// of 0 offers no ratio and leaves the size alone, as does numFillMethods, which selects no
// resizing.
TEST_F(SimplePropTest, ScreenResizableFollowsTheScreen) {
    struct Case {
        const char* name;
        int method;
        Vec2 size, expected;
    } cases[] = {
        {"both", UIPScreenResizable::fmBoth, {100, 40}, {1280, 720}},
        {"width", UIPScreenResizable::fmWidth, {100, 40}, {1280, 40}},
        {"height", UIPScreenResizable::fmHeight, {100, 40}, {100, 720}},
        {"scaled by width", UIPScreenResizable::fmScaleByWidth, {100, 40}, {1280, 512}},
        {"scaled by width from no width keeps the size",
         UIPScreenResizable::fmScaleByWidth,
         {0, 40},
         {0, 40}},
        {"not at all", UIPScreenResizable::numFillMethods, {100, 40}, {100, 40}},
    };
    for (const Case& c : cases) {
        render->setViewport(64, 64);
        UIElement* e = child(root, "e", {0, 0}, c.size);
        // With false the method is just recorded; the size changes when the viewport next does.
        e->screenResizable()->setFillMethod(c.method, false);
        EXPECT_EQ(e->getSize(), c.size) << c.name;
        render->setViewport(1280, 720);
        EXPECT_EQ(e->getSize(), c.expected) << c.name;
        UIElement::remove(e);
        render->setViewport(64, 64); // a removed element no longer follows
        EXPECT_EQ(e->getSize(), c.expected) << c.name;
        UIElement::flushRemoved();
    }
    UIElement* e = child(root, "now", {0, 0}, {10, 10});
    int calls = 0;
    // Set before setFillMethod, because with true that call resizes at once, to the 64 x 64 left
    // by the last case, and reports it.
    e->screenResizable()->setOnResized([&](UIElement* element) { calls += element == e; });
    e->screenResizable()->setFillMethod(UIPScreenResizable::fmBoth, true);
    EXPECT_EQ(e->getSize(), Vec2(64, 64));
    EXPECT_EQ(calls, 1);
}

} // namespace uipsimple_test
