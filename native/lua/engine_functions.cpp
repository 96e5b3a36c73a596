// The engine's global script functions for the platform, files, localization, notifications,
// device scores and text. Each is one line binding one engine operation.
#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/lua/binding.h"
#include "native/lua/engine_functions.h"
#include "native/resources/localization.h"
#include "native/resources/resource_loader.h"
#include "native/tools/performance_tester.h"
#include "native/tools/string_case.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace luaKiv {

// Replaces the "_lng" marks in a name with the current language's suffix; with a suffix of "_en",
// "logo_lng.png" becomes "logo_en.png". A null name reads as empty. The result lies in one static
// buffer that the next call overwrites, so a caller that keeps it must copy it first.
const char* resolveLocalizedName(const char* name) {
    static SimpleString<64> resolved;
    resolved.assignTruncated(name ? name : "");
    const int language = localization::getLanguage();
    // Without a language in range there is no suffix to insert, and the name goes back with its
    // marks still in it.
    if (language < 0 || language >= localization::kNumLanguages) return resolved.c_str();
    const char* suffix = localization::getCurrentSuffix();
    const size_t suffixLength = strlen(suffix);
    // The result is built apart from its source, because rest and found point into resolved until
    // the loop is over.
    SimpleString<64> text;
    const char* rest = resolved.c_str();
    for (const char* found = strstr(rest, "_lng"); found; found = strstr(rest, "_lng")) {
        // When the text before the mark and the suffix do not both fit, neither is written. The
        // remainder, this mark included, is then appended unchanged below and cut at the capacity.
        if (text.length() + size_t(found - rest) + suffixLength > text.maxLength()) break;
        // The piece is not null-terminated inside the source, so it is copied into a string of its
        // own first.
        text.appendTruncated(std::string(rest, size_t(found - rest)).c_str());
        text.appendTruncated(suffix);
        // 4 is the length of "_lng". The search goes on in the source and not in the built text,
        // so a suffix is never expanded again and the loop must end.
        rest = found + 4;
    }
    text.appendTruncated(rest);
    resolved = text.c_str();
    return resolved.c_str();
}

} // namespace luaKiv

namespace {

// Names from scripts reach files only as plain names inside a confined storage; an empty path
// names the storage's root.
bool isScriptPath(int storage, const char* path) {
    // The full path is only a by-product of the check; callers use the answer and pass the
    // original storage and path on.
    file::Path full;
    if (path && !*path) return file::isConfinedStorage(storage);
    return file::getCheckedFullPath(storage, path, full);
}

// clang-format off
bool isAndroidApp() { return false; }
// Constants answer here without asking the platform, so a script that branches on them takes the
// same path on every run.
bool isSteamApp() { return false; }
bool isWebApp() { return false; }
bool isDebugTest() { return true; }
const char* getEngineGsAppVersion() { return "4.0.1"; }
bool isFullScreen() { return platform::isFullScreen(); }
void setFullScreen(bool on) { platform::setFullScreen(on); }
float getCpuScore() { return performance_tester::getCpuScore(); }
float getMemoryScore() { return performance_tester::getMemoryScore(); }
// Ends the process at once, abnormally, as a crash that crash reporting records.
void doCrash() { std::abort(); }

// The check comes first, so a refused path reads as not existing and the file layer is not asked
// about it.
bool fileIsExists(int storage, const char* path) { return isScriptPath(storage, path) && file::isExists(storage, path); }
bool fileOpenDir(int storage, const char* path) {
    if (isScriptPath(storage, path)) return file::openDir(storage, path);
    // A refused path also closes the current listing; otherwise fileGetNextNameInDir could go on
    // with names from a directory opened earlier.
    file::closeDir();
    return false;
}
const char* fileGetNextNameInDir() { return file::getNextNameInDir(); }
void fileCloseDir() { file::closeDir(); }

const char* getString(const char* id, const char* defaultText) {
    // A null id is answered here with the default text, which may itself be null and then converts
    // to nil.
    if (!id) return defaultText;
    return localization::getString(id, defaultText);
}
bool hasString(const char* id) { return id && localization::hasString(id); }
int getLanguage() { return localization::getLanguage(); }
bool setLanguage(int language, bool reload) { return localization::setLanguage(language, reload); }
// Languages arrive as plain integers, not as a ranged enumeration: 2.9 is truncated to 2, and a
// number that kLanguages does not list is passed on for localization to judge.
const char* getLanguageName(int language) { return localization::getLanguageName(language); }
int getLanguageByName(const char* name) { return localization::getLanguageByName(name); }
bool isLanguageSupported(int language) { return localization::isLanguageSupported(language); }
void setLanguageSupported(int language, bool on) { localization::setLanguageSupported(language, on); }
bool reloadStrings() { return localization::reloadStrings(); }

// The two texts, the two integers and the two flags each sit side by side with equal types, so a
// swapped pair would still compile; keep the order the same as in the platform call.
bool scheduleLocalNotification(const char* text1, const char* text2, int value3, int value4, bool flag5, bool flag6,
                               const char* extra) {
    return platform::scheduleLocalNotification(text1, text2, value3, value4, flag5, flag6, extra);
}
bool cancelLocalNotification(int id) { return platform::cancelLocalNotification(id); }
bool cancelAllLocalNotifications() { return platform::cancelAllLocalNotifications(); }

void cancelAsyncProcess() { resource_loader::cancelAsyncProcess(); }

// The text forms of the case conversions; the binding copies their static buffer into Lua at once.
constexpr const char* (*stringToLower)(const char*) = &tools::stringToLower;
// Spelling out the pointer type selects the form that takes and returns const char*, even where
// the name is overloaded.
constexpr const char* (*stringToUpper)(const char*) = &tools::stringToUpper;
// clang-format on

} // namespace

