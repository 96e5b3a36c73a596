#include "tests/support/fake_services.h"

#include "native/core/platform.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace test {

namespace {

FakeServices* gCurrent = nullptr;
platform::GameCenterStatusCallback gStatusCallback = nullptr;

FakeServices& fake() {
    return *gCurrent;
}

void copyText(const std::string& text, char* buffer, int size) {
    std::snprintf(buffer, size_t(size), "%s", text.c_str());
}

// Web publisher.
void webPublisher(int* out) {
    *out = fake().publisher;
}
bool webPublisherParam(const char* name, char* buffer, int size) {
    auto it = fake().params.find(name ? name : "");
    if (it == fake().params.end()) return false;
    copyText(it->second, buffer, size);
    return true;
}
bool webPublisherLongParam(const char* name, std::string& out) {
    auto it = fake().params.find(name ? name : "");
    if (it == fake().params.end()) return false;
    out = it->second;
    return true;
}

// Facebook: facebookConnect starts the login, facebookSignIn the logout (null: no answer wanted).
bool facebookLogin(platform::FacebookConnectCallback onDone) {
    if (!fake().facebookAvailable) return false;
    ++fake().facebookLogins;
    const bool success = fake().facebookLoginSuccess;
    const std::string data = fake().facebookLoginData;
    fake().later([onDone, success, data] {
        if (onDone) onDone(success ? 1 : 0, data.empty() ? nullptr : data.c_str(), int(data.size()));
    });
    return true;
}
bool facebookLogout(platform::FacebookSignInCallback onDone) {
    if (!fake().facebookAvailable) return false;
    ++fake().facebookLogouts;
    if (!onDone) {
        ++fake().facebookLogoutsWithoutCallback;
        return true;
    }
    const bool success = fake().facebookLogoutSuccess;
    fake().later([onDone, success] { onDone(success ? 1 : 0); });
    return true;
}

// Game service.
void gcSetStatusCallback(platform::GameCenterStatusCallback callback) {
    gStatusCallback = callback;
}
bool gcIsSupported() {
    return fake().gameCenterSupported;
}
bool gcIsLoggedIn() {
    return fake().gameCenterLoggedIn;
}
bool gcLogin() {
    ++fake().gameCenterLogins;
    if (!fake().gameCenterAcceptLogin) return false;
    const bool cancelled = fake().gameCenterLoginCancelled;
    fake().reportLoginStatus(!cancelled, cancelled);
    return true;
}
bool gcLogout() {
    ++fake().gameCenterLogouts;
    if (!fake().gameCenterLoggedIn) return false;
    fake().reportLoginStatus(false, false);
    return true;
}
bool gcName(std::string& out) {
    out = fake().playerName;
    return true;
}
bool gcId(std::string& out) {
    out = fake().playerId;
    return true;
}
bool gcEmail(std::string& out) {
    out = fake().playerEmail;
    return true;
}
bool gcShowAchievements() {
    return fake().gameCenterShowResult;
}
bool gcShowLeaderboards(const char* leaderboard) {
    fake().submittedLeaderboard = leaderboard;
    return fake().gameCenterShowResult;
}
bool gcSubmitScore(int score, const char* leaderboard) {
    fake().submittedScore = score;
    fake().submittedLeaderboard = leaderboard;
    return true;
}
bool gcSaveGame(const void* data, int size, const char* name, platform::GameCenterSaveCallback onDone) {
    fake().savedName = name;
    fake().savedData.assign(static_cast<const char*>(data), size_t(size));
    const bool result = fake().saveResult;
    void* value = reinterpret_cast<void*>(fake().saveValue);
    fake().later([onDone, result, value] { onDone(result ? 1 : 0, value); });
    return true;
}
bool gcLoadGame(const char* name, platform::GameCenterLoadCallback onDone) {
    fake().savedName = name;
    void* value = reinterpret_cast<void*>(fake().saveValue);
    fake().later([onDone, value] {
        std::string& data = fake().loadData;
        onDone(data.empty() ? nullptr : data.data(), int(data.size()), value);
    });
    return true;
}

// Push registration and local notifications.
bool registerPush(platform::PushRegistrationCallback onDone) {
    if (!fake().pushAvailable) return false;
    const bool success = fake().pushSuccess;
    const std::string text = fake().pushText;
    fake().later([onDone, success, text] { onDone(success ? 1 : 0, text.c_str()); });
    return true;
}
bool scheduleLocal(const char* text1, const char* text2, int value3, int value4, bool flag5, bool flag6,
                   const char* extra) {
    fake().scheduled.push_back({text1, text2, value3, value4, flag5, flag6, extra ? extra : ""});
    return true;
}
void cancelLocal(int id) {
    fake().cancelledIds.push_back(id);
}
void cancelAllLocal() {
    ++fake().cancelledAll;
}

// Device and shell.
void generateUUID(platform::UUIDString& out) {
    out = fake().uuid.c_str();
}
bool getParam(int id, char* buffer, int size) {
    auto it = fake().platformParams.find(id);
    if (it == fake().platformParams.end()) return false;
    copyText(it->second, buffer, size);
    return true;
}
void showMessageBox(const char* title, const char* text, platform::MessageBoxCallback onClose) {
    fake().boxes.push_back({title, text, onClose});
}
void openURL(const char* url) {
    fake().openedURLs.emplace_back(url);
}
bool trackEvent(const char* category, const char* action, const char* label, const char* value) {
    fake().tracked.push_back({category, action, label, value});
    return true;
}
bool setCustomParam(const char* key, const char* value) {
    fake().customParams[key] = value;
    return true;
}

} // namespace

