#include "sources/gameapi/logic/buildings/civil/civil_buildings.h"
#include "sources/gameapi/logic/buildings/store.h"

#include "native/core/assert.h"
#include "sources/gameapi/logic/processes/production_tech_process.h"
#include "sources/gameapi/logic/processes/research_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

namespace {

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

} // namespace

DronPod::DronPod(uint32_t uid, StarBase* starBase) : Building(uid, starBase) {
    if (starBase) starBase->getDrones()->addDrone(int(getUID()));
}

TechCenter::~TechCenter() {
    Process::destroy(mProductionTechProcess);
    Process::destroy(mUpgradeTechProcess);
}

bool TechCenter::addTechToStore(int techType, int count) {
    if (!KIV_REPORT(techType >= 0 && techType < techs::numTechTypes && count > 0)) return false;
    return addToStore<StoredTech, &StoredTech::techType>(mStoredTechs, techType, count, techs::numTechTypes);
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

void BaseUnitResearch::initUnits(int groundKind) {
    for (int unitType = 0; unitType < units::numUnitTypes; ++unitType) {
        if (units::getInfo_researcher(unitType, 0) != groundKind) continue;
        if (KIV_REPORT(mUnits.canAdd())) mUnits.add({unitType, 0});
    }
}

int BaseUnitResearch::getUnitLevel(int unitType) const {
    for (const UnitEntry& entry : mUnits)
        if (entry.unitType == unitType) return entry.level;
    return -1;
}

bool BaseUnitResearch::setUnitLevel(int unitType, int level) {
    if (unitType < 0 || unitType >= units::numUnitTypes || level < 0) return false;
    for (UnitEntry& entry : mUnits)
        if (entry.unitType == unitType) {
            entry.level = level;
            return true;
        }
    if (!mUnits.canAdd()) return false;
    mUnits.add({unitType, level});
    return true;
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

} // namespace gameAPI
