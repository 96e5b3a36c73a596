// Languages: the client's numbers 0 to 13, their names in messages and their protocol codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace gameAPI {

constexpr int32_t kLanguageCount = 14; // also "no language"

// The language a message names ("english" … "iran", exact, case included); false for any other.
bool languageFromName(std::string_view name, int32_t* out);
// The message name of a language; "" outside 0 to 13.
const char* languageName(int32_t language);
// The language of a protocol code (code − 1, codes 1 to 14); false for any other code.
bool languageFromCode(int32_t code, int32_t* out);
// The protocol code of a language (language + 1); 0 (no code) outside 0 to 13.
int32_t languageToCode(int32_t language);

} // namespace gameAPI
