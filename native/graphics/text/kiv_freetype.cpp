#include "native/graphics/text/kiv_freetype.h"

#include "native/core/log.h"

namespace kiv_freetype {

// No font is loaded in this build: every render reports its font missing.
bool renderText(const TextRenderParams& params, uint32_t*, uint32_t, TextRenderResult*) {
    KIV_LOG_ERROR("textRenderer: Couldn't find font '%s', must be loaded at first!\n",
                  params.fontName ? params.fontName : "null");
    return false;
}

} // namespace kiv_freetype
