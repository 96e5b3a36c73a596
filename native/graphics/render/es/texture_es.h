// The OpenGL texture back end: one texture object with a single level, uploaded with byte row
// alignment. Creating a texture and writing texels leave unit 0 active with no texture bound.
#pragma once

#include "native/graphics/render/texture.h"

#include <GL/glew.h>

class TextureES : public Texture {
public:
    static Backend backend();

    explicit TextureES(const char* name) : Texture(name) {}
    ~TextureES() override;
    void bind(unsigned stage) override;
    void unbind(unsigned stage) override;
    void copyFromFramebuffer(glm::uvec2& dstXY, glm::uvec2& dstDXDY, const glm::uvec2& srcXY) override;
    void createImpl(int format, unsigned width, unsigned height, const void* texels, unsigned size) override;

    GLuint getHandle() const { return mHandle; }

protected:
    bool writeTexelsImpl(unsigned x, unsigned y, unsigned width, unsigned height,
                         const void* texels) override;

private:
    GLuint mHandle = 0;
};
