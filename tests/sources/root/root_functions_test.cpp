/*
 * Checks two things the root offers: the root_openURL function that scripts call, and the vary
 * queues the root creates and destroys. The first test runs Lua code in a state made afresh by the
 * fixture and records in gOpened what reaches the platform's URL callback. The second needs no Lua
 * state and puts the root's calls between vary's own init and shutdown.
 */
#include "native/core/platform.h"
#include "native/core/vary.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "sources/root/root.h"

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
        // luaL_dostring gives 0 on success; on failure the message is on top of the stack, so it
        // is read before the stack is emptied.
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
        // The URL is pasted into a single-quoted Lua literal, so a case must hold no quote or
        // backslash.
        run(std::string("root_openURL('") + c.url + "')");
        EXPECT_EQ(gOpened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{}) << c.url;
    }
}

} // namespace

namespace {

// The root makes every queue the game's modules add to, and takes them down again.
TEST(RootQueuesTest, TheGameQueuesComeAndGoWithTheRoot) {
    struct Queue {
        int index;
        int capacity;
        // Only labels failures; it is not compared with the queue's own name.
        const char* name;
    };
    const Queue queues[] = {{9, 16, "VARY_ROOT_QUEUE"},
                            {12, 6144, "VARY_GAME_EFFECTS_QUEUE"},
                            {14, 1, "GAME_ATTACK_LOG_QUEUE"},
                            {15, 256, "VARY_PARTICLES_QUEUE"},
                            {16, 8, "VARY_GAME_TOOLS_QUEUE"}};
    vary::init();
    root::createVaryQueues();
    for (const Queue& queue : queues) {
        SCOPED_TRACE(queue.name);
        ASSERT_TRUE(vary::hasQueue(queue.index));
        EXPECT_EQ(vary::getCapacity(queue.index), queue.capacity);
    }
    // Done before vary::shutdown, so the checks below see the root's own removal.
    root::destroyVaryQueues();
    for (const Queue& queue : queues)
        EXPECT_FALSE(vary::hasQueue(queue.index)) << queue.name;
    vary::shutdown();
}

} // namespace
