// The OpenGL back end of the renderer: frame start, viewport, sampling, blending, depth and
// culling through the caches of the base, and the GL error check. The platform swaps buffers.
#pragma once

#include "native/graphics/render.h"

class RenderES : public Render {
public:
    RenderES(); // loads the GL entry points; the context is current

    bool initInstance() override;
    int getAPI() const override { return raOpenGL; }
    void beginFrame() override;
    void setViewport(int width, int height) override;
    void setTextureFilter(int minFilter, int magFilter) override;
    void setBlendMode(int kind) override;
    void setBlendFunc(int src, int dst) override;
    void setDepthTest(bool enable, bool clear) override;
    void setDepthWrite(bool enable) override;
    void setCulling(bool enable) override;
    bool checkError(const char* file, int line) override;
};
