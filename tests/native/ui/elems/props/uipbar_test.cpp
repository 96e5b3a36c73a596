/*
 * Checks how a progress bar shares its element between a begin cap, a main part and an end cap,
 * and how progress cuts those parts in the four directions. The fixture fills the two materials,
 * and view() reduces a part to its position, size and texture range along the bar's direction, so
 * one table serves horizontal and vertical bars. The tests put an element under the root, call
 * setup() before setProgress(), and then read the parts back. Others cover progress out of range,
 * an element that moves or resizes, coordinates beyond int, and rejected arguments.
 */
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/ui/elems/props/uipbar.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/support/assert_capture.h"

#include <cmath>

namespace uipbar_test {

using math::Vec2;
using test::rgba;

class BarTest : public test::UITree {
protected:
    // The base goes first, since the scene is used right after it. The cap is 10 x 20, so its
    // picture ends before its padded texture does; the 16 x 16 main picture reaches texture
    // coordinate 1.
    void SetUp() override {
        test::UITree::SetUp();
        scene.fill("cap", rgba(255, 0, 0), 10, 20);
        scene.fill("main", rgba(0, 255, 0), 16, 16);
    }
    // One part reduced to the bar's direction. Four values of -1 stand for a part without a
    // sprite; a part that is merely empty has size 0 and keeps its position.
    struct SegmentView {
        float pos, size; // along the direction
        float t1, t2;    // texture coordinates along the direction
    };
    static SegmentView view(const UIPBar* bar, int index) {
        const Sprite* s = bar->getSegment(index).sprite;
        if (!s) return {-1, -1, -1, -1};
        const Material* m = s->getMaterial();
        // Directions 0 and 1 run along x, 2 and 3 along y.
        const bool h = bar->getDirection() < 2;
        return {h ? s->getPosition().x : s->getPosition().y, h ? s->getSize().x : s->getSize().y,
                h ? m->getTexCoordX1() : m->getTexCoordY1(), h ? m->getTexCoordX2() : m->getTexCoordY2()};
    }
};

// Progress measures the whole bar, caps included. At 50 a bar 200 long shows 100 pixels: 10 of the
// begin cap and 90 of the main part's 180, so the main texture ends at 0.5 and the end cap stays
// empty at 190. Directions 1 and 2 keep the far half instead: position 50, texture 0.5 to 1.
TEST_F(BarTest, ProgressCutsThePartsAlongTheDirection) {
    const float capU = 10.0f / 16.0f; // the cap's texture is padded to 16 x 32
    struct Case {
        const char* name;
        int direction;
        bool caps;
        Vec2 size;
        float step, progress;
        SegmentView begin, main, end;
    } cases[] = {
        {"left to right at 50 with caps",
         0,
         true,
         {200, 20},
         0,
         50,
         {0, 10, 0, capU},
         {10, 90, 0, 0.5f},
         {190, 0, 0, 0}},
        {"left to right at 0", 0, true, {200, 20}, 0, 0, {0, 0, 0, 0}, {10, 0, 0, 0}, {190, 0, 0, 0}},
        {"left to right at 100",
         0,
         true,
         {200, 20},
         0,
         100,
         {0, 10, 0, capU},
         {10, 180, 0, 1},
         {190, 10, 0, capU}},
        {"steps of 0.25 round 74 down to a half",
         0,
         false,
         {200, 20},
         0.25f,
         74,
         {-1, -1, -1, -1},
         {0, 100, 0, 0.5f},
         {-1, -1, -1, -1}},
        {"steps of 0.25 keep 75",
         0,
         false,
         {200, 20},
         0.25f,
         75,
         {-1, -1, -1, -1},
         {0, 150, 0, 0.75f},
         {-1, -1, -1, -1}},
        {"right to left shows the right half",
         1,
         false,
         {100, 20},
         0,
         50,
         {-1, -1, -1, -1},
         {50, 50, 0.5f, 1},
         {-1, -1, -1, -1}},
        {"top to bottom", 3, false, {20, 100}, 0, 50, {-1, -1, -1, -1}, {0, 50, 0, 0.5f}, {-1, -1, -1, -1}},
        {"bottom to top", 2, false, {20, 100}, 0, 50, {-1, -1, -1, -1}, {50, 50, 0.5f, 1}, {-1, -1, -1, -1}},
        // Without a length there is nothing to share: every part stays empty.
        {"zero width shows an empty bar",
         0,
         true,
         {0, 20},
         0,
         50,
         {0, 0, 0, 0},
         {10, 0, 0, 0},
         {-10, 0, 0, 0}},
        {"zero height shows an empty bar",
         3,
         false,
         {20, 0},
         0,
         100,
         {-1, -1, -1, -1},
         {0, 0, 0, 0},
         {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        UIElement* e = child(root, c.name, {0, 0}, c.size);
        UIPBar* bar = e->bar();
        // A null cap name leaves that part without a sprite, and the main part then takes the full
        // length.
        bar->setup("main", c.caps ? "cap" : nullptr, c.caps ? "cap" : nullptr, c.direction, c.step, true);
        bar->setProgress(c.progress);
        const SegmentView expected[] = {c.begin, c.main, c.end};
        for (int i = 0; i < UIPBar::kNumSegments; ++i) {
            const SegmentView got = view(bar, i);
            EXPECT_FLOAT_EQ(got.pos, expected[i].pos) << c.name << " part " << i;
            EXPECT_FLOAT_EQ(got.size, expected[i].size) << c.name << " part " << i;
            EXPECT_NEAR(got.t1, expected[i].t1, 1e-5) << c.name << " part " << i;
            EXPECT_NEAR(got.t2, expected[i].t2, 1e-5) << c.name << " part " << i;
        }
        UIElement::remove(e);
    }
}

TEST_F(BarTest, SharesRealSizeAndProgressValues) {
    UIElement* e = child(root, "bar", {0, 0}, {200, 20});
    UIPBar* bar = e->bar();
    bar->setup("main", "cap", "cap", UIPBar::bdLeftToRight, 0, true);
    // The caps are 10 of 200 pixels each, 0.05, which leaves 180 of 200 for the main part.
    EXPECT_FLOAT_EQ(bar->getSegment(0).mShare, 0.05f);
    EXPECT_FLOAT_EQ(bar->getSegment(1).mShare, 0.9f);
    EXPECT_FLOAT_EQ(bar->getSegment(2).mShare, 0.05f);
    bar->setProgress(50);
    EXPECT_EQ(bar->getRealSize(), Vec2(100, 20));
    // Values outside 0 to 100 are clamped to the nearer end, while NaN leaves the last progress as
    // it was.
    bar->setProgress(150);
    EXPECT_FLOAT_EQ(bar->getProgress(), 100);
    bar->setProgress(-3);
    EXPECT_FLOAT_EQ(bar->getProgress(), 0);
    bar->setProgress(0.0005f); // within 0.001: nothing
    EXPECT_FLOAT_EQ(bar->getProgress(), 0);
    bar->setProgress(NAN);
    EXPECT_FLOAT_EQ(bar->getProgress(), 0);

    // The element moves and resizes: the bar is laid out again and keeps its progress.
    bar->setProgress(100);
    e->setPosition({4, 6}, true);
    // The end cap starts 190 along the bar, so moving the element to x 4 puts it at 194.
    EXPECT_EQ(bar->getSegment(2).sprite->getPosition(), Vec2(194, 6));
    e->setSize({100, 20});
    // The caps keep their 10 pixels when the bar shrinks to 100: the main part gets 80, and its
    // share falls from 0.9 to 0.8.
    EXPECT_FLOAT_EQ(bar->getSegment(1).sprite->getSize().x, 80);
    EXPECT_FLOAT_EQ(bar->getSegment(1).mShare, 0.8f);
}

// Scripts set any size and position: a bar beyond the range of int is laid out in whole pixels
// kept within int, without overflow, in every direction.
TEST_F(BarTest, AnElementBeyondTheRangeOfIntStaysWithinIt) {
    // The largest int is 2147483647, so 3e9 and 5e9 both lie beyond it. Converting such a float to
    // int is undefined in C++, so the layout has to limit the value first.
    const struct Case {
        const char* name;
        Vec2 position, size;
    } cases[] = {
        {"far below", {-3e9f, -3e9f}, {20, 20}},
        {"huge", {0, 0}, {5e9f, 5e9f}},
        {"far below and huge", {-3e9f, -3e9f}, {5e9f, 5e9f}},
    };
    for (const Case& c : cases)
        for (int direction = 0; direction < 4; ++direction) {
            UIElement* e = child(root, "bar", c.position, c.size);
            UIPBar* bar = e->bar();
            bar->setup("main", "cap", "cap", direction, 0, true);
            bar->setProgress(50);
            for (int i = 0; i < 3; ++i) {
                const SegmentView v = view(bar, i);
                EXPECT_TRUE(std::isfinite(v.pos) && std::isfinite(v.size)) << c.name << " " << direction;
            }
            UIElement::remove(e);
        }
}

TEST_F(BarTest, SetupReportsBadArguments) {
    UIElement* e = child(root, "bar", {0, 0}, {100, 20});
    UIPBar* bar = e->bar();
    test::AssertCapture asserts;
    bar->setup("main", nullptr, nullptr, 5, 0, true);
    EXPECT_TRUE(asserts.has("direction < numDirections"));
    // A direction out of range leaves the bar at numDirections, with no size to show.
    EXPECT_EQ(bar->getDirection(), UIPBar::numDirections);
    EXPECT_EQ(bar->getRealSize(), Vec2(0, 0));
    // Two bad arguments in one call are both reported: the unknown main material and a step above
    // 1.
    bar->setup("missing", nullptr, nullptr, 0, 2, true);
    EXPECT_TRUE(asserts.has("main"));
    EXPECT_TRUE(asserts.has("step >= 0 && step <= 1.f"));
    EXPECT_EQ(bar->getSegment(1).sprite, nullptr);
    // Each part crops its own copy: the shared material keeps its coordinates.
    bar->setup("main", nullptr, nullptr, 0, 0, true);
    bar->setProgress(30);
    EXPECT_NE(bar->getSegment(1).sprite->getMaterial(), Material::get("main"));
    // At progress 30 the bar's own copy is cropped; the shared material still ends at 1.
    EXPECT_FLOAT_EQ(Material::get("main")->getTexCoordX2(), 1.0f);
}

} // namespace uipbar_test
