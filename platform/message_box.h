// Modal message boxes. Without a display a box logs its text and closes at once, so flows that
// wait for it go on.
#pragma once

#include "native/core/platform.h"

struct SDL_Window;

namespace kiv_win32 {

enum MessageBoxIcon { mbiWarning, mbiError, mbiInformation };

bool hasDisplay(); // an X11 or Wayland display that a box can appear on

// A modal box with one OK button; owner may be null. Returns when the box is closed.
void showSystemBox(const char* title, const char* text, MessageBoxIcon icon, SDL_Window* owner);
// A modal Yes/No warning box without owner; true for Yes (also without a display).
bool askYesNo(const char* title, const char* text);

// The warning box over the main window behind the message-box hook; onClose runs after it.
void showMessageBox(const char* title, const char* text, platform::MessageBoxCallback onClose);
// The hook of operations this platform does not offer: raises the assertion, then completes.
void notImplemented(const char* title, const char* text, int value1, platform::DialogCallback onClose,
                    int value2, int value3);

} // namespace kiv_win32
