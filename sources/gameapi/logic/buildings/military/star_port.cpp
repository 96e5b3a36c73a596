/*
 * Keeps a port's ships, its unit production queue, its unit store and one mercenaries cooldown,
 * and checks orders against the star base's resources and drones before changing them. The ships'
 * levels, plus bonuses, make up the capacity the stored units are measured against, so each change
 * of a ship recomputes that total. A ship or production order is checked, bound to a process, sent
 * to the server, paid for and then told to the event handler. The process later reports back to
 * the port, which clears its pointer before a script hears of it. Those handlers may release the
 * base or remove the port, so the methods test a watch before touching members again.
 */
#include "sources/gameapi/logic/buildings/military/star_port.h"

#include "sources/gameapi/profile/profile.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/military/production_queue.h"
#include "sources/gameapi/logic/buildings/military/unit_research.h"
#include "sources/gameapi/logic/buildings/store.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/mercenaries_time_process.h"
#include "sources/gameapi/logic/processes/production_unit_process.h"
#include "sources/gameapi/logic/processes/star_port_ship_upgrade_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gameAPI {

namespace {

// Texts for reports only, never evaluated: the condition actually tested may be written
// differently, as in validShip, which compares signed values. They are handed to the queue and
// store helpers so that a report names this class's own members.
constexpr const char* kNoUnitQueue = "mProductionProcess";
constexpr const char* kNoUnitQueueNonZero = "mProductionProcess != 0";
constexpr const char* kShipIndex = "(uint)index < mShips.size()";
constexpr const char* kUnitStoreIndex = "index >= 0 && index < mStoredUnits.size()";

// A cancelled process can still sit in its ship's slot while the cancel's handlers run. It counts
// as not running, so the slot being filled and the ship upgrading are two separate questions.
bool shipRuns(const Process* process) {
    return process && !process->isCancelled();
}

// The lower bound matters as much as the upper one: the load passes on the result of a type
// conversion, and this test keeps a negative type out of the store.
bool isPortUnitType(int unitType) {
    return unitType >= 0 && unitType < units::numUnitTypes;
}

plist::Elem shipLevels() {
    return config::get(config::getIndexByName("star_port_ship")).getElement("star_port_ship");
}

// A negative level never reaches the unsigned index, where -1 would become 4294967295. A missing
// entry is reported but still returned, so the readers below go on with the fallback they pass,
// such as 0 places or a cost of 0.
plist::Elem shipEntry(int level) {
    plist::Elem attr;
    if (level >= 0) attr = shipLevels().getElementAt(uint32_t(level));
    KIV_REPORT_MSG(attr.isValid(), "attr.isValid()");
    return attr;
}

// Sums and products are computed in 64 bits and narrowed here, so a total of 3,000,000,000 becomes
// 2,147,483,647 and does not wrap to a negative number.
int portClamp(int64_t value) {
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// Each slot is emptied before its process is destroyed, so code reached from the destruction finds
// no pointer to a dying process. The building's own end comes last, once the port holds no
// process.
void StarPort::onEnd() {
    for (Ship& ship : mShips)
        Process::destroy(std::exchange(ship.upgradeProcess, nullptr));
    Process::destroy(std::exchange(mProductionProcess, nullptr));
    Process::destroy(std::exchange(mMercenariesProcess, nullptr));
    Building::onEnd();
}

// Configuration.

plist::Elem StarPort::getShipLevelParams(int level) {
    return shipEntry(level);
}

// The result stays within 0 and kMaxShips whatever the configuration says. A missing entry is
// reported and gives 0 ships, a negative count gives 0, and a count above kMaxShips is reported
// and cut to it.
int StarPort::getInfo_shipsMaxCount(int portLevel) {
    plist::Elem entry;
    if (portLevel >= 0)
        entry = config::get(config::getIndexByName("star_port"))
                    .getElement(getTypeName(btStarPort))
                    .getElementAt(uint32_t(portLevel));
    const plist::Elem attr = entry.getElement("ships_max_count");
    const int count = configInt(attr, 0);
    if (!KIV_REPORT_MSG(attr.isValid() && count <= kMaxShips, "attr.isValid() && attr.getInt() <= 4"))
        return std::clamp(count, 0, kMaxShips);
    return std::max(count, 0);
}

// Levels count from 0, so a list of 11 entries has 10 as its highest level. Without a list the
// result is -1, which makes the load refuse every ship record and canShipUpgrade refuse every
// ship.
int StarPort::getInfo_shipMaxLevel() {
    const plist::Elem attr = shipLevels();
    if (!KIV_REPORT_MSG(attr.isValid() && attr.getNumElems() > 0, "attr.isValid() && attr.getNumElems() > 0"))
        return -1;
    return int(attr.getNumElems()) - 1;
}

// Without a configured limit the full maximum is returned; a limit above the maximum is reported
// and cut to it. The load, canShipUpgrade and setShipLevel go by getInfo_shipMaxLevel, so this
// limit does not restrict them.
int StarPort::getInfo_shipMaxLevelForUI() {
    const int maxLevel = getInfo_shipMaxLevel();
    const plist::Elem limit =
        config::get(config::getIndexByName("building_level_limits")).getElement("starship");
    const int levelLimit = configInt(limit, maxLevel);
    KIV_REPORT(levelLimit <= maxLevel);
    return std::min(levelLimit, maxLevel);
}

int StarPort::getInfo_shipCapacity(int level) {
    return configInt(shipEntry(level).getElement("places_count"), 0);
}

// The entry of a level describes the step away from it: a ship at level 2 needs the port level,
// cost and time of entry 2 to reach level 3. Entry 0 therefore covers the construction of a ship.
int StarPort::getInfo_shipUpgradeMinStarPortLevel(int level) {
    return configInt(shipEntry(level).getElement("star_port_level"), 0);
}

// The plain configured cost. The checks, charges and refunds in this class ask the star base's
// getStarPortShipUpgradeCost instead, so changing only this method does not change what a player
// pays.
int StarPort::getInfo_shipUpgradeResourceCount(int level) {
    return configInt(shipEntry(level).getElement("cost"), 0);
}

int StarPort::getInfo_shipUpgradeResourceType(int level) {
    return resources::getResourceTypeByName(shipEntry(level).getElement("cost_resource").getString(""));
}

int StarPort::getInfo_shipUpgradeTime(int level) {
    return game_tools::parseConfigTimeStr(shipEntry(level).getElement("build_time").getString(""));
}

// Load.

bool StarPort::load(const game_logic::builds::Build& info) {
    if (!Building::load(info)) return false;
    // Looked up once for all records, and only when there are any, so a building without ship
    // records does not cause a report about a missing ship count.
    const int maxShips = info.star_ships_size() > 0 ? getInfo_shipsMaxCount(mLevel) : 0;
    RefusedRecords refusedShips;
    uint32_t firstShip = 0;
    for (const auto& record : info.star_ships()) {
        // The record's level is unsigned. One above INT32_MAX is turned into -1, which fails the
        // range test below, so no cast can produce a level that looks acceptable.
        const int level = record.level() <= uint32_t(INT32_MAX) ? int(record.level()) : -1;
        const bool fits = getNumShips() < maxShips;
        // Record ids count from 1 and must follow the ships already taken, because a ship's id is
        // its index plus 1. One refused record therefore stops those after it: with ids 1, 2, 3
        // and a bad level on 2, id 3 is compared with 2 and refused as well.
        const bool inOrder = record.id() == uint32_t(getNumShips()) + 1;
        const bool levelValid = level >= 0 && level <= getInfo_shipMaxLevel();
        if (!fits || !inOrder || !levelValid) {
            if (refusedShips.refuse()) firstShip = record.id();
            continue;
        }
        mShips.add({level, nullptr});
    }
    if (refusedShips && (!mStarBase || mStarBase->tellsRefused("star ships skipped", refusedShips.count())))
        KIV_LOG_ERROR("gameAPI::StarPort::load: star ship %u skipped (port %u, %d ships skipped)\n",
                      firstShip, getUID(), refusedShips.count());
    updateTotalCapacity();
    if (info.has_upgrade_star_ship_process()) {
        const auto& record = info.upgrade_star_ship_process();
        // The id is turned into an index only when it names a ship that was really loaded. An
        // upgrade of a refused ship gets -1 and is skipped, without failing the load of the port.
        const int index = record.star_ship_id() >= 1 && record.star_ship_id() <= uint32_t(getNumShips())
                              ? int(record.star_ship_id()) - 1
                              : -1;
        auto* process = index >= 0 && !mShips[uint32_t(index)].upgradeProcess
                            ? static_cast<StarPortShipUpgradeProcess*>(
                                  Process::create(Process::StarPortShipUpgrade, mStarBase, this))
                            : nullptr;
        // The slot is filled only after the process has read its record, so a ship never holds a
        // half-loaded upgrade. On failure the ship stays at its level with no upgrade.
        if (process && process->load(record)) {
            mShips[uint32_t(index)].upgradeProcess = process;
        } else {
            if (!mStarBase || mStarBase->tellsRefused("star ship upgrades skipped", 1))
                KIV_LOG_ERROR("gameAPI::StarPort::load: ship upgrade of star ship %u skipped (port %u)\n",
                              record.star_ship_id(), getUID());
            Process::destroy(process);
        }
    }
    // Ships load for any base, as the steps above show, but stored units, the production queue and
    // the cooldown are read only for the player's own one. In the other modes mProductionProcess
    // is not set here, and the queue methods must cope with null.
    if (!mStarBase || mStarBase->getMode() != StarBase::modeOwn) return true;
    RefusedRecords refusedUnits;
    int firstUnits = 0;
    for (const auto& stored : info.units()) {
        const int type = units::typeFromProto(stored.type());
        // The store holds at most INT32_MAX of a kind: a larger count fills it.
        const int count = int(std::min<uint32_t>(stored.count(), INT32_MAX));
        // The operands stop at the first failure, so an unknown type or a count of 0 never reaches
        // addUnitToStore. Free space is not tested: units saved under a larger capacity are kept
        // even if they now exceed it.
        if ((!isPortUnitType(type) || count < 1 || !addUnitToStore(type, count)) && refusedUnits.refuse())
            firstUnits = int(stored.type());
    }
    if (refusedUnits && mStarBase->tellsRefused("stored units skipped", refusedUnits.count()))
        KIV_LOG_ERROR(
            "gameAPI::StarPort::load: stored units of type %d skipped (port %u, %d entries skipped)\n",
            firstUnits, getUID(), refusedUnits.count());
    auto* queue =
        static_cast<ProductionUnitProcess*>(Process::create(Process::ProductionUnit, mStarBase, this));
    // A queue is created even when no production was saved; its load is then given null. Unlike a
    // ship upgrade, a queue that was only partly read is logged and kept.
    if (queue &&
        !queue->load(info.has_production_unit_process() ? &info.production_unit_process() : nullptr, info))
        KIV_LOG_ERROR("gameAPI::StarPort::load: production queue partly read (port %u)\n", getUID());
    mProductionProcess = queue;
    // An end time already past creates no process, so an expired cooldown is not announced again
    // through onMercenariesTimeFinished.
    if (info.has_mercenaries_end_time() &&
        int64_t(info.mercenaries_end_time()) > GSProtocol::getServerTimeCurrent()) {
        auto* cooldown =
            static_cast<MercenariesTimeProcess*>(Process::create(Process::MercTime, mStarBase, this));
        if (cooldown && cooldown->load(info.mercenaries_end_time()))
            mMercenariesProcess = cooldown;
        else
            Process::destroy(cooldown);
    }
    return true;
}

bool StarPort::onUpgradeProcessFinished(Process* upgradeProcess) {
    // The base and the uid are copied first because the port may no longer exist after the
    // building's completion. isOn then looks for this port on the base by the copied values, and
    // no member is read until it has answered.
    StarBase* starBase = mStarBase;
    const uint32_t uid = getUID();
    const profile::BaseWatch watch;
    if (!Building::onUpgradeProcessFinished(upgradeProcess)) return false;
    // The scripts told of the new level may have released the base or removed the port.
    if (!watch.holds() || (starBase && !isOn(starBase, this, uid))) return true;
    // Reaching level 1 gives the port its first ship for nothing: canShipBuild asks neither price
    // nor drone while there are no ships. A port that already has ships gets no further one here.
    if (mLevel == 1 && mShips.empty()) return addShip();
    return true;
}

// Ships.

bool StarPort::validShip(int index) const {
    return KIV_REPORT_MSG(index >= 0 && index < getNumShips(), kShipIndex);
}

int StarPort::getShipLevel(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < getNumShips(), "index >= 0 && index < mShips.size()"))
        return -1;
    return mShips[uint32_t(index)].level;
}

