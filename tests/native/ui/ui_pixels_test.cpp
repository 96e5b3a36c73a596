#include "native/graphics/render.h"
#include "native/ui/elems/props/uipbar.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/props/uipscaledbg.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/props/uipsimple.h"
#include "native/ui/elems/props/uiptext.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/native/ui/ui_text_fixture.h"

namespace ui_pixels_test {

using math::Vec2;
using test::rgba;

// Trees drawn by the OpenGL renderer into the 64 x 64 target.
class UIPixels : public test::GLRenderFixture {
protected:
    void SetUp() override {
        test::GLRenderFixture::SetUp();
        if (HasFatalFailure()) return;
        root = UIElement::create("screen", true);
        root->setSize({64, 64});
        scene.fill("red", rgba(255, 0, 0));
        scene.fill("green", rgba(0, 255, 0));
        scene.fill("blue", rgba(0, 0, 255));
    }
    void TearDown() override {
        UIElement::remove(root);
        UIElement::flushRemoved();
        scene.clear();
        test::GLRenderFixture::TearDown();
    }
    void frame() {
        render->beginFrame();
        render->renderSprites();
        render->endFrame();
    }
    UIElement* image(UIElement* parent, const char* material, Vec2 position, Vec2 size, int layer) {
        UIElement* e = UIElement::create(material, true);
        e->setLayer(layer);
        e->setSize(size);
        e->setPosition(position, true);
        parent->addChild(e);
        e->image()->setMaterial(material, false);
        return e;
    }

