/*
 * Creates 2D textures with a single level, plain or S3TC-compressed, and updates or fills parts of
 * them from memory or from the framebuffer. The format indexes a table that supplies the GL format
 * and type, and an empty row marks it as unsupported. Uploads and copies work through the texture
 * bound on unit 0 and leave that unit active with nothing bound, so an earlier binding there is
 * lost.
 */
#include "native/graphics/render/es/texture_es.h"

#include "native/core/event.h"
#include "native/core/log.h"
#include "native/graphics/render/es/gl_api.h"
#include "native/resources/resource_loader.h"

#include <algorithm>
#include <cstdint>

namespace {

struct GLFormat {
    GLenum format; // 0: none
    GLenum type;   // 0: compressed
};

// The row number is the texture's format value, so rows cannot be moved or removed; the empty ones
// hold their places.
const GLFormat kFormats[Texture::numFormats] = {
    {GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0},
};

// Stays 0 until backend() has asked the driver.
GLint gMaxSize = 0;

Texture* newTexture(const char* name) {
    return new TextureES(name);
}

void deleteTexture(Texture* texture) {
    delete static_cast<TextureES*>(texture);
}

int maxSize() {
    return int(gMaxSize);
}

bool supported(int format) {
    return format >= 0 && format < Texture::numFormats && kFormats[format].format != 0;
}

} // namespace

Texture::Backend TextureES::backend() {
    // Needs a current context and a loaded gGL, so the renderer has to be constructed first.
    gGL.getIntegerv(GL_MAX_TEXTURE_SIZE, &gMaxSize);
    return {&newTexture, &deleteTexture, &maxSize};
}

TextureES::~TextureES() {
    if (mHandle) gGL.deleteTextures(1, &mHandle);
}

void TextureES::bind(unsigned stage) {
    // The unit stays active afterwards, so later texture calls act on this stage.
    gGL.activeTexture(GL_TEXTURE0 + stage);
    gGL.bindTexture(GL_TEXTURE_2D, mHandle);
    // An error (this bind's or one left pending by an earlier call) is reported, not fatal.
    const GLenum err = gGL.getError();
    if (err != GL_NO_ERROR)
        KIV_LOG_ERROR("OpenGL error 0x%x at binding texture '%s'\n", unsigned(err), getName());
}

void TextureES::unbind(unsigned stage) {
    gGL.activeTexture(GL_TEXTURE0 + stage);
    gGL.bindTexture(GL_TEXTURE_2D, 0);
}

void TextureES::copyFromFramebuffer(glm::uvec2& dstXY, glm::uvec2& dstDXDY, const glm::uvec2& srcXY) {
    KIV_ASSERT(dstDXDY.x <= mWidth && dstDXDY.y <= mHeight && dstXY.x <= mWidth && dstXY.y <= mHeight);
    // Also keeps the mWidth - 1 and mHeight - 1 below from wrapping around at zero.
    if (!mHandle || mWidth == 0 || mHeight == 0) return;
    // The parameters are references, so the caller sees the clamped values.
    dstDXDY.x = std::min(dstDXDY.x, mWidth);
    dstDXDY.y = std::min(dstDXDY.y, mHeight);
    dstXY.x = std::min(dstXY.x, mWidth - 1);
    dstXY.y = std::min(dstXY.y, mHeight - 1);
    // A zero extent would wrap to a huge unsigned value in the subtraction that follows.
    if (dstDXDY.x == 0 || dstDXDY.y == 0) return;
    // The region may not leave the texture from the clamped corner.
    const GLsizei w = GLsizei(std::min(dstDXDY.x - 1, mWidth - dstXY.x));
    const GLsizei h = GLsizei(std::min(dstDXDY.y - 1, mHeight - dstXY.y));
    bind(0);
    gGL.copyTexSubImage2D(GL_TEXTURE_2D, 0, GLint(dstXY.x), GLint(dstXY.y), GLint(srcXY.x), GLint(srcXY.y), w,
                          h);
    unbind(0);
}

void TextureES::createImpl(int format, unsigned width, unsigned height, const void* texels, unsigned size) {
    Image image;
    if (!prepareImage(mHandle != 0, supported(format), format, format, width, height, texels, size, image))
        return;
    const GLFormat& gl = kFormats[format];
    gGL.genTextures(1, &mHandle);
    gGL.activeTexture(GL_TEXTURE0);
    gGL.bindTexture(GL_TEXTURE_2D, mHandle);
    // Rows are tightly packed. A GL_RGB row 3 texels wide has 9 bytes; under GL's default
    // alignment of 4 each row would be taken as 12 and the image would shear.
    gGL.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl.type == 0)
        gGL.compressedTexImage2D(GL_TEXTURE_2D, 0, gl.format, GLsizei(mWidth), GLsizei(mHeight), 0,
                                 GLsizei(image.size), image.texels);
    else
        gGL.texImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), GLsizei(mWidth), GLsizei(mHeight), 0, gl.format,
                       gl.type, image.texels);
    gGL.bindTexture(GL_TEXTURE_2D, 0);
    const GLenum error = gGL.getError();
    if (error == GL_NO_ERROR) return;
    if (error == GL_OUT_OF_MEMORY) {
        // Made by the resource loader's worker too: sent once its record is left.
        resource_loader::sendEvent(EVENT_OUT_OF_MEMORY, (void*)(intptr_t)-1, 0);
        // The handle is kept after a failure and is released by the destructor.
        mError = teNotEnoughMemory;
    } else {
        KIV_LOG_ERROR("Fail to create texture, API Error code is '%d'\n", int(error));
        mError = teApiError;
    }
}

bool TextureES::writeTexelsImpl(unsigned x, unsigned y, unsigned width, unsigned height, const void* texels) {
    const GLFormat& gl = kFormats[mFormat];
    bind(0);
    // Alignment is context state that other code may have changed, so it is set again before each
    // upload.
    gGL.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.texSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(width), GLsizei(height), gl.format,
                      gl.type, texels);
    unbind(0);
    if (gGL.getError() != GL_NO_ERROR) {
        mError = teApiError;
        return false;
    }
    return true;
}
