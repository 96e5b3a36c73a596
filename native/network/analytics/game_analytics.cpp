// Exception reports: an ExceptionEvent serialised into the argument "proto_data" of a request on
// the analytics queue. Nobody waits for the answer.
#include "native/network/analytics/game_analytics.h"

#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"

#include <cstring>

namespace game_analytics {

namespace {

struct AnalyticsState {
    bool handleErrors = false;
    std::string lastMessage; // the last message reported, whatever became of its report
    GSProtocol::Queue* queue = nullptr;
};

AnalyticsState gState;

} // namespace

bool init() {
    if (gState.queue) return true;
    gState.queue = GSProtocol::createQueue(16, false, 15, 1, false);
    return gState.queue != nullptr;
}

void shutdown() {
    if (gState.queue && GSProtocol::hasQueue(gState.queue)) GSProtocol::removeQueue(gState.queue);
    gState.queue = nullptr;
}

void setHandleErrors(bool enabled) {
    gState.handleErrors = enabled;
}

void trackException(const char* category, const char* message, bool findLocation) {
    if (!gState.handleErrors) return;
    if (!category || !*category || !message || !*message) return;
    if (gState.lastMessage == message) return;
    gState.lastMessage = message;

    std::string report;
    if (!buildExceptionReport(category, message, findLocation, report)) {
        KIV_LOG_ERROR("Couldn't serialize exception report '%s'\n", category);
        return;
    }
    gs_protocol::KeyValues params;
    params.addData(kReportKey, report.data(), static_cast<int>(report.size()));
    GSProtocol::makeRequest(kTrackExceptionPath, &params, gState.queue);
}

void _reset() {
    gState.handleErrors = false;
    gState.lastMessage.clear();
    gState.queue = nullptr;
}

} // namespace game_analytics
