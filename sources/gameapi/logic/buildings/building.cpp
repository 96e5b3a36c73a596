#include "sources/gameapi/logic/buildings/building.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <cmath>

namespace gameAPI {

namespace {

Building::Maker gBuildingMakers[Building::numBuildingTypes] = {};

plist::Elem configOf(const char* name) {
    return config::get(config::getIndexByName(name));
}

// The level entry of a kind in the "buildings" config; the space platform reads the tile table.
plist::Elem upgradeInfo(int type, int level) {
    if (type == Building::btSpacePlatform)
        return configOf("space_star_base").getElement("tile_build_info").getElementAt(uint32_t(level));
    return configOf("buildings").getElement(builds::buildingTypeName(type)).getElementAt(uint32_t(level));
}

bool processRuns(const Process* process) {
    return process && !process->isCancelled();
}

} // namespace

void Building::registerMaker(int type, Maker maker) {
    if (KIV_ASSERT(type >= 0 && type < numBuildingTypes)) gBuildingMakers[type] = maker;
}

Building::Building(uint32_t uid, int type, StarBase* starBase) : BaseObjectUID(uid, starBase), mType(type) {}

Building::~Building() {
    Process::destroy(mUpgradeProcess);
    Process::destroy(mLimitedTimeProcess);
}

Building* Building::createByType(int type, uint32_t uid, StarBase* starBase) {
    if (!KIV_REPORT(type >= 0 && type < numBuildingTypes) || !KIV_REPORT(starBase)) return nullptr;
    Building* building = gBuildingMakers[type] ? gBuildingMakers[type](uid, type, starBase)
                                               : new Building(uid, type, starBase);
    if (building && !starBase->addBuilding(building)) {
        KIV_LOG_ERROR("Building uid=%u of type %d is not registered\n", building->getUID(), type);
        delete building;
        return nullptr;
    }
    return building;
}

Building* Building::create(const game_logic::builds::Build& build, StarBase* starBase) {
    BuildingType type;
    if (!builds::buildingTypeFromWire(build.type(), &type)) {
        KIV_LOG_ERROR("Unknown building type %d of build uid=%u\n", int(build.type()), build.uid());
        return nullptr;
    }
    Building* building = createByType(type, build.uid(), starBase);
    if (building && !building->load(build)) {
        destroy(building);
        return nullptr;
    }
    return building;
}

bool Building::load(const game_logic::builds::Build& build) {
    setLevel(int(std::min<uint32_t>(build.level(), 1000000u)));
    mCell = math::Vec2(float(build.position().x() + 2), float(build.position().y() + 2));
    if (build.has_health_percent()) {
        const float health = build.health_percent();
        mHealth = std::isfinite(health) ? std::fmin(std::fmax(health, 0.0f), 100.0f) : 100.0f;
    }
    return true;
}

Building* Building::build(BuildingType, StarBase*, const math::Vec2&, bool) {
    return nullptr;
}

void Building::destroy(Building* building) {
    if (!building) return;
    if (StarBase* starBase = building->getStarBase()) starBase->removeBuilding(building);
    delete building;
}

bool Building::hasDrone() const {
    return processRuns(mUpgradeProcess) && mUpgradeProcess->hasDrone();
}

int Building::droneUID() const {
    return hasDrone() ? mUpgradeProcess->getDroneUID() : -1;
}

bool Building::setLevel(int level) {
    if (!KIV_REPORT(level >= 0)) return false;
    mLevel = level;
    return true;
}

bool Building::setPosition(const math::Vec2& cell) {
    if (cell == mCell) return false;
    mCell = cell;
    return true;
}

bool Building::isUpgrading() const {
    return processRuns(mUpgradeProcess);
}

bool Building::speedUp(int) {
    return false;
}

bool Building::onUpgradeProcessFinished(Process* upgradeProcess) {
    if (!KIV_REPORT(upgradeProcess && mUpgradeProcess == upgradeProcess)) return false;
    mUpgradeProcess = nullptr;
    return setLevel(mLevel + 1);
}

bool Building::onLimitedTimeProcessFinished(Process* timeProcess) {
    if (!KIV_REPORT(timeProcess && mLimitedTimeProcess == timeProcess)) return false;
    mLimitedTimeProcess = nullptr;
    return true;
}

int Building::getTypeByName(const char* name) {
    BuildingType type;
    if (builds::buildingTypeByName(name, &type)) return type;
    KIV_LOG_ERROR("Can't fins building typename = '%s'\n", name ? name : "");
    return numBuildingTypes;
}

int Building::typeFromProto(int wire) {
    BuildingType type;
    return builds::buildingTypeFromWire(wire, &type) ? int(type) : numBuildingTypes;
}

int Building::typeToProto(int type) {
    return builds::buildingTypeToWire(type);
}

int Building::getInfo_upgradeCost(int type, int level) {
    if (type < 0 || type >= numBuildingTypes || level < 0) return 0;
    return configInt(upgradeInfo(type, level).getElement(type == btSpacePlatform ? "resource_count" : "cost"),
                     0);
}

int Building::getInfo_upgradeTime(int type, int level) {
    if (type < 0 || type >= numBuildingTypes || level < 0) return 0;
    const plist::Elem time =
        upgradeInfo(type, level).getElement(type == btSpacePlatform ? "build_duration" : "build_time");
    return game_tools::parseConfigTimeStr(time.isValid() ? time.getString("") : "");
}

int Building::getInfo_getBuildingLimitedTime(int type) {
    if (type < 0 || type >= numBuildingTypes) return 0;
    const plist::Elem attr = configOf("buildings_limited_time")
                                 .getElement(builds::buildingTypeName(type))
                                 .getElement("active_time");
    if (!KIV_REPORT(attr.isValid())) return 0;
    return game_tools::parseConfigTimeStr(attr.getString(""));
}

WallsHelper* WallsHelper::getInstance() {
    static WallsHelper helper;
    return &helper;
}

} // namespace gameAPI
