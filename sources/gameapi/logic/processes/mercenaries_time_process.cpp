/*
 * Counts a cooldown down in seconds and tells the owner's star port when it is over. A new process
 * has nothing left to wait for, so load has to set the remaining time from the server's end time
 * before the first update.
 */
#include "sources/gameapi/logic/processes/mercenaries_time_process.h"

#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "sources/gameapi/logic/attack/attack_modules.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"

#include <algorithm>

namespace gameAPI {

MercenariesTimeProcess::MercenariesTimeProcess(StarBase* starBase, BaseObject* owner)
    : Process(starBase, owner, false),
      mDuration(std::max(0, AttackInfo::getInfo_MercenrariesCooldownTime())) {}

bool MercenariesTimeProcess::update(float dt) {
    if (mCancelled) return false;
    mRemaining -= dt;
    // A rest of up to a thousandth of a second counts as over.
    if (double(mRemaining) <= 0.001) {
        complete();
        return false;
    }
    return true;
}

float MercenariesTimeProcess::getRemainingTime() const {
    // Written so that NaN gives 0.
    return mRemaining > 0.0f ? std::min(mRemaining, float(mDuration)) : 0.0f;
}

void MercenariesTimeProcess::complete() {
    Building* building = ownerBuilding();
    if (StarPort* starPort = building ? building->getStarPort() : nullptr)
        starPort->onMercenariesTimeFinished(this);
}

bool MercenariesTimeProcess::load(uint32_t endTimestamp) {
    const int64_t left = int64_t(endTimestamp) - GSProtocol::getServerTimeCurrent();
    // With a duration of 200, an end at 1300 seen at 1000 gives 200 and not 300; a past end gives
    // 0, so the next update completes.
    mRemaining = float(std::clamp<int64_t>(left, 0, mDuration));
    return true;
}

} // namespace gameAPI