// Returns the first ship whose process is not cancelled, or -1. The drone queries and the \"any
// ship\" readings all build on this index.
int StarPort::getUpgradingShipIndex() const {
    for (uint32_t i = 0; i < mShips.size(); ++i)
        if (shipRuns(mShips[i].upgradeProcess)) return int(i);
    return -1;
}

// The port can hold a drone through a ship's upgrade or through its own building work. A running
// ship upgrade answers first; only without one is the building asked. droneUID follows the same
// order, so the two agree.
bool StarPort::hasDrone() const {
    const int index = getUpgradingShipIndex();
    return index >= 0 ? mShips[uint32_t(index)].upgradeProcess->hasDrone() : Building::hasDrone();
}

int StarPort::droneUID() const {
    const int index = getUpgradingShipIndex();
    return index >= 0 ? mShips[uint32_t(index)].upgradeProcess->getDroneUID() : Building::droneUID();
}

bool StarPort::canShipBuild() {
    if (isAnyShipUpgrading() || getNumShips() >= getInfo_shipsMaxCount(mLevel) || !mStarBase) return false;
    // The first ship is exempt from price and drone. Every later one needs the price of level 0
    // and a free drone, since it starts at level 0 and is constructed as an upgrade to 1.
    if (mShips.empty()) return true;
    return mStarBase->hasEnoughResource(getInfo_shipUpgradeResourceType(0),
                                        mStarBase->getStarPortShipUpgradeCost(0)) &&
           mStarBase->getDrones()->hasFreeDrone(false);
}

