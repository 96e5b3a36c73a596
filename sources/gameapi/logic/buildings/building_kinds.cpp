#include "sources/gameapi/logic/buildings/building_kinds.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "proto/space_tile.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/processes/production_tech_process.h"
#include "sources/gameapi/logic/processes/production_unit_process.h"
#include "sources/gameapi/logic/processes/research_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/rules/config_time.h"
#include "sources/gameapi/protocol/rules/space_tile_rules.h"

#include <algorithm>

namespace gameAPI {

namespace {

bool isStorableResource(int resourceType) {
    return resourceType >= 0 && resourceType < resources::numResourceTypes;
}

plist::Elem shipLevels() {
    return config::get(config::getIndexByName("star_port_ship")).getElement("star_port_ship");
}

// Sets a level of a per-type table; false for a type outside it or a negative level.
template <int N> bool setTypeLevel(int (&levels)[N], int type, int level) {
    if (type < 0 || type >= N || level < 0) return false;
    levels[type] = level;
    return true;
}

template <int N> int typeLevel(const int (&levels)[N], int type) {
    return type >= 0 && type < N ? levels[type] : -1;
}

// The finished research of the kind; null for another kind of process.
const ResearchProcess* researchOf(const Process* process, Process::Type kind) {
    return process->getType() == kind ? static_cast<const ResearchProcess*>(process) : nullptr;
}

void destroyAll(std::vector<Process*>& processes) {
    while (!processes.empty()) {
        Process* process = processes.back();
        processes.pop_back();
        Process::destroy(process);
    }
}

} // namespace

double BaseStorage::getCapacityFor(int resourceType) const {
    if (resourceType == resources::rtAntimatter && mType == btHeadquarters)
        return double(mAntimatterCapacity);
    return double(mCapacity);
}

double BaseStorage::getResource(int resourceType) const {
    if (!isStorableResource(resourceType) || !canStoreResource(resourceType)) return -1.0;
    return mStoredResources[resourceType];
}

int BaseStorage::getFreeSpace(int resourceType) const {
    if (!isStorableResource(resourceType) || !KIV_REPORT(canStoreResource(resourceType))) return -1;
    const double capacity = std::max(getCapacityFor(resourceType), 0.0);
    return int(std::clamp(capacity - mStoredResources[resourceType], 0.0, capacity));
}

bool BaseStorage::addResource(int resourceType, double amount) {
    if (!isStorableResource(resourceType) || !KIV_REPORT(canStoreResource(resourceType))) return false;
    const double sum = mStoredResources[resourceType] + amount;
    if (!(sum >= 0.0)) return false; // never gives more than it holds (NaN refused too)
    mStoredResources[resourceType] = std::min(std::max(getCapacityFor(resourceType), 0.0), sum);
    return true;
}

BaseMine::~BaseMine() {
    Process::destroy(mMiningProcess);
}

bool BaseMine::canStoreResource(int resourceType) const {
    return !mDestroyed && resourceType == getMinedResourceType();
}

float BaseMine::getMiningCoef(StarBase* starBase, int resourceType) {
    if (!KIV_REPORT(starBase)) return 1.0f;
    float coef = starBase->getPremiumAdvisor()->getProductionCoef();
    if (resourceType == resources::rtTitan) coef *= starBase->getCorporationInfo()->getTitanBonus();
    if (resourceType == resources::rtEnergy) coef *= starBase->getCorporationInfo()->getEnergyBonus();
    return coef;
}

void BaseMine::stopBoost() {
    KIV_REPORT(isBoosting());
    mBoosting = false;
    mBoostMiningCoef = 1.0f;
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onMineBoostFinished(getUID());
}

Headquarters::~Headquarters() {
    destroyAll(mHeroLevelUpProcesses);
    destroyAll(mHeroRepairProcesses);
}

bool Headquarters::canStoreResource(int resourceType) const {
    if (mDestroyed || !isStorableResource(resourceType)) return false;
    return mType != btSpaceHeadquarters || resourceType == resources::rtAntimatter;
}

void Headquarters::onHeroLevelUpProcessFinished(Process* process, bool) {
    auto it = std::find(mHeroLevelUpProcesses.begin(), mHeroLevelUpProcesses.end(), process);
    if (!KIV_REPORT(it != mHeroLevelUpProcesses.end())) return;
    mHeroLevelUpProcesses.erase(it);
}

void Headquarters::onHeroRepairProcessFinished(Process* process) {
    auto it = std::find(mHeroRepairProcesses.begin(), mHeroRepairProcesses.end(), process);
    if (!KIV_REPORT(it != mHeroRepairProcesses.end())) return;
    mHeroRepairProcesses.erase(it);
}

bool ResourceStorage::canStoreResource(int resourceType) const {
    if (mDestroyed) return false;
    switch (mType) {
    case btTitanStorage:
        return resourceType == resources::rtTitan;
    case btEnergyStorage:
        return resourceType == resources::rtEnergy;
    case btAntimatterStorage:
        return resourceType == resources::rtAntimatter;
    default:
        return false;
    }
}

StarPort::~StarPort() {
    Process::destroy(mProductionProcess);
    Process::destroy(mMercenariesProcess);
}

void StarPort::refreshProductionTimes() {
    if (mProductionProcess) mProductionProcess->recalcProductionTime();
}

void StarPort::startPendingProduction() {
    if (mProductionProcess) mProductionProcess->startProduction();
}

bool StarPort::isProductionInProgress() const {
    return mProductionProcess && mProductionProcess->isProductionInProgress();
}

bool StarPort::addStoredUnits(int unitType, int count) {
    if (!KIV_REPORT(unitType >= 0 && unitType < units::numUnitTypes && count > 0)) return false;
    for (StoredUnits& entry : mStoredUnits)
        if (entry.unitType == unitType) {
            entry.count = int(std::min<int64_t>(int64_t(entry.count) + count, INT32_MAX));
            return true;
        }
    if (!KIV_REPORT(mStoredUnits.size() < size_t(units::numUnitTypes))) return false;
    mStoredUnits.push_back({unitType, count});
    return true;
}

bool StarPort::removeUnitFromStore(int unitType, int count) {
    for (StoredUnits& entry : mStoredUnits)
        if (entry.unitType == unitType && count > 0 && entry.count >= count) {
            entry.count -= count;
            return true;
        }
    return false;
}

bool StarPort::hasWaitingProduction() const {
    return mProductionProcess && !mProductionProcess->isProductionInProgress() &&
           !mProductionProcess->isCancelled();
}

bool StarPort::onMercenariesTimeFinished(Process* timeProcess) {
    if (!KIV_REPORT(timeProcess && mMercenariesProcess == timeProcess)) return false;
    mMercenariesProcess = nullptr;
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onMercenariesCooldownExpired(getUID());
    return true;
}

bool StarPort::onShipUpgradeFinished(Process* upgradeProcess) {
    return KIV_REPORT(upgradeProcess) && false;
}

int StarPort::getInfo_shipMaxLevel() {
    const plist::Elem levels = shipLevels();
    return levels.isValid() ? int(levels.getNumElems()) - 1 : -1;
}

int StarPort::getInfo_shipUpgradeResourceCount(int level) {
    return configInt(shipLevels().getElementAt(uint32_t(level)).getElement("cost"), 0);
}

int StarPort::getInfo_shipUpgradeTime(int level) {
    const plist::Elem time = shipLevels().getElementAt(uint32_t(level)).getElement("build_time");
    return game_tools::parseConfigTimeStr(time.isValid() ? time.getString("") : "");
}

TechCenter::~TechCenter() {
    Process::destroy(mProductionTechProcess);
    Process::destroy(mUpgradeTechProcess);
}

bool TechCenter::addTechToStore(int techType, int count) {
    if (!KIV_REPORT(techType >= 0 && techType < techs::numTechTypes && count > 0)) return false;
    for (StoredTech& entry : mStoredTechs)
        if (entry.techType == techType) {
            entry.count = int(std::min<int64_t>(int64_t(entry.count) + count, INT32_MAX));
            return true;
        }
    if (!KIV_REPORT(mStoredTechs.size() < size_t(techs::numTechTypes))) return false;
    mStoredTechs.push_back({techType, count});
    return true;
}

int TechCenter::getTechLevel(int techType) const {
    return typeLevel(mTechLevels, techType);
}

bool TechCenter::setTechLevel(int techType, int level) {
    return setTypeLevel(mTechLevels, techType, level);
}

int TechCenter::getTechCurrentLevel(int techType, StarBase* starBase) {
    if (!KIV_REPORT(starBase)) return 0;
    Building* building = starBase->getBuildingOfTypeOrNull(btTechCenter);
    TechCenter* center = building ? building->getTechCenter() : nullptr;
    return center ? center->getTechLevel(techType) : 0;
}

bool TechCenter::onUpgradeTechProcessFinished(Process* upgradeTechProcess) {
    if (!KIV_REPORT(upgradeTechProcess && mUpgradeTechProcess == upgradeTechProcess)) return false;
    mUpgradeTechProcess = nullptr;
    const ResearchProcess* research = researchOf(upgradeTechProcess, Process::UpgradeTech);
    if (!research || !setTechLevel(research->getResearchType(), research->getTargetLevel())) return false;
    if (mStarBase) mStarBase->addExpForTime(research->getDuration());
    return true;
}

int BaseUnitResearch::getUnitLevel(int unitType) const {
    return typeLevel(mUnitLevels, unitType);
}

bool BaseUnitResearch::setUnitLevel(int unitType, int level) {
    return setTypeLevel(mUnitLevels, unitType, level);
}

BaseUnitResearch::~BaseUnitResearch() {
    Process::destroy(mUpgradeUnitProcess);
}

int BaseUnitResearch::getUnitCurrentLevel(int unitType, StarBase* starBase) {
    if (!KIV_REPORT(starBase)) return -1;
    const int researcher = units::getInfo_researcher(unitType, 0);
    Building* building = starBase->getBuildingOfTypeOrNull(researcher);
    BaseUnitResearch* research = building ? building->getUnitResearch() : nullptr;
    return research ? research->getUnitLevel(unitType) : -1;
}

bool BaseUnitResearch::onUpgradeUnitProcessFinished(Process* upgradeUnitProcess) {
    if (!KIV_REPORT(upgradeUnitProcess && mUpgradeUnitProcess == upgradeUnitProcess)) return false;
    mUpgradeUnitProcess = nullptr;
    const ResearchProcess* research = researchOf(upgradeUnitProcess, Process::UpgradeUnit);
    if (!research || !setUnitLevel(research->getResearchType(), research->getTargetLevel())) return false;
    if (mStarBase) mStarBase->addExpForTime(research->getDuration());
    return true;
}

void CorporateHQ::addReinforcement(int unitType, int level, int count) {
    mReinforcements.push_back({unitType, level, count});
}

Building* SpacePlatform::create(const game_logic::space_tile::SpaceTile& info, StarBase* starBase) {
    if (!KIV_REPORT(starBase)) return nullptr;
    space_tile::SpacePlatformInit init;
    if (!space_tile::spacePlatformFromTile(info, &init)) return nullptr;
    Building* platform = Building::createByType(Building::btSpacePlatform, init.uid, starBase);
    if (!platform) return nullptr;
    platform->setLevel(init.level);
    platform->setCellPosition(math::Vec2(float(init.cellX), float(init.cellY)));
    return platform;
}

} // namespace gameAPI
