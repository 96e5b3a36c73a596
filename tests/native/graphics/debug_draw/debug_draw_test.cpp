/*
 * Runs debugDraw shapes on two backends and checks what comes out: on the recording Direct3D 9
 * device the logged calls and the last vertices, on OpenGL the pixels read back. Drawing code goes
 * through a frame() helper, which registers a short-lived listener and then lets debugDraw::render
 * call it in the 2-D phase. The Direct3D helper empties the recorder just before rendering, so
 * expectations see that frame alone. debugDraw is initialized after the renderer and shut down
 * before it.
 */
#include "native/graphics/debug_draw/debug_draw.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/log_capture.h"

#include <functional>

namespace debug_draw_test {

using Calls = std::vector<std::string>;
using dx9::recorder::calls;

// Runs a drawing function inside the 2-D phase of debugDraw::render.
class Drawer : public event::Listener {
public:
    // mDraw is filled before the listener registers, so an event finds a callable function. The
    // destructor unregisters, otherwise the event module would keep a pointer to a dead stack
    // object.
    explicit Drawer(std::function<void()> draw) : mDraw(std::move(draw)) {
        event::registerListener(EVENT_DEBUG_DRAW_2D, this);
    }
    ~Drawer() override { event::unregisterListener(EVENT_DEBUG_DRAW_2D, this); }
    void onEvent(uint8_t, void*) override { mDraw(); }

private:
    std::function<void()> mDraw;
};

// Has to match the bytes handed to DrawPrimitiveUP: eight floats make the stride of 32 that the
// logged calls show as their last argument.
struct Vertex {
    float x, y, z, w, r, g, b, a;
};

// The count comes from the byte size, so 1024 recorded bytes give 32 vertices.
std::vector<Vertex> lastVertices() {
    const std::vector<uint8_t> bytes = dx9::recorder::lastUserVertices();
    std::vector<Vertex> vertices(bytes.size() / sizeof(Vertex));
    std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(Vertex));
    return vertices;
}

class DebugDrawDX : public test::DXRenderFixture {
protected:
    void SetUp() override {
        DXRenderFixture::SetUp();
        debugDraw::init();
        dx9::recorder::clearCalls();
    }
    void TearDown() override {
        // Goes first because the base TearDown destroys the renderer.
        debugDraw::shutdown();
        DXRenderFixture::TearDown();
    }
    void frame(std::function<void()> draw) {
        Drawer drawer(std::move(draw));
        dx9::recorder::clearCalls();
        debugDraw::render();
    }
};

TEST_F(DebugDrawDX, ACircleIs16SegmentsStartingBelowTheCentre) {
    frame([] { debugDraw::drawCircle2D(glm::vec2(10, 20), 5); });
    // Primitive type 2 is a line list, so 16 segments take two vertices each, 32 in all; the 32 in
    // the call is the stride.
    EXPECT_EQ(calls("DrawPrimitiveUP"), Calls{"DrawPrimitiveUP(2, 16, 32)"});
    const std::vector<Vertex> v = lastVertices();
    ASSERT_EQ(v.size(), 32u);
    EXPECT_FLOAT_EQ(v[0].x, 10.0f);
    // The first point is the centre plus (0, radius): 20 + 5 = 25.
    EXPECT_FLOAT_EQ(v[0].y, 25.0f);
    EXPECT_FLOAT_EQ(v[31].x, 10.0f) << "closed back to the first point";
    EXPECT_FLOAT_EQ(v[31].y, 25.0f);
    EXPECT_FLOAT_EQ(v[0].w, 1.0f);
    EXPECT_FLOAT_EQ(v[0].r, 1.0f);
}

TEST_F(DebugDrawDX, PointsAfterLinesFlushTheLinesAndManyPointsGoInOneCall) {
    frame([] {
        debugDraw::drawLine2D(glm::vec2(0, 0), glm::vec2(1, 1));
        for (int i = 0; i < 2000; ++i)
            debugDraw::drawPoint2D(glm::vec2(float(i), 0));
    });
    // A change of primitive type ends the batch, so the single line goes out before the 2000
    // points.
    EXPECT_EQ(calls("DrawPrimitiveUP"), (Calls{"DrawPrimitiveUP(2, 1, 32)", "DrawPrimitiveUP(1, 2000, 32)"}));
}

TEST_F(DebugDrawDX, ColourScaleAndPointSizeApplyOnlyWhileDrawing) {
    debugDraw::setColor(1, 0, 0, 1); // outside: ignored
    EXPECT_EQ(debugDraw::addShape(debugDraw::dsPoints, nullptr, 0), 0u);
    render->setContentScale(2.0f);
    frame([] {
        debugDraw::setPointSize(1.0f); // already 1: nothing set
        debugDraw::setColor(0, 1, 0, 0.5f);
        debugDraw::drawPoint2D(glm::vec2(10, 10));
    });
    EXPECT_TRUE(calls("SetFloat(").empty()) << "the size was set once when the shader was made";
    const std::vector<Vertex> v = lastVertices();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FLOAT_EQ(v[0].x, 20.0f);
    EXPECT_FLOAT_EQ(v[0].y, 20.0f);
    EXPECT_FLOAT_EQ(v[0].g, 1.0f);
    EXPECT_FLOAT_EQ(v[0].a, 0.5f);
    // The size lasts for one frame: the empty frame after this one has to log a reset to 1.
    frame([] { debugDraw::setPointSize(3.0f); });
    EXPECT_EQ(calls("SetFloat("), Calls{"SetFloat(vs:pointSize, 3)"});
    frame([] {});
    EXPECT_EQ(calls("SetFloat("), Calls{"SetFloat(vs:pointSize, 1)"}) << "each frame starts at size 1";
}

