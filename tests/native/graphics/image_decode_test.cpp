/*
 * Feeds image files built in memory to the texture loaders, and small pixel arrays to the
 * conversion functions, then compares error codes, formats and bytes with exact values. Most
 * decoding tests are tables whose rows pass through decodeInEveryMode, which repeats a file for
 * the three ownership modes and hands the loader to a checker. That helper expects a loader object
 * even for broken input, with the failure reported by getError. Tests that look for messages hold
 * a LogCapture while the loaders run.
 */
#include "native/core/memory.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloader.h"
#include "native/graphics/textureloaders/pixel_convert.h"
#include "tests/native/graphics/image_files.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace image_decode_test {

using test::Bytes;

// Decodes through loadFromMemory in each ownership mode; the checker sees every loader.
template <class Check> void decodeInEveryMode(const Bytes& file, int type, Check check) {
    // In mmTake the buffer belongs to the loader, so the test must not touch it after the call. In
    // the other two modes the test still owns it, checks that it is unchanged and frees it. That
    // happens after release, so a loader that refers to the caller's bytes is gone before they
    // are.
    for (int mode : {TextureLoader::mmTake, TextureLoader::mmCopy, TextureLoader::mmNone}) {
        void* input = kiv_malloc(uint32_t(file.size()));
        std::memcpy(input, file.data(), file.size());
        TextureLoader* loader = TextureLoader::loadFromMemory(input, uint32_t(file.size()), type, mode);
        // A failed ASSERT leaves only this helper, not the test that called it; the helper has to
        // return void for that.
        ASSERT_NE(loader, nullptr);
        check(loader, mode);
        loader->release();
        if (mode != TextureLoader::mmTake) {
            EXPECT_EQ(std::memcmp(input, file.data(), file.size()), 0)
                << "the caller's bytes changed in mode " << mode;
            kiv_free(input);
        }
    }
}

TEST(PngLoader, FormatsOfEveryColourType) {
    test::PngImage palette;
    palette.width = 2;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 0, 255}};
    palette.pixels = {0, 1};
    test::PngImage paletteAlpha = palette;
    // One alpha for each palette entry: index 0 gets 128 and index 1 gets 255, which turns the RGB
    // result into RGBA.
    paletteAlpha.transparency = {128, 255};
    test::PngImage deep;
    deep.bitDepth = 16;
    // PNG stores 16-bit samples high byte first, and the loader keeps the high byte: 0x1234
    // becomes 0x12.
    deep.pixels = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    test::PngImage grey;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.pixels = {7};
    const struct {
        const char* what;
        test::PngImage image;
        int error, format;
        Bytes texels;
    } cases[] = {
        {"palette", palette, TextureLoader::leOK, Texture::tfRGB888, {255, 0, 0, 0, 0, 255}},
        {"palette with transparency",
         paletteAlpha,
         TextureLoader::leOK,
         Texture::tfRGBA8888,
         {255, 0, 0, 128, 0, 0, 255, 255}},
        {"16-bit RGBA", deep, TextureLoader::leOK, Texture::tfRGBA8888, {0x12, 0x56, 0x9A, 0xDE}},
        {"grey", grey, TextureLoader::leInvalidFormat, Texture::numFormats, {}},
    };
    for (const auto& c : cases)
        decodeInEveryMode(test::makePng(c.image), TextureLoader::ltPNG, [&](TextureLoader* l, int mode) {
            EXPECT_EQ(l->getError(), c.error) << c.what << " mode " << mode;
            EXPECT_EQ(l->getFormat(), c.format) << c.what;
            // Rows that fail have no texels to compare.
            if (c.error == 0) {
                EXPECT_EQ(Bytes(l->getData(), l->getData() + l->getDataSize()), c.texels) << c.what;
            }
        });
}

