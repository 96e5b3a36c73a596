/*
 * Repacks tightly packed pixels, with no padding between rows. The two 16-bit reductions add a
 * small offset chosen by the pixel's place in an 8 by 8 tile, clamp, and keep the top bits, so
 * that flat areas mix two neighbouring levels instead of forming bands. The byte-order conversions
 * work on a plain run of pixels and know nothing of rows.
 */
#include "native/graphics/textureloaders/pixel_convert.h"

#include <cstring>
#include <utility>

namespace {

// Ordered-dither offsets by (y mod 8) * 8 + (x mod 8): red (also alpha), green, blue.
constexpr uint8_t kDitherR[64] = {1, 7, 3, 5, 0, 8, 2, 6, 7, 1, 5, 3, 8, 0, 6, 2, 3, 5, 0, 8, 2, 6,
                                  1, 7, 5, 3, 8, 0, 6, 2, 7, 1, 0, 8, 2, 6, 1, 7, 3, 5, 8, 0, 6, 2,
                                  7, 1, 5, 3, 2, 6, 1, 7, 3, 5, 0, 8, 6, 2, 7, 1, 5, 3, 8, 0};
// Stops at 4 where red and blue reach 8: 565 keeps six bits of green, a step of 4, against five
// bits and a step of 8 for the others.
constexpr uint8_t kDitherG[64] = {1, 3, 2, 2, 3, 1, 2, 2, 2, 2, 0, 4, 2, 2, 4, 0, 3, 1, 2, 2, 1, 3,
                                  2, 2, 2, 2, 4, 0, 2, 2, 0, 4, 1, 3, 2, 2, 3, 1, 2, 2, 2, 2, 0, 4,
                                  2, 2, 4, 0, 3, 1, 2, 2, 1, 3, 2, 2, 2, 2, 4, 0, 2, 2, 0, 4};
constexpr uint8_t kDitherB[64] = {5, 3, 8, 0, 6, 2, 7, 1, 3, 5, 0, 8, 2, 6, 1, 7, 8, 0, 6, 2, 7, 1,
                                  5, 3, 0, 8, 2, 6, 1, 7, 3, 5, 6, 2, 7, 1, 5, 3, 8, 0, 2, 6, 1, 7,
                                  3, 5, 0, 8, 7, 1, 5, 3, 8, 0, 6, 2, 1, 7, 3, 5, 0, 8, 2, 6};

// Without the clamp 250 + 8 = 258 would give 258 >> 4 = 16, which no longer fits a 4-bit field and
// would spill into the next one.
inline uint32_t sat(uint32_t value) {
    return value >= 255 ? 255 : value;
}

inline void store16(uint8_t* out, uint16_t value) {
    std::memcpy(out, &value, 2);
}

// Exchanges bytes 0 and 2 of count pixels of N bytes; each pixel is read whole before it is written.
template <int N> void swapFirstAndThird(void* dst, const void* src, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t pixel[N];
        std::memcpy(pixel, in + i * N, N);
        std::swap(pixel[0], pixel[2]);
        std::memcpy(out + i * N, pixel, N);
    }
}

} // namespace

// Working forward in place is possible because output never overtakes input: pixel 3 is read from
// bytes 12 to 15 and written to bytes 6 and 7. The buffer's second half keeps stale bytes.
void convertRGBA8888ToRGBA4444(void* pixels, uint32_t width, uint32_t height) {
    uint8_t* p = static_cast<uint8_t*>(pixels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t i = uint64_t(y) * width + x;
            const uint8_t* in = p + i * 4;
            const uint32_t d = (y % 8) * 8 + x % 8;
            const uint32_t r = sat(in[0] + kDitherR[d]), g = sat(in[1] + kDitherG[d]);
            const uint32_t b = sat(in[2] + kDitherB[d]), a = sat(in[3] + kDitherR[d]);
            // Red 95 becomes 6 at x = 0, y = 0 (offset 1) but 5 at x = 4 (offset 0). Alpha 0 stays
            // 0 and 255 stays 15 at every offset.
            store16(p + i * 2, uint16_t((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4)));
        }
}

void convertRGB888ToRGB565(void* pixels, uint32_t width, uint32_t height) {
    uint8_t* p = static_cast<uint8_t*>(pixels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t i = uint64_t(y) * width + x;
            const uint8_t* in = p + i * 3;
            const uint32_t d = (y % 8) * 8 + x % 8;
            const uint32_t r = sat(in[0] + kDitherR[d]), g = sat(in[1] + kDitherG[d]),
                           b = sat(in[2] + kDitherB[d]);
            // At x = 0, y = 0 the pixel 100, 100, 100 becomes 101, 101, 105, then 12, 25, 13,
            // stored as 0x632D.
            store16(p + i * 2, uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
        }
}

void swapRedBlue(void* dst, const void* src, uint32_t count) {
    swapFirstAndThird<4>(dst, src, count);
}

// Output grows faster than input, hence the ban on overlap: in a shared buffer pixel 0 would write
// byte 3, the red of pixel 1, before it is read.
void convertRGB888ToBGRA8888(void* dst, const void* src, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    for (uint64_t i = 0; i < count; ++i) {
        out[i * 4] = in[i * 3 + 2];
        out[i * 4 + 1] = in[i * 3 + 1];
        out[i * 4 + 2] = in[i * 3];
        out[i * 4 + 3] = 255;
    }
}
