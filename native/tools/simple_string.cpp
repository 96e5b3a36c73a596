#include "native/tools/simple_string.h"

#include "native/tools/unicode_case.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace simple_string {

int compare(const char* a, const char* b) {
    return std::strcmp(a, b);
}

int compare(const wchar_t* a, const wchar_t* b) {
    return std::wcscmp(a, b);
}

static int formatChars(char* dest, uint32_t bufLen, const char* format, va_list args) {
    return std::vsnprintf(dest, bufLen, format, args);
}

static int formatChars(wchar_t* dest, uint32_t bufLen, const wchar_t* format, va_list args) {
    return std::vswprintf(dest, bufLen, format, args);
}

// Formats and reports whether the output was cut (or failed). The destination always ends up
// terminated: the wide formatter leaves a cut output unterminated, and after a formatting error
// the length is measured rather than trusted.
template <class CharType>
static uint32_t formatInto(CharType* dest, uint32_t bufLen, const CharType* format, va_list args, bool& cut) {
    cut = bufLen == 0;
    if (bufLen == 0 || !KIV_ASSERT(format)) {
        if (bufLen > 0) dest[0] = 0;
        return 0;
    }
    const uint32_t numChars = uint32_t(formatChars(dest, bufLen, format, args));
    dest[bufLen - 1] = 0;
    cut = numChars >= bufLen;
    if (!cut) return numChars;
    if (int32_t(numChars) < 0) return length(dest);
    return bufLen - 1;
}

template <class CharType>
static uint32_t vformatChecked(CharType* dest, uint32_t bufLen, const CharType* format, va_list args) {
    bool cut;
    const uint32_t numChars = formatInto(dest, bufLen, format, args, cut);
    if (cut) KIV_ASSERT_MSG(false, "numChars < bufLen");
    return numChars;
}

template <class CharType>
static uint32_t vformatCut(CharType* dest, uint32_t bufLen, const CharType* format, va_list args) {
    bool cut;
    uint32_t numChars = formatInto(dest, bufLen, format, args, cut);
    if (cut) {
        numChars = fitLength(dest, numChars);
        dest[numChars] = 0;
    }
    return numChars;
}

uint32_t vformat(char* dest, uint32_t bufLen, const char* format, va_list args) {
    return vformatChecked(dest, bufLen, format, args);
}

uint32_t vformat(wchar_t* dest, uint32_t bufLen, const wchar_t* format, va_list args) {
    return vformatChecked(dest, bufLen, format, args);
}

uint32_t vformatTruncated(char* dest, uint32_t bufLen, const char* format, va_list args) {
    return vformatCut(dest, bufLen, format, args);
}

uint32_t vformatTruncated(wchar_t* dest, uint32_t bufLen, const wchar_t* format, va_list args) {
    return vformatCut(dest, bufLen, format, args);
}

uint32_t length(const char* text) {
    return uint32_t(std::strlen(text));
}

uint32_t length(const wchar_t* text) {
    return uint32_t(std::wcslen(text));
}

const char* findChar(const char* text, char c) {
    return std::strchr(text, c);
}

const wchar_t* findChar(const wchar_t* text, wchar_t c) {
    return std::wcschr(text, c);
}

const char* findString(const char* text, const char* pattern) {
    return std::strstr(text, pattern);
}

const wchar_t* findString(const wchar_t* text, const wchar_t* pattern) {
    return std::wcsstr(text, pattern);
}

// A double beyond the float range becomes an infinity, as the hardware conversion gives,
// instead of the undefined narrowing.
static float narrowToFloat(double value) {
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return float(value);
}

float toFloat(const char* text) {
    return narrowToFloat(std::strtod(text, nullptr));
}

float toFloat(const wchar_t* text) {
    return std::wcstof(text, nullptr);
}