    UIElement* root = nullptr;
    test::SpriteScene scene;
};

TEST_F(UIPixels, ElementLayersDecideWhatIsOnTop) {
    struct Case {
        const char* name;
        int redLayer, greenLayer, greenParentLayer;
    } cases[] = {
        {"higher layer on top though added first", 2, 1, 0},
        {"equal layers: the one added last", 1, 1, 0},
        {"a child's layer counts from its parent's", 5, -2, 10},
    };
    for (const Case& c : cases) {
        UIElement* group = UIElement::create("group", true);
        group->setSize({64, 64});
        root->addChild(group);
        UIElement* greenParent = UIElement::create("greenParent", true);
        greenParent->setLayer(c.greenParentLayer);
        greenParent->setSize({64, 64});
        group->addChild(greenParent);
        image(group, "red", {0, 0}, {32, 32}, c.redLayer);
        image(greenParent, "green", {16, 16}, {32, 32}, c.greenLayer);
        frame();
        const bool greenOnTop = c.greenParentLayer + c.greenLayer >= c.redLayer;
        if (greenOnTop)
            EXPECT_RGBA_NEAR(pixel(20, 20), 0, 255, 0, 255);
        else
            EXPECT_RGBA_NEAR(pixel(20, 20), 255, 0, 0, 255);
        EXPECT_RGBA_NEAR(pixel(4, 4), 255, 0, 0, 255);
        EXPECT_RGBA_NEAR(pixel(44, 44), 0, 255, 0, 255);
        EXPECT_RGBA_NEAR(pixel(60, 4), 0, 0, 0, 255);
        UIElement::remove(group);
        (void)c.name;
    }
}

TEST_F(UIPixels, HiddenAndRemovedElementsDrawNothing) {
    UIElement* panel = image(root, "red", {0, 0}, {32, 32}, 0);
    image(panel, "green", {32, 32}, {16, 16}, 1);
    panel->setVisible(false);
    frame();
    EXPECT_RGBA_NEAR(pixel(4, 4), 0, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(40, 40), 0, 0, 0, 255);
    panel->setVisible(true);
    frame();
    EXPECT_RGBA_NEAR(pixel(40, 40), 0, 255, 0, 255);
    UIElement::remove(panel); // the sprites go with the removal, before the flush
    frame();
    EXPECT_RGBA_NEAR(pixel(4, 4), 0, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(40, 40), 0, 0, 0, 255);
}

TEST_F(UIPixels, ClipRectangleCutsItsLayers) {
    UIElement* viewport = UIElement::create("viewport", true);
    viewport->setLayer(10);
    viewport->setSize({20, 20});
    viewport->setPosition({10, 10}, true);
    root->addChild(viewport);
    viewport->clipRect()->setup(2);
    UIElement* content = image(viewport, "red", {-10, -10}, {60, 60}, 1); // layer 11: clipped
    UIElement* outside = image(root, "green", {40, 0}, {24, 24}, 20);     // layer 20: not clipped
    frame();
    EXPECT_RGBA_NEAR(pixel(15, 15), 255, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(5, 5), 0, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(35, 35), 0, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(50, 10), 0, 255, 0, 255);
    viewport->setPosition({30, 30}, true); // the clip moves with the element
    frame();
    EXPECT_RGBA_NEAR(pixel(15, 15), 0, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(35, 35), 255, 0, 0, 255);
    (void)content;
    (void)outside;
}

TEST_F(UIPixels, NinePieceBackground) {
    const char* parts[] = {"lt", "ct", "rt", "lc", "c", "rc", "lb", "cb", "rb"};
    for (int i = 0; i < 9; ++i) {
        const bool corner = i == 0 || i == 2 || i == 6 || i == 8;
        const uint32_t colour = i == 4 ? rgba(0, 0, 255) : corner ? rgba(255, 0, 0) : rgba(0, 255, 0);
        scene.fill(std::string("frame_") + parts[i], colour, 8, 8);
    }
    UIElement* e = UIElement::create("bg", true);
    e->setSize({40, 30});
    e->setPosition({4, 6}, true);
    root->addChild(e);
    e->scaledBg()->setup("frame_%s", true);
    frame();
    struct Probe {
        int x, y, r, g, b;
    } probes[] = {
        {5, 7, 255, 0, 0},   {42, 7, 255, 0, 0},  {5, 34, 255, 0, 0}, {42, 34, 255, 0, 0}, // corners
        {24, 7, 0, 255, 0},  {24, 34, 0, 255, 0}, {5, 20, 0, 255, 0}, {42, 20, 0, 255, 0}, // edges
        {24, 20, 0, 0, 255}, {14, 16, 0, 0, 255},                                          // centre
        {2, 2, 0, 0, 0},     {46, 20, 0, 0, 0},   {24, 38, 0, 0, 0},                       // outside
    };
    for (const Probe& p : probes) {
        const test::Rgba got = pixel(p.x, p.y);
        EXPECT_NEAR(got.r, p.r, 2) << p.x << "," << p.y;
        EXPECT_NEAR(got.g, p.g, 2) << p.x << "," << p.y;
        EXPECT_NEAR(got.b, p.b, 2) << p.x << "," << p.y;
    }
}

TEST_F(UIPixels, BarsFillToTheirProgress) {
    struct Case {
        const char* name;
        int direction;
        float progress;
        int filledProbe[2], emptyProbe[2];
    } cases[] = {
        {"left to right half", UIPBar::bdLeftToRight, 50, {12, 20}, {30, 20}},
        {"right to left quarter", UIPBar::bdRightToLeft, 25, {40, 20}, {20, 20}},
        {"bottom to top half", UIPBar::bdBottomToTop, 50, {20, 36}, {20, 14}},
        {"top to bottom", UIPBar::bdTopToBottom, 75, {20, 30}, {20, 38}},
    };
    for (const Case& c : cases) {
        UIElement* e = UIElement::create("bar", true);
        e->setSize({40, 32});
        e->setPosition({4, 8}, true);
        root->addChild(e);
        e->bar()->setup("green", nullptr, nullptr, c.direction, 0, true);
        e->bar()->setProgress(c.progress);
        frame();
        EXPECT_RGBA_NEAR(pixel(c.filledProbe[0], c.filledProbe[1]), 0, 255, 0, 255);
        EXPECT_RGBA_NEAR(pixel(c.emptyProbe[0], c.emptyProbe[1]), 0, 0, 0, 255);
        UIElement::remove(e);
        (void)c.name;
    }
    UIElement* empty = UIElement::create("empty", true);
    empty->setPosition({4, 8}, true);
    root->addChild(empty);
    empty->bar()->setup("green", "red", "red", UIPBar::bdLeftToRight, 0, true);
    empty->bar()->setProgress(100);
    frame();
    for (int x : {2, 4, 8, 12})
        EXPECT_RGBA_NEAR(pixel(x, 10), 0, 0, 0, 255);
}

TEST_F(UIPixels, ScrolledContentIsCutToTheViewport) {
    UIElement* list = UIElement::create("list", true);
    list->setSize({32, 20});
    list->setPosition({8, 8}, true);
    root->addChild(list);
    UIPScroller* scroller = list->scroller();
    scroller->setup(UIPScroller::stVert, 2);
    const char* colours[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i)
        image(scroller->getContainer(), colours[i], {0, float(i * 20)}, {32, 20}, 1);
    scroller->flush();
    struct Case {
        float scroll;
        int r, g, b; // at the view's middle
    } cases[] = {{0, 255, 0, 0}, {20, 0, 255, 0}, {40, 0, 0, 255}, {500, 0, 0, 255}};
    for (const Case& c : cases) {
        scroller->setScrollPosition({0, c.scroll});
        frame();
        EXPECT_RGBA_NEAR(pixel(24, 18), c.r, c.g, c.b, 255);
        EXPECT_RGBA_NEAR(pixel(24, 4), 0, 0, 0, 255);  // above the view
        EXPECT_RGBA_NEAR(pixel(24, 32), 0, 0, 0, 255); // below it: the next rows are clipped
    }
}

TEST_F(UIPixels, TextDrawsItsGlyphsWherePlaced) {
    test::ScopedTextFonts fonts;
    UIElement* e = UIElement::create("label", true);
    e->setSize({40, 24});
    root->addChild(e);
    UIPText* text = e->text();
    ASSERT_TRUE(text->setup("MW", "Bender", 18, 0xFF00FF00u, {0, 0}, UIPText::cmDockLeftTop, false, false));
    const Vec2 size = text->getTextSprite()->getSize();
    ASSERT_GT(size.x, 8.0f);
    struct Case {
        Vec2 position;
    } cases[] = {{{4, 6}}, {{22, 36}}};
    for (const Case& c : cases) {
        e->setPosition(c.position, true);
        frame();
        int inside = 0, outside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const test::Rgba p = pixel(x, y);
                if (p.g < 128) continue;
                EXPECT_LT(p.r, 40) << x << "," << y; // green glyphs: the channels are in place
                EXPECT_LT(p.b, 40) << x << "," << y;
                const bool within = x >= c.position.x && x < c.position.x + size.x && y >= c.position.y &&
                                    y < c.position.y + size.y;
                ++(within ? inside : outside);
            }
        EXPECT_GT(inside, 30) << c.position.x << "," << c.position.y;
        EXPECT_EQ(outside, 0) << c.position.x << "," << c.position.y;
    }
}

} // namespace ui_pixels_test
