#include "native/core/platform.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gOpened;
void fakeOpen(const char* url) {
    gOpened.push_back(url);
}

class RootFunctionsTest : public testing::Test {
protected:
    void SetUp() override {
        gOpened.clear();
        platform::setOpenURLCallback(&fakeOpen);
        luaKiv::create(nullptr);
        ASSERT_NE(luaKiv::getLuaState(), nullptr);
    }
    void TearDown() override {
        luaKiv::destroy();
        platform::reset();
    }
    void run(const std::string& code) {
        lua_State* L = luaKiv::getLuaState();
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
};

// Scripts open web pages and nothing else.
TEST_F(RootFunctionsTest, OpenURLTakesHttpAndHttpsOnly) {
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/a?b=c", true},
        {"http://example.org/", true},
        {"HTTPS://example.org/", true},
        {"mailto:someone@example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"httpx://example.org", false},
        {"", false},
    };
    for (const auto& c : cases) {
        gOpened.clear();
        run(std::string("root_openURL('") + c.url + "')");
        EXPECT_EQ(gOpened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{}) << c.url;
    }
}

} // namespace
