/*
 * Turns a WebP file in memory into tightly packed RGB or RGBA pixels: the header is checked, the
 * pixel total charged, the buffer allocated, then libwebp decodes straight into it. Each way out
 * hands the input to freeInput once, and readData sets the image fields only after a successful
 * decode.
 */
#include "native/graphics/textureloaders/webp_loader.h"

#include "native/graphics/render/texture.h"

#include <webp/decode.h>

void WEBPTextureLoader::readData(const void* data, uint32_t size) {
    // Kept from entry, so the input is released under the mode it came with, whatever mMemoryMode
    // holds later.
    const int entryMode = mMemoryMode;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    WebPBitstreamFeatures features;
    if (!data || WebPGetFeatures(bytes, size, &features) != VP8_STATUS_OK) {
        mError = leInvalidFormat;
        freeInput(data, entryMode);
        return;
    }
    // The sides are bounded before the pixels are sized from them.
    if (features.width <= 0 || features.height <= 0 || features.width > int(kMaxTextureSide) ||
        features.height > int(kMaxTextureSide)) {
        mError = leInvalidData;
        freeInput(data, entryMode);
        return;
    }
    const uint32_t channels = features.has_alpha ? 4 : 3;
    // Widened before multiplying; 1000 x 500 with alpha gives 2,000,000 bytes, in rows of 4000.
    const uint64_t total = uint64_t(uint32_t(features.width)) * uint32_t(features.height) * channels;
    const int format = features.has_alpha ? Texture::tfRGBA8888 : Texture::tfRGB888;
    if (!chargePixels(total, format, unsigned(features.width), unsigned(features.height))) {
        freeInput(data, entryMode);
        return;
    }
    uint8_t* pixels = allocateOwned(total);
    if (!pixels) {
        giveBackPixels();
        mError = leNotEnoughMemory;
        freeInput(data, entryMode);
        return;
    }
    const int stride = features.width * int(channels);
    const uint8_t* decoded = features.has_alpha
                                 ? WebPDecodeRGBAInto(bytes, size, pixels, size_t(total), stride)
                                 : WebPDecodeRGBInto(bytes, size, pixels, size_t(total), stride);
    // Not earlier: the decoder reads from bytes.
    freeInput(data, entryMode);
    if (!decoded) {
        mError = leInvalidData;
        reset();
        // Set again so the error holds whatever reset() leaves there.
        mError = leInvalidData;
        return;
    }
    mFormat = format;
    mWidth = features.width;
    mHeight = features.height;
    mData = pixels;
    mDataSize = uint32_t(total);
}
