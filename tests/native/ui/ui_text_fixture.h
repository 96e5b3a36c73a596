// Texts of the interface tests: a fresh text rasteriser with the packaged DejaVu Sans loaded as
// "Bender", and a record of the last text each render received.
#pragma once

#include "native/graphics/render/texture.h"
#include "native/graphics/text/details/module.h"
#include "native/graphics/text/kiv_freetype.h"

#include <gtest/gtest.h>

#include <string>

namespace test {

constexpr const char* kUISansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ScopedTextFonts {
public:
    ScopedTextFonts() {
        mPrevious = kiv_freetype::_swapModule(&mModule);
        EXPECT_TRUE(kiv_freetype::init());
        EXPECT_TRUE(kiv_freetype::loadFont("Bender", kUISansFile, -1));
        sLast = this;
        Texture::_setTextRasteriser(&record);
    }
    ~ScopedTextFonts() {
        Texture::_setTextRasteriser(nullptr);
        sLast = nullptr;
        kiv_freetype::shutdown();
        kiv_freetype::_swapModule(mPrevious);
    }
    ScopedTextFonts(const ScopedTextFonts&) = delete;
    ScopedTextFonts& operator=(const ScopedTextFonts&) = delete;

    std::string lastText; // UTF-8 texts as received; "(wide)" for a wide one
    bool lastWide = false;
    int renders = 0;

private:
    static bool record(const kiv_freetype::TextRenderParams& params, uint32_t* buffer, uint32_t capacity,
                       kiv_freetype::TextRenderResult* result) {
        if (sLast) {
            sLast->lastWide = params.isWide;
            sLast->lastText = params.isWide ? "(wide)" : static_cast<const char*>(params.text);
            ++sLast->renders;
        }
        return kiv_freetype::renderText(params, buffer, capacity, result);
    }

    static inline ScopedTextFonts* sLast = nullptr;
    kiv_freetype::Module mModule;
    kiv_freetype::Module* mPrevious = nullptr;
};

} // namespace test