TEST(PngLoader, BrokenFilesFail) {
    test::LogCapture log;
    const Bytes good = test::makeRgbaPng(16, 16, Bytes(16 * 16 * 4, 200));
    // The PNG signature is 8 bytes, so 7 cannot hold it. Dropping the last 30 bytes removes the
    // 12-byte IEND chunk and cuts into what precedes it. Keeping 20 stops after the declared
    // width: 8 of signature, 4 of length, 4 of type and 4 of width.
    const struct {
        const char* what;
        Bytes file;
        int error;
        const char* message;
    } cases[] = {
        {"7 bytes", Bytes(good.begin(), good.begin() + 7), TextureLoader::leInvalidData,
         "Invalid PNG file header!"},
        {"no signature", Bytes(100, 'x'), TextureLoader::leInvalidData, "Invalid PNG file signature!"},
        {"cut short", Bytes(good.begin(), good.end() - 30), TextureLoader::leInvalidData, nullptr},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20), TextureLoader::leInvalidData, nullptr},
    };
    for (const auto& c : cases) {
        // Without this, a message logged for an earlier row could satisfy the check of a later
        // one.
        log.clear();
        decodeInEveryMode(c.file, TextureLoader::ltPNG, [&](TextureLoader* l, int) {
            EXPECT_EQ(l->getError(), c.error) << c.what;
            EXPECT_EQ(l->getData(), nullptr) << c.what;
        });
        // Rows with a null message are checked by error code and missing data alone.
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << c.what;
        }
    }
}

