// Lays a text out in lines inside a box: wrapping at spaces, shrinking the size until it fits, or
// a cut position for an ellipsis.
#pragma once

#include "native/graphics/text/details/textattr.h"

#include <cstdint>
#include <vector>

namespace kiv_freetype {

struct TextState {
    FontInfo* font = nullptr;
    int32_t size = 0;
    uint32_t color = 0; // red, green, blue in bytes 0 to 2
};

struct TextFitParams {
    TextState state;
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    const uint32_t* chars = nullptr;
    uint32_t count = 0;
    bool useEllipsis = false;
};

struct TextFitResult {
    int32_t width = 0;     // the widest line
    int32_t height = 0;    // the sum of the line heights
    int32_t cutIndex = -1; // where to cut for an ellipsis; then width and height are not set
};

struct TextLineFitInfo {
    int32_t start = 0;  // first code point
    int32_t end = -1;   // one past the last visible glyph; -1 when none is visible
    int32_t width = 0;  // sum of the advances taken into the line
    int32_t height = 0; // ascent + descent
    int32_t ascent = 0; // from the line's top to its baseline
};

// Applies, in list order, every colour, font and size attribute whose range holds index.
void applyTextAttrs(const TextAttrs& attrs, TextState* state, int index);

// The attributes in force at each position of a text, found once so that a pass over the text
// does not search the whole list at each position. Holds indices into the list it was built for.
class TextAttrIndex {
public:
    // For positions 0 to count - 1; in O((count + attrs) log attrs).
    void build(const TextAttrs& attrs, int32_t count);
    // As applyTextAttrs does with the list the index was built for.
    void apply(const TextAttrs& attrs, TextState* state, int index) const;
    // As findRectAttr does with the list the index was built for.
    const TextAttr* findRect(const TextAttrs& attrs, int index) const;

private:
    std::vector<int32_t> mInForce[atRect]; // per colour, font and size: the list index, or -1
    std::vector<int32_t> mRect;            // the list index, or -1
};

// True when the text fits (lines and glyph records in the module's buffers) or a cut is
// reported; false when it fits at no size down to 1. The size is the largest from the requested
// one down that fits, as fitTextByScan finds it. Rescales the size and rect values of attrs, and
// leaves the module's attribute index built for them.
//
// A text of one font at one size (no ellipsis, no size, font or rect tag) is searched by halves:
// at most 2 + log2(size) passes. Any other text is scanned one pixel at a time, at most
// min(size, kMaxAttrSize) passes of at most kMaxTextCodePoints code points each; renderText clips
// the size and the entry points cap the length.
bool fitText(const TextFitParams& params, TextFitResult* result, TextAttrs& attrs);
// The same by one full pass per size from the requested one down to 1.
bool fitTextByScan(const TextFitParams& params, TextFitResult* result, TextAttrs& attrs);

} // namespace kiv_freetype
