#include "native/graphics/text/details/textfit.h"
#include "tests/native/graphics/text/text_fixture.h"

#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace textfit_test {

using namespace kiv_freetype;

class Fitting : public test::TextModuleTest {
protected:
    void SetUp() override {
        test::TextModuleTest::SetUp();
        load("Sans", test::kSansFile);
    }
    int32_t advance(uint32_t c, int32_t size = 16) {
        GlyphInfo glyph;
        glyph.create(c, FontInfo::find("Sans"), uint32_t(size));
        return glyph.getBitmap()->advance;
    }
    // The request to fit text (with markup, read into mChars and mAttrs) at size into the box.
    TextFitParams request(const char* text, uint32_t maxWidth, uint32_t maxHeight, bool ellipsis,
                          int32_t size) {
        mChars = test::codePoints(text);
        mAttrs.clear();
        parseTextAttrs(mChars, mAttrs);
        TextFitParams params;
        params.state = {FontInfo::find("Sans"), size, 0x00FFFFFFu};
        params.maxWidth = maxWidth;
        params.maxHeight = maxHeight;
        params.chars = mChars.data();
        params.count = uint32_t(mChars.size());
        params.useEllipsis = ellipsis;
        return params;
    }
    // Fits text (with markup) at size into the box.
    bool fit(const char* text, uint32_t maxWidth, uint32_t maxHeight, TextFitResult* result,
             bool ellipsis = false, int32_t size = 16) {
        return fitText(request(text, maxWidth, maxHeight, ellipsis, size), result, mAttrs);
    }
    const std::vector<TextLineFitInfo>& lines() const { return mModule.lines; }
    // The first code point that takes a glyph record; 0 when there is none.
    size_t firstGlyph() const {
        for (size_t i = 0; i < mChars.size(); ++i)
            if (mChars[i] != '\n') return i;
        return 0;
    }
    uint32_t sizeAt(size_t index) const {
        return index < mModule.glyphs.size() ? mModule.glyphs[index].getSize() : 0;
    }
    // What fitText or fitTextByScan answers for text (with markup) in the box, as one line of
    // text: the answer, the result, the lines and the glyph sizes.
    std::string outcome(bool byScan, const char* text, uint32_t maxWidth, uint32_t maxHeight, int32_t size,
                        bool ellipsis) {
        const TextFitParams params = request(text, maxWidth, maxHeight, ellipsis, size);
        TextFitResult result;
        const bool fitted =
            byScan ? fitTextByScan(params, &result, mAttrs) : fitText(params, &result, mAttrs);
        std::string out = fitted ? "fits" : "no size";
        if (!fitted) return out;
        out += " cut " + std::to_string(result.cutIndex);
        if (result.cutIndex >= 0) return out;
        out += " " + std::to_string(result.width) + "x" + std::to_string(result.height) + " at " +
               std::to_string(sizeAt(firstGlyph())) + ":";
        for (const TextLineFitInfo& line : lines())
            out += " " + std::to_string(line.start) + "-" + std::to_string(line.end) + "/" +
                   std::to_string(line.width) + "x" + std::to_string(line.height) + "^" +
                   std::to_string(line.ascent);
        for (const TextAttr& attr : mAttrs)
            out += " attr " + std::to_string(attr.value.size) + "," + std::to_string(attr.value.rectSize[0]);
        return out;
    }

    CodePoints mChars;
    TextAttrs mAttrs;
};

struct Line {
    int32_t start;
    int32_t end;
    int32_t width;
};

