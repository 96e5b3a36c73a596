#include "platform/kiv_window.h"

#include "native/core/platform.h"
#include "platform/kiv_win32.h"
#include "tests/platform/platform_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include <thread>

namespace kiv_window_test {

namespace {

struct Placement {
    int x, y, width, height;
    bool operator==(const Placement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << p.x << "," << p.y << " " << p.width << "x" << p.height;
}

Placement placement() {
    Placement p;
    SDL_GetWindowPosition(kiv_window::getWindow(), &p.x, &p.y);
    SDL_GetWindowSize(kiv_window::getWindow(), &p.width, &p.height);
    return p;
}

SDL_Event altEnterUp() {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYUP;
    event.key.keysym.sym = SDLK_RETURN;
    event.key.keysym.mod = KMOD_LALT;
    return event;
}

using WindowTest = platform_test::WindowTest;

TEST_F(WindowTest, CreatedCentredWithTheFixedTitleAndAnOpenGLContext) {
    EXPECT_STREQ(SDL_GetWindowTitle(kiv_window::getWindow()), "Varnholt");
    EXPECT_TRUE(kiv_window::isActive());
    EXPECT_FALSE(kiv_window::isFullScreen());
    EXPECT_FALSE(kiv_window::isDirectX());
    // The screen of the test display is 1280 x 1024 and has no window frames.
    EXPECT_EQ(placement(), (Placement{160, 192, 960, 640}));
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    int depth = 0, doubleBuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depth, 16);
    EXPECT_EQ(doubleBuffer, 1);
}

TEST_F(WindowTest, AltEnterTwiceReturnsToTheWindowedPlacement) {
    SDL_SetWindowPosition(kiv_window::getWindow(), 40, 30);
    const Placement before = placement();
    kiv_window::windowProc(altEnterUp());
    EXPECT_TRUE(kiv_window::isFullScreen());
    EXPECT_TRUE(SDL_GetWindowFlags(kiv_window::getWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    kiv_window::windowProc(altEnterUp());
    EXPECT_FALSE(kiv_window::isFullScreen());
    EXPECT_FALSE(SDL_GetWindowFlags(kiv_window::getWindow()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(placement(), before);
    // Enter without Alt, or with Ctrl as well, does not switch.
    SDL_Event plain = altEnterUp();
    plain.key.keysym.mod = KMOD_NONE;
    kiv_window::windowProc(plain);
    plain.key.keysym.mod = KMOD_LALT | KMOD_LCTRL;
    kiv_window::windowProc(plain);
    EXPECT_FALSE(kiv_window::isFullScreen());
}

TEST_F(WindowTest, TheFullScreenHooks) {
    kiv_win32::installHooks();
    EXPECT_FALSE(platform::isFullScreen());
    platform::setFullScreen(true);
    EXPECT_TRUE(platform::isFullScreen());
    platform::setFullScreen(true); // no change
    EXPECT_TRUE(kiv_window::isFullScreen());
    platform::setFullScreen(false);
    EXPECT_FALSE(platform::isFullScreen());
    platform::reset();
}

int refuseSwitch(SDL_Window*, Uint32) {
    SDL_SetError("refused by the test");
    return -1;
}

void askThroughTheHook(bool on) {
    platform::setFullScreen(on); // what a script's setFullScreen calls
}

void askWithAltEnter(bool) {
    kiv_window::windowProc(altEnterUp());
}

TEST_F(WindowTest, ARefusedSwitchIsLoggedAndKeepsTheMode) {
    struct Case {
        const char* what;
        bool from;
        void (*ask)(bool on);
        const char* line;
    };
    const Case cases[] = {
        {"script entering", false, &askThroughTheHook, "Fail to enter full screen: refused by the test\n"},
        {"Alt+Enter entering", false, &askWithAltEnter, "Fail to enter full screen: refused by the test\n"},
        {"script leaving", true, &askThroughTheHook, "Fail to leave full screen: refused by the test\n"},
        {"Alt+Enter leaving", true, &askWithAltEnter, "Fail to leave full screen: refused by the test\n"},
    };
    kiv_win32::installHooks();
    for (const Case& c : cases) {
        kiv_window::_setFullScreenSwitch(nullptr);
        kiv_window::setFullScreen(c.from);
        ASSERT_EQ(kiv_window::isFullScreen(), c.from) << c.what;
        kiv_window::_setFullScreenSwitch(&refuseSwitch);
        {
            test::AssertCapture asserts;
            test::LogCapture log;
            c.ask(!c.from);
            EXPECT_EQ(asserts.count(), 0u) << c.what;
            EXPECT_TRUE(log.contains(c.line)) << c.what << ": " << log.text();
        }
        EXPECT_EQ(kiv_window::isFullScreen(), c.from) << c.what;
        EXPECT_EQ(platform::isFullScreen(), c.from) << c.what;
        EXPECT_EQ((SDL_GetWindowFlags(kiv_window::getWindow()) & SDL_WINDOW_FULLSCREEN) != 0, c.from)
            << c.what;
    }
    // Once the system agrees again, the switch works.
    kiv_window::_setFullScreenSwitch(nullptr);
    platform::setFullScreen(false);
    EXPECT_FALSE(kiv_window::isFullScreen());
    platform::reset();
}

TEST_F(WindowTest, ResizingKeepsTheCentreAndTopAndNamesTheSizeOnce) {
    const Placement before = placement();
    kiv_window::setWindowSize(1136, 640);
    kiv_window::setWindowSize(1136, 640);
    EXPECT_STREQ(SDL_GetWindowTitle(kiv_window::getWindow()), "Varnholt (1136 x 640)");
    const Placement after = placement();
    EXPECT_EQ(after.width, 1136);
    EXPECT_EQ(after.height, 640);
    EXPECT_EQ(after.x + after.width / 2, before.x + before.width / 2);
    EXPECT_EQ(after.y, before.y);
    kiv_window::setWindowSize(1024, 768);
    EXPECT_STREQ(SDL_GetWindowTitle(kiv_window::getWindow()), "Varnholt (1024 x 768)");
}

TEST_F(WindowTest, TranslucencyToggles) {
    float opacity = 0;
    EXPECT_TRUE(kiv_window::toggleTranslucency(50));
    SDL_GetWindowOpacity(kiv_window::getWindow(), &opacity);
    EXPECT_NEAR(opacity, 127 / 255.0f, 0.01f);
    EXPECT_FALSE(kiv_window::toggleTranslucency(50));
    SDL_GetWindowOpacity(kiv_window::getWindow(), &opacity);
    EXPECT_FLOAT_EQ(opacity, 1.0f);
}

// The loader thread binds the shared context, makes a texture there, and the render context
// on the main thread sees it.
TEST_F(WindowTest, TheLoaderContextSharesObjectsAcrossThreads) {
    kiv_win32::installHooks();
    bool bound = false, released = false;
    GLuint texture = 0;
    std::thread loader([&] {
        bound = platform::acquireLoaderContext();
        if (bound) {
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            const uint32_t pixel = 0xff0000ff;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
            glFinish();
        }
        released = platform::releaseLoaderContext();
    });
    loader.join();
    platform::reset();
    EXPECT_TRUE(bound);
    EXPECT_TRUE(released);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    glDeleteTextures(1, &texture);
}

// Whether the test display's screen offers a swap-control extension to the current GLX context (SDL
// asks for the same ones). Declared here: the X11 headers' macros clash with the batched sources.
extern "C" {
struct _XDisplay;
_XDisplay* glXGetCurrentDisplay();
const char* glXQueryExtensionsString(_XDisplay* display, int screen);
}

bool driverHasSwapControl() {
    _XDisplay* display = glXGetCurrentDisplay();
    const char* extensions = display ? glXQueryExtensionsString(display, 0) : nullptr; // Xvfb's one screen
    if (!extensions) return false;
    const std::string list = std::string(" ") + extensions + " ";
    for (const char* name : {"GLX_EXT_swap_control", "GLX_MESA_swap_control", "GLX_SGI_swap_control"})
        if (list.find(std::string(" ") + name + " ") != std::string::npos) return true;
    return false;
}

// The interval is asked for when the window is made and read back from the driver: 1 by default
// where the driver offers swap control, 0 for the frame-timing tests. A driver without swap
// control (Mesa 22's software GLX under Xvfb) refuses 1, which is logged, and reads back 0.
TEST(WindowSwapInterval, TheWindowAsksForItsIntervalAndReadsItBack) {
    for (int interval : {1, 0, 1}) {
        kiv_window::setSwapInterval(interval);
        test::LogCapture log;
        ASSERT_TRUE(kiv_window::init("test", nullptr, 960, 640, 32, false));
        const bool supported = driverHasSwapControl();
        const int expected = supported ? interval : 0;
        EXPECT_EQ(kiv_window::getSwapInterval(), expected) << interval;
        EXPECT_EQ(SDL_GL_GetSwapInterval(), expected) << interval;
        EXPECT_TRUE(log.contains("Swap interval is " + std::to_string(expected) + "\n")) << log.text();
        EXPECT_EQ(log.contains("Swap interval 1 refused by the driver: "), interval == 1 && !supported)
            << log.text();
        EXPECT_FALSE(log.contains("Swap interval 0 refused")) << "0 is what the driver keeps anyway";
        kiv_window::destroy();
        platform_test::drainEvents();
    }
    kiv_window::setSwapInterval(1);
    EXPECT_EQ(kiv_window::getSwapInterval(), 0) << "no window";
}

TEST(WindowWithoutDisplay, CreationFailsWithTheBoxTextLogged) {
    platform_test::ScopedEnv env;
    env.withoutDisplay().set("SDL_VIDEODRIVER", "x11");
    test::LogCapture log;
    EXPECT_FALSE(kiv_window::init("test", nullptr, 960, 640, 32, false));
    EXPECT_TRUE(log.contains("Message box 'ERROR': Failed To Register The Window Class.\n"));
    EXPECT_TRUE(log.contains("Can't create window!\n"));
    EXPECT_EQ(kiv_window::getWindow(), nullptr);
    EXPECT_FALSE(kiv_window::makeContextCurrent(true));
}

} // namespace

} // namespace kiv_window_test
