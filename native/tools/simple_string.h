// Fixed-capacity strings: the characters live inside the object, so strings can be members of
// plain structures, globals and array elements without heap memory.
//
// SIZE is the capacity in characters including the terminator. A char string is a byte string
// (UTF-8 where it is display text); wchar_t strings hold one code point per character on this
// platform. Lengths and positions count code units.
//
// Overflow of append, format and friends is a programmer error and raises a fatal assertion
// (the text is still cut soundly). Text from outside the program (files, server data, scripts,
// user input) must be stored with assignTruncated / appendTruncated / formatTruncated, which cut
// it on a code point boundary to fit and never raise.
#pragma once

#include "native/core/assert.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace simple_string {

int compare(const char* a, const char* b);
int compare(const wchar_t* a, const wchar_t* b);
// Formats into dest of bufLen characters; asserts "numChars < bufLen" when the output was cut.
// Returns the number of characters stored.
uint32_t vformat(char* dest, uint32_t bufLen, const char* format, va_list args);
uint32_t vformat(wchar_t* dest, uint32_t bufLen, const wchar_t* format, va_list args);
// As vformat, but a cut output is no error: it ends on a code point boundary.
uint32_t vformatTruncated(char* dest, uint32_t bufLen, const char* format, va_list args);
uint32_t vformatTruncated(wchar_t* dest, uint32_t bufLen, const wchar_t* format, va_list args);
uint32_t length(const char* text);
uint32_t length(const wchar_t* text);
const char* findChar(const char* text, char c); // the terminator itself is found for 0
const wchar_t* findChar(const wchar_t* text, wchar_t c);
const char* findString(const char* text, const char* pattern);
const wchar_t* findString(const wchar_t* text, const wchar_t* pattern);
float toFloat(const char* text); // 0 when no number starts the text
float toFloat(const wchar_t* text);
int32_t toInt(const char* text); // decimal; out-of-range values saturate
int32_t toInt(const wchar_t* text);
int32_t toLong(const char* text);
int32_t toLong(const wchar_t* text);
// Unicode case conversion of the whole text. The result lies in a static buffer of the function,
// valid until its next call: main thread only.
const char* toLower(const char* text);
const wchar_t* toLower(const wchar_t* text);
const char* toUpper(const char* text);
const wchar_t* toUpper(const wchar_t* text);
// Case conversion in place of len code units, keeping the length: the full conversion when its
// length matches, otherwise each code point whose converted form has another length stays.
void toLowerInPlace(char* text, uint32_t len);
void toLowerInPlace(wchar_t* text, uint32_t len);
void toUpperInPlace(char* text, uint32_t len);
void toUpperInPlace(wchar_t* text, uint32_t len);
// The largest count <= len that does not end inside a UTF-8 sequence of text.
uint32_t fitLength(const char* text, uint32_t len);
inline uint32_t fitLength(const wchar_t*, uint32_t len) {
    return len;
}

// Only plain values may go through a C argument list (a string object would be read as garbage).
template <class... Args>
constexpr bool kPlainFormatArgs = ((std::is_arithmetic_v<Args> || std::is_pointer_v<Args> ||
                                    std::is_enum_v<Args> || std::is_null_pointer_v<Args>)&&...);

} // namespace simple_string

