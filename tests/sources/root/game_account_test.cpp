/*
 * Runs the game_account module against fake account services and checks what it asks of them. Each
 * test puts a status answer and a service state into gAccounts, then sends an event. The module
 * reads both back through kFakes, and its requests are logged as text in gAccounts.calls. The
 * tests compare that log and the module's own queries straight after each send, so they rely on
 * events being handled before send returns.
 */
#include "sources/root/game_account.h"
#include "native/common/account_new.h"
#include "native/core/event.h"
#include "native/core/plist/element.h"
#include "native/core/plist/plist.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game_account_test {
namespace {

// The account services as the module sees them, and what it asked of them.
struct Accounts {
    int states[account_new::numServices] = {};
    // Owned here: statusReceived releases the old element before making a new one, and TearDown
    // releases the last. The fake hands it out for whichever service is asked about.
    plist::Element* status = nullptr; // of every service
    std::vector<std::string> calls;   // "connect 1", "signIn 0", "signOut 12", "migrate acc-9"
    bool existEarlier = false;
};
Accounts gAccounts;

// A function-local static is built on first use and lives until the program ends, so the c_str()
// pointer handed out by kFakes stays valid.
const account_new::AccountId& ownId() {
    static const account_new::AccountId id("acc-own");
    return id;
}

// Entries are matched by position, so their order must follow the members of AccountCalls. The
// lambdas capture nothing and reach the test's data through the global gAccounts. The connect,
// signIn and signOut fakes report success but leave the service's state unchanged.
const game_account::AccountCalls kFakes = {
    [](int service) { return gAccounts.states[service]; },
    [](int) { return plist::Elem(gAccounts.status); },
    [](int service) {
        gAccounts.calls.push_back("connect " + std::to_string(service));
        return true;
    },
    [](int service) {
        gAccounts.calls.push_back("signIn " + std::to_string(service));
        return true;
    },
    [](int service) {
        gAccounts.calls.push_back("signOut " + std::to_string(service));
        return true;
    },
    [] { return ownId().c_str(); },
    [] { return gAccounts.existEarlier; },
    [](const char* id) { gAccounts.calls.push_back(std::string("migrate ") + id); },
};

class GameAccountTest : public testing::Test {
protected:
    void SetUp() override {
        plist::init();
        event::_reset();
        event::init();
        // This overwrites the status pointer without releasing it, which is fine only because
        // TearDown has already released it and set it to null.
        gAccounts = Accounts();
        // Installed before init, so that anything the module asks while starting already reaches
        // the fakes.
        game_account::setAccountCalls(&kFakes);
        game_account::init();
    }
    void TearDown() override {
        // The module shuts down while the fakes and the status element still exist; only then are
        // they taken away.
        game_account::shutdown();
        game_account::setAccountCalls(nullptr);
        plist::Element::release(gAccounts.status);
        gAccounts.status = nullptr;
        event::_reset();
    }
    // The server's status answer for the service, then its state change.
    static void statusReceived(int service, const std::string& status, const char* accountId, int rank,
                               const char* name, bool autoConnect = false) {
        plist::Element::release(gAccounts.status);
        gAccounts.status = plist::Element::create(plist::tDict, nullptr, nullptr);
        plist::Elem info(gAccounts.status);
        info.addString("status", status.c_str());
        // Two shapes of answer: "not_exists" carries a new account id and the auto-connect flag,
        // and ignores name and rank. Any other text, even an unknown one such as "maybe", carries
        // an account id and a profile, and ignores autoConnect.
        if (status == "not_exists") {
            info.addString("new_account_id", accountId);
            info.addBool("can_auto_connect", autoConnect);
        } else {
            info.addString("account_id", accountId);
            plist::Elem profile = info.addDict("profile_info");
            profile.addString("name", name);
            profile.addInt("rank", rank);
        }
        // Set before the event is sent, because the event carries only the service number and the
        // handler has to look up the rest.
        gAccounts.states[service] = account_new::ssStatusReceived;
        // The number itself is packed into the pointer, so nothing may dereference it; service 0
        // arrives as a null pointer.
        event::send(EVENT_ACCOUNT_SERVICE_STATE_CHANGED, reinterpret_cast<void*>(intptr_t(service)));
    }
};

TEST_F(GameAccountTest, StatusAnswers) {
    using namespace account_new;
    const struct Case {
        const char* name;
        int service;
        const char* status;
        const char* accountId;
        int rank;
        // Sent as the profile name, and expected back from the module when the base awaits. A free
        // account sends no name, so its row expects an empty one.
        const char* baseName;
        bool autoConnect;
        std::vector<std::string> calls;
        bool awaiting;
        // True only while a free account awaits the player's choice; once it connects by itself
        // this is false again.
        bool newEmpty;
        bool reported; // an engine report was raised
    } cases[] = {
        {"own account connects",
         svGameCenter,
         "exists",
         "acc-own",
         3,
         "Me",
         false,
         {"connect 0"},
         false,
         false,
         false},
        {"free account offers a new base",
         svFacebook,
         "not_exists",
         "acc-new",
         0,
         "",
         false,
         {},
         true,
         true,
         false},
        {"free account connects by itself",
         svFacebook,
         "not_exists",
         "acc-new",
         0,
         "",
         true,
         {"connect 1"},
         false,
         false,
         false},
        {"other base awaits", svIdnet, "exists", "acc-9", 7, "Zed", false, {}, true, false, false},
        {"other base without rank refused",
         svFacebook,
         "exists",
         "acc-9",
         0,
         "Zed",
         false,
         {"signOut 1"},
         false,
         false,
         true},
        {"other base without name refused",
         svGameCenter,
         "exists",
         "acc-9",
         4,
         "",
         false,
         {"signOut 0"},
         false,
         false,
         true},
        {"unknown status refused",
         svFacebook,
         "maybe",
         "acc-9",
         4,
         "Zed",
         false,
         {"signOut 1"},
         false,
         false,
         true},
        {"other services are not ours",
         svKongregate,
         "not_exists",
         "acc-new",
         0,
         "",
         false,
         {},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        // The rows share one fixture. Without a restart, the base left awaiting by "free account
        // offers a new base" would still be set when the next row begins.
        game_account::shutdown();
        game_account::init(); // clears the base info
        gAccounts.calls.clear();
        test::AssertCapture asserts;
        statusReceived(c.service, c.status, c.accountId, c.rank, c.baseName, c.autoConnect);
        EXPECT_EQ(gAccounts.calls, c.calls) << c.name;
        EXPECT_EQ(game_account::hasServiceAwaiting(), c.awaiting) << c.name;
        EXPECT_EQ(game_account::isServiceConnectedBaseNewEmpty(), c.newEmpty) << c.name;
        EXPECT_EQ(asserts.count() > 0, c.reported) << c.name;
        for (const test::RaisedAssert& raised : asserts.raised())
            EXPECT_FALSE(raised.fatal) << c.name;
        // For the refused rows the name and rank are only input, so they are not expected back.
        if (c.awaiting) {
            EXPECT_STREQ(game_account::getServiceConnectedBaseName(), c.baseName) << c.name;
            EXPECT_EQ(game_account::getServiceConnectedBaseRank(), c.rank) << c.name;
        }
    }
}

// The player changes to the awaiting base: the migration starts, Game Center counts as connected,
// and when the new game listens to input the service signs in and nothing awaits any more.
TEST_F(GameAccountTest, ChangeToTheAwaitingBase) {
    statusReceived(account_new::svGameCenter, "exists", "acc-9", 7, "Zed");
    ASSERT_TRUE(game_account::hasServiceAwaiting());
    EXPECT_FALSE(game_account::isGameCenterConnected());
    ASSERT_TRUE(game_account::changeBase());
    // Changing the base only starts the migration; the sign-in is held until the game listens to
    // input.
    EXPECT_EQ(gAccounts.calls, std::vector<std::string>{"migrate acc-9"});
    EXPECT_TRUE(game_account::isGameCenterConnected());
    event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
    EXPECT_EQ(gAccounts.calls, (std::vector<std::string>{"migrate acc-9", "signIn 0"}));
    EXPECT_FALSE(game_account::hasServiceAwaiting());
    // The fake sign-in leaves the service at ssStatusReceived, so the earlier true came from the
    // pending change, not from the service's state.
    EXPECT_FALSE(game_account::isGameCenterConnected());
    event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr); // once only
    EXPECT_EQ(gAccounts.calls.size(), 2u);
}

// A second answer replaces the awaiting base, and cancelling then signs out only the replacement's
// service: 12 for svIdnet, with no "signOut 1" for the Facebook base it displaced.
TEST_F(GameAccountTest, CancelAndReplace) {
    statusReceived(account_new::svFacebook, "exists", "acc-1", 2, "First");
    // Starts after the first answer, so the message can only come from the second.
    test::LogCapture log;
    statusReceived(account_new::svIdnet, "exists", "acc-2", 9, "Second");
    EXPECT_TRUE(log.contains("Setuping base info, but it already exists!"));
    EXPECT_STREQ(game_account::getServiceConnectedBaseName(), "Second");
    ASSERT_TRUE(game_account::cancelServiceAwaiting());
    EXPECT_EQ(gAccounts.calls, std::vector<std::string>{"signOut 12"});
    EXPECT_FALSE(game_account::hasServiceAwaiting());
    // EXPECT_STREQ tells null from empty, so the name must be an empty string once nothing awaits.
    EXPECT_STREQ(game_account::getServiceConnectedBaseName(), "");
}

// Scripts may ask with nothing awaiting: a refusal, never a fatal assertion.
TEST_F(GameAccountTest, NothingAwaitingRefuses) {
    test::AssertCapture asserts;
    EXPECT_FALSE(game_account::cancelServiceAwaiting());
    EXPECT_FALSE(game_account::changeBase());
    EXPECT_TRUE(gAccounts.calls.empty());
    // No report at all, unlike the refused answers in StatusAnswers, which raise a non-fatal one.
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_FALSE(game_account::isGameCenterConnected());
}

TEST_F(GameAccountTest, GameCenterLoginStatusAndAutoLogin) {
    event::send(game_account::kEventGameCenterLogin, reinterpret_cast<void*>(intptr_t(1)));
    // Logged in but no own star base: the rank rule holds the sign-in back and it stays pending.
    EXPECT_FALSE(game_account::checkGameCenterAutoLogin());
    event::send(game_account::kEventGameCenterLogin, reinterpret_cast<void*>(intptr_t(2)));
    EXPECT_FALSE(game_account::checkGameCenterAutoLogin()); // not logged in: pending consumed
    event::send(game_account::kEventGameCenterLogin, reinterpret_cast<void*>(intptr_t(1)));
    EXPECT_FALSE(game_account::checkGameCenterAutoLogin());
    // No check along the way led to a connect or a sign-in.
    EXPECT_TRUE(gAccounts.calls.empty());
}

} // namespace
} // namespace game_account_test
