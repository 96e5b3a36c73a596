// A fresh text rasteriser for each test, with packaged fonts loaded under the names a test asks.
#pragma once

#include "native/graphics/text/details/module.h"
#include "native/graphics/text/kiv_freetype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

constexpr const char* kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSansBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kMonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kCjkFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kKoreanFile = "/usr/share/fonts/truetype/lexi/LexiGulim.ttf";

// GoogleTest builds a new fixture object for every test, so mModule starts fresh each time. A
// derived fixture that overrides SetUp must call this one before it loads fonts.
class TextModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The swap comes first so that init works on mModule. If the assertion fails, the test
        // body is skipped but TearDown still runs.
        mPrevious = kiv_freetype::_swapModule(&mModule);
        ASSERT_TRUE(kiv_freetype::init());
    }
    void TearDown() override {
        // Shutdown needs mModule still installed; after the swap it would act on the previous
        // module.
        kiv_freetype::shutdown();
        kiv_freetype::_swapModule(mPrevious);
    }
    // A failed assertion returns from load alone: the calling test carries on without the font.
    void load(const char* name, const char* path) {
        ASSERT_TRUE(kiv_freetype::loadFont(name, path, -1)) << name;
    }

    kiv_freetype::Module mModule;
    kiv_freetype::Module* mPrevious = nullptr;
};

// UTF-8 text as code points, and back; the placeholder shows as '@'.
inline std::vector<uint32_t> codePoints(const char* text) {
    std::vector<uint32_t> out;
    kiv_freetype::decodeText(text, false, out);
    return out;
}
inline std::string utf8(const std::vector<uint32_t>& chars) {
    std::string out;
    for (uint32_t c : chars) {
        // Tested first, because this value would otherwise reach the four-byte branch.
        if (c == 0xFFFFFFFFu) {
            out += '@';
        } else if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // U+00C5 gives 0xC0 | 3 = 0xC3, then 0x80 | 5 = 0x85.
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace test
