/*
 * Checks a scroller that moves a container of content behind its element's view. make() builds one
 * and sizes its content, and a listener on the root records its events. Scrolling by request,
 * percent, drag, fling or wheel ends in a position kept between 0 and content minus view, and the
 * container is placed at the negative of it. Further tests cover measuring and arranging children,
 * views or content without a size, a container removed by others, drags cut short, and the clip
 * rectangle that also limits the buttons inside.
 */
#include "native/graphics/render.h"
#include "native/ui/elems/props/uipbutton.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/support/assert_capture.h"

namespace uipscroller_test {

using math::Vec2;
using test::input;
using test::rgba;

// A scroller at (0, 0) under the test root, its events recorded by a listener on the root.
class ScrollerTest : public test::UITree {
protected:
    // The base makes the root, so it runs before the listener is added; TearDown() goes the other
    // way round.
    void SetUp() override {
        test::UITree::SetUp();
        root->addListener(&listener);
    }
    void TearDown() override {
        root->removeListener(&listener);
        test::UITree::TearDown();
    }
    // setup() makes the container, so the content size can be set only after it. The element is
    // kept in the fixture, which lets a test remove it before it makes the next one. The 2 is the
    // number of layers above the element that the clip rectangle reaches.
    UIPScroller* make(int type, Vec2 view, Vec2 content) {
        element = child(root, "list", {0, 0}, view);
        UIPScroller* s = element->scroller();
        s->setup(type, 2);
        s->getContainer()->setSize(content);
        return s;
    }
    // The listener on the root hears other kinds of property too, so just the scroller's events
    // are kept, as pairs of code and value.
    std::vector<std::pair<int, int>> events() const {
        std::vector<std::pair<int, int>> seen;
        for (const test::SeenEvent& e : listener.events)
            if (e.type == UIProp::kScroller) seen.emplace_back(e.code, e.value);
        return seen;
    }

