/*
 * Moves a living drone along its path, rebuilds a postponed path, and calls "onDestinationReached"
 * only in the step that finishes the path.
 */
#include "sources/gameplay/update_logic/dron_update_logic.h"

#include "sources/gameplay/unitpath/unit_path.h"

bool DronUpdateLogic::update(float dt) {
    if (mState != stateAlive) return true;
    if (mPath && !mPath->isFinished()) {
        if (mPath->isNotPostponed()) {
            mPath->update(dt);
            if (mPath->isFinished()) call("onDestinationReached");
        } else {
            mPath->rebuild();
        }
    }
    updateSprites(dt);
    return true;
}
