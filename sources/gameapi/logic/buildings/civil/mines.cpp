/*
 * Runs a mine from its production rate to the payout. A level update sets the base rate and may
 * create the mining process, and collecting moves stored units into the base's storages through
 * the star base. A boost is split in two: the flag and coefficient are members here, while the
 * remaining time is held by the mining process, so boosting needs a process. Collecting and
 * boosting call star base code that can end the mine, so both set up a Watch beforehand and test
 * it before going on with the mine.
 */
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/profile/profile.h"

#include "native/core/assert.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/boost/mine_boost_helper.h"
#include "sources/gameapi/logic/buildings/level_table.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/mining_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gameAPI {

void BaseMine::onEnd() {
    // The member is emptied before the process is destroyed, so code reached during the
    // destruction finds null and not a dying process.
    Process::destroy(std::exchange(mMiningProcess, nullptr));
    BaseStorage::onEnd();
}

int BaseMine::getInfo_RPH(int buildingType, int level) {
    const level_table::Level* entry = level_table::level(buildingType, level);
    // A level without valid mining data is reported and yields 0, so such a mine produces nothing.
    const bool valid = entry && entry->mining.isValid();
    KIV_REPORT_MSG(valid, "attr.isValid()");
    return valid ? entry->rph : 0;
}

float BaseMine::getProductionMultiplier(StarBase* starBase, int resourceType) {
    if (!KIV_REPORT(starBase)) return 1.0f;
    // The bonuses multiply each other, and the mini boost is in percent: a ratio of 1.5, a titan
    // bonus of 2 and a boost of 20 give 1.5 * 2 * 1.2 = 3.6. Antimatter gets no corporation bonus.
    float multiplier = float(starBase->getPremiumAdvisor()->getMiningRatio());
    if (resourceType == resources::rtTitan) multiplier *= starBase->getCorporationInfo()->getTitanBonus();
    if (resourceType == resources::rtEnergy) multiplier *= starBase->getCorporationInfo()->getEnergyBonus();
    const int boost = starBase->getMiniBoostValue({mini_boosts::mbpResourceProduce, resourceType});
    return multiplier * (1.0f + 0.01f * float(boost));
}

bool BaseMine::load(const game_logic::builds::Build& info) {
    if (!BaseStorage::load(info)) return false;
    // The remaining time can be kept by the process alone, so without one the recorded boost is
    // left out and the mine still loads.
    if (!info.has_boost() || !mMiningProcess) return true;
    const bool available = isBoostAvailable();
    if (!KIV_REPORT(available)) return true;
    builds::BoostState state;
    if (builds::boostFromProto(info.boost(), MineBoostHelper::getInfo_miningCoef(getBuildingType(), mLevel),
                               &state)) {
        mBoosting = true;
        mBoostMiningCoef = state.coefficient;
        static_cast<MiningProcess*>(mMiningProcess)->setBoostTimeRemained(state.secondsLeft);
    }
    return true;
}

void BaseMine::updateLevelParams() {
    BaseStorage::updateLevelParams();
    mRPH = getInfo_RPH(getBuildingType(), mLevel);
    // Created at most once and kept through later level updates. While an upgrade runs none is
    // made; the first update after it makes up for that.
    if (!mMiningProcess && mStarBase && mStarBase->getMode() == StarBase::modeOwn && !isUpgrading())
        mMiningProcess = Process::create(Process::Mining, mStarBase, this);
}

// A destroyed mine refuses even its own resource, so getResource gives -1 for it and addResource
// fails.
bool BaseMine::canStoreResource(int resourceType) const {
    return !mDestroyed && resourceType == getResourceType();
}

int BaseMine::getActualRPH() const {
    return truncatedIntOr(double(mRPH) * getProductionMultiplier(mStarBase, getResourceType()), 0);
}

int BaseMine::getCollected() const {
    return truncatedIntOr(mStoredResources[getResourceType()], 0);
}

