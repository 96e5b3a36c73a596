/*
 * Decodes a PNG held in memory into 8-bit RGB or RGBA texels through libpng. readData hands itself
 * to decode, so that the pixels are charged once the header is known and before they are
 * allocated; libpng then pulls its input through readBytes. Errors inside libpng jump back to the
 * setjmp in decode, and they share its cleanup with the ordinary failures. Only a complete image
 * reaches readData, which frees the input and takes over the pixels, or gives back the charge.
 */
#include "native/graphics/textureloaders/png_loader.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/graphics/render/texture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

struct Source {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
    volatile int32_t error; // set before libpng's error path is taken
};

struct Decoded {
    int32_t format;
    int32_t width;
    int32_t height;
    uint8_t* pixels; // kiv_malloc
    uint32_t size;
};

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    Source* source = static_cast<Source*>(png_get_io_ptr(png));
    // position never exceeds size, so the subtraction cannot wrap, while position + count could.
    // png_error does not return, so the copy below runs only for a range that fits.
    if (count > source->size - source->position) {
        source->error = TextureLoader::leInvalidData;
        png_error(png, "read past the end of the data");
    }
    std::memcpy(out, source->data + source->position, count);
    source->position += uint32_t(count);
}

// libpng leaves this function by longjmp on any error: it holds nothing with a destructor, and
// its error path frees what it allocated.
int decode(const uint8_t* data, uint32_t size, TextureLoader* loader, Decoded* out) {
    if (!data || size < 8) {
        KIV_LOG(elError, "Invalid PNG file header!\n");
        return TextureLoader::leInvalidData;
    }
    if (png_sig_cmp(data, 0, 8) != 0) {
        KIV_LOG(elError, "Invalid PNG file signature!\n");
        return TextureLoader::leInvalidData;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return TextureLoader::leInvalidData;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return TextureLoader::leNotEnoughMemory;
    }
    // Reading starts at 8 because the signature was already checked; png_set_sig_bytes below tells
    // libpng the same, and the two must agree.
    Source source{data, size, 8, TextureLoader::leOK};
    // The pointers themselves are volatile: they change after setjmp, and without it their values
    // would be indeterminate after a longjmp, when the cleanup needs them.
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    volatile int result = TextureLoader::leOK;
    if (setjmp(png_jmpbuf(png))) {
        // Data that runs short reports leInvalidData, set by readBytes; another libpng error after
        // the header, such as a damaged pixel stream, ends as leUnknown.
        result = source.error != TextureLoader::leOK ? int(source.error) : int(TextureLoader::leUnknown);
    } else {
        png_set_read_fn(png, &source, &readBytes);
        png_set_sig_bytes(png, 8);
        // libpng refuses larger sides in the header, before anything is sized from them; an error
        // while the header is read is the file's.
        png_set_user_limits(png, kMaxTextureSide, kMaxTextureSide);
        source.error = TextureLoader::leInvalidData;
        png_read_info(png, info);
        source.error = TextureLoader::leOK;
        const int colorType = png_get_color_type(png, info);
        const int bitDepth = png_get_bit_depth(png, info);
        // These requests must come before png_read_update_info, which applies them to the reported
        // layout. Palettes become RGB, a transparency chunk becomes alpha, and samples end up 8
        // bits wide.
        if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (bitDepth == 16)
            png_set_strip_16(png);
        else if (bitDepth < 8)
            png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const uint32_t width = png_get_image_width(png, info);
        const uint32_t height = png_get_image_height(png, info);
        // Asked again because the transforms change it: a palette image with transparency now
        // counts as RGBA with 4 channels. Grey images stay grey, get 0 channels and are refused.
        const int type = png_get_color_type(png, info);
        const uint32_t channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 0;
        const uint64_t bytes = uint64_t(width) * height * channels;
        if (channels == 0) {
            result = TextureLoader::leInvalidFormat;
        } else if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
                   bytes > UINT32_MAX || png_get_rowbytes(png, info) != size_t(width) * channels) {
            // The limit on bytes above keeps the later casts to 32 bits exact, and the row check
            // makes libpng's row length equal the spacing of the row pointers: 300 bytes for 100
            // RGB pixels.
            result = TextureLoader::leInvalidData;
        } else if (!loader->chargePixels(bytes, channels == 4 ? Texture::tfRGBA8888 : Texture::tfRGB888,
                                         width, height)) {
            result = TextureLoader::leNotEnoughMemory;
        } else {
            pixels = static_cast<uint8_t*>(kiv_malloc(uint32_t(bytes)));
            rows = static_cast<png_bytep*>(kiv_malloc(uint32_t(height * sizeof(png_bytep))));
            if (!pixels || !rows) {
                result = TextureLoader::leNotEnoughMemory;
            } else {
                for (uint32_t row = 0; row < height; ++row)
                    rows[row] = pixels + uint64_t(row) * width * channels;
                png_read_image(png, rows);
                // Reads on to the end of the file, so one cut off after its last pixel still
                // fails; out is filled only after this.
                png_read_end(png, nullptr);
                *out = Decoded{channels == 4 ? Texture::tfRGBA8888 : Texture::tfRGB888, int32_t(width),
                               int32_t(height), pixels, uint32_t(bytes)};
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    kiv_free(rows);
    // On success the pixels belong to the caller through out and must survive this.
    if (result != TextureLoader::leOK) kiv_free(pixels);
    return result;
}

} // namespace

void PNGTextureLoader::readData(const void* data, uint32_t size) {
    const int entryMode = mMemoryMode;
    Decoded decoded{};
    const int error = decode(static_cast<const uint8_t*>(data), size, this, &decoded);
    // Not before decode returns, since libpng reads straight from these bytes. The pixels are a
    // separate buffer, so no mode needs the input any longer.
    freeInput(data, entryMode);
    if (error != leOK) {
        // decode may have charged the pixels before it failed.
        giveBackPixels();
        mError = error;
        return;
    }
    mOwnedMemory = decoded.pixels;
    // Whatever the mode on entry, the loader now owns a buffer of its own, and reset frees it only
    // in an owning mode.
    mMemoryMode = mmTake;
    mData = decoded.pixels;
    mDataSize = decoded.size;
    mFormat = decoded.format;
    mWidth = decoded.width;
    mHeight = decoded.height;
}
