/*
 * Translates languages between their index, message name and protocol code, with one ordered table
 * behind the names and plain offsets of 1 behind the codes.
 */
#include "sources/gameapi/protocol/rules/localisations_rules.h"

namespace gameAPI {

namespace {

// Position is the language number, so reordering changes both the number and the code a name maps
// to. A missing name would leave a null pointer for languageFromName() to compare against.
constexpr const char* kNames[kLanguageCount] = {
    "english",   "russian",    "german",   "french", "italian",
    "spanish",   "portuguese", "japanese", "korean", "chinese_simplified",
    "malaysian", "indonesian", "czech",    "iran",
};

} // namespace

bool languageFromName(std::string_view name, int32_t* out) {
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        if (name != kNames[language]) continue;
        if (out) *out = language;
        return true;
    }
    return false;
}

const char* languageName(int32_t language) {
    return language >= 0 && language < kLanguageCount ? kNames[language] : "";
}

bool languageFromCode(int32_t code, int32_t* out) {
    if (code < 1 || code > kLanguageCount) return false;
    if (out) *out = code - 1;
    return true;
}

int32_t languageToCode(int32_t language) {
    return language >= 0 && language < kLanguageCount ? language + 1 : 0;
}

} // namespace gameAPI
