/*
 * Supplies the star port's side of the shared production queue and arranges the turns between
 * ports. One static pointer, shared by all unit queues, names the port whose turn is next.
 * passTurn sets it by searching the base's list after the owner, waitsForTurn holds back the other
 * ports while it is set, and it is cleared when a queue starts or when the named port's own queue
 * ends. The remaining hooks look up the port or the base on every call and give 0, false or the
 * unchanged seconds without it.
 */
#include "sources/gameapi/logic/processes/production_unit_process.h"

#include "native/core/assert.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <algorithm>
#include <vector>

namespace gameAPI {

namespace {

const ProductionKind kUnitQueue = {units::numUnitTypes,
                                   "starPort",
                                   "unitType < numUnitTypes",
                                   "currentUnitIndex >= 0",
                                   "!\"There is no unit to remove!\"",
                                   &GameAPIEventHandler::onProductionTroopsStart,
                                   &GameAPIEventHandler::onProductionTroopCompete,
                                   &GameAPIEventHandler::onProductionTroopsFinish};

} // namespace

// Null while no port is named; then waitsForTurn depends only on whether a port is producing.
StarPort* ProductionUnitProcess::sNextStarPort = nullptr;

ProductionUnitProcess::ProductionUnitProcess(StarBase* starBase, BaseObject* owner)
    : ProductionProcess(starBase, owner, kUnitQueue) {}

// Without this reset the pointer could outlive the port it names, and waitsForTurn would keep
// holding back every other port.
void ProductionUnitProcess::onEnd() {
    // Compared by address only: the owner may have ended already.
    if (sNextStarPort && static_cast<BaseObject*>(static_cast<Building*>(sNextStarPort)) == mOwner)
        sNextStarPort = nullptr;
    ProductionProcess::onEnd();
}

StarPort* ProductionUnitProcess::starPort() const {
    Building* building = ownerBuilding();
    return building ? building->getStarPort() : nullptr;
}

int ProductionUnitProcess::itemTime(int type) const {
    if (!mStarBase) return 0;
    return mStarBase->getUnitProductionTime(type, BaseUnitResearch::getUnitCurrentLevel(type, mStarBase));
}

bool ProductionUnitProcess::deliver(int type) {
    StarPort* port = starPort();
    return port && port->addUnitToStore(type, 1);
}

void ProductionUnitProcess::reportProduced(int type) {
    if (mStarBase) mStarBase->getQuests()->onUnitProduced(type);
}

int ProductionUnitProcess::pricedSeconds(int seconds) const {
    return mStarBase ? mStarBase->unitTimeForCrystalsCost(seconds) : seconds;
}

void ProductionUnitProcess::clearOwnerPointer() {
    StarPort* port = starPort();
    if (port && port->mProductionProcess == this) port->mProductionProcess = nullptr;
}

bool ProductionUnitProcess::waitsForTurn() const {
    const StarBase::BuildingList* ports = mStarBase ? mStarBase->getBuildings(Building::btStarPort) : nullptr;
    if (!ports || ports->empty()) return false;
    // A named port goes first: the others wait even if nothing is being produced at the moment.
    if (sNextStarPort && sNextStarPort != starPort()) return true;
    // The owner's port is not skipped, so this also gives true while the owner itself is
    // producing.
    for (Building* building : *ports) {
        StarPort* port = building->getStarPort();
        if (port && port->isProductionInProgress()) return true;
    }
    return false;
}

void ProductionUnitProcess::passTurn() {
    // Cleared before the search, so each early return and a search without a result leave no port
    // named.
    sNextStarPort = nullptr;
    const StarBase::BuildingList* ports = mStarBase ? mStarBase->getBuildings(Building::btStarPort) : nullptr;
    if (!ports || ports->empty()) return;
    const auto curIt = std::find(ports->begin(), ports->end(), ownerBuilding());
    if (!KIV_REPORT_MSG(curIt != ports->end(), "curIt != starPorts->end()")) return;
    const size_t count = ports->size();
    const size_t position = size_t(curIt - ports->begin());
    // Walks the list once around, starting after the owner and stopping before it. With 3 ports
    // and the owner at position 2, step 1 looks at (2 + 1) % 3 = 0 and step 2 at position 1. A
    // single port never names itself.
    for (size_t step = 1; step < count; ++step) {
        StarPort* port = (*ports)[(position + step) % count]->getStarPort();
        if (port && port->hasPendingProduction()) {
            sNextStarPort = port;
            return;
        }
    }
}

bool ProductionUnitProcess::load(const game_logic::builds::ProductionUnitProcess* record,
                                 const game_logic::builds::Build& build) {
    std::vector<builds::QueueEntry> entries;
    const bool ok = builds::unitQueueFromProto(build.production_unit_tasks(), &entries);
    return loadEntries(entries, ok, record ? &record->process_data() : nullptr);
}

} // namespace gameAPI
