/*
 * Measures the time between active frames and, while armed, turns a long gap into a restart spread
 * over at least two calls of updateHandler. The first call asks the loads to stop and blocks
 * actions; later calls wait until nothing loads and then restart the game. The frame queue and the
 * activation event both drive that handler, and plain globals hold the state between calls.
 * Everything outside is reached through gEnv, so a double can replace the program's calls.
 */
#include "sources/root/restart_checker.h"

#include "native/app/app.h"
#include "native/common/config.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/resources/resource_loader.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/root/perf_manager.h"
#include "sources/root/root.h"

namespace GameRestartChecker {
namespace {

bool contentBusy() {
    const int state = perf_manager::getState();
    return state == perf_manager::stQuerying || state == perf_manager::stDownloading;
}

const Environment kProgram = {
    &app::isActive,
    &kiv_time::getSecondsSince1970,
    [] { return gameAPI::profile::getStarBase() != nullptr; },
    [] { return resource_loader::isProcessingAsync() || contentBusy(); },
    [] {
        resource_loader::cancelAsyncProcess();
        if (contentBusy()) perf_manager::cancelDownload();
    },
    &gameAPI::protocol::stopActions,
    &root::startGame,
};
// A set of calls passes the check only when all seven are present, because updateHandler calls
// them without null tests.
seams::Slot<const Environment*> gEnv({"GameRestartChecker::setEnvironment", seams::kProgram, seams::kStart,
                                      "its default, the program's own calls (a test's double may stand in)"},
                                     &kProgram, [](const Environment* const& e) {
                                         return e && e->isActive && e->now && e->hasStarBase && e->isBusy &&
                                                e->cancelLoads && e->blockActions && e->restartGame;
                                     });

bool gArmed = false;
bool gRestarting = false;
bool gRestartedFlag = false;
bool gInstalled = false;
int64_t gLastTime = 0;
int gTimeout = kDefaultTimeout;

// Runs the check as soon as the application is active again instead of waiting for the next frame.
void onActivated(uint8_t, void*) {
    updateHandler(0.0f);
}

} // namespace

void setEnvironment(const Environment* environment) {
    gEnv = environment ? environment : &kProgram;
}

void init(int queue, int timeout) {
    gRestarting = false;
    gArmed = false;
    gLastTime = gEnv->now();
    gTimeout = timeout;
    gInstalled = vary::addVaryHandler(&updateHandler, queue);
    event::registerCallback(EVENT_APP_ACTIVATED, &onActivated);
    // The first start counts as fresh too, so the flag is set without any restart.
    gRestartedFlag = true;
    gameAPI::StarBase::setFreshStartHook(&takeRestartedFlag);
}

void shutdown() {
    gameAPI::StarBase::setFreshStartHook(nullptr);
    gRestartedFlag = false;
    if (gInstalled) vary::removeVaryHandler(&updateHandler);
    gInstalled = false;
    event::unregisterCallback(EVENT_APP_ACTIVATED, &onActivated);
}

void arm(bool armed) {
    gArmed = armed;
}

void resetInactiveTime() {
    gLastTime = gEnv->now();
}

// Reading clears the flag: the first caller after a start or restart gets true, the next one
// false.
bool takeRestartedFlag() {
    const bool flag = gRestartedFlag;
    gRestartedFlag = false;
    return flag;
}

bool isArmed() {
    return gArmed;
}

bool isRestarting() {
    return gRestarting;
}

void updateHandler(float) {
    // An inactive call leaves gLastTime at the last active frame, so the whole background time
    // shows up as one gap on return.
    if (!gEnv->isActive()) return;
    const int64_t now = gEnv->now();
    if (gArmed) {
        if (gRestarting) {
            if (gEnv->isBusy()) {
                gLastTime = now;
                return;
            }
            gRestarting = false;
            gArmed = false;
            // Set before the restart, so a base that asks the hook during that call already gets
            // true.
            gRestartedFlag = true;
            gEnv->restartGame();
        } else {
            const int64_t elapsed = now - gLastTime;
            // With a timeout of 5 and the last active frame at 100, a return at 106 gives 6 and
            // restarts, while 104 gives 4 and does not. A clock set back to 90 gives -10, which
            // hides the real gap and therefore restarts as well; a step back of one second is
            // tolerated.
            if (gEnv->hasStarBase() && (elapsed >= gTimeout || elapsed < -1)) {
                KIV_LOG_INFO("Try to restart game after inactive time '%d' seconds\n", int(elapsed));
                gEnv->cancelLoads();
                gRestarting = true;
                gEnv->blockActions();
            }
        }
    }
    gLastTime = now;
}

int configuredTimeout() {
    const plist::Elem main = config::getNumConfigs() > 0 ? config::get(0) : plist::Elem();
    return main.getElementByPath("network.starbase_lifetime_in_bg").getInt(kDefaultTimeout);
}

} // namespace GameRestartChecker