// Out-of-range texts saturate instead of the C library's undefined result.
static int32_t saturate(long value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

int32_t toInt(const char* text) {
    return saturate(std::strtol(text, nullptr, 10));
}

int32_t toInt(const wchar_t* text) {
    return saturate(std::wcstol(text, nullptr, 10));
}

int32_t toLong(const char* text) {
    return toInt(text);
}

int32_t toLong(const wchar_t* text) {
    return toInt(text);
}

static void wideToUtf8(std::string& out, const wchar_t* text) {
    out.clear();
    if (!text) return;
    char bytes[4];
    for (; *text; ++text)
        out.append(bytes, unicode::encodeUtf8(int(*text), bytes));
}

static void utf8ToWide(std::wstring& out, const std::string& text) {
    out.clear();
    const uint32_t len = uint32_t(text.size());
    for (uint32_t pos = 0; pos < len;) {
        int cp;
        pos += unicode::decodeUtf8(text.data() + pos, len - pos, cp);
        out.push_back(wchar_t(cp));
    }
}

// Each function owns its result buffer, valid until its next call.
struct CaseBuffers {
    std::string utf8;
    std::string mapped;
    std::wstring wide;
};

static const wchar_t* mapWide(CaseBuffers& buffers, unicode::CodePointMap map, const wchar_t* text) {
    wideToUtf8(buffers.utf8, text);
    unicode::mapUtf8(buffers.mapped, map, buffers.utf8.c_str());
    utf8ToWide(buffers.wide, buffers.mapped);
    return buffers.wide.c_str();
}

const char* toLower(const char* text) {
    static CaseBuffers buffers;
    unicode::toLowerUtf8(buffers.mapped, text);
    return buffers.mapped.c_str();
}

const wchar_t* toLower(const wchar_t* text) {
    static CaseBuffers buffers;
    return mapWide(buffers, unicode::toLower, text);
}

const char* toUpper(const char* text) {
    static CaseBuffers buffers;
    unicode::toUpperUtf8(buffers.mapped, text);
    return buffers.mapped.c_str();
}

const wchar_t* toUpper(const wchar_t* text) {
    static CaseBuffers buffers;
    return mapWide(buffers, unicode::toUpper, text);
}

// Maps each code point of len bytes whose converted form has the same UTF-8 length; zeros and
// undecodable bytes stay.
static void mapSameLength(char* text, uint32_t len, unicode::CodePointMap map) {
    for (uint32_t pos = 0; pos < len;) {
        int cp;
        const uint32_t used = unicode::decodeUtf8(text + pos, len - pos, cp);
        char bytes[4];
        if (cp != unicode::kReplacementChar && unicode::encodeUtf8(map(cp), bytes) == used)
            std::memcpy(text + pos, bytes, used);
        pos += used;
    }
}

static void mapSameLength(wchar_t* text, uint32_t len, unicode::CodePointMap map) {
    for (uint32_t i = 0; i < len; ++i) {
        const int cp = int(text[i]);
        if (cp >= 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) text[i] = wchar_t(map(cp));
    }
}

template <class CharType>
static void convertInPlace(CharType* text, uint32_t len, const CharType* converted,
                           unicode::CodePointMap map) {
    if (length(text) == len && length(converted) == len) {
        std::memcpy(text, converted, len * sizeof(CharType));
        text[len] = 0;
    } else {
        mapSameLength(text, len, map);
    }
}

void toLowerInPlace(char* text, uint32_t len) {
    convertInPlace(text, len, toLower(text), unicode::toLower);
}

void toLowerInPlace(wchar_t* text, uint32_t len) {
    convertInPlace(text, len, toLower(text), unicode::toLower);
}

void toUpperInPlace(char* text, uint32_t len) {
    convertInPlace(text, len, toUpper(text), unicode::toUpper);
}

void toUpperInPlace(wchar_t* text, uint32_t len) {
    convertInPlace(text, len, toUpper(text), unicode::toUpper);
}

uint32_t fitLength(const char* text, uint32_t len) {
    // Find the last lead byte among the final four and check its sequence is complete.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (uint32_t back = 1; back <= 4 && back <= len; ++back) {
        const unsigned char b = s[len - back];
        if ((b & 0xC0) == 0x80) continue;
        uint32_t need = 1;
        if (b >= 0xF0)
            need = 4;
        else if (b >= 0xE0)
            need = 3;
        else if (b >= 0xC0)
            need = 2;
        return need > back ? len - back : len;
    }
    return len; // no lead byte close enough: not UTF-8, cut anywhere
}

} // namespace simple_string
