/*
 * Runs the upgrades of researched types for one owner building, with at most one process held at a
 * time in mProcess. init fills the level table, updateLevels unlocks entries and loadLevel
 * overwrites them with loaded values; prices, limits, texts and action ids come from mRules. An
 * upgrade is started and paid, then either cancelled for a partial refund or finished, where
 * onProcessFinished stores the new level; upgradeInstantly skips the process altogether. Paying
 * and finishing can run handlers that release the base or remove the building, so a watch is
 * tested before members are used again.
 */
#include "sources/gameapi/logic/buildings/military/research.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/processes/research_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace gameAPI {

namespace {

// A cancelled process can still sit in mProcess while its cancel is under way, and it no longer
// counts as running.
bool researchRuns(const Process* process) {
    return process && !process->isCancelled();
}

// The research of the kind; null for another process.
const ResearchProcess* asResearch(const Process* process, int kind) {
    return process && process->getType() == kind ? static_cast<const ResearchProcess*>(process) : nullptr;
}

int researchClamp(int64_t value) {
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

Research::~Research() {
    end();
}

void Research::end() {
    // mProcess is emptied before the destruction, so anything that runs during it finds no process
    // here.
    Process::destroy(std::exchange(mProcess, nullptr));
}

StarBase* Research::starBase() const {
    return mOwner->getStarBase();
}

// Takes the types whose first level is researched by this kind of building, each at level 0.
// Existing entries are not looked for, so it is to be run once on an empty table; a type that
// finds no room is reported and left out.
void Research::init(int researcherKind) {
    for (int type = 0; type < mRules.numTypes; ++type) {
        if (mRules.researcher(type, 0) != researcherKind) continue;
        if (KIV_REPORT_MSG(mLevels.canAdd(), "mLevels.canAdd()")) mLevels.add({type, 0});
    }
}

void Research::updateLevels() {
    // Level 0 means locked. Only such entries are raised, and just to 1, so calling this again
    // after every level change does not disturb researched levels.
    for (Level& entry : mLevels)
        if (entry.level <= 0 && mOwner->getLevel() >= mRules.researcherLevel(entry.type, 0)) entry.level = 1;
}

bool Research::loadLevel(int type, int level, int groundKind) {
    // Tested before any rule is asked, since the rules are given the type below.
    if (type < 0 || type >= mRules.numTypes) {
        KIV_LOG_ERROR("gameAPI::Research::loadLevel: type %d is unknown (building %u)\n", type,
                      mOwner->getUID());
        return false;
    }
    // The rule is asked only for a level within 0 and the maximum; another level yields -1, which
    // the next test refuses.
    const int researcher = level >= 0 && level <= mRules.maxLevel(type) ? mRules.researcher(type, level) : -1;
    // The loaded level must belong to this building's own type or to groundKind, the second kind
    // the caller accepts.
    const bool res = researcher >= 0 && (researcher == mOwner->getBuildingType() || researcher == groundKind);
    if (!KIV_REPORT(res)) return false;
    // Only types that init entered can be loaded; a load does not add entries.
    const int index = find(type);
    const bool setupRes = index >= 0;
    if (!KIV_REPORT(setupRes)) return false;
    mLevels[uint32_t(index)].level = level;
    return true;
}

bool Research::adopt(Process* process) {
    // Takes over the process in either case: one that is refused, because another is held or the
    // kind differs, is destroyed, so the caller must not use the pointer after false.
    if (!KIV_REPORT_MSG(!mProcess && asResearch(process, mRules.processKind), mRules.notRunning)) {
        Process::destroy(process);
        return false;
    }
    mProcess = process;
    return true;
}

int Research::find(int type) const {
    for (uint32_t i = 0; i < mLevels.size(); ++i)
        if (mLevels[i].type == type) return int(i);
    return -1;
}

int Research::getLevel(int type) const {
    const int index = find(type);
    // An unknown type is reported here, while isAvailable and isUpgradeAvailable answer false for
    // it silently.
    if (!KIV_REPORT_MSG(index >= 0, mRules.unknownType)) return -1;
    return mLevels[uint32_t(index)].level;
}

bool Research::isAvailable(int type) const {
    const int index = find(type);
    return index >= 0 && mLevels[uint32_t(index)].level > 0;
}

bool Research::isUpgradeAvailable(int type) const {
    const int index = find(type);
    if (index < 0) return false;
    const int level = mLevels[uint32_t(index)].level;
    // researcherLevel is asked with the current level even when that is the maximum, so the rule
    // has to accept it.
    return mOwner->getLevel() >= mRules.researcherLevel(type, level) && level < mRules.maxLevel(type);
}

bool Research::setLevel(int type, int level) {
    const int index = find(type);
    if (!KIV_REPORT_MSG(index >= 0, mRules.unknownType)) return false;
    const int maxLevel = mRules.maxLevel(type);
    // Any level in the range is taken, a lower one included; checking that a step is allowed is
    // left to the callers.
    if (!KIV_REPORT(level >= 0 && level <= maxLevel)) return false;
    mLevels[uint32_t(index)].level = level;
    return true;
}

bool Research::isUpgrading() const {
    return researchRuns(mProcess);
}

int Research::getUpgradingType() const {
    const ResearchProcess* research = asResearch(mProcess, mRules.processKind);
    // numTypes stands for no upgrade, which is why callers compare the result with it before using
    // it as a type.
    return researchRuns(mProcess) && research ? research->getResearchType() : mRules.numTypes;
}

bool Research::hasDrone() const {
    return researchRuns(mProcess) && mProcess->hasDrone();
}

int Research::droneUID() const {
    return researchRuns(mProcess) ? mProcess->getDroneUID() : -1;
}

bool Research::canUpgrade(int type) {
    StarBase* base = starBase();
    if (isUpgrading() || !base || !isUpgradeAvailable(type)) return false;
    // find cannot give -1 here, because isUpgradeAvailable has already required an entry.
    const int level = mLevels[uint32_t(find(type))].level;
    return base->hasEnoughResource(mRules.costResource(type, level), mRules.cost(base, type, level)) &&
           base->getDrones()->hasFreeDrone(false);
}

bool Research::startUpgrade(int type) {
    // Stricter than isUpgrading: a cancelled process that is still held blocks a new start too.
    if (!KIV_REPORT_MSG(!mProcess, mRules.notRunning)) return false;
    const bool can = type >= 0 && type < mRules.numTypes && canUpgrade(type);
    if (!KIV_REPORT_MSG(can, mRules.startCheck)) return false;
    StarBase* base = starBase();
    // The drones' and the resources' handlers may release the base or remove the building.
    const Building::Watch watch(mOwner);
    Process* process = base->createProcess(mRules.processKind, mOwner);
    // An upgrade the drones' handler started (and charged for) meanwhile keeps its process.
    if (!watch.holds() || isUpgrading()) {
        Process::destroy(process);
        // Something else happened during createProcess. The call counts as a success only if the
        // upgrade now running is of the type asked for; the watch is tested first because members
        // may not be read once it fails.
        return watch.holds() && getUpgradingType() == type;
    }
    // Level and price are read after createProcess, whose handlers may have changed them since
    // canUpgrade. A negative price is charged as 0.
    const int level = getLevel(type);
    const int costResource = mRules.costResource(type, level);
    const int cost = std::max(mRules.cost(base, type, level), 0);
    // Reported before it is charged: a price the drones' handler took meanwhile (outside a held
    // call) stops the start before anything is sent.
    if (!base->hasEnoughResource(costResource, cost)) {
        KIV_LOG_WARNING("The research price is gone: the upgrade does not start\n");
        Process::destroy(process);
        return false;
    }
    mProcess = process;
    if (!KIV_REPORT_MSG(mProcess, mRules.made)) return false;
    // The target is one above the current level. When the start fails, the process is destroyed
    // and the pointer cleared before anything is sent or charged.
    if (!static_cast<ResearchProcess*>(mProcess)->start(type, level + 1)) {
        Process::destroy(mProcess);
        mProcess = nullptr;
        return false;
    }
    sendAction(mRules.startAction, type);
    const bool paid = base->spendResource(costResource, cost);
    KIV_REPORT_MSG(paid, "the checked research price is paid");
    // Still true, since the upgrade has started and been paid; only the notice to the event
    // handler is dropped.
    if (!watch.holds()) return true;
    if (GameAPIEventHandler* handler = base->getEventHandler())
        (handler->*mRules.onStarted)(mOwner->getUID(), type);
    return true;
}

bool Research::cancelUpgrade() {
    if (!KIV_REPORT_MSG(isUpgrading(), mRules.upgrading)) return false;
    const int type = getUpgradingType();
    const Building::Watch watch(mOwner);
    // A cancel its drones' handler asks for again finds the process cancelled and refunds nothing.
    Process* process = mProcess;
    // A held process of another kind gives numTypes and cannot be cancelled here.
    if (type >= mRules.numTypes || process->isCancelled()) return false;
    // Sent first: an upgrade the drones' handler starts again reaches the server after the cancel.
    sendAction(mRules.cancelAction, type);
    // False also covers a cancel that went through while its handlers removed the building or
    // released the base; no refund is made then.
    if (!process->cancel() || !watch.holds()) return false;
    const int level = getLevel(type);
    if (mProcess == process) mProcess = nullptr; // an upgrade the handler started again stays
    StarBase* base = starBase();
    // The level has not risen yet, so it names the same price entry the start used. A cost of 1000
    // at 50 percent gives back 500; the product is made in 64 bits and clamped afterwards.
    const int64_t refund =
        int64_t(mRules.cost(base, type, level)) * resources::getCancelResourceRestorePercent() / 100;
    base->creditResource(mRules.costResource(type, level), researchClamp(refund));
    return true;
}

bool Research::finishUpgrade() {
    // Type and price are taken before finishNow, because the completion empties mProcess and
    // raises the level.
    const int type = getUpgradingType();
    if (!mOwner->canFinishProcess(mProcess)) return false;
    StarBase* base = starBase();
    const int price = mOwner->getNumCrystalsForFinishProcess(mProcess);
    // The completion's and the crystals' handlers may release the base or remove the building.
    const Building::Watch watch(mOwner);
    if (!mProcess->finishNow()) return false;
    if (!watch.holds()) return true;
    // canFinishProcess checked the crystals, and a completion pays nothing on its way.
    const bool paid = price <= 0 || base->spendCrystals(price, mRules.finishReason);
    KIV_REPORT_MSG(paid, "the checked research finish price is paid");
    if (!watch.holds()) return true;
    sendAction(mRules.finishAction, type);
    return true;
}

// Completes the upgrade without taking crystals or sending an action from here, though
// canFinishProcess still has to agree.
bool Research::finishUpgradeByOffer() {
    return mOwner->canFinishProcess(mProcess) && mProcess->finishNow();
}

bool Research::canFinishUpgrade() {
    return mOwner->canFinishProcess(mProcess);
}

int Research::getNumCrystalsForFinishUpgrade() const {
    return mOwner->getNumCrystalsForFinishProcess(mProcess);
}

int Research::getUpgradePercent() const {
    if (!KIV_REPORT_MSG(mProcess, mRules.made)) return -1;
    const ResearchProcess* research = asResearch(mProcess, mRules.processKind);
    if (!research) return -1;
    // A duration below 1 is treated as 1 to avoid dividing by zero. With 50 of 200 elapsed the
    // result is 25.
    const double total = std::max(research->getDuration(), 1);
    return std::clamp(int(100.0 * double(research->getElapsed()) / total), 0, 100);
}

float Research::getUpgradeRemainedTime() const {
    if (!KIV_REPORT_MSG(mProcess, mRules.made)) return -1.0f;
    return mProcess->getRemainingTime();
}

int Research::getNumCrystalsForUpgradeInstantly(int type) {
    if (!KIV_REPORT_MSG(type >= 0 && type < mRules.numTypes, mRules.typeRange)) return 0;
    StarBase* base = starBase();
    if (!base) return 0;
    const int level = getLevel(type);
    if (level < 0) return 0; // not researched here: no level to price
    // The price has two parts: crystals for the whole research time, and crystals for the
    // resources the base lacks. At a cost of 1000 with 700 in store, the missing 300 are priced.
    int64_t crystals = resources::getCrystalsForTime(mRules.time(base, type, level));
    const int resource = mRules.costResource(type, level);
    const int cost = mRules.cost(base, type, level);
    const int have = base->getResource(resource);
    if (have < cost) crystals += resources::getCrystalsForResources(resource, cost - have);
    return researchClamp(crystals);
}

// Does not look at the maximum level; upgradeInstantly tests that itself.
bool Research::canUpgradeInstantly(int type) {
    if (isUpgrading()) return false;
    if (!KIV_REPORT_MSG(type >= 0 && type < mRules.numTypes, mRules.typeRange)) return false;
    if (!KIV_REPORT_MSG(hasType(type), mRules.unknownType)) return false;
    StarBase* base = starBase();
    return base && base->hasEnoughCrystals(getNumCrystalsForUpgradeInstantly(type));
}

bool Research::upgradeInstantly(int type) {
    // The level must be able to rise before anything is taken.
    const bool can = canUpgradeInstantly(type) && hasType(type) && getLevel(type) < mRules.maxLevel(type);
    if (!KIV_REPORT(can)) return false;
    StarBase* base = starBase();
    const int level = getLevel(type);
    const int seconds = mRules.time(base, type, level);
    const int crystals = getNumCrystalsForUpgradeInstantly(type);
    const int resource = mRules.costResource(type, level);
    // The other half of the crystal price: at a cost of 1000 with 700 in store, 700 are taken and
    // the crystals cover the remaining 300. Both are worked out before paying, which changes the
    // store.
    const int taken = std::min(base->getResource(resource), mRules.cost(base, type, level));
    // The resources' and the crystals' handlers may release the base, remove the building or
    // raise the type themselves: the price of this level is then given back.
    const Building::Watch watch(mOwner);
    const StarBase::InstantPrice price{resource, taken, crystals, mRules.instantReason, true};
    // Tells whether the purchase still makes sense after handlers have run: same level, no upgrade
    // begun, room to rise. The watch comes first, so nothing of a removed building is read.
    const auto stands = [&] {
        return watch.holds() && getLevel(type) == level && !isUpgrading() &&
               level + 1 <= mRules.maxLevel(type);
    };
    if (!base->payInstantPrice(price, stands)) return false;
    // Raised before the experience is added, so the new level stands even if that call's handlers
    // release the base.
    if (!setLevel(type, level + 1)) return false;
    base->addExpForTime(seconds);
    if (!watch.holds()) return true;
    if (mRules.updatesQuests) base->getQuests()->updateActions(2);
    if (!watch.holds()) return true;
    sendAction(mRules.instantAction, type, crystals);
    return true;
}

bool Research::onProcessFinished(Process* process) {
    if (!KIV_REPORT_MSG(process && mProcess == process, mRules.finishedOwn)) return false;
    const ResearchProcess* research = asResearch(process, mRules.processKind);
    // Emptied before the level changes, so the handlers below find no upgrade running. The process
    // is not destroyed here and is still read for its duration, so the caller must keep it alive
    // until the return.
    mProcess = nullptr;
    // The level comes from the process's own target, not from the present level plus one.
    if (!research || !setLevel(research->getResearchType(), research->getTargetLevel())) return false;
    if (StarBase* base = starBase()) {
        // The experience's handlers may release the base.
        const profile::BaseWatch watch;
        base->addExpForTime(research->getDuration());
        if (watch.holds() && mRules.updatesQuests) base->getQuests()->updateActions(2);
    }
    return true;
}

bool Research::isDeveloper() const {
    return KIV_REPORT_MSG(starBase() && starBase()->isDeveloper(), "getStarBase()->isDeveloper()");
}

bool Research::dev_setLevel(int type, int level) {
    if (!isDeveloper() || !hasType(type)) return false;
    return level >= 0 && level <= mRules.maxLevel(type) && setLevel(type, level);
}

bool Research::dev_changeLevel(int type, int step, int action) {
    if (!isDeveloper() || !hasType(type)) return false;
    // Level 3 with a step of -1 becomes 2. A result below 0 or above the maximum is refused, and
    // then nothing is sent.
    if (!dev_setLevel(type, getLevel(type) + step)) return false;
    if (action >= 0)
        protocol::starBaseDeveloperAction(action, {protocol::Param("unit_type", mRules.toProto(type))});
    return true;
}

bool Research::dev_finishUpgrade(int action) {
    if (!isDeveloper()) return false;
    // Remembered for the message, as the finished process can no longer tell it. The finish itself
    // is the ordinary one, with its crystal price and its own action.
    const int type = getUpgradingType();
    if (type >= mRules.numTypes || !finishUpgrade()) return false;
    if (action >= 0)
        protocol::starBaseDeveloperAction(action, {protocol::Param("unit_type", mRules.toProto(type))});
    return true;
}

void Research::sendAction(int action, int type, int crystals) const {
    const protocol::Param params[] = {protocol::Param(mRules.typeParam, mRules.toProto(type)),
                                      protocol::Param("crystals", crystals)};
    // Both parameters are built, but the count passes on the second only for crystals of 0 or
    // more; a negative value sends the type alone.
    protocol::starBaseAction(action, params, crystals >= 0 ? 2 : 1);
}

} // namespace gameAPI
