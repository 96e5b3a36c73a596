/*
 * Checks the OpenGL renderer in two ways: by the GL calls a GLCallLog records while it is in
 * scope, and by the state or pixels read back from a real context. The call tests show which
 * requests are cached and which reach GL every time. The pixel tests draw coloured triangles
 * through a small shader and prove that blending, depth and culling have the intended effect.
 * Renderer state carries over between requests, so many tests first put it into a known, different
 * state.
 */
#include "native/graphics/render/es/render_es.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/shader.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <cstring>

namespace render_es_test {

using test::GLCallLog;

class RenderES : public test::GLRenderFixture {
protected:
    // Builds a blend call in the text form the call log uses, so expected values can be written
    // with GL constants: hex(GL_SRC_ALPHA, GL_ONE) gives "blendFunc(0x302, 0x1)".
    std::string hex(unsigned a, unsigned b) {
        char text[64];
        std::snprintf(text, sizeof(text), "blendFunc(0x%x, 0x%x)", a, b);
        return text;
    }
};

TEST_F(RenderES, ReportsItsApi) {
    EXPECT_EQ(render->getAPI(), raOpenGL);
    test::LogCapture log;
    EXPECT_TRUE(render->checkError("here", 1));
    // A check that finds no error must also stay silent in the log.
    EXPECT_EQ(log.text(), "");
}

TEST_F(RenderES, BlendKindsSetTheirFactorsOnceEach) {
    const struct {
        int kind;
        GLenum src, dst;
    } cases[] = {
        {bmAlpha, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {bmAdditive, GL_SRC_ALPHA, GL_ONE},
        {bmMultiply, GL_DST_COLOR, GL_ZERO},
        {bmScreen, GL_ONE_MINUS_DST_COLOR, GL_ONE},
        {bmDstColorOne, GL_DST_COLOR, GL_ONE},
        {bmDstColorSrcAlpha, GL_DST_COLOR, GL_SRC_ALPHA},
        {bmOpaque, GL_ONE, GL_ZERO},
        {9, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const auto& c : cases) {
        // Without this the cache could swallow the request under test, since the kind may already
        // be set. bmOpaque is itself one of the cases, so it needs bmAlpha as its predecessor. The
        // log is created afterwards to leave this call out, and the second identical request must
        // add nothing to it.
        render->setBlendMode(c.kind == bmOpaque ? bmAlpha : bmOpaque); // a different pair first
        GLCallLog log;
        render->setBlendMode(c.kind);
        render->setBlendMode(c.kind);
        EXPECT_EQ(log.calls, std::vector<std::string>{hex(c.src, c.dst)}) << "kind " << c.kind;
    }
}

TEST_F(RenderES, BlendKindsWithTheSamePairSendNothingAndNeverSwitchBlendingOff) {
    render->setBlendMode(bmMultiply);
    GLCallLog log;
    // Opaque drawing is done with the factors one and zero alone, which overwrite the target. A
    // glDisable for blending would show up in the log as an extra call; the Direct3D renderer, by
    // contrast, does flip a switch here.
    render->setBlendMode(bmOpaque);
    render->setBlendMode(bmAlpha);
    render->setBlendMode(9); // the alpha pair again: cached
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{hex(GL_ONE, GL_ZERO), hex(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}));
}

TEST_F(RenderES, TextureFiltersAreCached) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glTexParameteri acts on the bound texture, so one has to be bound before the filter is set.
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::string minLinear = "texParameteri(0x2801, 0x2601)",
                      magLinear = "texParameteri(0x2800, 0x2601)";
    const std::string minNearest = "texParameteri(0x2801, 0x2600)";
    const std::string wrapS = "texParameteri(0x2802, 0x812f)", wrapT = "texParameteri(0x2803, 0x812f)";
    GLCallLog log;
    render->setTextureFilter(0, 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{minLinear, magLinear, wrapS, wrapT}));
    log.calls.clear();
    render->setTextureFilter(0, 0);
    EXPECT_TRUE(log.calls.empty());
    // Only the first argument changes, so the magnification filter stays cached. The two wrap
    // modes are sent again along with any filter change seen here, although their value is the
    // same; a full repeat sends nothing.
    render->setTextureFilter(1, 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{minNearest, wrapS, wrapT}));
    glDeleteTextures(1, &texture);
}

