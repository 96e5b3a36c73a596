#include "sources/root/root_events.h"
#include "native/common/config.h"
#include "native/common/content.h"
#include "native/core/event.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/lua/luakiv.h"
#include "native/lua/host_raw.h"
#include "native/lua/luakivprivate.h"
#include "native/resources/localization.h"
#include "native/ui/page_manager/page_manager.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/pages/base_page.h"
#include "sources/pages/page_desc.h"
#include "sources/root/root.h"
#include "sources/root/root_start.h"
#include "tests/sources/gameapi/protocol/profile_client_fixture.h"
#include "tests/support/game_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace root_events_test {
namespace {

namespace profile = gameAPI::profile;

// What the platform was asked to do.
struct Box {
    std::string title, text;
    platform::MessageBoxCallback onClose;
};
struct Mail {
    std::string address, subject, body;
};
struct Recorded {
    std::vector<Box> boxes;
    std::vector<std::string> labels; // of the "start_game" funnel events
    std::vector<std::string> values;
    std::vector<std::string> opened;
    std::vector<Mail> mails;
    int networkType = 1;
    bool mailWorks = true;
};
Recorded gSeen;

void fakeBox(const char* title, const char* text, platform::MessageBoxCallback onClose) {
    gSeen.boxes.push_back({title, text, onClose});
}
bool fakeTrack(const char* category, const char*, const char* label, const char* value) {
    if (std::string(category) == "start_game") {
        gSeen.labels.push_back(label);
        gSeen.values.push_back(value);
    }
    return true;
}
void fakeOpen(const char* url) {
    gSeen.opened.push_back(url);
}
bool fakeMail(const char* address, const char* subject, const char* body) {
    gSeen.mails.push_back({address, subject, body});
    return gSeen.mailWorks;
}
int fakeNetworkType() {
    return gSeen.networkType;
}
bool fakeParam(int id, char* buffer, int size) {
    const char* const kParams[] = {"Pixel", "Linux", "6.1"};
    if (id < 0 || id > 2) return false;
    snprintf(buffer, size_t(size), "%s", kParams[id]);
    return true;
}

// Texts that differ for every key; two carry format directives that must come out as written.
const char* const kStrings = "IDS_UPDATE_AVAILABLE_TITLE;Update\n"
                             "IDS_UPDATE_AVAILABLE_TEXT;A new version\n"
                             "IDS_SESSION_EXPIRED_TITLE;Session\n"
                             "IDS_SESSION_EXPIRED_TEXT;Expired\n"
                             "IDS_ERROR_OPPONENT_NOT_FOUND_TITLE;Opponent\n"
                             "IDS_ERROR_OPPONENT_NOT_FOUND_TEXT;Not found\n"
                             "IDS_ERROR_ANOTHER_DEVICE_ONLINE_TITLE;Device\n"
                             "IDS_ERROR_ANOTHER_DEVICE_ONLINE_TEXT;Online elsewhere\n"
                             "IDS_NO_INTERNET_TITLE;Offline\n"
                             "IDS_NO_INTERNET_TEXT;No internet %s%n\n"
                             "IDS_NETWORK_ERROR_TITLE;Network error\n"
                             "IDS_TRY_AGAIN_LATER;Try again %d later\n"
                             "IDS_SUPPORT_DESCRIPTION;Describe it\n"
                             "IDS_SUPPORT_BODY;Thanks\n"
                             "IDS_SUPPORT_NO_MAIL;Write to &email %s\n"
                             "IDS_REPORT_SUBJECT;Report\n"
                             "IDS_REPORT_BODY;Corporation\n"
                             "IDS_REPORT_UID;uid &uid\n"
                             "IDS_REPORT_NAME;name &name\n"
                             "IDS_REPORT_DESC;why &desc\n";

class RootEventsTest : public test::ProfileClientFixture {
protected:
    void SetUp() override {
        ProfileClientFixture::SetUp();
        if (HasFatalFailure()) return;
        gSeen = Recorded();
        platform::setShowMessageBoxCallback(&fakeBox);
        platform::setTrackEventCallback(&fakeTrack);
        platform::setOpenURLCallback(&fakeOpen);
        platform::setSendMailCallback(&fakeMail);
        platform::setGetNetworkTypeCallback(&fakeNetworkType);
        platform::setGetParamCallback(&fakeParam);
        localization::init();
        const std::string_view files[localization::kNumStringsFiles] = {kStrings, "", "", ""};
        localization::buildTable(files);
        content::init();
        root::_resetEventState();
        root::_resetStartState();
        root::subscribeEvents();
    }
    void TearDown() override {
        root::unsubscribeEvents();
        root::_resetEventState();
        root::_resetStartState();
        content::shutdown();
        localization::shutdown();
        ProfileClientFixture::TearDown();
    }
    static void serverError(int code, int networkCode = 0, const char* info = "Service unavailable") {
        GSProtocol::Response response(nullptr, nullptr, "https://gs/proto_gs_api/x", networkCode, nullptr);
        response.status = 1;
        response.errorCode = code;
        response.errorName = "Error";
        response.errorMessage = info;
        event::send(EVENT_GAME_SERVER_ERROR, &response);
    }
    static void closeLastBox() {
        ASSERT_FALSE(gSeen.boxes.empty());
        if (gSeen.boxes.back().onClose) gSeen.boxes.back().onClose();
    }
};

TEST_F(RootEventsTest, ServerErrorTable) {
    using A = root::ErrorAction;
    const char* kNoReport = nullptr;
    const struct Case {
        int code;
        int network;
        int networkCode;
        A action;
        const char* report;
        const char* title;
        const char* text;
        bool reset;
    } cases[] = {
        {666, 1, 0, A::cheater, kNoReport, "", "", false},
        {505, 1, 0, A::updateNeeded, kNoReport, "Update", "A new version", true},
        {4300, 1, 0, A::message, "STAR_BASE_REQUEST_LOCK_ERROR_SESSION_EXPIRED", "Session", "Expired", false},
        {667, 0, 0, A::message, "STAR_BASE_REQUEST_LOCK_ERROR_SESSION_EXPIRED", "Session!", "Expired!",
         false},
        {404, 1, 0, A::message, "STAR_BASE_REQUEST_ATTACK_ERROR_OPPONENT_NOT_FOUND", "Opponent", "Not found",
         true},
        {4200, 1, 0, A::message, "STAR_BASE_REQUEST_ERROR_ANOTHER_DEVICE_ONLINE", "Device",
         "Online elsewhere", true},
        {503, 1, 0, A::none, kNoReport, "", "", false},
        {503, 0, 0, A::none, kNoReport, "", "", false},
        {4110, 0, 0, A::none, kNoReport, "", "", false},
        {4100, 1, 0, A::none, kNoReport, "", "", false},
        {500, 0, 7, A::message, kNoReport, "Offline", "No internet %s%n (code: 7)", true},
        {-101, 0, 0, A::message, kNoReport, "Offline", "No internet %s%n", true},
        {-101, 1, 28, A::message, kNoReport, "Network error", "Try again %d later (code: 28)", true},
        {-101, 1, 0, A::message, kNoReport, "Network error", "Try again %d later", true},
        {500, 1, 0, A::message, "NON_SPECIALISED_NETWORK_ERROR", "Network error",
         "Request to url 'https://gs/x' returned error with code: Error (error: 500) - Service unavailable\n"
         "Try again %d later",
         true},
        {4, 2, 6, A::message, "NON_SPECIALISED_NETWORK_ERROR", "Network error",
         "Request to url 'https://gs/x' returned error with code: Error (error: 4) - Service unavailable "
         "(opcode: 6)\nTry again %d later",
         true},
    };
    for (const Case& c : cases) {
        GSProtocol::Response response(nullptr, nullptr, "https://gs/x", c.networkCode, nullptr);
        response.errorCode = c.code;
        response.errorName = "Error";
        response.errorMessage = "Service unavailable";
        const root::ErrorReaction r = root::errorReaction(response, c.network);
        const std::string row = std::to_string(c.code) + " network " + std::to_string(c.network);
        EXPECT_EQ(int(r.action), int(c.action)) << row;
        EXPECT_STREQ(r.report ? r.report : "(none)", c.report ? c.report : "(none)") << row;
        if (c.action == A::message || c.action == A::updateNeeded) {
            EXPECT_STREQ(r.title.c_str(), c.title) << row;
            EXPECT_STREQ(r.text.c_str(), c.text) << row;
            EXPECT_EQ(r.reset, c.reset) << row;
        }
    }
}

// One message at a time: a second error while it is open shows nothing and sends no funnel event;
// closing it runs the first error's close action, which restarts the game side it took down.
TEST_F(RootEventsTest, OneMessageAtATimeAndRestartOnClose) {
    ASSERT_TRUE(profile::isInited());
    serverError(404);
    ASSERT_EQ(gSeen.boxes.size(), 1u);
    EXPECT_EQ(gSeen.boxes[0].title, "Opponent");
    EXPECT_EQ(gSeen.labels, std::vector<std::string>{"network_error"});
    EXPECT_FALSE(profile::isInited()); // reset: the game side is down while the message is open
    EXPECT_TRUE(root::isErrorMessageShown());

    test::LogCapture log;
    serverError(4300);
    serverError(505, 0, "https://update.example/");
    EXPECT_EQ(gSeen.boxes.size(), 1u);
    EXPECT_EQ(gSeen.labels.size(), 1u);
    EXPECT_TRUE(log.contains("is not shown"));

    closeLastBox();
    EXPECT_FALSE(root::isErrorMessageShown());
    EXPECT_TRUE(profile::isInited());  // restarted
    EXPECT_TRUE(gSeen.opened.empty()); // the dropped update message left no address behind

    serverError(503); // nothing, also after a message
    EXPECT_EQ(gSeen.boxes.size(), 1u);
}

// The restart takes the pages down and asks for the HUD page; while the pages are stopped it
// touches none.
TEST_F(RootEventsTest, TheRestartAsksForTheHudPage) {
    for (const bool pagesStarted : {true, false}) {
        gSeen.boxes.clear();
        if (!profile::isInited()) profile::init();
        page_manager::init();
        if (pagesStarted) pages::init();
        PageDesc other;
        PageDesc::setText(other.scriptPath, "scripts/ui/Other.lua");
        page_manager::setPageToGo("OtherPage", other.toParams());
        serverError(404);
        closeLastBox();
        EXPECT_TRUE(profile::isInited()) << pagesStarted;
        ASSERT_NE(page_manager::getPageNameToGo(), nullptr);
        EXPECT_STREQ(page_manager::getPageNameToGo(), pagesStarted ? "GUIPage" : "OtherPage");
        const PageDesc desc = PageDesc::fromParams(*page_manager::getPendingPageParams());
        EXPECT_STREQ(desc.scriptPath, pagesStarted ? "scripts/ui/HUD.lua" : "scripts/ui/Other.lua");
        EXPECT_EQ(desc.layer, pagesStarted ? 10000 : 0);
        // Nothing stays pending for later tests: a page without a creator is dropped.
        page_manager::setPageToGo("OtherPage", other.toParams());
        page_manager::update(0.0f);
        EXPECT_FALSE(page_manager::isPageSwitching());
        pages::shutdown();
        page_manager::shutdown();
    }
}

// An error message raised during a script call (a bound call's request failing at once) takes the
// game side down and restarts it only once the call has returned, in that order: the script's
// state stands until then. Closed after the call, the box restarts at once.
TEST_F(RootEventsTest, AStopOrRestartAskedDuringAScriptCallWaitsForTheCallsEnd) {
    static bool sCloseInTheCall;
    static bool sInitedInTheCall;
    const struct {
        const char* name;
        bool closeInTheCall;
    } cases[] = {{"the box closed in the call", true}, {"the box closed after the call", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen.boxes.clear();
        if (!profile::isInited()) profile::init();
        page_manager::init();
        pages::init();
        luaKiv::create(nullptr);
        lua_State* L = luaKiv::getLuaState();
        ASSERT_NE(L, nullptr);
        sCloseInTheCall = c.closeInTheCall;
        lua_register(L, "failAtOnce", [](lua_State*) -> int {
            serverError(404);
            if (sCloseInTheCall) closeLastBox();
            sInitedInTheCall = profile::isInited();
            return 0;
        });
        test::LogCapture log;
        ASSERT_EQ(luaL_loadstring(L, "failAtOnce()"), 0);
        ASSERT_EQ(luaKiv::luaProtectedCall(L, 0, 0), 0);
        EXPECT_TRUE(sInitedInTheCall) << "the game side went under the call";
        ASSERT_EQ(gSeen.boxes.size(), 1u);
        EXPECT_TRUE(log.contains("The game side's stop asked during a script call"));
        EXPECT_EQ(log.contains("The game's restart asked during a script call"), c.closeInTheCall);
        if (!c.closeInTheCall) {
            EXPECT_FALSE(profile::isInited()); // stopped once the call returned
            closeLastBox();
        }
        EXPECT_TRUE(profile::isInited()); // restarted after the stop
        ASSERT_NE(page_manager::getPageNameToGo(), nullptr);
        EXPECT_STREQ(page_manager::getPageNameToGo(), "GUIPage");
        EXPECT_FALSE(root::isErrorMessageShown());
        luaKiv::destroy();
        EXPECT_EQ(luaKiv::getLuaState(), nullptr);
        // Nothing stays pending for later tests: a page without a creator is dropped.
        page_manager::setPageToGo("OtherPage", PageParams());
        page_manager::update(0.0f);
        pages::shutdown();
        page_manager::shutdown();
    }
}

TEST_F(RootEventsTest, UpdateMessageOpensTheAddressOrRestarts) {
    const struct {
        const char* info;
        bool opens;
    } cases[] = {{"https://update.example/get", true}, {"", false}};
    for (const auto& c : cases) {
        gSeen.boxes.clear();
        gSeen.opened.clear();
        if (!profile::isInited()) profile::init();
        serverError(505, 0, c.info);
        ASSERT_EQ(gSeen.boxes.size(), 1u) << c.info;
        EXPECT_FALSE(profile::isInited()) << c.info;
        closeLastBox();
        EXPECT_EQ(gSeen.opened, c.opens ? std::vector<std::string>{c.info} : std::vector<std::string>{});
        EXPECT_EQ(profile::isInited(), !c.opens) << "restarted only without an address: " << c.info;
        EXPECT_FALSE(root::isErrorMessageShown());
    }
}

TEST_F(RootEventsTest, SessionExpiredKeepsTheGameSideUntilTheRestart) {
    serverError(4300);
    ASSERT_EQ(gSeen.boxes.size(), 1u);
    EXPECT_TRUE(profile::isInited());
    closeLastBox();
    EXPECT_TRUE(profile::isInited());
}

TEST_F(RootEventsTest, ThreeRequestAttemptsReachTheFunnel) {
    GSProtocol::Response response(nullptr, nullptr, "https://gs/x", 7, nullptr);
    for (int i = 0; i < 5; ++i)
        event::send(EVENT_GS_REQUEST_RETRY, &response);
    root::onEvent(EVENT_GS_REQUEST_RETRY, nullptr); // no record: nothing
    EXPECT_EQ(gSeen.labels, std::vector<std::string>(3, "request_attempt_failed"));
}

TEST_F(RootEventsTest, SupportMail) {
    const struct {
        int kind;
        const char* text;
        const char* subject;
        const char* bodyStart;
    } cases[] = {
        {1, "lost gems", "Support request (ORLQ v4.0.1) - Didn't receive purchased item",
         "\n\n\n\nlost gems\n\nDescribe it\nThanks\n"},
        {2, nullptr, "Support request (ORLQ v4.0.1) - Lost my account", "\n\n\n\nDescribe it\nThanks\n"},
        {3, "", "Support request (ORLQ v4.0.1) - Game bug", "\n\n\n\nDescribe it\nThanks\n"},
        {4, "%s%n", "Support request (ORLQ v4.0.1) - Other", "\n\n\n\n%s%n\n\nDescribe it\nThanks\n"},
        {-1, nullptr, "Support request (ORLQ v4.0.1)", "\n\n\n\nDescribe it\nThanks\n"},
        {5, nullptr, "Support request (ORLQ v4.0.1)", "\n\n\n\nDescribe it\nThanks\n"},
    };
    for (const auto& c : cases) {
        gSeen.mails.clear();
        root::sendSupportEmail(c.kind, c.text);
        ASSERT_EQ(gSeen.mails.size(), 1u) << c.kind;
        EXPECT_EQ(gSeen.mails[0].address, root::getSupportAddress());
        EXPECT_EQ(gSeen.mails[0].subject, c.subject) << c.kind;
        EXPECT_EQ(gSeen.mails[0].body.rfind(c.bodyStart, 0), 0u) << gSeen.mails[0].body;
        EXPECT_NE(gSeen.mails[0].body.find("System info: Pixel, Linux(v6.1)(win32)"), std::string::npos)
            << gSeen.mails[0].body;
    }
    EXPECT_TRUE(gSeen.boxes.empty());
}

TEST_F(RootEventsTest, ReportMailAndNoMailFallback) {
    root::sendCorporationReportEmail("c-17", "Red &desc", "spam %s");
    ASSERT_EQ(gSeen.mails.size(), 1u);
    EXPECT_EQ(gSeen.mails[0].subject, "Report");
    EXPECT_EQ(gSeen.mails[0].body, "\n\n\n\nCorporation\nuid c-17\nname Red &desc\nwhy spam %s");
    EXPECT_TRUE(gSeen.boxes.empty());

    gSeen.mailWorks = false;
    root::sendSupportEmail(3, "x");
    ASSERT_EQ(gSeen.boxes.size(), 1u);
    EXPECT_EQ(gSeen.boxes[0].title, "");
    EXPECT_EQ(gSeen.boxes[0].text, std::string("Write to ") + root::getSupportAddress() + " %s");
    EXPECT_EQ(gSeen.boxes[0].onClose, nullptr);
}

// The script functions of the root hand their texts on; nil reads as an empty text.
TEST_F(RootEventsTest, ScriptFunctions) {
    luaKiv::create(nullptr);
    lua_State* L = luaKiv::getLuaState();
    ASSERT_NE(L, nullptr);
    std::vector<std::vector<std::string>> tracked;
    const char* code = "root_logFirebaseEvent('start_game', 'b', 'c', 'd')\n"
                       "root_logFirebaseEvent('start_game', nil, 'x')\n"
                       "sendCorporationReportEmail('u1', 'n1', 'd1')\n"
                       "sendSupportEmail(4, nil)\n"
                       "assert(root_isSoundSystemValid() == false)\n";
    ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1);
    EXPECT_EQ(gSeen.labels, (std::vector<std::string>{"c", "x"}));
    EXPECT_EQ(gSeen.values, (std::vector<std::string>{"d", ""}));
    ASSERT_EQ(gSeen.mails.size(), 2u);
    EXPECT_NE(gSeen.mails[0].body.find("uid u1"), std::string::npos);
    EXPECT_EQ(gSeen.mails[1].subject, "Support request (ORLQ v4.0.1) - Other");
    luaKiv::destroy();
}

// A batch of star-base actions the server refuses reaches the player as the network-error message.
TEST_F(RootEventsTest, RefusedActionBatchReachesThePlayer) {
    server().setHandler("/proto_gs_api/star_base/owner/apply_actions", [](const test::GameRequest&) {
        return test::GameAnswer::refused(4200, "Error", "another device");
    });
    gameAPI::protocol::init(profile::modeOwn, false, "proto_gs_api/star_base/owner/apply_actions", 1000, 1);
    ASSERT_TRUE(gameAPI::protocol::addAction("resource_collect", nullptr, 0, 0, false, false, true));
    gameAPI::protocol::sendActions(false);
    ASSERT_TRUE(pumpUntil([] { return !gSeen.boxes.empty(); }));
    EXPECT_EQ(gSeen.boxes[0].title, "Device");
    EXPECT_EQ(gSeen.boxes[0].text, "Online elsewhere");
    closeLastBox();
    EXPECT_TRUE(profile::isInited());
}

// The build-info line waits for the end of the initial loading, so the loading screen stays clean.
// That end also starts the game: the HUD page is asked for, once.
TEST_F(RootEventsTest, HomeInfoAndTheHudPageAfterTheInitialLoading) {
    page_manager::init();
    pages::init();
    test::LogCapture log;
    event::send(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    EXPECT_FALSE(log.contains("Link to admin panel is"));
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr);
    EXPECT_EQ(log.countOf("Link to admin panel is"), 1u);
    ASSERT_NE(page_manager::getPageNameToGo(), nullptr);
    EXPECT_STREQ(page_manager::getPageNameToGo(), "GUIPage");
    EXPECT_STREQ(PageDesc::fromParams(*page_manager::getPendingPageParams()).scriptPath,
                 "scripts/ui/HUD.lua");
    event::send(EVENT_ACCOUNT_ID_CHANGED, nullptr); // same account and server: built, not logged
    EXPECT_EQ(log.countOf("Link to admin panel is"), 1u);

    PageDesc other;
    PageDesc::setText(other.scriptPath, "scripts/ui/Other.lua");
    page_manager::setPageToGo("OtherPage", other.toParams());
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr); // once only
    EXPECT_STREQ(page_manager::getPageNameToGo(), "OtherPage");
    page_manager::update(0.0f); // a page without a creator is dropped
    pages::shutdown();
    page_manager::shutdown();
}

// A host's mini game that ends runs the second stage as the end of the initial loading does.
TEST_F(RootEventsTest, TheEndOfAHostsMiniGameStartsTheGame) {
    page_manager::init();
    pages::init();
    test::LogCapture log;
    root::_onWebMiniGameFinished();
    EXPECT_TRUE(log.contains("Web mini game finished, call to root initial loading complete...\n"));
    EXPECT_EQ(log.countOf("Link to admin panel is"), 1u);
    ASSERT_NE(page_manager::getPageNameToGo(), nullptr);
    EXPECT_STREQ(page_manager::getPageNameToGo(), "GUIPage");
    page_manager::update(0.0f);
    pages::shutdown();
    page_manager::shutdown();
}

} // namespace
} // namespace root_events_test
