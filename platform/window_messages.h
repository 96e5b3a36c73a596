// The main window's events turned into engine calls: life-cycle changes, closing, keyboard and
// pointer input as the application core's input records.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace kiv_win32 {

// The run loop's handler: true when the event was handled. Nothing is handled before the
// platform has started.
bool onWindowMessage(const SDL_Event& event);

// Input records to the application core; nothing while the wait box is shown.
void postKeyEvent(int type, int key, int modifiers);
void postPointerEvent(int type, int x, int y, int wheel);
int getModifiers();                    // of the keys held now
int modifiersOf(uint16_t keyboardMod); // 1 Ctrl, 2 Shift, 4 Alt of SDL modifier bits

void _resetWindowMessages(); // back to the state at start (tests)

} // namespace kiv_win32
