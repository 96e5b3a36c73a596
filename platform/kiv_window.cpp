#include "platform/kiv_window.h"

#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/lua/call_clock.h"
#include "native/tools/simple_string.h"
#include "platform/frame_pace.h"
#include "platform/message_box.h"

#include <GL/glew.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

// SDL's video start connects to D-Bus, and libdbus keeps a read buffer it never frees; leak
// checking in sanitizer builds passes over it. The dynamic loader's tables of the libraries opened
// at run time are reached only through the threads' TLS, which a check run without TLS as a root
// (LSAN_OPTIONS=use_tls=0, as the platform's program tests start it) would report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:_dl_map_object_deps\nleak:add_to_global_resize\n";
}

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace kiv_window {
namespace {

// Mesa's drivers keep what their one-time start allocates (on some processors the layout of the
// caches) in their own globals, and go with the last context. Leak checking then finds blocks
// nothing points to, in a module it cannot name: sanitizer builds keep a loaded driver to the end.
void keepGLDriversLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

constexpr const char* kTitle = "Varnholt";

struct Placement {
    int x, y, width, height;
};

SDL_Window* gWindow = nullptr;
SDL_GLContext gRenderContext = nullptr;
SDL_GLContext gLoaderContext = nullptr;
bool gVideoStarted = false;
bool gFullScreen = false;
bool gActive = true;
bool gTranslucent = false;
bool gHasSavedPlacement = false;
Placement gSavedPlacement = {};
seams::Slot<MessageHandler> gHandler({"kiv_window::setMessageHandler", seams::kProgram, seams::kStart,
                                      "the platform's message loop (kiv_window::runMessageLoop)"});
seams::Slot<FullScreenSwitch> gSwitchFullScreen({"kiv_window::setFullScreenSwitch", seams::kNone,
                                                 seams::kStart, "a test double: the default is SDL's"},
                                                &SDL_SetWindowFullscreen,
                                                [](const FullScreenSwitch& fullScreen) {
                                                    return fullScreen != &SDL_SetWindowFullscreen;
                                                });
std::thread::id gMainThread; // the thread that made the window
int gSwapInterval = 1;       // asked of the driver when the window is made
int64_t gFramePeriod = 0;    // counter ticks the run loop waits between frames; 0: it does not

// Without a window to draw, the run loop still wakes this often: a termination signal that lands
// on another thread reaches SDL's queue only when the main thread pumps its events.
constexpr int kIdleWaitMs = 100;
constexpr int kUnknownRefreshRate = 60; // Hz, for a display that does not say

constexpr Uint32 kNoEventType = (Uint32)-1;
std::atomic<Uint32> gQuitEventType{kNoEventType};
std::atomic<bool> gQuitPending{false};

void creationError(const char* text) {
    kiv_win32::showSystemBox("ERROR", text, kiv_win32::mbiWarning, nullptr);
}

void releaseError(const char* text) {
    kiv_win32::showSystemBox("SHUTDOWN ERROR", text, kiv_win32::mbiInformation, nullptr);
}

bool isMainWindowEvent(const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT && gWindow && event.window.windowID == SDL_GetWindowID(gWindow);
}

void setPixelFormat(int colorBits) {
    const int channelBits = colorBits >= 24 ? 8 : 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

bool isHeadlessDriver(const char* name) {
    return name && (strcmp(name, "offscreen") == 0 || strcmp(name, "dummy") == 0);
}

// Starts SDL's video on the display. A busy X server refuses a connection now and then
// (EAGAIN), and SDL then falls back to a driver without a display: such starts are retried. A
// driver without a display is taken only when asked for by name.
bool startVideo() {
    constexpr int kAttempts = 40;
    constexpr Uint32 kRetryDelayMs = 25;
    // Like other desktop programs the game leaves the screen saver alone.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The click that activates the window is a click on it too, as on the desktop the game was made
    // for; SDL's X11 driver would drop a press that comes with the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const bool displayExpected = kiv_win32::hasDisplay();
    const char* requested = getenv("SDL_VIDEODRIVER");
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            const char* driver = SDL_GetCurrentVideoDriver();
            if (!isHeadlessDriver(driver) || (requested && strcmp(requested, driver) == 0)) return true;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetError("no display");
        }
        if (!displayExpected || attempt == kAttempts) return false;
        SDL_Delay(kRetryDelayMs);
    }
}

// Switches a new window to an exclusive mode of its own size; on refusal the player chooses
// between windowed mode and quitting. False to quit.
bool enterStartupFullScreen(int width, int height, int colorBits, bool& fullScreen) {
    SDL_DisplayMode mode = {colorBits >= 24 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565, width, height,
                            0, nullptr};
    if (SDL_SetWindowDisplayMode(gWindow, &mode) == 0 &&
        SDL_SetWindowFullscreen(gWindow, SDL_WINDOW_FULLSCREEN) == 0)
        return true;
    if (kiv_win32::askYesNo("Fullscreen",
                            "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use "
                            "Windowed Mode Instead?")) {
        SDL_SetWindowFullscreen(gWindow, 0);
        SDL_SetWindowBordered(gWindow, SDL_TRUE);
        SDL_SetWindowResizable(gWindow, SDL_TRUE);
        fullScreen = false;
        return true;
    }
    kiv_win32::showSystemBox("ERROR", "Program Will Now Close.", kiv_win32::mbiError, nullptr);
    return false;
}

// The refresh rate of the window's display in Hz.
int refreshRate() {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(gWindow);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.refresh_rate <= 0)
        return kUnknownRefreshRate;
    return mode.refresh_rate;
}

