/*
 * Checks how markup tags in decoded text become attribute records. parseTextAttrs edits the code
 * points in place: a recognised tag disappears, a rectangle tag leaves one placeholder, and the
 * records' positions count in the shortened text, not in the input. The tests compare text and
 * records together, since a wrong removal would shift every later range. Malformed tags must still
 * parse, with their complaints caught by AssertCapture, and further tests cover the cost of long
 * inputs, the lookup of fonts by name and the search for a rectangle by position.
 */
#include "native/graphics/text/details/textattr.h"
#include "native/graphics/text/kiv_freetype.h"
#include "tests/native/graphics/text/text_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

namespace textattr_test {

using namespace kiv_freetype;

// The expected record. The range includes end, so a tag over no text has end = start - 1, as 0 and
// -1 for "<clr:>". Value fields that a type does not use stay 0 and are compared too; the font
// pointer has no field here.
struct Attr {
    int32_t type;
    int32_t start;
    int32_t end;
    uint32_t color = 0;
    int32_t size = 0;
    int32_t rectW = 0, rectH = 0, rectOffset = 0;
};

struct Case {
    const char* input;
    const char* text; // '@' for the placeholder
    std::vector<Attr> attrs;
    std::vector<std::string> reports;
};

// No font is loaded until a test calls load, so font tags in the tables find nothing.
class TextAttrs_ : public test::TextModuleTest {};

TEST_F(TextAttrs_, TagsBecomeRecordsOverTheTagFreeText) {
    // Colours keep red in the low byte: (0,128,255) is 255 << 16 | 128 << 8 | 0 = 0xFF8000. In a
    // six-digit colour a bad pair counts as 0 by itself, so #G1ZZ05 keeps its 05 as blue. Records
    // stand in the order of their opening tags, while a closing tag ends the innermost open one of
    // its kind. Sizes below the smallest font size are raised to it, yet a size that is no number
    // stays 0. A negative rectangle side becomes 0, but a negative offset is kept.
    const Case cases[] = {
        {"plain text", "plain text", {}, {}},
        {"A<clr:#FF0000>B</clr>C", "ABC", {{atColor, 1, 1, 0x0000FF}}, {}},
        {"<clr:(0,128,255)>sky", "sky", {{atColor, 0, 2, 0xFF8000}}, {}},
        {"<clr:#F00>x", "x", {{atColor, 0, 0, 0}}, {}},
        {"<clr:red>x", "x", {{atColor, 0, 0, 0}}, {}},
        {"<clr:#0a0B0c>x", "x", {{atColor, 0, 0, 0x0C0B0A}}, {}},
        {"<clr:#G1ZZ05>x", "x", {{atColor, 0, 0, 0x050000}}, {}},
        {"a<clr:#FF0000>b<clr:#00FF00>c</clr>d</clr>e",
         "abcde",
         {{atColor, 1, 3, 0x0000FF}, {atColor, 2, 2, 0x00FF00}},
         {}},
        {"</sz>tail", "tail", {}, {}},
        {"x<sz:24>y</sz>z", "xyz", {{atSize, 1, 1, 0, 24}}, {}},
        {"<sz:big>a", "a", {{atSize, 0, 0, 0, 0}}, {}},
        {"<sz:99999999999999999999>a", "a", {{atSize, 0, 0, 0, kMaxAttrSize}}, {}},
        {"<sz:1>a", "a", {{atSize, 0, 0, 0, int32_t(kSmallestFontSize)}}, {}},
        {"<sz:7>a", "a", {{atSize, 0, 0, 0, int32_t(kSmallestFontSize)}}, {}},
        {"<sz:8>a", "a", {{atSize, 0, 0, 0, 8}}, {}},
        {"<fnt:NoSuchFont>a</fnt>", "a", {{atFont, 0, 0}}, {}},
        {"go <rct:(16,16,4)> now", "go @ now", {{atRect, 3, 3, 0, 0, 16, 16, 4}}, {}},
        {"<rct:(10,20)>", "@", {{atRect, 0, 0, 0, 0, 10, 20, 0}}, {}},
        {"<rct:(10,-20,-3)>", "@", {{atRect, 0, 0, 0, 0, 10, 0, -3}}, {}},
        {"<rct:(99999,2147483648,-99999)>",
         "@",
         {{atRect, 0, 0, 0, 0, kMaxRectSide, kMaxRectSide, -kMaxRectSide}},
         {}},
        {"<clr:", "<clr:", {}, {}},
        {"<clr:>", "", {{atColor, 0, -1, 0}}, {}},
        {"abc<sz:30>", "abc", {{atSize, 3, 2, 0, 30}}, {}},
        {"<clr:#FF0000></clr>abc", "abc", {{atColor, 0, -1, 0x0000FF}}, {}},
        {"<clr:(1,2,3>x", "x", {{atColor, 0, 0, 0}}, {"Fail to find closing brace for Color attribute"}},
        {"<clr:#FF0000 x",
         " x",
         {{atColor, 0, 1, 0x0000FF}},
         {"Fail to find closing corner for Color attribute"}},
        {"<fnt:Bender x", "Bender x", {{atFont, 0, 7}}, {"Fail to find closing corner for Font attribute"}},
        {"<sz:12 x", "12 x", {{atSize, 0, 3}}, {"Fail to find closing corner for Size attribute"}},
        {"<rct:(5,5 x",
         "5,5 x",
         {{atRect, 0, 0}},
         {"Fail to find closing brace for Rect attribute", "Fail to find closing corner for Rect attribute"}},
        {"<rct:(5,5) x",
         " x",
         {{atRect, 0, 0, 0, 0, 5, 5}},
         {"Fail to find closing corner for Rect attribute"}},
        {"a<b>c", "a<b>c", {}, {}},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps one input's reports out of the next comparison.
        test::AssertCapture capture;
        CodePoints text = test::codePoints(c.input);
        TextAttrs attrs;
        parseTextAttrs(text, attrs);
        EXPECT_EQ(test::utf8(text), c.text) << c.input;
        // Fatal, because the loop below indexes c.attrs by positions in attrs.
        ASSERT_EQ(attrs.size(), c.attrs.size()) << c.input;
        for (size_t k = 0; k < attrs.size(); ++k) {
            const Attr& want = c.attrs[k];
            const TextAttr& got = attrs[k];
            EXPECT_EQ(got.type, want.type) << c.input << " #" << k;
            EXPECT_EQ(got.start, want.start) << c.input << " #" << k;
            EXPECT_EQ(got.end, want.end) << c.input << " #" << k;
            EXPECT_EQ(got.value.color, want.color) << c.input << " #" << k;
            EXPECT_EQ(got.value.size, want.size) << c.input << " #" << k;
            EXPECT_EQ(got.value.rectSize[0], want.rectW) << c.input << " #" << k;
            EXPECT_EQ(got.value.rectSize[1], want.rectH) << c.input << " #" << k;
            EXPECT_EQ(got.value.rectOffset, want.rectOffset) << c.input << " #" << k;
            // Parsing leaves both values equal; fitting later scales value and keeps baseValue as
            // the size to scale from.
            EXPECT_TRUE(got.baseValue == got.value) << c.input << " #" << k;
        }
        std::vector<std::string> reports;
        for (const auto& raised : capture.raised()) {
            EXPECT_FALSE(raised.fatal) << c.input;
            reports.push_back(raised.expression);
        }
        // Compares order as well as content: an unclosed rectangle reports its brace before its
        // corner.
        EXPECT_EQ(reports, c.reports) << c.input;
    }
}

// Tags are read in one pass: 10^5 of each kind, closings without an opening and a run of tags
// never closed take well under the script fuzzer's second, and land where a short text has them.
TEST_F(TextAttrs_, TenToTheFiveTagsAreReadInOnePass) {
    constexpr int kCount = 100000;
    const struct {
        const char* name;
        std::string unit; // repeated kCount times
        std::string text; // what the tag-free text holds of one unit
        size_t attrsPerUnit;
        int32_t type;    // of the attribute of unit k, which starts at k * text.size()
        // The marker is -2 because -1 is a real end, that of a tag over no text.
        int32_t lastEnd; // of the last attribute: -2 for the end of its unit
    } cases[] = {
        {"sizes never closed", "<sz:1>a", "a", 1, atSize, kCount - 1},
        {"colours closed", "<clr:#102030>ab</clr>", "ab", 1, atColor, -2},
        {"closings without openings", "</clr></fnt>x", "x", 0, atColor, 0},
        {"rectangles", "<rct:(1,2,3)>", "@", 1, atRect, -2},
        {"fonts over no text", "<fnt:NoSuchFont>", "", 1, atFont, -1},
    };
    for (const auto& c : cases) {
        std::string input;
        for (int k = 0; k < kCount; ++k)
            input += c.unit;
        test::AssertCapture capture;
        CodePoints text = test::codePoints(input.c_str());
        TextAttrs attrs;
        // The clock starts after decoding, so the limit covers parseTextAttrs alone.
        const double start = test::threadSeconds();
        parseTextAttrs(text, attrs);
        EXPECT_LT(test::threadSeconds() - start, 1.0) << c.name;
        // Bytes of c.text equal code points here, since its strings are ASCII and '@' stands for
        // one placeholder.
        ASSERT_EQ(text.size(), c.text.size() * kCount) << c.name;
        EXPECT_EQ(test::utf8(CodePoints(text.begin(), text.begin() + std::ptrdiff_t(c.text.size()))), c.text)
            << c.name;
        ASSERT_EQ(attrs.size(), c.attrsPerUnit * kCount) << c.name;
        // With no records, attrs.size() - 1 below would wrap around and back() would have nothing
        // to return.
        if (attrs.empty()) continue;
        // First, middle and last record. The cases that get here make one record per unit, so k is
        // also the unit's number.
        for (size_t k : {size_t(0), size_t(kCount / 2), attrs.size() - 1}) {
            EXPECT_EQ(attrs[k].type, c.type) << c.name << " #" << k;
            EXPECT_EQ(attrs[k].start, int32_t(k * c.text.size())) << c.name << " #" << k;
        }
        // For the closed colours, 100000 units of two characters end at 200000 - 1 = 199999.
        const int32_t lastEnd = c.lastEnd == -2 ? int32_t(kCount * c.text.size()) - 1 : c.lastEnd;
        EXPECT_EQ(attrs.back().end, lastEnd) << c.name;
    }
}

TEST_F(TextAttrs_, FontTagsFindLoadedFonts) {
    // Fonts must be loaded before the parse, which stores the font pointer in the record.
    load("Sans", test::kSansFile);
    load("Mono", test::kMonoFile);
    CodePoints text = test::codePoints("a<fnt:Mono>b</fnt><fnt:Sans>c</fnt><fnt:sans>d");
    TextAttrs attrs;
    parseTextAttrs(text, attrs);
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(test::utf8(text), "abcd");
    EXPECT_EQ(attrs[0].value.font, FontInfo::find("Mono"));
    EXPECT_EQ(attrs[1].value.font, FontInfo::find("Sans"));
    EXPECT_EQ(attrs[2].value.font, nullptr); // names are case-sensitive
    // Without this, the Mono comparison above would also pass if both sides were null.
    EXPECT_NE(FontInfo::find("Mono"), nullptr);
}

TEST_F(TextAttrs_, FindRectAttrAnswersOnlyAtItsPlaceholder) {
    CodePoints text = test::codePoints("go <rct:(16,16,4)> now<rct:(1,2)>");
    TextAttrs attrs;
    parseTextAttrs(text, attrs);
    ASSERT_EQ(test::utf8(text), "go @ now@");
    // The placeholders sit at 3 and 8 of nine code points. The other indices try both neighbours
    // of the first, the position just past the end, and -1.
    const struct {
        int index;
        int width; // 0: none
    } cases[] = {{2, 0}, {3, 16}, {4, 0}, {8, 1}, {9, 0}, {-1, 0}};
    for (const auto& c : cases) {
        const TextAttr* found = findRectAttr(attrs, c.index);
        EXPECT_EQ(found ? found->value.rectSize[0] : 0, c.width) << c.index;
    }
}

} // namespace textattr_test
