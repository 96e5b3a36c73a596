// The text rasteriser's state in one object: the FreeType library, the fonts, the glyph cache and
// the working buffers. The free functions work on the current instance; tests swap in their own.
#pragma once

#include "native/graphics/text/details/fontinfo.h"
#include "native/graphics/text/details/textfit.h"
#include "native/graphics/text/kiv_freetype.h"

#include <fribidi.h>
#include <map>
#include <memory>
#include <vector>

namespace kiv_freetype {

struct Module {
    FT_Library library = nullptr;
    std::vector<std::unique_ptr<FontInfo>> fonts;
    std::map<GlyphKey, std::unique_ptr<GlyphBitmap>> glyphCache;
    uint64_t glyphCacheBytes = 0; // pixel bytes of the cached bitmaps
    bool lastTextRTL = false;
    std::vector<TextRect> rects;
    int (*language)() = nullptr; // the current language; localization's when null
    // Bytes of cached glyph pixels above which the cache is emptied before the next render.
    uint32_t cacheBudget = 64u << 20;

    CodePoints chars;
    TextAttrs attrs;
    TextAttrIndex attrIndex; // for attrs, built by fitText
    std::vector<GlyphInfo> glyphs;
    std::vector<TextLineFitInfo> lines;

    // Right-to-left working arrays.
    std::vector<FriBidiCharType> bidiTypes;
    std::vector<FriBidiBracketType> bracketTypes;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiJoiningType> joiningTypes;
    std::vector<FriBidiArabicProp> arabicProps;
    std::vector<FriBidiStrIndex> order;
    std::vector<int32_t> newlines, placeholders;

    Module();
    ~Module(); // shuts down what is still open
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
};

Module& module();
// Makes next the current instance (the process-wide one when null); returns the previous one.
Module* _swapModule(Module* next);

} // namespace kiv_freetype