// A buffer swap waits for the display's next refresh (interval 1), so a frame loop that draws
// the same picture does not keep the processor busy; 0 lets frames run as fast as they can. When
// the driver does not apply the interval, the run loop waits that many refresh periods between
// frames instead.
void applySwapInterval() {
    // A driver without swap control refuses every interval and keeps 0: only a different result
    // is worth a line.
    const bool refused = SDL_GL_SetSwapInterval(gSwapInterval) != 0;
    const int applied = SDL_GL_GetSwapInterval();
    if (refused && applied != gSwapInterval)
        KIV_LOG_WARNING("Swap interval %d refused by the driver: %s\n", gSwapInterval, SDL_GetError());
    KIV_LOG_INFO("Swap interval is %d\n", applied);
    gFramePeriod = 0;
    if (gSwapInterval != 0 && applied != gSwapInterval) {
        const int64_t refreshes = gSwapInterval < 0 ? -int64_t(gSwapInterval) : gSwapInterval;
        gFramePeriod = refreshes * kiv_time::kCounterFrequency / refreshRate();
        KIV_LOG_INFO("The run loop waits %.2f ms between frames\n",
                     double(gFramePeriod) * 1000.0 / double(kiv_time::kCounterFrequency));
    }
}

// The window's background until something draws: black.
void clearToBackground() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(gWindow);
}

} // namespace

bool init(const char*, SDL_Surface* icon, int width, int height, int colorBits, bool fullScreen) {
    KIV_LOG_INFO("Use OpenGL GAPI!\n");
    const bool created = createWindow(kTitle, icon, width, height, colorBits, fullScreen);
    if (created) {
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        if (result != GLEW_OK) {
            KIV_LOG_ERROR("Fail to initialize GLEW: %s\n", (const char*)glewGetErrorString(result));
            return false;
        }
    }
    if (!created) {
        KIV_LOG_ERROR("Can't create window!\n");
        return false;
    }
    centerWindow(gWindow);
    return true;
}

bool createWindow(const char* title, SDL_Surface* icon, int width, int height, int colorBits,
                  bool fullScreen) {
    gFullScreen = fullScreen;
    gMainThread = std::this_thread::get_id();
    if (!gVideoStarted) {
        if (!startVideo()) {
            KIV_LOG_ERROR("SDL video: %s\n", SDL_GetError());
            creationError("Failed To Register The Window Class.");
            return false;
        }
        gVideoStarted = true;
        // Text input runs only while the text field is open.
        SDL_StopTextInput();
        if (gQuitEventType == kNoEventType) {
            gQuitEventType = SDL_RegisterEvents(1);
            // The window ends with the process; SDL's own services are released at its exit.
            atexit(&SDL_Quit);
        }
    }
    setPixelFormat(colorBits);
    const Uint32 style = fullScreen ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
    gWindow = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | style);
    if (!gWindow) {
        KIV_LOG_ERROR("SDL window: %s\n", SDL_GetError());
        killWindow();
        creationError("Window Creation Error.");
        return false;
    }
    if (fullScreen && !enterStartupFullScreen(width, height, colorBits, fullScreen)) {
        killWindow();
        return false;
    }
    gFullScreen = fullScreen;
    if (icon) SDL_SetWindowIcon(gWindow, icon);

    gRenderContext = SDL_GL_CreateContext(gWindow);
    if (!gRenderContext) {
        KIV_LOG_ERROR("SDL GL context: %s\n", SDL_GetError());
        killWindow();
        creationError("Can't Create A GL Rendering Context.");
        return false;
    }
    keepGLDriversLoaded();
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    gLoaderContext = SDL_GL_CreateContext(gWindow);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!gLoaderContext) {
        KIV_LOG_ERROR("SDL GL context: %s\n", SDL_GetError());
        killWindow();
        creationError("Can't Create A second GL Rendering Context.");
        return false;
    }
    if (SDL_GL_MakeCurrent(gWindow, gRenderContext) != 0) {
        killWindow();
        creationError("Can't Activate The GL Rendering Context.");
        return false;
    }
    applySwapInterval();
    SDL_ShowWindow(gWindow);
    SDL_RaiseWindow(gWindow);
    clearToBackground();
    gActive = true;
    return true;
}

