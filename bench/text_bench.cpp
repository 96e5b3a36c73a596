// Text rendering by the text rasteriser into fitted boxes, against FreeType's bare FT_Load_Char /
// FT_Render_Glyph loop over the same code points into the same buffer:
// - warm: a 200-character Latin paragraph, a 200-character Arabic paragraph and a 50-character
//   Chinese line, the glyph cache filled; target at most 0.5 times the bare loop over them;
// - cold: a Latin text and a Chinese text of 300 and 200 distinct code points (in runs of 8
//   between spaces), the glyph cache emptied and the fonts' cached size reset before each run (as
//   the bare loop sets the size for each text); target at most 1.5 times the bare loop over them.
// Runs in passes and judges the median of the ratios paired within a pass; the run fails when a
// target is missed.
#include "bench/targets.h"
#include "native/graphics/text/details/fontinfo.h"
#include "native/graphics/text/kiv_freetype.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCjkFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr uint32_t kSize = 16;
constexpr uint32_t kBoxWidth = 320;
constexpr uint32_t kMaxRows = 400; // the bare loop's buffer rows
constexpr size_t kDistinctLatin = 300, kDistinctCjk = 200;
constexpr int kDistinctRun = 8; // distinct characters between two spaces, so lines can break

struct Text {
    std::string utf8;
    const char* font;
    std::vector<uint32_t> codePoints;
    FT_Face face = nullptr; // the bare loop's face
};
std::vector<Text> gParagraphs; // the warm case
std::vector<Text> gDistinct;   // the cold case
// The engine lends the rasteriser a buffer of 512 KiB.
std::vector<uint32_t> gBuffer(512 * 1024 / 4);
FT_Library gLibrary = nullptr;

// Repeats words until the text has exactly count code points.
std::string paragraph(const std::vector<std::string>& words, size_t count) {
    std::vector<uint32_t> chars;
    std::string out;
    for (size_t k = 0;; ++k) {
        const std::string next = out + (out.empty() ? "" : " ") + words[k % words.size()];
        kiv_freetype::decodeText(next.c_str(), false, chars);
        if (chars.size() > count) break;
        out = next;
    }
    kiv_freetype::decodeText(out.c_str(), false, chars);
    while (chars.size() < count) {
        out += '.';
        chars.push_back('.');
    }
    return out;
}

bool renderAll(const std::vector<Text>& texts) {
    for (const Text& text : texts) {
        kiv_freetype::TextRenderParams params;
        params.text = text.utf8.c_str();
        params.fontName = text.font;
        params.fontSize = kSize;
        params.maxWidth = kBoxWidth;
        params.powerOfTwoSize = true;
        kiv_freetype::TextRenderResult result;
        if (!kiv_freetype::renderText(params, gBuffer.data(), uint32_t(gBuffer.size() * 4), &result))
            return false;
        if (result.pixels != gBuffer.data()) return false;
        benchmark::DoNotOptimize(result.pixels[0]);
    }
    return true;
}

void oursWarm(benchmark::State& state) {
    if (!renderAll(gParagraphs)) state.SkipWithError("render failed");
    for (auto _ : state)
        if (!renderAll(gParagraphs)) state.SkipWithError("render failed");
}

// Each run starts with nothing of the texts' glyphs cached and the fonts at another size.
void oursCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        kiv_freetype::GlyphInfo::clearCache();
        for (const Text& text : gDistinct)
            kiv_freetype::FontInfo::find(text.font)->setCharSize(kSize + 1);
        state.ResumeTiming();
        if (!renderAll(gDistinct)) state.SkipWithError("render failed");
    }
}

// Every code point loaded and rendered by FreeType and ORed into the buffer, lines wrapped at the
// box width.
void bareFreeType(benchmark::State& state, const std::vector<Text>* texts) {
    for (auto _ : state) {
        for (const Text& text : *texts) {
            FT_Set_Char_Size(text.face, 0, kSize * 64, 0, 0);
            int32_t penX = 0, lineTop = 0;
            const int32_t lineHeight = int32_t(text.face->size->metrics.height >> 6);
            const int32_t ascent = int32_t(text.face->size->metrics.ascender >> 6);
            std::fill(gBuffer.begin(), gBuffer.begin() + kBoxWidth * kMaxRows, 0u);
            for (uint32_t cp : text.codePoints) {
                if (FT_Load_Char(text.face, cp, FT_LOAD_DEFAULT)) continue;
                FT_GlyphSlot slot = text.face->glyph;
                if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) continue;
                const int32_t advance = int32_t(slot->advance.x >> 6);
                if (penX + advance > int32_t(kBoxWidth)) {
                    penX = 0;
                    lineTop += lineHeight;
                }
                const FT_Bitmap& bitmap = slot->bitmap;
                const int32_t x0 = std::max(penX + slot->bitmap_left, 0);
                const int32_t y0 = std::max(lineTop + ascent - slot->bitmap_top, 0);
                for (uint32_t r = 0; r < bitmap.rows && y0 + int32_t(r) < int32_t(kMaxRows); ++r)
                    for (uint32_t c = 0; c < bitmap.width && x0 + int32_t(c) < int32_t(kBoxWidth); ++c)
                        gBuffer[size_t(y0 + int32_t(r)) * kBoxWidth + size_t(x0 + int32_t(c))] |=
                            0xFFFFFFu | uint32_t(bitmap.buffer[r * uint32_t(bitmap.pitch) + c]) << 24;
                penX += advance;
            }
            benchmark::DoNotOptimize(gBuffer[0]);
        }
    }
}

