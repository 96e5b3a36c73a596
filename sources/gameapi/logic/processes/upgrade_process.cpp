/*
 * Times a building's upgrade and, on completion, hands itself to the owning building, which
 * applies the result; both load overloads feed one shared record reader.
 */
#include "sources/gameapi/logic/processes/upgrade_process.h"

#include "proto/builds.pb.h"
#include "proto/space_tile.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

UpgradeProcess::UpgradeProcess(StarBase* starBase, BaseObject* owner) : TimedProcess(starBase, owner, true) {
    Building* building = ownerBuilding();
    // The lookup uses the building's level at construction. A negative configured time becomes 0,
    // so mDuration is not negative here.
    if (starBase && building && starBase->isStarted())
        mDuration =
            std::max(0, starBase->getBuildingUpgradeTime(building->getBuildingType(), building->getLevel()));
}

void UpgradeProcess::complete() {
    if (Building* building = ownerBuilding()) building->onUpgradeProcessFinished(this);
}

bool UpgradeProcess::load(const game_logic::builds::BuildUpgradeProcess& record) {
    readRecord(record.process_data());
    return true;
}

bool UpgradeProcess::load(const game_logic::space_tile::BuildProcess& record) {
    readRecord(record.process_data());
    return true;
}

} // namespace gameAPI