bool StarPort::canShipUpgrade(int index) {
    // mShipStarting closes the gap in which a process is being created but is not yet in its slot,
    // a time when looking at the slots alone would show nothing running.
    if (index < 0 || index >= getNumShips() || isAnyShipUpgrading() || mShipStarting || !mStarBase)
        return false;
    const int level = mShips[uint32_t(index)].level;
    if (level >= getInfo_shipMaxLevel() || mLevel < getInfo_shipUpgradeMinStarPortLevel(level)) return false;
    const int resourceType = getInfo_shipUpgradeResourceType(level);
    const int resourceCount = mStarBase->getStarPortShipUpgradeCost(level);
    // A price of 0 or an unknown resource type is only reported here and does not refuse the
    // upgrade; the decision rests on the resource and drone checks below.
    KIV_REPORT(resourceType < resources::numResourceTypes && resourceCount > 0);
    return mStarBase->hasEnoughResource(resourceType, resourceCount) &&
           mStarBase->getDrones()->hasFreeDrone(false);
}

// The caller must pass a valid index, since none of the lines here checks it. The capacity is
// recomputed before the process is destroyed, so a handler reached from there already sees the
// total without this ship.
void StarPort::removeShip(int index) {
    // The ship leaves first: its process's end may reach a handler.
    Process* process = mShips[uint32_t(index)].upgradeProcess;
    mShips.remove(uint32_t(index), true);
    updateTotalCapacity();
    Process::destroy(process);
}

// The server numbers ships from 1, as the load does, so index 0 is sent as 1.
void StarPort::sendShipAction(int action, int index) {
    protocol::starBaseAction(action,
                             {protocol::Param("objUID", int(getUID())), protocol::Param("type", index + 1)});
}

