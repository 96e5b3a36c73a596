// The root's script functions.
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/lua/binding.h"

#include <string>
#include <strings.h>

namespace root {
namespace {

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

} // namespace
} // namespace root

KIV_LUA_FUNCTION(root_openURL, &root::openURL);
KIV_LUA_FUNCTION(root_isNewGameSession, &root::isNewGameSession);
KIV_LUA_FUNCTION(root_isFirstGameLaunch, &root::isFirstGameLaunch);
KIV_LUA_FUNCTION(root_isUseTopBarForWebVersion, &root::isUseTopBarForWebVersion);
