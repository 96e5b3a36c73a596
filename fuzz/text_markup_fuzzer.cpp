// Fuzzes the text rasteriser with texts from outside: the markup tags, the UTF-8 decoding, the
// right-to-left preparation, the fitting and the drawing, in boxes and modes taken from the input.
#include "native/core/memory.h"
#include "native/graphics/text/kiv_freetype.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready =
        kiv_freetype::init() &&
        kiv_freetype::loadFont("Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", -1);
    if (!ready || size < 4 || size > 4096) return 0;
    kiv_freetype::TextRenderParams params;
    params.fontName = "Sans";
    params.maxWidth = uint32_t(data[0]) * 4;
    params.maxHeight = int32_t(data[1]) * 2 - 16;
    params.fontSize = 1 + (data[2] & 0x3F);
    params.alignCenter = data[3] & 1;
    params.useEllipsis = data[3] & 2;
    params.powerOfTwoSize = data[3] & 4;
    params.isWide = data[3] & 8;
    std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    text.append(4, '\0'); // terminates a wide text too
    params.text = text.c_str();
    static uint32_t buffer[4096];
    kiv_freetype::TextRenderResult result;
    if (kiv_freetype::renderText(params, buffer, sizeof(buffer), &result)) {
        if (result.width > result.textureWidth || result.height > result.textureHeight ||
            uint64_t(result.textureWidth) * result.textureHeight * 4 > result.bufferSize)
            __builtin_trap();
        for (const kiv_freetype::TextRect& rect : kiv_freetype::getLastTextRects())
            if (rect.w < 0 || rect.h < 0) __builtin_trap();
        if (result.pixels != buffer) kiv_free(result.pixels);
    }
    return 0;
}