// A negative index means a new ship. It is added and then set from level 1 to level 0, so that
// completing the upgrade raises it to 1 like any other step. Until the process is bound and the
// start is sent, each failure after that has to take the new ship away again, or a ship nobody
// paid for would remain.
bool StarPort::startShipUpgrade(int index) {
    if (!mStarBase) return false;
    const bool newShip = index < 0;
    if (newShip) {
        if (!addShip()) return false;
        index = getNumShips() - 1;
        setShipLevel(index, 0);
    }
    const bool can = canShipUpgrade(index) && mStarBase->getDrones()->hasFreeDrone(false);
    if (!KIV_REPORT_MSG(can, "canShipUpgrade(index)")) {
        if (newShip) removeShip(index);
        return false;
    }
    Ship& ship = mShips[uint32_t(index)];
    if (!KIV_REPORT_MSG(!ship.upgradeProcess, "!mShips[index].upgradeProcess")) return false;
    // The drones' and the resources' handlers may release the base or remove the port.
    const Watch watch(this);
    // One ship at a time: the drones' handler cannot start another while this one binds its drone.
    mShipStarting = true;
    Process* process = mStarBase->createProcess(Process::StarPortShipUpgrade, this);
    // A process the building never took ends with the building that is gone.
    if (!watch.holds()) {
        // Only locals are used on this path. mShipStarting stays as it is, because the port that
        // holds it may already be gone.
        Process::destroy(process);
        return false;
    }
    mShipStarting = false;
    // Level and price are read after the process was created, as the drones' handler may have
    // changed either. A negative price counts as 0, so spending can never add resources.
    const int level = ship.level;
    const int costResource = getInfo_shipUpgradeResourceType(level);
    const int cost = std::max(mStarBase->getStarPortShipUpgradeCost(level), 0);
    // Reported before it is charged: a price the drones' handler took meanwhile (outside a held
    // call) stops the start before anything is sent.
    if (!mStarBase->hasEnoughResource(costResource, cost)) {
        KIV_LOG_WARNING("The ship upgrade's price is gone: the upgrade does not start\n");
        Process::destroy(process);
        if (newShip) removeShip(index);
        return false;
    }
    // The process enters the slot only once the price is known to be there. The exits above can
    // therefore destroy it while the ship still shows no upgrade.
    ship.upgradeProcess = process;
    if (!KIV_REPORT_MSG(ship.upgradeProcess, "mShips[index].upgradeProcess")) {
        if (newShip) removeShip(index);
        return false;
    }
    static_cast<StarPortShipUpgradeProcess*>(ship.upgradeProcess)
        ->setDuration(float(mStarBase->getStarPortShipUpgradeTime(level)));
    // Sent before the charge, so whatever a resource handler sends in response reaches the server
    // after the start it depends on.
    sendShipAction(protocol::sbaStarShipUpgradeStart, index);
    const bool paid = mStarBase->spendResource(costResource, cost);
    KIV_REPORT_MSG(paid, "the checked ship upgrade price is paid");
    // From here on the result is true even if the port is gone: the start has been sent and the
    // price has been asked for, so only the announcement is dropped.
    if (!watch.holds()) return true;
    if (GameAPIEventHandler* handler = mStarBase->getEventHandler())
        handler->onStarshipUpgradeStart(getUID(), index);
    return true;
}

bool StarPort::cancelShipUpgrade(int index) {
    if (!validShip(index)) return false;
    Ship& ship = mShips[uint32_t(index)];
    if (!KIV_REPORT_MSG(ship.upgradeProcess != 0, "mShips[index].upgradeProcess != 0") || !mStarBase)
        return false;
    // The drones' and the resources' handlers may release the base or remove the port.
    const Watch watch(this);
    // A cancel its drones' handler asks for again finds the process cancelled and refunds nothing.
    if (ship.upgradeProcess->isCancelled()) return false;
    // Sent first: a step a handler starts again reaches the server after the cancel.
    sendShipAction(protocol::sbaStarShipUpgradeCancel, index);
    if (!ship.upgradeProcess->cancel() || !watch.holds()) return false;
    // The slot must be empty before the refund, because the refund's handler may start the upgrade
    // again and startShipUpgrade refuses a ship whose slot is filled.
    ship.upgradeProcess = nullptr;
    const int level = ship.level;
    // Multiplied in 64 bits before the division: at 50 percent, a cost of 50,000,000 gives
    // 2,500,000,000 on the way, more than an int holds, and then 25,000,000. The division drops
    // fractions, so a cost of 333 refunds 166.
    const int64_t refund = int64_t(mStarBase->getStarPortShipUpgradeCost(level)) *
                           resources::getCancelResourceRestorePercent() / 100;
    mStarBase->creditResource(getInfo_shipUpgradeResourceType(level), portClamp(refund));
    if (!watch.holds()) return true;
    // A construction the refund's handler started again keeps its ship.
    if (level == 0 && !ship.upgradeProcess) removeShip(index);
    return true;
}

bool StarPort::finishShipUpgrade(int index) {
    if (!validShip(index)) return false;
    // Read before the finish because the completion may remove the port. After finishProcess only
    // the local uid and the index are used, and the server is told only of a finish that
    // succeeded.
    const int uid = int(getUID());
    if (!finishProcess(mShips[uint32_t(index)].upgradeProcess)) return false;
    protocol::starBaseAction(protocol::sbaStarShipUpgradeFinishNow,
                             {protocol::Param("objUID", uid), protocol::Param("type", index + 1)});
    return true;
}

bool StarPort::canFinishShipUpgrade(int index) {
    return validShip(index) && canFinishProcess(mShips[uint32_t(index)].upgradeProcess);
}

int StarPort::getNumCrystalsForFinishShipUpgrade(int index) const {
    if (!validShip(index)) return -1;
    return getNumCrystalsForFinishProcess(mShips[uint32_t(index)].upgradeProcess);
}

bool StarPort::isShipUpgrading(int index) const {
    return validShip(index) && shipRuns(mShips[uint32_t(index)].upgradeProcess);
}

// The full duration of the step from the ship's current level, not what is left of it. -1 means a
// bad index, no upgrade or no base.
float StarPort::getShipUpgradeTime(int index) const {
    if (!validShip(index) || !mShips[uint32_t(index)].upgradeProcess || !mStarBase) return -1.0f;
    return float(mStarBase->getStarPortShipUpgradeTime(mShips[uint32_t(index)].level));
}

float StarPort::getShipUpgradeRemainedTime(int index) const {
    if (!validShip(index) || !mShips[uint32_t(index)].upgradeProcess) return -1.0f;
    return mShips[uint32_t(index)].upgradeProcess->getRemainingTime();
}