    UIElement* element = nullptr;
    test::EventRecorder listener;
};

using Events = std::vector<std::pair<int, int>>;

// Code 3 reports a position that changed, with the percent reached, and code 4 the part of the
// request that was cut off. With a view of 100 and content of 300 the range is 200, so a request
// for 250 stops at 200 and reports 100 percent and an overshoot of 50. Where the position stays at
// 0, code 3 is missing. For both axes the overshoot (3, -2) is packed with x in the high 16 bits
// and y below, where -2 is 0xFFFE.
TEST_F(ScrollerTest, ScrollPositionStaysInRange) {
    struct Case {
        const char* name;
        int type;
        Vec2 view, content;
        Vec2 request;
        Vec2 position;
        Events events;
    } cases[] = {
        {"beyond the end",
         UIPScroller::stVert,
         {100, 100},
         {100, 300},
         {0, 250},
         {0, 200},
         {{3, 100}, {4, 50}}},
        {"inside the range", UIPScroller::stVert, {100, 100}, {100, 300}, {0, 100}, {0, 100}, {{3, 50}}},
        {"before the start", UIPScroller::stHorz, {100, 100}, {300, 100}, {-30, 0}, {0, 0}, {{4, -30}}},
        {"content no larger than the view",
         UIPScroller::stVert,
         {100, 100},
         {100, 80},
         {0, 40},
         {0, 0},
         {{4, 40}}},
        {"both axes: overshoot packed",
         UIPScroller::stBoth,
         {100, 100},
         {103, 100},
         {6, -2},
         {3, 0},
         {{3, 0}, {4, (3 << 16) | 0xFFFE}}},
        // Without a size there is nothing to scroll: nothing moves.
        {"zero-size view", UIPScroller::stVert, {100, 0}, {100, 300}, {0, 50}, {0, 0}, {{4, 50}}},
        {"zero-size content", UIPScroller::stHorz, {100, 100}, {0, 0}, {50, 0}, {0, 0}, {{4, 50}}},
    };
    for (const Case& c : cases) {
        UIPScroller* s = make(c.type, c.view, c.content);
        listener.events.clear();
        s->setScrollPosition(c.request);
        EXPECT_EQ(s->getScrollPosition(), c.position) << c.name;
        // Scrolling forward moves the content back, hence the minus sign.
        EXPECT_EQ(s->getContainer()->getPosition(), -c.position) << c.name;
        EXPECT_EQ(events(), c.events) << c.name;
        UIElement::remove(element);
    }
}

// Percent refers to the range and not to the content: 100 of 300 - 100 = 200 is 50, and 25 percent
// is position 50. A value above 100 stops at the end.
TEST_F(ScrollerTest, Percent) {
    UIPScroller* s = make(UIPScroller::stVert, {100, 100}, {100, 300});
    s->setScrollPosition({0, 100});
    EXPECT_EQ(s->getScrollPercent(), 50);
    s->setScrollPercent(25);
    EXPECT_EQ(s->getScrollPosition(), Vec2(0, 50));
    s->setScrollPercent(400);
    EXPECT_EQ(s->getScrollPosition(), Vec2(0, 200));
    EXPECT_EQ(s->getScrollPercent(), 100);
    UIElement* other = child(root, "other", {0, 0}, {10, 10});
    test::AssertCapture asserts;
    // Without a container there is nothing to measure, so the call is reported and gives 0.
    EXPECT_EQ(other->scroller()->getScrollPercent(), 0); // before setup
    EXPECT_TRUE(asserts.has("mContainer"));
}

TEST_F(ScrollerTest, FlushMeasuresAndArrangeLaysOut) {
    UIPScroller* s = make(UIPScroller::stHorz, {100, 40}, {0, 0});
    UIElement* a = UIElement::create("a", true);
    a->setSize({50, 10});
    UIElement* b = UIElement::create("b", true);
    b->setSize({30, 10});
    s->add(a);
    s->add(b);
    // The gap of 10 goes between the children and not after the last: 50 + 10 + 30 = 90.
    s->flushAndArrange({10, 0}, false);
    EXPECT_EQ(a->getGlobalPositionLT().x, 0);
    EXPECT_EQ(b->getGlobalPositionLT().x, 60);
    EXPECT_EQ(a->getGlobalPositionCenter().y, 20); // centred on the view's middle
    EXPECT_EQ(s->getContainer()->getSize(), Vec2(90, 40));
    // The flag reverses the order: b comes first at 0, and a follows at 30 + 10 = 40.
    s->flushAndArrange({10, 0}, true);
    EXPECT_EQ(b->getGlobalPositionLT().x, 0);
    EXPECT_EQ(a->getGlobalPositionLT().x, 40);

    a->setAnchor(0, 0);
    a->setPosition({-10, 0}, true);
    b->setAnchor(0, 0);
    b->setPosition({70, 0}, true);
    s->flush();
    EXPECT_EQ(s->getContainer()->getSize().x, 80);

    test::AssertCapture asserts;
    // An element may be added only while it is not in the container, and removed only while it is.
    // Both calls here break that rule and are reported.
    s->add(a); // already there
    EXPECT_TRUE(asserts.has("e && mContainer && e->getParent() != mContainer"));
    s->remove(root);
    EXPECT_TRUE(asserts.has("e && mContainer && e->getParent() == mContainer"));
    s->removeAll(true);
    EXPECT_EQ(s->getFirstChild(), nullptr);
}

// Follows one scroller through a drag, the fling after it and the mouse wheel. The content of 1000
// leaves a range of 900, far more than the fling covers, so the fling dies down by itself and is
// not stopped by the end.
TEST_F(ScrollerTest, DragFlingAndWheel) {
    UIPScroller* s = make(UIPScroller::stVert, {100, 100}, {100, 1000});
    EXPECT_TRUE(root->handleInput(input(app::ieTouchBegan, {50, 50})));
    EXPECT_TRUE(s->isTouched());
    EXPECT_EQ(UIElement::getCapturedInputElem(), element);
    EXPECT_TRUE(root->handleInput(input(app::ieTouchMoved, {50, 40}, {50, 50})));
    // The finger moves up by 10 and the content follows it, which raises the scroll position by
    // 10.
    EXPECT_EQ(s->getScrollPosition(), Vec2(0, 10));
    EXPECT_TRUE(root->handleInput(input(app::ieTouchEnded, {50, 40}, {50, 40})));
    EXPECT_EQ(UIElement::getCapturedInputElem(), nullptr);
    // Drag start, scrolled and drag end. The value 1 is the percent, 10 of 900, in whole numbers.
    EXPECT_EQ(events(), (Events{{1, 0}, {3, 1}, {2, 0}}));
    // The fling starts with the last movement of the drag, 10, and loses 5 percent with each
    // update: 10 * 0.95 = 9.5, then 9.5 * 0.95 = 9.025.
    const float steps[] = {10.0f, 9.5f, 9.025f};
    float expected = 10.0f;
    for (float step : steps) {
        root->update(1.0f / 30.0f);
        expected += step;
        EXPECT_NEAR(s->getScrollPosition().y, expected, 1e-3);
    }
    // 10 * 0.95^n falls below 1 after about 45 updates, so 200 are more than enough for the fling
    // to end.
    for (int i = 0; i < 200; ++i)
        root->update(1.0f / 30.0f);
    EXPECT_LT(std::sqrt(s->getVelocity().x * s->getVelocity().x + s->getVelocity().y * s->getVelocity().y),
              1.0f);
    const float rest = s->getScrollPosition().y;
    root->update(1.0f / 30.0f);
    EXPECT_EQ(s->getScrollPosition().y, rest); // below length 1 nothing is applied

    // A wheel event carries its place and movement in scrollPos and scrollDelta and has no
    // touches. It is given to the element directly, and x 150 lies outside the view of 100.
    app::InputEvent wheel = input(app::ieWheel, {0, 0});
    wheel.numTouches = 0;
    wheel.scrollPos = {150, 50};
    wheel.scrollDelta = {-12, -12};
    EXPECT_FALSE(element->handleInput(wheel)); // outside the view
    wheel.scrollPos = {50, 50};
    wheel.scrollDelta = {12, 12};
    EXPECT_TRUE(element->handleInput(wheel));
    EXPECT_NEAR(s->getScrollPosition().y, rest + 12, 1e-3);
    root->update(1.0f / 30.0f);
    EXPECT_NEAR(s->getScrollPosition().y, rest + 24, 1e-3); // and on by inertia
}

// The percent and the range have no meaning without a size, so a drag and its fling must leave
// position and velocity at 0 and send no event with code 3.
TEST_F(ScrollerTest, ZeroSizeNeverMoves) {
    struct Case {
        const char* name;
        Vec2 view, content;
    } cases[] = {
        {"no view", {100, 0}, {100, 300}}, {"no content", {100, 100}, {100, 0}}, {"neither", {0, 0}, {0, 0}}};
    for (const Case& c : cases) {
        UIPScroller* s = make(UIPScroller::stVert, c.view, c.content);
        // Together with the margin below, this lets the touch reach the scroller although its view
        // has no area.
        element->setForceHandleInput(true);
        s->setAdditionalSpace({20, 20}); // a zero-size view can still be touched through its margin
        listener.events.clear();
        element->handleInput(input(app::ieTouchBegan, {5, 5}));
        element->handleInput(input(app::ieTouchMoved, {5, 0}, {5, 5}));
        element->handleInput(input(app::ieTouchEnded, {5, 0}, {5, 0}));
        for (int i = 0; i < 5; ++i)
            root->update(1.0f / 30.0f);
        EXPECT_EQ(s->getScrollPosition(), Vec2(0, 0)) << c.name;
        EXPECT_EQ(s->getVelocity(), Vec2(0, 0)) << c.name; // the fling ends at once
        int scrolled = 0;
        // Counts the events with code 3; a comparison adds 0 or 1.
        for (const auto& e : events())
            scrolled += e.first == 3;
        EXPECT_EQ(scrolled, 0) << c.name;
        UIElement::remove(element);
    }
}

// The container is an element scripts reach: once one removes it, the scroller reaches it no more,
// and a later setup makes a new one.
TEST_F(ScrollerTest, ARemovedContainerIsNotTouched) {
    UIPScroller* s = make(UIPScroller::stVert, {100, 100}, {100, 300});
    child(s->getContainer(), "row", {0, 0}, {100, 30});
    UIElement::remove(s->getContainer());
    // Carries out the pending removal, so from here on a pointer kept to the container would be
    // dangling.
    UIElement::flushRemoved();
    EXPECT_EQ(s->getContainer(), nullptr);
    EXPECT_EQ(s->getFirstChild(), nullptr);
    test::AssertCapture asserts; // each call reports the missing container
    s->setScrollPosition({0, 50});
    s->setScrollPercent(50);
    EXPECT_EQ(s->getScrollPercent(), 0);
    s->flush();
    s->flushAndArrange({2, 2}, false);
    s->removeAll(true);
    element->adjustColor(0.1f, 0.2f, 0.3f, true);
    element->handleInput(input(app::ieTouchBegan, {50, 50}));
    element->handleInput(input(app::ieTouchEnded, {50, 50}, {50, 50}));
    root->update(1.0f / 30.0f);
    // The calls above may raise asserts, since the container they need is gone, but none of them
    // may be fatal.
    for (const test::RaisedAssert& raised : asserts.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
    EXPECT_EQ(s->getScrollPosition(), Vec2(0, 0));
    s->setup(UIPScroller::stVert, 2);
    ASSERT_NE(s->getContainer(), nullptr);
    EXPECT_EQ(s->getContainer()->getParent(), element);
    UIElement::remove(element);
}

// Both ways end the touch and give up the captured input, so that later input is not sent to an
// element that no longer takes it. They differ in the events: disabling reports the end of the
// drag with code 2, and hiding stays silent.
TEST_F(ScrollerTest, HidingOrDisablingEndsADrag) {
    struct Case {
        const char* name;
        bool disable;
        Events events;
    } cases[] = {{"hidden: no event", false, {{1, 0}}}, {"disabled: the end event", true, {{1, 0}, {2, 0}}}};
    for (const Case& c : cases) {
        UIPScroller* s = make(UIPScroller::stVert, {100, 100}, {100, 300});
        listener.events.clear();
        element->handleInput(input(app::ieTouchBegan, {50, 50}));
        if (c.disable)
            element->setDisabled(true, false);
        else
            element->setVisible(false);
        EXPECT_FALSE(s->isTouched()) << c.name;
        EXPECT_EQ(UIElement::getCapturedInputElem(), nullptr) << c.name;
        EXPECT_EQ(events(), c.events) << c.name;
        UIElement::remove(element);
    }
}

TEST_F(ScrollerTest, ClipRectangleAndTheViewportOfButtons) {
    scene.fill("m", rgba(255, 0, 0));
    UIPScroller* s = make(UIPScroller::stVert, {40, 40}, {40, 200});
    // Setup registers one clip rectangle with the renderer, and the flag below takes it out and
    // puts it back.
    ASSERT_EQ(render->getNumClipRects(), 1u);
    EXPECT_EQ(render->getClipRect(0).toLayer, element->getGlobalLayer() + 2);
    s->setNeedClipRect(false);
    EXPECT_EQ(render->getNumClipRects(), 0u);
    s->setNeedClipRect(true);
    EXPECT_EQ(render->getNumClipRects(), 1u);

    UIElement* row = child(s->getContainer(), "row", {0, 50}, {40, 20}); // below the view
    row->button()->setStateInfo(0, "m", {0, 0}, {1, 1}, 0xFFFFFFFF);
    // The point lies on the row, which spans y 50 to 70, but below the view, which ends at 40. A
    // button must not react where its picture is clipped away.
    EXPECT_FALSE(row->button()->onTouch(input(app::ieTouchBegan, {10, 55})));
    s->setScrollPosition({0, 30}); // scrolled into the view
    // Scrolled by 30, the row spans y 20 to 40 and the point at 25 is on show.
    EXPECT_TRUE(row->button()->onTouch(input(app::ieTouchBegan, {10, 25})));
    // The rectangle spans y 60 to 80 and the view 0 to 40, so nothing is shared. The result is
    // moved to the view's edge with height 0, not given a negative height.
    math::TRect r(Vec2(0, 60), Vec2(40, 20));
    UIPScroller::clipRectToScroller(row, r);
    EXPECT_EQ(Vec2(r.y, r.h), Vec2(40, 0)); // disjoint: empty on the border

    UIElement::remove(element); // the clip and the content go with the element
    EXPECT_EQ(render->getNumClipRects(), 0u);
    // The row sits in the container and not directly in the element, so removal has to reach down
    // through both levels.
    EXPECT_TRUE(row->isRemoved());
}

} // namespace uipscroller_test
