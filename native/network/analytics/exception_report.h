// The exception report sent to the analytics endpoint: an ExceptionEvent named after the category,
// the script location and the message's CRC-32, carrying the message as its keyword "msg".
#pragma once

#include "native/tools/simple_string.h"

#include <string>

namespace game_analytics {

constexpr uint32_t kNameSize = 1024; // characters of a report name, terminator included

// The script location ("scripts/GameLogic.lua:123") named in an error text; false when none.
bool findScriptLocation(const char* message, std::string& location);
// The report's name: the category, " [location]" when asked for and found, " <CRC-32 of message>".
void composeReportName(const char* category, const char* message, bool findLocation,
                       SimpleString<kNameSize>& name);
// The serialised exception report; false when it cannot be encoded.
bool buildExceptionReport(const char* category, const char* message, bool findLocation, std::string& out);

} // namespace game_analytics