TEST_F(RenderES, DepthTestAndWriteAreCachedCullingIsNot) {
    GLCallLog log;
    render->setDepthTest(true, true); // already on (initial cache): only the clear
    render->setDepthTest(false, false);
    render->setDepthTest(false, false);
    render->setDepthWrite(false);
    render->setDepthWrite(false);
    render->setCulling(true);
    render->setCulling(true);
    // Seven requests give five calls: the second depth test and the second depth write request are
    // cached, while both culling requests reach GL.
    const std::vector<std::string> expected = {"clear(0x100)", "disable(0xb71)", "depthMask(0)",
                                               "enable(0xb44)", "enable(0xb44)"};
    EXPECT_EQ(log.calls, expected);
}

// A frame begins in the alpha blend; the cache knows it, so the kind the last frame ended in,
// asked for again after empty sprite passes, reaches GL.
TEST_F(RenderES, BlendRequestsAfterAFrameBeginReachGL) {
    const struct {
        int kind;
        GLint src, dst;
    } cases[] = {
        {bmAdditive, GL_SRC_ALPHA, GL_ONE},
        {bmMultiply, GL_DST_COLOR, GL_ZERO},
        {bmOpaque, GL_ONE, GL_ZERO},
    };
    // Asks GL for the factors really in force instead of reading the call log, so a cache that
    // disagrees with GL is noticed.
    const auto pair = [] {
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        glGetIntegerv(GL_BLEND_DST_RGB, &dst);
        return std::pair{src, dst};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        render->setBlendMode(c.kind); // where the last frame ended
        render->beginFrame();
        EXPECT_EQ(pair(), (std::pair<GLint, GLint>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
        render->renderSprites(); // no sprites: both passes empty
        // With bmMultiply, GL holds the alpha pair at this point. If the cache still said multiply
        // from before the frame, this request would be dropped and the alpha pair would remain.
        render->setBlendMode(c.kind);
        EXPECT_EQ(pair(), (std::pair<GLint, GLint>{c.src, c.dst}));
        render->endFrame();
    }
}

TEST_F(RenderES, BeginFrameClearsToOpaqueBlack) {
    // Fills the target with white first, so black pixels afterwards can only come from the clear
    // in beginFrame.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    render->beginFrame();
    render->endFrame();
    for (uint32_t p : readPixels())
        ASSERT_EQ(p, 0xFF000000u);
}

TEST_F(RenderES, CheckErrorReportsAPendingError) {
    // The error is provoked on purpose, so the fixture is told to accept it. checkError also
    // raises an assertion, which AssertCapture takes so that the test can go on and look at it.
    allowGLErrors(true);
    glEnable(0xFFFF); // not a capability
    test::AssertCapture asserts;
    test::LogCapture log;
    EXPECT_FALSE(render->checkError("file.cpp", 12));
    EXPECT_TRUE(log.contains("OpenGL ES error 0x500 in file file.cpp at line 12"));
    EXPECT_TRUE(asserts.has("errCode == 0"));
}

// Draws screen-space triangles of one colour with a small shader.
class RenderESPixels : public test::GLFlatFixture {
protected:
    // A quad over the whole target (two clockwise triangles on screen) at depth z.
    void fill(float r, float g, float b, float a, float z = 0.0f) {
        const Vertex quad[6] = {{-1, 1, z, 1, r, g, b, a}, {1, 1, z, 1, r, g, b, a},
                                {1, -1, z, 1, r, g, b, a}, {-1, 1, z, 1, r, g, b, a},
                                {1, -1, z, 1, r, g, b, a}, {-1, -1, z, 1, r, g, b, a}};
        draw(quad, 6);
    }
    // The shader is set with the same pointer that is drawn from, because the attributes are bound
    // to that vertex memory; setting the shader alone would leave them without this data.
    void draw(const Vertex* vertices, unsigned count) {
        render->setShader(shader, vertices);
        EXPECT_TRUE(Mesh::drawVertices(vertices, count, ptTriangles));
    }
};

TEST_F(RenderESPixels, EachBlendKindOverAKnownColour) {
    // Destination (0.5, 0.25, 1, 1) as bytes 128, 64, 255; source (0.2, 0.4, 0.6) at alpha 0.5.
    const struct {
        int kind;
        int r, g, b;
    } cases[] = {
        {bmAlpha, 90, 83, 204},    {bmAdditive, 154, 115, 255},   {bmMultiply, 26, 26, 153},
        {bmScreen, 153, 140, 255}, {bmDstColorOne, 154, 90, 255}, {bmDstColorSrcAlpha, 90, 58, 255},
        {bmOpaque, 51, 102, 153},
    };
    for (const auto& c : cases) {
        render->beginFrame();
        // The ground is laid without blending, so its colour is exact whichever kind the previous
        // row ended in.
        render->setBlendMode(bmOpaque);
        fill(128 / 255.0f, 64 / 255.0f, 1.0f, 1.0f);
        render->setBlendMode(c.kind);
        fill(0.2f, 0.4f, 0.6f, 0.5f);
        render->endFrame();
        const test::Rgba p = pixel(32, 32);
        EXPECT_NEAR(p.r, c.r, 2) << "kind " << c.kind;
        EXPECT_NEAR(p.g, c.g, 2) << "kind " << c.kind;
        EXPECT_NEAR(p.b, c.b, 2) << "kind " << c.kind;
    }
}

TEST_F(RenderESPixels, DepthClearLetsLaterDrawingThrough) {
    render->beginFrame();
    render->setBlendMode(bmOpaque);
    render->setDepthTest(false, false);
    render->setDepthTest(true, true);
    fill(1, 0, 0, 1, -0.5f); // near: writes depth
    fill(0, 1, 0, 1, 0.5f);  // farther: hidden
    EXPECT_RGBA_NEAR(pixel(10, 10), 255, 0, 0, 255);
    // The test is on already, so it is the clear that counts: without it the blue quad at 0.5
    // would fail against the depth the red one stored at -0.5.
    render->setDepthTest(true, true);
    fill(0, 0, 1, 1, 0.5f); // after the clear it passes
    EXPECT_RGBA_NEAR(pixel(10, 10), 0, 0, 255, 255);
    render->setDepthTest(false, false);
    render->endFrame();
}

TEST_F(RenderESPixels, CullingDropsTrianglesWoundCounterClockwiseOnScreen) {
    // Left half clockwise on screen (y up in clip space: top-left, top-mid, bottom-left);
    // right half counter-clockwise.
    const Vertex triangles[6] = {
        {-1, 1, 0, 1, 1, 1, 1, 1}, {0, 1, 0, 1, 1, 1, 1, 1},  {-1, -1, 0, 1, 1, 1, 1, 1},
        {0, 1, 0, 1, 1, 1, 1, 1},  {0, -1, 0, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1, 1, 1},
    };
    render->beginFrame();
    render->setBlendMode(bmOpaque);
    render->setCulling(true);
    draw(triangles, 6);
    render->setCulling(false);
    render->endFrame();
    EXPECT_RGBA_NEAR(pixel(4, 8), 255, 255, 255, 255);
    // Both sample points lie inside their triangles: on a 64 x 64 target, (52, 4) is within the
    // right one, so black there means the triangle was dropped and not that the point missed it.
    EXPECT_RGBA_NEAR(pixel(52, 4), 0, 0, 0, 255);
}

} // namespace render_es_test