void killWindow() {
    if (gWindow && gFullScreen) SDL_SetWindowFullscreen(gWindow, 0);
    if (gRenderContext || gLoaderContext) {
        if (SDL_GL_MakeCurrent(gWindow, nullptr) != 0) releaseError("Release Of DC And RC Failed.");
        if (gLoaderContext) SDL_GL_DeleteContext(gLoaderContext);
        if (gRenderContext) SDL_GL_DeleteContext(gRenderContext);
        gLoaderContext = gRenderContext = nullptr;
    }
    if (gWindow) SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
    if (gVideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    gVideoStarted = false;
    gFullScreen = false;
    gTranslucent = false;
    gHasSavedPlacement = false;
    gActive = true;
    gFramePeriod = 0;
    gHandler = nullptr;
}

void destroy() {
    killWindow();
}

SDL_Window* getWindow() {
    return gWindow;
}

bool isActive() {
    return gActive;
}

bool isFullScreen() {
    return gFullScreen;
}

bool isDirectX() {
    return false;
}

void setFullScreen(bool fullScreen) {
    if (fullScreen == gFullScreen) return;
    // A switch the system refuses keeps the current mode: scripts and hot keys may ask at any time.
    if (gWindow && !fullScreen) {
        if (gSwitchFullScreen(gWindow, 0) != 0) {
            KIV_LOG_ERROR("Fail to leave full screen: %s\n", SDL_GetError());
            return;
        }
        SDL_SetWindowBordered(gWindow, SDL_TRUE);
        SDL_SetWindowResizable(gWindow, SDL_TRUE);
        if (gHasSavedPlacement) {
            SDL_SetWindowSize(gWindow, gSavedPlacement.width, gSavedPlacement.height);
            SDL_SetWindowPosition(gWindow, gSavedPlacement.x, gSavedPlacement.y);
        }
    } else if (gWindow) {
        Placement saved;
        SDL_GetWindowPosition(gWindow, &saved.x, &saved.y);
        SDL_GetWindowSize(gWindow, &saved.width, &saved.height);
        int display = SDL_GetWindowDisplayIndex(gWindow);
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) {
            KIV_LOG_ERROR("Fail to enter full screen: no display (%s)\n", SDL_GetError());
            return;
        }
        // The desktop's own resolution on the window's display.
        if (gSwitchFullScreen(gWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            KIV_LOG_ERROR("Fail to enter full screen: %s\n", SDL_GetError());
            return;
        }
        gSavedPlacement = saved;
        gHasSavedPlacement = true;
    }
    gFullScreen = fullScreen;
}

void _setFullScreenSwitch(FullScreenSwitch fullScreenSwitch) {
    gSwitchFullScreen = fullScreenSwitch ? fullScreenSwitch : &SDL_SetWindowFullscreen;
}

void setWindowSize(int width, int height) {
    if (!gWindow) return;
    int x = 0, y = 0, oldWidth = 0, oldHeight = 0;
    SDL_GetWindowPosition(gWindow, &x, &y);
    SDL_GetWindowSize(gWindow, &oldWidth, &oldHeight);
    const int centre = x + oldWidth / 2;
    SDL_SetWindowSize(gWindow, width, height);
    SDL_SetWindowPosition(gWindow, centre - width / 2, y);

    SimpleString<128> title;
    title.assignTruncated(SDL_GetWindowTitle(gWindow));
    const int32_t cut = title.find(" (");
    if (cut >= 0) title.removeLast(title.length() - (uint32_t)cut);
    title.appendFormatTruncated(" (%d x %d)", width, height);
    SDL_SetWindowTitle(gWindow, title.c_str());
}

bool toggleTranslucency(int percent) {
    if (gWindow) SDL_SetWindowOpacity(gWindow, gTranslucent ? 1.0f : float(percent * 255 / 100) / 255.0f);
    gTranslucent = !gTranslucent;
    return gTranslucent;
}

void centerWindow(SDL_Window* window) {
    if (!window) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right); // all 0 without a window manager
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    width += left + right;
    height += top + bottom;
    SDL_Rect reference = {0, 0, 0, 0};
    if (window == gWindow || !gWindow) {
        const int display = SDL_GetWindowDisplayIndex(window);
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &reference) != 0) return;
    } else {
        SDL_GetWindowPosition(gWindow, &reference.x, &reference.y);
        SDL_GetWindowSize(gWindow, &reference.w, &reference.h);
    }
    const int x = reference.x + (reference.w - width) / 2;
    const int y = reference.y + (reference.h - height) / 2;
    SDL_SetWindowPosition(window, x + left, y + top);
}

