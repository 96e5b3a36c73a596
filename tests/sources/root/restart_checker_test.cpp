#include "sources/root/debug_hotkeys.h"

#include "native/tools/profiler.h"
#include "sources/root/home_info.h"
#include "sources/root/restart_checker.h"
#include "native/core/event.h"
#include "native/core/input_event.h"
#include "native/core/platform.h"
#include "native/core/vary.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace restart_checker_test {
namespace {

constexpr int kQueue = 9;

// The world the checker sees.
struct World {
    bool active = true;
    int64_t now = 1000;
    bool base = true;
    int busyFrames = 0; // updates that still find loads running
    int cancels = 0;
    int blocks = 0;
    int restarts = 0;
};
World gWorld;

const GameRestartChecker::Environment kEnvironment = {
    [] { return gWorld.active; }, [] { return gWorld.now; },
    [] { return gWorld.base; },   [] { return gWorld.busyFrames > 0 && gWorld.busyFrames--; },
    [] { ++gWorld.cancels; },     [] { ++gWorld.blocks; },
    [] { ++gWorld.restarts; },
};

class RestartCheckerTest : public testing::Test {
protected:
    void SetUp() override {
        event::_reset();
        event::init();
        vary::init();
        const vary::QueueInfo info = {16, 0.01f, 0.25f, "VARY_ROOT_QUEUE"};
        ASSERT_TRUE(vary::createQueue(kQueue, info));
        gWorld = World();
        GameRestartChecker::setEnvironment(&kEnvironment);
        GameRestartChecker::init(kQueue, GameRestartChecker::kDefaultTimeout);
    }
    void TearDown() override {
        GameRestartChecker::shutdown();
        GameRestartChecker::setEnvironment(nullptr);
        vary::shutdown();
        event::_reset();
    }
    // The application goes to the background for seconds and comes back.
    static void background(int64_t seconds) {
        GameRestartChecker::arm(true);
        gWorld.active = false;
        vary::update(0.1f); // no frames count while inactive
        gWorld.now += seconds;
        gWorld.active = true;
        event::send(EVENT_APP_ACTIVATED, nullptr);
    }
};

TEST_F(RestartCheckerTest, BackgroundTimeTable) {
    const struct Case {
        const char* name;
        bool armed;
        bool base;
        int64_t seconds;
        int restarts;
    } cases[] = {
        {"exactly the lifetime", true, true, 5, 1},
        {"a second less", true, true, 4, 0},
        {"clock set back by two seconds", true, true, -2, 1},
        {"clock set back by one second", true, true, -1, 0},
        {"no star base", true, false, 100000, 0},
        {"not armed", false, true, 100000, 0},
    };
    for (const Case& c : cases) {
        GameRestartChecker::shutdown();
        gWorld = World();
        gWorld.base = c.base;
        GameRestartChecker::init(kQueue, GameRestartChecker::kDefaultTimeout);
        if (c.armed) {
            background(c.seconds);
        } else {
            gWorld.now += c.seconds;
            event::send(EVENT_APP_ACTIVATED, nullptr);
        }
        vary::update(0.1f);
        vary::update(0.1f);
        EXPECT_EQ(gWorld.restarts, c.restarts) << c.name;
        EXPECT_EQ(gWorld.blocks, c.restarts) << c.name;
        EXPECT_EQ(GameRestartChecker::isArmed(), c.armed && c.restarts == 0) << c.name;
    }
}

// A restart decided while loads run waits for them; their cancel is asked for once.
TEST_F(RestartCheckerTest, RestartWaitsForRunningLoads) {
    test::LogCapture log;
    gWorld.busyFrames = 3;
    background(60);
    EXPECT_TRUE(GameRestartChecker::isRestarting());
    EXPECT_TRUE(log.contains("Try to restart game after inactive time '60' seconds"));
    for (int frame = 0; frame < 3; ++frame) {
        vary::update(0.1f);
        EXPECT_EQ(gWorld.restarts, 0) << frame;
    }
    vary::update(0.1f);
    EXPECT_EQ(gWorld.restarts, 1);
    EXPECT_EQ(gWorld.cancels, 1);
    EXPECT_FALSE(GameRestartChecker::isRestarting());
    EXPECT_FALSE(GameRestartChecker::isArmed());
    vary::update(0.1f);
    EXPECT_EQ(gWorld.restarts, 1);
}

TEST_F(RestartCheckerTest, RestartedFlagAndFramesWhileNotArmed) {
    EXPECT_TRUE(GameRestartChecker::takeRestartedFlag());
    EXPECT_FALSE(GameRestartChecker::takeRestartedFlag());
    // Frames while not armed follow the clock, so a later background starts counting afresh.
    for (int i = 0; i < 10; ++i) {
        gWorld.now += 3;
        vary::update(0.1f);
    }
    background(4);
    vary::update(0.1f);
    EXPECT_EQ(gWorld.restarts, 0);
    background(5);
    vary::update(0.1f);
    EXPECT_EQ(gWorld.restarts, 1);
    EXPECT_TRUE(GameRestartChecker::takeRestartedFlag());
}

// The game side as the hot keys see it.
struct Game {
    int mode = gameAPI::StarBase::modeOwn; // -1: no started base
    std::vector<std::string> calls;        // "suspend", "restart" in order
    int restarts = 0;
    int sends = 0;
    bool sending = false;
    std::vector<std::string> window;
    bool fullScreen = false;
};
Game gGame;

const debug_hotkeys::GameCalls kGameCalls = {
    [] { return gGame.mode; },
    [] { gGame.calls.push_back("suspend"); },
    [] {
        gGame.calls.push_back("restart");
        ++gGame.restarts;
    },
    [] { return gGame.sending; },
    [] { ++gGame.sends; },
};
const debug_hotkeys::WindowCalls kWindowCalls = {
    [](int w, int h) { gGame.window.push_back(std::to_string(w) + "x" + std::to_string(h)); },
    [](int percent) {
        gGame.window.push_back("transparent " + std::to_string(percent));
        return true;
    },
    [] {
        gGame.window.push_back("console cleared");
        return true;
    },
};

class DebugHotKeysTest : public RestartCheckerTest {
protected:
    void SetUp() override {
        RestartCheckerTest::SetUp();
        gGame = Game();
        debug_hotkeys::_reset();
        debug_hotkeys::setGameCalls(&kGameCalls);
        debug_hotkeys::setWindowCalls(&kWindowCalls);
        platform::setIsFullScreenCallback([] { return gGame.fullScreen; });
        platform::setSetFullScreenCallback([](bool on) { gGame.fullScreen = on; });
        debug_hotkeys::subscribe();
    }
    void TearDown() override {
        debug_hotkeys::unsubscribe();
        debug_hotkeys::setGameCalls(nullptr);
        debug_hotkeys::setWindowCalls(nullptr);
        debug_hotkeys::_reset();
        platform::reset();
        RestartCheckerTest::TearDown();
    }
    static void key(int32_t code, int32_t modifiers, int32_t type = app::ieKeyUp) {
        app::InputEvent input;
        input.type = type;
        input.key = code;
        input.modifiers = modifiers;
        event::send(EVENT_INPUT, &input);
    }
};

TEST_F(DebugHotKeysTest, KeyTable) {
    using namespace app;
    const int own = gameAPI::StarBase::modeOwn, attack = gameAPI::StarBase::modeAttack;
    const struct Case {
        const char* name;
        int mode;
        int32_t key, modifiers, type;
        std::vector<std::string> calls;
        bool uiHidden, infoShown;
        std::vector<std::string> window;
        bool fullScreen;
    } cases[] = {
        {"F1 in the own base", own, 0x70, 0, ieKeyUp, {"suspend", "restart"}, false, true, {}, false},
        {"F1 outside the own base", attack, 0x70, 0, ieKeyUp, {}, false, true, {}, false},
        {"F1 with Ctrl does nothing", own, 0x70, kModCtrl, ieKeyUp, {}, false, true, {}, false},
        {"F1 with Alt does nothing", own, 0x70, kModAlt, ieKeyUp, {}, false, true, {}, false},
        {"F1 with Shift hides the interface", own, 0x70, kModShift, ieKeyUp, {}, true, true, {}, false},
        {"F1 with Shift and Ctrl too", own, 0x70, kModShift | kModCtrl, ieKeyUp, {}, true, true, {}, false},
        {"keys act on release only", own, 0x70, 0, ieKeyDown, {}, false, true, {}, false},
        {"keys need a started base", -1, 0x70, 0, ieKeyUp, {}, false, true, {}, false},
        {"F2 hides the information", own, 0x71, kModAlt, ieKeyUp, {}, false, false, {}, false},
        {"F4 clears the console", own, 0x73, 0, ieKeyUp, {}, false, true, {"console cleared"}, false},
        {"F5", own, 0x74, 0, ieKeyUp, {}, false, true, {"960x640"}, false},
        {"F5 with Shift", own, 0x74, kModShift, ieKeyUp, {}, false, true, {"transparent 50"}, false},
        {"F6", own, 0x75, kModCtrl, ieKeyUp, {}, false, true, {"1136x640"}, false},
        {"F7", own, 0x76, 0, ieKeyUp, {}, false, true, {"1334x750"}, false},
        {"F8", own, 0x77, 0, ieKeyUp, {}, false, true, {"1024x768"}, false},
        {"F9", own, 0x78, 0, ieKeyUp, {}, false, true, {}, true},
        {"F10 is no hot key", own, 0x79, 0, ieKeyUp, {}, false, true, {}, false},
    };
    for (const Case& c : cases) {
        gGame = Game();
        gGame.mode = c.mode;
        debug_hotkeys::_reset();
        profiler::setShowStats(true);
        key(c.key, c.modifiers, c.type);
        EXPECT_EQ(gGame.calls, c.calls) << c.name;
        EXPECT_EQ(debug_hotkeys::isUiHidden(), c.uiHidden) << c.name;
        EXPECT_EQ(debug_hotkeys::isInfoShown(), c.infoShown) << c.name;
        EXPECT_EQ(profiler::isShowingStats(), c.infoShown) << c.name;
        EXPECT_EQ(gGame.window, c.window) << c.name;
        EXPECT_EQ(gGame.fullScreen, c.fullScreen) << c.name;
    }
}

// F3 sends the actions and restarts once no action request is in flight; a second F3 while it
// waits only logs.
TEST_F(DebugHotKeysTest, DeferredRestart) {
    gGame.sending = true;
    key(0x72, 0);
    EXPECT_EQ(gGame.sends, 1);
    EXPECT_FALSE(debug_hotkeys::isRestartAllowed());
    test::LogCapture log;
    key(0x72, 0);
    EXPECT_EQ(gGame.sends, 1);
    EXPECT_TRUE(log.contains("Fail to restart game due to not all actions were completed, waiting..."));
    vary::update(0.1f);
    EXPECT_EQ(gGame.restarts, 0);
    gGame.sending = false;
    vary::update(0.1f);
    EXPECT_EQ(gGame.restarts, 1);
    EXPECT_TRUE(debug_hotkeys::isRestartAllowed());
    vary::update(0.1f);
    EXPECT_EQ(gGame.restarts, 1);
}

TEST(HomeInfoTest, TextAndColour) {
    const struct {
        root::HomeInfoFacts facts;
        const char* text;
    } texts[] = {
        {{"", "https://gs/", "acc-1", 0, 2, ".dds", ""},
         "v4.0.1, https://gs/, acc: acc-1, mem: low, cpu: high, tex: .dds, build: win32"},
        {{"Pixel %s", "https://gs/", "acc-1", 1, 3, ".png", "ab test"},
         "device name: Pixel %s\nv4.0.1, https://gs/, acc: acc-1, mem: medium, cpu: error, tex: .png, build: "
         "win32, defined by 'ab test'"},
    };
    for (const auto& t : texts)
        EXPECT_STREQ(root::homeInfoText(t.facts).c_str(), t.text);
    const struct {
        const char* url;
        int colour;
    } colours[] = {
        {"https://GS.ORLQ.example/", 1}, {"http://192.168.1.5:8080/", 2}, {"https://127.0.0.1/", 0}, {"", 0}};
    for (const auto& c : colours)
        EXPECT_EQ(root::homeInfoColour(c.url), c.colour) << c.url;
}

} // namespace
} // namespace restart_checker_test