TEST_F(DebugDrawDX, AShapeLargerThanTheBufferIsRefused) {
    // A closed loop of 2049 points needs 2049 segments, or 4098 vertices, while a strip needs 2048
    // segments, or 4096. The result starts at 1 so that a 0 must come from the call.
    std::vector<glm::vec3> points(2049, glm::vec3(0.0f));
    unsigned result = 1;
    test::LogCapture log;
    frame(
        [&] { result = debugDraw::addShape(debugDraw::dsLineLoop, points.data(), unsigned(points.size())); });
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(log.contains("does not fit the buffer"));
    EXPECT_TRUE(calls("DrawPrimitiveUP").empty());
    frame([&] { result = debugDraw::addShape(debugDraw::dsLineStrip, points.data(), 2049); });
    EXPECT_EQ(result, 4096u) << "a strip of 2049 points fills the buffer exactly";
}

TEST_F(DebugDrawDX, ARotatedRectangleTurnsAboutItsCentre) {
    // Half the size is (2, 1), so the first corner lies at offset (-2, -1); a quarter turn makes
    // that (1, -2), hence (11, 8). Four edges give 8 vertices.
    frame([] { debugDraw::drawRect2D(glm::vec2(10, 10), glm::vec2(4, 2), 90.0f); });
    const std::vector<Vertex> v = lastVertices();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR(v[0].x, 11.0f, 1e-4f); // corner (8, 9) turned by 90 degrees about (10, 10)
    EXPECT_NEAR(v[0].y, 8.0f, 1e-4f);
}

TEST(DebugDrawInit, StaysInertWithoutARenderer) {
    test::LogCapture log;
    debugDraw::init();
    EXPECT_TRUE(
        log.contains("Couldn't initialize debugDraw subsytem because Render system not initialized!!!"));
    debugDraw::render();
    debugDraw::shutdown();
}

// Debug shapes on OpenGL, read back.
class DebugDrawGL : public test::GLRenderFixture {
protected:
    void SetUp() override {
        GLRenderFixture::SetUp();
        if (HasFatalFailure()) return;
        debugDraw::init();
    }
    void TearDown() override {
        debugDraw::shutdown();
        GLRenderFixture::TearDown();
    }
    // Whether a pixel within one of (x, y) is lit.
    bool litNear(int x, int y) {
        // Looks at green, which the default white and pure green both light, and allows a pixel of
        // rounding either way.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (pixel(x + dx, y + dy).g > 128) return true;
        return false;
    }
    void frame(std::function<void()> draw) {
        Drawer drawer(std::move(draw));
        render->beginFrame();
        debugDraw::render();
        render->endFrame();
    }
};

TEST_F(DebugDrawGL, PointsAndLinesLandOnTheirPixels) {
    // Coordinates ending in .5 are pixel centres, so the point covers pixel (5, 5) alone and the
    // line runs along row 40.
    frame([] {
        debugDraw::setColor(1, 0, 0, 1);
        debugDraw::drawPoint2D(glm::vec2(5.5f, 5.5f));
        debugDraw::setColor(0, 1, 0, 1);
        debugDraw::drawLine2D(glm::vec2(0, 40.5f), glm::vec2(64, 40.5f));
    });
    EXPECT_RGBA_NEAR(pixel(5, 5), 255, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(6, 6), 0, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(30, 40), 0, 255, 0, 255);
    EXPECT_RGBA_NEAR(pixel(30, 38), 0, 0, 0, 255);
}

TEST_F(DebugDrawGL, ACircleAtContentScaleTwo) {
    render->setContentScale(2.0f); // logical screen 32 x 32, camera still at pixel (32, 32)
    render->getCamera()->setPosition(glm::vec2(16, 16));
    frame([] {
        debugDraw::drawCircle2D(glm::vec2(16, 16), 10);
        debugDraw::drawPoint2D(glm::vec2(2.25f, 2.25f));
    });
    // The circle's radius is 20 pixels around (32, 32): its top and bottom points are drawn.
    EXPECT_TRUE(litNear(32, 52));
    EXPECT_TRUE(litNear(32, 12));
    // With 16 segments, four steps are a quarter turn, so this rightmost point is a vertex too: 32
    // + 20 = 52.
    EXPECT_TRUE(litNear(52, 32));
    EXPECT_RGBA_NEAR(pixel(32, 32), 0, 0, 0, 255);     // an outline only
    EXPECT_RGBA_NEAR(pixel(4, 4), 255, 255, 255, 255); // the point at twice its position
}

} // namespace debug_draw_test
