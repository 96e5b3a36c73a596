#include "native/tools/string_case.h"

#include <gtest/gtest.h>

#include <string>

namespace string_case_test {

TEST(StringCase, WholeTexts) {
    const struct {
        const char* text;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"", "", ""},
        {"straße", "straße", "STRAßE"},                               // no simple upper case for U+00DF
        {"\xC4\xB0", "i", "\xC4\xB0"},                                // U+0130 lowers to i, two bytes to one
        {"\xC4\xB1", "\xC4\xB1", "I"},                                // dotless i
        {"\xC2\xB5", "\xC2\xB5", "\xCE\x9C"},                         // micro sign uppers to U+039C
        {"\xC7\x86", "\xC7\x86", "\xC7\x84"},                         // dz digraph
        {"\xC4\x80\xC4\x81", "\xC4\x81\xC4\x81", "\xC4\x80\xC4\x80"}, // alternating range
        {"\xE1\xBA\x9E", "\xC3\x9F", "\xE1\xBA\x9E"},                 // capital sharp s: three bytes to two
        {"123 abc\xFF", "123 abc\xFF", "123 ABC\xEF\xBF\xBD"},        // unchanged texts keep stray bytes
        {"ABC\xFF", "abc\xEF\xBF\xBD", "ABC\xFF"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"}, // Deseret
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(tools::stringToLower(c.text), c.lower) << c.text;
        EXPECT_STREQ(tools::stringToUpper(c.text), c.upper) << c.text;
    }
}

TEST(StringCase, BuffersAndWideTexts) {
    const char* first = tools::stringToLower("ONE");
    tools::stringToLower("TWO");
    EXPECT_STREQ(first, "two"); // the buffer holds the latest result
    EXPECT_STREQ(tools::stringToUpper(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(std::u16string(tools::stringToUpper(u"stra\u00DFe \u0101")), u"STRA\u00DFE \u0100");
    EXPECT_EQ(std::u16string(tools::stringToLower(u"\u0130X")), u"ix");
    EXPECT_EQ(std::u16string(tools::stringToLower(static_cast<const char16_t*>(nullptr))), u"");
}

} // namespace string_case_test
