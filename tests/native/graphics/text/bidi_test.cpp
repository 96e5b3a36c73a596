/*
 * Checks the preparation of mixed-direction text: the per-character direction test, the range
 * helpers, and prepareBidiText, which shapes and reorders a text in place while rewriting its
 * attribute ranges to match. The table tests pin exact results. The later ones parse tags first,
 * or invent ranges, and compare what the ranges cover before and after the call. Paragraph
 * language reaches the module through a callback that reads one global, so a test sets that global
 * before preparing text. The randomized test rebuilds the expected ranges from the order the
 * module recorded.
 */
#include "native/graphics/text/details/bidi.h"
#include "tests/native/graphics/text/text_fixture.h"

#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace bidi_test {

using namespace kiv_freetype;

// Outlives each test, so a test that leaves it non-zero changes the language for those that run
// after it.
int gLanguage = 0;
int language() {
    return gLanguage;
}

class Bidi : public test::TextModuleTest {
protected:
    void SetUp() override {
        test::TextModuleTest::SetUp();
        mModule.language = &language;
    }
};

// Most cases sit in pairs on the two sides of a range edge: 0x05BE counts as right-to-left while
// its neighbours 0x05BD and 0x05BF do not. 0xFFFFFFFF checks a value beyond Unicode.
TEST(BidiChars, RightToLeftTable) {
    const std::pair<uint32_t, bool> cases[] = {
        {'A', false},    {0x05BD, false}, {0x05BE, true},   {0x05BF, false},     {0x05D0, true},
        {0x05F4, true},  {0x05F5, false}, {0x0627, true},   {0x064A, true},      {0x064B, false},
        {0x06D5, true},  {0x06D6, false}, {0x200E, false},  {0x200F, true},      {0xFB1D, true},
        {0xFB1E, false}, {0xFEFC, true},  {0xFEFD, false},  {0x10800, true},     {0x1091C, false},
        {0x1EE00, true}, {0x1EEBB, true}, {0x1EEBC, false}, {0xFFFFFFFF, false},
    };
    for (const auto& [c, rtl] : cases)
        EXPECT_EQ(isRTLChar(c), rtl) << std::hex << c;
}

TEST(BidiChars, ReverseRange) {
    // The end is exclusive: 1..4 turns over indices 1, 2 and 3, so 2, 3, 4 becomes 4, 3, 2. Ranges
    // of one element or none change nothing.
    const struct {
        int start, end;
        std::vector<int> result;
    } cases[] = {
        {1, 4, {1, 4, 3, 2, 5}}, {0, 5, {5, 4, 3, 2, 1}}, {2, 3, {1, 2, 3, 4, 5}}, {3, 3, {1, 2, 3, 4, 5}}};
    for (const auto& c : cases) {
        std::vector<int> list = {1, 2, 3, 4, 5};
        reverseRange(list, c.start, c.end);
        EXPECT_EQ(list, c.result) << c.start << ".." << c.end;
    }
}

TEST(BidiChars, MirrorAttrsInsideOneLine) {
    auto attr = [](int type, int start, int end) {
        TextAttr a;
        a.type = type;
        a.start = start;
        a.end = end;
        return a;
    };
    // The line is 10..15 with its end excluded, while attribute ends are inclusive, so position p
    // moves to 24 - p. 11 becomes 13. 12..20 splits into the mirrored 12..14, which is 10..12, and
    // the untouched rest 15..20. 5..12 keeps just its part inside the line, 10..12, which becomes
    // 12..14. 0..30 covers the whole line and 16..18 lies behind it, so both stay.
    TextAttrs attrs = {attr(atRect, 11, 11), attr(atColor, 12, 20), attr(atColor, 0, 30), attr(atSize, 5, 12),
                       attr(atColor, 16, 18)};
    mirrorTextAttrs(attrs, 10, 15);
    const std::vector<std::pair<int, int>> want = {{13, 13}, {10, 12}, {15, 20}, {0, 30}, {12, 14}, {16, 18}};
    ASSERT_EQ(attrs.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(attrs[k].start, want[k].first) << k;
        EXPECT_EQ(attrs[k].end, want[k].second) << k;
    }
    // In a line of one character the position maps to itself: 11 + 12 - 1 - 11 = 11.
    TextAttrs single = {attr(atRect, 11, 11)};
    mirrorTextAttrs(single, 11, 12);
    EXPECT_EQ(single[0].start, 11);
}