FakeServices::FakeServices() {
    gCurrent = this;
    gStatusCallback = nullptr;
    platform::setGetWebPublisherCallback(&webPublisher);
    platform::setGetWebPublisherParamCallback(&webPublisherParam);
    platform::setGetWebPublisherLongParamCallback(&webPublisherLongParam);
    platform::setFacebookConnectCallback(&facebookLogin);
    platform::setFacebookSignInCallback(&facebookLogout);
    platform::setGameCenterSetStatusCallbackCallback(&gcSetStatusCallback);
    platform::setGameCenterIsSupportedCallback(&gcIsSupported);
    platform::setGameCenterIsLoggedInCallback(&gcIsLoggedIn);
    platform::setGameCenterLoginCallback(&gcLogin);
    platform::setGameCenterLogoutCallback(&gcLogout);
    platform::setGameCenterGetPlayerNameCallback(&gcName);
    platform::setGameCenterGetPlayerIdCallback(&gcId);
    platform::setGameCenterGetPlayerEmailCallback(&gcEmail);
    platform::setGameCenterShowAchievementsUICallback(&gcShowAchievements);
    platform::setGameCenterShowLeaderboardsUICallback(&gcShowLeaderboards);
    platform::setGameCenterSubmitScoreCallback(&gcSubmitScore);
    platform::setGameCenterSaveGameCallback(&gcSaveGame);
    platform::setGameCenterLoadGameCallback(&gcLoadGame);
    platform::setRegisterForPushNotificationsCallback(&registerPush);
    platform::setScheduleLocalNotificationCallback(&scheduleLocal);
    platform::setCancelLocalNotificationCallback(&cancelLocal);
    platform::setCancelAllLocalNotificationsCallback(&cancelAllLocal);
    platform::setGenerateUUIDCallback(&generateUUID);
    platform::setGetParamCallback(&getParam);
    platform::setShowMessageBoxCallback(&showMessageBox);
    platform::setOpenURLCallback(&openURL);
    platform::setTrackEventCallback(&trackEvent);
    platform::setSetCustomParamCallback(&setCustomParam);
}

FakeServices::~FakeServices() {
    platform::setGetWebPublisherCallback(nullptr);
    platform::setGetWebPublisherParamCallback(nullptr);
    platform::setGetWebPublisherLongParamCallback(nullptr);
    platform::setFacebookConnectCallback(nullptr);
    platform::setFacebookSignInCallback(nullptr);
    platform::setGameCenterSetStatusCallbackCallback(nullptr);
    platform::setGameCenterIsSupportedCallback(nullptr);
    platform::setGameCenterIsLoggedInCallback(nullptr);
    platform::setGameCenterLoginCallback(nullptr);
    platform::setGameCenterLogoutCallback(nullptr);
    platform::setGameCenterGetPlayerNameCallback(nullptr);
    platform::setGameCenterGetPlayerIdCallback(nullptr);
    platform::setGameCenterGetPlayerEmailCallback(nullptr);
    platform::setGameCenterShowAchievementsUICallback(nullptr);
    platform::setGameCenterShowLeaderboardsUICallback(nullptr);
    platform::setGameCenterSubmitScoreCallback(nullptr);
    platform::setGameCenterSaveGameCallback(nullptr);
    platform::setGameCenterLoadGameCallback(nullptr);
    platform::setRegisterForPushNotificationsCallback(nullptr);
    platform::setScheduleLocalNotificationCallback(nullptr);
    platform::setCancelLocalNotificationCallback(nullptr);
    platform::setCancelAllLocalNotificationsCallback(nullptr);
    platform::setGenerateUUIDCallback(nullptr);
    platform::setGetParamCallback(nullptr);
    platform::setShowMessageBoxCallback(nullptr);
    platform::setOpenURLCallback(nullptr);
    platform::setTrackEventCallback(nullptr);
    platform::setSetCustomParamCallback(nullptr);
    gStatusCallback = nullptr;
    if (gCurrent == this) gCurrent = nullptr;
}

int FakeServices::pump() {
    std::vector<std::function<void()>> now;
    now.swap(mPending);
    for (auto& answer : now)
        answer();
    return int(now.size());
}

bool FakeServices::hasStatusCallback() const {
    return gStatusCallback != nullptr;
}

void FakeServices::reportLoginStatus(bool loggedIn, bool cancelled) {
    later([this, loggedIn, cancelled] {
        gameCenterLoggedIn = loggedIn;
        if (gStatusCallback) gStatusCallback(loggedIn ? 1 : 0, cancelled ? 1 : 0);
    });
}

void FakeServices::deliverNotificationText(const char* text) {
    platform::onNotificationText(text);
}

void FakeServices::closeLastBox() {
    if (boxes.empty()) return;
    void (*onClose)() = boxes.back().onClose;
    if (onClose) onClose();
}

std::vector<std::string> FakeServices::trackedLabels(const std::string& category) const {
    std::vector<std::string> out;
    for (const Tracked& t : tracked)
        if (t.category == category) out.push_back(t.label);
    return out;
}

FakeServices* FakeServices::current() {
    return gCurrent;
}

} // namespace test
