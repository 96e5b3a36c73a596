// Keyboard keys as the engine's input records carry them: Windows virtual-key codes.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>

namespace kiv_win32 {

// Virtual-key codes the platform itself reacts to.
constexpr int32_t kVkBack = 0x08;
constexpr int32_t kVkReturn = 0x0D;
constexpr int32_t kVkEscape = 0x1B;

// The virtual-key code of a key, 0 for a key without one.
int32_t virtualKeyOf(SDL_Keycode key);
// True for the keys Windows reports as system keys: any key while Alt is held without Ctrl, and
// F10. They do not become engine input.
bool isSystemKey(SDL_Keycode key, uint16_t modifiers);

} // namespace kiv_win32
