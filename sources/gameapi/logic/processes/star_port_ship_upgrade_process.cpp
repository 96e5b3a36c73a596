/*
 * Times a star ship's upgrade and reports its end to the owner's star port; without a building or
 * star port nothing is told.
 */
#include "sources/gameapi/logic/processes/star_port_ship_upgrade_process.h"

#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"

namespace gameAPI {

StarPortShipUpgradeProcess::StarPortShipUpgradeProcess(StarBase* starBase, BaseObject* owner)
    : TimedProcess(starBase, owner, true) {}

// The upper bound is tested before the cast, since converting a float beyond int's range is
// undefined. 89.9 gives 89, 0.5 gives 0.
void StarPortShipUpgradeProcess::setDuration(float seconds) {
    // Written so that NaN gives 0.
    mDuration = seconds >= 1.0f ? (seconds < 2147483520.0f ? int(seconds) : INT32_MAX) : 0;
}

void StarPortShipUpgradeProcess::complete() {
    Building* building = ownerBuilding();
    if (StarPort* starPort = building ? building->getStarPort() : nullptr)
        starPort->onShipUpgradeProcessFinished(this);
}

bool StarPortShipUpgradeProcess::load(const game_logic::builds::UpgradeStarShipProcess& record) {
    readRecord(record.process_data());
    return true;
}

} // namespace gameAPI