TEST_F(Bidi, ParagraphsAreShapedAndReordered) {
    // A left-to-right result is in visual order; a right-to-left one is the visual order read from
    // the right end. Alef, bet, space, "abc" is seen as "abc", space, bet, alef, and reading that
    // backwards gives the expected alef, bet, space, "cba". The lam-alef case keeps two code
    // points because the filler takes the place of the letter merged away, so attribute indices
    // stay valid.
    const struct Case {
        int language;
        const char* text;
        const char* result;
        bool rtl;
    } cases[] = {
        {0, "Hello  ", "Hello  ", false},
        {13, "Hello  ", "Hello  ", false},
        {0, "\xD7\x90\xD7\x91\xD7\x92", "\xD7\x90\xD7\x91\xD7\x92", true}, // Hebrew: reading order
        {0, "\xD7\x90\xD7\x91  ", "\xD7\x90\xD7\x91", true},               // trailing spaces go
        {0, "\xD7\x90\xD7\x91 abc", "\xD7\x90\xD7\x91 cba", true},         // the Latin run reversed
        {0, "ab \xD7\x90\xD7\x91", "ab \xD7\x91\xD7\x90", false},          // reordered, left to right
        {13, "Hello \xD8\xA8 world", "olleH \xEF\xBA\x8F dlrow", true},    // Iran: right to left
        {0, "\xD8\xA8\xD8\xA8", "\xEF\xBA\x91\xEF\xBA\x90", true},         // initial and final beh
        {0, "\xD8\xA8\xD8\xA8\xD8\xA8", "\xEF\xBA\x91\xEF\xBA\x92\xEF\xBA\x90", true}, // with a medial one
        {0, "\xD9\x84\xD8\xA7", "\xEF\xBB\xBF\xEF\xBB\xBB", true}, // lam-alef ligature and a filler
        {0, "\xD7\x90\xD7\x91\n\xD7\x92\xD7\x93", "\xD7\x90\xD7\x91\n\xD7\x92\xD7\x93", true},
        {0, "\xD7\x90 (a)", "\xD7\x90 )a(", true}, // mirrored brackets: drawn reversed as "(a) "
    };
    for (const Case& c : cases) {
        gLanguage = c.language;
        CodePoints text = test::codePoints(c.text);
        TextAttrs attrs;
        EXPECT_EQ(prepareBidiText(text, attrs), c.rtl) << c.text;
        EXPECT_EQ(test::utf8(text), c.result) << c.text;
    }
}

// After the preparation every attribute covers the same code points as before.
TEST_F(Bidi, AttributesFollowTheirCodePoints) {
    const struct Case {
        const char* text;
        std::vector<std::string> covered; // per attribute of the source, its code points sorted
        // Ranges after the preparation. In the third case the text becomes alef, bet, space, c, b,
        // a: the colour on bet, space, a and b now lies at 1..2 and 4..5, with the uncoloured c
        // between, so one source gives two records.
        size_t records;
    } cases[] = {
        {"\xD7\x90\xD7\x91 <clr:#FF0000>a</clr>bc", {"a"}, 1},
        {"ab <clr:#FF0000>\xD7\x90</clr>\xD7\x91\xD7\x92", {"\xD7\x90"}, 1},
        {"\xD7\x90<clr:#FF0000>\xD7\x91 ab</clr>c", {" ab\xD7\x91"}, 2},
        {"\xD7\x90\xD7\x91 <rct:(10,10)>cd", {"@"}, 1},
        {"<clr:#00FF00>\xD7\x90\xD7\x91 x <rct:(10,10)> y</clr>", {"   xy\xD7\x90\xD7\x91@", "@"}, 2},
    };
    gLanguage = 0;
    for (const Case& c : cases) {
        CodePoints text = test::codePoints(c.text);
        TextAttrs attrs;
        parseTextAttrs(text, attrs);
        const size_t sources = attrs.size();
        ASSERT_EQ(sources, c.covered.size()) << c.text;
        // Collected before the call, because prepareBidiText changes both the text and the ranges
        // in place.
        std::vector<std::string> before;
        for (const TextAttr& a : attrs) {
            CodePoints part(text.begin() + a.start, text.begin() + a.end + 1);
            std::sort(part.begin(), part.end());
            before.push_back(test::utf8(part));
        }
        prepareBidiText(text, attrs);
        EXPECT_EQ(attrs.size(), c.records) << c.text;
        // Records of one source stay together, in source order; their code points together are
        // the source's.
        std::vector<CodePoints> after(sources);
        size_t source = 0;
        for (size_t k = 0; k < attrs.size(); ++k) {
            // A change of type or value marks the next source, so neighbouring attributes in the
            // table must differ in one of them, or their records would be counted together.
            if (k > 0 && (attrs[k].type != attrs[k - 1].type || !(attrs[k].value == attrs[k - 1].value)))
                ++source;
            ASSERT_LT(source, sources) << c.text;
            for (int32_t i = attrs[k].start; i <= attrs[k].end; ++i)
                after[source].push_back(text[size_t(i)]);
        }
        for (size_t s = 0; s < sources; ++s) {
            std::sort(after[s].begin(), after[s].end());
            EXPECT_EQ(test::utf8(after[s]), c.covered[s]) << c.text << " #" << s;
            EXPECT_EQ(before[s], c.covered[s]) << c.text << " #" << s;
        }
        // A box must still point at its own placeholder after moving; the comparison of sorted
        // code points alone would not name the culprit.
        for (const TextAttr& a : attrs) {
            if (a.type == atRect) {
                EXPECT_EQ(text[size_t(a.start)], kPlaceholderChar) << c.text;
            }
        }
    }
}

