#include "native/common/account_new.h"

#include "native/common/game_center.h"
#include "proto/gs_protocol.pb.h"
#include "tests/native/common/account_harness.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace account_new_services_test {

namespace {

using account_new::ssConnected;
using account_new::ssConnecting;
using account_new::ssDisconnected;
using account_test::events;
using account_test::files;
using account_test::game;
using content_test::Doc;
using Params = std::vector<std::pair<std::string, std::string>>;

const char* accountIdSource() {
    return account_new::getAccountId().c_str();
}

// States of every service at each EVENT_ACCOUNT_SERVICE_STATE_CHANGED, in order.
std::vector<std::pair<int, int>> gStateChanges;
void onStateChanged(uint8_t, void* data) {
    const int service = int(reinterpret_cast<intptr_t>(data));
    gStateChanges.emplace_back(service, account_new::getServiceState(service));
}

std::string resultAnswer(const char* result, const char* existsId = nullptr) {
    Doc doc;
    doc.elem().addString("result", result);
    if (existsId) doc.elem().addString("exists_account_id", existsId);
    return doc.bytes();
}

// The account service started as a new local account, with no request of its own left.
class ServiceSignInTest : public account_test::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        GSProtocol::InfoSources sources;
        sources.accountId = &accountIdSource;
        sources.controlParam = &account_new::getControlParam;
        GSProtocol::setInfoSources(sources);
        ASSERT_TRUE(account_new::setDefineServiceURL(files().url("/files/").c_str()));
        fake->uuid = "acc-local";
        game_center::init();
        account_new::init();
        account_new::authenticate();
        ASSERT_TRUE(pumpUntil([] { return !events().of(EVENT_ACCOUNT_AUTHENTICATED).empty(); }));
        ASSERT_EQ(game().requestCount(), 0u);
        gStateChanges.clear();
        event::registerCallback(EVENT_ACCOUNT_SERVICE_STATE_CHANGED, &onStateChanged);
        game().setDefaultAnswer(test::GameAnswer::served(resultAnswer("success_connect")));
    }
    void TearDown() override {
        event::unregisterCallback(EVENT_ACCOUNT_SERVICE_STATE_CHANGED, &onStateChanged);
        account_new::_setAuthenticatedID("", false); // later suites start without an account
        account_new::shutdown();
        game_center::shutdown();
        ServicesFixture::TearDown();
    }
    std::vector<std::string> saved() const {
        return account_test::storedServices(root.read("documents/z"), account_new::kAccountFileKey);
    }
    int stateOf(int service) const { return account_new::getServiceState(service); }
    // Frames until the service's request has been answered.
    bool settle(int service) {
        return pumpUntil([service] {
            const int st = account_new::getServiceState(service);
            return st != ssConnecting && st != account_new::ssRequestingStatus &&
                   st != account_new::ssSigningIn && st != account_new::ssSigningOut;
        });
    }
};