TEST_F(Fitting, LinesBreakAtNewlinesSpacesAndOverflows) {
    const int32_t A = advance('A'), B = advance('B'), sp = advance(' '), tab = advance('\t');
    const struct Case {
        const char* text;
        uint32_t maxWidth;
        std::vector<Line> lines;
    } cases[] = {
        {"AB", 2048, {{0, 2, A + B}}},
        {"AB\n", 2048, {{0, 2, A + B}}},                      // no empty last line
        {"A\n\nB", 2048, {{0, 1, A}, {2, -1, 0}, {3, 4, B}}}, // the middle line is empty
        {"AB  ", 2048, {{0, 2, A + B + 2 * sp}}},             // trailing spaces: width, not end
        {"AA BB", uint32_t(2 * A + sp + B), {{0, 2, 2 * A}, {3, 5, 2 * B}}}, // wrapped at the space
        {"AA  BB", uint32_t(2 * A + 2 * sp + B), {{0, 2, 2 * A + sp}, {4, 6, 2 * B}}},
        {"AA\tBB", uint32_t(2 * A + tab + B), {{0, 2, 2 * A}, {3, 5, 2 * B}}},
        {"AAAAA", uint32_t(3 * A), {{0, 3, 3 * A}, {3, 5, 2 * A}}}, // a word split where it overflows
        {"AAAAA", uint32_t(3 * A), {{0, 3, 3 * A}, {3, 5, 2 * A}}},
        {"AAAA", uint32_t(3 * A), {{0, 3, 3 * A}, {3, 4, A}}},
        // Only a space before the first visible glyph: no break point, the glyph moves on.
        {" AAAA", uint32_t(3 * A), {{0, 3, sp + 2 * A}, {3, 5, 2 * A}}},
    };
    for (const Case& c : cases) {
        TextFitResult result;
        ASSERT_TRUE(fit(c.text, c.maxWidth, 2048, &result)) << c.text;
        EXPECT_EQ(result.cutIndex, -1) << c.text;
        ASSERT_EQ(lines().size(), c.lines.size()) << c.text;
        int32_t widest = 0, height = 0;
        for (size_t k = 0; k < c.lines.size(); ++k) {
            EXPECT_EQ(lines()[k].start, c.lines[k].start) << c.text << " line " << k;
            EXPECT_EQ(lines()[k].end, c.lines[k].end) << c.text << " line " << k;
            EXPECT_EQ(lines()[k].width, c.lines[k].width) << c.text << " line " << k;
            widest = std::max(widest, lines()[k].width);
            height += lines()[k].height;
        }
        EXPECT_EQ(result.width, widest) << c.text;
        EXPECT_EQ(result.height, height) << c.text;
    }
}

TEST_F(Fitting, LineHeights) {
    TextFitResult result;
    ASSERT_TRUE(fit("", 100, 100, &result));
    EXPECT_EQ(result.width, 0);
    EXPECT_EQ(result.height, 0);
    EXPECT_TRUE(lines().empty());

    ASSERT_TRUE(fit("\nA", 2048, 2048, &result));
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[0].height, 0);
    EXPECT_GT(lines()[1].height, 0);

    ASSERT_TRUE(fit("A\n\nB", 2048, 2048, &result));
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(lines()[1].height, lines()[0].height);
    EXPECT_EQ(lines()[1].ascent, lines()[0].ascent);

    // A reserved box taller than the font raises the ascent by its part above the baseline and
    // the descent by its offset.
    ASSERT_TRUE(fit("a<rct:(30,100,40)>b", 2048, 2048, &result));
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].ascent, 60);
    EXPECT_EQ(lines()[0].height, 100);
    EXPECT_EQ(lines()[0].width, advance('a') + 30 + advance('b'));
    EXPECT_EQ(lines()[0].end, 3);
}

TEST_F(Fitting, TooLargeTextsShrink) {
    TextFitResult result;
    // A single glyph wider than the box at the requested size.
    const int32_t w16 = advance('W');
    ASSERT_TRUE(fit("W", uint32_t(w16 - 3), 2048, &result));
    EXPECT_LE(result.width, w16 - 3);
    EXPECT_LT(mModule.glyphs[0].getSize(), 16u);
    // Nothing fits a box of no width.
    EXPECT_FALSE(fit("W", 0, 2048, &result));

    // Taller than the box: the size drops one pixel at a time; size tags follow in proportion.
    ASSERT_TRUE(fit("<sz:20>A</sz>B", 2048, 2048, &result, false, 10));
    const int32_t height10 = result.height;
    ASSERT_TRUE(fit("<sz:18>A</sz>B", 2048, 2048, &result, false, 9));
    const int32_t height9 = result.height;
    ASSERT_LT(height9, height10);
    ASSERT_TRUE(fit("<sz:20>A</sz>B", 2048, uint32_t(height9), &result, false, 10));
    EXPECT_EQ(result.height, height9);
    EXPECT_EQ(mAttrs[0].value.size, 18);
    EXPECT_EQ(mAttrs[0].baseValue.size, 20);
    EXPECT_EQ(mModule.glyphs[1].getSize(), 9u);
    // A rect shrinks with the text.
    ASSERT_TRUE(fit("<rct:(40,40,10)>", 2048, 30, &result, false, 16));
    EXPECT_LE(result.height, 30);
    EXPECT_LT(mAttrs[0].value.rectSize[0], 40);
}

