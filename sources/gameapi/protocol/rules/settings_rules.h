// Player settings: the game's interface languages with their script names, the protocol's
// Language values, and which language a server settings record switches to. The language keys
// and codes come from the shared language table (localisations_rules.h).
#pragma once

#include <cstdint>

namespace game_logic::settings {
class Settings;
}

namespace gameAPI {
namespace settings {

enum Language : int32_t {
    lEnglish = 0,
    lRussian = 1,
    lGerman = 2,
    lFrench = 3,
    lItalian = 4,
    lSpanish = 5,
    lPortuguese = 6,
    lJapanese = 7,
    lKorean = 8,
    lChineseSimplified = 9,
    lMalaysian = 10,
    lIndonesian = 11,
    lCzech = 12,
    lIran = 13,
    numLanguages = 14,
};

// The game language of a protocol Language value (wire − 1); false outside 1 to 14.
bool languageFromWire(int32_t wire, Language* out);
// The protocol value of a game language, as "set_localisation" reports it in
// "localisation_type"; 0 outside the game's languages.
int32_t languageToWire(int32_t language);
// The script constant ("lEnglish" …); "" outside the game's languages.
const char* languageScriptName(int32_t language);
// The language a server settings record (null when the profile has none) switches the interface
// to; false when the interface keeps the current language.
bool languageToApply(const game_logic::settings::Settings* settings, int32_t current, Language* out);

} // namespace settings
} // namespace gameAPI
