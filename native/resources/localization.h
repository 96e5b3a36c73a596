// Localization: the table of user-visible texts by string id for the current language, read from
// up to four strings files, and the set of languages the server allows.
#pragma once

#include <cstdint>
#include <string_view>

namespace plist {
class Elem;
}

namespace localization {

constexpr int kNumLanguages = 14;
constexpr int kNoLanguage = 14; // before a language is chosen, or an unknown one
constexpr int kMaxIdLength = 128;
constexpr int kNumStringsFiles = 4; // English base, language, English patch, language patch

void init();
void shutdown();

int getLanguage();
const char* getLanguageName(int language);   // "" above 13
const char* getLanguageSuffix(int language); // "" above 13
const char* getCurrentSuffix();              // "" when no language is set
int getLanguageByName(const char* name);     // kNoLanguage when unknown
bool isLanguageSupported(int language);
void setLanguageSupported(int language, bool supported); // English cannot be switched off
bool setLanguage(int language, bool reload);             // posts EVENT_LANGUAGE_CHANGED on a change
// Reads the strings files of the data storage ("_lng" names the current language's files).
bool reloadStrings();
// Returns the id's text, or defaultText (with a warning) when the id is unknown. The text stays
// valid until shutdown, also across reloads.
const char* getString(const char* id, const char* defaultText);
bool hasString(const char* id);

// Rebuilds the table from the bytes of the four strings files in precedence order; an empty view
// stands for a missing file. Later files replace the texts of earlier ones; inside the English
// base the first text of an id wins.
void buildTable(const std::string_view (&files)[kNumStringsFiles]);
// Takes the supported languages from the "languages" dictionary of the main config (Bool members
// named after the languages) and, when the current language is no longer supported, switches to
// the system language or English.
void applyLanguagesConfig(const plist::Elem& languages);
// The config module lies above the localization and installs its getter; without one, config
// updates change nothing here.
typedef plist::Elem (*ConfigGetter)(int index);
void setConfigSource(ConfigGetter getConfig);
// Callback of EVENT_CONFIGS_UPDATED: applies the languages of config 0 when the mask holds it.
void onConfigsUpdated(uint8_t eventId, void* data);

} // namespace localization
