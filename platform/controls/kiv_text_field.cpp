/*
 * Keeps a single edit box in gField and changes it in response to SDL events. handleEvent passes
 * committed text to insertText and key presses to onKeyDown; whatever changes the text goes
 * through insertText or eraseRange, which then report it with notifyChanged. Positions are UTF-16
 * units, and the boundary helpers keep steps and cuts from landing inside a surrogate pair. open
 * closes an earlier field before it installs the new one, and close resets gField before it calls
 * the listener.
 */
#include "platform/controls/kiv_text_field.h"

#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "platform/key_codes.h"

#include <algorithm>
#include <string>

namespace kiv_text_field {
namespace {

constexpr char16_t kBullet = 0x25CF;
constexpr int kFontNameSize = 32;

// A default Field is the closed state, so assigning Field() resets every setting at once. caret
// and anchor lie between 0 and text.size() and are equal when nothing is selected.
struct Field {
    bool open = false;
    SDL_Rect rect = {0, 0, 0, 0};
    SimpleString<kFontNameSize> fontName;
    int fontHeight = 0;
    int limit = kDefaultTextLimit;
    std::u16string text;
    int caret = 0;
    int anchor = 0; // the other end of the selection
    std::string holder;
    int32_t textColor = 0;
    platform::TextFieldListener* listener = nullptr;
    int keyboardType = ktDefault;
    bool centered = false;
    bool capitalize = false;
    // Set by the key-up of Enter just before it calls close, so a close from elsewhere reports
    // false.
    bool confirmedByEnter = false;
};

Field gField;
// Both getters write here, so a call to either replaces the text behind a pointer obtained
// earlier.
std::string gUtf8; // the last text handed out by getText or getDisplayText

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// With 'a' followed by a surrogate pair (three units), position 3 steps to 2, finds the low half
// there and goes on to 1.
int previousBoundary(const std::u16string& text, int pos) {
    if (pos <= 0) return 0;
    --pos;
    if (pos > 0 && isLowSurrogate(text[pos]) && isHighSurrogate(text[pos - 1])) --pos;
    return pos;
}

// The mirror step: in the same three units, position 1 moves to 2, sees the low half and ends at
// 3.
int nextBoundary(const std::u16string& text, int pos) {
    const int size = (int)text.size();
    if (pos >= size) return size;
    ++pos;
    if (pos < size && isLowSurrogate(text[pos]) && isHighSurrogate(text[pos - 1])) ++pos;
    return pos;
}

// The longest prefix of at most units UTF-16 units that does not split a surrogate pair.
size_t fitUnits(const std::u16string& text, size_t units) {
    if (text.size() <= units) return text.size();
    // A cut right after a high surrogate would leave half a character, so it moves back by one:
    // 'a' plus a pair cut to 2 units keeps only 'a'.
    if (units > 0 && isHighSurrogate(text[units - 1])) --units;
    return units;
}

int selectionStart() {
    return std::min(gField.caret, gField.anchor);
}
int selectionEnd() {
    return std::max(gField.caret, gField.anchor);
}

// The text as the listener receives it: UTF-8 of at most 1023 UTF-16 units.
std::string reportedText() {
    std::u16string cut = gField.text.substr(0, fitUnits(gField.text, kReportedTextUnits));
    std::string out;
    tools::wideToUtf8(cut.c_str(), &out);
    return out;
}

// Callers update the text and the caret first, so a listener that reads the getters sees the new
// state. The string passed is a temporary and ends with the call.
void notifyChanged() {
    if (gField.listener) gField.listener->onTextFieldChanged(reportedText().c_str());
}

// Replaces the selection with typed or pasted text, filtered by the field's kind and cut to its
// limit. Nothing changes when none of it fits.
void insertText(const char* utf8) {
    std::string source = utf8 ? utf8 : "";
    // Upper-casing comes before the conversion and the cut, so the limit is measured on the text
    // that is really inserted.
    if (gField.capitalize) source = simple_string::toUpper(source.c_str());
    std::u16string typed;
    tools::utf8ToWide(source.c_str(), &typed);
    if (gField.keyboardType == ktNumber)
        std::erase_if(typed, [](char16_t c) { return c < u'0' || c > u'9'; });
    const int start = selectionStart();
    const int end = selectionEnd();
    // The selection is about to go, so its units count as free: with a limit of 10, 8 units of
    // text and 3 selected, kept is 5 and room is 5. open does not cut its initial text, so kept
    // can exceed the limit; max then stops a negative room from becoming a huge size_t.
    const int kept = (int)gField.text.size() - (end - start);
    const int room = std::max(0, gField.limit - kept);
    typed.resize(fitUnits(typed, (size_t)room));
    if (typed.empty()) return; // filtered out or no room: the field stays as it is
    gField.text.replace(start, end - start, typed);
    gField.caret = gField.anchor = start + (int)typed.size();
    notifyChanged();
}

// An empty range returns without a report, which is how Backspace at the start and Delete at the
// end do nothing.
void eraseRange(int start, int end) {
    if (start >= end) return;
    gField.text.erase(start, end - start);
    gField.caret = gField.anchor = start;
    notifyChanged();
}

// Leaving the anchor behind is what grows or shrinks the selection. pos is not checked, so callers
// pass a character boundary inside the text.
void moveCaret(int pos, bool extend) {
    gField.caret = pos;
    if (!extend) gField.anchor = pos;
}

void copySelection() {
    if (gField.keyboardType == ktPassword || selectionStart() == selectionEnd()) return;
    std::u16string part = gField.text.substr(selectionStart(), selectionEnd() - selectionStart());
    std::string utf8;
    tools::wideToUtf8(part.c_str(), &utf8);
    SDL_SetClipboardText(utf8.c_str());
}

// Printable keys fall to the default case, because their characters arrive separately as
// SDL_TEXTINPUT; inserting them here too would double them.
void onKeyDown(const SDL_Keysym& key) {
    const bool shift = key.mod & KMOD_SHIFT;
    const bool ctrl = key.mod & KMOD_CTRL;
    const bool selection = selectionStart() != selectionEnd();
    const int size = (int)gField.text.size();
    switch (key.sym) {
    case SDLK_BACKSPACE:
        if (selection)
            eraseRange(selectionStart(), selectionEnd());
        else
            eraseRange(previousBoundary(gField.text, gField.caret), gField.caret);
        break;
    case SDLK_DELETE:
        if (selection)
            eraseRange(selectionStart(), selectionEnd());
        else
            eraseRange(gField.caret, nextBoundary(gField.text, gField.caret));
        break;
    case SDLK_LEFT:
        // Without Shift, a selection collapses to its near edge instead of stepping: with 2 to 6
        // selected, Left goes to 2 and Right to 6.
        moveCaret(selection && !shift ? selectionStart() : previousBoundary(gField.text, gField.caret),
                  shift);
        break;
    case SDLK_RIGHT:
        moveCaret(selection && !shift ? selectionEnd() : nextBoundary(gField.text, gField.caret), shift);
        break;
    case SDLK_HOME:
        moveCaret(0, shift);
        break;
    case SDLK_END:
        moveCaret(size, shift);
        break;
    case SDLK_a:
        if (ctrl) {
            gField.anchor = 0;
            gField.caret = size;
        }
        break;
    case SDLK_c:
        if (ctrl) copySelection();
        break;
    case SDLK_x:
        // The password test is repeated here because copySelection would return silently and the
        // erase would still delete the text.
        if (ctrl && gField.keyboardType != ktPassword && selection) {
            copySelection();
            eraseRange(selectionStart(), selectionEnd());
        }
        break;
    case SDLK_v:
        if (ctrl && SDL_HasClipboardText()) {
            char* pasted = SDL_GetClipboardText();
            // A single-line field keeps the first line.
            std::string line = pasted ? pasted : "";
            // SDL hands the clipboard string to the caller, so it is freed once line holds a copy.
            SDL_free(pasted);
            // Without a line break find_first_of gives npos and the whole text stays. A paste that
            // starts with a break becomes empty and leaves the selection alone.
            line = line.substr(0, line.find_first_of("\r\n"));
            if (!line.empty()) insertText(line.c_str());
        }
        break;
    default:
        break;
    }
}

bool isInside(int x, int y) {
    const SDL_Point point = {x, y};
    return SDL_PointInRect(&point, &gField.rect);
}

// Pixel height of a font of points at the display's vertical resolution (96 dpi when unknown),
// rounded as the Windows font mapping does, with 90 points to the inch.
int fontPixels(int points) {
    float dpi = 96.0f;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, nullptr, nullptr, &dpi) != 0) dpi = 96.0f;
    // Adding 45, half the divisor, rounds to nearest: 12 points at 96 dpi give (1152 + 45) / 90 =
    // 13 pixels.
    const int64_t product = (int64_t)points * (int64_t)(dpi + 0.5f);
    return (int)((product + 45) / 90);
}

} // namespace

