#include "native/tools/unicode_case.h"

#include "native/tools/case_ranges.h"

#include <gtest/gtest.h>

#include <string>

namespace unicode_case_test {

TEST(CaseRanges, TableShape) {
    uint32_t alternating = 0;
    for (uint32_t i = 0; i < kNumCaseRanges; ++i) {
        const CaseRange& r = gCaseRanges[i];
        SCOPED_TRACE(r.lo);
        EXPECT_LE(r.lo, r.hi);
        if (i > 0) {
            EXPECT_GT(r.lo, gCaseRanges[i - 1].hi); // sorted, no overlap
        }
        const bool alt = r.delta[UpperCase] == kUpperLower;
        if (alt) {
            ++alternating;
            EXPECT_EQ(r.delta[LowerCase], kUpperLower);
            EXPECT_EQ(r.delta[TitleCase], kUpperLower);
        } else {
            EXPECT_FALSE(r.delta[0] == 0 && r.delta[1] == 0 && r.delta[2] == 0);
        }
    }
    EXPECT_EQ(kNumCaseRanges, 258u);
    EXPECT_EQ(alternating, 52u);
}

TEST(CaseRanges, TellingRows) {
    constexpr int32_t A = kUpperLower;
    const CaseRange rows[] = {
        {65, 90, {0, 32, 0}},          {97, 122, {-32, 0, -32}},       {181, 181, {743, 0, 743}},
        {256, 303, {A, A, A}},         {304, 304, {0, -199, 0}},       {305, 305, {-232, 0, -232}},
        {452, 452, {0, 2, 1}},         {453, 453, {-1, 1, 0}},         {454, 454, {-2, 0, -1}},
        {8072, 8079, {0, -8, 0}},      {42893, 42893, {0, -42280, 0}}, {42912, 42921, {A, A, A}},
        {66600, 66639, {-40, 0, -40}},
    };
    for (const CaseRange& row : rows) {
        SCOPED_TRACE(row.lo);
        const CaseRange* found = nullptr;
        for (const CaseRange& r : gCaseRanges)
            if (r.lo == row.lo) found = &r;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->hi, row.hi);
        for (int k = 0; k < MaxCase; ++k)
            EXPECT_EQ(found->delta[k], row.delta[k]) << "case " << k;
    }
    EXPECT_EQ(gCaseRanges[0].lo, 65u);
    EXPECT_EQ(gCaseRanges[kNumCaseRanges - 1].lo, 66600u);
}

