/*
 * Creates processes of every kind and holds the rules they share. The factory picks a maker by
 * kind, builds the process and registers it with the star base; a process that cannot be
 * registered is destroyed at once. Finishing early runs the kind's own completion and then
 * destroys the process, while cancelling marks it and informs the star base. Handlers called on
 * the way may end the process themselves, so the order of steps and the call scopes matter.
 */
#include "sources/gameapi/logic/processes/process.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "proto/processes.pb.h"
#include "sources/gameapi/logic/processes/hero_level_up_process.h"
#include "sources/gameapi/logic/processes/hero_repair_process.h"
#include "sources/gameapi/logic/processes/limited_time_process.h"
#include "sources/gameapi/logic/processes/mercenaries_time_process.h"
#include "sources/gameapi/logic/processes/mining_process.h"
#include "sources/gameapi/logic/processes/production_tech_process.h"
#include "sources/gameapi/logic/processes/production_unit_process.h"
#include "sources/gameapi/logic/processes/remove_garbage_process.h"
#include "sources/gameapi/logic/processes/star_port_ship_upgrade_process.h"
#include "sources/gameapi/logic/processes/upgrade_process.h"
#include "sources/gameapi/logic/processes/upgrade_tech_process.h"
#include "sources/gameapi/logic/processes/upgrade_unit_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/rules/processes_rules.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace gameAPI {

namespace {

// Indexed by Process::Type, so the order must follow the enumeration. The last name belongs to
// numProcessTypes itself, which typeName therefore accepts.
const char* const names[] = {
    "Upgrade",       "Mining",      "ProductionUnit", "UpgradeUnit",    "StarPortShipUpgrade",
    "RemoveGarbage", "LimitedTime", "MercTime",       "ProductionTech", "UpgradeTech",
    "HeroLevelUp",   "HeroRepair",  "numProcessTypes"};

template <class Kind> Process* makeOf(StarBase* starBase, BaseObject* owner) {
    // Fails the build for a kind with a public destructor, which would let a caller delete a
    // process past its end handling.
    static_assert(!std::is_destructible_v<Kind>, "a process is freed through release only");
    return new Kind(starBase, owner);
}

// The class of each kind, in the order of the kinds.
constexpr Process::Maker kClassMakers[Process::numProcessTypes] = {&makeOf<UpgradeProcess>,
                                                                   &makeOf<MiningProcess>,
                                                                   &makeOf<ProductionUnitProcess>,
                                                                   &makeOf<UpgradeUnitProcess>,
                                                                   &makeOf<StarPortShipUpgradeProcess>,
                                                                   &makeOf<RemoveGarbageProcess>,
                                                                   &makeOf<LimitedTimeProcess>,
                                                                   &makeOf<MercenariesTimeProcess>,
                                                                   &makeOf<ProductionTechProcess>,
                                                                   &makeOf<UpgradeTechProcess>,
                                                                   &makeOf<HeroLevelUpProcess>,
                                                                   &makeOf<HeroRepairProcess>};

seams::Slot<std::array<Process::Maker, Process::numProcessTypes>>
    gProcessMakers({"gameAPI::Process::registerMaker", seams::kNone, seams::kStart,
                    "a test double: the classes' table makes each kind"});

} // namespace

// An index outside the table is refused with an assertion. A null maker empties the slot, and
// makeProcess then falls back to the class's own.
void Process::registerMaker(int type, Maker maker) {
    if (KIV_ASSERT(type >= 0 && type < numProcessTypes)) gProcessMakers[type] = maker;
}

Process::Process(StarBase* starBase, BaseObject* owner, bool needsDrone)
    : BaseObject(starBase), mNeedsDrone(needsDrone), mOwner(owner) {
    KIV_REPORT(owner != 0);
}

Process* Process::create(int type, StarBase* starBase, BaseObject* owner) {
    if (!KIV_REPORT(starBase)) return nullptr;
    return makeProcess(type, starBase, owner);
}

Process* Process::makeProcess(int type, StarBase* starBase, BaseObject* owner) {
    if (!KIV_REPORT(type >= 0 && type < numProcessTypes && owner && starBase)) return nullptr;
    // A registered maker goes before the class's own. It may return null, which is passed on
    // without registration.
    const Maker maker = gProcessMakers[type] ? gProcessMakers[type] : kClassMakers[type];
    Process* process = maker(starBase, owner);
    if (process && !starBase->addProcess(process)) {
        // A load's refusals are told of once, when it ends.
        if (!starBase->isLoading()) KIV_LOG_ERROR("Process of type '%s' is not registered\n", typeName(type));
        destroy(process);
        return nullptr;
    }
    return process;
}