KIV_LUA_FUNCTION(isAndroidApp, &isAndroidApp);
KIV_LUA_FUNCTION(isSteamApp, &isSteamApp);
KIV_LUA_FUNCTION(isWebApp, &isWebApp);
KIV_LUA_FUNCTION(isDebugTest, &isDebugTest);
KIV_LUA_FUNCTION(engine_getEngineGsAppVersion, &getEngineGsAppVersion);
KIV_LUA_FUNCTION(isFullScreen, &isFullScreen);
KIV_LUA_FUNCTION(setFullScreen, &setFullScreen);
KIV_LUA_FUNCTION(performance_tester_getCpuScore, &getCpuScore);
KIV_LUA_FUNCTION(performance_tester_getMemoryScore, &getMemoryScore);
KIV_LUA_FUNCTION(doCrash, &doCrash);
KIV_LUA_FUNCTION(file_isExists, &fileIsExists);
KIV_LUA_FUNCTION(file_openDir, &fileOpenDir);
KIV_LUA_FUNCTION(file_getNextNameInDir, &fileGetNextNameInDir);
KIV_LUA_FUNCTION(file_closeDir, &fileCloseDir);
KIV_LUA_FUNCTION(localization_getString, &getString);
KIV_LUA_FUNCTION(localization_hasString, &hasString);
KIV_LUA_FUNCTION(localization_getLanguage, &getLanguage);
KIV_LUA_FUNCTION(localization_setLanguage, &setLanguage);
KIV_LUA_FUNCTION(localization_getLanguageName, &getLanguageName);
KIV_LUA_FUNCTION(localization_getLanguageByName, &getLanguageByName);
KIV_LUA_FUNCTION(localization_isLanguageSupported, &isLanguageSupported);
KIV_LUA_FUNCTION(localization_setLanguageSupported, &setLanguageSupported);
KIV_LUA_FUNCTION(localization_reloadStrings, &reloadStrings);
KIV_LUA_FUNCTION(localization_resolveName, &luaKiv::resolveLocalizedName);
KIV_LUA_FUNCTION(notification_scheduleLocalNotification, &scheduleLocalNotification);
KIV_LUA_FUNCTION(notification_cancelLocalNotification, &cancelLocalNotification);
KIV_LUA_FUNCTION(notification_cancelAllLocalNotifications, &cancelAllLocalNotifications);
// Most rows of this group bind the loader's functions directly, so a changed parameter there
// changes what scripts have to pass.
KIV_LUA_FUNCTION(resource_loader_wantLoaded, &resource_loader::wantLoaded);
KIV_LUA_FUNCTION(resource_loader_wantAllUnloaded, &resource_loader::wantAllUnloaded);
KIV_LUA_FUNCTION(resource_loader_getResourceState, &resource_loader::getResourceState);
KIV_LUA_FUNCTION(resource_loader_loadInstantly, &resource_loader::loadInstantly);
KIV_LUA_FUNCTION(resource_loader_unloadInstantly, &resource_loader::unloadInstantly);
KIV_LUA_FUNCTION(resource_loader_processResourcesBlocking, &resource_loader::processResourcesBlocking);
KIV_LUA_FUNCTION(resource_loader_processResourcesAsync, &resource_loader::processResourcesAsync);
KIV_LUA_FUNCTION(resource_loader_cancelAsyncProcess, &cancelAsyncProcess);
// These names are already function pointers, so they go without the &, which would give a pointer
// to a pointer.
KIV_LUA_FUNCTION(tools_stringToLower, stringToLower);
KIV_LUA_FUNCTION(tools_stringToUpper, stringToUpper);
