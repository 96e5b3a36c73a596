#include "native/tools/simple_string.h"

#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace simple_string_test {

namespace {

// Length and text must agree: the invariant every operation keeps.
template <uint32_t N, class C>
void expectText(const SimpleString<N, C>& s, const std::basic_string<C>& text) {
    EXPECT_EQ(std::basic_string<C>(s.c_str()), text);
    EXPECT_EQ(s.length(), text.size());
}

// Constant initialised, so static initialisers of other files may already use it.
constinit SimpleString<16> gConstantString;

} // namespace

TEST(SimpleString, AGlobalStringIsConstantInitialisedEmpty) {
    expectText(gConstantString, std::string());
    gConstantString.append("abc");
    expectText(gConstantString, std::string("abc"));
    gConstantString.clear();
}

TEST(SimpleString, AppendCutsAtCapacityAndRaises) {
    struct Case {
        const char* text;
        const char* kept;
        bool raises;
    };
    const Case cases[] = {
        {"0123456789abcde", "0123456789abcde", false}, // 15 characters fit capacity 16
        {"0123456789abcdef", "0123456789abcde", true},
        {"0123456789abcdefghij", "0123456789abcde", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::AssertCapture capture;
        SimpleString<16> s(c.text);
        expectText(s, std::string(c.kept));
        EXPECT_EQ(capture.has("!*p"), c.raises);
        EXPECT_EQ(capture.count(), c.raises ? 1u : 0u);
    }
}

TEST(SimpleString, AppendToFullString) {
    SimpleString<8> s("1234567");
    s.append(""); // no error: nothing to add
    expectText(s, std::string("1234567"));
    test::AssertCapture capture;
    s.append("x");
    EXPECT_TRUE(capture.has("!*p"));
    expectText(s, std::string("1234567"));
    s.append(nullptr);
    EXPECT_TRUE(capture.has("v"));
    expectText(s, std::string("1234567"));
}

TEST(SimpleString, OperatorPlusAndAssignment) {
    SimpleString<16> a("ab");
    SimpleString<16> b = a + "cd";
    expectText(a, std::string("ab"));
    expectText(b, std::string("abcd"));
    b = "xyz";
    expectText(b, std::string("xyz"));
    a = b;
    expectText(a, std::string("xyz"));
    SimpleString<16> copy(a);
    expectText(copy, std::string("xyz"));
}

TEST(SimpleString, FormatFitsOrCutsToCapacity) {
    struct Case {
        int number;
        const char* kept;
        bool raises;
    };
    const Case cases[] = {
        {1234567, "1234567", false}, // exactly SIZE - 1 characters
        {12345678, "1234567", true},
        {-5, "-5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        test::AssertCapture capture;
        SimpleString<8> s;
        s.format("%d", c.number);
        expectText(s, std::string(c.kept));
        EXPECT_EQ(capture.has("numChars < bufLen"), c.raises);
        SimpleString<8> built("%d", c.number);
        expectText(built, std::string(c.kept));
    }
}

TEST(SimpleString, WideFormatCutIsTerminated) {
    // The wide formatter reports a cut output as an error and leaves it unterminated.
    test::AssertCapture capture;
    SimpleString<8, wchar_t> s;
    s.format(L"%ls-%d", L"abcdef", 42);
    EXPECT_TRUE(capture.has("numChars < bufLen"));
    expectText(s, std::wstring(L"abcdef-"));
    capture.clear();
    s.format(L"%d", 7);
    expectText(s, std::wstring(L"7"));
    EXPECT_EQ(capture.count(), 0u);
}

TEST(SimpleString, WideFormatErrorKeepsWrittenPart) {
    // A byte that is no character in the C locale makes the wide formatter fail midway.
    test::AssertCapture capture;
    SimpleString<32, wchar_t> s;
    s.format(L"ab%s", "\xff");
    EXPECT_TRUE(capture.has("numChars < bufLen"));
    EXPECT_EQ(s.length(), std::wstring(s.c_str()).size());
    EXPECT_LE(s.length(), 2u);
}

TEST(SimpleString, AppendFormat) {
    SimpleString<8> s("ab");
    s.appendFormat("%s%d", "c", 12).appendFormat("!");
    expectText(s, std::string("abc12!"));
    s.appendFormat("%c", 'x');
    expectText(s, std::string("abc12!x"));
    test::AssertCapture capture;
    s.appendFormat("%d", 1); // full string, non-empty output
    EXPECT_TRUE(capture.has("numChars < bufLen"));
    expectText(s, std::string("abc12!x"));
}

TEST(SimpleString, NullFormatRaises) {
    test::AssertCapture capture;
    const char* noFormat = nullptr; // a format known only at run time
    SimpleString<8> built(noFormat, 1);
    EXPECT_TRUE(capture.has("format"));
    expectText(built, std::string());
    SimpleString<8> s("abc");
    s.format(nullptr);
    expectText(s, std::string());
}

TEST(SimpleString, CharacterAccess) {
    SimpleString<8> s("abcd");
    EXPECT_EQ(s.at(0), 'a');
    EXPECT_EQ(s.at(4), '\0');
    EXPECT_EQ(s.back(), 'd');
    s.setChar(5, 'z'); // behind the terminator: allowed, text unchanged
    EXPECT_EQ(s.at(5), 'z');
    expectText(s, std::string("abcd"));
    s.setChar(0, '\0');
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.length(), 4u);

    test::AssertCapture capture;
    EXPECT_EQ(s.at(8), '\0');
    s.setChar(8, 'x');
    EXPECT_EQ(capture.count(), 2u);
    EXPECT_TRUE(capture.has("index < SIZE"));
    SimpleString<8> empty;
    EXPECT_EQ(empty.back(), '\0');
    EXPECT_TRUE(capture.has("!empty()"));
}

TEST(SimpleString, PushBackAndRemoveLast) {
    SimpleString<4> s;
    s.pushBack('a');
    s.pushBack('b');
    s.pushBack('c');
    expectText(s, std::string("abc"));
    test::AssertCapture capture;
    s.pushBack('d');
    EXPECT_TRUE(capture.has("mLength+1 < SIZE"));
    expectText(s, std::string("abc"));
    s.removeLast(4);
    EXPECT_TRUE(capture.has("mLength >= num"));
    expectText(s, std::string("abc"));
    capture.clear();
    s.removeLast(2);
    expectText(s, std::string("a"));
    s.removeLast(1);
    expectText(s, std::string());
    EXPECT_EQ(capture.count(), 0u);
}

TEST(SimpleString, AssignCopiesExactCountAndClamps) {
    SimpleString<8> s;
    s.assign("ab\0cd", 5);
    EXPECT_EQ(s.length(), 5u);
    EXPECT_EQ(s.at(3), 'c');
    EXPECT_EQ(s.at(5), '\0');
    test::AssertCapture capture;
    s.assign("0123456789", 10);
    EXPECT_TRUE(capture.has("len < SIZE"));
    expectText(s, std::string("0123456"));
    s.assign(nullptr, 2);
    EXPECT_TRUE(capture.has("str"));
    expectText(s, std::string("0123456"));
}

TEST(SimpleString, EraseAndSubstr) {
    SimpleString<8> s("abcd");
    s.erase(1, 2);
    expectText(s, std::string("ad"));
    s.erase(0, s.length() - 1);
    expectText(s, std::string());

    SimpleString<8> t("abcd");
    expectText(t.substr(1, 3), std::string("bcd"));
    expectText(t.substr(2, 0), std::string());
    expectText(t.substr(4, 0), std::string());

    test::AssertCapture capture;
    t.erase(2, 1);
    EXPECT_TRUE(capture.has("toPos >= fromPos"));
    t.erase(1, 4);
    EXPECT_TRUE(capture.has("toPos < mLength"));
    expectText(t, std::string("abcd"));
    expectText(t.substr(2, 3), std::string());
    expectText(t.substr(0xFFFFFFFFu, 2), std::string()); // no wrap-around
    EXPECT_EQ(capture.count(), 4u);
    EXPECT_TRUE(capture.has("fromPos+count <= mLength"));
}

TEST(SimpleString, Find) {
    SimpleString<16> s("abcabc");
    struct Case {
        const char* pattern;
        uint32_t from;
        int32_t found;
    };
    const Case cases[] = {
        {"bc", 0, 1}, {"bc", 2, 4}, {"bc", 5, -1}, {"x", 0, -1}, {"", 0, -1}, {"a", 6, -1}, {"abcabc", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.from));
        EXPECT_EQ(s.find(c.pattern, c.from), c.found);
    }
    EXPECT_EQ(s.find('c'), 2);
    EXPECT_EQ(s.find('c', 3), 5);
    EXPECT_EQ(s.find('z'), -1);
    EXPECT_EQ(s.find('a', 6), -1);
    EXPECT_EQ(s.find('\0'), 6);
    EXPECT_EQ(SimpleString<4>().find('\0'), -1);

    test::AssertCapture capture;
    EXPECT_EQ(s.find(static_cast<const char*>(nullptr)), -1);
    EXPECT_TRUE(capture.has("substr"));
}