TEST_F(Fitting, EllipsisReportsTheCut) {
    const int32_t A = advance('A');
    const struct {
        const char* text;
        uint32_t maxWidth;
        int32_t cutIndex;
    } cases[] = {
        {"AAAAAAAAAAAAAA", uint32_t(10 * A), 7}, {"AAAAAAAAAAAAAA", uint32_t(10 * A + A / 2), 7},
        {"AAAAAAAAAAAAAA", uint32_t(5 * A), 2},  {"AAAAAAAAAAAAAA", uint32_t(20 * A), -1},
        {"AAAA", uint32_t(3 * A), -1},      // an overflow at index 3 wraps
        {"AA\nAAAAAA", uint32_t(5 * A), 5}, // newlines still break lines
    };
    for (const auto& c : cases) {
        TextFitResult result;
        ASSERT_TRUE(fit(c.text, c.maxWidth, 2048, &result, true)) << c.text << " " << c.maxWidth;
        EXPECT_EQ(result.cutIndex, c.cutIndex) << c.text << " " << c.maxWidth;
    }
}

TEST_F(Fitting, AttributesApplyInListOrder) {
    mChars = test::codePoints("a<clr:#FF0000>b<clr:#00FF00>c</clr>d</clr>e<sz:30>f");
    mAttrs.clear();
    parseTextAttrs(mChars, mAttrs);
    const struct {
        int index;
        uint32_t color;
        int32_t size;
    } cases[] = {{0, 7, 16}, {1, 0x0000FF, 16}, {2, 0x00FF00, 16}, {3, 0x0000FF, 16}, {4, 7, 16}, {5, 7, 30}};
    for (const auto& c : cases) {
        TextState state{FontInfo::find("Sans"), 16, 7};
        applyTextAttrs(mAttrs, &state, c.index);
        EXPECT_EQ(state.color, c.color) << c.index;
        EXPECT_EQ(state.size, c.size) << c.index;
    }
}

// The index of the attributes in force answers at every position what the list answers, for lists
// as the right-to-left preparation leaves them too: starts out of order, overlaps, empty ranges,
// several rectangles at one position.
TEST_F(Fitting, TheAttributeIndexAnswersAsTheList) {
    std::mt19937 random(7);
    const auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    for (int round = 0; round < 200; ++round) {
        const int32_t count = 1 + pick(40);
        TextAttrs attrs(size_t(pick(30)));
        for (TextAttr& attr : attrs) {
            attr.type = pick(numAttrTypes);
            attr.start = pick(count + 4) - 2;
            attr.end = attr.type == atRect && pick(4) ? attr.start : attr.start + pick(count + 2) - 2;
            attr.value.color = uint32_t(pick(1000));
            attr.value.size = pick(100);
            attr.value.font = reinterpret_cast<FontInfo*>(uintptr_t(8 * (1 + pick(5))));
        }
        TextAttrIndex index;
        index.build(attrs, count);
        for (int at = -1; at <= count; ++at) {
            TextState fromList{nullptr, 1, 2}, fromIndex{nullptr, 1, 2};
            if (at >= 0 && at < count) applyTextAttrs(attrs, &fromList, at);
            index.apply(attrs, &fromIndex, at);
            EXPECT_EQ(fromIndex.color, fromList.color) << "round " << round << " at " << at;
            EXPECT_EQ(fromIndex.size, fromList.size) << "round " << round << " at " << at;
            EXPECT_EQ(fromIndex.font, fromList.font) << "round " << round << " at " << at;
            const TextAttr* rect = at >= 0 && at < count ? findRectAttr(attrs, at) : nullptr;
            EXPECT_EQ(index.findRect(attrs, at), rect) << "round " << round << " at " << at;
        }
    }
}