bool open(int x, int y, int width, int height, const char* fontName, int fontSize, int maxLength,
          const char* text, const char* holder, int32_t textColor, platform::TextFieldListener* listener,
          int keyboardType, bool centered, bool, bool capitalize) {
    if (gField.open) close();
    Field field;
    field.open = true;
    field.rect = {x, y, width, height};
    field.fontName.assignTruncated(fontName);
    field.fontHeight = fontPixels(fontSize);
    if (maxLength > 0) field.limit = maxLength;
    tools::utf8ToWide(text, &field.text);
    field.holder = holder ? holder : "";
    field.textColor = textColor;
    field.listener = listener;
    field.keyboardType = keyboardType;
    field.centered = centered;
    field.capitalize = capitalize;
    // The anchor stays 0, so the first typed character replaces the initial text.
    if (text && *text) field.caret = (int)field.text.size(); // all of it selected
    gField = std::move(field);
    SDL_SetTextInputRect(&gField.rect);
    SDL_StartTextInput();
    return true;
}

bool close() {
    if (!gField.open) return false;
    const std::string finalText = reportedText();
    platform::TextFieldListener* listener = gField.listener;
    const bool byEnter = gField.confirmedByEnter;
    // The field is gone before the listener hears of it, so the listener may open another.
    gField = Field();
    // Must come before the callback: a listener that opens another field starts text input again,
    // and a later stop would switch it off.
    SDL_StopTextInput();
    if (listener) listener->onTextFieldClosed(finalText.c_str(), byEnter);
    return true;
}

