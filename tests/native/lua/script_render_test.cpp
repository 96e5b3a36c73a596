#include "native/core/event.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/debug_draw/debug_draw.h"
#include "tests/native/lua/lua_fixture.h"

#include <cstring>

namespace script_render_test {

// The renderer on the recording device with debug drawing, and a script state with Vec2.
class ScriptRender : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        writeData("shaders/hlsl/debugDraw_vs.hlsl",
                  "uniform float4x4 vp;\nuniform float pointSize;\n"
                  "float4 main(float4 p : POSITION) : POSITION { return mul(vp, p); }\n");
        writeData("shaders/hlsl/debugDraw_ps.hlsl", "float4 main(float4 c : COLOR0) : COLOR { return c; }\n");
        event::init();
        ASSERT_TRUE(Render::init(raDirectX9));
        Render::getInstance()->setViewport(960, 640);
        debugDraw::init();
        createState();
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
    }
    void TearDown() override {
        debugDraw::shutdown();
        Render::shutdown();
        event::shutdown();
        dx9::recorder::reset();
        LuaFixture::TearDown();
    }
};

// Runs a script chunk whenever the 2-D debug shapes are drawn.
class ScriptDrawer : public event::Listener {
public:
    ScriptDrawer(std::function<bool(const std::string&)> run, std::string code)
        : mRun(std::move(run)), mCode(std::move(code)) {}
    void onEvent(uint8_t, void*) override { ran = mRun(mCode); }

    bool ran = false;

private:
    std::function<bool(const std::string&)> mRun;
    std::string mCode;
};

TEST_F(ScriptRender, ScreenSizeCameraAndLayerThresholdsReachTheRenderer) {
    Render::getInstance()->setContentScale(2.0f);
    EXPECT_EQ(eval("render_getScreenSize().x .. ',' .. render_getScreenSize().y"), "480,320");
    EXPECT_EQ(eval("render_getCameraPos().x .. ',' .. render_getCameraPos().y"), "480,320");
    ASSERT_TRUE(run("RenderHelper:setLayerThresholds(-5, 12)")) << mLastError;
    EXPECT_EQ(Render::getInstance()->getMinLayer(), -5);
    EXPECT_EQ(Render::getInstance()->getMaxLayer(), 12);
}

TEST_F(ScriptRender, ADebugPointIsDrawnOnlyInsideTheDebugEvents) {
    const std::string code = "debugDraw_setColor(1, 0, 0, 1) debugDraw_drawPoint2D(Vec2(3, 4))";
    ASSERT_TRUE(run(code)) << mLastError;
    debugDraw::render();
    EXPECT_TRUE(dx9::recorder::calls("DrawPrimitiveUP").empty()) << "drawn outside: nothing kept";

    for (uint8_t id : {EVENT_DEBUG_DRAW_2D, EVENT_DEBUG_DRAW_3D}) {
        dx9::recorder::clearCalls();
        ScriptDrawer drawer([this](const std::string& chunk) { return run(chunk); }, code);
        event::registerListener(id, &drawer);
        debugDraw::render();
        event::unregisterListener(id, &drawer);
        EXPECT_TRUE(drawer.ran) << mLastError;
        EXPECT_EQ(dx9::recorder::calls("DrawPrimitiveUP"),
                  std::vector<std::string>{"DrawPrimitiveUP(1, 1, 32)"});
        const std::vector<uint8_t> bytes = dx9::recorder::lastUserVertices();
        ASSERT_EQ(bytes.size(), 32u);
        float vertex[8];
        std::memcpy(vertex, bytes.data(), sizeof(vertex));
        EXPECT_EQ(vertex[0], 3.0f);
        EXPECT_EQ(vertex[1], 4.0f);
        EXPECT_EQ(vertex[4], 1.0f) << "red";
        EXPECT_EQ(vertex[5], 0.0f);
    }
}

TEST_F(ScriptRender, CirclesEllipsesAndPointSizeFromScripts) {
    ScriptDrawer drawer([this](const std::string& chunk) { return run(chunk); },
                        "debugDraw_setPointSize(2) debugDraw_drawCircle2D(Vec2(0, 0), 10) "
                        "debugDraw_drawEllipse2D(Vec2(0, 0), Vec2(1, 2))");
    event::registerListener(EVENT_DEBUG_DRAW_2D, &drawer);
    debugDraw::render();
    event::unregisterListener(EVENT_DEBUG_DRAW_2D, &drawer);
    EXPECT_TRUE(drawer.ran) << mLastError;
    EXPECT_EQ(dx9::recorder::calls("DrawPrimitiveUP"),
              std::vector<std::string>{"DrawPrimitiveUP(2, 32, 32)"});
    EXPECT_EQ(dx9::recorder::calls("SetFloat(vs:pointSize"),
              (std::vector<std::string>{"SetFloat(vs:pointSize, 1)", "SetFloat(vs:pointSize, 2)"}))
        << "once when the shader was made, then the script's change";
}

} // namespace script_render_test
