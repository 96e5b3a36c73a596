#include "sources/gameapi/profile/profile.h"

#include "native/common/account_new.h"
#include "native/core/assert.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/protocol/protocol.h"

namespace gameAPI {
namespace profile {

namespace {

constexpr unsigned kQueueCapacity = 32;
constexpr int kQueueTimeout = 15; // seconds, connection and whole transfer
constexpr int kQueueAttempts = 4;
constexpr int kQueueSlowThreshold = 5; // seconds until a running request is reported slow

bool gInited = false;
GSProtocol::Queue* gGameAPIQueue = nullptr;
StarBase* gStarBase = nullptr;

} // namespace

void init() {
    if (!KIV_REPORT(!gInited) || !KIV_REPORT(gGameAPIQueue == 0)) return;
    gGameAPIQueue = GSProtocol::createQueue(kQueueCapacity, false, kQueueTimeout, kQueueAttempts, false);
    if (gGameAPIQueue) GSProtocol::setQueueSlowThreshold(gGameAPIQueue, kQueueSlowThreshold);
    account_new::setGSQueue(gGameAPIQueue);
    gStarBase = nullptr;
    const vary::QueueInfo info = {4, 1.0f, 1.0f, "VARY_GAME_API_QUEUE"};
    vary::createQueue(kGameAPIVaryQueue, info);
    protocol::startup();
    gInited = true;
}

void shutdown() {
    if (!gInited) return;
    protocol::shutdown();
    gStarBase = nullptr;
    if (gGameAPIQueue) GSProtocol::removeQueue(gGameAPIQueue);
    gGameAPIQueue = nullptr;
    account_new::setGSQueue(nullptr);
    vary::destroyQueue(kGameAPIVaryQueue);
    gInited = false;
}

bool isInited() {
    return gInited;
}

GSProtocol::Queue* getGameAPIQueue() {
    return gGameAPIQueue;
}

StarBase* getStarBase() {
    return gStarBase;
}

StarBase* getStarBaseChecked() {
    KIV_REPORT(gStarBase != nullptr);
    return gStarBase;
}

void setStarBase(StarBase* starBase) {
    gStarBase = starBase;
}

void releaseStarBase(const StarBase* starBase) {
    if (gStarBase == starBase) gStarBase = nullptr;
}

} // namespace profile
} // namespace gameAPI