TEST(SimpleString, Replace) {
    struct Case {
        const char* text;
        const char* str;
        const char* with;
        const char* result;
        bool replaced;
    };
    // Capacity 8: 7 characters of room.
    const Case cases[] = {
        {"aaa", "a", "bb", "bbbbbb", true},
        {"aaaaaa", "a", "bb", "bbaaaaa", true}, // room for one more character: only the first
        {"abc", "x", "yy", "abc", false},
        {"abab", "ab", "", "", true},
        {"abc", "b", "bb", "abbc", true}, // inserted text is not searched again
        {"a.b.c", ".", "/", "a/b/c", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimpleString<8> s(c.text);
        EXPECT_EQ(s.replace(c.str, c.with), c.replaced);
        expectText(s, std::string(c.result));
    }
    test::AssertCapture capture;
    SimpleString<8> s("abc");
    EXPECT_FALSE(s.replace("b", nullptr));
    EXPECT_TRUE(capture.has("withStr"));
    expectText(s, std::string("abc"));
}

TEST(SimpleString, Equality) {
    SimpleString<16> a("abc");
    SimpleString<16> b("abc");
    SimpleString<16> c("abd");
    SimpleString<16> d("abcd");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == d);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(a != "ab");
    EXPECT_FALSE(a == static_cast<const char*>(nullptr));
    // The length test comes first: equal characters up to a zero but different lengths differ.
    SimpleString<16> e;
    e.assign("abc\0", 4);
    EXPECT_FALSE(a == e);
    EXPECT_TRUE(e == "abc");
}

