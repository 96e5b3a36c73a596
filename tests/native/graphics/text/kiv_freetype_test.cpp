#include "native/core/memory.h"
#include "native/graphics/text/details/bidi.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/details/fontinfo.h"
#include "tests/native/graphics/text/text_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kiv_freetype_test {

using namespace kiv_freetype;

int language() {
    return 0;
}

// Renders into a buffer of its own; the result's pixels stay valid while it lives.
class Renderer : public test::TextModuleTest {
protected:
    void SetUp() override {
        test::TextModuleTest::SetUp();
        mModule.language = &language;
        load("Sans", test::kSansFile);
        load("Cjk", test::kCjkFile);
        mBuffer.assign(64 * 1024, 0xABABABABu);
    }
    void TearDown() override {
        if (mResult.pixels && mResult.pixels != mBuffer.data()) kiv_free(mResult.pixels);
        test::TextModuleTest::TearDown();
    }
    bool render(const char* text, uint32_t maxWidth = 0, int32_t maxHeight = 0, uint32_t size = 16,
                bool center = false, bool ellipsis = false, bool pow2 = false, uint32_t color = 0xFFFFFFFFu,
                const char* font = "Sans") {
        if (mResult.pixels && mResult.pixels != mBuffer.data()) kiv_free(mResult.pixels);
        mResult = TextRenderResult();
        TextRenderParams params;
        params.text = text;
        params.maxWidth = maxWidth;
        params.maxHeight = maxHeight;
        params.fontName = font;
        params.fontSize = size;
        params.color = color;
        params.alignCenter = center;
        params.useEllipsis = ellipsis;
        params.powerOfTwoSize = pow2;
        return renderText(params, mBuffer.data(), uint32_t(mBuffer.size() * 4), &mResult);
    }
    uint32_t pixel(uint32_t x, uint32_t y) const { return mResult.pixels[y * mResult.textureWidth + x]; }
    // FNV-1a over the texture's pixels.
    uint64_t checksum() const {
        uint64_t hash = 0xcbf29ce484222325ull;
        for (uint32_t k = 0; k < mResult.textureWidth * mResult.textureHeight; ++k) {
            hash ^= mResult.pixels[k];
            hash *= 0x100000001b3ull;
        }
        return hash;
    }
    int32_t advance(uint32_t c, uint32_t size = 16) {
        GlyphInfo glyph;
        glyph.create(c, FontInfo::find("Sans"), size);
        return glyph.getBitmap()->advance;
    }

    std::vector<uint32_t> mBuffer;
    TextRenderResult mResult;
};

TEST(TextDecoding, Utf8AndWideTexts) {
    const struct {
        const char* bytes;
        size_t length; // with the terminator and what lies behind it
        std::vector<uint32_t> codePoints;
    } cases[] = {
        {"Ab", 3, {'A', 'b'}},
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 10, {0xE9, 0x4E2D, 0x1F600}},
        {"\xFF\x80x", 4, {0xFF, 0x80, 'x'}},
        // A sequence cut by the terminator ends the text: nothing behind it is read.
        {"A\xE3\0\x81\x82Z", 7, {'A', 0xFFFD}},
        {"\xF0\x9F\0\x98\x80", 6, {0xFFFD}},
        {"\xC3\0\xA9", 4, {0xFFFD}},
    };
    for (const auto& c : cases) {
        std::vector<char> copy(c.bytes, c.bytes + c.length);
        std::vector<uint32_t> out;
        decodeText(copy.data(), false, out);
        EXPECT_EQ(out, c.codePoints) << c.bytes;
    }
    std::vector<uint32_t> out;
    decodeText(u"a\xD83D\xDE00z", true, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{'a', 0xD83D, 0xDE00, 'z'}));
}

