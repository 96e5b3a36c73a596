/*
 * Compares the exact text of the Direct3D 9 device calls that a recorder collects with the calls
 * each renderer request is expected to make. Whole lists are compared in most tests, so an extra,
 * missing or reordered call fails as surely as a wrong argument. The record grows until
 * clearCalls() empties it, which is why tests with several steps clear it between them. Fixture
 * tests get a running renderer, while the RenderDXStart tests start and stop the engine themselves
 * because creation is what they check.
 */
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/log_capture.h"

namespace render_dx_test {

using Calls = std::vector<std::string>;
using dx9::recorder::calls;
using test::DXRenderFixture;

TEST_F(DXRenderFixture, ReportsItsApiAndNoErrors) {
    EXPECT_EQ(render->getAPI(), raDirectX9);
    EXPECT_TRUE(render->checkError("here", 1));
}

// The rows share one device, so their order matters: each list holds just what changes from the
// row before. bmOpaque switches state 27 to 0 and bmAlpha switches it back to 1, after which the
// later kinds send factors alone. The unknown kind 9 falls back to the alpha pair (5, 6), so the
// bmAlpha after it sends nothing.
TEST_F(DXRenderFixture, BlendKindsSetFactorsAndTheAlphaSwitch) {
    const struct {
        int kind;
        Calls expected;
    } cases[] = {
        {bmOpaque, {"SetRenderState(19, 2)", "SetRenderState(20, 1)", "SetRenderState(27, 0)"}},
        {bmAlpha, {"SetRenderState(19, 5)", "SetRenderState(20, 6)", "SetRenderState(27, 1)"}},
        {bmAdditive, {"SetRenderState(19, 5)", "SetRenderState(20, 2)"}},
        {bmMultiply, {"SetRenderState(19, 9)", "SetRenderState(20, 1)"}},
        {bmScreen, {"SetRenderState(19, 10)", "SetRenderState(20, 2)"}},
        {bmDstColorOne, {"SetRenderState(19, 9)", "SetRenderState(20, 2)"}},
        {bmDstColorSrcAlpha, {"SetRenderState(19, 9)", "SetRenderState(20, 5)"}},
        {bmDstColorSrcAlpha, {}},
        {9, {"SetRenderState(19, 5)", "SetRenderState(20, 6)"}},
        {bmAlpha, {}}, // the same pair: cached
    };
    for (const auto& c : cases) {
        dx9::recorder::clearCalls();
        render->setBlendMode(c.kind);
        EXPECT_EQ(calls(), c.expected) << "kind " << c.kind;
    }
}

TEST_F(DXRenderFixture, TextureFiltersAndAddressStatesAreCached) {
    render->setTextureFilter(0, 0);
    EXPECT_EQ(calls(), (Calls{"SetSamplerState(0, 6, 2)", "SetSamplerState(0, 5, 2)",
                              "SetSamplerState(0, 1, 3)", "SetSamplerState(0, 2, 3)"}));
    dx9::recorder::clearCalls();
    render->setTextureFilter(0, 0);
    // The repeat of (0, 0) adds nothing. Going to (1, 1) changes states 6 and 5, while the address
    // states 1 and 2 stay at 3 and are not sent again.
    render->setTextureFilter(1, 1);
    EXPECT_EQ(calls(), (Calls{"SetSamplerState(0, 6, 1)", "SetSamplerState(0, 5, 1)"}));
}

TEST_F(DXRenderFixture, ANewViewportSizeResetsTheDeviceOnce) {
    render->setViewport(960, 640);
    const Calls reset = calls("Reset");
    EXPECT_EQ(reset, Calls{"Reset(960x640)"});
    EXPECT_EQ(calls("SetViewport"), Calls{"SetViewport(0, 0, 960, 640, 0, 100)"});
    // Five is also the number of render states set at startup: 22, 8, 27, 19 and 20.
    EXPECT_EQ(calls("SetRenderState").size(), 5u) << "the default states again";
    dx9::recorder::clearCalls();
    render->setViewport(960, 640);
    EXPECT_EQ(calls(), Calls{"SetViewport(0, 0, 960, 640, 0, 100)"});
}

TEST_F(DXRenderFixture, DepthAndCullingStates) {
    // The second argument asks for a depth clear, independently of the first. State 7 is sent on
    // both calls although it stays 0, while the repeated setDepthWrite(false) is cached and sends
    // state 14 once.
    render->setDepthTest(false, true);
    render->setDepthTest(false, false);
    render->setDepthWrite(false);
    render->setDepthWrite(false);
    render->setCulling(true);
    render->setCulling(false);
    EXPECT_EQ(calls(), (Calls{"SetRenderState(7, 0)", "Clear(0, 2, 0x0, 1, 0)", "SetRenderState(7, 0)",
                              "SetRenderState(14, 0)", "SetRenderState(22, 3)", "SetRenderState(22, 1)"}));
}

TEST_F(DXRenderFixture, FramesAreScenesThatArePresented) {
    render->beginFrame();
    render->endFrame();
    // The clear at frame start has mask 1, not the 2 of a depth clear, so old depth values remain
    // until something asks for setDepthTest with a clear.
    EXPECT_EQ(calls(), (Calls{"BeginScene()", "Clear(0, 1, 0x0, 1, 0)", "EndScene()", "Present()"}));
}

TEST(RenderDXStart, SetsTheDefaultStatesOnTheNewDevice) {
    test::startEngine();
    ASSERT_TRUE(Render::init(raDirectX9));
    // The sprite and entity shader items build their programs between the device and its states.
    Calls states;
    int programs = 0;
    // Shader creation is counted and left out, so the expected list does not depend on how the
    // programs are built.
    for (const std::string& call : calls()) {
        const bool shaderWork =
            call.starts_with("D3DXCompileShader") || call.starts_with("CreateVertexShader") ||
            call.starts_with("CreatePixelShader") || call.starts_with("Release(buf") ||
            call.starts_with("CreateVertexDeclaration") || call.starts_with("GetConstantByName");
        programs += call.starts_with("CreateVertexShader") ? 1 : 0;
        if (!shaderWork) states.push_back(call);
    }
    EXPECT_EQ(programs, 6);
    EXPECT_EQ(states, (Calls{"Direct3DCreate9(32)", "CreateDevice(0, 1, 0x44, 0x0)", "SetRenderState(22, 1)",
                             "SetRenderState(8, 3)", "SetRenderState(27, 1)", "SetRenderState(19, 5)",
                             "SetRenderState(20, 6)", "SetSamplerState(0, 6, 2)", "SetSamplerState(0, 5, 2)",
                             "SetSamplerState(0, 1, 3)", "SetSamplerState(0, 2, 3)"}));
    test::stopEngine();
    EXPECT_EQ(dx9::recorder::liveObjects(), 0);
}

TEST(RenderDXStart, FailsWithoutADevice) {
    const struct {
        const char* call;
        const char* log;
    } cases[] = {
        {"Direct3DCreate9", "Can't initialised DirectX9 interface! SDK_version = 32"},
        {"CreateDevice", "Can't create D3D Device! HRESULT ERROR = 'Invalid call'"},
    };
    for (const auto& c : cases) {
        test::startEngine();
        dx9::recorder::failCall(c.call, dx9::D3DERR_INVALIDCALL);
        test::LogCapture log;
        EXPECT_FALSE(Render::init(raDirectX9)) << c.call;
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        // Holds for both rows, including the one where the interface was created and only the
        // device failed.
        EXPECT_EQ(dx9::getDevice(), nullptr);
        test::stopEngine();
    }
}

} // namespace render_dx_test
