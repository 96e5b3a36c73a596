// Fakes of the platform's account-side services for tests: a web publisher with launch
// parameters, Facebook login and logout, a game service (Game Center), push registration, local
// notifications, UUIDs, message boxes, addresses and analytics. One instance at a time installs
// its hooks into the platform table and removes them when it goes. Answers that a real platform
// gives later are queued and delivered by pump(), which the test calls once per frame.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test {

class FakeServices {
public:
    struct Box {
        std::string title;
        std::string text;
        void (*onClose)();
    };
    struct Tracked {
        std::string category, action, label, value;
    };
    struct Scheduled {
        std::string text1, text2;
        int value3, value4;
        bool flag5, flag6;
        std::string extra;
    };

    FakeServices();
    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    // Delivers the answers queued so far (not those queued while delivering); returns how many.
    int pump();
    size_t pending() const { return mPending.size(); }
    void later(std::function<void()> answer) { mPending.push_back(std::move(answer)); }

    // Web publisher: index (16: none) and launch parameters by name.
    int publisher = 16;
    std::map<std::string, std::string> params;

    // Facebook: whether the platform starts a login or logout, and the answers it gives.
    bool facebookAvailable = true;
    bool facebookLoginSuccess = true;
    std::string facebookLoginData; // a plist document with "id", "email" and "token"
    bool facebookLogoutSuccess = true;
    int facebookLogins = 0;
    int facebookLogouts = 0;
    int facebookLogoutsWithoutCallback = 0;

    // Game service.
    bool gameCenterSupported = false;
    bool gameCenterLoggedIn = false;
    bool gameCenterAcceptLogin = true;
    bool gameCenterLoginCancelled = false; // the queued answer of a login reports a cancel
    std::string playerName, playerId, playerEmail;
    bool gameCenterShowResult = true;
    int gameCenterLogins = 0;
    int gameCenterLogouts = 0;
    int submittedScore = -1;
    std::string submittedLeaderboard;
    std::string savedName, savedData;
    bool saveResult = true;
    intptr_t saveValue = 0;
    std::string loadData; // what a load answers; empty answers null
    bool hasStatusCallback() const;
    void reportLoginStatus(bool loggedIn, bool cancelled); // queued like a platform report

    // Push registration and local notifications.
    bool pushAvailable = true;
    bool pushSuccess = true;
    std::string pushText; // the device token or the error
    std::vector<Scheduled> scheduled;
    int cancelledAll = 0;
    std::vector<int> cancelledIds;
    void deliverNotificationText(const char* text); // as the platform hands one over

    // Device and shell.
    std::string uuid = "00000000-1111-2222-3333-444444444444";
    // getParam by id; the device facts the game-server client needs are preset.
    std::map<int, std::string> platformParams{{0, "model"}, {1, "linux"}, {2, "6"},
                                              {3, "UTC"},   {5, "en_US"}, {7, "vendor"}};
    std::vector<Box> boxes;
    std::vector<std::string> openedURLs;
    std::vector<Tracked> tracked;
    std::map<std::string, std::string> customParams;
    void closeLastBox(); // the player closes the last box shown

    std::vector<std::string> trackedLabels(const std::string& category) const;

    static FakeServices* current();

private:
    std::vector<std::function<void()>> mPending;
};

} // namespace test
