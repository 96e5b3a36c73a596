#include "platform/message_box.h"

#include "tests/platform/platform_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace message_box_test {

namespace {

using platform_test::ScopedEnv;

int gClosed = 0;
int gDialogResult = -1;

TEST(MessageBox, DisplayDetection) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* driver;
        bool expected;
    };
    const Case cases[] = {
        {":99", nullptr, nullptr, true},    {nullptr, "wayland-0", nullptr, true},
        {nullptr, nullptr, nullptr, false}, {"", "", nullptr, false},
        {":99", nullptr, "dummy", false},   {":99", nullptr, "offscreen", false},
        {":99", nullptr, "x11", true},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.set("DISPLAY", c.display).set("WAYLAND_DISPLAY", c.wayland).set("SDL_VIDEODRIVER", c.driver);
        EXPECT_EQ(kiv_win32::hasDisplay(), c.expected)
            << (c.display ? c.display : "-") << " " << (c.driver ? c.driver : "-");
    }
}

TEST(MessageBox, WithoutADisplayTheTextIsLoggedAndTheBoxClosesAtOnce) {
    ScopedEnv env;
    env.withoutDisplay();
    test::LogCapture log;
    gClosed = 0;
    kiv_win32::showMessageBox("Assertion fault", "file a.cpp at line 3", [] { ++gClosed; });
    EXPECT_EQ(gClosed, 1);
    EXPECT_TRUE(log.contains("Message box 'Assertion fault': file a.cpp at line 3\n"));
    kiv_win32::showMessageBox(nullptr, nullptr, nullptr);
    EXPECT_TRUE(log.contains("Message box '': \n"));
    EXPECT_TRUE(kiv_win32::askYesNo("Question", "Go on?")) << "the default answer";
}

TEST(MessageBox, TheUnofferedDialogAssertsThenCompletes) {
    test::AssertCapture asserts;
    gDialogResult = -1;
    kiv_win32::notImplemented(
        "t", "x", 1, [](int result) { gDialogResult = result; }, 2, 3);
    EXPECT_TRUE(asserts.has("!\"Not implemented now\""));
    EXPECT_EQ(gDialogResult, 0);
    asserts.clear();
    kiv_win32::notImplemented("t", "x", 1, nullptr, 2, 3);
    EXPECT_EQ(asserts.count(), 1u);
}

} // namespace

} // namespace message_box_test
