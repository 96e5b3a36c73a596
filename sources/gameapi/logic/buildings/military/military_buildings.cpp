#include "sources/gameapi/logic/buildings/military/military_buildings.h"
#include "sources/gameapi/logic/buildings/store.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/production_unit_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>

namespace gameAPI {

namespace {

plist::Elem shipLevels() {
    return config::get(config::getIndexByName("star_port_ship")).getElement("star_port_ship");
}

} // namespace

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
    return addToStore<StoredUnits, &StoredUnits::unitType>(mStoredUnits, unitType, count,
                                                           units::numUnitTypes);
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

} // namespace gameAPI
