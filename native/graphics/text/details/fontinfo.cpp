#include "native/graphics/text/details/fontinfo.h"

#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/graphics/text/details/module.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kiv_freetype {
namespace {

// The whole file: a local file for an absolute path, else from the data storage.
bool readFontFile(const char* path, std::vector<uint8_t>& out) {
    const int storage = path[0] == '/' ? file::stNone : file::stData;
    uint32_t size = 0;
    void* data = file::readData(storage, path, file::Reader::Font, &size);
    if (!data) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.assign(bytes, bytes + size);
    kiv_free(data);
    return !out.empty();
}

// A 26.6 fixed-point value in whole pixels, rounded towards minus infinity.
int32_t pixels(FT_Pos value) {
    return int32_t(value >> 6);
}

void rasterise(GlyphBitmap& bitmap, uint32_t charCode, FontInfo* font, uint32_t size) {
    if (!charCode || !bitmap.charIndex || !font || !font->setCharSize(size)) return;
    FT_Face face = font->getFace();
    if (FT_Load_Glyph(face, bitmap.charIndex, FT_LOAD_RENDER | FT_LOAD_PEDANTIC)) return;
    FT_GlyphSlot slot = face->glyph;
    bitmap.advance = pixels(slot->advance.x);
    bitmap.left = pixels(slot->metrics.horiBearingX);
    bitmap.top = pixels(slot->metrics.horiBearingY);
    const FT_Bitmap& source = slot->bitmap;
    if (source.rows == 0 || source.pitch <= 0 || source.width == 0) return;
    if (source.pixel_mode == FT_PIXEL_MODE_GRAY) {
        bitmap.dataSize = source.rows * uint32_t(source.pitch);
        bitmap.pixels.assign(source.buffer, source.buffer + bitmap.dataSize);
        bitmap.bitmapPitch = source.pitch;
    } else if (source.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Embedded one-bit bitmaps become full coverage bytes.
        bitmap.dataSize = source.rows * source.width;
        bitmap.pixels.resize(bitmap.dataSize);
        for (uint32_t r = 0; r < source.rows; ++r) {
            const uint8_t* row = source.buffer + size_t(r) * source.pitch;
            for (uint32_t c = 0; c < source.width; ++c)
                bitmap.pixels[r * source.width + c] = (row[c >> 3] & (0x80 >> (c & 7))) ? 0xFF : 0;
        }
        bitmap.bitmapPitch = int32_t(source.width);
    } else {
        return; // no other pixel mode is drawn
    }
    bitmap.bitmapHeight = source.rows;
    bitmap.bitmapWidth = source.width;
    const int64_t right = int64_t(bitmap.left) + int64_t(bitmap.bitmapWidth);
    if (right > bitmap.advance) bitmap.advance = int32_t(right);
}

} // namespace

// Fonts

FontInfo::FontInfo(uint32_t index, const char* name, FT_Face face, std::vector<uint8_t> data,
                   const char* path)
    : mIndex(index), mName(name), mFace(face), mData(std::move(data)), mPath(path) {}

FontInfo::~FontInfo() {
    if (mFace) FT_Done_Face(mFace);
}

void FontInfo::setLibrary(FT_Library library) {
    KIV_ASSERT(library);
    module().library = library;
}

bool FontInfo::load(const char* name, const char* path) {
    Module& m = module();
    std::vector<uint8_t> data;
    if (!readFontFile(path, data)) {
        KIV_LOG_ERROR("loadFont: couldn't load data for font '%s'\n", name);
        return false;
    }
    FT_Face face = nullptr;
    const FT_Error error = FT_New_Memory_Face(m.library, data.data(), FT_Long(data.size()), 0, &face);
    if (error) {
        KIV_LOG_ERROR("loadFont: couldn't load font '%s' with error '%i'\n", name, int(error));
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE))
        KIV_LOG_INFO("loadFont: font '%s' doesn't support unicode\n", name);
    FT_Set_Pixel_Sizes(face, 0, 36);
    // The face reads from the data's heap block, which moving the vector keeps in place.
    m.fonts.push_back(
        std::make_unique<FontInfo>(uint32_t(m.fonts.size()), name, face, std::move(data), path));
    return true;
}

FontInfo* FontInfo::find(const char* name) {
    if (!name) return nullptr;
    for (const auto& font : module().fonts)
        if (std::strcmp(font->getName(), name) == 0) return font.get();
    return nullptr;
}

