// The Direct3D 9 back end of the renderer: creates the interface and the device, brackets each
// frame with a scene and presents it, resets the device on a new viewport size and maps the
// state requests onto render and sampler states behind caches.
#pragma once

#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9.h"

class RenderDX : public Render {
public:
    RenderDX();
    ~RenderDX() override;

    bool initInstance() override;
    int getAPI() const override { return raDirectX9; }
    void beginFrame() override;
    void endFrame() override;
    void setViewport(int width, int height) override;
    void setTextureFilter(int minFilter, int magFilter) override;
    void setBlendMode(int kind) override;
    void setBlendFunc(int src, int dst) override;
    void setDepthTest(bool enable, bool clear) override;
    void setDepthWrite(bool enable) override;
    void setCulling(bool enable) override;
    bool checkError(const char*, int) override { return true; }

private:
    void setDefaultStates();

    dx9::D3DPRESENT_PARAMETERS mPresentParams{};
    bool mAlphaBlendEnabled = true;
    int mSamplerAddressMode = dx9::D3DTADDRESS_WRAP;
};
