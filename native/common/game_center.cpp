#include "native/common/game_center.h"

#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace game_center {

namespace {

struct State {
    bool loggedIn = false;
    bool supported = false;
    bool loginInProgress = false;
    PlayerText name;
    PlayerId id;
    PlayerText email;
    PlayerId googleAccountId;
    int serviceKind = kServiceKindDefault;
};

State gState;

// A status change clears name, id and e-mail; the Google account id is refreshed only with them.
void clearPlayer(bool withGoogleId) {
    gState.name.clear();
    gState.id.clear();
    gState.email.clear();
    if (withGoogleId) gState.googleAccountId.clear();
}

// The platform's text, cut at the capacity of the stored value.
template <uint32_t SIZE> void readPlatformText(bool (*get)(std::string&), SimpleString<SIZE>& out) {
    std::string text;
    if (get(text)) out.assignTruncated(text.c_str());
}

void updatePlayerInfo() {
    clearPlayer(true);
    readPlatformText(&platform::gameCenterGetPlayerName, gState.name);
    readPlatformText(&platform::gameCenterGetPlayerId, gState.id);
    readPlatformText(&platform::gameCenterGetPlayerEmail, gState.email);
    if (gState.serviceKind == kServiceKindGoogle) {
        const char* bar = std::strchr(gState.id, '|');
        if (bar) {
            if (bar[1]) gState.googleAccountId.assignTruncated(bar + 1);
            gState.id.removeLast(uint32_t(gState.id.length() - (bar - gState.id.c_str())));
        }
    }
    if (gState.googleAccountId.empty()) gState.googleAccountId = gState.id;
}

// The platform's callbacks carry ints and a user pointer; these adapters give the service's forms.
void onStatus(int loggedIn, int cancelled) {
    loggedInStatusChanged(loggedIn != 0, cancelled != 0);
}

void onSaved(int status, void* userData) {
    _onGameSaved(status != 0, int64_t(reinterpret_cast<intptr_t>(userData)));
}

void onLoaded(void* data, int size, void* userData) {
    _onGameLoaded(data, size > 0 ? uint32_t(size) : 0, int64_t(reinterpret_cast<intptr_t>(userData)));
}

// A refusal: logs the warning and gives false.
bool refuse(const char* text) {
    KIV_LOG_WARNING("%s\n", text);
    return false;
}

} // namespace

void init() {
    platform::gameCenterSetStatusCallback(&onStatus);
    gState.loggedIn = platform::gameCenterIsLoggedIn();
    gState.supported = platform::gameCenterIsSupported();
    gState.loginInProgress = false;
    if (gState.supported && gState.loggedIn) updatePlayerInfo();
    if (!gState.supported) KIV_LOG_WARNING("Game Center is not supported on this device!\n");
}

void shutdown() {
    platform::gameCenterSetStatusCallback(nullptr);
    gState.loggedIn = false;
    gState.supported = false;
    gState.loginInProgress = false;
    clearPlayer(true);
}

bool login() {
    if (gState.loggedIn) return refuse("Attempt to login was ignored, because player is laready logged in.");
    gState.loginInProgress = true;
    if (!platform::gameCenterLogin()) {
        KIV_LOG_ERROR("Fail to login to Game Center! Unknown error!\n");
        return false;
    }
    return true;
}

bool logout() {
    if (!gState.loggedIn) return refuse("Attempt to logout was ignored, because player is not logged in.");
    if (!platform::gameCenterLogout()) {
        KIV_LOG_ERROR("Fail to logout from Game Center! Unknown error!\n");
        return false;
    }
    return true;
}

bool showAchievemntsUI() {
    if (!gState.loggedIn) return refuse("To show achievements UI you must login first!");
    return platform::gameCenterShowAchievementsUI();
}

bool showLeaderboardsUI(const char* leaderboard) {
    if (!gState.loggedIn) return refuse("To show leaderboards UI you must login first!");
    return platform::gameCenterShowLeaderboardsUI(leaderboard ? leaderboard : "");
}

bool submitScoreToLeaderboard(int score, const char* leaderboard) {
    if (!gState.loggedIn)
        return refuse("Fail to submit score to leaderboard, because player are not logged in!");
    if (score <= 0 || !leaderboard || !*leaderboard)
        return refuse("Fail to submit score to leaderboard, because params are invalid!");
    return platform::gameCenterSubmitScore(score, leaderboard);
}

bool saveGame(const void* data, uint32_t size, const char* name) {
    if (!gState.loggedIn) return refuse("Fail to save game, you must login first!");
    if (!data || size == 0 || size > uint32_t(INT32_MAX) || !name || !*name)
        return refuse("Fail to save game, because params are invalid!");
    return platform::gameCenterSaveGame(data, int(size), name, &onSaved);
}

bool loadGame(const char* name) {
    if (!gState.loggedIn) return refuse("Fail to load game, you must login first!");
    if (!name || !*name) return refuse("Fail to load game, because save name is invalid!");
    return platform::gameCenterLoadGame(name, &onLoaded);
}

const PlayerId& getPlayerId() {
    if (!gState.loggedIn) KIV_LOG_WARNING("Request Player ID without logged in!\n");
    return gState.id;
}

const char* getPlayerName() {
    if (!gState.loggedIn) KIV_LOG_WARNING("Request Player Name without logged in!\n");
    return gState.name.c_str();
}

const char* getPlayerEmail() {
    if (!gState.loggedIn) KIV_LOG_WARNING("Request Player Email without logged in!\n");
    return gState.email.c_str();
}

const PlayerId& getGoogleAccountId() {
    if (!gState.loggedIn) KIV_LOG_WARNING("Request Google Accout ID without logged in!\n");
    return gState.googleAccountId;
}

bool isLoggedIn() {
    return gState.loggedIn;
}

bool isSupported() {
    return gState.supported;
}

bool isLoginInProgress() {
    return gState.loginInProgress;
}

int getServiceKind() {
    return gState.serviceKind;
}

void _setServiceKind(int kind) {
    gState.serviceKind = kind;
}

bool isAchievementsReady() {
    return false;
}

bool reportAchievement(const char*, double) {
    return false;
}

double getAchievementProgress(const char*) {
    return 0.0;
}

bool setAchievementProgress(const char*, double) {
    return false;
}

bool loggedInStatusChanged(bool loggedIn, bool cancelled) {
    KIV_LOG_INFO("loggedInStatusChanged: %d->%d! %s\n", int(gState.loggedIn), int(loggedIn),
                 cancelled ? "(cancelled)" : "");
    gState.loggedIn = loggedIn;
    gState.supported = platform::gameCenterIsSupported();
    gState.loginInProgress = false;
    clearPlayer(false);
    if (gState.supported && gState.loggedIn) updatePlayerInfo();
    const intptr_t status = loggedIn ? 1 : (cancelled ? 2 : 0);
    event::send(EVENT_GAME_CENTER_LOGIN_STATUS, reinterpret_cast<void*>(status));
    return false;
}

void _onGameSaved(bool success, int64_t value) {
    SavedGameResult result = {success, value, nullptr, 0};
    event::send(EVENT_GAME_CENTER_GAME_SAVED, &result);
}

void _onGameLoaded(const void* data, uint32_t size, int64_t value) {
    SavedGameResult result = {data != nullptr && size > 0, value, data, size};
    event::send(EVENT_GAME_CENTER_GAME_LOADED, &result);
}

} // namespace game_center
