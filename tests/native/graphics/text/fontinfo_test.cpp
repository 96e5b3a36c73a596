/*
 * Exercises font loading, glyph lookup with fallback between fonts, the shared glyph cache and the
 * blending of glyph bitmaps into a pixel buffer. Fonts are registered by name and numbered in load
 * order; that number decides which font is tried next for a missing glyph and is part of the cache
 * key. A glyph is created from a code point, a font and a size, and then asked for its bitmap. The
 * load order inside a test therefore matters to its expected results. The last test applies the
 * same steps to the names the game uses.
 */
#include "native/graphics/text/details/fontinfo.h"
#include "native/graphics/text/game_fonts.h"
#include "tests/native/graphics/text/text_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace fontinfo_test {

using namespace kiv_freetype;

// A test starts with the library initialised and no font loaded, so the first font it loads gets
// index 0.
class Fonts : public test::TextModuleTest {};

// The bitmap is read after the local glyph is gone, so it has to be owned outside the glyph.
const GlyphBitmap* bitmapOf(uint32_t codePoint, const char* font, uint32_t size, GlyphInfo* out = nullptr) {
    GlyphInfo glyph;
    glyph.create(codePoint, FontInfo::find(font), size);
    const GlyphBitmap* bitmap = glyph.getBitmap();
    if (out) *out = glyph;
    return bitmap;
}

