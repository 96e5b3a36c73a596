/*
 * Translates SDL events for the main window into application calls and input records.
 * onWindowMessage is the entry: the text field is offered each event first, and what it leaves is
 * sorted by type. Keys and pointer events end in postKeyEvent and postPointerEvent, which drop
 * them while the wait box is up. The last pointer position and the minimised flag are carried over
 * between events, so the order of events matters.
 */
#include "platform/window_messages.h"

#include "native/app/app.h"
#include "native/graphics/render.h"
#include "platform/controls/kiv_text_field.h"
#include "platform/key_codes.h"
#include "platform/kiv_win32.h"
#include "platform/kiv_window.h"
#include "platform/loading_window.h"

#include <cmath>

namespace kiv_win32 {
namespace {

constexpr int kWheelNotch = 120; // one notch of a Windows wheel delta

bool gMinimised = false;
math::Vec2 gLastPointer = {0, 0};

bool isMainWindow(Uint32 windowId) {
    SDL_Window* window = kiv_window::getWindow();
    return window && SDL_GetWindowID(window) == windowId;
}

void onWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The renderer may not exist yet, but the loading boxes have to follow the new size even
        // then.
        if (Render* render = Render::getInstance()) render->setViewport(event.data1, event.data2);
        placeLoadingWindows(event.data1, event.data2);
        kiv_text_field::close();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // While minimised, focus changes are ignored: the minimise and restore cases below make
        // the activation calls themselves, and a focus event may arrive on either side of them.
        if (!gMinimised) app::onActivate();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!gMinimised) app::onDeactivate();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!gMinimised) {
            gMinimised = true;
            // Deactivation comes before the background call, and restoring runs the pair in
            // reverse order.
            app::onDeactivate();
            app::onEnterBackground();
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (gMinimised) {
            app::onEnterForeground();
            app::onActivate();
            // Cleared after both calls, so a focus event handled during them is still ignored.
            gMinimised = false;
        }
        break;
    default:
        break;
    }
}

// The wheel's turn in Windows delta units (120 a notch, positive away from the user).
int wheelDelta(const SDL_MouseWheelEvent& event) {
    // preciseY carries the fractions of smooth scrolling; the whole number serves when it is 0.
    // Half a notch gives 60. A flipped direction is negated so that the sign does not depend on
    // the system's scroll setting.
    const float notches = event.preciseY != 0 ? event.preciseY : float(event.y);
    const int delta = (int)std::lround(notches * kWheelNotch);
    return event.direction == SDL_MOUSEWHEEL_FLIPPED ? -delta : delta;
}

void onWheel(const SDL_MouseWheelEvent& event) {
    int width = 0, height = 0;
    SDL_GetWindowSize(kiv_window::getWindow(), &width, &height);
    const int x = event.mouseX, y = event.mouseY;
    // The far edges are exclusive: in a window 800 wide, x may be 0 to 799.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // One notch away from the user is 120 and is sent as -12; half a notch is sent as -6. The
    // integer division turns a delta below 10 into 0, and the record is still sent.
    postPointerEvent(app::ieWheel, x, y, -(wheelDelta(event) / 10));
}

bool onKey(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    // System keys and keys without a virtual code are left unhandled, so the caller gets false and
    // no record is sent.
    if (isSystemKey(key.sym, key.mod)) return false;
    const int virtualKey = virtualKeyOf(key.sym);
    if (virtualKey == 0) return false;
    const bool down = event.type == SDL_KEYDOWN;
    postKeyEvent(down ? app::ieKeyDown : app::ieKeyUp, virtualKey, modifiersOf(key.mod));
    // Back follows the release of Escape, so holding the key down and its repeats do not trigger
    // it. The wait box test is needed here because the one in postKeyEvent covers only the record.
    if (!down && virtualKey == kVkEscape && !isWaitBoxShown()) app::onBackPressed();
    return true;
}

} // namespace

