#include "sources/gameapi/protocol/rules/settings_rules.h"

#include "proto/settings.pb.h"
#include "sources/gameapi/protocol/rules/localisations_rules.h"

namespace gameAPI {
namespace settings {

namespace {

static_assert(numLanguages == kLanguageCount, "the settings languages are the shared language table's");

// Indexed by the game language.
constexpr const char* kScriptNames[numLanguages] = {
    "lEnglish",   "lRussian",    "lGerman",   "lFrench", "lItalian",
    "lSpanish",   "lPortuguese", "lJapanese", "lKorean", "lChineseSimplified",
    "lMalaysian", "lIndonesian", "lCzech",    "lIran",
};

} // namespace

bool languageFromWire(int32_t wire, Language* out) {
    int32_t language = 0;
    if (!game_logic::settings::Language_IsValid(wire) || !languageFromCode(wire, &language)) return false;
    if (out) *out = Language(language);
    return true;
}

int32_t languageToWire(int32_t language) {
    return languageToCode(language);
}

const char* languageScriptName(int32_t language) {
    return language >= 0 && language < numLanguages ? kScriptNames[language] : "";
}

bool languageToApply(const game_logic::settings::Settings* settings, int32_t current, Language* out) {
    if (!settings || !settings->has_language()) return false;
    Language language;
    if (!languageFromWire(settings->language(), &language) || language == current) return false;
    if (out) *out = language;
    return true;
}

} // namespace settings
} // namespace gameAPI
