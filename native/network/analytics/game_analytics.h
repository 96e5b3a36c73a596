// Exception reports to the game server's analytics endpoint: script errors, sprites scripts could
// not make and unreadable plist data, each sent once per distinct message when the engine
// configuration allows it. Main thread only.
#pragma once

#include "native/network/analytics/exception_report.h"

namespace game_analytics {

constexpr const char* kTrackExceptionPath = "/proto_gs_api/analytics/track_exception";
constexpr const char* kReportKey = "proto_data";

// Creates the analytics request queue; call after GSProtocol::init.
bool init();
void shutdown(); // removes the queue; call before GSProtocol::shutdown

// The switch "handle_errors" in the dictionary "analytics" of the engine configuration "config";
// the configuration module sets it whenever that configuration is loaded. Off until then.
void setHandleErrors(bool enabled);

// Reports category and message once (repeats of the last message are dropped). findLocation: add
// the script location found in the message to the report's name.
void trackException(const char* category, const char* message, bool findLocation);

void _reset(); // forgets the last reported message and the switch. Tests only.

} // namespace game_analytics
