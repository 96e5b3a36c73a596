/*
 * Supplies what a tech centre's queue adds to the shared production queue: texts and callbacks,
 * the time of an item, the priced seconds and the delivery. These are hooks for the base class,
 * and they look up the tech centre or the base on every call, so a missing one gives 0, false or
 * the unchanged seconds. Loading turns the build's tasks into entries and leaves queueing and
 * timing to loadEntries.
 */
#include "sources/gameapi/logic/processes/production_tech_process.h"

#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <vector>

namespace gameAPI {

namespace {

// Filled by position, so the order must follow the fields of ProductionKind. The queue keeps a
// reference to it, hence the static lifetime.
const ProductionKind kTechQueue = {techs::numTechTypes,
                                   "techCenter",
                                   "techType < numTechTypes",
                                   "currentTechIndex >= 0",
                                   "!\"There is no tech to remove!\"",
                                   &GameAPIEventHandler::onProductionTechsStart,
                                   &GameAPIEventHandler::onProductionTechsCompete,
                                   &GameAPIEventHandler::onProductionTechsFinish};

} // namespace

ProductionTechProcess::ProductionTechProcess(StarBase* starBase, BaseObject* owner)
    : ProductionProcess(starBase, owner, kTechQueue) {}

TechCenter* ProductionTechProcess::techCenter() const {
    Building* building = ownerBuilding();
    return building ? building->getTechCenter() : nullptr;
}

int ProductionTechProcess::itemTime(int type) const {
    if (!mStarBase) return 0;
    return mStarBase->getTechProductionTime(type, TechCenter::getTechCurrentLevel(type, mStarBase));
}

bool ProductionTechProcess::deliver(int type) {
    TechCenter* center = techCenter();
    return center && center->addTechToStore(type, 1);
}

int ProductionTechProcess::pricedSeconds(int seconds) const {
    return mStarBase ? mStarBase->techTimeForCrystalsCost(seconds) : seconds;
}

void ProductionTechProcess::clearOwnerPointer() {
    TechCenter* center = techCenter();
    // Cleared only while it still names this queue, so a pointer to another queue survives.
    if (center && center->mProductionTechProcess == this) center->mProductionTechProcess = nullptr;
}

bool ProductionTechProcess::load(const game_logic::builds::ProductionTechnologyProcess* record,
                                 const game_logic::builds::Build& build) {
    std::vector<builds::QueueEntry> entries;
    // A false ok does not stop the load: the entries that were read are still queued, but the
    // result is false.
    const bool ok = builds::techQueueFromProto(build.production_technology_tasks(), &entries);
    return loadEntries(entries, ok, record ? &record->process_data() : nullptr);
}

} // namespace gameAPI