TEST(SimpleString, NumberConversion) {
    EXPECT_EQ(SimpleString<16>("42abc").toInt(), 42);
    EXPECT_EQ(SimpleString<16>("-17").toInt(), -17);
    EXPECT_EQ(SimpleString<16>("x1").toInt(), 0);
    EXPECT_EQ(SimpleString<32>("99999999999999999999").toInt(), INT32_MAX);
    EXPECT_EQ(SimpleString<32>("-99999999999").toInt(), INT32_MIN);
    EXPECT_FLOAT_EQ(SimpleString<16>("2.5e1").toFloat(), 25.0f);
    EXPECT_FLOAT_EQ(SimpleString<16>("abc").toFloat(), 0.0f);
    EXPECT_TRUE(std::isinf(SimpleString<16>("1e300").toFloat()));
    EXPECT_EQ((SimpleString<16, wchar_t>(L"123").toInt()), 123);
    EXPECT_EQ(simple_string::toLong(L"-99999999999"), INT32_MIN);
    EXPECT_FLOAT_EQ((SimpleString<16, wchar_t>(L"-0.5").toFloat()), -0.5f);
}

TEST(SimpleString, WideStringsBehaveAlike) {
    SimpleString<8, wchar_t> s(L"a.b");
    EXPECT_TRUE(s.replace(L".", L"::"));
    expectText(s, std::wstring(L"a::b"));
    EXPECT_EQ(s.find(L"b"), 3);
    EXPECT_TRUE(s == L"a::b");
    test::AssertCapture capture;
    s.append(L"cdefg");
    EXPECT_TRUE(capture.has("!*p"));
    expectText(s, std::wstring(L"a::bcde"));
}