bool onWindowMessage(const SDL_Event& event) {
    if (!isStarted()) return false;
    // The open text field has the keyboard and the pointer over it.
    if (kiv_text_field::handleEvent(event)) return true;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (!isMainWindow(event.window.windowID)) return false;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            kiv_window::postQuitMessage(0);
            return true;
        }
        onWindowEvent(event.window);
        // Reported as unhandled even though it was acted on; only closing the window counts as
        // handled. The wheel case does the same.
        return false;
    case SDL_QUIT: // a termination signal, or the last window closed
        kiv_window::postQuitMessage(0);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return onKey(event.key);
    case SDL_MOUSEMOTION:
        if (event.motion.state & SDL_BUTTON_LMASK) {
            postPointerEvent(app::ieTouchMoved, event.motion.x, event.motion.y, 0);
        } else {
            // The hover record goes first and moves gLastPointer. For a move from 10, 10 to 15, 12
            // it has 10, 10 as the previous point, while the moved record after it has 15, 12 as
            // both points.
            postPointerEvent(app::iePointerHover, event.motion.x, event.motion.y, 0);
            postPointerEvent(app::iePointerMoved, event.motion.x, event.motion.y, 0);
        }
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        // A press that the field did not take for itself ends the editing before the touch begins.
        kiv_text_field::close();
        postPointerEvent(app::ieTouchBegan, event.button.x, event.button.y, 0);
        return true;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        postPointerEvent(app::ieTouchEnded, event.button.x, event.button.y, 0);
        return true;
    case SDL_MOUSEWHEEL:
        onWheel(event.wheel);
        return false;
    default:
        return false;
    }
}

void postKeyEvent(int type, int key, int modifiers) {
    if (isWaitBoxShown()) return;
    app::InputEvent record; // all zero
    record.type = type;
    record.key = key;
    record.modifiers = modifiers;
    app::onInput(&record);
}

void postPointerEvent(int type, int x, int y, int wheel) {
    // Returns before gLastPointer is updated, so after the wait box closes the first move is
    // measured from the last point before it appeared.
    if (isWaitBoxShown()) return;
    app::InputEvent record; // all zero
    record.type = type;
    record.modifiers = getModifiers();
    const math::Vec2 point = {float(x), float(y)};
    switch (type) {
    case app::ieTouchBegan:
        record.touches[0] = point;
        gLastPointer = point;
        // A new touch has no earlier point. Using its own position gives a movement of 0 instead
        // of a jump from where the pointer was last seen.
        record.prevTouches[0] = point;
        record.numTouches = 1;
        break;
    case app::ieTouchMoved:
    case app::ieTouchEnded:
    case app::iePointerMoved:
    case app::iePointerHover:
        // The old position has to be read before the next line overwrites it.
        record.prevTouches[0] = gLastPointer;
        gLastPointer = point;
        record.touches[0] = point;
        record.numTouches = 1;
        break;
    case app::ieWheel:
        // Both axes get the same amount, and numTouches stays 0, so the block that fills the
        // changed touches is skipped.
        record.scrollDelta = {float(wheel), float(wheel)};
        record.scrollPos = point;
        break;
    default:
        break;
    }
    if (record.numTouches > 0) {
        // There is a single pointer, so each touch in the record is also a changed one; the unused
        // entries copy zeros.
        for (int i = 0; i < app::kMaxTouches; ++i) {
            record.changedTouches[i] = record.touches[i];
            record.prevChangedTouches[i] = record.prevTouches[i];
        }
        record.numChangedTouches = record.numTouches;
    }
    app::onInput(&record);
}

int modifiersOf(uint16_t keyboardMod) {
    // Each group mask covers the left and right key, so holding both Shift keys adds the value
    // once. Ctrl with Shift gives 1 + 2 = 3.
    return (keyboardMod & KMOD_SHIFT ? app::kModShift : 0) + (keyboardMod & KMOD_CTRL ? app::kModCtrl : 0) +
           (keyboardMod & KMOD_ALT ? app::kModAlt : 0);
}

int getModifiers() {
    return modifiersOf((uint16_t)SDL_GetModState());
}

void _resetWindowMessages() {
    gMinimised = false;
    gLastPointer = {0, 0};
}

} // namespace kiv_win32
