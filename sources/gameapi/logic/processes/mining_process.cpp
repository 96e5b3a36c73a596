/*
 * Turns passing time into a mine's output in whole seconds, carrying the fraction to the next
 * update. The same whole seconds run down the boost, and the mine is told when that is used up.
 */
#include "sources/gameapi/logic/processes/mining_process.h"

#include "native/core/assert.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"

#include <algorithm>

namespace gameAPI {

bool MiningProcess::update(float dt) {
    mPendingTime += dt;
    // Written so that NaN gives no whole second; the pending time cannot pass the largest int.
    if (!(mPendingTime >= 1.0f)) return true;
    // 2147483520 is the largest float below 2^31; casting anything from 2^31 up to int would be
    // undefined.
    const int whole = mPendingTime < 2147483520.0f ? int(mPendingTime) : INT32_MAX;
    Building* building = ownerBuilding();
    BaseMine* mine = building ? building->getMine() : nullptr;
    KIV_REPORT(mine);
    if (mine && !mine->isUpgrading()) {
        float coef = 1.0f;
        if (mine->isBoosting()) {
            KIV_REPORT(mBoostTimeRemained > 0);
            coef = mine->getBoostMiningCoef();
        }
        // For 7200 an hour, a boost of 1.5 and 2 whole seconds this is 6, before the base's
        // multiplier.
        float amount = float(mine->getRPH()) * coef / 3600.0f * float(whole);
        const int type = mine->getResourceType();
        amount *= BaseMine::getProductionMultiplier(mStarBase, type);
        mine->addResource(type, double(amount));
    }
    // Taken off even while the mine is upgrading, so that time is not paid out afterwards. From
    // 2.4 pending seconds 0.4 stay.
    mPendingTime -= float(whole);
    if (mine && mine->isBoosting()) {
        mBoostTimeRemained = int(std::max<int64_t>(int64_t(mBoostTimeRemained) - whole, INT32_MIN));
        if (mBoostTimeRemained < 1) mine->onBoostFinished();
    }
    return true;
}

bool MiningProcess::cancel() {
    KIV_REPORT_MSG(false, "!\"WTF!? Can't cancel mining process!\"");
    return false;
}

} // namespace gameAPI