int StarPort::getShipUpgradePercent(int index) const {
    if (!validShip(index) || !mShips[uint32_t(index)].upgradeProcess || !mStarBase) return -1;
    const float total = float(mStarBase->getStarPortShipUpgradeTime(mShips[uint32_t(index)].level));
    // The remaining time is cut to whole seconds first. With 200 seconds in total and 50.7 left,
    // 50 is used and the result is 100 * (200 - 50) / 200 = 75.
    const float left = std::trunc(mShips[uint32_t(index)].upgradeProcess->getRemainingTime());
    // A total of 0 is divided by 1 to avoid a division by zero. The value is then held between -1
    // and 101 before the cast, as converting a float outside the range of int is undefined, and a
    // result that is not finite gives 0.
    const float percent = 100.0f * (total - left) / (total > 0.0f ? total : 1.0f);
    return std::isfinite(percent) ? std::clamp(int(std::clamp(percent, -1.0f, 101.0f)), 0, 100) : 0;
}

// Gives 0 when no ship is upgrading, whereas the reading for a single ship gives -1. The remaining
// time below makes the same distinction.
int StarPort::getAnyShipUpgradePercent() const {
    const int index = getUpgradingShipIndex();
    return index >= 0 ? getShipUpgradePercent(index) : 0;
}

float StarPort::getAnyShipUpgradeRemainedTime() const {
    const int index = getUpgradingShipIndex();
    return index >= 0 ? getShipUpgradeRemainedTime(index) : 0.0f;
}

// Adds a ship at level 1 without charging or sending anything. The callers do the rest:
// startShipUpgrade lowers it to 0 and pays, and dev_addShip sends its own action. canAdd also
// guards the array's fixed room, apart from the configured number of ships.
bool StarPort::addShip() {
    const bool can = canShipBuild();
    if (!KIV_REPORT_MSG(can, "canShipBuild()") || !KIV_REPORT(mShips.canAdd())) return false;
    mShips.add({1, nullptr});
    updateTotalCapacity();
    return true;
}

// Sets the level and the capacity that depends on it, and nothing else: a running upgrade stays
// bound and no action is sent. Level 0 is allowed because a ship under construction has it.
bool StarPort::setShipLevel(int index, int level) {
    if (!KIV_REPORT_MSG(
            index >= 0 && index < getNumShips() && level <= getInfo_shipMaxLevel() && level >= 0,
            "index >= 0 && index < mShips.size() && level <= getInfo_shipMaxLevel() && level >= 0"))
        return false;
    mShips[uint32_t(index)].level = level;
    updateTotalCapacity();
    return true;
}

// Finishes like finishShipUpgrade but sends no finish action from here.
bool StarPort::finishShipUpgradeByOffer(int index) {
    return validShip(index) && finishProcess(mShips[uint32_t(index)].upgradeProcess);
}

bool StarPort::onShipUpgradeProcessFinished(Process* upgradeProcess) {
    if (!KIV_REPORT(upgradeProcess)) return false;
    int index = -1;
    for (uint32_t i = 0; i < mShips.size(); ++i)
        if (mShips[i].upgradeProcess == upgradeProcess) index = int(i);
    if (index < 0) return false;
    // The slot is cleared before the level rises and before the handler is told, so a script may
    // start the next upgrade of this ship at once.
    mShips[uint32_t(index)].upgradeProcess = nullptr;
    if (!setShipLevel(index, mShips[uint32_t(index)].level + 1)) return false;
    // The script told may remove the port (only the base and the process are used afterwards)
    // or release the base (then nothing more is credited).
    StarBase* starBase = mStarBase;
    if (!starBase) return true;
    // The watch is given no object, so it follows the base alone: if the script removes just the
    // port, the experience and the quest update still go through.
    const BaseObject::Watch watch(nullptr);
    const int expSeconds = int(upgradeProcess->getTotalTime());
    if (GameAPIEventHandler* handler = starBase->getEventHandler())
        handler->onStarshipUpgradeComplete(getUID(), index);
    if (!watch.holds()) return true;
    starBase->addExpForTime(expSeconds);
    if (!watch.holds()) return true;
    starBase->getQuests()->updateActions(7);
    return true;
}

// Unit production.

bool StarPort::canAddUnitToProduction(int unitType, int count) {
    if (!KIV_REPORT_MSG(isPortUnitType(unitType) && count > 0, "unitType < numUnitTypes && count > 0") ||
        !mStarBase)
        return false;
    const int level = BaseUnitResearch::getUnitCurrentLevel(unitType, mStarBase);
    if (level <= 0) return false;
    // A 64-bit product, so a huge order is refused and not wrapped: 100,000 units at 50,000 cost
    // 5,000,000,000, which in 32 bits would pass as 705,032,704. Only the unit's level and the
    // price are tested here, not the room in the store.
    const int64_t price = int64_t(count) * mStarBase->getUnitResourceCount(unitType, level);
    return price <= INT32_MAX &&
           mStarBase->hasEnoughResource(units::getInfo_prodCostResource(unitType, level), int(price));
}

bool StarPort::addUnitToProduction(int unitType, int count) {
    if (!canAddUnitToProduction(unitType, count)) return false;
    // The drones' and the resources' handlers may release the base or remove the port.
    const Watch watch(this);
    // A port without a queue gets one with its first order. Creating it may run handlers, so the
    // pointer is stored only if the port still exists.
    if (!mProductionProcess) {
        Process* process = createOwnProcess(Process::ProductionUnit, watch);
        if (!watch.holds()) return false;
        mProductionProcess = static_cast<ProductionUnitProcess*>(process);
    }
    if (!KIV_REPORT(mProductionProcess)) return false;
    // Read again after the queue was created, so that the charge goes by the unit's present level.
    const int unitLevel = BaseUnitResearch::getUnitCurrentLevel(unitType, mStarBase);
    if (!KIV_REPORT(unitLevel > 0)) return false;
    // The drones' handler may have spent what the order costs.
    if (!canAddUnitToProduction(unitType, count)) return false;
    // A full queue takes part of the order: what it took is what is charged, sent and told.
    int added = 0;
    // added is at most count, and the price of count was just found to fit an int, so the plain
    // multiplication in the charge below cannot overflow.
    if (!mProductionProcess->addToQueue(unitType, count, &added)) return false;
    protocol::starPortAddUnit(getUID(), unitType, added);
    // Checked above with nothing spent since under the hold: a refusal is a fault.
    const bool paid = mStarBase->spendResource(units::getInfo_prodCostResource(unitType, unitLevel),
                                               added * mStarBase->getUnitResourceCount(unitType, unitLevel));
    KIV_REPORT_MSG(paid, "the checked order is paid");
    if (!watch.holds()) return true;
    if (GameAPIEventHandler* handler = mStarBase->getEventHandler())
        handler->onUnitAddedToProduction(getUID(), unitType, added);
    return true;
}