TEST_F(Fonts, LoadingChecksItsArguments) {
    // The rows depend on their order: the first loads "Sans", which the fourth then finds taken.
    // /etc/hostname is there to be a readable file that is no font, so it fails at a later step
    // than the missing path.
    const struct {
        const char* name;
        const char* path;
        bool loaded;
        const char* log;
    } cases[] = {
        {"Sans", test::kSansFile, true, ""},
        {nullptr, test::kSansFile, false, "loadFont: font name is empty"},
        {"Other", nullptr, false, "loadFont: font name is empty"},
        {"Sans", test::kMonoFile, false, "loadFont: font 'Sans' already loaded"},
        {"Missing", "/nonexistent/font.ttf", false, "loadFont: couldn't load data for font 'Missing'"},
        {"NotAFont", "/etc/hostname", false, "loadFont: couldn't load font 'NotAFont' with error"},
    };
    for (const auto& c : cases) {
        // A new capture for each row keeps an earlier row's message from satisfying this one.
        test::LogCapture log;
        EXPECT_EQ(kiv_freetype::loadFont(c.name, c.path, -1), c.loaded) << (c.name ? c.name : "null");
        EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
    // Failed loads must leave nothing behind: one font is registered, and "Sans" keeps its first
    // path although another file was tried under that name.
    EXPECT_EQ(FontInfo::getNumFonts(), 1);
    EXPECT_STREQ(kiv_freetype::getFontPath("Sans"), test::kSansFile);
    EXPECT_EQ(kiv_freetype::getFontPath("Missing"), nullptr);
}

TEST_F(Fonts, LoadingBeforeInitFails) {
    kiv_freetype::shutdown();
    test::LogCapture log;
    EXPECT_FALSE(kiv_freetype::loadFont("Sans", test::kSansFile, -1));
    EXPECT_TRUE(log.contains("loadFont: FreeType not inited"));
    // Initialising works again after a shutdown, while a second call on a running library is
    // refused and logged.
    EXPECT_TRUE(kiv_freetype::init());
    test::LogCapture again;
    EXPECT_FALSE(kiv_freetype::init());
    EXPECT_TRUE(again.contains("Freetype library is already initialized!"));
}

// Faces belong to names, not to files, so the same path loaded twice must not be shared.
TEST_F(Fonts, OneFileUnderTwoNamesGivesTwoFaces) {
    load("A", test::kSansFile);
    load("B", test::kSansFile);
    ASSERT_NE(FontInfo::find("A"), nullptr);
    EXPECT_NE(FontInfo::find("A")->getFace(), FontInfo::find("B")->getFace());
    EXPECT_EQ(FontInfo::find("A")->getIndex(), 0u);
    EXPECT_EQ(FontInfo::find("B")->getIndex(), 1u);
}

TEST_F(Fonts, MissingGlyphsComeFromLaterFontsOrAsAWhiteQuestionMark) {
    // Load order is the fallback order. U+D55C asked of "Sans" is supplied by "Cjk", loaded before
    // "Korean", although both could draw it.
    load("Sans", test::kSansFile);
    load("Cjk", test::kCjkFile);
    load("Korean", test::kKoreanFile);
    const struct {
        uint32_t codePoint;
        const char* font; // expected supplier
        bool replacement; // drawn as the white question mark
    } cases[] = {
        {'A', "Sans", false},   {0x05D0, "Sans", false}, {0x0627, "Sans", false}, {0x4E2D, "Cjk", false},
        {0x3042, "Cjk", false}, {0xD55C, "Cjk", false},  {0xE000, "Sans", true},  {0x10FFFF, "Sans", true},
    };
    for (const auto& c : cases) {
        GlyphInfo glyph;
        // Set before create, which replaces it with white when no font has the code point. A
        // colour other than white makes that replacement visible.
        glyph.setColor(0x000000FFu);
        glyph.create(c.codePoint, FontInfo::find("Sans"), 16);
        EXPECT_EQ(glyph.getFont(), FontInfo::find(c.font)) << std::hex << c.codePoint;
        if (c.replacement) {
            EXPECT_EQ(glyph.getColor(), 0xFFFFFFFFu) << std::hex << c.codePoint;
            EXPECT_EQ(glyph.getCharIndex(), FontInfo::find("Sans")->getCharIndex('?'));
        } else {
            EXPECT_EQ(glyph.getColor(), 0x000000FFu) << std::hex << c.codePoint;
            EXPECT_NE(glyph.getCharIndex(), 0u);
        }
        // The key must name the font that supplied the glyph, not the one asked for; glyph numbers
        // of different fonts would otherwise be mixed up.
        EXPECT_EQ(glyph.getCacheKey().fontIndex, glyph.getFont()->getIndex());
        EXPECT_GT(glyph.getBitmap()->bitmapWidth, 0u) << std::hex << c.codePoint;
    }
    // Korean asked of the Korean font stays there.
    GlyphInfo korean;
    korean.create(0xD55C, FontInfo::find("Korean"), 16);
    EXPECT_EQ(korean.getFont(), FontInfo::find("Korean"));
    EXPECT_GT(korean.getBitmap()->bitmapWidth, 0u);
}

TEST_F(Fonts, GlyphMetrics) {
    load("Sans", test::kSansFile);
    // A space moves the pen without having pixels; code point 0 does not even move it.
    const GlyphBitmap* space = bitmapOf(' ', "Sans", 16);
    EXPECT_GT(space->advance, 0);
    EXPECT_EQ(space->bitmapWidth, 0u);
    EXPECT_TRUE(space->pixels.empty());
    const GlyphBitmap* nul = bitmapOf(0, "Sans", 16);
    EXPECT_EQ(nul->advance, 0);
    EXPECT_EQ(nul->bitmapWidth, 0u);
    const GlyphBitmap* letter = bitmapOf('H', "Sans", 16);
    EXPECT_GT(letter->bitmapWidth, 0u);
    EXPECT_GT(letter->top, 0);
    EXPECT_EQ(letter->dataSize, letter->bitmapHeight * uint32_t(letter->bitmapPitch));
    // The pen always passes the bitmap's right edge.
    for (uint32_t c : {uint32_t('j'), uint32_t('f'), uint32_t('W'), 0x0301u}) {
        const GlyphBitmap* b = bitmapOf(c, "Sans", 16);
        // A bitmap lying wholly left of the pen, as a combining mark's may, has no right edge to
        // pass and is skipped.
        if (b->left + int32_t(b->bitmapWidth) > 0) {
            EXPECT_GE(b->advance, b->left + int32_t(b->bitmapWidth)) << c;
        }
    }
}

TEST_F(Fonts, CacheKeepsOneBitmapPerCodePointSizeAndFont) {
    load("Sans", test::kSansFile);
    load("Sans2", test::kSansFile);
    // Starting at -1 shows that the stats were really written. The three calls below make two
    // entries, since the second repeats the first.
    int count = -1, bytes = -1;
    bitmapOf('a', "Sans", 12);
    bitmapOf('a', "Sans", 12);
    bitmapOf('a', "Sans", 13);
    GlyphInfo::getCacheStats(&count, &bytes);
    EXPECT_EQ(count, 2);
    EXPECT_GT(bytes, 0);
    // Sizes from 128 up and other fonts never share an entry: size 130 of font 0 and size 2 of
    // font 1 are different glyphs.
    const struct {
        // 130 is 128 + 2, so a key leaving seven bits for the size would carry into the font index
        // and confuse these entries. The height reveals a mix-up: an M at 130 must be 78 to 132
        // rows high, one at 2 at most 4.
        uint32_t size;
        const char* font;
    } cases[] = {{130, "Sans"}, {2, "Sans2"}, {128, "Sans"}, {384, "Sans"}, {256, "Sans"}, {3, "Sans2"}};
    for (const auto& c : cases) {
        const GlyphBitmap* b = bitmapOf('M', c.font, c.size);
        EXPECT_GE(b->bitmapHeight, c.size * 6 / 10) << c.size << c.font;
        EXPECT_LE(b->bitmapHeight, c.size + 2) << c.size << c.font;
    }
    GlyphInfo::clearCache();
    GlyphInfo::getCacheStats(&count, &bytes);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(bytes, 0);
}

TEST_F(Fonts, DrawOrsCoverageAndColour) {
    GlyphBitmap bitmap;
    bitmap.bitmapWidth = 2;
    bitmap.bitmapHeight = 2;
    bitmap.bitmapPitch = 3;
    // The pitch of 3 exceeds the width of 2, so the third byte of each row, 0xEE, is padding that
    // must not reach the buffer.
    bitmap.pixels = {0x80, 0x00, 0xEE, 0xFF, 0x7F, 0xEE};
    uint32_t buffer[3 * 3] = {0, 0, 0, 0, 0, 0x7F000000u, 0, 0, 0};
    bitmap.draw(buffer + 0, 3, 0xAA112233u);
    // Coverage goes to the top byte and the colour's own alpha, 0xAA, is dropped. A pixel with
    // zero coverage still receives the colour bits, as the second one shows. The third column and
    // row lie outside the bitmap and keep their values.
    const uint32_t want[9] = {0x80112233u, 0x00112233u, 0, 0xFF112233u, 0x7F112233u, 0x7F000000u, 0, 0, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(buffer[k], want[k]) << k;
    bitmap.draw(buffer + 1, 3, 0x00000000u); // 0x80 | 0x7F over (0, 1); 0x7F at (1, 2) stays 0x7F
    EXPECT_EQ(buffer[1] >> 24, 0x80u);
    EXPECT_EQ(buffer[4] >> 24, 0xFFu);
    // Combined by OR, not by sum: 0x7F over 0x7F stays 0x7F, where adding would give 0xFE.
    EXPECT_EQ(buffer[5], 0x7F000000u);
    // Clipped: only the rows and columns asked for, the first one at the destination.
    uint32_t clipped[4] = {0, 0, 0, 0};
    // Both pairs are half-open ranges, 1 up to but not including 2, which leaves the single pixel
    // in the second row and column. Its byte is at 1 * 3 + 1 = 4, the 0x7F.
    bitmap.drawClipped(clipped, 2, 0, 1, 2, 1, 2);
    EXPECT_EQ(clipped[0], 0x7F000000u);
    EXPECT_EQ(clipped[1] | clipped[2] | clipped[3], 0u);
}

class GameFonts : public test::TextModuleTest {};

// Every name the game asks for has a packaged font with the glyphs of its scripts; the names
// load in their fallback order.
TEST_F(GameFonts, NamesMapToPackagedFonts) {
    const struct {
        const char* name;
        uint32_t sample; // a code point the font must have
    } cases[] = {{"japan", 0x3042},  {"chinese", 0x4E2D},      {"korean", 0xD55C}, {"default_add", 0x0416},
                 {"Bender", 0x03A9}, {"Arial-BoldMT", 0x05D0}, {"farsi", 0x0627}};
    int count = 0;
    const kiv_freetype::GameFont* fonts = kiv_freetype::gameFonts(&count);
    // Stops here on a mismatch, since the loop below uses count to index the seven cases.
    ASSERT_EQ(count, 7);
    for (int k = 0; k < count; ++k) {
        EXPECT_STREQ(fonts[k].name, cases[k].name);
        const char* path = kiv_freetype::systemFontPath(cases[k].name);
        ASSERT_NE(path, nullptr) << cases[k].name;
        // Has to succeed before the lookups below, which use the found font without checking for
        // null.
        ASSERT_TRUE(kiv_freetype::loadFont(cases[k].name, path, -1)) << cases[k].name;
        EXPECT_NE(kiv_freetype::FontInfo::find(cases[k].name)->getCharIndex(cases[k].sample), 0u)
            << cases[k].name;
        // Loading in table order onto an empty list makes the font's index equal its row, which
        // fixes the fallback order.
        EXPECT_EQ(kiv_freetype::FontInfo::find(cases[k].name)->getIndex(), uint32_t(k));
    }
    EXPECT_EQ(kiv_freetype::systemFontPath("Unknown"), nullptr);
    EXPECT_EQ(kiv_freetype::systemFontPath(nullptr), nullptr);
}

} // namespace fontinfo_test
