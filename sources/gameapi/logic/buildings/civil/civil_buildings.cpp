/*
 * Keeps one drone on the star base under the pod's own uid; a pod without a star base adds and
 * removes none.
 */
#include "sources/gameapi/logic/buildings/civil/civil_buildings.h"

#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

DronPod::DronPod(uint32_t uid, StarBase* starBase) : Building(uid, starBase) {
    if (starBase) starBase->getDrones()->addDrone(int(getUID()));
}

void DronPod::onEnd() {
    if (mStarBase) mStarBase->getDrones()->removeDrone(int(getUID()));
    Building::onEnd();
}

} // namespace gameAPI
