// The root's script functions.
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/lua/binding.h"
#include "native/media/sound/soundmanager.h"
#include "native/tools/texture_cache.h"
#include "sources/root/root_events.h"

#include <string>
#include <strings.h>

namespace root {
namespace {

// Only isNewGameSession changes this, and only to false, so restarting the game side inside one
// process does not count as a new session.
bool gNewGameSession = true;

bool hasPrefix(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::char_traits<char>::length(prefix)) == 0;
}

// Scripts open web pages only: other schemes (files, mail, custom handlers) are refused.
void openURL(const char* url) {
    if (!url) return;
    if (!hasPrefix(url, "http://") && !hasPrefix(url, "https://")) {
        KIV_LOG_WARNING("Scripts may open http and https links only, '%s' refused\n", url);
        return;
    }
    // Reached only for the two web schemes; the url goes on unchanged, in the case the script
    // wrote it.
    platform::openURL(url);
}

// True at the first call of a process only.
bool isNewGameSession() {
    const bool result = gNewGameSession;
    gNewGameSession = false;
    return result;
}

bool isFirstGameLaunch() {
    return false; // nothing marks a first launch on this platform
}

bool isUseTopBarForWebVersion() {
    return false;
}

void exitProgram() {
    platform::terminateApp();
}

bool isSoundSystemValid() {
    return SoundManager::isAvailable();
}

void resetTextureCache() {
    texture_cache::clear();
}

// Lets the wrappers below hand on a null script argument as an empty string.
const char* orEmpty(const char* text) {
    return text ? text : "";
}

void logFirebaseEvent(const char* category, const char* action, const char* label, const char* value) {
    platform::trackEvent(orEmpty(category), orEmpty(action), orEmpty(label), orEmpty(value));
}

// Named differently from root::sendSupportEmail because the same name and parameters in this
// unnamed namespace would make the call ambiguous.
void supportEmail(int kind, const char* text) {
    sendSupportEmail(kind, text);
}

void reportEmail(const char* uid, const char* name, const char* description) {
    sendCorporationReportEmail(orEmpty(uid), orEmpty(name), orEmpty(description));
}

} // namespace
} // namespace root

// The first argument is the scripts' name and need not match the C++ one: root_exit runs
// exitProgram. Renaming a C++ function therefore changes the second argument only.
KIV_LUA_FUNCTION(root_openURL, &root::openURL);
KIV_LUA_FUNCTION(root_isNewGameSession, &root::isNewGameSession);
KIV_LUA_FUNCTION(root_isFirstGameLaunch, &root::isFirstGameLaunch);
KIV_LUA_FUNCTION(root_isUseTopBarForWebVersion, &root::isUseTopBarForWebVersion);
KIV_LUA_FUNCTION(root_exit, &root::exitProgram);
KIV_LUA_FUNCTION(root_isSoundSystemValid, &root::isSoundSystemValid);
KIV_LUA_FUNCTION(root_resetTextureCache, &root::resetTextureCache);
KIV_LUA_FUNCTION(root_logFirebaseEvent, &root::logFirebaseEvent);
KIV_LUA_FUNCTION(sendSupportEmail, &root::supportEmail);
KIV_LUA_FUNCTION(sendCorporationReportEmail, &root::reportEmail);
