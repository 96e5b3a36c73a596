// The exception report: the script location rules, the name and the serialised ExceptionEvent.
#include "native/network/analytics/exception_report.h"

#include "native/tools/tools.h"
#include "proto/analytics.pb.h"

#include <cstring>

namespace game_analytics {

namespace {

// Rule 1: the name between the first two double quotes, ".lua" added when missing.
bool nameFromQuotes(const std::string& text, std::string& name, size_t& searchPoint) {
    // The text [string "GameLogic"]:123: oops gives the name GameLogic.lua. The search point is
    // the opening quote, so the caller's search for the line number skips colons that come earlier
    // in the text.
    const size_t q1 = text.find('"');
    if (q1 == std::string::npos) return false;
    const size_t q2 = text.find('"', q1 + 1);
    // Empty quotes are refused here, which gives the traceback rule its turn.
    if (q2 == std::string::npos || q2 <= q1 + 1) return false;
    name = text.substr(q1 + 1, q2 - q1 - 1);
    if (name.find(".lua") == std::string::npos) name += ".lua";
    searchPoint = q1;
    return true;
}

// Rule 2: the file name of a traceback line "[ path/file.lua ]:line".
bool nameFromTraceback(const std::string& text, std::string& name, size_t& searchPoint) {
    const size_t end = text.find(".lua ]:");
    if (end == std::string::npos) return false;
    // Searching backwards from the extension finds the last slash of the path: [
    // scripts/ui/Menu.lua ]:45: gives Menu.lua, without its directories.
    const size_t slash = text.rfind('/', end);
    if (slash == std::string::npos) return false;
    name = text.substr(slash + 1, end - slash - 1) + ".lua";
    searchPoint = slash;
    return true;
}

} // namespace

bool findScriptLocation(const char* message, std::string& location) {
    if (!message) return false;
    const std::string text(message);
    std::string name;
    size_t searchPoint = 0;
    // The traceback rule runs only when the quote rule fails. When both fail, location is left
    // untouched.
    if (!nameFromQuotes(text, name, searchPoint) && !nameFromTraceback(text, name, searchPoint)) return false;
    const size_t c1 = text.find(':', searchPoint);
    if (c1 != std::string::npos) {
        size_t c2 = text.find(':', c1 + 1);
        // Without a second colon the rest of the text is taken as the line number. With nothing
        // between the colons the name stays without one.
        if (c2 == std::string::npos) c2 = text.size();
        if (c2 > c1 + 1) name += ":" + text.substr(c1 + 1, c2 - c1 - 1);
    }
    location = name;
    return true;
}

void composeReportName(const char* category, const char* message, bool findLocation,
                       SimpleString<kNameSize>& name) {
    name.assignTruncated(category ? category : "");
    std::string location;
    if (findLocation && findScriptLocation(message, location))
        name.appendFormatTruncated(" [%s]", location.c_str());
    const size_t size = message ? std::strlen(message) : 0;
    // The checksum covers the whole message, so two different errors at the same script line
    // normally get different names.
    name.appendFormatTruncated(" %u", tools::getCRC32(message, static_cast<int32_t>(size)));
}

bool buildExceptionReport(const char* category, const char* message, bool findLocation, std::string& out) {
    kiv_proto::analytics::ExceptionEvent event;
    kiv_proto::analytics::EventKwarg* kwarg = event.add_kwargs();
    kwarg->set_key("msg");
    kwarg->set_string_value(message ? message : "");
    SimpleString<kNameSize> name;
    composeReportName(category, message, findLocation, name);
    event.set_name(name.c_str(), name.length());
    out.clear();
    return event.SerializeToString(&out);
}

} // namespace game_analytics
