/*
 * Binds the generic research process to technologies: it supplies the type limit, the level
 * lookup, the duration and the completion call. The owning building's tech centre is fetched anew
 * on each use, so an owner without one is tolerated.
 */
#include "sources/gameapi/logic/processes/upgrade_tech_process.h"

#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"

namespace gameAPI {

namespace {

// Entries are matched by position, so their order must follow ResearchKind.
const ResearchKind kTechResearch = {techs::numTechTypes,
                                    "techCenter",
                                    "mTechType == numTechTypes",
                                    "techType < numTechTypes",
                                    "techType < numTechTypes && level > 0",
                                    "mTechType < numTechTypes"};

TechCenter* techCenterOf(Building* building) {
    return building ? building->getTechCenter() : nullptr;
}

} // namespace

UpgradeTechProcess::UpgradeTechProcess(StarBase* starBase, BaseObject* owner)
    : ResearchProcess(starBase, owner, kTechResearch) {}

bool UpgradeTechProcess::currentLevel(int type, int* level) const {
    TechCenter* center = techCenterOf(ownerBuilding());
    if (!center) return false;
    *level = center->getTechLevel(type);
    return true;
}

// The time is asked for with level - 1: for level 3 the star base is queried with 2. Without a
// star base the duration is 0.
int UpgradeTechProcess::durationOf(int type, int level) const {
    return mStarBase ? mStarBase->getTechResearchTime(type, level - 1) : 0;
}

void UpgradeTechProcess::complete() {
    if (TechCenter* center = techCenterOf(ownerBuilding())) center->onUpgradeTechProcessFinished(this);
}

bool UpgradeTechProcess::load(const game_logic::builds::ResearchTechnologyProcess& record) {
    return loadResearch(techs::typeFromProto(record.technology_type()), record.process_data());
}

} // namespace gameAPI
