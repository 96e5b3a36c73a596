#include "sources/gameapi/services/account_migration.h"

#include "native/common/account_new.h"
#include "tests/sources/gameapi/services/service_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace account_migration_test {

namespace migration = gameAPI::accMigration;
constexpr const char* kKeyPath = "/proto_gs_api/credentials/init/generate_account_token";
constexpr const char* kCheckPath = "/proto_gs_api/credentials/init/find_account_by_token";

class AccountMigrationTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        migration::init();
    }
    void TearDown() override {
        migration::setGameRestarter(nullptr);
        migration::shutdown();
        ServiceFixture::TearDown();
    }
    void answer(const char* path, test::GameAnswer answer) {
        gameServer().setHandler(path, [answer](const test::GameRequest&) { return answer; });
    }
    static test::GameAnswer dict(const std::function<void(plist::Elem)>& fill) {
        return test::GameAnswer::served(test::plistBytes(fill));
    }
};

TEST_F(AccountMigrationTest, ObtainedKeyReachesTheScriptsWhole) {
    EXPECT_FALSE(migration::obtainKey()); // no base
    ASSERT_TRUE(run("assert(accMigration_obtainKey() == false)")) << mLastError;
    EXPECT_TRUE(requestsTo(kKeyPath).empty());
    ownBase();
    const std::string token = "TOKEN-0123456789-ABCDEF"; // longer than 15 characters
    const struct {
        test::GameAnswer answer;
        std::string callback;
    } cases[] = {
        {dict([&](plist::Elem d) {
             d.addString("token", token.c_str());
             d.addInt("ttl", 300);
         }),
         "onSecretKeyObtained " + token + " 300"},
        {test::GameAnswer::refused(500, "E", "e"), "onSecretKeyObtained Error 0"},
    };
    for (const auto& c : cases) {
        answer(kKeyPath, c.answer);
        clearCalls();
        ASSERT_TRUE(run("assert(accMigration_obtainKey() == true)")) << mLastError;
        ASSERT_TRUE(pumpUntil([] { return !migration::isKeyRequestActive(); }));
        EXPECT_EQ(calls(), c.callback);
    }
}

TEST_F(AccountMigrationTest, KeyCheckAnswersByOutcome) {
    gameAPI::StarBase* base = ownBase(7);
    const int rank = base->getRank();
    const struct {
        test::GameAnswer answer;
        std::string callback;
    } cases[] = {
        {dict([](plist::Elem d) {
             d.addBool("exists", true);
             d.addString("account_id", "A1");
             d.addInt("new_level", 25);
         }),
         "onSecretKeyValidated A1 25 " + std::to_string(rank)},
        {dict([](plist::Elem d) { d.addBool("exists", false); }), "onSecretKeyInvalidated wrongKey"},
        {test::GameAnswer::refused(500, "E", "e"), "onSecretKeyInvalidated statusFailed"},
        // An id that does not fit the account id is a failure, never cut.
        {dict([](plist::Elem d) {
             d.addBool("exists", true);
             d.addString("account_id", std::string(64, 'x').c_str());
         }),
         "onSecretKeyInvalidated statusFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        answer(kCheckPath, c.answer);
        clearCalls();
        ASSERT_TRUE(run("accMigration_checkKeyOnServer('KEY-1')")) << mLastError;
        ASSERT_TRUE(pumpUntil([] { return !migration::isKeyCheckActive(); }));
        EXPECT_EQ(calls(), c.callback);
        EXPECT_EQ(gameServer().lastRequest().param("token"), "KEY-1");
    }
}

// Two key requests in a row: the first answer is not awaited any more.
TEST_F(AccountMigrationTest, OnlyTheLatestKeyRequestIsAnswered) {
    ownBase();
    int served = 0;
    gameServer().setHandler(kKeyPath, [&served](const test::GameRequest&) {
        ++served;
        return test::GameAnswer::served(test::plistBytes([n = served](plist::Elem d) {
            d.addString("token", ("T" + std::to_string(n)).c_str());
            d.addInt("ttl", n);
        }));
    });
    ASSERT_TRUE(migration::obtainKey());
    ASSERT_TRUE(migration::obtainKey());
    ASSERT_TRUE(pumpUntil([] { return !migration::isKeyRequestActive(); }));
    EXPECT_EQ(calls(), "onSecretKeyObtained T2 2");
}

// Callbacks need an own base with a handler; a check answered without a base is dropped.
TEST_F(AccountMigrationTest, AnswersWithoutAnOwnBaseCallNothing) {
    answer(kCheckPath, dict([](plist::Elem d) { d.addBool("exists", false); }));
    migration::checkKeyOnServer("KEY");
    ASSERT_TRUE(pumpUntil([] { return !migration::isKeyCheckActive(); }));
    make(test::ProfileBuilder(test::pd::MODE_GUEST).modeRecords().build());
    gameAPI::profile::setStarBase(mBase.get());
    migration::checkKeyOnServer("KEY");
    ASSERT_TRUE(pumpUntil([] { return !migration::isKeyCheckActive(); }));
    EXPECT_EQ(calls(), "");
}

std::vector<std::string> gRestarts;
void recordRestart() {
    migration::AccountId id;
    const bool pending = migration::takePendingAccountId(id);
    gRestarts.push_back(pending ? id.c_str() : "<none>");
}

// The switch waits for the root queue's next tick, then restarts and ends with the new id.
TEST_F(AccountMigrationTest, SwitchRunsOnTheNextTickAndEndsWithTheNewAccount) {
    test::LogCapture log;
    gRestarts.clear();
    migration::setGameRestarter(&recordRestart);
    ASSERT_TRUE(run("accMigration_perform('B2')")) << mLastError;
    EXPECT_TRUE(gRestarts.empty()); // not inside the confirming call
    EXPECT_TRUE(log.contains("Account migration confirmed 'B2'\n"));
    frame();
    EXPECT_EQ(gRestarts, std::vector<std::string>{"B2"});
    frame();
    EXPECT_EQ(gRestarts.size(), 1u); // once

    // Without the root's restarter the profile restarts and the account takes the id.
    account_new::_setAuthenticatedID("old-account", false);
    migration::setGameRestarter(nullptr);
    migration::perform_migration("new-account");
    frame();
    EXPECT_STREQ(account_new::getAccountId().c_str(), "new-account");
    EXPECT_STREQ(gameAPI::profile::getSourceAccountId(), "old-account");
    EXPECT_TRUE(gameAPI::profile::isInited());
    migration::AccountId left;
    EXPECT_FALSE(migration::takePendingAccountId(left));

    // An id that cannot be held is refused at once.
    migration::perform_migration(std::string(70, 'y').c_str());
    frame();
    EXPECT_STREQ(account_new::getAccountId().c_str(), "new-account");
}

} // namespace account_migration_test
