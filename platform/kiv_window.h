// The main window "Varnholt" and its OpenGL contexts: a render context for the main thread and
// a loader context sharing its objects for the asynchronous loader's thread. Also the run loop,
// which takes one window event per turn and runs a frame whenever none is waiting and one is due.
#pragma once

#include <SDL.h>

namespace kiv_window {

using FrameFunc = void (*)();
// Reacts to one window event; true when it was handled.
using MessageHandler = bool (*)(const SDL_Event& event);

// Creates the window (the caption is not used: the title is fixed) with a client area of
// width x height, initialises GLEW and centres the window on the screen.
bool init(const char* caption, SDL_Surface* icon, int width, int height, int colorBits, bool fullScreen);
bool createWindow(const char* title, SDL_Surface* icon, int width, int height, int colorBits,
                  bool fullScreen);
void killWindow(); // releases what createWindow made
void destroy();    // killWindow; the normal shutdown leaves the window to the end of the process

SDL_Window* getWindow(); // null before creation
bool isActive();         // mapped and not minimised: the run loop runs frames only then
bool isFullScreen();
bool isDirectX(); // false: this build draws with OpenGL

// The desktop's resolution; leaving restores the placement. A switch the system refuses is logged
// and the mode stays as it was.
void setFullScreen(bool fullScreen);
// Resizes the client area keeping the horizontal centre and the top edge; the title shows it.
void setWindowSize(int width, int height);
bool toggleTranslucency(int percent); // true when translucent afterwards
void centerWindow(SDL_Window* window);
// Binds the loader context on the calling thread (true) or releases the thread's context (false).
bool makeContextCurrent(bool current);
void swapBuffers();
// The swap interval the next window asks the driver for (1 unless set: a swap waits for the
// display's refresh); a driver that refuses it is logged, and the run loop then waits that many
// refresh periods between frames itself (60 Hz when the display does not say). 0 runs frames as
// fast as they can: tests that need frames fast set it.
void setSwapInterval(int interval);
// The interval the driver applies to the window's render context, read back (0 without a window).
int getSwapInterval();
// The time the run loop keeps between frame starts because the driver refused the interval; 0
// when the swap waits, for interval 0 and without a window.
double getFramePeriodMs();

// The window's own reactions (minimising, Alt+Enter), then the installed handler.
void windowProc(const SDL_Event& event);
void setMessageHandler(MessageHandler handler); // the handler windowProc calls; null for none
// Installs the handler and runs until a quit message arrives; returns its exit code. A frame runs
// whenever no event gathered from the system is waiting and the window is active, once the frame
// period (getFramePeriodMs) has passed; until then the loop waits for events and dispatches each
// as it comes. While the window is hidden or minimised the loop waits for events without frames.
int runMessageLoop(FrameFunc frame, MessageHandler handler);
// Asks the run loop to end with exitCode; a quit already on its way is not doubled. Any thread.
void postQuitMessage(int exitCode);

// Tests only: the call that switches the window's full-screen mode (SDL's own for null).
using FullScreenSwitch = int (*)(SDL_Window* window, Uint32 flags);
void _setFullScreenSwitch(FullScreenSwitch fullScreenSwitch);

} // namespace kiv_window