TEST(SimpleString, CaseConversionOfTexts) {
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!"},
        {"\xC3\x84pfel \xC3\x9C"
         "ber",
         "\xC3\xA4pfel \xC3\xBC"
         "ber",
         "\xC3\x84PFEL \xC3\x9C"
         "BER"},
        {"\xC4\xB1", "\xC4\xB1", "I"},                    // dotless i: upper case is shorter
        {"\xC4\xB0", "i", "\xC4\xB0"},                    // I with dot above
        {"\xE4\xB8\x80", "\xE4\xB8\x80", "\xE4\xB8\x80"}, // no case
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(simple_string::toLower(c.text), c.lower);
        EXPECT_STREQ(simple_string::toUpper(c.text), c.upper);
    }
    EXPECT_STREQ(simple_string::toUpper(L"stra\u00DFe \u0101"), L"STRA\u00DFE \u0100");
    EXPECT_STREQ(simple_string::toLower(L"\U00010400X"), L"\U00010428x");
}

TEST(SimpleString, CaseConversionInPlaceKeepsLength) {
    SimpleString<32> s("Mixed \xC3\x84 Case");
    s.toUpper();
    expectText(s, std::string("MIXED \xC3\x84 CASE"));
    s.toLower();
    expectText(s, std::string("mixed \xC3\xA4 case"));
    // The full upper case of "ıa" is one byte shorter: ı stays, the rest converts.
    SimpleString<32> shorter("\xC4\xB1"
                             "a");
    shorter.toUpper();
    expectText(shorter, std::string("\xC4\xB1"
                                    "A"));
    SimpleString<16, wchar_t> wide(L"\u0131b\u00E9");
    wide.toUpper();
    expectText(wide, std::wstring(L"IB\u00C9"));
}

TEST(SimpleString, TruncatedStoreCutsOnCodePointBoundary) {
    struct Case {
        const char* text;
        const char* kept;
    };
    // Capacity 6: 5 bytes of room.
    const Case cases[] = {
        {"abcde", "abcde"},
        {"abcdef", "abcde"},
        {"abcd\xC3\xA9", "abcd"},       // 2-byte character across the end
        {"abc\xC3\xA9", "abc\xC3\xA9"}, // ends exactly at the end
        {"abc\xE2\x82\xAC", "abc"},     // 3-byte character, 2 bytes would fit
        {"ab\xE2\x82\xAC", "ab\xE2\x82\xAC"},
        {"a\xF0\x9F\x98\x80x", "a\xF0\x9F\x98\x80"}, // 4-byte character ends at the end
        {"ab\xF0\x9F\x98\x80", "ab"},
        {"\x80\x80\x80\x80\x80\x80", "\x80\x80\x80\x80\x80"}, // not UTF-8: cut at the capacity
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimpleString<6> s("zz");
        s.assignTruncated(c.text);
        expectText(s, std::string(c.kept));
        SimpleString<6> f;
        f.formatTruncated("%s", c.text);
        expectText(f, std::string(c.kept));
    }
}

TEST(SimpleString, TruncatedAppendNeverRaises) {
    SimpleString<8> s("ab");
    s.appendTruncated("cd\xC3\xA9\xC3\xA9");
    expectText(s, std::string("abcd\xC3\xA9"));
    s.appendTruncated("x");
    expectText(s, std::string("abcd\xC3\xA9x"));
    s.appendTruncated("y");
    expectText(s, std::string("abcd\xC3\xA9x"));
    s.appendTruncated(nullptr);
    expectText(s, std::string("abcd\xC3\xA9x"));
    s.assignTruncated(nullptr);
    expectText(s, std::string());

    SimpleString<16> counted;
    counted.appendTruncated("abcdef", 3); // not terminated within the count
    expectText(counted, std::string("abc"));
    counted.appendTruncated("x\0yz", 4);
    expectText(counted, std::string("abcx"));
    counted.appendFormatTruncated("-%d-%s", 12345, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
    expectText(counted, std::string("abcx-12345-\xE2\x82\xAC"));

    SimpleString<4, wchar_t> wide;
    wide.assignTruncated(L"\u00E9\u00E9\u00E9\u00E9");
    expectText(wide, std::wstring(L"\u00E9\u00E9\u00E9"));
    wide.formatTruncated(L"%d", 123456);
    expectText(wide, std::wstring(L"123"));
}

} // namespace simple_string_test
