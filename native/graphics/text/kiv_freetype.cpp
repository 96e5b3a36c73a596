/*
 * Renders marked-up text into a pixel buffer and keeps the FreeType library and all working
 * buffers in one current module. renderText decodes the text, parses its attributes, reorders it
 * for right-to-left reading, fits it to the box and then draws the fitted lines one below the
 * other. init must come before loadFont, and a font must be loaded before a text can use it. The
 * module's buffers are reused by the next render, so the direction and rectangles that can be
 * asked for afterwards describe the latest one.
 */
#include "native/graphics/text/kiv_freetype.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/seams.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/details/bidi.h"
#include "native/graphics/text/details/module.h"

#include <algorithm>
#include <cstring>

namespace kiv_freetype {
namespace {

constexpr uint32_t kDefaultBoxSide = 2048;

Module gModule;
// The module in use, reached through module(); it counts as replaced when it is not gModule.
seams::Slot<Module*> gCurrent({"kiv_freetype::_swapModule", seams::kNone, seams::kStart,
                               "a test double: the default is the FreeType module"},
                              &gModule, [](Module* const& module) { return module != &gModule; });

// Alpha and green stay in place: 0xFF112233 becomes 0xFF332211. Applying it twice restores the
// colour.
uint32_t swapRedBlue(uint32_t color) {
    return (color & 0xFF00FF00u) | (color & 0xFFu) << 16 | (color >> 16 & 0xFFu);
}

// The smallest power of two not below value; 0 below 1.
uint32_t nextPowerOfTwo(uint32_t value) {
    // Sides reach this only after the check against kMaxTextureSide, so the shift cannot overflow;
    // 300 gives 512.
    if (value < 1) return 0;
    uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// Logs the text of a failed render.
const char* shownText(const TextRenderParams& params) {
    return params.isWide ? "(wide text)" : static_cast<const char*>(params.text);
}

// Draws one fitted line and records its rectangles. It relies on the glyph records, attribute
// index and rescaled attributes that the last fitText left in the module. A line with no visible
// glyph has end -1, so the loop does not run.
void drawLine(const TextLineFitInfo& line, int32_t lineTop, bool rtl, const TextRenderParams& params,
              const TextFitResult& fit, bool swapAtDrawing, TextRenderResult& result) {
    Module& m = module();
    const int32_t end = line.end;
    const bool reversed = rtl && end > line.start;
    // Characters and glyph records are reversed together so that index i still means the same
    // glyph in both. The attribute index is not reversed, hence the mirrored lookup below: in a
    // line from 3 to 7, position 3 looks up index 6.
    if (reversed) {
        reverseRange(m.chars, line.start, end);
        reverseRange(m.glyphs, line.start, end);
    }
    // Centring wins over right alignment. In a fitted width of 100, a line of 60 starts at 20 when
    // centred and at 40 when right to left.
    int32_t x = 0;
    if (params.alignCenter)
        x = (fit.width - line.width) / 2;
    else if (rtl)
        x = fit.width - line.width;
    int64_t pen = std::max(x, 0);
    for (int32_t i = line.start; i < end; ++i) {
        // A reversed line's rectangle is found where its placeholder was before the reversal.
        if (const TextAttr* rect = m.attrIndex.findRect(m.attrs, reversed ? line.start + end - 1 - i : i)) {
            // The rectangle's bottom lies rectOffset below the baseline. With lineTop 10, ascent
            // 12, height 16 and offset 4 the baseline is at 22, y is 10 and the bottom is at 26.
            const int32_t w = rect->value.rectSize[0];
            const int32_t h = rect->value.rectSize[1];
            m.rects.push_back(
                TextRect{int32_t(pen), lineTop + line.ascent - (h - rect->value.rectOffset), w, h});
            pen += w;
            continue;
        }
        GlyphInfo& glyph = m.glyphs[size_t(i)];
        const GlyphBitmap* bitmap = glyph.getBitmap();
        const int64_t advance = bitmap->advance;
        // Rows above the buffer's top are cut away; so are columns and rows beyond the fitted size.
        int64_t y = int64_t(lineTop) + line.ascent - bitmap->top;
        // With lineTop 0, ascent 10 and a bitmap top of 13, y is -3: the first three rows are
        // skipped and drawing starts at row 0.
        uint32_t fromRow = 0;
        if (y < 0) {
            fromRow = uint32_t(std::min<int64_t>(-y, bitmap->bitmapHeight));
            y = 0;
        }
        // A glyph reaching left of the buffer is moved to column 0, not cut. The pen advances by
        // the full advance before the checks below, so a glyph without pixels, such as a space,
        // still takes its room.
        const int64_t xPos = std::max<int64_t>(pen + bitmap->left, 0);
        pen += advance;
        if (fromRow >= bitmap->bitmapHeight || bitmap->bitmapWidth == 0) continue;
        if (xPos >= fit.width || y >= fit.height) continue;
        // The column limit is what remains of the fitted width: at xPos 95 of 100, a bitmap 8 wide
        // is drawn up to column 5. The row limit is counted from fromRow, because rows cut at the
        // top take no room in the buffer.
        const uint32_t toColumn = uint32_t(std::min<int64_t>(bitmap->bitmapWidth, fit.width - xPos));
        const uint32_t toRow = uint32_t(std::min<int64_t>(bitmap->bitmapHeight, fromRow + (fit.height - y)));
        const uint32_t color = swapAtDrawing ? swapRedBlue(glyph.getColor()) : glyph.getColor();
        // Rows are textureWidth apart, which can exceed the fitted width when sides are rounded up
        // to powers of two.
        bitmap->drawClipped(result.pixels + size_t(y) * result.textureWidth + size_t(xPos),
                            int(result.textureWidth), color, 0, toColumn, fromRow, toRow);
    }
}

} // namespace

Module::Module() = default;

// The containers are emptied while the library still exists, because FT_Done_FreeType also
// destroys the faces that are still open in it.
Module::~Module() {
    glyphCache.clear();
    glyphs.clear();
    fonts.clear();
    if (library) FT_Done_FreeType(library);
}

Module& module() {
    return *gCurrent;
}

// Null puts the built-in module back. The former module is returned so that the caller can restore
// it.
Module* _swapModule(Module* next) {
    Module* previous = gCurrent;
    gCurrent = next ? next : &gModule;
    return previous;
}

bool init() {
    Module& m = module();
    if (m.library) {
        KIV_LOG_INFO("Freetype library is already initialized!\n");
        return false;
    }
    // FT_Init_FreeType returns 0 on success. On failure the handle is reset to null, so a later
    // init can try again.
    if (FT_Init_FreeType(&m.library)) {
        m.library = nullptr;
        KIV_LOG_ERROR("Couldn't initialize Freetype library\n");
        return false;
    }
    FontInfo::setLibrary(m.library);
    m.lastTextRTL = false;
    m.rects.clear();
    return true;
}

// Glyphs and fonts go before the library they came from. The null handle lets init run again and
// keeps the module's destructor from closing the library twice.
void shutdown() {
    Module& m = module();
    if (!m.library) return;
    GlyphInfo::clearCache();
    m.glyphs.clear();
    FontInfo::unloadAll();
    FT_Done_FreeType(m.library);
    m.library = nullptr;
}

bool loadFont(const char* name, const char* path, int) {
    if (!name || !path) {
        KIV_LOG_ERROR("loadFont: font name is empty\n");
        return false;
    }
    if (!module().library) {
        KIV_LOG_ERROR("loadFont: FreeType not inited");
        return false;
    }
    // The font first loaded under a name stays; a second load does not replace it.
    if (FontInfo::find(name)) {
        KIV_LOG_WARNING("loadFont: font '%s' already loaded", name);
        return false;
    }
    return FontInfo::load(name, path);
}

const char* getFontPath(const char* fontName) {
    const FontInfo* font = FontInfo::find(fontName);
    return font ? font->getPath() : nullptr;
}

void printDebugState() {
    int count = 0, bytes = 0;
    GlyphInfo::getCacheStats(&count, &bytes);
    KIV_LOG_INFO("Num loaded fonts: '%d', num cached glyphs: '%d', size of cached glyphs: '%dKb'\n",
                 FontInfo::getNumFonts(), count, bytes / 1024);
}

// A null text passes, since decodeText turns it into an empty one. Both loops stop as soon as the
// count is one past the cap, so a huge text costs no more than a slightly long one.
bool textLengthAllowed(const void* text, bool isWide, const char* caller) {
    if (!text) return true;
    uint32_t count = 0;
    if (isWide) {
        // Each 16-bit unit counts as one, just as decodeText stores it, so a surrogate pair counts
        // as two.
        for (const char16_t* unit = static_cast<const char16_t*>(text); *unit && count <= kMaxTextCodePoints;
             ++unit)
            ++count;
    } else {
        // Every byte but a continuation byte starts a code point.
        for (const uint8_t* p = static_cast<const uint8_t*>(text); *p && count <= kMaxTextCodePoints; ++p)
            if ((*p & 0xC0) != 0x80) ++count;
    }
    if (count <= kMaxTextCodePoints) return true;
    KIV_LOG_ERROR("%s: a text of more than %u code points is not shown\n", caller, kMaxTextCodePoints);
    return false;
}

void decodeText(const void* text, bool isWide, std::vector<uint32_t>& out) {
    out.clear();
    if (!text) return;
    if (isWide) {
        for (const char16_t* unit = static_cast<const char16_t*>(text); *unit; ++unit)
            out.push_back(*unit);
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(text);
    while (*p) {
        const uint8_t lead = *p;
        int length = 1;
        uint32_t cp = lead;
        // The lead byte gives the length and the top bits, and each following byte adds six more.
        // For C3 A9 the lead leaves 3, then 3 shifted by 6 plus 0x29 is 0xE9.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        }
        // Stopping at a zero byte keeps the loop from reading past the terminator; k below length
        // then means that the sequence was cut short.
        int k = 1;
        for (; k < length && p[k]; ++k)
            cp = cp << 6 | (p[k] & 0x3F);
        if (k < length) {
            out.push_back(0xFFFD); // cut short by the terminator
            return;
        }
        out.push_back(cp);
        p += length;
    }
}

bool renderText(const TextRenderParams& params, uint32_t* buffer, uint32_t capacity,
                TextRenderResult* result) {
    Module& m = module();
    // Cleared before anything can fail, so a failed render does not leave the previous text's
    // rectangles behind.
    m.rects.clear();
    // Large sizes tried one by one can fill the cache without end: past its budget it starts over.
    int cached = 0, cachedBytes = 0;
    GlyphInfo::getCacheStats(&cached, &cachedBytes);
    // Checked once per render, before this text's glyphs are looked up.
    if (uint32_t(cachedBytes) > m.cacheBudget) {
        KIV_LOG_INFO("textRenderer: glyph cache of %d glyphs and %d bytes emptied\n", cached, cachedBytes);
        GlyphInfo::clearCache();
    }
    decodeText(params.text, params.isWide, m.chars);
    if (m.chars.empty()) {
        KIV_LOG_ERROR("textRenderer: no utf32 characters in string: '%s'\n",
                      params.text ? shownText(params) : "");
        return false;
    }
    m.attrs.clear();
    parseTextAttrs(m.chars, m.attrs);
    const uint32_t boxWidth = params.maxWidth ? params.maxWidth : kDefaultBoxSide;
    const uint32_t boxHeight = params.maxHeight > 0 ? uint32_t(params.maxHeight) : kDefaultBoxSide;
    FontInfo* font = FontInfo::find(params.fontName);
    if (!font) {
        KIV_LOG_ERROR("textRenderer: Couldn't find font '%s', must be loaded at first!\n",
                      params.fontName ? params.fontName : "null");
        return false;
    }
    const bool rtl = prepareBidiText(m.chars, m.attrs);
    m.lastTextRTL = rtl;

    TextFitParams fitParams;
    // Sizes beyond the attribute limit are taken as that limit: no size is tried pixel by pixel
    // from millions down. Sizes below the smallest font are taken as it, which the length cap
    // counts on; 0 fits at no size.
    const uint32_t size =
        params.fontSize ? std::clamp<uint32_t>(params.fontSize, kSmallestFontSize, kMaxAttrSize) : 0;
    // The requested colour has blue in its lowest byte, while TextState wants red there.
    fitParams.state = {font, int32_t(size), swapRedBlue(params.color)};
    fitParams.maxWidth = boxWidth;
    fitParams.maxHeight = boxHeight;
    // Taken after parsing and reordering, which work on the same vector.
    fitParams.chars = m.chars.data();
    fitParams.count = uint32_t(m.chars.size());
    fitParams.useEllipsis = params.useEllipsis;
    Render* render = Render::getInstance();
    // Swapping again at drawing gives the base colour back the byte order it had in the request.
    const bool swapAtDrawing = !render || render->getAPI() == 2;

    TextFitResult fit;
    bool fitted = fitText(fitParams, &fit, m.attrs);
    // The code points before the cut are kept and three full stops added, so a cut at 12 leaves
    // 15. The insertion may move the vector's storage, so pointer and count are taken again before
    // the second fit.
    if (fitted && fit.cutIndex >= 0) {
        m.chars.resize(size_t(fit.cutIndex));
        m.chars.insert(m.chars.end(), 3, uint32_t('.'));
        fitParams.chars = m.chars.data();
        fitParams.count = uint32_t(m.chars.size());
        fitted = fitText(fitParams, &fit, m.attrs);
        // The full stops overflowed again: there is no size to draw.
        if (fitted && fit.cutIndex >= 0) fitted = false;
    }
    if (!fitted) {
        KIV_LOG_ERROR("textRenderer: Couldn't fit text in specified rect (%d,%d), font size is '%d'\n",
                      int(boxWidth), int(boxHeight), int(params.fontSize));
        return false;
    }
    // This also guarantees that the buffer size computed below is above zero.
    if (fit.width <= 0 || fit.height <= 0) {
        KIV_LOG_ERROR("textRenderer: nothing to render\n");
        return false;
    }
    // No back end takes a larger texture; the buffer kept for the next text stays within it.
    static_assert((kMaxTextureSide & (kMaxTextureSide - 1)) == 0, "a side within it rounds up to it at most");
    if (uint32_t(fit.width) > kMaxTextureSide || uint32_t(fit.height) > kMaxTextureSide) {
        KIV_LOG_ERROR("textRenderer: text of %d x %d pixels is larger than a texture (%u)\n", fit.width,
                      fit.height, kMaxTextureSide);
        return false;
    }
    const uint32_t textureWidth =
        params.powerOfTwoSize ? nextPowerOfTwo(uint32_t(fit.width)) : uint32_t(fit.width);
    const uint32_t textureHeight =
        params.powerOfTwoSize ? nextPowerOfTwo(uint32_t(fit.height)) : uint32_t(fit.height);
    // At most 2048 * 2048 * 4 = 16,777,216 bytes, so the narrowing to 32 bits below loses nothing.
    const uint64_t needed = uint64_t(textureWidth) * textureHeight * 4;
    uint32_t* pixels = buffer;
    uint32_t bufferSize = capacity;
    if (!buffer || needed > capacity) {
        pixels = static_cast<uint32_t*>(kiv_malloc(uint32_t(needed)));
        if (!pixels) return false;
        bufferSize = uint32_t(needed);
    }
    // The whole buffer is cleared, not just the part needed, so no pixels of an earlier text
    // remain around the glyphs.
    std::memset(pixels, 0, bufferSize);
    // The result is first written here, after the last return of false, which keeps it untouched
    // on failure.
    result->format = 0;
    result->width = uint32_t(fit.width);
    result->height = uint32_t(fit.height);
    result->textureWidth = textureWidth;
    result->textureHeight = textureHeight;
    result->pixels = pixels;
    result->bufferSize = bufferSize;
    int32_t lineTop = 0;
    // Lines are copied: drawing a right-to-left line may reorder the records they index.
    for (size_t k = 0; k < m.lines.size(); ++k) {
        const TextLineFitInfo line = m.lines[k];
        drawLine(line, lineTop, rtl, params, fit, swapAtDrawing, *result);
        lineTop += line.height;
    }
    return true;
}

bool isLastTextRTL() {
    return module().lastTextRTL;
}

// A reference to the module's own list, which the next render clears and refills; copy it to keep
// it longer.
const std::vector<TextRect>& getLastTextRects() {
    return module().rects;
}

} // namespace kiv_freetype
