// The star base's registries of buildings, decorations, garbage and processes, their lookups and
// the objects it creates for the player.
#include "sources/gameapi/logic/starbase/star_base.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace gameAPI {

namespace {

bool validBuildingType(int type) {
    return type >= 0 && type < Building::numBuildingTypes;
}

} // namespace

bool StarBase::addBuilding(Building* building) {
    if (!KIV_REPORT(building && validBuildingType(building->getBuildingType()))) return false;
    BuildingList& list = mBuildings[building->getBuildingType()];
    if (building->mListings > 0 && std::find(list.begin(), list.end(), building) != list.end()) {
        KIV_REPORT_MSG(false, "!\"Attempt to add duplicate building!\"");
        return false;
    }
    list.push_back(building);
    ++mHeldBuildings;
    ++building->mListings;
    if (mBuildingUIDsBuilt) indexBuildingUID(building);
    return true;
}

void StarBase::indexBuildingUID(Building* building) {
    // A second holder of the uid answers the lookup only when its list comes first.
    UIDHolders& holders = mBuildingUIDs[building->getUID()];
    if (holders.count++ == 0 ||
        (holders.first && building->getBuildingType() < holders.first->getBuildingType()))
        holders.first = building;
}

void StarBase::removeBuilding(Building* building) {
    if (!KIV_REPORT(building && validBuildingType(building->getBuildingType()))) return;
    BuildingList& list = mBuildings[building->getBuildingType()];
    // From the back: a base being destroyed removes its last buildings first.
    const auto it = std::find(list.rbegin(), list.rend(), building);
    if (!KIV_REPORT(it != list.rend())) return;
    list.erase(std::next(it).base());
    --mHeldBuildings;
    --building->mListings;
    if (!mBuildingUIDsBuilt) return;
    const auto holders = mBuildingUIDs.find(building->getUID());
    if (holders == mBuildingUIDs.end()) return;
    if (--holders->second.count == 0)
        mBuildingUIDs.erase(holders);
    else if (holders->second.first == building)
        holders->second.first = nullptr;
}

bool StarBase::addDecoration(Decoration* decoration) {
    if (!KIV_REPORT(decoration && mDecorations.find(decoration) < 0 && mDecorations.canAdd())) return false;
    mDecorations.add(decoration);
    return true;
}

void StarBase::removeDecoration(Decoration* decoration) {
    const int index = mDecorations.find(decoration);
    if (KIV_REPORT(index >= 0)) mDecorations.remove(uint32_t(index), true);
}

bool StarBase::addGarbage(Garbage* garbage) {
    if (!KIV_REPORT(garbage && mGarbages.find(garbage) < 0 && mGarbages.canAdd())) return false;
    mGarbages.add(garbage);
    return true;
}

void StarBase::removeGarbage(Garbage* garbage) {
    const int index = mGarbages.find(garbage);
    if (KIV_REPORT(index >= 0)) mGarbages.remove(uint32_t(index), true);
}

bool StarBase::addProcess(Process* process) {
    const bool listed = process && process->mListings > 0 && mProcesses.find(process) >= 0;
    if (!checkLoaded(process && !listed && mProcesses.canAdd(),
                     "process && mProcesses.find(process) < 0 && mProcesses.canAdd()"))
        return false;
    process->mSerial = ++mProcessSerial;
    mProcesses.add(process);
    ++process->mListings;
    return true;
}

void StarBase::removeProcess(Process* process) {
    const int index = mProcesses.find(process);
    if (!KIV_REPORT(index >= 0)) return;
    mProcesses.remove(uint32_t(index), true);
    --process->mListings;
    Process* const* const at = mProcesses.begin() + index;
    for (ProcessWalk* walk = sProcessWalks; walk; walk = walk->outer) {
        if (walk->base != this || at >= walk->end) continue;
        --walk->end;
        if (at < walk->next) --walk->next;
        walk->bound = mProcesses.begin();
    }
    // Last: the drones' handler may end other processes, which the list no longer has at index.
    if (mMode == modeOwn) mDrones.releaseDrone(process, false);
}

void StarBase::onProcessCancelled(Process* process) {
    if (mMode == modeOwn) mDrones.releaseDrone(process, true);
}

StarBase::LoadScope::LoadScope(StarBase& base) : mBase(base) {
    ++mBase.mLoadDepth;
}

StarBase::LoadScope::~LoadScope() {
    if (--mBase.mLoadDepth > 0) return;
    for (const FailedCheck& failed : std::exchange(mBase.mFailedChecks, {})) {
        if (failed.reported) {
            KIV_REPORT_MSG(false, failed.check);
            KIV_LOG_WARNING("The base's load: %d records failed the check '%s'\n", failed.records,
                            failed.check);
        } else if (failed.records > 1) {
            KIV_LOG_WARNING("The base's load: %s: %d entries of %d records\n", failed.check, failed.entries,
                            failed.records);
        }
    }
}

