/*
 * Turns the renderer's state requests into GL calls, skipping those whose cached value already
 * matches. The constructor loads the entry point table, which every other method calls through, so
 * the context must be current before the object is made. Blend modes are translated to GL factors
 * and passed down to setBlendFunc, which keeps the factor cache.
 */
#include "native/graphics/render/es/render_es.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/render/es/gl_api.h"

namespace {

// Indexed by the src and dst that blendFactors returns, so the order must follow that enum.
const GLenum kBlendFactors[numBlendFactors] = {
    GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};

// 1 selects nearest; every other value falls back to linear.
GLint filterOf(int filter) {
    return filter == 1 ? GL_NEAREST : GL_LINEAR;
}

} // namespace

RenderES::RenderES() {
    loadGLApi();
    const GLubyte* version = gGL.getString(GL_VERSION);
    KIV_LOG_INFO("OpenGL: %s\n", version ? reinterpret_cast<const char*>(version) : "null");
}

bool RenderES::initInstance() {
    if (!Render::initInstance()) return false;
    // GL treats counter-clockwise triangles as front by default; here clockwise ones are, which
    // decides what setCulling(true) drops.
    gGL.frontFace(GL_CW);
    return checkError(__FILE__, __LINE__);
}

void RenderES::beginFrame() {
    Render::beginFrame();
    gGL.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Only colour is cleared; depth is cleared on request in setDepthTest.
    gGL.clear(GL_COLOR_BUFFER_BIT);
    gGL.enable(GL_BLEND);
    setBlendMode(bmAlpha); // through the cache, so a later request sees what is set
    checkError(__FILE__, __LINE__);
}

void RenderES::setViewport(int width, int height) {
    gGL.viewport(0, 0, width, height);
    Render::setViewport(width, height);
}

void RenderES::setTextureFilter(int minFilter, int magFilter) {
    if (minFilter == mMinFilter && magFilter == mMagFilter) return;
    if (minFilter != mMinFilter) {
        gGL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterOf(minFilter));
        mMinFilter = minFilter;
    }
    if (magFilter != mMagFilter) {
        gGL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterOf(magFilter));
        mMagFilter = magFilter;
    }
    gGL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void RenderES::setBlendMode(int kind) {
    if (kind == mBlendMode) return;
    const BlendFactors factors = blendFactors(kind);
    setBlendFunc(int(kBlendFactors[factors.src]), int(kBlendFactors[factors.dst]));
    mBlendMode = kind;
}

void RenderES::setBlendFunc(int src, int dst) {
    if (src == mBlendSrc && dst == mBlendDst) return;
    gGL.blendFunc(GLenum(src), GLenum(dst));
    mBlendSrc = src;
    mBlendDst = dst;
}

void RenderES::setDepthTest(bool enable, bool clear) {
    if (enable != mDepthTest) {
        if (enable)
            gGL.enable(GL_DEPTH_TEST);
        else
            gGL.disable(GL_DEPTH_TEST);
        mDepthTest = enable;
    }
    // glClear obeys the depth mask, so this has no effect on the depth buffer while depth writes
    // are off.
    if (clear) gGL.clear(GL_DEPTH_BUFFER_BIT);
}

void RenderES::setDepthWrite(bool enable) {
    if (enable == mDepthWrite) return;
    gGL.depthMask(enable ? GL_TRUE : GL_FALSE);
    mDepthWrite = enable;
}

// Not cached: each call reaches GL.
void RenderES::setCulling(bool enable) {
    if (enable)
        gGL.enable(GL_CULL_FACE);
    else
        gGL.disable(GL_CULL_FACE);
}

bool RenderES::checkError(const char* file, int line) {
    // Reading the error also resets it, so a second call does not report the same one again.
    const GLenum errCode = gGL.getError();
    if (errCode == GL_NO_ERROR) return true;
    KIV_LOG_ERROR("OpenGL ES error 0x%x in file %s at line %d\n", errCode, file, line);
    KIV_REPORT(errCode == 0);
    return false;
}