template <uint32_t SIZE, class CharType = char> class SimpleString {
    static_assert(SIZE > 0, "a string needs room for its terminator");
    // Byte strings format through a C argument list that the compiler checks against the format;
    // wide strings take plain values through a template.
    static constexpr bool kNarrow = std::is_same_v<CharType, char>;

public:
    // Constant, so a global string is ready before any static initialiser uses it.
    constexpr SimpleString() : mLength(0) {
        if (std::is_constant_evaluated())
            for (uint32_t i = 1; i < SIZE; ++i)
                mBuffer[i] = 0;
        mBuffer[0] = 0;
    }
    SimpleString(const CharType* v) : mLength(0) {
        mBuffer[0] = 0;
        append(v);
    }
    // Formatting constructor: at least one argument besides the format (a template, so the plain
    // text constructor wins for a single argument).
    template <class = void>
    __attribute__((format(printf, 2, 3))) SimpleString(const char* format, ...) requires(kNarrow)
        : mLength(0) {
        mBuffer[0] = 0;
        if (!KIV_ASSERT(format)) return;
        va_list args;
        va_start(args, format);
        appendV(false, format, args);
        va_end(args);
    }
    template <class Arg, class... Args>
    SimpleString(const CharType* format, Arg arg, Args... args) requires(!kNarrow) : mLength(0) {
        static_assert(simple_string::kPlainFormatArgs<Arg, Args...>, "pass c_str() of strings");
        mBuffer[0] = 0;
        if (!KIV_ASSERT(format)) return;
        formatImpl(false, format, arg, args...);
    }
    SimpleString(const SimpleString& other) : mLength(other.mLength) { copyChars(other.mBuffer); }
    SimpleString& operator=(const SimpleString& other) {
        if (this != &other) {
            mLength = other.mLength;
            copyChars(other.mBuffer);
        }
        return *this;
    }
    SimpleString& operator=(const CharType* v) {
        clear();
        append(v);
        return *this;
    }

    const CharType* c_str() const { return mBuffer; }
    operator const CharType*() const { return mBuffer; }
    uint32_t length() const { return mLength; }
    static constexpr uint32_t maxLength() { return SIZE - 1; }
    bool empty() const { return mLength == 0; }
    void clear() {
        mLength = 0;
        mBuffer[0] = 0;
    }

    // The bound is the capacity, not the length.
    CharType at(uint32_t index) const {
        if (!KIV_ASSERT(index < SIZE)) return 0;
        return mBuffer[index];
    }
    // Stores a character; the length stays as it is.
    void setChar(uint32_t index, CharType c) {
        if (KIV_ASSERT(index < SIZE)) mBuffer[index] = c;
    }
    CharType back() const {
        if (!KIV_ASSERT(!empty())) return 0;
        return mBuffer[mLength - 1];
    }

    // Appends v, cut at the capacity; a cut raises "!*p".
    void append(const CharType* v) {
        if (!KIV_ASSERT(v)) return;
        const CharType* p = v;
        while (mLength < SIZE - 1) {
            mBuffer[mLength] = *p;
            if (*p == 0) break;
            ++p;
            ++mLength;
        }
        mBuffer[mLength] = 0;
        KIV_ASSERT(!*p);
    }
    void pushBack(CharType c) {
        if (!KIV_ASSERT_MSG(mLength + 1 < SIZE, "mLength+1 < SIZE")) return;
        mBuffer[mLength++] = c;
        mBuffer[mLength] = 0;
    }
    // Copies exactly len characters (zeros included); len is clamped to the capacity.
    void assign(const CharType* str, uint32_t len) {
        if (!KIV_ASSERT(str)) return;
        if (len >= SIZE) {
            KIV_ASSERT(len < SIZE);
            len = SIZE - 1;
        }
        std::memmove(mBuffer, str, len * sizeof(CharType));
        mLength = len;
        mBuffer[mLength] = 0;
    }

    // Outside text: cut on a code point boundary to fit, never raising. A null text is empty.
    void assignTruncated(const CharType* v) {
        clear();
        appendTruncated(v, UINT32_MAX);
    }
    void appendTruncated(const CharType* v) { appendTruncated(v, UINT32_MAX); }
    // At most len characters of v, fewer when a zero comes first.
    void appendTruncated(const CharType* v, uint32_t len) {
        if (!v) return;
        uint32_t n = 0;
        const uint32_t room = SIZE - 1 - mLength;
        while (n < len && n <= room && v[n] != 0)
            ++n;
        if (n > room) n = simple_string::fitLength(v, room);
        std::memmove(mBuffer + mLength, v, n * sizeof(CharType));
        mLength += n;
        mBuffer[mLength] = 0;
    }
    __attribute__((format(printf, 2, 3))) SimpleString& formatTruncated(const char* format,
                                                                        ...) requires kNarrow {
        clear();
        va_list args;
        va_start(args, format);
        appendV(true, format, args);
        va_end(args);
        return *this;
    }
    __attribute__((format(printf, 2, 3))) SimpleString& appendFormatTruncated(const char* format,
                                                                              ...) requires kNarrow {
        va_list args;
        va_start(args, format);
        appendV(true, format, args);
        va_end(args);
        return *this;
    }
    template <class... Args>
    SimpleString& formatTruncated(const CharType* format, Args... args) requires(!kNarrow) {
        static_assert(simple_string::kPlainFormatArgs<Args...>, "pass c_str() of strings");
        clear();
        return formatImpl(true, format, args...);
    }
    template <class... Args>
    SimpleString& appendFormatTruncated(const CharType* format, Args... args) requires(!kNarrow) {
        static_assert(simple_string::kPlainFormatArgs<Args...>, "pass c_str() of strings");
        return formatImpl(true, format, args...);
    }

    void removeLast(uint32_t num) {
        if (!KIV_ASSERT(mLength >= num)) return;
        mLength -= num;
        mBuffer[mLength] = 0;
    }
    // Removes the characters fromPos..toPos inclusive.
    void erase(uint32_t fromPos, uint32_t toPos) {
        if (!KIV_ASSERT(toPos >= fromPos) || !KIV_ASSERT(toPos < mLength)) return;
        std::memmove(mBuffer + fromPos, mBuffer + toPos + 1, (mLength - toPos) * sizeof(CharType));
        mLength -= toPos - fromPos + 1;
    }
    SimpleString substr(uint32_t fromPos, uint32_t count) const {
        SimpleString result;
        if (!KIV_ASSERT_MSG(fromPos <= mLength && count <= mLength - fromPos, "fromPos+count <= mLength"))
            return result;
        result.assign(mBuffer + fromPos, count);
        return result;
    }

    // First occurrence at or after fromPos, or -1; an empty pattern is never found.
    int32_t find(const CharType* substr, uint32_t fromPos = 0) const {
        if (!KIV_ASSERT(substr)) return -1;
        if (*substr == 0 || fromPos >= mLength) return -1;
        const CharType* found = simple_string::findString(mBuffer + fromPos, substr);
        return found ? int32_t(found - mBuffer) : -1;
    }
    // The zero character is found at the end of the text.
    int32_t find(CharType c, uint32_t fromPos = 0) const {
        if (fromPos >= mLength) return -1;
        const CharType* found = simple_string::findChar(mBuffer + fromPos, c);
        return found ? int32_t(found - mBuffer) : -1;
    }
    // Replaces occurrences while they fit; text inserted by one step is never searched again.
    // True when at least one was replaced.
    bool replace(const CharType* str, const CharType* withStr) {
        bool replaced = false;
        uint32_t searchPos = 0;
        for (;;) {
            const int32_t a = find(str, searchPos);
            if (a < 0) break;
            if (!KIV_ASSERT(withStr)) break;
            const uint32_t w = simple_string::length(withStr);
            const uint32_t s = simple_string::length(str);
            if (int64_t(w) - int64_t(s) > int64_t(maxLength() - mLength)) break;
            const uint32_t at = uint32_t(a);
            std::memmove(mBuffer + at + w, mBuffer + at + s, (mLength - at - s) * sizeof(CharType));
            std::memmove(mBuffer + at, withStr, w * sizeof(CharType));
            mLength = mLength + w - s;
            mBuffer[mLength] = 0;
            replaced = true;
            searchPos = at + w;
        }
        return replaced;
    }

    __attribute__((format(printf, 2, 3))) SimpleString& format(const char* format, ...) requires kNarrow {
        clear();
        va_list args;
        va_start(args, format);
        appendV(false, format, args);
        va_end(args);
        return *this;
    }
    template <class... Args> SimpleString& format(const CharType* format, Args... args) requires(!kNarrow) {
        static_assert(simple_string::kPlainFormatArgs<Args...>, "pass c_str() of strings");
        clear();
        return formatImpl(false, format, args...);
    }
    SimpleString& formatV(const CharType* format, va_list args) {
        clear();
        mLength += simple_string::vformat(mBuffer, SIZE, format, args);
        return *this;
    }
    __attribute__((format(printf, 2, 3))) SimpleString& appendFormat(const char* format,
                                                                     ...) requires kNarrow {
        va_list args;
        va_start(args, format);
        appendV(false, format, args);
        va_end(args);
        return *this;
    }
    template <class... Args>
    SimpleString& appendFormat(const CharType* format, Args... args) requires(!kNarrow) {
        static_assert(simple_string::kPlainFormatArgs<Args...>, "pass c_str() of strings");
        return formatImpl(false, format, args...);
    }
    SimpleString& appendFormatV(const CharType* format, va_list args) {
        mLength += simple_string::vformat(mBuffer + mLength, SIZE - mLength, format, args);
        return *this;
    }

    // Unicode case conversion in place; the length never changes (main thread only).
    void toLower() { simple_string::toLowerInPlace(mBuffer, mLength); }
    void toUpper() { simple_string::toUpperInPlace(mBuffer, mLength); }
    int32_t toInt() const { return simple_string::toInt(mBuffer); }
    float toFloat() const { return simple_string::toFloat(mBuffer); }

    bool operator==(const SimpleString& other) const {
        return mLength == other.mLength && simple_string::compare(mBuffer, other.mBuffer) == 0;
    }
    bool operator==(const CharType* text) const { return text && simple_string::compare(mBuffer, text) == 0; }
    SimpleString operator+(const CharType* v) const {
        SimpleString result(*this);
        result.append(v);
        return result;
    }

private:
    void copyChars(const CharType* from) { std::memcpy(mBuffer, from, (mLength + 1) * sizeof(CharType)); }
    // Appends formatted output at the end; truncated selects the non-raising cut.
    void appendV(bool truncated, const CharType* format, va_list args) {
        if (!truncated)
            appendFormatV(format, args);
        else if (format)
            mLength += simple_string::vformatTruncated(mBuffer + mLength, SIZE - mLength, format, args);
    }
    SimpleString& formatImpl(bool truncated, const CharType* format, ...) {
        va_list args;
        va_start(args, format);
        appendV(truncated, format, args);
        va_end(args);
        return *this;
    }

    CharType mBuffer[SIZE];
    uint32_t mLength;
};
