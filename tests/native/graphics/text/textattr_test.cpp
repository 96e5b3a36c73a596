#include "native/graphics/text/details/textattr.h"
#include "tests/native/graphics/text/text_fixture.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

namespace textattr_test {

using namespace kiv_freetype;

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

class TextAttrs_ : public test::TextModuleTest {};

TEST_F(TextAttrs_, TagsBecomeRecordsOverTheTagFreeText) {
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
        test::AssertCapture capture;
        CodePoints text = test::codePoints(c.input);
        TextAttrs attrs;
        parseTextAttrs(text, attrs);
        EXPECT_EQ(test::utf8(text), c.text) << c.input;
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
            EXPECT_TRUE(got.baseValue == got.value) << c.input << " #" << k;
        }
        std::vector<std::string> reports;
        for (const auto& raised : capture.raised()) {
            EXPECT_FALSE(raised.fatal) << c.input;
            reports.push_back(raised.expression);
        }
        EXPECT_EQ(reports, c.reports) << c.input;
    }
}

TEST_F(TextAttrs_, FontTagsFindLoadedFonts) {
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
    EXPECT_NE(FontInfo::find("Mono"), nullptr);
}

TEST_F(TextAttrs_, FindRectAttrAnswersOnlyAtItsPlaceholder) {
    CodePoints text = test::codePoints("go <rct:(16,16,4)> now<rct:(1,2)>");
    TextAttrs attrs;
    parseTextAttrs(text, attrs);
    ASSERT_EQ(test::utf8(text), "go @ now@");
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
