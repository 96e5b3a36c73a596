// The Direct3D 9 texture back end: a managed texture whose top level holds the image. Format-0
// texels arrive as B, G, R, A; 24-bit texels are stored as 32-bit B, G, R, 255.
#pragma once

#include "native/graphics/render/dx9/d3d9.h"
#include "native/graphics/render/texture.h"

class TextureDX : public Texture {
public:
    static Backend backend();

    explicit TextureDX(const char* name) : Texture(name) {}
    ~TextureDX() override;
    void bind(unsigned stage) override;
    void unbind(unsigned) override {}
    void copyFromFramebuffer(glm::uvec2&, glm::uvec2&, const glm::uvec2&) override {}
    void createImpl(int format, unsigned width, unsigned height, const void* texels, unsigned size) override;

    dx9::Texture9* getHandle() const { return mHandle; }

protected:
    bool writeTexelsImpl(unsigned x, unsigned y, unsigned width, unsigned height,
                         const void* texels) override;

private:
    bool check(dx9::HRESULT hr); // logs a failure and sets teApiError
    // Copies rows of rowBytes from tight source rows to the locked rows; 24-bit rows become 32-bit.
    void copyRows(const dx9::D3DLOCKED_RECT& locked, const uint8_t* src, unsigned rows, unsigned texelsPerRow,
                  unsigned rowBytes);

    dx9::Texture9* mHandle = nullptr;
};