// The runs of consecutive visual positions of each range, read position by position: what the
// preparation must give, however it finds them.
TextAttrs runsByPosition(const TextAttrs& attrs, const std::vector<FriBidiStrIndex>& order, int32_t n) {
    // The inverse of order: order[v] is the source index shown at position v, visual[i] the
    // position where source index i ended up.
    std::vector<int32_t> visual(static_cast<size_t>(n));
    for (int32_t v = 0; v < n; ++v)
        visual[size_t(order[size_t(v)])] = v;
    TextAttrs runs;
    for (const TextAttr& attr : attrs) {
        // A range that ends before it starts covers nothing and passes through unchanged.
        if (attr.end < attr.start) {
            runs.push_back(attr);
            continue;
        }
        std::vector<int32_t> positions;
        for (int32_t i = std::max(attr.start, 0); i <= attr.end && i < n; ++i)
            positions.push_back(visual[size_t(i)]);
        // A range wholly outside the text still yields one record, the empty n..n-1, so no
        // attribute disappears.
        if (positions.empty()) {
            TextAttr empty = attr;
            empty.start = n;
            empty.end = n - 1;
            runs.push_back(empty);
            continue;
        }
        std::sort(positions.begin(), positions.end());
        // The inner loop moves k past each run: positions 1, 2, 4, 5 give 1..2 and then 4..5.
        for (size_t k = 0; k < positions.size();) {
            TextAttr run = attr;
            run.start = run.end = positions[k];
            for (++k; k < positions.size() && positions[k] == run.end + 1; ++k)
                run.end = positions[k];
            runs.push_back(run);
        }
    }
    return runs;
}

// Random texts of both directions, digits, spaces and explicit embeddings, with ranges anywhere:
// the ranges come out as the runs their code points reached.
TEST_F(Bidi, RangesBecomeTheRunsOfTheirVisualPositions) {
    const uint32_t letters[] = {'a', 'b', ' ', '1', '2', 0x05D0, 0x05D1, 0x0627, 0x202B, 0x202C, 0x202A, '('};
    // A fixed seed with a plain modulo repeats the same rounds under any standard library, so a
    // reported round number can be run again.
    std::mt19937 random(11);
    const auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    for (int round = 0; round < 300; ++round) {
        CodePoints text(size_t(1 + pick(60)));
        for (uint32_t& c : text)
            c = letters[pick(int(std::size(letters)))];
        text.push_back(0x05D2); // one right-to-left letter at least
        TextAttrs attrs(size_t(1 + pick(12)));
        for (TextAttr& attr : attrs) {
            // Types below atRect, since these ranges start anywhere and a box has to lie on a
            // placeholder.
            attr.type = pick(atRect);
            // Starts run from -2 to two past the last index, and ends from two before the start to
            // size - 1 behind it, so reversed, clipped and fully outside ranges all can occur.
            attr.start = pick(int(text.size()) + 4) - 2;
            attr.end = attr.start + pick(int(text.size()) + 2) - 2;
        }
        const TextAttrs source = attrs;
        gLanguage = pick(2) ? 13 : 0;
        // Without this an order left from an earlier round of equal length could pass the size
        // check below.
        mModule.order.clear();
        prepareBidiText(text, attrs);
        ASSERT_EQ(mModule.order.size(), text.size()) << "round " << round << ": not reordered";
        const TextAttrs want = runsByPosition(source, mModule.order, int32_t(text.size()));
        ASSERT_EQ(attrs.size(), want.size()) << "round " << round;
        for (size_t k = 0; k < attrs.size(); ++k) {
            EXPECT_EQ(attrs[k].start, want[k].start) << "round " << round << " #" << k;
            EXPECT_EQ(attrs[k].end, want[k].end) << "round " << round << " #" << k;
            EXPECT_EQ(attrs[k].type, want[k].type) << "round " << round << " #" << k;
        }
    }
    // The next test does not set the language and counts on 0.
    gLanguage = 0;
}

// A text of 10^5 code points whose words change direction, under size tags never closed: each
// range reaches the end, and the preparation takes well under the script fuzzer's second.
TEST_F(Bidi, ManyLongRangesOverManyDirectionChangesArePreparedQuickly) {
    // Each pass adds 14 bytes with one open tag, about 7100 tags in all. Walking every position of
    // every range would take time quadratic in the text length, which the time limit is there to
    // catch.
    std::string input;
    while (input.size() < 100000)
        input += "<sz:1>ab \xD7\x90\xD7\x91 ";
    CodePoints text = test::codePoints(input.c_str());
    TextAttrs attrs;
    parseTextAttrs(text, attrs);
    const size_t sources = attrs.size();
    const double start = test::threadSeconds();
    prepareBidiText(text, attrs);
    EXPECT_LT(test::threadSeconds() - start, 1.0);
    // Ranges may split into several runs, but none may be lost.
    EXPECT_GE(attrs.size(), sources);
}

} // namespace bidi_test