// The queue reports how many units it really gave up, and that number, not the requested one, is
// sent and refunded. Unlike a cancelled ship upgrade, the refund is the whole price, looked up at
// the unit's current level.
bool StarPort::removeUnitFromProduction(int unitType, int count) {
    if (!KIV_REPORT(mProductionProcess) || !mStarBase) return false;
    int removed = 0;
    if (!mProductionProcess->removeFromQueue(unitType, count, &removed)) return false;
    protocol::starBaseAction(protocol::sbaStarPortProductionRemoveUnit,
                             {protocol::Param("objUID", int(getUID())),
                              protocol::Param("type", units::typeToProto(unitType)),
                              protocol::Param("value", removed)});
    const int level = BaseUnitResearch::getUnitCurrentLevel(unitType, mStarBase);
    const int64_t refund = int64_t(removed) * mStarBase->getUnitResourceCount(unitType, level);
    mStarBase->creditResource(units::getInfo_prodCostResource(unitType, level), portClamp(refund));
    return true;
}

bool StarPort::cancelUnitProduction() {
    if (!KIV_REPORT(mProductionProcess)) return false;
    bool res = true;
    int type = 0, count = 0;
    // Each refund's handler may release the base or remove the port: the loop stops there.
    const Watch watch(this);
    // The front entry is taken each time until the queue is empty, so indices that shift after a
    // removal do not matter. Each pass sends its own removal and refund. A queue that is already
    // empty counts as success, and a refused removal ends the loop.
    while (res && mProductionProcess && mProductionProcess->getQueueSize() > 0 &&
           mProductionProcess->getItemAt(0, type, count)) {
        res = removeUnitFromProduction(type, count);
        if (!watch.holds()) return true;
    }
    return KIV_REPORT(res);
}

bool StarPort::canFinishProduction() {
    return canFinishProcess(mProductionProcess);
}

int StarPort::getNumCrystalsForFinishProduction() const {
    return getNumCrystalsForFinishProcess(mProductionProcess);
}

bool StarPort::finishProduction() {
    return production_queue::finish(this, mProductionProcess, protocol::sbaStarPortProductionFinishNow);
}

bool StarPort::isProductionInProgress() const {
    return mProductionProcess && mProductionProcess->isProductionInProgress();
}

bool StarPort::hasProduction() const {
    return mProductionProcess && mProductionProcess->hasProduction();
}

// The queue's start time is unsigned; it is limited to INT32_MAX so that it cannot turn negative.
// Without a queue it is 0.
int StarPort::getStartTime() const {
    return mProductionProcess ? int(std::min<uint32_t>(mProductionProcess->getStartTime(), INT32_MAX)) : 0;
}

// clang-format off
int StarPort::getProductionNumUnitGroups() const { return production_queue::numGroups(mProductionProcess); }
// These readings pass the queue on even when it is null, together with the text to report, so the
// missing queue is dealt with in production_queue and not here.
int StarPort::getProductionUnitType(int i) const { return production_queue::groupType(mProductionProcess, i, units::numUnitTypes, kNoUnitQueue); }
int StarPort::getProductionUnitCount(int i) const { return production_queue::groupCount(mProductionProcess, i, kNoUnitQueue); }
int StarPort::getProductionUnitCountMax(int i) const { return production_queue::groupCountMax(mProductionProcess, i, kNoUnitQueue); }
int StarPort::getProductionUnitGroupRemainedTime(int i) const { return production_queue::groupRemainedTime(mProductionProcess, i, kNoUnitQueue); }
int StarPort::getProductionCurrentUnitType() const { return production_queue::currentType(mProductionProcess, units::numUnitTypes, kNoUnitQueue); }
int StarPort::getProductionCurrentUnitRemainedTime() const { return production_queue::currentRemainedTime(mProductionProcess, kNoUnitQueue); }
int StarPort::getProductionCurrentUnitPercent() const { return production_queue::currentPercent(mProductionProcess, kNoUnitQueueNonZero); }
float StarPort::getProductionRemainedTime() const { return production_queue::remainedTime(mProductionProcess, kNoUnitQueueNonZero); }
float StarPort::getProductionTotalTime() const { return production_queue::totalTime(mProductionProcess, kNoUnitQueueNonZero); }
// clang-format on

float StarPort::getProductionRemainedTimeForCrystalsCost() const {
    if (!KIV_REPORT_MSG(mProductionProcess, kNoUnitQueueNonZero) || !mStarBase) return 0.0f;
    const float left = mProductionProcess->getRemainingTime();
    // 2147483520 is the largest float below 2 to the power of 31, as floats are 128 apart there.
    // Smaller times are cast directly; anything else, including a value that is not a number,
    // becomes INT32_MAX, because such a cast would be undefined.
    return float(mStarBase->unitTimeForCrystalsCost(left < 2147483520.0f ? int(left) : INT32_MAX));
}

bool StarPort::speedUpProduction(int seconds) {
    return production_queue::speedUp(this, mProductionProcess, seconds, protocol::sbaStarPortProductionForce);
}

bool StarPort::restartProduction() {
    return mProductionProcess && mProductionProcess->startProduction();
}

