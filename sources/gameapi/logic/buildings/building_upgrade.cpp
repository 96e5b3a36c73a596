// The economy of a building's levels: purchase, upgrade start, cancel and completion, finishing a
// process for crystals, the instant upgrade and the speed-up.
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/profile/profile.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/buildings/level_table.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gameAPI {

namespace {

bool isHeadquarters(int type) {
    return type == Building::btHeadquarters || type == Building::btSpaceHeadquarters;
}

// A building that reached a level. Its consequences are told from this copy: a script may
// remove the building while it is told.
struct Raised {
    StarBase* starBase;
    uint32_t uid;
    int type;
    int level;
};

// Experience for the step's time, the scripts, the quests.
// False when a handler told released the base: the caller stops there.
bool tellLevelRaised(const Raised& raised, int expSeconds, bool notify) {
    const profile::BaseWatch watch;
    raised.starBase->addExpForTime(expSeconds);
    if (!watch.holds()) return false;
    if (GameAPIEventHandler* handler = raised.starBase->getEventHandler(); handler && notify)
        handler->onUpgradeComplete(raised.uid);
    if (!watch.holds()) return false;
    raised.starBase->getQuests()->updateActions(raised.level == 1 ? 0 : 1);
    return watch.holds();
}

// False when a handler told released the base: the caller stops there.
bool reportLevelToMissions(const Raised& raised) {
    const profile::BaseWatch watch;
    raised.starBase->getMissions()->updateProgress(10, raised.type);
    if (!watch.holds()) return false;
    if (raised.level == 1) raised.starBase->getDailyRewards()->onBuildBuilding(raised.type);
    if (!watch.holds()) return false;
    EventMissions::Event event;
    event.buildingType = raised.type;
    event.level = raised.level;
    raised.starBase->getEventMissions()->updateProgress(10, event);
    return watch.holds();
}

} // namespace

Building::Price Building::stepPrice(int type, bool withDiscount, bool plainList) {
    Price price;
    if (mLevel == 0 && getInfo_needCrystalsForBuild(type)) {
        price.crystals = true;
        const int count = mStarBase ? mStarBase->getBuildingsCount(type) : 0;
        if (!KIV_REPORT_MSG(count > 0, "numSameBuildings > 0")) return price;
        price.amount = withDiscount && !plainList
                           ? getInfo_getNumCrystalsForBuildNewWithDiscount(type, count - 1)
                           : getInfo_getNumCrystalsForBuildNew(type, count - 1);
        return price;
    }
    // A complete level entry is read once; a missing one, and the space platform's, go through
    // the look-ups, which report.
    const level_table::Level* entry = type != btSpacePlatform ? level_table::level(type, mLevel) : nullptr;
    const bool complete =
        entry && entry->entry.isValid() && entry->costResource < resources::numResourceTypes;
    price.resource = complete ? entry->costResource : getInfo_upgradeCostResource(type, mLevel);
    if (price.resource == resources::rtAntimatter)
        price.amount = complete ? entry->cost : getInfo_getNumAntimatterForBuild(type, mLevel);
    else if (!mStarBase)
        price.amount = -1;
    else
        price.amount = complete ? mStarBase->discountedBuildingCost(entry->cost)
                                : mStarBase->getBuildingUpgradeCost(type, mLevel);
    return price;
}

bool Building::isHqLevelEnoughForUpgrade() {
    return hqLevelEnoughFor(getBuildingType());
}

bool Building::hqLevelEnoughFor(int type) {
    if (isHeadquarters(type)) return true;
    return mStarBase && mStarBase->getHeadquartersLevel() >= getInfo_hqMinLevel(type, mLevel);
}

bool Building::needsDroneForUpgrade() const {
    if (mLevel >= 1) return true;
    const int type = getBuildingType();
    if (getInfo_needCrystalsForBuild(type)) return false;
    if (type == btWall || type == btSpaceWall) return true;
    return getInfo_buildTime(type, 0) > 0;
}

bool Building::_canUpgrade(bool instantly, bool withDiscount) {
    if (!mStarBase || isUpgrading()) return false;
    const int type = getBuildingType();
    // The kind's top level from its entries; the space platform's, and a kind without entries
    // (which reports), through the look-up.
    const int kindMaxLevel = level_table::kind(type).maxLevel;
    const int maxLevel = type != btSpacePlatform && kindMaxLevel >= 0 ? kindMaxLevel : getInfo_maxLevel(type);
    if (mLevel < 0 || mLevel >= maxLevel) return false;
    const Price price = stepPrice(type, withDiscount, false);
    if (price.amount < 0) return false; // the configuration has no price for the step
    bool enough;
    if (price.crystals)
        enough = mStarBase->hasEnoughCrystals(price.amount);
    else if (instantly && price.resource != resources::rtAntimatter)
        enough = mStarBase->hasEnoughCrystals(getNumCrystalsForUpgradeInstantly());
    else
        enough = mStarBase->hasEnoughResource(price.resource, price.amount);
    return enough && hqLevelEnoughFor(type);
}

bool Building::canUpgrade(bool withExtraDrones, bool withDiscount) {
    if (!_canUpgrade(false, withDiscount)) return false;
    if (getBuildingType() == btHeadquarters && mLevel == 0) return true;
    return !needsDroneForUpgrade() || mStarBase->getDrones()->hasFreeDrone(withExtraDrones);
}

bool Building::canUpgradeInstantly() {
    return _canUpgrade(true, false);
}

bool Building::upgrade(bool withExtraDrones, bool withDiscount) {
    const bool can = canUpgrade(withExtraDrones, withDiscount);
    if (!KIV_REPORT(can)) return false;
    return _startUpgrade(withDiscount);
}

bool Building::_startUpgrade(bool withDiscount) {
    if (!mStarBase) return false;
    if (needsDroneForUpgrade() && !mStarBase->getDrones()->hasFreeDrone(true) &&
        getBuildingType() != btDronPod) {
        KIV_REPORT(false);
        return false;
    }
    // The price is read before the step starts: a platform under construction counts itself
    // among the platforms that set the next one's price.
    const Price price = stepPrice(withDiscount, false);
    // The drones' and the resources' handlers may release the base or remove the building.
    const Watch watch(this);
    Process* process = mStarBase->createProcess(Process::Upgrade, this);
    // A process the building never took ends with the building that is gone, or gives way to the
    // step the drones' handler started (and charged for) meanwhile.
    if (!watch.holds() || isUpgrading()) {
        Process::destroy(process);
        return watch.holds() && isUpgrading();
    }
    // The start is reported before it is charged: a price the drones' handler took meanwhile
    // (outside a held call) stops it before anything is sent.
    if (!_covers(price)) {
        KIV_LOG_WARNING("The upgrade's price is gone: the upgrade does not start\n");
        Process::destroy(process);
        return false;
    }
    mUpgradeProcess = process;
    if (!KIV_REPORT(mUpgradeProcess)) return false;
    if (getBuildingType() != btSpacePlatform) sendAction(protocol::sbaBuildingUpgradeStart);
    // Covered above and nothing spends in between under the hold: a refusal is a fault.
    const bool paid = _payForUpgrade(price);
    KIV_REPORT_MSG(paid, "the checked upgrade price is paid");
    if (!watch.holds()) return false;
    // A step without duration completes here: the level is raised and the process is gone.
    mStarBase->updateProcess(mUpgradeProcess, 0.0f);
    return true;
}

bool Building::_covers(const Price& price) const {
    if (price.amount <= 0) return true;
    return price.crystals ? mStarBase->hasEnoughCrystals(price.amount)
                          : mStarBase->hasEnoughResource(price.resource, price.amount);
}

bool Building::_payForUpgrade(const Price& price) {
    // Recorded before the payment, whose handler (outside a held call) may cancel and refund it;
    // a refusal tells no handler and leaves nothing charged.
    mCharged = price;
    if (price.amount <= 0) return true;
    const bool paid = price.crystals ? mStarBase->spendCrystals(price.amount, "building for crystals")
                                     : mStarBase->spendResource(price.resource, price.amount);
    if (!paid) mCharged = Price();
    return paid;
}

void Building::_refundUpgrade(const Price& charged) {
    // What the step charged; a step restored from the server refunds from the list price.
    const Price price = charged.amount >= 0 ? charged : stepPrice(false, true);
    if (price.amount <= 0) return;
    const int refund = int(int64_t(resources::getCancelResourceRestorePercent()) * price.amount / 100);
    if (refund <= 0) return;
    if (price.crystals)
        mStarBase->creditCrystals(refund, "building for crystals cancel");
    else
        mStarBase->creditResource(price.resource, refund);
}

bool Building::cancelUpgrade() {
    if (!KIV_REPORT(mUpgradeProcess)) return false;
    // The drones' and the resources' handlers may release the base or remove the building.
    const Watch watch(this);
    Process* process = mUpgradeProcess;
    const Price charged = mCharged;
    // A cancel its drones' handler asks for again finds the process cancelled and refunds nothing.
    if (process->isCancelled()) return false;
    // Sent first: a step the drones' handler starts again reaches the server after the cancel.
    sendAction(protocol::sbaBuildingUpgradeCancel);
    if (!process->cancel() || !watch.holds()) return false;
    // A step a handler started again keeps its process and its charge.
    if (mUpgradeProcess == process) mCharged = Price();
    _refundUpgrade(charged);
    if (!watch.holds()) return false;
    if (mUpgradeProcess == process) return abortUpgrade();
    Process::destroy(process);
    return true;
}

bool Building::abortUpgrade() {
    if (!KIV_REPORT(mUpgradeProcess)) return false;
    Process* process = mUpgradeProcess;
    if (!process->isCancelled()) process->cancel();
    mUpgradeProcess = nullptr;
    mCharged = Price();
    Process::destroy(process);
    StarBase* starBase = mStarBase;
    const uint32_t uid = getUID();
    if (GameAPIEventHandler* handler = starBase ? starBase->getEventHandler() : nullptr) {
        profile::BaseWatch watch;
        handler->onUpgradeCancel(uid);
        // The script told may have released the base or deleted the building.
        if (!watch.holds() || !isOn(starBase, this, uid)) return true;
    }
    if (mLevel == 0) destroy(this);
    return true;
}

bool Building::onUpgradeProcessFinished(Process* upgradeProcess) {
    if (!KIV_REPORT(upgradeProcess && mUpgradeProcess == upgradeProcess)) return false;
    mUpgradeProcess = nullptr;
    mCharged = Price();
    const int expSeconds = getInfo_buildTime(getBuildingType(), mLevel);
    if (!setLevel(mLevel + 1)) return false;
    if (!mStarBase) return true;
    const Raised raised{mStarBase, getUID(), getBuildingType(), mLevel};
    if (!tellLevelRaised(raised, expSeconds, true)) return true;
    if (!reportLevelToMissions(raised)) return true;
    if (raised.type == btHelicopterPlatform) raised.starBase->getMiniBoosts()->buy({1, -1}, true);
    return true;
}

bool Building::isUpgrading() const {
    return mUpgradeProcess && !mUpgradeProcess->isCancelled();
}

float Building::getUpgradeRemainedTime() const {
    if (!KIV_REPORT(mUpgradeProcess)) return -1.0f;
    return mUpgradeProcess->getRemainingTime();
}

float Building::getUpgradeTime() {
    if (!KIV_REPORT(mUpgradeProcess) || !mStarBase) return -1.0f;
    return float(mStarBase->getBuildingUpgradeTime(getBuildingType(), mLevel));
}

bool Building::canFinishProcess(Process* process) {
    if (!process || process->isCancelled() || !process->canFinishNow() || !mStarBase) return false;
    // Finished before it is charged: the crystals must cover the charge and what the finish pays
    // on its way.
    const int price = process->getFinishNowPrice();
    return price >= 0 && mStarBase->hasEnoughCrystals(_finishCharge(process));
}

int Building::getUpgradeFinishPayments() {
    if (!mUpgradeProcess || getBuildingType() != btHelicopterPlatform || !mStarBase) return 0;
    return std::max(mStarBase->getMiniBoosts()->getNextPrice({1, -1}), 0);
}

int Building::_finishCharge(Process* process) {
    int64_t charge = std::max(process->getFinishNowPrice(), 0);
    if (process == mUpgradeProcess) charge += getUpgradeFinishPayments();
    return int(std::min<int64_t>(charge, INT_MAX));
}

int Building::getNumCrystalsForFinishProcess(Process* process) const {
    if (!process || process->isCancelled()) return -1;
    return process->getFinishNowPrice();
}

bool Building::finishProcess(Process* process) {
    const bool canFinish = canFinishProcess(process);
    if (!KIV_REPORT(canFinish)) return false;
    const int price = process->getFinishNowPrice();
    SimpleString<64> reason;
    reason.formatTruncated("finish %s", process->getTypeName());
    // The completion may remove this building (only the star base is used afterwards) or release
    // the base: then nothing more is paid, and the callers send nothing.
    const BaseObject::Watch watch(nullptr);
    StarBase* starBase = mStarBase;
    if (!process->finishNow() || !watch.holds()) return false;
    const bool paid = price <= 0 || starBase->spendCrystals(price, reason.c_str());
    KIV_REPORT_MSG(paid, "the checked finish price is paid");
    return watch.holds();
}

bool Building::finishProcessFree(Process* process) {
    if (!KIV_REPORT(process)) return false;
    return process->finishNow();
}

bool Building::finishUpgrade() {
    if (canFinishProcess(mUpgradeProcess))
        sendAction(getBuildingType() == btSpacePlatform ? protocol::sbaBuildTileFinishNow
                                                        : protocol::sbaBuildingUpgradeFinishNow);
    return finishProcess(mUpgradeProcess);
}

int Building::getNumCrystalsForUpgradeInstantly() {
    if (!mStarBase) return -1;
    const int type = getBuildingType();
    const int resource = getInfo_upgradeCostResource(type, mLevel);
    const int cost = mStarBase->getBuildingUpgradeCost(type, mLevel);
    const int seconds = mStarBase->getBuildingUpgradeTime(type, mLevel);
    const int64_t freeSeconds = int64_t(resources::getFreeTimeForUpgradingBuildingAndShip()) * 60;
    int64_t crystals = seconds <= freeSeconds ? 0 : resources::getCrystalsForTime(seconds);
    const int held = mStarBase->getResource(resource);
    if (held < cost) crystals += resources::getCrystalsForResources(resource, cost - held);
    return int(std::min<int64_t>(crystals, INT32_MAX));
}

bool Building::upgradeInstantly(bool notify) {
    const bool can = canUpgradeInstantly() && mLevel + 1 <= getInfo_maxLevel(getBuildingType());
    if (!KIV_REPORT(can)) return false;
    const int type = getBuildingType();
    const int resource = getInfo_upgradeCostResource(type, mLevel);
    const int cost = mStarBase->getBuildingUpgradeCost(type, mLevel);
    const int crystals = getNumCrystalsForUpgradeInstantly();
    const int taken = std::min(mStarBase->getResource(resource), cost);
    const int level = mLevel;
    // The resources' and the crystals' handlers may release the base, remove the building or
    // raise it themselves: the price of this level is then given back.
    const Watch watch(this);
    const StarBase::InstantPrice price{resource, taken, crystals, "building upgrade instantly", true};
    const auto stands = [&] {
        return watch.holds() && mLevel == level && !isUpgrading() && level + 1 <= getInfo_maxLevel(type);
    };
    if (!mStarBase->payInstantPrice(price, stands)) return false;
    const int expSeconds = getInfo_buildTime(type, level);
    if (!setLevel(level + 1)) return false;
    const Raised raised{mStarBase, getUID(), type, mLevel};
    if (!tellLevelRaised(raised, expSeconds, notify)) return true;
    protocol::starBaseAction(
        protocol::sbaBuildingUpgradeInstantly,
        {protocol::Param("objUID", int(raised.uid)), protocol::Param("crystals", crystals)});
    reportLevelToMissions(raised);
    return true;
}

bool Building::speedUpProcess(Process* process, int seconds) {
    if (!process || process->isCancelled() || !mStarBase || seconds < 1) return false;
    // The completion's handlers may release the base: the callers send nothing then.
    const BaseObject::Watch watch(nullptr);
    mStarBase->updateProcess(process, float(seconds));
    return watch.holds();
}

bool Building::speedUpUpgrade(int seconds) {
    if (!mUpgradeProcess) return false;
    const int uid = int(getUID());
    if (!speedUpProcess(mUpgradeProcess, seconds)) return false;
    protocol::starBaseAction(protocol::sbaBuildingUpgradeForce,
                             {protocol::Param("objUID", uid), protocol::Param("count_seconds", seconds)});
    return true;
}

Building* Building::createNew(BuildingType type, StarBase* starBase, const math::Vec2& cell,
                              bool withDiscount) {
    if (!KIV_REPORT(starBase)) return nullptr;
    if (!KIV_REPORT_MSG(!isHeadquarters(type), "!\"Nobody can create or remove headquaters!\""))
        return nullptr;
    if (!KIV_REPORT(type >= 0 && type < numBuildingTypes) || !std::isfinite(cell.x) || !std::isfinite(cell.y))
        return nullptr;
    const bool developer = starBase->isDeveloper();
    const bool epic = starBase->getIsEpicBase();
    const int count = starBase->getBuildingsCount(type);
    const bool space = starBase->getState() == StarBase::stateSpace;
    const int hqLevel = space ? starBase->getSpaceHeadquartersLevel() : starBase->getHeadquartersLevel();
    if (!epic) {
        const int limit = space && isSpaceTower(type) ? getInfo_spaceTowersMaxCount(hqLevel)
                                                      : getInfo_maxCount(type, hqLevel);
        if (count >= limit) {
            if (!developer) KIV_REPORT_MSG(false, "!\"Can't build! Too many buildings of this type!\"");
            return nullptr;
        }
    }
    if (starBase->getHeadquartersLevel() < getInfo_hqMinLevel(type, 0)) {
        if (!developer) KIV_REPORT_MSG(false, "!\"Can't build! Headquarters level is too small!\"");
        return nullptr;
    }
    if (!developer) {
        if (!epic && getInfo_needCrystalsForBuild(type)) {
            const int price = withDiscount ? getInfo_getNumCrystalsForBuildNewWithDiscount(type, count)
                                           : getInfo_getNumCrystalsForBuildNew(type, count);
            if (!KIV_REPORT_MSG(price >= 0 && starBase->hasEnoughCrystals(price),
                                "!\"Can't build! Not enough crystals!\""))
                return nullptr;
        } else if (!epic && getInfo_needAntimatterForBuild(type, 0)) {
            const int price = getInfo_upgradeCost(type, 0);
            if (!KIV_REPORT_MSG(starBase->hasEnoughResource(resources::rtAntimatter, price),
                                "!\"Can't build! Not enough antimatter!\""))
                return nullptr;
        } else {
            const int price = starBase->getBuildingUpgradeCost(type, 0);
            if (!KIV_REPORT_MSG(price >= 0 &&
                                    starBase->hasEnoughResource(getInfo_upgradeCostResource(type, 0), price),
                                "!\"Can't build! Not enough resources!\""))
                return nullptr;
        }
    }
    const uint32_t lastUID = BaseObjectUID::getLastUID();
    Building* building = createByType(type, 0, starBase);
    if (!building) return nullptr;
    building->mPosition = cell;
    if (developer) {
        building->setLevel(1);
    } else {
        // The construction must be able to start before the purchase is reported.
        const bool canStart = building->setLevel(0) && building->canUpgrade(true, withDiscount);
        if (!KIV_REPORT_MSG(canStart, "building->canUpgrade(true, withDiscount)")) {
            destroy(building);
            BaseObjectUID::setLastUID(lastUID);
            return nullptr;
        }
    }
    const int uid = int(building->getUID());
    if (type == btSpacePlatform)
        protocol::starBaseAction(protocol::sbaBuildTile, {protocol::Param("objUID", uid),
                                                          protocol::Param("x", toServerCoordinate(cell.x)),
                                                          protocol::Param("y", toServerCoordinate(cell.y))});
    else
        protocol::starBaseAction(withDiscount ? protocol::sbaAddBuildingWithDiscount
                                              : protocol::sbaAddBuilding,
                                 {protocol::Param("objUID", uid), protocol::Param("type", typeToProto(type)),
                                  protocol::Param("x", toServerCoordinate(cell.x)),
                                  protocol::Param("y", toServerCoordinate(cell.y))});
    // The construction's and the creation's handlers may release the base.
    const BaseObject::Watch watch(nullptr);
    if (!developer && !building->upgrade(true, withDiscount)) {
        if (watch.holds()) destroy(building);
        return nullptr;
    }
    // A step without duration completes at once, and a script told of it may remove the building.
    if (!watch.holds() || !starBase->hasBuilding(building)) return nullptr;
    if (getInfo_isLimitedTime(type))
        building->mLimitedTimeProcess = Process::create(Process::LimitedTime, starBase, building);
    if (GameAPIEventHandler* handler = starBase->getEventHandler()) {
        handler->onBuildingCreated(building);
        // The map-object step may have destroyed the building.
        if (!watch.holds() || !starBase->hasBuilding(building)) return nullptr;
    }
    return building;
}

} // namespace gameAPI
