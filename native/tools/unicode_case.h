// Unicode case conversion of code points and UTF-8 text through the case range table, plus the
// strict UTF-8 coding it needs. Pure functions: safe from any thread.
#pragma once

#include "native/tools/case_ranges.h"

#include <cstdint>
#include <span>
#include <string>

namespace unicode {

constexpr int kReplacementChar = 0xFFFD;

// Maps cp by the table for caseIndex (UpperCase, LowerCase, TitleCase); U+FFFD for another index.
int to(int caseIndex, int cp, std::span<const CaseRange> table);
// ASCII without the table, everything else through gCaseRanges.
int toUpper(int cp);
int toLower(int cp);

// Decodes one code point of text[0..len), len > 0. Overlong forms, surrogates, values above
// U+10FFFF and broken sequences give U+FFFD and consume one byte. Returns the bytes consumed.
uint32_t decodeUtf8(const char* text, uint32_t len, int& cp);
// Encodes cp into out (room for 4 bytes); surrogates and values above U+10FFFF encode as U+FFFD.
// Returns the bytes written.
uint32_t encodeUtf8(int cp, char* out);

typedef int (*CodePointMap)(int cp);
// Maps every code point of a zero-terminated UTF-8 text into result (the text itself when
// nothing changes).
void mapUtf8(std::string& result, CodePointMap map, const char* text);
void toLowerUtf8(std::string& result, const char* text);
void toUpperUtf8(std::string& result, const char* text);

} // namespace unicode
