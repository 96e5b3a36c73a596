/*
 * Shows SDL's modal message boxes and falls back to the log where none can appear. Both box
 * functions go through runBox, which asks hasDisplay first and yields -1 when it has no button id.
 * The two hook functions finish by calling onClose if one was given, so a flow that waits for it
 * continues.
 */
#include "platform/message_box.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "platform/kiv_window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace kiv_win32 {
namespace {

bool isHeadlessDriver(const char* name) {
    return name && (strcmp(name, "dummy") == 0 || strcmp(name, "offscreen") == 0);
}

bool isSet(const char* variable) {
    const char* value = getenv(variable);
    return value && *value;
}

Uint32 iconFlag(MessageBoxIcon icon) {
    switch (icon) {
    case mbiError:
        return SDL_MESSAGEBOX_ERROR;
    case mbiInformation:
        return SDL_MESSAGEBOX_INFORMATION;
    default:
        return SDL_MESSAGEBOX_WARNING;
    }
}

// Shows the box; -1 when no box could be shown (the text is logged then), else the button id.
int runBox(const char* title, const char* text, Uint32 flags, SDL_Window* owner,
           const SDL_MessageBoxButtonData* buttons, int numButtons) {
    // Null texts become empty ones, since both are passed to SDL and to the "%s" of the log line.
    title = title ? title : "";
    text = text ? text : "";
    int pressed = -1;
    if (hasDisplay()) {
        const SDL_MessageBoxData data = {flags, owner, title, text, numButtons, buttons, nullptr};
        if (SDL_ShowMessageBox(&data, &pressed) != 0) pressed = -1;
    }
    if (pressed < 0) KIV_LOG_WARNING("Message box '%s': %s\n", title, text);
    return pressed;
}

} // namespace

bool hasDisplay() {
    // Once SDL's video is up, its actual driver decides; before that, the environment variable
    // tells which headless driver was requested. Either one rules out a box even when DISPLAY is
    // set.
    if (SDL_WasInit(SDL_INIT_VIDEO) && isHeadlessDriver(SDL_GetCurrentVideoDriver())) return false;
    if (isHeadlessDriver(getenv("SDL_VIDEODRIVER"))) return false;
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

void showSystemBox(const char* title, const char* text, MessageBoxIcon icon, SDL_Window* owner) {
    // The single button answers to both Return and Escape, so either key closes the box. Its id is
    // not needed and the result is dropped.
    const SDL_MessageBoxButtonData ok = {
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    runBox(title, text, iconFlag(icon), owner, &ok, 1);
}

bool askYesNo(const char* title, const char* text) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    // Yes is 1 and No is 0, so the -1 of a box that could not be shown also counts as Yes.
    return runBox(title, text, SDL_MESSAGEBOX_WARNING, nullptr, buttons, 2) != 0;
}

void showMessageBox(const char* title, const char* text, platform::MessageBoxCallback onClose) {
    // SDL places a box with an owner over its owner, so no centring step is needed here.
    showSystemBox(title, text, mbiWarning, kiv_window::getWindow());
    if (onClose) onClose();
}

void notImplemented(const char*, const char*, int, platform::DialogCallback onClose, int, int) {
    // The assertion comes first, then the callback gets 0 as its result.
    KIV_ASSERT_MSG(false, "!\"Not implemented now\"");
    if (onClose) onClose(0);
}

} // namespace kiv_win32
