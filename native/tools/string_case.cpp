/*
 * Maps texts to lower or upper case by passing UTF-8 and a mapping function to one shared helper.
 * Wide texts go through wideToUtf8 first and utf8ToWide last, so a wide result lasts until the
 * next utf8ToWide call that uses its shared buffer.
 */
#include "native/tools/string_case.h"

#include "native/tools/tools.h"
#include "native/tools/unicode_case.h"

#include <string>

namespace tools {
namespace {

const char* mapped(std::string& buffer, void (*map)(std::string&, const char*), const char* text) {
    if (!text) {
        // Emptied so that null does not return the previous call's text.
        buffer.clear();
        return buffer.c_str();
    }
    map(buffer, text);
    return buffer.c_str();
}

} // namespace

const char* stringToLower(const char* text) {
    static std::string buffer;
    return mapped(buffer, &unicode::toLowerUtf8, text);
}

const char* stringToUpper(const char* text) {
    static std::string buffer;
    return mapped(buffer, &unicode::toUpperUtf8, text);
}

const char16_t* stringToLower(const char16_t* text) {
    static std::string buffer;
    return utf8ToWide(mapped(buffer, &unicode::toLowerUtf8, text ? wideToUtf8(text) : nullptr));
}

const char16_t* stringToUpper(const char16_t* text) {
    static std::string buffer;
    return utf8ToWide(mapped(buffer, &unicode::toUpperUtf8, text ? wideToUtf8(text) : nullptr));
}

} // namespace tools
