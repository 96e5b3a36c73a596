// Duration texts of the configs and the server: number-and-letter groups with the letters w, d, h,
// m and s (either case), such as "1d12h", read into whole seconds.
#pragma once

namespace game_tools {

// For each unit letter from the left, the number at the start of the text after the previous
// letter counts that many weeks, days, hours, minutes or seconds, whatever the order of the
// groups. Null or empty text and a number without a letter give 0; the sum saturates at the int
// range instead of overflowing.
int parseConfigTimeStr(const char* text);

} // namespace game_tools
