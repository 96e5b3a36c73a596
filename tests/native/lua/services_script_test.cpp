#include "native/common/account_new.h"
#include "native/common/game_center.h"
#include "native/core/platform.h"
#include "tests/native/lua/lua_fixture.h"

#include <gtest/gtest.h>

namespace services_script_test {

namespace {

bool gPlatformLogin = false;

bool acceptLogin() {
    gPlatformLogin = true;
    return true;
}

class ServicesScriptTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        game_center::init();
        gPlatformLogin = false;
    }
    void TearDown() override {
        game_center::shutdown();
        platform::reset();
        LuaFixture::TearDown();
    }
};

TEST_F(ServicesScriptTest, AccountIdAndGameCenterStateReachScripts) {
    account_new::_setAuthenticatedID("acc-7", false);
    createState();
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"account_new_getId()", "acc-7"},
        {"GameCenter_isLoggedIn()", "false"},
        {"GameCenter_showAchievemntsUI()", "false"}, // not logged in
        {"GameCenter_login()", "false"},             // no platform game center
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression << " " << mLastError;
    account_new::_setAuthenticatedID("", false);
}

TEST_F(ServicesScriptTest, LoginFromScriptGoesToThePlatformAndTheAnswerIsSeen) {
    platform::setGameCenterLoginCallback(&acceptLogin);
    createState();
    EXPECT_EQ(eval("GameCenter_login()"), "true");
    EXPECT_TRUE(gPlatformLogin);
    game_center::loggedInStatusChanged(true, false);
    EXPECT_EQ(eval("GameCenter_isLoggedIn()"), "true");
    EXPECT_EQ(eval("GameCenter_login()"), "false"); // already logged in
}

} // namespace

} // namespace services_script_test