void Process::destroy(Process* process) {
    release(process);
}

void Process::onEnd() {
    // A process that no list holds has nothing to be removed from.
    if (mStarBase && mListings > 0) mStarBase->removeProcess(this);
    BaseObject::onEnd();
}

bool Process::isLive(const StarBase* starBase, const Process* process, uint64_t serial) {
    // The order matters: the pointer is only looked up in the base first, and mSerial is read once
    // the base is known to hold it. The number then tells this process from a later one placed at
    // the same address.
    return starBase && starBase->hasProcess(process) && process->mSerial == serial;
}

bool Process::setOwner(BaseObject* owner) {
    mOwner = owner;
    // A new owner lifts an earlier cancel, so the process can run and be priced again.
    mCancelled = false;
    return true;
}

// Prices the whole seconds left: 90.7 seconds are priced as 90. Less than one second, NaN or a
// cancelled process gives -1.
int Process::getFinishNowPrice() const {
    if (mCancelled) return -1;
    const float remaining = getRemainingTime();
    if (!(remaining >= 1.0f)) return -1;
    // The constant rounds to 2^31 as a float, so each value below it fits an int.
    const int seconds = remaining < 2147483647.0f ? int(remaining) : INT32_MAX;
    const Type type = getType();
    if (type == Upgrade || type == StarPortShipUpgrade) {
        const int64_t freeSeconds = int64_t(resources::getFreeTimeForUpgradingBuildingAndShip()) * 60;
        // Compares the total time, not the time left: with 5 free minutes an upgrade of 300
        // seconds is free from its start, while one of 600 is still charged for when only 100 are
        // left.
        if (double(getTotalTime()) <= double(freeSeconds)) return 0;
    }
    return resources::getCrystalsForTime(seconds);
}

bool Process::finishNow() {
    if (!KIV_REPORT(canFinishNow())) return false;
    // The completion's handlers may end this process (with its owner or its base): it is freed
    // only after its own end below.
    const luaKiv::CallScope hold;
    complete();
    destroy(this);
    return true;
}

// A second cancel succeeds without informing the star base again.
bool Process::cancel() {
    if (mCancelled) return true;
    // Marked first: an owner's cancel that the drones' handler asks for again finds it cancelled.
    mCancelled = true;
    // The drones' handler may end this process (with its owner or its base).
    const luaKiv::CallScope hold;
    if (mStarBase) mStarBase->onProcessCancelled(this);
    return true;
}

const char* Process::typeName(int type) {
    const int count = int(sizeof(names) / sizeof(names[0]));
    if (!KIV_REPORT(type >= 0 && type < count)) return "InvalidType";
    return names[type];
}

const char* Process::getTypeName() const {
    return typeName(getType());
}

void Process::updateDrone() {
    Drones* drones = mStarBase ? mStarBase->getDrones() : nullptr;
    if (!drones || mCancelled) return;
    // A bound uid is kept even if the drones do not know it; only mHasDrone then turns false, and
    // no other drone is sought until dropDrone clears the uid.
    if (mNeedsDrone && mDroneUID == -1) mDroneUID = drones->findFreeDrone();
    if (mDroneUID != -1) mHasDrone = drones->hasDrone(mDroneUID);
}

void Process::dropDrone() {
    mDroneUID = -1;
    mHasDrone = false;
}

// The object type is checked before the static_cast, which by itself would accept any owner.
Building* Process::ownerBuilding() const {
    return mOwner && mOwner->getObjectType() == otBuilding ? static_cast<Building*>(mOwner) : nullptr;
}

void Process::readProcessData(const game_logic::processes::ProcessData& data, float* elapsed, int* duration) {
    const processes::ProcessTiming timing = processes::timingFromProto(data);
    if (elapsed) *elapsed = std::min(timing.elapsed, float(INT32_MAX));
    if (duration) *duration = int(std::min<uint32_t>(timing.duration, INT32_MAX));
    // A uid too large for an int is treated like a missing one. In that case mDroneUID keeps its
    // value and only the need for a drone is dropped.
    if (timing.hasDrone && timing.droneUID <= uint32_t(INT32_MAX))
        mDroneUID = int(timing.droneUID);
    else
        mNeedsDrone = false;
}

} // namespace gameAPI
