// The native text field: one single-line edit box over the main window while the user interface
// edits a text. It takes typed text through SDL text input and the editing keys, and reports
// changes and the final text to its listener. The engine draws it from the state below.
#pragma once

#include "platform/controls/text_field_listener.h"

#include <SDL.h>

#include <cstdint>

namespace kiv_text_field {

// Keyboard types of open.
enum KeyboardType { ktDefault = 0, ktNumber = 1, ktEmail = 2, ktPassword = 3 };

constexpr int kDefaultTextLimit = 30000; // UTF-16 units of a field without maxLength
constexpr int kReportedTextUnits = 1023; // the text handed to the listener is cut to this

// Opens a field at the client rectangle (closing an open one first). fontSize is in points;
// maxLength above 0 limits the text in UTF-16 units; holder is the hint shown for an empty text
// without focus. reserved is not read.
bool open(int x, int y, int width, int height, const char* fontName, int fontSize, int maxLength,
          const char* text, const char* holder, int32_t textColor, platform::TextFieldListener* listener,
          int keyboardType, bool centered, bool reserved, bool capitalize);
// Closes the open field and tells its listener the final text; false when none was open.
bool close();
bool isOpen();
void init(int screenHeight); // nothing to prepare on this platform
void shutdown();             // closes the open field

// Keyboard and text input while the field is open, and pointer events over it: true when the
// field took the event (the main window then does not see it).
bool handleEvent(const SDL_Event& event);

// State of the open field for drawing and tests. Positions count UTF-16 units.
const char* getText();        // UTF-8, valid until the text changes
const char* getDisplayText(); // the text, or one bullet per character in a password field
const char* getHolder();
const char* getFontName();
int getFontHeight(); // pixels
int32_t getTextColor();
SDL_Rect getRect();
int getCaret();
// The selected range [start, end); start == end without a selection.
void getSelection(int* start, int* end);
bool isCentered();

} // namespace kiv_text_field