bool isOpen() {
    return gField.open;
}

void init(int) {}

void shutdown() {
    close();
}

bool handleEvent(const SDL_Event& event) {
    if (!gField.open) return false;
    switch (event.type) {
    case SDL_TEXTINPUT:
        insertText(event.text.text);
        return true;
    // Unfinished input method text is swallowed without being stored; only committed text changes
    // the field.
    case SDL_TEXTEDITING:
        return true;
    case SDL_KEYDOWN:
        if (kiv_win32::isSystemKey(event.key.keysym.sym, event.key.keysym.mod)) return false;
        onKeyDown(event.key.keysym);
        return true;
    case SDL_KEYUP:
        if (kiv_win32::isSystemKey(event.key.keysym.sym, event.key.keysym.mod)) return false;
        // Every key-up stays with the field; Enter confirms and closes it.
        if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
            // Must be set before close, which reads the flag and then resets the field.
            gField.confirmedByEnter = true;
            close();
        }
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return isInside(event.button.x, event.button.y);
    case SDL_MOUSEMOTION:
        return isInside(event.motion.x, event.motion.y);
    default:
        return false;
    }
}

const char* getText() {
    return tools::wideToUtf8(gField.text.c_str(), &gUtf8);
}

const char* getDisplayText() {
    if (gField.keyboardType != ktPassword) return getText();
    std::u16string masked;
    // Stepping by character gives a surrogate pair one bullet, so three units holding 'a' and a
    // pair show two.
    for (int pos = 0; pos < (int)gField.text.size(); pos = nextBoundary(gField.text, pos))
        masked.push_back(kBullet);
    return tools::wideToUtf8(masked.c_str(), &gUtf8);
}

const char* getHolder() {
    return gField.holder.c_str();
}

const char* getFontName() {
    return gField.fontName.c_str();
}

int getFontHeight() {
    return gField.fontHeight;
}

int32_t getTextColor() {
    return gField.textColor;
}

SDL_Rect getRect() {
    return gField.rect;
}

int getCaret() {
    return gField.caret;
}

void getSelection(int* start, int* end) {
    if (start) *start = selectionStart();
    if (end) *end = selectionEnd();
}

bool isCentered() {
    return gField.centered;
}

} // namespace kiv_text_field
