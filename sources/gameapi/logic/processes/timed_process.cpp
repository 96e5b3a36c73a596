/*
 * Advances a countdown and completes it when the duration is reached.
 */
#include "sources/gameapi/logic/processes/timed_process.h"

#include "sources/gameapi/protocol/rules/processes_rules.h"

namespace gameAPI {

bool TimedProcess::update(float dt) {
    if (mCancelled || !isRunnable()) return false;
    mElapsed += dt;
    if (mElapsed >= float(mDuration)) {
        complete();
        return false;
    }
    return true;
}

float TimedProcess::getRemainingTime() const {
    // A negative duration counts as 0; converted directly, -1 would become 4294967295.
    return processes::remainingTime(mElapsed, uint32_t(mDuration > 0 ? mDuration : 0));
}

} // namespace gameAPI