int StarBase::countFailed(const char* check, bool reported, int entries) {
    // Few distinct checks fail in one load: a walk finds the one to count.
    const auto failed = std::find_if(mFailedChecks.begin(), mFailedChecks.end(),
                                     [&](const FailedCheck& known) { return known.check == check; });
    if (failed == mFailedChecks.end()) {
        mFailedChecks.push_back({check, reported, 1, entries});
        return 1;
    }
    failed->entries += entries;
    return ++failed->records;
}

bool StarBase::checkLoaded(bool holds, const char* check) {
    if (holds) return true;
    if (!isLoading()) return KIV_REPORT_MSG(false, check);
    countFailed(check, true, 1);
    return false;
}

bool StarBase::tellsRefused(const char* what, int entries) {
    if (!isLoading()) return true;
    return countFailed(what, false, entries) == 1;
}

Building* StarBase::getBuildingByUID(int uid) {
    if (!mBuildingUIDsBuilt) {
        // Made at the first lookup, so that a load, which looks up no uid, pays nothing for it.
        mBuildingUIDsBuilt = true;
        mBuildingUIDs.reserve(size_t(mHeldBuildings));
        for (BuildingList& list : mBuildings)
            for (Building* building : list)
                indexBuildingUID(building);
    }
    const auto holders = uid < 0 ? mBuildingUIDs.end() : mBuildingUIDs.find(uint32_t(uid));
    if (holders == mBuildingUIDs.end()) return nullptr;
    if (!holders->second.first)
        for (BuildingList& list : mBuildings) {
            const auto it = std::find_if(list.begin(), list.end(), [&](const Building* building) {
                return building->getUID() == uint32_t(uid);
            });
            if (it == list.end()) continue;
            holders->second.first = *it;
            break;
        }
    return holders->second.first;
}

const StarBase::BuildingList* StarBase::getBuildings(int buildingType) const {
    if (!KIV_REPORT(validBuildingType(buildingType))) return nullptr;
    return &mBuildings[buildingType];
}

bool StarBase::hasBuilding(const Building* building) const {
    for (const BuildingList& list : mBuildings)
        if (std::find(list.begin(), list.end(), building) != list.end()) return true;
    return false;
}

int StarBase::getBuildingsCount(int buildingType) const {
    if (!KIV_REPORT(validBuildingType(buildingType))) return -1;
    return int(mBuildings[buildingType].size());
}

Building* StarBase::getBuildingOfType(int buildingType, int index) {
    if (!KIV_REPORT(validBuildingType(buildingType))) return nullptr;
    if (!KIV_REPORT(index >= 0 && size_t(index) < mBuildings[buildingType].size())) return nullptr;
    return mBuildings[buildingType][size_t(index)];
}

Building* StarBase::getBuildingOfTypeOrNull(int buildingType) {
    if (!validBuildingType(buildingType) || mBuildings[buildingType].empty()) return nullptr;
    return mBuildings[buildingType].front();
}

Building* StarBase::getCorporateHQ() {
    return getBuildingOfTypeOrNull(Building::btCorporateHQ);
}

Building* StarBase::getCurrentHQ() {
    return getBuildingOfTypeOrNull(mState == stateSpace ? Building::btSpaceHeadquarters
                                                        : Building::btHeadquarters);
}

int StarBase::getHeadquartersLevel() {
    Building* hq = getCurrentHQ();
    if (!KIV_REPORT_MSG(hq, "!\"Headquarters not found, wtf!?\"")) return -1;
    return hq->getLevel();
}

int StarBase::getSpaceHeadquartersLevel() {
    Building* hq = getBuildingOfTypeOrNull(Building::btSpaceHeadquarters);
    if (!KIV_REPORT_MSG(hq, "!\"Headquarters not found, wtf!?\"")) return -1;
    return hq->getLevel();
}

int StarBase::getSpaceTowersCount() const {
    int count = 0;
    for (int type :
         {Building::btSpaceGattlingTower, Building::btSpaceAntiAircraftTower, Building::btSpaceTeslaTower,
          Building::btSpaceRocketLauncher, Building::btSpaceMultiRocket, Building::btSpacePlasmaTower,
          Building::btSpaceAmplifyingTower})
        count += int(mBuildings[type].size());
    return count;
}

int StarBase::getStarportsCount() const {
    return int(mBuildings[Building::btStarPort].size());
}

Building* StarBase::getStarportAtIndex(int index) {
    BuildingList ports = mBuildings[Building::btStarPort];
    if (index < 0 || size_t(index) >= ports.size()) return nullptr;
    std::sort(ports.begin(), ports.end(), [](Building* a, Building* b) { return a->getUID() < b->getUID(); });
    return ports[size_t(index)];
}

