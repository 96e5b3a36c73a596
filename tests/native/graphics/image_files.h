// Image files made in test code: PNGs through libpng's writer, WebPs through libwebp's encoder,
// DDS and PVR headers byte by byte.
#pragma once

#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

struct PngImage {
    uint32_t width = 1;
    uint32_t height = 1;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    Bytes pixels; // rows packed as libpng expects them for the type and depth
    std::vector<png_color> palette;
    Bytes transparency; // a tRNS chunk of palette alphas when not empty
};

inline Bytes makePng(const PngImage& image) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            Bytes* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    if (!image.transparency.empty())
        png_set_tRNS(png, info, image.transparency.data(), int(image.transparency.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<uint8_t*>(image.pixels.data() + y * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA PNG of the given pixels (R, G, B, A rows).
inline Bytes makeRgbaPng(uint32_t width, uint32_t height, const Bytes& pixels) {
    PngImage image;
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    return makePng(image);
}

// A lossless WebP; RGBA pixels, or RGB ones when alpha is false.
inline Bytes makeWebp(uint32_t width, uint32_t height, const Bytes& pixels, bool alpha) {
    uint8_t* data = nullptr;
    const size_t size =
        alpha ? WebPEncodeLosslessRGBA(pixels.data(), int(width), int(height), int(width * 4), &data)
              : WebPEncodeLosslessRGB(pixels.data(), int(width), int(height), int(width * 3), &data);
    Bytes out(data, data + size);
    WebPFree(data);
    return out;
}

inline void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A DDS file: 128 header bytes, then dataSize bytes of 0..255 repeating. fourCC empty means an
// uncompressed file of bitCount bits.
inline Bytes makeDds(uint32_t width, uint32_t height, const char* fourCC, uint32_t bitCount,
                     size_t dataSize) {
    Bytes b(128 + dataSize, 0);
    std::memcpy(b.data(), "DDS ", 4);
    putU32(b, 4, 124);
    putU32(b, 4 + 8, height);
    putU32(b, 4 + 12, width);
    if (fourCC && fourCC[0]) {
        putU32(b, 4 + 76, 4);
        std::memcpy(b.data() + 4 + 80, fourCC, 4);
    } else {
        putU32(b, 4 + 76, 0x40);
        putU32(b, 4 + 84, bitCount);
    }
    for (size_t i = 0; i < dataSize; ++i)
        b[128 + i] = uint8_t(i);
    return b;
}

// A PVR file of the current header with a 64-bit pixel format.
inline Bytes makePvr3(uint64_t pixelFormat, size_t size = 64) {
    Bytes b(size, 0);
    putU32(b, 0, 0x03525650);
    putU32(b, 8, uint32_t(pixelFormat));
    putU32(b, 12, uint32_t(pixelFormat >> 32));
    return b;
}

// A PVR file of the legacy header with the flags' low byte.
inline Bytes makePvrLegacy(uint8_t flags, bool tag = true, size_t size = 64) {
    Bytes b(size, 0);
    putU32(b, 0, 52);
    b[16] = flags;
    if (tag) std::memcpy(b.data() + 44, "PVR!", 4);
    return b;
}

} // namespace test
