#include "platform/key_codes.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace key_codes_test {

namespace {

TEST(KeyCodes, KeysMapToVirtualKeyCodes) {
    const std::pair<SDL_Keycode, int32_t> cases[] = {
        {SDLK_a, 'A'},          {SDLK_z, 'Z'},         {SDLK_0, '0'},         {SDLK_9, '9'},
        {SDLK_RETURN, 0x0D},    {SDLK_KP_ENTER, 0x0D}, {SDLK_ESCAPE, 0x1B},   {SDLK_BACKSPACE, 0x08},
        {SDLK_TAB, 0x09},       {SDLK_SPACE, 0x20},    {SDLK_LEFT, 0x25},     {SDLK_UP, 0x26},
        {SDLK_RIGHT, 0x27},     {SDLK_DOWN, 0x28},     {SDLK_F1, 0x70},       {SDLK_F12, 0x7B},
        {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},   {SDLK_RCTRL, 0x11},    {SDLK_LALT, 0x12},
        {SDLK_KP_0, 0x60},      {SDLK_KP_9, 0x69},     {SDLK_KP_MINUS, 0x6D}, {SDLK_DELETE, 0x2E},
        {SDLK_HOME, 0x24},      {SDLK_PAGEDOWN, 0x22}, {SDLK_MINUS, 0xBD},    {SDLK_EQUALS, 0xBB},
        {SDLK_BACKQUOTE, 0xC0}, {SDLK_QUOTE, 0xDE},    {SDLK_SLASH, 0xBF},    {SDLK_LEFTBRACKET, 0xDB},
        {SDLK_UNKNOWN, 0},      {SDLK_AUDIOPLAY, 0},   {SDLK_F24, 0},
    };
    for (const auto& [key, virtualKey] : cases)
        EXPECT_EQ(kiv_win32::virtualKeyOf(key), virtualKey) << SDL_GetKeyName(key);
}

TEST(KeyCodes, SystemKeys) {
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        bool system;
    };
    const Case cases[] = {
        {SDLK_a, KMOD_NONE, false},     {SDLK_a, KMOD_LALT, true},
        {SDLK_RETURN, KMOD_RALT, true}, {SDLK_LALT, KMOD_LALT, true},
        {SDLK_F10, KMOD_NONE, true},    {SDLK_F4, KMOD_LALT, true},
        {SDLK_a, KMOD_LSHIFT, false},   {SDLK_a, KMOD_LCTRL | KMOD_RALT, false}, // AltGr typing
        {SDLK_F9, KMOD_NONE, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv_win32::isSystemKey(c.key, c.mod), c.system) << SDL_GetKeyName(c.key) << " " << c.mod;
}

} // namespace

} // namespace key_codes_test