// The CRC-32 that PNG chunks use, one bit at a time: it starts from all ones and returns the
// inverted remainder.
uint32_t pngCrc(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG with the sides its header declares changed (the header's CRC made to match).
Bytes withDeclaredSides(Bytes png, uint32_t width, uint32_t height) {
    // The width starts at byte 16, after the signature, chunk length and type, and the height at
    // byte 20. Both are big-endian: 32000 is 0x7D00 and is stored as 00 00 7D 00.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and data but not the length, so it starts at 12 and spans 4 +
    // 13 bytes; its own place is 12 + 17 = 29. With a stale CRC the file would be rejected as
    // corrupt, and the test would say nothing about the sides.
    const uint32_t crc = pngCrc(png.data() + 12, 17); // "IHDR" and its 13 bytes
    for (int i = 0; i < 4; ++i)
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// Downloaded pictures are refused by their declared sides before any pixel buffer is sized.
TEST(ImageLoaders, SidesPastTheTextureLimitAreRefusedFirst) {
    // Only the header of this 2 x 2 picture is altered. At 32000 x 32000 RGBA it would claim
    // 4,096,000,000 bytes, a number that still fits in 32 bits, so the refusal cannot rely on an
    // overflow. The other rows pin the limit on both axes: 2048 passes and 2049 fails.
    const Bytes small = test::makeRgbaPng(2, 2, Bytes(16, 7));
    const struct {
        const char* what;
        Bytes file;
        int type, error;
    } cases[] = {
        {"PNG 2048 wide", test::makeRgbaPng(2048, 1, Bytes(2048 * 4, 7)), TextureLoader::ltPNG,
         TextureLoader::leOK},
        {"PNG 2049 wide", test::makeRgbaPng(2049, 1, Bytes(2049 * 4, 7)), TextureLoader::ltPNG,
         TextureLoader::leInvalidData},
        {"PNG 2049 high", test::makeRgbaPng(1, 2049, Bytes(2049 * 4, 7)), TextureLoader::ltPNG,
         TextureLoader::leInvalidData},
        {"PNG declaring 32000 x 32000", withDeclaredSides(small, 32000, 32000), TextureLoader::ltPNG,
         TextureLoader::leInvalidData},
        {"WebP 2048 wide", test::makeWebp(2048, 1, Bytes(2048 * 4, 7), true), TextureLoader::ltWEBP,
         TextureLoader::leOK},
        {"WebP 2049 wide", test::makeWebp(2049, 1, Bytes(2049 * 4, 7), true), TextureLoader::ltWEBP,
         TextureLoader::leInvalidData},
        {"WebP 2049 high", test::makeWebp(1, 2049, Bytes(2049 * 3, 7), false), TextureLoader::ltWEBP,
         TextureLoader::leInvalidData},
    };
    for (const auto& c : cases)
        decodeInEveryMode(c.file, c.type, [&](TextureLoader* l, int mode) {
            EXPECT_EQ(l->getError(), c.error) << c.what << " mode " << mode;
            // Pixels must be present exactly when the load succeeds.
            EXPECT_EQ(l->getData() != nullptr, c.error == TextureLoader::leOK) << c.what;
        });
}

// A buffer handed over is the loader's even when it is refused (LeakSanitizer shows a leak).
TEST(ImageLoaders, RefusedBuffersHandedOverAreFreed) {
    // Each row passes a real 16-byte allocation, even where the stated size is 0, so there is
    // memory to give back on every refusal.
    const struct {
        const char* what;
        uint32_t size;
        int type;
    } cases[] = {
        {"size 0", 0, TextureLoader::ltPNG},
        {"type out of range", 16, TextureLoader::numTypes},
        {"negative type", 16, -1},
    };
    for (const auto& c : cases) {
        TextureLoader* loader =
            TextureLoader::loadFromMemory(kiv_malloc(16), c.size, c.type, TextureLoader::mmTake);
        // Either a null result or a loader carrying an error is accepted here; in both cases the
        // buffer has to be freed.
        if (loader) {
            EXPECT_EQ(loader->getError(), TextureLoader::leInvalidData) << c.what;
            loader->release();
        }
    }
}

TEST(WebpLoader, AlphaDecidesTheFormat) {
    // The encoding is lossless, so bytes can be compared exactly. The alphas 4 and 8 are not zero,
    // which matters because libwebp may alter the colour of fully transparent pixels.
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes rgb = {1, 2, 3, 5, 6, 7};
    decodeInEveryMode(test::makeWebp(2, 1, rgba, true), TextureLoader::ltWEBP, [&](TextureLoader* l, int) {
        EXPECT_EQ(l->getFormat(), Texture::tfRGBA8888);
        EXPECT_EQ(l->getDataSize(), 8u);
        EXPECT_EQ(Bytes(l->getData(), l->getData() + 8), rgba);
    });
    decodeInEveryMode(test::makeWebp(2, 1, rgb, false), TextureLoader::ltWEBP, [&](TextureLoader* l, int) {
        EXPECT_EQ(l->getFormat(), Texture::tfRGB888);
        EXPECT_EQ(Bytes(l->getData(), l->getData() + 6), rgb);
    });
    // Data without a WebP header counts as a wrong format, whereas the PNG loader reports a
    // missing signature as invalid data.
    decodeInEveryMode(Bytes(40, 'x'), TextureLoader::ltWEBP, [&](TextureLoader* l, int) {
        EXPECT_EQ(l->getError(), TextureLoader::leInvalidFormat);
    });
}

TEST(DdsLoader, HeadersSizesAndCodes) {
    test::LogCapture log;
    // Sizes follow the 4 x 4 blocks: DXT1 takes 8 bytes a block, so 64 x 64 is 16 * 16 * 8 = 2048,
    // and a 2 x 2 picture still needs one whole block. DXT3 and DXT5 take 16, so 15 bytes are
    // refused. The 127 zero bytes lack the magic as well, yet give leInvalidData, so the length is
    // judged before the magic.
    const struct {
        const char* what;
        Bytes file;
        int error, format;
        uint32_t dataSize;
    } cases[] = {
        {"100x64", test::makeDds(100, 64, "DXT1", 0, 4096), TextureLoader::leSizeNotPowerOfTwo,
         Texture::numFormats, 0},
        {"64x64 DXT1", test::makeDds(64, 64, "DXT1", 0, 2048), TextureLoader::leOK, Texture::tfDXT1A, 2048},
        {"2x2 DXT1", test::makeDds(2, 2, "DXT1", 0, 8), TextureLoader::leOK, Texture::tfDXT1A, 8},
        {"4x4 DXT5", test::makeDds(4, 4, "DXT5", 0, 16), TextureLoader::leOK, Texture::tfDXT5, 16},
        {"4x4 DXT3", test::makeDds(4, 4, "DXT3", 0, 16), TextureLoader::leOK, Texture::tfDXT3, 16},
        {"2x2 32-bit", test::makeDds(2, 2, "", 32, 16), TextureLoader::leOK, Texture::tfRGBA8888, 16},
        {"ATI2", test::makeDds(4, 4, "ATI2", 0, 16), TextureLoader::leInvalidData, Texture::numFormats, 0},
        {"24-bit", test::makeDds(4, 4, "", 24, 48), TextureLoader::leInvalidData, Texture::numFormats, 0},
        {"one byte short", test::makeDds(4, 4, "DXT5", 0, 15), TextureLoader::leInvalidData,
         Texture::numFormats, 0},
        {"side 0", test::makeDds(0, 4, "DXT5", 0, 16), TextureLoader::leInvalidData, Texture::numFormats, 0},
        {"side 4096", test::makeDds(4096, 4, "DXT5", 0, 16), TextureLoader::leInvalidData,
         Texture::numFormats, 0},
        {"127 bytes", Bytes(127, 0), TextureLoader::leInvalidData, Texture::numFormats, 0},
        {"no magic", Bytes(200, 'D'), TextureLoader::leInvalidFormat, Texture::numFormats, 0},
    };
    for (const auto& c : cases)
        decodeInEveryMode(c.file, TextureLoader::ltDDS, [&](TextureLoader* l, int mode) {
            EXPECT_EQ(l->getError(), c.error) << c.what << " mode " << mode;
            EXPECT_EQ(l->getFormat(), c.format) << c.what;
            EXPECT_EQ(l->getDataSize(), c.dataSize) << c.what;
        });
    // The log is not cleared between rows, so both messages are looked for once, after the ATI2
    // and 24-bit rows have run.
    EXPECT_TRUE(log.contains("Unknown compressed format (ATI2)"));
    EXPECT_TRUE(log.contains("unknown DDS format (rgb bitcount not 32, not DXT5)"));
    // makeDds fills the pixels with 0, 1, 2, 3 and so on in file order, blue first. The loader
    // hands them out as RGBA, so bytes 0 and 2 of each pixel change places.
    decodeInEveryMode(test::makeDds(2, 2, "", 32, 16), TextureLoader::ltDDS, [&](TextureLoader* l, int) {
        EXPECT_EQ(Bytes(l->getData(), l->getData() + 8), (Bytes{2, 1, 0, 3, 6, 5, 4, 7}));
    });
}

TEST(PvrAndJpegLoaders, NothingYieldsPixels) {
    // Formats the loader recognizes but does not decode give leUnsupported, and unknown codes give
    // leInvalidFormat. Damaged files give leInvalidData even when their code is a known one: the
    // 55-byte row repeats the code of the first row, and the untagged legacy row repeats the flags
    // of the tagged one.
    const struct {
        const char* what;
        Bytes file;
        int type, error;
    } cases[] = {
        {"PVRTC2", test::makePvr3(1), TextureLoader::ltPVR, TextureLoader::leUnsupported},
        {"PVRTC4", test::makePvr3(3), TextureLoader::ltPVR, TextureLoader::leUnsupported},
        {"ETC1", test::makePvr3(6), TextureLoader::ltPVR, TextureLoader::leUnsupported},
        {"ETC2", test::makePvr3(23), TextureLoader::ltPVR, TextureLoader::leUnsupported},
        {"RGBA4444", test::makePvr3(0x0404040461626772ull), TextureLoader::ltPVR,
         TextureLoader::leUnsupported},
        {"unknown", test::makePvr3(99), TextureLoader::ltPVR, TextureLoader::leInvalidFormat},
        {"legacy PVRTC4", test::makePvrLegacy(0x19), TextureLoader::ltPVR, TextureLoader::leUnsupported},
        {"legacy unknown", test::makePvrLegacy(0x77), TextureLoader::ltPVR, TextureLoader::leInvalidFormat},
        {"legacy without tag", test::makePvrLegacy(0x19, false), TextureLoader::ltPVR,
         TextureLoader::leInvalidData},
        {"55 bytes", test::makePvr3(1, 55), TextureLoader::ltPVR, TextureLoader::leInvalidData},
        {"JPEG", Bytes(100, 0xFF), TextureLoader::ltJPG, TextureLoader::leUnsupported},
    };
    for (const auto& c : cases)
        decodeInEveryMode(c.file, c.type, [&](TextureLoader* l, int) {
            EXPECT_EQ(l->getError(), c.error) << c.what;
            EXPECT_EQ(l->getData(), nullptr) << c.what;
        });
    // A null input must still produce a loader object, since the next line calls it without a
    // check.
    TextureLoader* none =
        TextureLoader::loadFromMemory(nullptr, 4, TextureLoader::ltPNG, TextureLoader::mmCopy);
    EXPECT_EQ(none->getError(), TextureLoader::leInvalidData);
    none->release();
}

TEST(PixelConversions, DitheredSixteenBitValues) {
    // In 565, red starts at bit 11, green at bit 5 and blue at bit 0, so 0x0800 is black raised by
    // one step of red and 0x0021 by one of green and one of blue. White has to stay at its maximum
    // instead of wrapping round. Transparent black stays zero at (5, 0), where opaque black gains
    // red.
    const struct {
        const char* what;
        bool alpha;
        Bytes pixel;
        uint32_t x, y;
        uint16_t value;
    } cases[] = {
        {"white 565", false, {255, 255, 255}, 3, 5, 0xFFFF},
        {"white 4444", true, {255, 255, 255, 255}, 7, 7, 0xFFFF},
        {"black 565 at 5,0", false, {0, 0, 0}, 5, 0, 0x0800},
        {"black 565 at 6,1", false, {0, 0, 0}, 6, 1, 0x0020},
        {"black 565 at 3,1", false, {0, 0, 0}, 3, 1, 0x0021},
        {"black 565 at 0,0", false, {0, 0, 0}, 0, 0, 0x0000},
        {"transparent black 4444", true, {0, 0, 0, 0}, 5, 0, 0x0000},
    };
    for (const auto& c : cases) {
        const uint32_t w = 8, h = 8, bytes = c.alpha ? 4 : 3;
        Bytes image(w * h * bytes);
        // A uniform picture leaves the position as the only thing that can make pixels differ.
        for (uint32_t i = 0; i < w * h; ++i)
            std::memcpy(image.data() + i * bytes, c.pixel.data(), bytes);
        // Both conversions work in place and leave 16-bit values packed at the front of the
        // buffer.
        if (c.alpha)
            convertRGBA8888ToRGBA4444(image.data(), w, h);
        else
            convertRGB888ToRGB565(image.data(), w, h);
        uint16_t value = 0;
        // Two bytes a pixel from here on: (6, 1) lies at (1 * 8 + 6) * 2 = 28.
        std::memcpy(&value, image.data() + (c.y * w + c.x) * 2, 2);
        EXPECT_EQ(value, c.value) << c.what;
    }
}

TEST(PixelConversions, ByteOrders) {
    Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Source and destination are the same buffer, so the swap has to work in place; alpha, the
    // fourth byte, stays put.
    swapRedBlue(pixels.data(), pixels.data(), 5);
    EXPECT_EQ(pixels, (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16, 19, 18, 17, 20}));
    const Bytes rgb = {10, 20, 30, 40, 50, 60};
    // Two pixels grow from 6 bytes to 8, with 255 filled in as alpha.
    Bytes bgra(8);
    convertRGB888ToBGRA8888(bgra.data(), rgb.data(), 2);
    EXPECT_EQ(bgra, (Bytes{30, 20, 10, 255, 60, 50, 40, 255}));
}

} // namespace image_decode_test