TEST(UnicodeCase, CodePoints) {
    struct Case {
        int cp;
        int upper;
        int lower;
        int title;
    };
    const Case cases[] = {
        {'a', 'A', 'a', 'A'},
        {'Z', 'Z', 'z', 'Z'},
        {'5', '5', '5', '5'},
        {'[', '[', '[', '['},
        {0x0100, 0x0100, 0x0101, 0x0100}, // alternating range
        {0x0101, 0x0100, 0x0101, 0x0100},
        {0x012F, 0x012E, 0x012F, 0x012E}, // last pair of the range
        {0x0130, 0x0130, 0x0069, 0x0130}, // I with dot above
        {0x0131, 0x0049, 0x0131, 0x0049}, // dotless i
        {0x01C4, 0x01C4, 0x01C6, 0x01C5},
        {0x01C5, 0x01C4, 0x01C6, 0x01C5},
        {0x01C6, 0x01C4, 0x01C6, 0x01C5},
        {0x00B5, 0x039C, 0x00B5, 0x039C}, // micro sign
        {0x00FF, 0x0178, 0x00FF, 0x0178},
        {0x1F88, 0x1F88, 0x1F80, 0x1F88},
        {0x2160, 0x2160, 0x2170, 0x2160}, // roman numeral: a letter-like number
        {0x10400, 0x10400, 0x10428, 0x10400},
        {0x10428, 0x10400, 0x10428, 0x10400},
        {0x4E00, 0x4E00, 0x4E00, 0x4E00}, // no case
        {0xA7AA, 0xA7AA, 0xA7AA, 0xA7AA}, // assigned after 6.0.0
        {0x0266, 0x0266, 0x0266, 0x0266}, // its partner U+A7AA came later
        {0x10D0, 0x10D0, 0x10D0, 0x10D0}, // Georgian: Mtavruli came later
        {0x13A0, 0x13A0, 0x13A0, 0x13A0}, // Cherokee: small letters came later
        {0x110000, 0x110000, 0x110000, 0x110000},
        {-1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(unicode::toUpper(c.cp), c.upper);
        EXPECT_EQ(unicode::toLower(c.cp), c.lower);
        EXPECT_EQ(unicode::to(UpperCase, c.cp, gCaseRanges), c.upper);
        EXPECT_EQ(unicode::to(LowerCase, c.cp, gCaseRanges), c.lower);
        EXPECT_EQ(unicode::to(TitleCase, c.cp, gCaseRanges), c.title);
    }
    EXPECT_EQ(unicode::to(3, 'a', gCaseRanges), 0xFFFD);
    EXPECT_EQ(unicode::to(-1, 'a', gCaseRanges), 0xFFFD);
}

TEST(UnicodeCase, MappingsAreIdempotent) {
    // An upper-case form is its own upper case, a lower-case form its own lower case; a wrong
    // parity in an alternating range or a stray delta breaks this.
    for (int cp = 0; cp < 0x20000; ++cp) {
        const int upper = unicode::toUpper(cp);
        const int lower = unicode::toLower(cp);
        ASSERT_EQ(unicode::toUpper(upper), upper) << cp;
        ASSERT_EQ(unicode::toLower(lower), lower) << cp;
    }
}

TEST(UnicodeCase, DecodeUtf8) {
    struct Case {
        const char* bytes;
        int cp;
        uint32_t used;
    };
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC0\x80", 0xFFFD, 1},         // overlong
        {"\xC1\xBF", 0xFFFD, 1},         // overlong
        {"\xE0\x80\xAF", 0xFFFD, 1},     // overlong
        {"\xF0\x80\x80\xAF", 0xFFFD, 1}, // overlong
        {"\xED\xA0\x80", 0xFFFD, 1},     // surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1}, // above U+10FFFF
        {"\xF5\x80\x80\x80", 0xFFFD, 1},
        {"\x80", 0xFFFD, 1}, // lone continuation
        {"\xC3", 0xFFFD, 1}, // cut by the end of the text
        {"\xE2\x82", 0xFFFD, 1},
        {"\xE2\x82x", 0xFFFD, 1}, // broken by a non-continuation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        int cp = 0;
        EXPECT_EQ(unicode::decodeUtf8(c.bytes, uint32_t(std::string(c.bytes).size()), cp), c.used);
        EXPECT_EQ(cp, c.cp);
    }
    int cp = 0;
    EXPECT_EQ(unicode::decodeUtf8("\xE2\x82\xAC", 2, cp), 1u); // the length bounds the sequence
    EXPECT_EQ(cp, 0xFFFD);
}

TEST(UnicodeCase, EncodeUtf8) {
    struct Case {
        int cp;
        const char* bytes;
    };
    const Case cases[] = {
        {'A', "A"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {-5, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        char out[4];
        const uint32_t n = unicode::encodeUtf8(c.cp, out);
        EXPECT_EQ(std::string(out, n), std::string(c.bytes));
    }
}

TEST(UnicodeCase, MapUtf8) {
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"abc XYZ 123", "ABC XYZ 123", "abc xyz 123"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
        {"\xC4\xB1", "I", "\xC4\xB1"},               // shorter
        {"i\xC8\xBF", "I\xE2\xB1\xBE", "i\xC8\xBF"}, // U+023F: longer upper case
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
        {"a\xFF"
         "b",
         "A\xEF\xBF\xBD"
         "B",
         "a\xFF"
         "b"}, // broken byte re-encoded only after a change
        {"\xFF"
         "1",
         "\xFF"
         "1",
         "\xFF"
         "1"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        std::string result = "stale";
        unicode::toUpperUtf8(result, c.text);
        EXPECT_EQ(result, c.upper);
        unicode::toLowerUtf8(result, c.text);
        EXPECT_EQ(result, c.lower);
    }
    std::string result = "stale";
    unicode::mapUtf8(result, unicode::toUpper, nullptr);
    EXPECT_EQ(result, "");
}

} // namespace unicode_case_test
