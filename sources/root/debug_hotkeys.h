// Developer hot keys (developer builds only): function keys restart the game side, hide the
// interface, toggle the profiler overlay and the information line, clear the console, resize the
// window, switch full screen and reset the texture cache. They act on key release while the star
// base is started. Main thread only.
#pragma once

#include <cstdint>

namespace debug_hotkeys {

// Virtual-key codes of the function keys.
constexpr int32_t kKeyF1 = 0x70;
constexpr int32_t kKeyF12 = 0x7B;

// The window's and the console's operations; the program entry installs the platform's.
struct WindowCalls {
    void (*setClientSize)(int width, int height);
    bool (*toggleTransparency)(int percent);
    bool (*clearConsole)();
};
void setWindowCalls(const WindowCalls* calls); // null removes them

// The game side the keys act on; the program's by default, tests install their own.
struct GameCalls {
    int (*startedBaseMode)(); // the mode of the started star base, -1 without one
    void (*suspendStarBase)(); // stops the base and keeps it for the next own-base request
    void (*restartGame)();
    bool (*isSendingActions)(); // a star-base action request is in flight
    void (*sendActions)();
};
void setGameCalls(const GameCalls* calls); // null restores the program's

void subscribe();
void unsubscribe();
void onEvent(uint8_t eventId, void* data);

bool isInfoShown();
bool isUiHidden();
bool isRestartAllowed();
void _reset(); // tests: the start values

} // namespace debug_hotkeys
