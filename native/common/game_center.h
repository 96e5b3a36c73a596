// The front to the platform's game service (Game Center or a service of its kind): login and
// logout, the player's identity, the achievements and leaderboards screens, scores and saved
// games. Every call checks the service's own view of the login state first; results that arrive
// later come back as engine events. Main thread only.
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>

constexpr uint8_t EVENT_GAME_CENTER_LOGIN_STATUS = 100; // data: 1 logged in, 2 cancelled, 0 otherwise
constexpr uint8_t EVENT_GAME_CENTER_LOGGED_IN = 101;    // a player signed in; nothing here posts it
constexpr uint8_t EVENT_GAME_CENTER_GAME_SAVED = 102;   // data: a game_center::SavedGameResult*
constexpr uint8_t EVENT_GAME_CENTER_GAME_LOADED = 103;  // data: a game_center::SavedGameResult*

namespace game_center {

using PlayerId = SimpleString<128>;
using PlayerText = SimpleString<256>;

// Kind of game service whose platform player id carries "<player id>|<Google account id>".
constexpr int kServiceKindGoogle = 1;
constexpr int kServiceKindDefault = 4;

// The data of events 102 and 103, valid while the event is dispatched.
struct SavedGameResult {
    bool success;
    int64_t value;    // what the platform passed with its result
    const void* data; // load: the loaded bytes, owned by the platform; save: null
    uint32_t size;    // load: byte count; save: 0
};

void init();
void shutdown();

bool login();
bool logout();
bool showAchievemntsUI();
bool showLeaderboardsUI(const char* leaderboard);
bool submitScoreToLeaderboard(int score, const char* leaderboard);
bool saveGame(const void* data, uint32_t size, const char* name);
bool loadGame(const char* name);

// The stored values; each warns when no player is logged in.
const PlayerId& getPlayerId();
const char* getPlayerName();
const char* getPlayerEmail();
const PlayerId& getGoogleAccountId();

bool isLoggedIn();
bool isSupported();
bool isLoginInProgress();
int getServiceKind();
void _setServiceKind(int kind); // the build's kind; kServiceKindDefault unless a build sets it

// Always false here: this platform reports no achievements.
bool isAchievementsReady();
bool reportAchievement(const char* achievementId, double percent);
// The percent the service holds for an achievement (0 here) and its update (false here).
double getAchievementProgress(const char* achievementId);
bool setAchievementProgress(const char* achievementId, double percent);

// The platform's login status callback; returns false.
bool loggedInStatusChanged(bool loggedIn, bool cancelled);
void _onGameSaved(bool success, int64_t value);
void _onGameLoaded(const void* data, uint32_t size, int64_t value);

} // namespace game_center