TEST_F(ServiceSignInTest, PublisherConnectRequests) {
    struct Case {
        int service;
        int publisher;
        std::map<std::string, std::string> params;
        const char* path;
        Params args;
    };
    const Case cases[] = {
        {account_new::svKongregate,
         1,
         {{"is_guest", "false"}, {"user_id", "7"}, {"auth_token", "tk"}, {"user_name", "Nova"}},
         "/proto_gs_api/credentials/kongregate/connect",
         {{"user_id", "7"}, {"auth_token", "tk"}, {"display_name", "Nova"}, {"rewrite", "False"}}},
        {account_new::svArmorGames,
         3,
         {{"user_id", "a1"}},
         "/proto_gs_api/credentials/armorgames/connect",
         {{"user_id", "a1"}, {"rewrite", "False"}}},
        {account_new::svFacebook,
         2,
         {{"uid", "f1"}, {"token", "ft"}, {"email", "e@x"}},
         "/proto_gs_api/credentials/facebook/connect",
         {{"fid", "f1"}, {"token", "ft"}, {"email", "e@x"}, {"rewrite", "False"}}},
        {account_new::svVK,
         5,
         {{"viewer_id", "v1"}},
         "/proto_gs_api/credentials/vk/connect",
         {{"player_id", "v1"}, {"rewrite", "False"}}},
        {account_new::svRambler,
         6,
         {{"user_id", "r1"}, {"game_id", "g"}, {"slug", "s"}, {"timestamp", "9"}, {"sig", "sg"}},
         "/proto_gs_api/credentials/rambler/connect",
         {{"player_id", "r1"},
          {"game_id", "g"},
          {"slug", "s"},
          {"timestamp", "9"},
          {"sig", "sg"},
          {"rewrite", "False"}}},
        {account_new::svFotostrana,
         7,
         {{"viewerId", "fs1"}},
         "/proto_gs_api/credentials/fotostrana/connect",
         {{"player_id", "fs1"}, {"rewrite", "False"}}},
        {account_new::svRBKgames,
         8,
         {{"user_id", "rb1"}},
         "/proto_gs_api/credentials/rbkgames/connect",
         {{"player_id", "rb1"}, {"rewrite", "False"}}},
        {account_new::svForgamer,
         9,
         {{"user_id", "fg1"}},
         "/proto_gs_api/credentials/forgamer/connect",
         {{"player_id", "fg1"}, {"rewrite", "False"}}},
        {account_new::svMailru,
         10,
         {{"uid", "m1"}},
         "/proto_gs_api/credentials/mailru/connect",
         {{"player_id", "m1"}, {"rewrite", "False"}}},
        {account_new::svChrome,
         11,
         {{"player_id", "c1"}},
         "/proto_gs_api/credentials/webstore/connect",
         {{"player_id", "c1"}, {"rewrite", "False"}}},
        {account_new::svOk,
         15,
         {{"logged_user_id", "o1"}},
         "/proto_gs_api/credentials/ok/connect",
         {{"player_id", "o1"}, {"rewrite", "False"}}},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(account_new::getServiceName(c.service));
        fake->publisher = c.publisher;
        fake->params = c.params;
        ASSERT_TRUE(account_new::signInService(c.service));
        EXPECT_EQ(stateOf(c.service), ssConnecting);
        ASSERT_TRUE(pumpRequests(++seen));
        ASSERT_TRUE(settle(c.service));
        const test::GameRequest request = game().lastRequest();
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.params, c.args);
        EXPECT_TRUE(request.signatureValid);
        EXPECT_EQ(stateOf(c.service), ssConnected);
        EXPECT_EQ(saved(), std::vector<std::string>{account_new::getServiceName(c.service)});
        ASSERT_TRUE(account_new::signOutService(c.service));
        ASSERT_TRUE(settle(c.service)); // Facebook signs out through the platform's logout
        EXPECT_EQ(stateOf(c.service), ssDisconnected);
        EXPECT_TRUE(saved().empty());
    }
}

