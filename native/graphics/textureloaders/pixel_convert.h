// Pixel conversions of decoded images: the ordered-dither reductions to 16 bits and the byte-order
// conversions for Direct3D 9. Sizes are in pixels; 16-bit results are in the machine's byte order.
#pragma once

#include <cstdint>

// In place, row by row: 4-byte R, G, B, A pixels to 16-bit RRRRGGGGBBBBAAAA, dithered.
void convertRGBA8888ToRGBA4444(void* pixels, uint32_t width, uint32_t height);
// In place, row by row: 3-byte R, G, B pixels to 16-bit RRRRRGGGGGGBBBBB, dithered.
void convertRGB888ToRGB565(void* pixels, uint32_t width, uint32_t height);

// Exchanges the first and third byte of count 4-byte pixels; dst may equal src.
void swapRedBlue(void* dst, const void* src, uint32_t count);
// 3-byte R, G, B pixels to 4-byte B, G, R, 255 (dst must not overlap src).
void convertRGB888ToBGRA8888(void* dst, const void* src, uint32_t count);
