// The server clock and the per-answer values of the game server.
#include "native/network/gsprotocol/gsprotocol_server_time.h"

#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/time.h"

namespace GSProtocol {

namespace {

struct TimeState {
    task::CriticalSection* lock = nullptr;
    int64_t base = 0;           // server seconds at the last accepted answer; 0: none yet
    int64_t referenceCount = 0; // counter value when the elapsed time was last taken
    double elapsedSeconds = 0;  // counted on top of the base since then
    int64_t lastResult = 0;     // the last value handed out; the clock never goes below it
    bool debug = false;
    ServerInfoString serverInfo;
    ServerTagString serverTag;
};

TimeState gTime;
seams::Slot<int64_t (*)()> gCounter({"GSProtocol::detail::setCounterSource", seams::kNone, seams::kStart,
                                     "a test clock: the default is the engine's performance counter"});

int64_t readCounter() {
    return gCounter ? gCounter() : kiv_time::getPerformanceCounter();
}

} // namespace

bool initServerTime() {
    if (!gTime.lock) gTime.lock = task::createCriticalSection();
    task::ScopedLock lock(gTime.lock);
    gTime.base = 0;
    gTime.referenceCount = readCounter();
    gTime.elapsedSeconds = 0;
    gTime.serverTag.clear();
    return gTime.lock != nullptr;
}

void shutdownServerTime() {
    task::deleteCriticalSection(gTime.lock);
    gTime.lock = nullptr;
}

int64_t getServerTimeCurrent() {
    task::ScopedLock lock(gTime.lock);
    const int64_t now = readCounter();
    const double seconds = kiv_time::getElapsedMs(gTime.referenceCount, now) * 0.001;
    gTime.referenceCount = now;
    if (seconds >= 0) {
        gTime.elapsedSeconds += seconds;
    } else {
        KIV_LOG_WARNING("Server time from last update is negative %d! Ignore it...\n",
                        static_cast<int>(seconds));
    }
    const int64_t result = gTime.base + static_cast<int64_t>(gTime.elapsedSeconds);
    if (result < gTime.lastResult) {
        // A later answer moved the base below what was handed out: hold until the clock catches up.
        gTime.elapsedSeconds += static_cast<double>(gTime.lastResult - result);
        return gTime.lastResult;
    }
    gTime.lastResult = result;
    return result;
}

int64_t getServerTimeLastUpdate() {
    task::ScopedLock lock(gTime.lock);
    return gTime.base;
}

bool isDebug() {
    return gTime.debug;
}

const char* getServerInfo() {
    return gTime.serverInfo.c_str();
}

const char* getServerTag() {
    return gTime.serverTag.c_str();
}

void clearServerTag() {
    gTime.serverTag.clear();
}

void updateFromResponse(const gs_protocol::Response& response, double firstByteSeconds) {
    if (response.has_server_info()) gTime.serverInfo.assignTruncated(response.server_info().c_str());
    if (response.has_server_time()) {
        // The wire field is a signed 32-bit number; read as unsigned it stays right past 2038.
        const int64_t serverSeconds = static_cast<uint32_t>(response.server_time());
        const int64_t delay =
            firstByteSeconds > 0 && firstByteSeconds < 86400.0 ? int64_t(firstByteSeconds) : 0;
        const int64_t candidate = serverSeconds + delay;
        task::ScopedLock lock(gTime.lock);
        if (candidate > gTime.base) {
            gTime.base = candidate;
            gTime.referenceCount = readCounter();
            gTime.elapsedSeconds = 0;
        }
    }
    if (response.has_debug()) gTime.debug = response.debug();
    if (response.has_server_tag()) gTime.serverTag.assignTruncated(response.server_tag().c_str());
}

namespace detail {

void setCounterSource(int64_t (*counter)()) {
    gCounter = counter;
}

void resetServerTime() {
    shutdownServerTime();
    gTime = TimeState();
}

} // namespace detail

} // namespace GSProtocol