bool makeContextCurrent(bool current) {
    if (!current) {
        const bool released = SDL_GL_MakeCurrent(gWindow, nullptr) == 0;
        // SDL keeps per-thread state that it frees only for threads it started itself: a loader
        // thread drops it here, or it stays behind when the thread ends.
        if (std::this_thread::get_id() != gMainThread) SDL_TLSCleanup();
        return released;
    }
    if (!gWindow || !gLoaderContext) return false;
    return SDL_GL_MakeCurrent(gWindow, gLoaderContext) == 0;
}

void swapBuffers() {
    if (gWindow) SDL_GL_SwapWindow(gWindow);
}

void setSwapInterval(int interval) {
    gSwapInterval = interval;
}

int getSwapInterval() {
    return gRenderContext ? SDL_GL_GetSwapInterval() : 0;
}

double getFramePeriodMs() {
    return double(gFramePeriod) * 1000.0 / double(kiv_time::kCounterFrequency);
}

void windowProc(const SDL_Event& event) {
    if (isMainWindowEvent(event)) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            gActive = false;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            gActive = true;
            break;
        default:
            break;
        }
    }
    // Alt+Enter switches between full screen and the window.
    if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) &&
        !(event.key.keysym.mod & KMOD_CTRL))
        setFullScreen(!isFullScreen());
    if (gHandler) gHandler(event);
}

void setMessageHandler(MessageHandler handler) {
    gHandler = handler;
}

int runMessageLoop(FrameFunc frame, MessageHandler handler) {
    setMessageHandler(handler);
    const Uint32 quitType = gQuitEventType;
    FramePace pace(gFramePeriod);
    for (;;) {
        // Each turn holds a scope: what a frame or a message's handlers end is freed at its end.
        const luaKiv::CallScope turn;
        const bool frames = isActive() && frame;
        // Until the next frame is due, or while no frame runs, the loop waits for an event.
        const int waitMs = frames ? pace.msUntilDue(kiv_time::getPerformanceCounter()) : kIdleWaitMs;
        SDL_Event event;
        if (!frames) callClock::beginTurn(); // the idle wait ends a turn
        if (waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event)) {
            if (quitType != kNoEventType && event.type == quitType) {
                gQuitPending = false;
                return event.user.code;
            }
            windowProc(event);
            continue;
        }
        if (!frames) continue;
        const int64_t now = kiv_time::getPerformanceCounter();
        if (pace.msUntilDue(now) > 0) continue; // woken a little early
        pace.start(now);
        frame();
        callClock::beginTurn(); // the frame ends its turn: the events after it are the next one's
    }
}

void postQuitMessage(int exitCode) {
    const Uint32 quitType = gQuitEventType;
    if (quitType == kNoEventType || gQuitPending.exchange(true)) return;
    SDL_Event event;
    SDL_zero(event);
    event.type = quitType;
    event.user.code = exitCode;
    if (SDL_PushEvent(&event) != 1) gQuitPending = false;
}

} // namespace kiv_window
