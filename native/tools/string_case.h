// Lower- and upper-case forms of whole texts over the Unicode range (simple mappings only). Each
// entry point returns its own static buffer, valid until its next call; main thread use.
#pragma once

namespace tools {

// A null text gives the empty text.
const char* stringToLower(const char* text);
const char* stringToUpper(const char* text);
// Wide texts are mapped through UTF-8; the result lives in utf8ToWide's static buffer.
const char16_t* stringToLower(const char16_t* text);
const char16_t* stringToUpper(const char16_t* text);

} // namespace tools
