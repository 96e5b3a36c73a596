// Duration texts of the configs and the server: number-and-letter groups in the order w, d, h, m,
// s (either case), such as "1d12h", read into whole seconds.
#pragma once

namespace game_tools {

// For each letter in that order found in the rest of the text, the number at the start of the
// rest counts that many weeks, days, hours, minutes or seconds, and the rest moves past the
// letter. Null or empty text and a number without a letter give 0; the sum saturates at the int
// range instead of overflowing.
int parseConfigTimeStr(const char* text);

} // namespace game_tools