Building* StarBase::getUnitResearchBuildingOfType(int buildingType) {
    if (!KIV_REPORT(buildingType == Building::btAcademy || buildingType == Building::btMachineShop ||
                    buildingType == Building::btHeavyVehicleFactory))
        return nullptr;
    return getBuildingOfTypeOrNull(buildingType);
}

bool StarBase::hasMercenariesBuildings() const {
    for (int type : {Building::btAtomicCavalry, Building::btShellSquadron, Building::btTechForceZeta,
                     Building::btHelicopterPlatform})
        if (!mBuildings[type].empty()) return true;
    return false;
}

Decoration* StarBase::getDecoration(int index) {
    if (!KIV_REPORT((uint32_t)index < mDecorations.size())) return nullptr;
    return mDecorations[uint32_t(index)];
}

int StarBase::getDecorationsCount(int decorationType) const {
    if (!KIV_REPORT(decorationType >= 0 && decorationType < Decoration::numDecorationTypes)) return -1;
    int count = 0;
    for (const Decoration* decoration : mDecorations)
        count += decoration->getType() == decorationType;
    return count;
}

Garbage* StarBase::getGarbageByUID(int uid) {
    for (Garbage* garbage : mGarbages)
        if (int64_t(garbage->getUID()) == int64_t(uid)) return garbage;
    return nullptr;
}

Garbage* StarBase::getGarbageByIndex(int index) {
    if (!KIV_REPORT(index >= 0 && index < int(mGarbages.size()))) return nullptr;
    return mGarbages[uint32_t(index)];
}

Process* StarBase::getProcess(int index) {
    if (index < 0 || index >= int(mProcesses.size())) return nullptr;
    return mProcesses[uint32_t(index)];
}

// The creations below answer the object only when it is still registered once its creation has
// been announced: a script callback may have destroyed it. The lookups compare registered
// pointers and never touch an object that may have gone.
Building* StarBase::createBuilding(int buildingType, const math::Vec2& cell, bool withDiscount) {
    if (!KIV_REPORT(canChange())) return nullptr;
    if (!KIV_REPORT(validBuildingType(buildingType))) return nullptr;
    Building* building = Building::createNew(Building::BuildingType(buildingType), this, cell, withDiscount);
    if (!building) return nullptr;
    const BuildingList& list = mBuildings[buildingType];
    return std::find(list.begin(), list.end(), building) != list.end() ? building : nullptr;
}

Decoration* StarBase::createDecoration(int decorationType, const math::Vec2& cell) {
    if (!KIV_REPORT(canChange()) || !KIV_REPORT(mDecorations.canAdd())) return nullptr;
    Decoration* decoration = Decoration::buy(decorationType, this, cell);
    return decoration && mDecorations.find(decoration) >= 0 ? decoration : nullptr;
}

Decoration* StarBase::tutor_createDecoration(int decorationType, const math::Vec2& cell) {
    if (!KIV_REPORT(canChange()) || !KIV_REPORT(mDecorations.canAdd())) return nullptr;
    Decoration* decoration = Decoration::tutor_create(decorationType, this, cell);
    return decoration && mDecorations.find(decoration) >= 0 ? decoration : nullptr;
}

Garbage* StarBase::createGarbage(int garbageType, const math::Vec2& cell) {
    if (!KIV_REPORT(canChange()) || !KIV_REPORT(mGarbages.canAdd())) return nullptr;
    Garbage* garbage = Garbage::createNew(garbageType, this, cell);
    return garbage && mGarbages.find(garbage) >= 0 ? garbage : nullptr;
}

Process* StarBase::createProcess(int processType, BaseObject* owner) {
    if (!KIV_REPORT(canChange())) return nullptr;
    Process* process = Process::create(processType, this, owner);
    if (!process) return nullptr;
    const uint64_t serial = process->mSerial;
    process->updateDrone();
    mDrones.assignDrone(process);
    // The drones' callback may have ended the process.
    return hasProcess(process) && process->mSerial == serial ? process : nullptr;
}

void StarBase::finishStarPortsMercenariesProcesses() {
    // A port's script may remove other ports (each is looked up again before it is finished) or
    // release this base (the walk stops there).
    const profile::BaseWatch watch;
    std::vector<std::pair<Building*, uint32_t>> ports;
    for (Building* port : mBuildings[Building::btStarPort])
        ports.emplace_back(port, port->getUID());
    for (const auto& [port, uid] : ports) {
        if (!watch.holds()) return;
        if (Building::isOn(this, port, uid))
            if (StarPort* starPort = port->getStarPort()) starPort->finishMercenariesProcess();
    }
}

void StarBase::updateStarPortsCapacity() {
    const BuildingList ports = mBuildings[Building::btStarPort];
    for (Building* port : ports)
        if (StarPort* starPort = port->getStarPort()) starPort->updateTotalCapacity();
}

} // namespace gameAPI
