/*
 * Checks the behaviour of Render that does not depend on the graphics API: its single instance,
 * the conversion from logical units to pixels, layer scales, clip rectangles, the two sprite
 * passes, frame events, shader binding and the 2D camera. Nearly all of it runs on the Direct3D
 * renderer, whose recorded calls show what reaches the device. The content scale links many of
 * these parts, since callers pass logical units and the renderer hands back pixels.
 */
#include "native/graphics/render.h"
#include "native/graphics/render/shader.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <glm/ext/matrix_clip_space.hpp>

namespace render_test {

using test::DXRenderFixture;

TEST(RenderInit, RefusesAnUnknownApiAndASecondRenderer) {
    test::startEngine();
    {
        test::LogCapture log;
        EXPECT_FALSE(Render::init(1));
        EXPECT_TRUE(log.contains("Fail to initialize Render instance, because API value is invalid: '1'!"));
        // A refused API value leaves no half-made instance behind, so a valid init can follow at
        // once.
        EXPECT_EQ(Render::getInstance(), nullptr);
    }
    ASSERT_TRUE(Render::init(raDirectX9));
    Render* first = Render::getInstance();
    {
        test::LogCapture log;
        EXPECT_FALSE(Render::init(raDirectX9));
        EXPECT_TRUE(log.contains("Fail to initialize Render instance, because there it's already exist!"));
        // The second init fails without replacing or destroying the running renderer, so pointers
        // to it stay good.
        EXPECT_EQ(Render::getInstance(), first);
    }
    Render::shutdown();
    EXPECT_EQ(Render::getInstance(), nullptr);
    Render::shutdown(); // nothing left: no effect
    EXPECT_TRUE(Render::init(raDirectX9)) << "a new renderer after shutdown";
    test::stopEngine();
}

TEST_F(DXRenderFixture, ScreenSizeIsTheViewportInLogicalUnits) {
    render->setViewport(960, 640);
    render->setContentScale(2.0f);
    // The viewport is divided by the content scale: 960 / 2 by 640 / 2.
    EXPECT_EQ(render->getScreenSize(), glm::vec2(480.0f, 320.0f));
    test::AssertCapture asserts;
    // A scale of zero is reported by an assertion and then ignored, so the earlier 2.0 stays in
    // force and the division above keeps a usable divisor.
    render->setContentScale(0.0f);
    EXPECT_TRUE(asserts.has("scale > 0"));
    EXPECT_EQ(render->getContentScale(), 2.0f);
}

TEST_F(DXRenderFixture, ViewportChangeCentresTheCameraAndIsAnnouncedOnce) {
    test::EventLog events({EVENT_SCREEN_SIZE_CHANGED});
    render->setViewport(960, 640);
    EXPECT_EQ(render->getCamera()->getPosition(), glm::vec2(480.0f, 320.0f));
    EXPECT_EQ(events.count(EVENT_SCREEN_SIZE_CHANGED), 1);
    // The same size again is no change, so the event count stays at one.
    render->setViewport(960, 640);
    EXPECT_EQ(events.count(EVENT_SCREEN_SIZE_CHANGED), 1);
}

TEST_F(DXRenderFixture, LayerScalesMultiplyOverTheirRanges) {
    render->setContentScale(1.5f);
    for (int layer : {-100, 0, 7, 1000})
        EXPECT_FLOAT_EQ(render->getLayerScale(layer), 1.5f) << "layer " << layer;
    // The two ranges overlap from 5 to 10, and there the factors multiply: layer 7 gets 1.5 * 2 *
    // 0.5 = 1.5. Layer 15 lies in the second range alone and gets 0.75. Layers outside both keep
    // the content scale of 1.5.
    const int a = render->addLayerScale(0, 10, 2.0f);
    const int b = render->addLayerScale(5, 20, 0.5f);
    EXPECT_NE(a, b);
    const struct {
        int layer;
        float factor;
    } cases[] = {{3, 2.0f}, {7, 1.0f}, {15, 0.5f}, {21, 1.0f}, {-1, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(render->getLayerScale(c.layer), 1.5f * c.factor) << "layer " << c.layer;
    EXPECT_TRUE(render->setLayerScale(b, 4.0f));
    EXPECT_FLOAT_EQ(render->getLayerScaleById(b), 4.0f);
    // An unknown id is not an error that stops anything: setting returns false, reading gives 0
    // and removing does nothing.
    EXPECT_FALSE(render->setLayerScale(12345, 1.0f));
    EXPECT_EQ(render->getLayerScaleById(12345), 0.0f);
    render->removeLayerScale(a);
    render->removeLayerScale(12345);
    EXPECT_FLOAT_EQ(render->getLayerScale(3), 1.5f);
    // Takes a layer number and keeps the scale that layer has now for the 3D drawing. Range a is
    // gone and b was changed to 4, so layer 7 gives 1.5 * 4 = 6.
    render->update3DLayerScale(7);
    EXPECT_FLOAT_EQ(render->get3DLayerScale(), 1.5f * 4.0f);
    // Frees the last range in use, so the loop can fill all kMaxLayerScales places; the next add
    // finds none and returns -1.
    render->removeLayerScale(b);
    for (int i = 0; i < kMaxLayerScales; ++i)
        EXPECT_GE(render->addLayerScale(0, 1, 1.0f), 0);
    EXPECT_EQ(render->addLayerScale(0, 1, 1.0f), -1) << "the ninth";
}

TEST_F(DXRenderFixture, ClipRectanglesAreCountedStoredInPixelsAndNeverReuseIds) {
    const math::TRect rect(glm::vec2(1, 2), glm::vec2(3, 4));
    std::vector<int> ids;
    for (int i = 0; i < kMaxClipRects; ++i)
        ids.push_back(render->addClipRect(0, 5, rect, false));
    EXPECT_EQ(render->addClipRect(0, 5, rect, false), -1) << "the 31st";
    // Removing one rectangle makes room for another, but the new one gets an id that none of the
    // earlier ones had. An owner still holding ids[3] therefore cannot change the newcomer by
    // mistake: its update returns false.
    render->removeClipRect(ids[3]);
    const int next = render->addClipRect(0, 5, rect, true);
    EXPECT_GE(next, 0);
    for (int id : ids)
        EXPECT_NE(next, id);
    EXPECT_FALSE(render->updateClipRect(ids[3], rect));

    render->setContentScale(2.0f);
    // getClipRect takes an index, while updateClipRect takes the id found in the result. The
    // rectangle was added as (1, 2, 3, 4) before the scale became 2, and it still comes back as
    // (2, 4, 6, 8).
    const ClipRect first = render->getClipRect(0);
    EXPECT_EQ(first.rect.x, 2.0f);
    EXPECT_EQ(first.rect.y, 4.0f);
    EXPECT_EQ(first.rect.w, 6.0f);
    EXPECT_EQ(first.rect.h, 8.0f);
    EXPECT_TRUE(render->updateClipRect(first.id, math::TRect(glm::vec2(1, 1), glm::vec2(1, 1))));
    EXPECT_EQ(render->getClipRect(0).rect.w, 2.0f) << "updates are scaled too";
}

// The split layer itself belongs to the first pass, and the second starts one above it, both
// limited by the thresholds: 10 to 20 split at 15 gives 10..15 and 16..20. A pass whose range is
// empty returns false but still writes its limits, as in 10..5. For a split at INT_MAX, adding one
// would overflow, so the second pass gets the reversed range INT_MAX..INT_MIN.
TEST_F(DXRenderFixture, SpritePassesSplitAtTheSplitLayer) {
    const struct {
        int minLayer, maxLayer, split;
        bool firstDraws;
        int firstFrom, firstTo;
        bool secondDraws;
        int secondFrom, secondTo;
    } cases[] = {
        {INT_MIN, INT_MAX, 0, true, INT_MIN, 0, true, 1, INT_MAX},
        {10, 20, 5, false, 10, 5, true, 10, 20},
        {10, 20, 15, true, 10, 15, true, 16, 20},
        {10, 20, 30, true, 10, 20, false, 31, 20},
        {INT_MIN, INT_MAX, INT_MAX, true, INT_MIN, INT_MAX, false, INT_MAX, INT_MIN},
    };
    for (const auto& c : cases) {
        render->setLayerThresholds(c.minLayer, c.maxLayer);
        render->setSplitLayer(c.split);
        int from = 0, to = 0;
        EXPECT_EQ(render->getPassLayers(0, from, to), c.firstDraws) << "split " << c.split;
        EXPECT_EQ(from, c.firstFrom);
        EXPECT_EQ(to, c.firstTo);
        EXPECT_EQ(render->getPassLayers(1, from, to), c.secondDraws) << "split " << c.split;
        EXPECT_EQ(from, c.secondFrom);
        EXPECT_EQ(to, c.secondTo);
    }
}

TEST_F(DXRenderFixture, RenderSpritesClearsDepthBetweenThePassesAndMovesThe3DCamera) {
    render->getCamera()->setPosition(glm::vec2(12.5f, 7.0f));
    render->renderSprites();
    EXPECT_EQ(render->get3DCamera()->getPosition(), glm::vec3(12.5f, 7.0f, 0.0f));
    // The first pass: no culling, no depth test, the last frame's depth cleared, the alpha blend
    // (set even though nothing is drawn); then the depth cleared again for the second pass.
    const std::vector<std::string> expected = {
        "SetRenderState(22, 1)", "SetRenderState(7, 0)", "Clear(0, 2, 0x0, 1, 0)", "SetRenderState(19, 5)",
        "SetRenderState(20, 6)", "SetRenderState(7, 1)", "Clear(0, 2, 0x0, 1, 0)", "SetRenderState(22, 3)",
        "SetRenderState(22, 1)", "SetRenderState(7, 0)",
    };
    std::vector<std::string> calls;
    // Only state changes and clears are compared, so other device calls may come and go without
    // failing the test. At the end culling and the depth test are both off again.
    for (const std::string& call : dx9::recorder::calls())
        if (call.rfind("SetRenderState", 0) == 0 || call.rfind("Clear", 0) == 0) calls.push_back(call);
    EXPECT_EQ(calls, expected);
}

TEST_F(DXRenderFixture, WorldOffsetIsStoredInPixels) {
    render->setContentScale(2.0f);
    render->setWorldOffset(glm::vec2(3.0f, -1.0f));
    // The getter returns pixels, not the units that were passed in: 3 * 2 and -1 * 2.
    EXPECT_EQ(render->getWorldOffset(), glm::vec2(6.0f, -2.0f));
}

TEST_F(DXRenderFixture, FramesAreAnnouncedAndUnbindTheShader) {
    test::EventLog events({EVENT_FRAME_BEGIN, EVENT_FRAME_END});
    const char* names[] = {"position", "color"};
    const char vs[] = "uniform float4x4 vp; float4 main(float4 p : POSITION) : POSITION { return p; }";
    const char ps[] = "float4 main() : COLOR { return 1; }";
    Shader* shader =
        Shader::createFromSource("frame", vs, sizeof(vs), ps, sizeof(ps), &gVertexP4C4, names, 2);
    ASSERT_NE(shader, nullptr);
    render->beginFrame();
    EXPECT_TRUE(render->setShader(shader, nullptr));
    render->endFrame();
    // endFrame drops the bound shader, so the next frame has to set its own and nothing refers to
    // this one when it is released.
    EXPECT_EQ(render->getShader(), nullptr);
    EXPECT_EQ(events.received, (std::vector<uint8_t>{EVENT_FRAME_BEGIN, EVENT_FRAME_END}));
    shader->release();
}

TEST_F(DXRenderFixture, SetShaderSkipsOnlyARepeatWithoutVertices) {
    const char* names[] = {"position", "color"};
    const char vs[] = "float4 main(float4 p : POSITION) : POSITION { return p; }";
    const char ps[] = "float4 main() : COLOR { return 1; }";
    Shader* shader =
        Shader::createFromSource("repeat", vs, sizeof(vs), ps, sizeof(ps), &gVertexP4C4, names, 2);
    ASSERT_NE(shader, nullptr);
    // Only the address matters here: nothing is drawn, so any non-null pointer serves as a vertex
    // source.
    const int vertices = 0;
    EXPECT_TRUE(render->setShader(shader, &vertices));
    EXPECT_TRUE(render->setShader(shader, &vertices)) << "a vertex source always binds again";
    EXPECT_EQ(dx9::recorder::calls("SetVertexShader").size(), 2u);
    // The vertex source is not remembered: the same shader without one is the bound state.
    EXPECT_FALSE(render->setShader(shader, nullptr));
    EXPECT_EQ(dx9::recorder::calls("SetVertexShader").size(), 2u);
    // The result tells whether the binding changed, so false is no failure. A null shader unbinds
    // the current one, and doing so twice changes nothing the second time.
    EXPECT_TRUE(render->setShader(nullptr, nullptr));
    EXPECT_FALSE(render->setShader(nullptr, nullptr));
    shader->release();
}

TEST_F(DXRenderFixture, Camera2DViewsTheScreenInPixelsWithYDown) {
    render->setViewport(200, 100);
    render->setContentScale(2.0f);
    Camera2D* camera = render->getCamera();
    // The matrix uses the truncated pixel position: x runs from 20 - 100 = -80 to 120 and y from
    // 90 at the bottom to -10 at the top. The view rectangle keeps the exact logical position
    // instead, so it starts at 10.3 - 50 = -39.7.
    camera->setPosition(glm::vec2(10.3f, 20.0f));
    glm::mat4 vp;
    camera->getViewProjection(vp);
    // Pixel position 20 (10.3 * 2 truncated), half the pixel size 100 x 50.
    EXPECT_EQ(vp, glm::ortho(20.0f - 100.0f, 20.0f + 100.0f, 40.0f + 50.0f, 40.0f - 50.0f, -1.0f, 1.0f));
    const math::TRect view = camera->getViewRect();
    EXPECT_FLOAT_EQ(view.x, 10.3f - 50.0f);
    EXPECT_FLOAT_EQ(view.y, 20.0f - 25.0f);
    EXPECT_FLOAT_EQ(view.w, 100.0f);
    EXPECT_FLOAT_EQ(view.h, 50.0f);
    EXPECT_TRUE(camera->isVisible(glm::vec2(10.0f, 20.0f)));
    // The view ends at -39.7 + 100 = 60.3, and a point right on that edge already counts as
    // outside.
    EXPECT_FALSE(camera->isVisible(glm::vec2(60.3f, 20.0f)));
}

TEST(Camera2D, WithoutARendererGivesIdentityAndSeesNothing) {
    Camera2D camera;
    // Starts as all zeros, so the identity can only come from getViewProjection writing it.
    glm::mat4 vp(0.0f);
    camera.getViewProjection(vp);
    EXPECT_EQ(vp, glm::mat4(1.0f));
    EXPECT_FALSE(camera.isVisible(glm::vec2(0.0f)));
}

} // namespace render_test
