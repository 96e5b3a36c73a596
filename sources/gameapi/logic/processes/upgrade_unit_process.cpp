/*
 * Binds the generic research process to units, reading levels from the owning building's unit
 * research and times from the star base. Completion goes back to that same research object, which
 * receives the process itself. An owner that has no unit research makes completion a no-op.
 */
#include "sources/gameapi/logic/processes/upgrade_unit_process.h"

#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"

namespace gameAPI {

namespace {

// Entries are matched by position, so their order must follow ResearchKind.
const ResearchKind kUnitResearch = {units::numUnitTypes,
                                    "researcher",
                                    "mUnitType == numUnitTypes",
                                    "unitType < numUnitTypes",
                                    "unitType < numUnitTypes && level > 0",
                                    "mUnitType < numUnitTypes"};

BaseUnitResearch* researcherOf(Building* building) {
    return building ? building->getUnitResearch() : nullptr;
}

} // namespace

UpgradeUnitProcess::UpgradeUnitProcess(StarBase* starBase, BaseObject* owner)
    : ResearchProcess(starBase, owner, kUnitResearch) {}

bool UpgradeUnitProcess::currentLevel(int type, int* level) const {
    BaseUnitResearch* researcher = researcherOf(ownerBuilding());
    if (!researcher) return false;
    *level = researcher->getUnitLevel(type);
    return true;
}

// Queries the star base with level - 1, so level 5 asks for 4; no star base gives 0.
int UpgradeUnitProcess::durationOf(int type, int level) const {
    return mStarBase ? mStarBase->getUnitResearchTime(type, level - 1) : 0;
}

void UpgradeUnitProcess::complete() {
    if (BaseUnitResearch* researcher = researcherOf(ownerBuilding()))
        researcher->onUpgradeUnitProcessFinished(this);
}

bool UpgradeUnitProcess::load(const game_logic::builds::ResearchUnitProcess& record) {
    return loadResearch(units::typeFromProto(record.unit_type()), record.process_data());
}

} // namespace gameAPI