// The code points from first to last that the font file has a glyph for, in runs of kDistinctRun
// separated by spaces, until count distinct ones are taken.
std::string distinctText(FT_Face face, uint32_t first, uint32_t last, size_t count) {
    std::string out;
    size_t taken = 0;
    for (uint32_t cp = first; cp <= last && taken < count; ++cp) {
        if (cp == '[' || cp == ']' || cp == 0xAD || !FT_Get_Char_Index(face, cp)) continue;
        if (taken > 0 && taken % kDistinctRun == 0) out += ' ';
        char bytes[5] = {};
        if (cp < 0x80)
            bytes[0] = char(cp);
        else if (cp < 0x800)
            bytes[0] = char(0xC0 | cp >> 6), bytes[1] = char(0x80 | (cp & 0x3F));
        else
            bytes[0] = char(0xE0 | cp >> 12), bytes[1] = char(0x80 | ((cp >> 6) & 0x3F)),
            bytes[2] = char(0x80 | (cp & 0x3F));
        out += bytes;
        ++taken;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);

    if (!kiv_freetype::init() || !kiv_freetype::loadFont("Sans", kSansFile, -1) ||
        !kiv_freetype::loadFont("Cjk", kCjkFile, -1) || FT_Init_FreeType(&gLibrary)) {
        printf("the fonts could not be loaded\n");
        return 1;
    }
    gParagraphs.push_back({paragraph({"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog,",
                                      "while", "five", "boxing", "wizards", "jump", "quickly."},
                                     200),
                           "Sans",
                           {}});
    gParagraphs.push_back(
        {paragraph({"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xD8\xA8\xD9\x83\xD9\x85",
                    "\xD9\x81\xD9\x8A", "\xD9\x82\xD8\xA7\xD8\xB9\xD8\xAF\xD8\xAA\xD9\x86\xD8\xA7",
                    "\xD8\xA7\xD9\x84\xD9\x81\xD8\xB6\xD8\xA7\xD8\xA6\xD9\x8A\xD8\xA9",
                    "\xD8\xA7\xD9\x84\xD8\xAC\xD8\xAF\xD9\x8A\xD8\xAF\xD8\xA9"},
                   200),
         "Sans",
         {}});
    std::string cjk;
    const char* hanzi[] = {"\xE4\xBD\xA0", "\xE5\xA5\xBD", "\xE4\xB8\x96", "\xE7\x95\x8C", "\xE6\x98\x9F",
                           "\xE7\xA9\xBA", "\xE5\x9F\xBA", "\xE5\x9C\xB0", "\xE6\x88\x98", "\xE6\x96\x97"};
    for (int k = 0; k < 50; ++k)
        cjk += hanzi[(k * 7) % 10];
    gParagraphs.push_back({cjk, "Cjk", {}});
    gDistinct.push_back({"", "Sans", {}});
    gDistinct.push_back({"", "Cjk", {}});
    for (std::vector<Text>* texts : {&gParagraphs, &gDistinct})
        for (Text& text : *texts) {
            const bool isCjk = std::string(text.font) == "Cjk";
            if (FT_New_Face(gLibrary, isCjk ? kCjkFile : kSansFile, 0, &text.face)) return 1;
            if (text.utf8.empty())
                text.utf8 = isCjk ? distinctText(text.face, 0x4E00, 0x9FFF, kDistinctCjk)
                                  : distinctText(text.face, 0x21, 0x24F, kDistinctLatin);
            kiv_freetype::decodeText(text.utf8.c_str(), false, text.codePoints);
            printf("%s %s text: %zu code points\n", texts == &gParagraphs ? "warm" : "cold", text.font,
                   text.codePoints.size());
        }

    // Each pass runs ours and the bare loop one after the other.
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark("ours/warm", &oursWarm),
          benchmark::RegisterBenchmark("freetype/warm texts", &bareFreeType, &gParagraphs),
          benchmark::RegisterBenchmark("ours/cold", &oursCold),
          benchmark::RegisterBenchmark("freetype/cold texts", &bareFreeType, &gDistinct)})
        b->Unit(benchmark::kMicrosecond)->MinTime(0.3);
    bench::RecordingReporter reporter;
    bench::runPasses(reporter, 5);
    const bool warm =
        bench::checkAtMost("warm glyph cache, ours over the bare loop",
                           bench::pairedRatios(reporter, "ours/warm", "freetype/warm texts"), 0.5);
    const bool cold =
        bench::checkAtMost("cold glyph cache, ours over the bare loop",
                           bench::pairedRatios(reporter, "ours/cold", "freetype/cold texts"), 1.5);
    benchmark::Shutdown();

    for (std::vector<Text>* texts : {&gParagraphs, &gDistinct})
        for (Text& text : *texts)
            FT_Done_Face(text.face);
    FT_Done_FreeType(gLibrary);
    kiv_freetype::shutdown();
    return bench::exitCode(reporter, warm && cold);
}
