/*
 * Backs the research buildings of one ground kind: a shared rule table tells a generic Research
 * member how unit research works, and the building methods mostly pass calls on to it.
 * Construction lists the unit types first, load then fills in their levels and, on the own base,
 * hands a running process over to the research. While research runs, the drone answers come from
 * it instead of the plain building. The static level lookup goes the other way, from a unit type
 * to the building that holds its level.
 */
#include "sources/gameapi/logic/buildings/military/unit_research.h"

#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/processes/upgrade_unit_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/protocol.h"
#include <utility>

namespace gameAPI {

namespace {

// The table takes plain functions, so the base comes in as an argument; without one the cost is 0.
int unitCost(StarBase* starBase, int type, int level) {
    return starBase ? starBase->getUnitResearchCost(type, level) : 0;
}
int unitTime(StarBase* starBase, int type, int level) {
    return starBase ? starBase->getUnitResearchTime(type, level) : 0;
}

// The entries are positional and must keep the order of the ResearchRules fields. Swapping two of
// the texts would still compile, yet attach them to the wrong checks.
const ResearchRules kUnitRules = {
    units::numUnitTypes,
    Process::UpgradeUnit,
    &units::getInfo_unitMaxLevel,
    &units::getInfo_researcher,
    &units::getInfo_researcherLevel,
    &unitCost,
    &units::getInfo_researchCostResource,
    &unitTime,
    &units::typeToProto,
    "type",
    protocol::sbaUnitResearchStart,
    protocol::sbaUnitResearchCancel,
    protocol::sbaUnitResearchFinishNow,
    protocol::sbaUnitResearchInstantly,
    &GameAPIEventHandler::onUnitUpgradeStarted,
    true,
    "finish unit upgrade",
    "unit upgrade instantly",
    "!\"Unknown unit type!\"",
    "unitType < units::numUnitTypes",
    "unitType < numUnitTypes && can",
    "!mUpgradeUnitProcess",
    "mUpgradeUnitProcess",
    "isUnitUpgrading()",
    "upgradeUnitProcess && mUpgradeUnitProcess == upgradeUnitProcess",
};

// The space version of a ground research kind; numBuildingTypes for another kind.
int spaceResearchKindOf(int groundKind) {
    // The space kinds themselves also reach the default, so a researcher must be given as its
    // ground kind.
    switch (groundKind) {
    case Building::btAcademy:
        return Building::btSpaceAcademy;
    case Building::btMachineShop:
        return Building::btSpaceMachineShop;
    case Building::btHeavyVehicleFactory:
        return Building::btSpaceHeavyVehicleFactory;
    default:
        return Building::numBuildingTypes;
    }
}

} // namespace

BaseUnitResearch::BaseUnitResearch(uint32_t uid, StarBase* starBase)
    : Building(uid, starBase), mResearch(this, kUnitRules) {}

// The research ends before the building part it belongs to.
void BaseUnitResearch::onEnd() {
    mResearch.end();
    Building::onEnd();
}

// The kind is kept because load checks each level record against it. SpaceAcademy builds on
// Academy, so it too passes btAcademy here.
void BaseUnitResearch::initUnits(int groundKind) {
    mGroundKind = groundKind;
    mResearch.init(groundKind);
}

// Must choose by the same condition as droneUID, or the two could speak of different drones.
bool BaseUnitResearch::hasDrone() const {
    return mResearch.isUpgrading() ? mResearch.hasDrone() : Building::hasDrone();
}

int BaseUnitResearch::droneUID() const {
    return mResearch.isUpgrading() ? mResearch.droneUID() : Building::droneUID();
}

bool BaseUnitResearch::load(const game_logic::builds::Build& info) {
    if (!Building::load(info)) return false;
    RefusedRecords refused;
    const game_logic::units::UnitLevel* first = nullptr;
    for (const auto& record : info.unit_levels()) {
        const int type = units::typeFromProto(record.type());
        // A level above INT32_MAX, such as 3000000000, becomes -1 instead of wrapping in the cast.
        const int level = record.level() <= uint32_t(INT32_MAX) ? int(record.level()) : -1;
        // The loop goes on after a refusal, so one bad record does not cost the building its other
        // levels.
        if (!mResearch.loadLevel(type, level, mGroundKind) && refused.refuse()) first = &record;
    }
    if (refused && (!mStarBase || mStarBase->tellsRefused("unit levels skipped", refused.count())))
        KIV_LOG_ERROR("gameAPI::BaseUnitResearch::load: unit level %u of type %d skipped (building %u, %d "
                      "levels skipped)\n",
                      first->level(), int(first->type()), getUID(), refused.count());
    if (!info.has_research_unit_process() || !mStarBase || mStarBase->getMode() != StarBase::modeOwn)
        return true;
    auto* process = static_cast<UpgradeUnitProcess*>(Process::create(Process::UpgradeUnit, mStarBase, this));
    // The order matters: load fills in the unit type that the next two conditions test, and a null
    // process stops the chain first.
    const bool res = process && process->load(info.research_unit_process()) &&
                     process->getUnitType() < units::numUnitTypes &&
                     mResearch.hasType(process->getUnitType());
    if (!KIV_REPORT(res)) {
        KIV_LOG_ERROR("gameAPI::BaseUnitResearch::load: research process skipped (building %u)\n", getUID());
        // The process was not adopted yet, so it is destroyed here. The building itself still
        // counts as loaded.
        Process::destroy(process);
        return true;
    }
    mResearch.adopt(process);
    return true;
}

void BaseUnitResearch::updateLevelParams() {
    Building::updateLevelParams();
    mResearch.updateLevels();
}

// A unit of the academy looks for btAcademy first and for btSpaceAcademy only when the base has
// none. A null base is reported, while a unit type out of range quietly gives 0.
int BaseUnitResearch::getUnitCurrentLevel(int unitType, StarBase* starBase) {
    if (!KIV_REPORT(starBase)) return 0;
    if (unitType < 0 || unitType >= units::numUnitTypes) return 0;
    const int researcher = units::getInfo_researcher(unitType, 0);
    const int spaceKind = spaceResearchKindOf(researcher);
    const bool researcherIsValid = spaceKind != numBuildingTypes;
    if (!KIV_REPORT(researcherIsValid)) return -1;
    Building* building = starBase->getBuildingOfTypeOrNull(researcher);
    if (!building) building = starBase->getBuildingOfTypeOrNull(spaceKind);
    BaseUnitResearch* research = building ? building->getUnitResearch() : nullptr;
    if (!research) return unitType == 0 ? 1 : 0;
    return research->getUnitLevel(unitType);
}

// Quests are updated only after the level was really set, so a refused level does not touch them.
bool BaseUnitResearch::setUnitLevelByOffer(int unitType, int level) {
    if (!setUnitLevel(unitType, level)) return false;
    if (mStarBase) mStarBase->getQuests()->updateActions(2);
    return true;
}

bool BaseUnitResearch::onUpgradeUnitProcessFinished(Process* upgradeUnitProcess) {
    return mResearch.onProcessFinished(upgradeUnitProcess);
}

bool BaseUnitResearch::dev_increaseUnitLevel(int unitType) {
    return mResearch.dev_changeLevel(unitType, 1, protocol::sbdaIncrUnitsLevel);
}

bool BaseUnitResearch::dev_decreaseUnitLevel(int unitType) {
    return mResearch.dev_changeLevel(unitType, -1, protocol::sbdaDecrUnitsLevel);
}

bool BaseUnitResearch::dev_finishUnitUpgrade() {
    return mResearch.dev_finishUpgrade(protocol::sbdaUnitResearchFinishNow);
}

} // namespace gameAPI