void StarPort::startProduction() {
    if (mProductionProcess) mProductionProcess->startProduction();
}

void StarPort::recalcProductionTime() {
    if (mProductionProcess) mProductionProcess->recalcProductionTime();
}

// True for a queue that exists but is neither producing nor cancelled. The number of units waiting
// in it is not looked at.
bool StarPort::hasPendingProduction() const {
    return mProductionProcess && !mProductionProcess->isProductionInProgress() &&
           !mProductionProcess->isCancelled();
}

// Unit store.

int StarPort::getStoredUnitIndex(int unitType) const {
    // A type beyond the range is reported, yet the search still runs. dev_setUnits reads a
    // negative result as no units of that type.
    KIV_REPORT(unitType < units::numUnitTypes);
    return findInStore<StoredUnits, &StoredUnits::unitType>(mStoredUnits, unitType);
}

int StarPort::getStoredUnitCount(int index) const {
    return storeField(mStoredUnits, index, &StoredUnits::count, units::numUnitTypes, kUnitStoreIndex);
}

int StarPort::getStoredUnitType(int index) const {
    return storeField(mStoredUnits, index, &StoredUnits::unitType, units::numUnitTypes, kUnitStoreIndex);
}

// Places are counted at each unit's current level, so the space in use can change without a unit
// entering or leaving. Three units of 4 places and two of 10 take 12 + 20 = 32.
int StarPort::getStoredUnitsSpaceSize() const {
    int64_t used = 0;
    for (const StoredUnits& group : mStoredUnits)
        used += int64_t(group.count) *
                units::getInfo_placesCount(group.unitType,
                                           BaseUnitResearch::getUnitCurrentLevel(group.unitType, mStarBase));
    return portClamp(used);
}

// May be negative, as removing a ship leaves the units in the store: with a capacity of 30 and 32
// places in use the result is -2.
int StarPort::getTotalFreeSpace() const {
    return portClamp(int64_t(mTotalCapacity) - getStoredUnitsSpaceSize());
}

bool StarPort::canAddUnitToStore(int unitType, int count) const {
    if (!isPortUnitType(unitType)) return false;
    const int places =
        units::getInfo_placesCount(unitType, BaseUnitResearch::getUnitCurrentLevel(unitType, mStarBase));
    // With 10 places free and 4 per unit, two units need 8 and fit, while three need 12 and do
    // not. The product is 64 bits wide so that a large count cannot wrap into a small need.
    return int64_t(getTotalFreeSpace()) >= int64_t(count) * places;
}

// A count of 0 is accepted without a report but still answers false; a negative count or an
// unknown type is reported.
bool StarPort::hasUnitInStore(int unitType, int count) const {
    if (!KIV_REPORT_MSG(isPortUnitType(unitType) && count >= 0, "unitType < numUnitTypes && count >= 0") ||
        count < 1)
        return false;
    return storeHolds<StoredUnits, &StoredUnits::unitType>(mStoredUnits, unitType, count);
}

// Does not compare the units with the free space. A caller that has to respect the capacity must
// ask canAddUnitToStore first; the load deliberately goes without it.
bool StarPort::addUnitToStore(int unitType, int count) {
    if (!KIV_REPORT_MSG(isPortUnitType(unitType) && count > 0, "unitType < numUnitTypes && count > 0"))
        return false;
    return addToStore<StoredUnits, &StoredUnits::unitType>(mStoredUnits, unitType, count, kMaxStoredGroups);
}

// Removing 0 units returns false without a report, so a caller should not take false to mean that
// units were missing.
bool StarPort::removeUnitFromStore(int unitType, int count) {
    if (!KIV_REPORT_MSG(isPortUnitType(unitType) && count >= 0, "unitType < numUnitTypes && count >= 0") ||
        count < 1)
        return false;
    return takeFromStore<StoredUnits, &StoredUnits::unitType>(mStoredUnits, unitType, count,
                                                              "mStoredUnits[i].count >= count");
}

// Must run after every change of a ship, because getTotalFreeSpace reads the stored total and does
// not recompute it. The boost and the corporation's bonus are added as places: ships of 20 and 30,
// a boost of 5 and a bonus of 10 give 65.
int StarPort::updateTotalCapacity() {
    int64_t capacity = 0;
    for (const Ship& ship : mShips)
        capacity += getInfo_shipCapacity(ship.level);
    if (mStarBase) {
        if (MiniBoost* boost = mStarBase->getMiniBoosts()->findBoost({mini_boosts::mbpCapacity, -1}))
            capacity += boost->getValue();
        capacity += mStarBase->getCorporationInfo()->getPlayerCapacityBonus();
    }
    mTotalCapacity = portClamp(capacity);
    return mTotalCapacity;
}

// Mercenaries cooldown.

float StarPort::getTotalMercenariesProcessTime() const {
    // -1 tells that no cooldown is running, which a time of 0 could not.
    if (!mMercenariesProcess) return -1.0f;
    return float(static_cast<const MercenariesTimeProcess*>(mMercenariesProcess)->getDuration());
}

float StarPort::getRemainedMercenariesProcessTime() const {
    return mMercenariesProcess ? mMercenariesProcess->getRemainingTime() : -1.0f;
}

bool StarPort::onMercenariesTimeFinished(Process* timeProcess) {
    if (!KIV_REPORT(timeProcess && mMercenariesProcess == timeProcess)) return false;
    // Cleared before the handler is told, so a script that asks for the cooldown at that moment
    // finds none and gets -1 as its remaining time.
    mMercenariesProcess = nullptr;
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onMercenariesCooldownExpired(getUID());
    return true;
}

