/*
 * Maps code points to another case by binary search in a range table, and applies such a map to
 * whole UTF-8 strings. The string path decodes one code point, maps it and encodes the result, and
 * builds new output only from the first code point that differs. A malformed byte goes through the
 * map as U+FFFD and is consumed alone, so decoding moves on after bad input.
 */
#include "native/tools/unicode_case.h"

#include <cstring>

namespace unicode {

// The search needs a table sorted by lo whose ranges do not overlap. A code point in no range
// comes back unchanged.
int to(int caseIndex, int cp, std::span<const CaseRange> table) {
    if (caseIndex < 0 || caseIndex >= MaxCase) return kReplacementChar;
    const uint32_t c = uint32_t(cp);
    size_t low = 0;
    size_t high = table.size();
    while (low < high) {
        const size_t m = low + (high - low) / 2;
        const CaseRange& range = table[m];
        if (range.lo <= c && c <= range.hi) {
            const int32_t delta = range.delta[caseIndex];
            // A delta below kUpperLower is a plain offset; other values mark alternating pairs.
            // Parity counts from range.lo, not from zero: with lo 0x139 and c 0x13A the offset 1
            // rounds down to 0, so upper case gives 0x139 and lower case 0x13A.
            if (delta < kUpperLower) return int(int64_t(cp) + delta);
            // Alternating pairs: upper and title case are the even member, lower case the odd.
            return int(range.lo + (((c - range.lo) & ~1u) | (uint32_t(caseIndex) & 1u)));
        }
        if (c < range.lo)
            high = m;
        else
            low = m + 1;
    }
    return cp;
}

int toUpper(int cp) {
    if (cp >= 0 && cp < 128) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    return to(UpperCase, cp, gCaseRanges);
}

int toLower(int cp) {
    if (cp >= 0 && cp < 128) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return to(LowerCase, cp, gCaseRanges);
}

static bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

uint32_t decodeUtf8(const char* text, uint32_t len, int& cp) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char b0 = s[0];
    // Set ahead of the checks: the failing returns below leave it in place.
    cp = kReplacementChar;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    uint32_t count;
    unsigned char minSecond = 0x80; // rules out overlong forms
    unsigned char maxSecond = 0xBF; // rules out surrogates and values above U+10FFFF
    int value;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        count = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        count = 3;
        value = b0 & 0x0F;
        if (b0 == 0xE0) minSecond = 0xA0;
        if (b0 == 0xED) maxSecond = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        count = 4;
        value = b0 & 0x07;
        if (b0 == 0xF0) minSecond = 0x90;
        if (b0 == 0xF4) maxSecond = 0x8F;
    } else {
        // A stray continuation byte, C0 or C1 (they could only start overlong forms), or F5 and
        // above.
        return 1;
    }
    // The length test comes first, so s[1] is not read past the end of a cut sequence.
    if (len < count || s[1] < minSecond || s[1] > maxSecond) return 1;
    for (uint32_t i = 1; i < count; ++i) {
        if (!isContinuation(s[i])) return 1;
        // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (s[i] & 0x3F);
    }
    cp = value;
    return count;
}

uint32_t encodeUtf8(int cp, char* out) {
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    const uint32_t c = uint32_t(cp);
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// text must not lie inside result, which is cleared while text is still being read.
void mapUtf8(std::string& result, CodePointMap map, const char* text) {
    if (!text) {
        result.clear();
        return;
    }
    const uint32_t len = uint32_t(std::strlen(text));
    uint32_t pos = 0;
    bool changed = false;
    while (pos < len) {
        int cp;
        const uint32_t used = decodeUtf8(text + pos, len - pos, cp);
        const int mapped = map(cp);
        if (!changed && mapped != cp) {
            // Built only from the first change on: the unchanged prefix is copied as it is.
            changed = true;
            result.clear();
            result.reserve(len);
            result.append(text, pos);
        }
        if (changed) {
            // Four bytes is the longest encoding. A mapped character can take more bytes than its
            // source, so the len reserved at first may run out.
            if (result.capacity() - result.size() < 4) result.reserve(result.size() * 2 + 4);
            char bytes[4];
            result.append(bytes, encodeUtf8(mapped, bytes));
        }
        pos += used;
    }
    if (!changed) result.assign(text, len);
}

void toLowerUtf8(std::string& result, const char* text) {
    mapUtf8(result, toLower, text);
}

void toUpperUtf8(std::string& result, const char* text) {
    mapUtf8(result, toUpper, text);
}

} // namespace unicode
