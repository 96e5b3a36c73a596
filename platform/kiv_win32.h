// The process's spine: opens the main window, prepares the engine, runs the message loop with a
// frame whenever no window event is waiting, and shuts the engine down when the window closes.
// Everything here runs on the main thread.
#pragma once

namespace kiv_win32 {

using RootInitFunc = bool (*)(); // the game's start; its result is not read
using ExitFunc = void (*)();     // the game's stop, before the engine stops

// The whole life of the application; returns the exit code of the quit message, or 0 when the
// window cannot be created. width x height is the client and viewport size, minWidth x minHeight
// the smallest client size. The caption is not used (the title is fixed). Once per process.
int main(const char* caption, int width, int height, int minWidth, int minHeight, RootInitFunc rootInit,
         ExitFunc onExit);
// Hooks, folders, device id, start record, app::init, purchases, activation, the game's start.
void prepareToStart(int width, int height, RootInitFunc rootInit);
void tick(); // one frame
void quit(); // ends the run loop with exit code 0

void installHooks();            // the platform's hooks in the callback table
bool isStarted();               // from the window's creation until main returns
void _setStarted(bool started); // tests that feed window events without main

} // namespace kiv_win32