bool StarPort::finishMercenariesProcess() {
    Process* process = mMercenariesProcess;
    if (!process) return false;
    StarBase* starBase = mStarBase;
    const uint32_t uid = getUID();
    // The completion clears the pointer through onMercenariesTimeFinished, whose script may
    // remove the port.
    const profile::BaseWatch watch;
    if (!process->finishNow()) return false;
    if (!watch.holds() || (starBase && !isOn(starBase, this, uid))) return true;
    // Normally the completion has already cleared the pointer. Comparing it with the finished
    // process protects a new cooldown the script may have started meanwhile.
    if (mMercenariesProcess == process) mMercenariesProcess = nullptr;
    return true;
}

// Developer edits.

namespace {

bool portDeveloper(const StarBase* base) {
    return KIV_REPORT_MSG(base && base->isDeveloper(), "getStarBase()->isDeveloper()");
}

} // namespace

bool StarPort::dev_setUnits(int unitType, int count) {
    const bool valid = mStarBase && mStarBase->isDeveloper() && isPortUnitType(unitType) && count >= 0;
    if (!KIV_REPORT_MSG(valid,
                        "getStarBase()->isDeveloper() && unitType < units::numUnitTypes && count >= 0"))
        return false;
    // Sent before the store changes and with the requested count, while the number added locally
    // may be cut to the free space further down.
    protocol::starBaseDeveloperAction(protocol::sbdaSetUnitsCount,
                                      {protocol::Param("objUID", int(getUID())),
                                       protocol::Param("unit_type", units::typeToProto(unitType)),
                                       protocol::Param("count", count)});
    const int index = getStoredUnitIndex(unitType);
    const int held = index >= 0 ? mStoredUnits[size_t(index)].count : 0;
    if (count == held) return true;
    if (count < held) return removeUnitFromStore(unitType, held - count);
    int64_t adding = int64_t(count) - held;
    const int64_t places =
        units::getInfo_placesCount(unitType, BaseUnitResearch::getUnitCurrentLevel(unitType, mStarBase));
    // Holding 5 and asked for 20 at 4 places each, 15 more need 60. With 30 places free only 30 /
    // 4 = 7 are added, which makes 12. A negative free space leaves less than 1 to add and returns
    // false.
    const int64_t free = getTotalFreeSpace();
    // A unit of no places always fits.
    if (places > 0 && free < adding * places) adding = free / places;
    if (adding < 1) return false;
    return addUnitToStore(unitType, int(std::min<int64_t>(adding, INT32_MAX)));
}

bool StarPort::dev_addShip() {
    // Goes through addShip, so the limit of the port's level, the price and the free drone are
    // still required, though nothing is charged.
    if (!portDeveloper(mStarBase) || !addShip()) return false;
    protocol::starBaseDeveloperAction(protocol::sbdaAddStarShip, {protocol::Param("objUID", int(getUID()))});
    return true;
}

// The last remaining ship cannot be removed. If the removed ship was upgrading, its process is
// destroyed without a refund.
bool StarPort::removeLastShip() {
    if (!KIV_REPORT_MSG(getNumShips() > 1 && mStarBase && mStarBase->isDeveloper(),
                        "mShips.size() > 1 && getStarBase()->isDeveloper()"))
        return false;
    // Units the smaller capacity no longer holds stay in the store.
    removeShip(getNumShips() - 1);
    return true;
}

bool StarPort::dev_removeShip() {
    if (!portDeveloper(mStarBase) || !removeLastShip()) return false;
    protocol::starBaseDeveloperAction(protocol::sbdaRemoveStarShip,
                                      {protocol::Param("objUID", int(getUID()))});
    return true;
}

// A level out of range is refused without a report, so stepping past either end is an ordinary
// false. Nothing is sent from here; the two step methods below send their action after a success.
bool StarPort::dev_setShipLevel(int index, int level) {
    if (!KIV_REPORT_MSG(mStarBase && mStarBase->isDeveloper() && index >= 0 && index < getNumShips(),
                        "getStarBase()->isDeveloper() && index < mShips.size()"))
        return false;
    return level >= 0 && level <= getInfo_shipMaxLevel() && setShipLevel(index, level);
}

bool StarPort::dev_increaseShipLevel(int index) {
    // For a bad index getShipLevel gives -1, which becomes level 0 here, but dev_setShipLevel then
    // refuses the index itself, so no action is sent.
    if (!dev_setShipLevel(index, getShipLevel(index) + 1)) return false;
    protocol::starBaseDeveloperAction(
        protocol::sbdaIncrStarShipLevel,
        {protocol::Param("objUID", int(getUID())), protocol::Param("star_ship_id", index + 1)});
    return true;
}

bool StarPort::dev_decreaseShipLevel(int index) {
    // At level 0 the step asks for -1, which dev_setShipLevel refuses, so the level cannot fall
    // below 0.
    if (!dev_setShipLevel(index, getShipLevel(index) - 1)) return false;
    protocol::starBaseDeveloperAction(
        protocol::sbdaDecrStarShipLevel,
        {protocol::Param("objUID", int(getUID())), protocol::Param("star_ship_id", index + 1)});
    return true;
}

bool StarPort::dev_finishShipUpgrade(int index) {
    // finishShipUpgrade sends its own finish action first, so the developer action follows it, and
    // only when the finish succeeded.
    if (!portDeveloper(mStarBase) || !finishShipUpgrade(index)) return false;
    protocol::starBaseDeveloperAction(protocol::sbdaStarShipUpgradeFinishNow,
                                      {protocol::Param("objUID", int(getUID()))});
    return true;
}

bool StarPort::dev_finishProduction() {
    // The developer check stands first, so for anyone else the production is not touched and no
    // action is sent.
    if (!portDeveloper(mStarBase) || !finishProduction()) return false;
    protocol::starBaseDeveloperAction(protocol::sbdaStarPortProductionFinishNow,
                                      {protocol::Param("objUID", int(getUID()))});
    return true;
}

} // namespace gameAPI
