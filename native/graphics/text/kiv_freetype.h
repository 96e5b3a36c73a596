// The text rasteriser: turns a string into a 32-bit pixel buffer from which the renderer makes a
// texture. Texture::renderText is its only caller. Texts carry the attribute markup of
// details/textattr.h; right-to-left texts are shaped and reordered; a text is wrapped and shrunk
// to fit its box. Main thread only.
#pragma once

#include "native/graphics/render/texture.h"

#include <cstdint>
#include <vector>

namespace kiv_freetype {

// The longest text shown, in code points, tags and markup included. A text image is at most
// kMaxTextureSide (2048) pixels a side. The game's smallest font is 8 pixels, whose lines are 10
// pixels apart and whose narrowest glyphs (the apostrophe, the exclamation mark) advance 2 pixels:
// 2048 / 10 = 204 lines of 2048 / 2 = 1024 glyphs, 208,896 code points, is more than an image
// can show. Texts the server sends for showing whole (agreements, news, messages) are tens of
// thousands of code points at most.
// The requested font size is raised to the smallest font where a render takes it.
constexpr uint32_t kSmallestFontSize = 8;
constexpr uint32_t kSmallestFontLineHeight = 10;
constexpr uint32_t kNarrowestGlyphAdvance = 2;
constexpr uint32_t kMaxTextCodePoints =
    (kMaxTextureSide / kSmallestFontLineHeight) * (kMaxTextureSide / kNarrowestGlyphAdvance);

// Whether a NUL-terminated text (UTF-8, or 16-bit units when wide) holds at most
// kMaxTextCodePoints code points; logs the refusal with the caller's name otherwise. Reads no
// further than one code point past the cap.
bool textLengthAllowed(const void* text, bool isWide, const char* caller);

// A request to render one text.
struct TextRenderParams {
    const void* text = ""; // NUL-terminated: UTF-8 bytes, or 16-bit units when isWide
    bool isWide = false;
    uint32_t maxWidth = 0; // box width in pixels; 0 means 2048
    const char* fontName = "Bender";
    uint32_t fontSize = 12;       // the em size in pixels
    uint32_t color = 0xFFFFFFFFu; // 0xAARRGGBB; the alpha byte is ignored
    uint32_t extraValue = 0;      // not read by the rasteriser; callers pass 0
    int32_t maxHeight = 0;        // box height in pixels; 0 or less means 2048
    bool alignCenter = false;
    bool extraFlag = false;      // not read by the rasteriser; callers pass true
    bool useEllipsis = false;    // cut at the first overflow and end with "..."
    bool powerOfTwoSize = false; // round the buffer's sides up to powers of two
};

// What renderText made.
struct TextRenderResult {
    uint32_t width = 0; // the fitted text in pixels
    uint32_t height = 0;
    uint32_t textureWidth = 0; // the pixel buffer: the text's size or the next powers of two
    uint32_t textureHeight = 0;
    uint8_t format = 0;         // always 0: 32-bit pixels, 8 bits per channel
    uint32_t* pixels = nullptr; // rows of textureWidth pixels, top row first
    uint32_t bufferSize = 0;    // bytes behind pixels
};

// A rectangle reserved by a rect tag, in pixels of the rendered text.
struct TextRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const TextRect&) const = default;
};

bool init(); // creates the FreeType library; false when already done or on failure
void shutdown();
// Loads the font file path (a local file when absolute, else from the data storage) under name.
bool loadFont(const char* name, const char* path, int unused);
const char* getFontPath(const char* fontName); // null when no font of that name is loaded
void printDebugState();

// Renders into buffer (capacity in bytes) or, when it is too small, into a new buffer from
// kiv_malloc that the caller then owns. False, with result untouched, when nothing was rendered.
bool renderText(const TextRenderParams& params, uint32_t* buffer, uint32_t capacity,
                TextRenderResult* result);

// Whether the last render's paragraph ran right to left.
bool isLastTextRTL();
// The rectangles reserved by the last render's rect tags, in drawing order.
const std::vector<TextRect>& getLastTextRects();

// Decodes a NUL-terminated text into code points: 16-bit units unchanged when wide, else UTF-8
// (a sequence cut short by the terminator ends as U+FFFD).
void decodeText(const void* text, bool isWide, std::vector<uint32_t>& out);

} // namespace kiv_freetype