TEST_F(ServiceSignInTest, MissingParametersFailTheConnect) {
    struct Case {
        int service;
        int publisher;
        std::map<std::string, std::string> params;
        const char* log;
        bool changesState; // false: the state stays as it was
    };
    const Case cases[] = {
        {account_new::svKongregate,
         5,
         {{"is_guest", "false"}, {"user_id", "7"}, {"auth_token", "t"}},
         "Fail to connect Kongregate publisher, because web publisher is not kongregate!",
         false},
        {account_new::svKongregate,
         1,
         {{"is_guest", "true"}, {"user_id", "7"}, {"auth_token", "t"}},
         "Fail to connect Kongregate publisher, because user is Guest!",
         false},
        {account_new::svKongregate,
         1,
         {{"user_id", "7"}, {"auth_token", "t"}},
         "Fail to connect Kongregate publisher, because user is Guest!",
         false},
        {account_new::svKongregate,
         1,
         {{"is_guest", "false"}, {"user_id", "7"}},
         "Fail to connect Kongregate publisher, because user_id or auth_token are invalid!",
         false},
        {account_new::svArmorGames,
         1,
         {{"user_id", "a"}},
         "Fail to connect Armor Games publisher, because web publisher is not Armor Games!",
         false},
        {account_new::svArmorGames,
         3,
         {},
         "Fail to connect Armor Games publisher, because user_id is invalid!",
         false},
        {account_new::svFacebook,
         2,
         {{"token", "t"}},
         "Fail to connect Facebook service, because fbId is empty!",
         true},
        {account_new::svVK, 5, {}, "Fail to connect VK service, because player ID is empty!", true},
        {account_new::svVK,
         15,
         {{"viewer_id", "v1"}},
         "Fail to connect VK service, because player ID is empty!",
         true},
        {account_new::svRambler,
         6,
         {{"user_id", "r"}, {"game_id", "g"}, {"slug", "s"}, {"timestamp", "1"}},
         "Fail to connect RAMBLER service, because params is invalid!",
         true},
        {account_new::svFotostrana, 7, {}, "Fail to connect FS service, because player ID is empty!", true},
        {account_new::svRBKgames, 8, {}, "Fail to connect RBKgames service, because user ID is empty!", true},
        {account_new::svForgamer,
         8,
         {{"user_id", "u"}},
         "Fail to connect Forgamer service, because user ID is empty!",
         true},
        {account_new::svMailru, 10, {}, "Fail to connect Mailru service, because player ID is empty!", true},
        {account_new::svOk, 15, {}, "Fail to connect OK service, because player ID is empty!", true},
        {account_new::svIdnet, 16, {}, "_connectIdnet", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        fake->publisher = c.publisher;
        fake->params = c.params;
        account_new::_setServiceState(c.service, account_new::ssStatusReceived);
        test::LogCapture log;
        EXPECT_FALSE(account_new::connectService(c.service));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_EQ(stateOf(c.service), c.changesState ? ssDisconnected : account_new::ssStatusReceived);
    }
    EXPECT_EQ(game().requestCount(), 0u);
}

TEST_F(ServiceSignInTest, ConnectAnswerOutcomes) {
    struct Case {
        test::GameAnswer answer;
        int state;
        const char* accountId;
        bool otherKept; // the other connected service survives
    };
    const Case cases[] = {
        {test::GameAnswer::served(resultAnswer("success_connect")), ssConnected, "acc-local", true},
        {test::GameAnswer::served(resultAnswer("success_rewrite")), ssConnected, "acc-local", true},
        {test::GameAnswer::served(resultAnswer("already_connect")), ssConnected, "acc-local", true},
        {test::GameAnswer::served(resultAnswer("new_empty_reference")), ssConnected, "", false},
        {test::GameAnswer::served(resultAnswer("reference_already_exists", "acc-x")), ssConnected, "acc-x",
         false},
        {test::GameAnswer::served(resultAnswer("reference_already_exists")), ssDisconnected, "acc-local",
         true},
        {test::GameAnswer::served(resultAnswer("reference_already_exists", std::string(80, 'x').c_str())),
         ssDisconnected, "acc-local", true},
        {test::GameAnswer::served(resultAnswer("something_else")), ssDisconnected, "acc-local", true},
        {test::GameAnswer::refused(42, "NOPE", "no"), ssDisconnected, "acc-local", true},
    };
    fake->publisher = 5;
    fake->params = {{"viewer_id", "v1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accountId);
        account_new::_setAuthenticatedID("acc-local", true);
        account_new::_setServiceState(account_new::svSteam, ssConnected);
        game().queueAnswer(c.answer);
        test::LogCapture log;
        ASSERT_TRUE(account_new::connectService(account_new::svVK));
        ASSERT_TRUE(settle(account_new::svVK));
        EXPECT_EQ(stateOf(account_new::svVK), c.state);
        EXPECT_STREQ(account_new::getAccountId().c_str(), c.accountId);
        EXPECT_EQ(stateOf(account_new::svSteam), c.otherKept ? ssConnected : ssDisconnected);
        // Every end of a connect request is saved.
        std::vector<std::string> expected;
        if (c.otherKept) expected.push_back("Steam");
        if (c.state == ssConnected) expected.push_back("VK");
        std::vector<std::string> got = saved();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(ServiceSignInTest, FailedConnectLogsTheServerError) {
    fake->publisher = 5;
    fake->params = {{"viewer_id", "v1"}};
    game().queueAnswer(test::GameAnswer::refused(42, "NOPE", "denied"));
    test::LogCapture log;
    ASSERT_TRUE(account_new::connectService(account_new::svVK));
    ASSERT_TRUE(settle(account_new::svVK));
    EXPECT_TRUE(log.contains(
        "Request for connect service 'VK' was failed and return error code '42' and msg 'denied'"));
}

TEST_F(ServiceSignInTest, ReconnectWhileInFlightCancelsTheFirstRequest) {
    fake->publisher = 5;
    fake->params = {{"viewer_id", "v1"}};
    game().setDefaultAnswer(test::GameAnswer::served(resultAnswer("success_connect")).after(200));
    ASSERT_TRUE(account_new::connectService(account_new::svVK));
    test::LogCapture log;
    ASSERT_TRUE(account_new::connectService(account_new::svVK));
    EXPECT_TRUE(log.contains("Request for connect service 'VK' was failed and return error code"));
    const std::vector<std::pair<int, int>> vk = {{account_new::svVK, ssConnecting},
                                                 {account_new::svVK, ssDisconnected},
                                                 {account_new::svVK, ssConnecting}};
    EXPECT_EQ(gStateChanges, vk);
    ASSERT_TRUE(settle(account_new::svVK));
    EXPECT_EQ(stateOf(account_new::svVK), ssConnected);
}

TEST_F(ServiceSignInTest, SignInStatesAndSignOutFromConnecting) {
    // Steam signs in through its connect operation, which does nothing.
    account_new::_setServiceState(account_new::svSteam, account_new::ssStatusReceived);
    EXPECT_FALSE(account_new::signInService(account_new::svSteam));
    EXPECT_EQ(stateOf(account_new::svSteam), account_new::ssStatusReceived);
    EXPECT_FALSE(account_new::signInService(account_new::svIdnet));

    fake->publisher = 5;
    fake->params = {{"viewer_id", "v1"}};
    game().setDefaultAnswer(test::GameAnswer::served(resultAnswer("success_connect")).after(200));
    ASSERT_TRUE(account_new::signInService(account_new::svVK));
    test::LogCapture log;
    EXPECT_FALSE(account_new::signInService(account_new::svVK));
    EXPECT_TRUE(log.contains("Fail to sign in service 'VK', request is in progress."));
    ASSERT_TRUE(account_new::signOutService(account_new::svVK));
    EXPECT_TRUE(log.contains("Signing out service 'VK' from invalid state: 'Connecting'."));
    EXPECT_EQ(stateOf(account_new::svVK), ssDisconnected);
    // The late answer finds the service disconnected and changes nothing.
    ASSERT_TRUE(pumpRequests(1));
    for (int i = 0; i < 10; ++i)
        vary::update(0.016f);
    EXPECT_EQ(stateOf(account_new::svVK), ssDisconnected);

    // A connected service signs in again with a new connect request.
    game().setDefaultAnswer(test::GameAnswer::served(resultAnswer("success_connect")));
    ASSERT_TRUE(account_new::signInService(account_new::svVK));
    ASSERT_TRUE(settle(account_new::svVK));
    ASSERT_EQ(stateOf(account_new::svVK), ssConnected);
    ASSERT_TRUE(account_new::signInService(account_new::svVK));
    EXPECT_EQ(stateOf(account_new::svVK), ssConnecting);
    ASSERT_TRUE(settle(account_new::svVK));

    test::AssertCapture asserts;
    EXPECT_FALSE(account_new::signInService(14));
    EXPECT_FALSE(account_new::signOutService(14));
    EXPECT_FALSE(account_new::connectService(-1));
    EXPECT_TRUE(asserts.has("Try to sign in unknown service!"));
    EXPECT_TRUE(asserts.has("Try to sign out unknown service!"));
}

TEST_F(ServiceSignInTest, ChangeAccountIdReconnectsWithRewrite) {
    fake->publisher = 5;
    fake->params = {{"viewer_id", "v1"}};
    account_new::_setServiceState(account_new::svVK, ssConnected);
    account_new::_setServiceState(account_new::svIdnet, ssConnected);
    account_new::_setServiceState(account_new::svGameCenter, ssConnected); // no player logged in
    account_new::changeAccountId("acc-moved");
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-moved");
    EXPECT_EQ(stateOf(account_new::svVK), ssConnecting);
    EXPECT_EQ(stateOf(account_new::svIdnet), ssDisconnected);
    EXPECT_EQ(stateOf(account_new::svGameCenter), ssDisconnected);
    ASSERT_TRUE(settle(account_new::svVK));
    ASSERT_EQ(game().requestCount(), 1u);
    EXPECT_EQ(game().lastRequest().param("rewrite"), "True");
    EXPECT_EQ(game().lastRequest().clientInfo.account().id(), "acc-moved");
    // Later connects carry "False" again.
    ASSERT_TRUE(account_new::connectService(account_new::svVK));
    ASSERT_TRUE(pumpRequests(2));
    EXPECT_EQ(game().lastRequest().param("rewrite"), "False");
}

// Ids from the server that do not fit the account id are refused: the account, its services and
// the file stay as they were.
TEST_F(ServiceSignInTest, AccountIdsTooLongAreRefused) {
    struct Case {
        const char* name;
        bool change; // changeAccountId, else setAccountId
        size_t length;
        bool taken;
    };
    const Case cases[] = {
        {"set, 63 characters", false, 63, true},
        {"set, 64 characters", false, 64, false},
        {"change, 64 characters", true, 64, false},
        {"change, 300 characters", true, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account_new::_setAuthenticatedID("acc-before", true);
        account_new::_setServiceState(account_new::svVK, ssConnected);
        ASSERT_TRUE(account_new::_save());
        const std::string file = root.read("documents/z");
        const std::string id(c.length, 'i');
        test::LogCapture log;
        if (c.change)
            account_new::changeAccountId(id.c_str());
        else
            account_new::setAccountId(id.c_str());
        EXPECT_EQ(account_new::getAccountId().c_str(), c.taken ? id : std::string("acc-before"));
        EXPECT_EQ(stateOf(account_new::svVK), c.taken ? ssDisconnected : ssConnected);
        EXPECT_EQ(log.contains("is too long (max len is 63), it's refused!"), !c.taken);
        if (!c.taken) {
            EXPECT_EQ(root.read("documents/z"), file);
        }
    }
    EXPECT_EQ(game().requestCount(), 0u);
}

TEST_F(ServiceSignInTest, FacebookLoginCheckAndConnect) {
    Doc login;
    login.elem().addString("id", "fb-9");
    login.elem().addString("email", "fb@example.org");
    login.elem().addString("token", "fb-token");
    fake->facebookLoginData = login.bytes();
    Doc status;
    status.elem().addString("status", "exists");
    status.elem().addBool("can_auto_connect", true);
    status.elem().addString("id", "fb-9");
    status.elem().addString("token", "fb-token");
    game().queueAnswer(test::GameAnswer::served(status.bytes()));

    ASSERT_TRUE(account_new::signInService(account_new::svFacebook));
    EXPECT_EQ(stateOf(account_new::svFacebook), account_new::ssSigningIn);
    ASSERT_TRUE(settle(account_new::svFacebook));
    EXPECT_EQ(game().lastRequest().path, "/proto_gs_api/credentials/facebook/check");
    EXPECT_EQ(game().lastRequest().params, (Params{{"player_id", "fb-9"}}));
    EXPECT_EQ(stateOf(account_new::svFacebook), account_new::ssStatusReceived);
    plist::Elem info = account_new::getServiceStatusInfo(account_new::svFacebook);
    EXPECT_STREQ(info.getElement("status").getString(""), "exists");
    EXPECT_FALSE(info.getElement("email").isValid()); // replaced whole by the answer
    EXPECT_TRUE(saved().empty());                     // a status answer is not saved

    ASSERT_TRUE(account_new::connectService(account_new::svFacebook));
    ASSERT_TRUE(settle(account_new::svFacebook));
    EXPECT_EQ(game().lastRequest().params,
              (Params{{"fid", "fb-9"}, {"token", "fb-token"}, {"email", ""}, {"rewrite", "False"}}));
    EXPECT_EQ(stateOf(account_new::svFacebook), ssConnected);

    // Sign-out goes through the platform's logout.
    ASSERT_TRUE(account_new::signOutService(account_new::svFacebook));
    EXPECT_EQ(stateOf(account_new::svFacebook), account_new::ssSigningOut);
    ASSERT_TRUE(settle(account_new::svFacebook));
    EXPECT_EQ(stateOf(account_new::svFacebook), ssDisconnected);
    EXPECT_FALSE(account_new::getServiceStatusInfo(account_new::svFacebook).isValid());
    EXPECT_TRUE(saved().empty());
}

TEST_F(ServiceSignInTest, FacebookFailuresEndDisconnected) {
    struct Case {
        const char* name;
        bool available;
        bool success;
        std::string data;
        const char* log;
        int logoutsWithoutCallback;
    };
    const Case cases[] = {
        {"no platform", false, true, "", nullptr, 0},
        {"login refused", true, false, "", nullptr, 1},
        {"not a plist", true, true, "garbage garbage",
         "Fail to request Facebook service status, has no response!", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->facebookAvailable = c.available;
        fake->facebookLoginSuccess = c.success;
        fake->facebookLoginData = c.data;
        fake->facebookLogoutsWithoutCallback = 0;
        test::LogCapture log;
        EXPECT_EQ(account_new::signInService(account_new::svFacebook), c.available);
        ASSERT_TRUE(settle(account_new::svFacebook));
        EXPECT_EQ(stateOf(account_new::svFacebook), ssDisconnected);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log));
        }
        EXPECT_EQ(fake->facebookLogoutsWithoutCallback, c.logoutsWithoutCallback);
    }
    EXPECT_EQ(game().requestCount(), 0u);
}

TEST_F(ServiceSignInTest, FailedStatusKeepsTheOldInfo) {
    Doc login;
    login.elem().addString("id", "fb-1");
    fake->facebookLoginData = login.bytes();
    Doc status;
    status.elem().addString("status", "not_exists");
    game().queueAnswer(test::GameAnswer::served(status.bytes()));
    ASSERT_TRUE(account_new::signInService(account_new::svFacebook));
    ASSERT_TRUE(settle(account_new::svFacebook));
    ASSERT_EQ(stateOf(account_new::svFacebook), account_new::ssStatusReceived);

    // A second login whose check fails: the login data replaced the answer, and the failure
    // leaves that kept.
    game().queueAnswer(test::GameAnswer::refused(7, "DOWN", "later"));
    test::LogCapture log;
    ASSERT_TRUE(account_new::signInService(account_new::svFacebook));
    ASSERT_TRUE(settle(account_new::svFacebook));
    EXPECT_EQ(stateOf(account_new::svFacebook), ssDisconnected);
    EXPECT_TRUE(log.contains(
        "Request status for service 'Facebook' was failed and return error code '7' and msg 'later'"));
    EXPECT_STREQ(account_new::getServiceStatusInfo(account_new::svFacebook).getElement("id").getString(""),
                 "fb-1");
}

TEST_F(ServiceSignInTest, GameCenterSignInRequestsItsStatus) {
    test::LogCapture log;
    EXPECT_FALSE(account_new::signInService(account_new::svGameCenter));
    EXPECT_TRUE(log.contains("Fail to connect Game Center, it's not supported"));

    game_center::shutdown();
    fake->gameCenterSupported = true;
    fake->playerId = "gc-1";
    fake->playerName = "Nova";
    game_center::init();
    Doc status;
    status.elem().addString("status", "exists");
    game().queueAnswer(test::GameAnswer::served(status.bytes()));
    ASSERT_TRUE(account_new::signInService(account_new::svGameCenter));
    EXPECT_EQ(stateOf(account_new::svGameCenter), account_new::ssSigningIn);
    ASSERT_TRUE(settle(account_new::svGameCenter));
    EXPECT_EQ(game().lastRequest().path, "/proto_gs_api/credentials/gamecenter/check");
    EXPECT_EQ(game().lastRequest().params, (Params{{"player_id", "gc-1"}}));
    EXPECT_EQ(stateOf(account_new::svGameCenter), account_new::ssStatusReceived);

    ASSERT_TRUE(account_new::connectService(account_new::svGameCenter));
    ASSERT_TRUE(settle(account_new::svGameCenter));
    const test::GameRequest request = game().lastRequest();
    EXPECT_EQ(request.path, "/proto_gs_api/credentials/gamecenter/connect");
    EXPECT_EQ(request.param("display_name"), std::string("N\0o\0v\0a\0", 8)); // UTF-16LE
    EXPECT_EQ(stateOf(account_new::svGameCenter), ssConnected);

    // Logging out of Game Center settles the state through its status change.
    ASSERT_TRUE(account_new::signOutService(account_new::svGameCenter));
    EXPECT_EQ(stateOf(account_new::svGameCenter), account_new::ssSigningOut);
    ASSERT_TRUE(settle(account_new::svGameCenter));
    EXPECT_EQ(stateOf(account_new::svGameCenter), ssDisconnected);
}

TEST_F(ServiceSignInTest, PublisherAuthenticationArguments) {
    struct Case {
        int publisher;
        std::map<std::string, std::string> params;
        const char* path; // null: unchanged
        Params args;
        const char* log;
    };
    const Case cases[] = {
        {1,
         {{"is_guest", "false"}, {"user_id", "k1"}},
         "proto_gs_api/credentials/kongregate/authenticate",
         {{"user_id", "k1"}},
         nullptr},
        {1, {{"is_guest", "true"}, {"user_id", "k1"}}, nullptr, {}, "Kongregate publisher is in guest mode!"},
        {2, {{"uid", "f1"}}, "proto_gs_api/credentials/facebook/authenticate", {{"uid", "f1"}}, nullptr},
        {2, {}, nullptr, {}, "Facebook publisher uid is invalid!"},
        {3,
         {{"user_id", "a1"}},
         "proto_gs_api/credentials/armorgames/authenticate",
         {{"user_id", "a1"}},
         nullptr},
        {5,
         {{"viewer_id", "v1"}, {"auth_key", "ak"}},
         "proto_gs_api/credentials/vk/authenticate",
         {{"player_id", "v1"}, {"auth_key", "ak"}},
         nullptr},
        {5, {{"viewer_id", "v1"}}, nullptr, {}, "VK publisher viewer_id is invalid!"},
        {6,
         {{"user_id", "r"}, {"game_id", "g"}, {"slug", "s"}, {"timestamp", "1"}, {"sig", "topsecret"}},
         "proto_gs_api/credentials/rambler/authenticate",
         {{"user_id", "r"}, {"game_id", "g"}, {"slug", "s"}, {"timestamp", "1"}, {"sig", "topsecret"}},
         "AUTHENTICATE RAMBLER publisher with parmas: 'r', 'g', 's', '1', '***'."},
        {7,
         {{"viewerId", "fs"}, {"authKey", "k"}},
         "proto_gs_api/credentials/fotostrana/authenticate",
         {{"player_id", "fs"}, {"auth_key", "k"}},
         nullptr},
        {8,
         {{"session_key", "sk"}},
         "proto_gs_api/credentials/rbkgames/authenticate",
         {{"session_key", "sk"}},
         nullptr},
        {9, {}, nullptr, {}, "Forgamer publisher, session_key() is invalid!"},
        {10,
         {{"uid", "m"}, {"hash", "h"}},
         "proto_gs_api/credentials/mailru/authenticate",
         {{"player_id", "m"}, {"hash", "h"}},
         nullptr},
        {11,
         {{"player_id", "c"}},
         "proto_gs_api/credentials/webstore/authenticate",
         {{"player_id", "c"}},
         nullptr},
        {15,
         {{"session_key", "topsecret"}, {"logged_user_id", "u"}},
         "proto_gs_api/credentials/ok/authenticate",
         {{"session_key", "topsecret"}, {"logged_user_id", "u"}, {"auth_sig", ""}},
         nullptr},
        {15,
         {{"session_key", "topsecret"}, {"auth_sig", "topsecret"}},
         nullptr,
         {},
         "Odnoklassniki publisher, session_key = '***' or logged_user_id = '' or auth_sig = '***' is "
         "invalid!"},
        {14, {{"uid", "y"}}, nullptr, {}, nullptr},
        {16, {}, nullptr, {}, "WebPublisher not detected!"},
        {12, {}, nullptr, {}, "WebPublisher not detected!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.publisher);
        fake->publisher = c.publisher;
        fake->params = c.params;
        account_new::PathString path{"unchanged"};
        gs_protocol::KeyValues args;
        test::LogCapture log;
        account_new::_checkWebPublishersWhileAuthenticate(path, args);
        EXPECT_STREQ(path.c_str(), c.path ? c.path : "unchanged");
        Params got;
        for (const gs_protocol::KeyValue& kv : args.values())
            got.emplace_back(kv.key(), kv.value());
        EXPECT_EQ(got, c.args);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
        EXPECT_FALSE(log.contains("topsecret"));
    }
}

TEST_F(ServiceSignInTest, IdnetResultsAreOnlyLogged) {
    account_new::_setServiceState(account_new::svIdnet, ssConnected);
    test::LogCapture log;
    account_new::_onIdnetSigned(true);
    EXPECT_EQ(events().of(EVENT_IDNET_LOGGED_IN_STATUS).size(), 1u);
    EXPECT_TRUE(log.contains("event EVENT_IDNET_LOGGED_IN_STATUS"));
    EXPECT_TRUE(log.contains("_onIdnetLoggedIn"));
    EXPECT_EQ(stateOf(account_new::svIdnet), ssConnected);
    account_new::_onIdnetSigned(false);
    EXPECT_EQ(stateOf(account_new::svIdnet), ssDisconnected);
    EXPECT_TRUE(saved().empty());
}

} // namespace

} // namespace account_new_services_test
