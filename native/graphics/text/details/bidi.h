// Right-to-left text: shaping and reordering with FriBidi, and the per-line reversal helpers.
#pragma once

#include "native/graphics/text/details/textattr.h"

#include <algorithm>
#include <cstdint>

namespace kiv_freetype {

// Shapes and reorders text holding right-to-left characters; the attribute ranges follow their
// code points. True when the paragraph runs right to left.
bool prepareBidiText(CodePoints& text, TextAttrs& attrs);

bool isRTLChar(uint32_t codePoint);

// Reverses [start, end) in place when it holds at least two elements.
template <typename List> void reverseRange(List& list, int start, int end) {
    if (end - start < 2) return;
    std::reverse(list.begin() + start, list.begin() + end);
}

// Mirrors the attribute ranges inside the line [start, end), splitting a range that leaves it.
void mirrorTextAttrs(TextAttrs& attrs, int start, int end);

} // namespace kiv_freetype