FontInfo* FontInfo::findWithGlyph(uint32_t codePoint, uint32_t* charIndex) {
    for (const auto& font : module().fonts) {
        const uint32_t index = font->getCharIndex(codePoint);
        if (index) {
            if (charIndex) *charIndex = index;
            return font.get();
        }
    }
    return nullptr;
}

int FontInfo::getNumFonts() {
    return int(module().fonts.size());
}

void FontInfo::unloadAll() {
    module().fonts.clear();
}

uint32_t FontInfo::getCharIndex(uint32_t codePoint) const {
    return FT_Get_Char_Index(mFace, FT_ULong(codePoint));
}

bool FontInfo::setCharSize(uint32_t size) const {
    // Setting a size runs the font's hinting program: skipped while the face keeps that size.
    if (size == mCurrentSize) return true;
    mCurrentSize = 0;
    const FT_Error error = FT_Set_Char_Size(mFace, 0, FT_F26Dot6(size) * 64, 0, 0);
    if (error) {
        KIV_LOG_ERROR("FT_Set_Char_Size error: '%d' font size is '%d', fontName is '%s'\n", int(error),
                      int(size), getName());
        return false;
    }
    mCurrentSize = size;
    return true;
}

// Bitmaps

void GlyphBitmap::draw(uint32_t* destination, int pitch, uint32_t color) const {
    drawClipped(destination, pitch, color, 0, bitmapWidth, 0, bitmapHeight);
}

void GlyphBitmap::drawClipped(uint32_t* destination, int pitch, uint32_t color, uint32_t fromColumn,
                              uint32_t toColumn, uint32_t fromRow, uint32_t toRow) const {
    toColumn = std::min(toColumn, bitmapWidth);
    toRow = std::min(toRow, bitmapHeight);
    const uint32_t rgb = color & 0x00FFFFFFu;
    for (uint32_t r = fromRow; r < toRow; ++r) {
        uint32_t* row = destination + ptrdiff_t(r - fromRow) * pitch - ptrdiff_t(fromColumn);
        if (isColor) {
            const uint32_t* source =
                reinterpret_cast<const uint32_t*>(pixels.data()) + size_t(r) * bitmapPitch;
            for (uint32_t c = fromColumn; c < toColumn; ++c)
                row[c] |= source[c];
        } else {
            const uint8_t* source = pixels.data() + size_t(r) * bitmapPitch;
            for (uint32_t c = fromColumn; c < toColumn; ++c)
                row[c] |= rgb | uint32_t(source[c]) << 24;
        }
    }
}

// Glyphs

void GlyphInfo::create(uint32_t codePoint, FontInfo* font, uint32_t size) {
    uint32_t charIndex = font ? font->getCharIndex(codePoint) : 0;
    if (!charIndex) {
        if (FontInfo* other = FontInfo::findWithGlyph(codePoint, &charIndex)) font = other;
    }
    if (!charIndex && font) {
        charIndex = font->getCharIndex('?');
        mColor = 0xFFFFFFFFu;
        if (!charIndex) KIV_LOG_ERROR("Fail to get error UNDEFINED_SYMBOL-glyph for charcode '%u'\n", 63u);
    }
    mCharCode = codePoint;
    mCharIndex = charIndex;
    mFont = font;
    mSize = size;
}

void GlyphInfo::setPlaceholder(uint32_t codePoint) {
    reset();
    mCharCode = codePoint;
}

GlyphKey GlyphInfo::getCacheKey() const {
    return GlyphKey{mCharCode, mSize, mFont ? mFont->getIndex() : kNoFont};
}

const GlyphBitmap* GlyphInfo::getBitmap() {
    if (mBitmap) return mBitmap;
    auto& cache = module().glyphCache;
    const GlyphKey key = getCacheKey();
    auto found = cache.find(key);
    if (found == cache.end()) {
        auto bitmap = std::make_unique<GlyphBitmap>();
        bitmap->charIndex = mCharIndex == 0xFFFFFFFFu ? 0 : mCharIndex;
        rasterise(*bitmap, mCharCode, mFont, mSize);
        module().glyphCacheBytes += bitmap->dataSize;
        found = cache.emplace(key, std::move(bitmap)).first;
    }
    mBitmap = found->second.get();
    return mBitmap;
}

void GlyphInfo::getCacheStats(int* count, int* bytes) {
    const Module& m = module();
    if (count) *count = int(m.glyphCache.size());
    if (bytes) *bytes = int(std::min<uint64_t>(m.glyphCacheBytes, INT32_MAX));
}

void GlyphInfo::clearCache() {
    module().glyphCache.clear();
    module().glyphCacheBytes = 0;
}

} // namespace kiv_freetype
