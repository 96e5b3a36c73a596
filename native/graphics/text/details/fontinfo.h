// Loaded fonts, the glyph of one code point with fallback to other fonts, and rasterised glyphs.
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <ft2build.h>
#include <freetype/freetype.h>

namespace kiv_freetype {

// One font face built from a font file held in memory.
class FontInfo {
public:
    FontInfo(uint32_t index, const char* name, FT_Face face, std::vector<uint8_t> data, const char* path);
    ~FontInfo();
    FontInfo(const FontInfo&) = delete;
    FontInfo& operator=(const FontInfo&) = delete;

    static void setLibrary(FT_Library library);
    // Reads path (a local file when absolute, else from the data storage) and appends the font.
    static bool load(const char* name, const char* path);
    static FontInfo* find(const char* name);
    // The first font in load order that has a glyph for codePoint; its glyph index in charIndex.
    static FontInfo* findWithGlyph(uint32_t codePoint, uint32_t* charIndex);
    static int getNumFonts();
    static void unloadAll();

    uint32_t getCharIndex(uint32_t codePoint) const;
    // FT_Set_Char_Size at 72 dpi: size is the em size in pixels. Logged on failure.
    bool setCharSize(uint32_t size) const;

    uint32_t getIndex() const { return mIndex; }
    const char* getName() const { return mName.c_str(); }
    FT_Face getFace() const { return mFace; }
    const char* getPath() const { return mPath.c_str(); }

private:
    uint32_t mIndex;
    SimpleString<64> mName;
    FT_Face mFace;
    std::vector<uint8_t> mData;
    SimpleString<256> mPath;
    mutable uint32_t mCurrentSize = 0; // the size the face has, 0 when unknown
};

// A rasterised glyph, owned by the glyph cache.
struct GlyphBitmap {
    uint32_t charIndex = 0;
    int32_t advance = 0;
    int32_t left = 0; // from the pen to the bitmap's left column
    int32_t top = 0;  // from the baseline up to the bitmap's top row
    uint32_t bitmapHeight = 0;
    uint32_t bitmapWidth = 0;
    int32_t bitmapPitch = 0;
    std::vector<uint8_t> pixels; // 8-bit coverage, or 32-bit colour words when isColor
    uint32_t dataSize = 0;
    bool isColor = false;

    // ORs the glyph into a 32-bit buffer whose rows are pitch pixels apart, its top-left pixel at
    // destination.
    void draw(uint32_t* destination, int pitch, uint32_t color) const;
    // Draws only the columns [fromColumn, toColumn) and rows [fromRow, toRow); destination is
    // where the pixel (fromRow, fromColumn) goes.
    void drawClipped(uint32_t* destination, int pitch, uint32_t color, uint32_t fromColumn, uint32_t toColumn,
                     uint32_t fromRow, uint32_t toRow) const;
};

// A glyph cache key: code point, size and font each keep all their bits.
struct GlyphKey {
    uint32_t charCode;
    uint32_t size;
    uint32_t fontIndex; // kNoFont without a font
    auto operator<=>(const GlyphKey&) const = default;
};
constexpr uint32_t kNoFont = 0xFFFFFFFFu;

// One code point of the text being rendered.
class GlyphInfo {
public:
    void reset() { *this = GlyphInfo(); }
    // Finds the glyph in font, else in the first loaded font that has it, else draws the font's
    // question mark in white.
    void create(uint32_t codePoint, FontInfo* font, uint32_t size);
    void setPlaceholder(uint32_t codePoint);
    void setColor(uint32_t color) { mColor = color; }
    uint32_t getColor() const { return mColor; }
    uint32_t getCharCode() const { return mCharCode; }
    uint32_t getCharIndex() const { return mCharIndex; }
    FontInfo* getFont() const { return mFont; }
    uint32_t getSize() const { return mSize; }
    GlyphKey getCacheKey() const;
    // From the cache, rasterised on a miss; never null.
    const GlyphBitmap* getBitmap();

    static void getCacheStats(int* count, int* bytes);
    static void clearCache();

private:
    uint32_t mCharCode = 0;
    uint32_t mCharIndex = 0xFFFFFFFFu;
    FontInfo* mFont = nullptr;
    uint32_t mColor = 0xFFFFFFFFu;
    uint32_t mSize = 0;
    const GlyphBitmap* mBitmap = nullptr;
};

} // namespace kiv_freetype