// A text with a tag for every few code points is read and fitted in time linear in its length: per
// code point, 64 times the text takes about twice what the text takes (the larger text leaves the
// caches), where a reader or a lookup of the attributes in force quadratic in the tags takes some
// 20 times; the bound 7 is near their geometric middle. The box is tall enough that both fit at
// their size in one pass. In a box it overfills, the text of 10^5 code points shrinks and takes
// its attributes.
TEST_F(Fitting, ATextOfManyTagsFitsInLinearTime) {
    const auto tagged = [](size_t length) {
        std::string text;
        while (text.size() < length)
            text += "<sz:4>ab </sz><clr:#FF0000>c<rct:(1,1)>";
        return text;
    };
    const auto fitting = [&](const std::string& text) {
        return test::Work{[&] {
                              TextFitResult result;
                              EXPECT_TRUE(fit(text.c_str(), 2048, 1u << 24, &result, false, 16));
                              EXPECT_EQ(result.cutIndex, -1);
                          },
                          double(text.size())};
    };
    const std::string part = tagged(100000 / 64), text = tagged(100000);
    EXPECT_TRUE(test::costRatioBelow(7.0, fitting(part), fitting(text)));

    TextFitResult result;
    ASSERT_TRUE(fit(text.c_str(), 2048, 2048, &result, false, 16));
    EXPECT_GT(lines().size(), 1u);
    EXPECT_LE(result.height, 2048);
}

// The search by halves finds the size, the lines and the cut the one-pixel scan finds, over texts
// that wrap at spaces and inside words, start with or hold empty lines, carry glyphs above the
// ascender, colour tags, and the tags and ellipsis that keep the scan, in boxes from none to large.
TEST_F(Fitting, TheSearchFindsWhatTheScanFinds) {
    const char* const texts[] = {
        "Hello world, this is a longer sentence that wraps at spaces.",
        "Averyveryverylongwordwithoutanyspacesatall and more",
        "  leading spaces and\ttabs\tbetween words  ",
        "\n\nstarts with newlines\nand has\n\nempty lines\n",
        "WWWW iiii WWWW iiii mmmm .... ,,,, llll",
        "\xc3\x85ngstr\xc3\xb6m \xc3\x89\xc3\x87\xc3\x91 \xc3\xbfy g\xc3\xa7 ",
        "<clr:#FF0000>red</clr> and <clr:#00FF00>green words</clr> wrapping",
        "x",
        "<sz:30>big</sz> small <rct:(20,30,5)> rect",
        "a b c d e f g h i j k l m n o p q r s t u v w x y z",
    };
    const uint32_t widths[] = {0, 5, 20, 37, 60, 100, 150, 300};
    const uint32_t heights[] = {5, 12, 20, 33, 50, 100, 2048};
    const int32_t sizes[] = {8, 12, 16, 24, 40};
    int compared = 0, shrunk = 0;
    for (const char* text : texts)
        for (uint32_t w : widths)
            for (uint32_t h : heights)
                for (int32_t size : sizes)
                    for (bool ellipsis : {false, true}) {
                        const std::string scanned = outcome(true, text, w, h, size, ellipsis);
                        const std::string searched = outcome(false, text, w, h, size, ellipsis);
                        ASSERT_EQ(searched, scanned) << text << " in " << w << "x" << h << " at " << size
                                                     << (ellipsis ? " with ellipsis" : "");
                        ++compared;
                        if (scanned.find(" at " + std::to_string(size) + ":") == std::string::npos) ++shrunk;
                    }
    EXPECT_EQ(compared, 10 * 8 * 7 * 5 * 2);
    EXPECT_GT(shrunk, compared / 3) << "most cases must shrink or fail, or the search is not tried";
}

// A text that fits at no size, each pass of which reads the whole text (empty lines of no height
// before a glyph wider than the box): the passes grow with the logarithm of the requested size.
// They are counted by the glyphs they make, one of the text's only glyph at each pass's size: 16
// times the size takes about twice the passes (8 against 4), where a pass per size (the scan)
// takes 16 times; the bound 5.5 is near their geometric middle.
TEST_F(Fitting, ATextThatFitsAtNoSizeTakesLogarithmicPasses) {
    const std::string text = std::string(50000, '\n') + "W";
    const auto passes = [&](bool byScan, int32_t size) {
        return test::Count{[&text, byScan, size, this] {
            GlyphInfo::clearCache();
            const TextFitParams params = request(text.c_str(), 0, 2048, false, size);
            TextFitResult result;
            EXPECT_FALSE(byScan ? fitTextByScan(params, &result, mAttrs) : fitText(params, &result, mAttrs));
            int glyphs = 0;
            GlyphInfo::getCacheStats(&glyphs, nullptr);
            return double(glyphs);
        }};
    };
    EXPECT_TRUE(test::countRatioBelow(5.5, passes(false, 16), passes(false, 256)));
    EXPECT_FALSE(test::countRatioBelow(5.5, passes(true, 16), passes(true, 256)))
        << "the count sees every pass";
}

} // namespace textfit_test