bool BaseMine::collectResources() {
    const int type = getResourceType();
    const double available = mStoredResources[type];
    if (!(available > 0.0) || !mStarBase) return false;
    // With 120.7 stored, room for 500 moves 120 and room for 50 moves 50. A negative room counts
    // as none, and the collection ends with nothing taken.
    const int room = mStarBase->getFreeSpaceForResource(type);
    // Only whole units reach the storages; the fraction stays in the mine.
    const int amount = int(std::min(available, double(std::max(room, 0))));
    if (amount <= 0) return false;
    // Taken from the mine before the storing, whose handler may collect again (nothing is taken
    // twice), release the base or remove the mine (the collection stops).
    const Watch watch(this);
    addResource(type, -double(amount));
    if (!mStarBase->creditResource(type, amount)) {
        if (watch.holds()) addResource(type, double(amount)); // refused: it stays in the mine
        return false;
    }
    if (!watch.holds()) return false;
    protocol::starBaseAction(protocol::sbaMineCollectResources,
                             {protocol::Param("objUID", int(getUID())),
                              protocol::Param("type", resources::typeToProto(type)),
                              protocol::Param("value", double(amount))});
    // Antimatter from the generators advances no mission.
    if (type == resources::rtTitan || type == resources::rtEnergy) {
        EventMissions::Event event;
        event.buildingType = numBuildingTypes;
        event.amount = amount;
        mStarBase->getEventMissions()->updateProgress(type == resources::rtTitan ? 5 : 6, event);
        mStarBase->getMissions()->updateProgress(type == resources::rtTitan ? 5 : 6, amount);
    }
    return true;
}

bool BaseMine::fillResources() {
    const int type = getResourceType();
    // Tops up to the capacity: 400 stored of 1000 adds 600. The lower bound of 0 keeps a mine
    // holding more than its capacity from being drained.
    addResource(type, std::max(0.0, double(mCapacity) - mStoredResources[type]));
    protocol::starBaseAction(protocol::sbaFillGenerator, {protocol::Param("objUID", int(getUID()))});
    return true;
}

bool BaseMine::isBoostAvailable() const {
    return MineBoostHelper::isBoostAvailable(getBuildingType(), mLevel);
}

bool BaseMine::canBoost() const {
    if (mBoosting || isUpgrading() || !isBoostAvailable() || !mMiningProcess || !mStarBase) return false;
    return mStarBase->hasEnoughCrystals(MineBoostHelper::getInfo_crystalCost(getBuildingType(), mLevel));
}

bool BaseMine::boost() {
    const bool can = canBoost();
    if (!KIV_REPORT(can)) return false;
    // Read before the payment, since the handler may change the mine's level and the refund below
    // must equal what was paid.
    const int cost = MineBoostHelper::getInfo_crystalCost(getBuildingType(), mLevel);
    const Watch watch(this);
    const bool res = mStarBase->spendCrystals(cost, "boost mine");
    // The crystals' handler may have released the base or removed the mine: the boost stops.
    if (!watch.holds()) return false;
    if (!KIV_REPORT(res)) return false;
    // It may also have boosted the mine or started its upgrade: this price goes back.
    if (mBoosting || isUpgrading() || !mMiningProcess) {
        if (cost > 0) mStarBase->creditCrystals(cost, "boost mine");
        return false;
    }
    protocol::starBaseAction(protocol::sbaEnableBoost, {protocol::Param("objUID", int(getUID()))});
    mBoosting = true;
    mBoostMiningCoef = MineBoostHelper::getInfo_miningCoef(getBuildingType(), mLevel);
    static_cast<MiningProcess*>(mMiningProcess)
        ->setBoostTimeRemained(MineBoostHelper::getInfo_time(getBuildingType(), mLevel));
    // Told last, when flag, coefficient and timer are all set, so the handler sees a complete
    // boost and no member is used after it.
    if (GameAPIEventHandler* handler = mStarBase->getEventHandler()) handler->onMineBoostStarted(getUID());
    return true;
}

int BaseMine::getBoostTimeRemained() const {
    KIV_REPORT(isBoosting());
    return mBoosting && mMiningProcess ? static_cast<MiningProcess*>(mMiningProcess)->getBoostTimeRemained()
                                       : 0;
}

void BaseMine::onBoostFinished() {
    KIV_REPORT(isBoosting());
    // Both values are reset before the handler is told, so a handler that looks at the mine, or
    // boosts it again, starts from an unboosted state that is not overwritten afterwards.
    mBoosting = false;
    mBoostMiningCoef = 1.0f;
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onMineBoostFinished(getUID());
}

} // namespace gameAPI
