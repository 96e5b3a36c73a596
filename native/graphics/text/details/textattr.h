// Inline attribute markup of rendered texts: colour, font and size runs and reserved rectangles.
#pragma once

#include <cstdint>
#include <vector>

namespace kiv_freetype {

class FontInfo;

enum TextAttrType : int32_t { atColor = 0, atFont = 1, atSize = 2, atRect = 3, numAttrTypes = 4 };

// Stands in the text for a reserved rectangle.
constexpr uint32_t kPlaceholderChar = 0xFFFFFFFFu;

// Limits of the numbers a tag may carry; larger values are clamped.
constexpr int32_t kMaxAttrSize = 512;
constexpr int32_t kMaxRectSide = 4096;

struct TextAttrValue {
    uint32_t color = 0;           // atColor: red in byte 0, green in byte 1, blue in byte 2
    FontInfo* font = nullptr;     // atFont: null when no font of that name is loaded
    int32_t size = 0;             // atSize: pixels
    int32_t rectSize[2] = {0, 0}; // atRect: width, height
    int32_t rectOffset = 0;       // atRect: how far the bottom lies below the baseline

    bool operator==(const TextAttrValue&) const = default;
};

struct TextAttr {
    int32_t type = numAttrTypes;
    TextAttrValue value;     // in force; the fitting rescales size and rect fields
    TextAttrValue baseValue; // as parsed
    int32_t start = -1;      // first code point covered
    int32_t end = -1;        // last code point covered (inclusive); -1 while open
};

using CodePoints = std::vector<uint32_t>;
using TextAttrs = std::vector<TextAttr>;

// Takes every recognised tag out of text, leaves one placeholder per rect tag and appends one
// record per opening tag (the caller empties attrs first), in one pass over the text. Malformed
// tags are reported and the scan goes on.
void parseTextAttrs(CodePoints& text, TextAttrs& attrs);

// The first atRect record covering exactly index, or null.
const TextAttr* findRectAttr(const TextAttrs& attrs, int index);

} // namespace kiv_freetype