TEST_F(Renderer, FailuresLeaveTheBufferAlone) {
    const struct {
        const char* text;
        const char* font;
        uint32_t size;
        const char* log;
    } cases[] = {
        {"", "Sans", 16, "textRenderer: no utf32 characters in string: ''"},
        {"abc", "NoSuchFont", 16, "textRenderer: Couldn't find font 'NoSuchFont', must be loaded at first!"},
        {"abc", nullptr, 16, "textRenderer: Couldn't find font 'null'"},
        {"<clr:#FF0000></clr>", "Sans", 16, "textRenderer: nothing to render"},
        {"abc", "Sans", 0, "textRenderer: Couldn't fit text in specified rect (2048,2048), font size is '0'"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_FALSE(render(c.text, 0, 0, c.size, false, false, false, 0xFFFFFFFFu, c.font)) << c.text;
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_EQ(mResult.pixels, nullptr);
        EXPECT_EQ(mBuffer[0], 0xABABABABu);
    }
}

TEST_F(Renderer, BufferSizes) {
    // A box of 0 x -1 means 2048 x 2048: a long line stays one line.
    std::string longLine(100, 'A');
    ASSERT_TRUE(render(longLine.c_str(), 0, -1));
    EXPECT_EQ(int32_t(mResult.width), 100 * advance('A'));
    EXPECT_EQ(mResult.textureWidth, mResult.width);
    EXPECT_EQ(mResult.textureHeight, mResult.height);

    // The lent buffer is used and cleared whole while it is large enough.
    ASSERT_TRUE(render("Hi"));
    EXPECT_EQ(mResult.pixels, mBuffer.data());
    EXPECT_EQ(mResult.bufferSize, mBuffer.size() * 4);
    EXPECT_EQ(mBuffer.back(), 0u);
    EXPECT_EQ(mResult.format, 0);

    // Powers of two: the text keeps its size, the rest stays empty.
    ASSERT_TRUE(render("Hello", 0, 0, 16, false, false, true));
    EXPECT_EQ(mResult.textureWidth & (mResult.textureWidth - 1), 0u);
    EXPECT_EQ(mResult.textureHeight & (mResult.textureHeight - 1), 0u);
    EXPECT_GE(mResult.textureWidth, mResult.width);
    EXPECT_LT(mResult.textureWidth / 2, mResult.width);
    for (uint32_t y = 0; y < mResult.textureHeight; ++y)
        for (uint32_t x = 0; x < mResult.textureWidth; ++x)
            if (x >= mResult.width || y >= mResult.height) {
                ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
            }

    // Too small: a new buffer of exactly the size needed.
    std::string big(40, 'W');
    ASSERT_TRUE(render(big.c_str(), 0, 0, 120));
    EXPECT_NE(mResult.pixels, mBuffer.data());
    EXPECT_EQ(mResult.bufferSize, mResult.textureWidth * mResult.textureHeight * 4);
}

TEST_F(Renderer, NoTextImageIsLargerThanATexture) {
    ASSERT_TRUE(render("A"));
    const uint32_t lineHeight = mResult.height;
    const uint32_t perLine = kMaxTextureSide / uint32_t(advance('A'));
    const uint32_t lines = kMaxTextureSide / lineHeight;
    auto column = [](uint32_t n) {
        std::string text;
        for (uint32_t i = 0; i < n; ++i)
            text += i ? "\nA" : "A";
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        bool drawn;
    } cases[] = {
        {"a line as wide as a texture takes", std::string(perLine, 'A'), true},
        {"a line just wider", std::string(perLine + 1, 'A'), false},
        {"a column as high as a texture takes", column(lines), true},
        {"a column just higher", column(lines + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // The box is twice the largest texture: only the image's own size decides.
        EXPECT_EQ(render(c.text.c_str(), 2 * kMaxTextureSide, 2 * int32_t(kMaxTextureSide)), c.drawn);
        EXPECT_EQ(log.contains("larger than a texture"), !c.drawn) << log.text();
        if (c.drawn) {
            EXPECT_LE(mResult.textureWidth, kMaxTextureSide);
            EXPECT_LE(mResult.textureHeight, kMaxTextureSide);
        }
    }
}

// DejaVu Sans 16 in white: Latin, a wrapped paragraph with a coloured word, Arabic (shaped, right
// to left), Hebrew with Latin, Chinese from the fallback font, and a size tag.
TEST_F(Renderer, GoldenTexts) {
    const struct {
        const char* text;
        uint32_t maxWidth;
        uint32_t width;
        uint32_t height;
        uint64_t checksum;
    } cases[] = {
        {"Hello, world!", 0, 100, 19, 0x8d5f22f445e26035ull},
        {"The <clr:#FF8000>quick</clr> brown fox jumps over the lazy dog", 120, 120, 76,
         0x511e7be675f1042aull},
        {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85", 0, 79, 19,
         0xd0e1eba25fd24da0ull},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", 0, 69, 19, 0x8d5e20d1a9a041e8ull},
        {"\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C", 0, 80, 19, 0x158a60c11c5056d4ull},
        {"<sz:24>Big</sz> small", 0, 85, 29, 0x598fd4f147f22cb4ull},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(render(c.text, c.maxWidth)) << c.text;
        EXPECT_EQ(mResult.width, c.width) << c.text;
        EXPECT_EQ(mResult.height, c.height) << c.text;
        EXPECT_EQ(checksum(), c.checksum) << c.text;
    }
}

TEST_F(Renderer, PlaceholdersAndAlignment) {
    const int32_t alef = advance(0x05D0);
    const struct {
        const char* text;
        bool center;
        bool rtl;
        uint32_t width;
        std::vector<TextRect> rects;
    } cases[] = {
        {"<rct:(10,12)>\n<rct:(4,12)>", false, false, 10, {{0, 0, 10, 12}, {0, 12, 4, 12}}},
        // Centred: a line 6 pixels narrower starts at 3, one 3 narrower at 1.
        {"<rct:(10,12)>\n<rct:(4,12)>\n<rct:(7,12)>",
         true,
         false,
         10,
         {{0, 0, 10, 12}, {3, 12, 4, 12}, {1, 24, 7, 12}}},
        // An offset puts the box's bottom below the baseline.
        {"<rct:(10,12,3)>", false, false, 10, {{0, 0, 10, 12}}},
        // Right to left: lines end at the fitted width; the box keeps its place among the letters.
        {"\xD7\x90<rct:(20,12)>\n<rct:(4,12)>",
         false,
         true,
         uint32_t(alef + 20),
         {{0, 0, 20, 12}, {alef + 16, 12, 4, 12}}},
        {"\xD7\x90\xD7\x90 <rct:(16,16)> \xD7\x90 <clr:#FF0000><rct:(8,8)></clr>",
         false,
         true,
         0,
         {{0, 0, 8, 8}, {0, 0, 16, 16}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(render(c.text, 0, 0, 16, c.center)) << c.text;
        EXPECT_EQ(isLastTextRTL(), c.rtl) << c.text;
        if (c.width) {
            EXPECT_EQ(mResult.width, c.width) << c.text;
        }
        const std::vector<TextRect>& rects = getLastTextRects();
        ASSERT_EQ(rects.size(), c.rects.size()) << c.text;
        for (size_t k = 0; k < rects.size(); ++k) {
            EXPECT_EQ(rects[k].w, c.rects[k].w) << c.text << " #" << k;
            EXPECT_EQ(rects[k].h, c.rects[k].h) << c.text << " #" << k;
            if (c.width) {
                EXPECT_EQ(rects[k].x, c.rects[k].x) << c.text << " #" << k;
            }
        }
    }
    // The offset form lies 3 pixels lower than the plain one on the same line.
    ASSERT_TRUE(render("a<rct:(10,12)>b<rct:(10,12,3)>"));
    ASSERT_EQ(getLastTextRects().size(), 2u);
    EXPECT_EQ(getLastTextRects()[1].y - getLastTextRects()[0].y, 3);
    // A box inside a Latin run of a right-to-left paragraph moves with its run.
    ASSERT_TRUE(render("\xD7\x90 a<rct:(6,6)>bcd"));
    EXPECT_TRUE(isLastTextRTL());
    ASSERT_EQ(getLastTextRects().size(), 1u);
    EXPECT_EQ(getLastTextRects()[0].x, advance('a'));
    // Right to left with several boxes: drawn left to right, each where its letters are.
    ASSERT_TRUE(render("\xD7\x90<rct:(5,5)>\xD7\x91<rct:(7,7)>"));
    ASSERT_EQ(getLastTextRects().size(), 2u);
    EXPECT_EQ(getLastTextRects()[0].w, 7);
    EXPECT_EQ(getLastTextRects()[0].x, 0);
    EXPECT_EQ(getLastTextRects()[1].w, 5);
    EXPECT_EQ(getLastTextRects()[1].x, 7 + advance(0x05D1));
}

TEST_F(Renderer, ColoursRightToLeftStayOnTheirLetters) {
    // The red letter is the first of the reading order, so it is drawn at the right end.
    ASSERT_TRUE(
        render("<clr:#FF0000>\xD7\x90</clr>\xD7\x91\xD7\x92", 0, 0, 16, false, false, false, 0xFF00FF00u));
    const uint32_t alefLeft = mResult.width - uint32_t(advance(0x05D0));
    for (uint32_t y = 0; y < mResult.height; ++y) {
        for (uint32_t x = 0; x < mResult.width; ++x) {
            const uint32_t p = pixel(x, y);
            if (!(p >> 24)) continue;
            if (x >= alefLeft + 1) {
                EXPECT_EQ(p & 0xFFFFFF, 0xFF0000u) << x << "," << y;
            } else if (x + 1 < alefLeft) {
                EXPECT_EQ(p & 0xFFFFFF, 0x00FF00u) << x << "," << y;
            }
        }
    }
}

TEST_F(Renderer, PixelWordsWithoutARendererAreBlueGreenRed) {
    const struct {
        uint32_t color;
        uint32_t word; // the colour bits of a covered pixel
    } cases[] = {{0xFFFFFFFFu, 0xFFFFFF}, {0xFFFF0000u, 0xFF0000}, {0x00123456u, 0x123456}};
    for (const auto& c : cases) {
        ASSERT_TRUE(render("H", 0, 0, 16, false, false, false, c.color));
        bool covered = false;
        for (uint32_t k = 0; k < mResult.width * mResult.height; ++k) {
            if (!(mResult.pixels[k] >> 24)) continue;
            covered = true;
            EXPECT_EQ(mResult.pixels[k] & 0xFFFFFF, c.word) << std::hex << c.color;
        }
        EXPECT_TRUE(covered);
    }
    // A code point no font has is a question mark in white, also in red text.
    ASSERT_TRUE(render("\xEE\x80\x80", 0, 0, 16, false, false, false, 0xFFFF0000u));
    uint32_t found = 0;
    for (uint32_t k = 0; k < mResult.width * mResult.height; ++k)
        found |= mResult.pixels[k];
    EXPECT_EQ(found & 0xFFFFFF, 0xFFFFFFu);
}

// The length cap counts on no text being set below the smallest font: smaller requested sizes
// render as it (0 fits at no size).
TEST_F(Renderer, RequestedSizesBelowTheSmallestFontAreRaisedToIt) {
    ASSERT_TRUE(render("Small text", 0, 0, kSmallestFontSize));
    const uint32_t width = mResult.width, height = mResult.height;
    const uint64_t pixels = checksum();
    for (uint32_t size : {1u, kSmallestFontSize - 1}) {
        ASSERT_TRUE(render("Small text", 0, 0, size)) << size;
        EXPECT_EQ(mResult.width, width) << size;
        EXPECT_EQ(mResult.height, height) << size;
        EXPECT_EQ(checksum(), pixels) << size;
    }
}

TEST_F(Renderer, EllipsisCutsOrFails) {
    // Cut: the text ends in three full stops inside the box.
    const int32_t A = advance('A');
    ASSERT_TRUE(render("AAAAAAAAAAAAAAAAAAAA", uint32_t(10 * A), 0, 16, false, true));
    EXPECT_LE(int32_t(mResult.width), 10 * A);
    EXPECT_EQ(int32_t(mResult.width), 7 * A + 3 * advance('.'));
    // When the full stops are wider than the letters they replace, the shortened text overflows
    // again: the render fails instead of drawing a text with no size.
    const int32_t i = advance('i'), dot = advance('.');
    ASSERT_GT(3 * dot, 3 * i);
    int failures = 0;
    for (uint32_t width = uint32_t(5 * i); width < uint32_t(20 * i); ++width) {
        test::LogCapture log;
        if (render("iiiiiiiiiiiiiiiiiiiiiiiiiiiiii", width, 0, 16, false, true)) {
            EXPECT_LE(mResult.width, width);
            EXPECT_GT(mResult.height, 0u);
        } else {
            ++failures;
            EXPECT_TRUE(log.contains("textRenderer: Couldn't fit text in specified rect")) << log.text();
        }
    }
    EXPECT_GT(failures, 0);
}

TEST_F(Renderer, GlyphCacheStartsOverPastItsBudget) {
    mModule.cacheBudget = 10000;
    int count = 0, bytes = 0;
    ASSERT_TRUE(render("ABCDEFGHIJ", 0, 0, 60));
    GlyphInfo::getCacheStats(&count, &bytes);
    EXPECT_EQ(count, 10);
    ASSERT_GT(bytes, 10000);
    test::LogCapture log;
    ASSERT_TRUE(render("K", 0, 0, 60));
    EXPECT_TRUE(log.contains("glyph cache of 10 glyphs"));
    GlyphInfo::getCacheStats(&count, &bytes);
    EXPECT_EQ(count, 1);
    // Under the budget nothing is dropped.
    ASSERT_TRUE(render("L", 0, 0, 12));
    GlyphInfo::getCacheStats(&count, nullptr);
    EXPECT_EQ(count, 2);
}

TEST_F(Renderer, GlyphsWithANegativeBearingAreClipped) {
    // Glyphs whose bitmap starts left of the pen: clamped to x = 0 they reach past the fitted width.
    for (const char* text : {"j", "\xCA\x9D", "y", "_j", "\xE2\x88\xAB"}) {
        for (uint32_t size : {9u, 16u, 33u, 70u}) {
            ASSERT_TRUE(render(text, 0, 0, size, false, false, true)) << text << " " << size;
            for (uint32_t y = 0; y < mResult.textureHeight; ++y)
                for (uint32_t x = mResult.width; x < mResult.textureWidth; ++x)
                    ASSERT_EQ(pixel(x, y), 0u) << text << " " << size;
        }
    }
    GlyphInfo j;
    j.create('j', FontInfo::find("Sans"), 16);
    ASSERT_LT(j.getBitmap()->left, 0); // the case above does arise
}

} // namespace kiv_freetype_test
