// A stand-in font rasteriser for the texture tests: it "renders" any text as a block of one
// colour of the requested box size (maxWidth x maxHeight, 8 x 4 when 0), into the lent buffer or,
// when that is too small, into a new one. Installed with Texture::_setTextRasteriser.
#pragma once

#include "native/core/memory.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/kiv_freetype.h"

#include <cstring>

namespace test {

inline bool stubRenderText(const kiv_freetype::TextRenderParams& params, uint32_t* buffer, uint32_t capacity,
                           kiv_freetype::TextRenderResult* result) {
    const uint32_t w = params.maxWidth ? params.maxWidth : 8;
    const uint32_t h = params.maxHeight > 0 ? uint32_t(params.maxHeight) : 4;
    const uint32_t tw = params.powerOfTwoSize ? nextPowerOfTwo(w) : w;
    const uint32_t th = params.powerOfTwoSize ? nextPowerOfTwo(h) : h;
    const uint32_t needed = tw * th * 4;
    uint32_t* pixels = buffer;
    uint32_t size = capacity;
    if (needed > capacity) {
        pixels = static_cast<uint32_t*>(kiv_malloc(needed));
        size = needed;
    }
    std::memset(pixels, 0, size);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixels[y * tw + x] = 0xFF000000u | (params.color & 0xFFFFFFu);
    *result = kiv_freetype::TextRenderResult{w, h, tw, th, 0, pixels, size};
    return true;
}

// Installs the stand-in for its scope.
class ScopedStubRasteriser {
public:
    ScopedStubRasteriser() { Texture::_setTextRasteriser(&stubRenderText); }
    ~ScopedStubRasteriser() { Texture::_setTextRasteriser(nullptr); }
};

} // namespace test
