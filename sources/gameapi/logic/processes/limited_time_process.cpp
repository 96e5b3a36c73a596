/*
 * Gives a limited-time building its life span, taken from the configuration of the building's
 * type, and tells the building when the span has run out.
 */
#include "sources/gameapi/logic/processes/limited_time_process.h"

#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building.h"

namespace gameAPI {

LimitedTimeProcess::LimitedTimeProcess(StarBase* starBase, BaseObject* owner)
    : TimedProcess(starBase, owner, false) {
    // With an owner that is not a building the duration set by the base class stays.
    if (Building* building = ownerBuilding())
        mDuration = std::max(0, Building::getInfo_getBuildingLimitedTime(building->getBuildingType()));
}

void LimitedTimeProcess::complete() {
    if (Building* building = ownerBuilding()) building->onLimitedTimeProcessFinished(this);
}

bool LimitedTimeProcess::load(const game_logic::builds::LimitedTimeProcess& record) {
    // The life time occupies no drone: the drone field is not read.
    const bool needsDrone = mNeedsDrone;
    // Kept across readRecord, which can overwrite both drone fields.
    const int droneUID = mDroneUID;
    readRecord(record.process_data());
    mNeedsDrone = needsDrone;
    mDroneUID = droneUID;
    return true;
}

} // namespace gameAPI
