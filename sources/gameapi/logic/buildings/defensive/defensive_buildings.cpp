/*
 * Looks up the towers' combat values in the level configs, works out the health a tower has during
 * an attack, and builds space platforms from tile records. The static getInfo_ look-ups fetch the
 * kind's level entry through getInfo and read one key from it, so they need no tower object.
 * BaseTower::updateLevelParams lets Building set the configured health first and then replaces it
 * when an attack bonus applies. SpacePlatform::create makes the object by type and hands it to
 * load, which sets its health and attaches a running build process last.
 */
#include "sources/gameapi/logic/buildings/defensive/defensive_buildings.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/space_tile.pb.h"
#include "sources/gameapi/logic/config/level_config.h"
#include "sources/gameapi/logic/processes/upgrade_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/space_tile_rules.h"

#include <cmath>
#include <cstring>

namespace gameAPI {

using namespace level_config;

plist::Elem BaseTower::getInfo(int buildingType, int level) {
    return level_config::getLevel(config::getIndexByName("towers"), getTypeName(buildingType), level);
}

// clang-format off
int BaseTower::getInfo_DPS(int t, int l) { return intOf(getInfo(t, l), "dps"); }
int BaseTower::getInfo_damageType(int t, int l) { return units::getDamageTypeByName(textOf(getInfo(t, l), "damage")); }
// The only number here with a default of its own: without the key the coefficient is 1.
float BaseTower::getInfo_favoriteDmgCoef(int t, int l) { return floatOf(getInfo(t, l), "favorite_dmg_coef", 1.0f); }
float BaseTower::getInfo_maxDist(int t, int l) { return floatOf(getInfo(t, l), "max_dist"); }
float BaseTower::getInfo_minDist(int t, int l) { return floatOf(getInfo(t, l), "min_dist"); }
int BaseTower::getInfo_priorityTarget(int t, int l) { return units::getPriorityTargetTypeByName(textOf(getInfo(t, l), "priority")); }
float BaseTower::getInfo_shotSpeed(int t, int l) { return floatOf(getInfo(t, l), "speed"); }
float BaseTower::getInfo_splashSize(int t, int l) { return floatOf(getInfo(t, l), "splash_size"); }
int BaseTower::getInfo_targetType(int t, int l) { return units::getTargetTypeByName(textOf(getInfo(t, l), "target")); }
// clang-format on

int BaseTower::getInfo_favoriteUnit(int buildingType, int level) {
    // The text "none" is caught before the name look-up and gives numUnitTypes, which is no valid
    // unit index.
    const char* name = textOf(getInfo(buildingType, level), "favorite_unit");
    return std::strcmp(name, "none") == 0 ? int(units::numUnitTypes) : units::getUnitTypeByName(name);
}

// The row number is the result, so the order of the table is the mapping to module types:
// btTeslaTower_am stands in the fifth row and gives 4. Moving a row or inserting one in the middle
// would give towers the module of another line.
int BaseTower::getModuleType(int buildingType) {
    // The six lines, each with its ground, _am and space kind.
    static constexpr struct {
        BuildingType kinds[3];
    } lines[] = {
        {{btGattlingTower, btGattlingTower_am, btSpaceGattlingTower}},
        {{btRocketLauncher, btRocketLauncher_am, btSpaceRocketLauncher}},
        {{btMultiRocket, btMultiRocket_am, btSpaceMultiRocket}},
        {{btAntiAircraftTower, btAntiAircraftTower_am, btSpaceAntiAircraftTower}},
        {{btTeslaTower, btTeslaTower_am, btSpaceTeslaTower}},
        {{btPlasmaTower, btPlasmaTower_am, btSpacePlasmaTower}},
    };
    for (int line = 0; line < int(std::size(lines)); ++line)
        for (BuildingType kind : lines[line].kinds)
            if (kind == buildingType) return line;
    KIV_REPORT_MSG(false, "!\"Unknown building type!!\"");
    return kNoModuleType;
}

void BaseTower::updateLevelParams() {
    Building::updateLevelParams();
    // Each early return from here on keeps the health that Building has just set. The
    // corporation's coefficient is therefore applied only together with an active module that has
    // the health attribute.
    if (!mStarBase || !mStarBase->getAttackInfo()->isValid()) return;
    const int moduleType = getModuleType(getBuildingType());
    if (moduleType == kNoModuleType) return;
    const Module* module = mStarBase->getInventory()->getActiveModuleByType(moduleType);
    if (!module || !module->hasAttribute(Module::aHealth)) return;
    const float bonus = float(module->getAttributeValue(Module::aHealth, false));
    // The bonus is a percentage, and the fraction is dropped after each of the two factors. With
    // health 1001, bonus 50 and coefficient 1.5, this gives 1501.5, cut to 1501, and the next
    // product 2251.5, cut to 2251; a single cut at the end would give 2252.
    const double withModule = std::trunc(double(mMaxHealth) * (1.0 + 0.01 * double(bonus)));
    const float coef = mStarBase->getCorporationInfo()->getBuildingsDefenseCoef();
    const float withCorporation = std::trunc(float(withModule) * coef);
    // Written so that NaN is refused too.
    if (!(withModule >= 0.0 && withModule <= double(INT32_MAX) && withCorporation >= 0.0f &&
          double(withCorporation) <= double(INT32_MAX))) {
        KIV_LOG_ERROR("gameAPI::BaseTower::updateLevelParams: module bonus %f and defence coefficient %f "
                      "give no health (uid %u)\n",
                      double(bonus), double(coef), getUID());
        return;
    }
    // The check above keeps this cast within int. It compares in double because INT32_MAX has no
    // exact float: a product of 2147483648 is refused there and does not overflow here.
    mMaxHealth = int(withCorporation);
    // Health goes to the new maximum, so calling this on a damaged tower also restores it.
    mHealth = mMaxHealth;
}

int SpacePlatform::getBuiltCount() {
    StarBase* starBase = profile::getStarBase();
    return starBase ? starBase->getSpacePlatforms()->getNumPlatforms() : 0;
}

// Building's version is not called, so no configured health is read.
void SpacePlatform::updateLevelParams() {
    mMaxHealth = 1;
    mHealth = 1.0;
}

Building* SpacePlatform::create(const game_logic::space_tile::SpaceTile* info, StarBase* starBase) {
    if (!KIV_REPORT(starBase && info)) return nullptr;
    Building* platform = Building::createByType(btSpacePlatform, info->uid(), starBase);
    // The cast gives null for a null platform as well, so one branch covers a failed creation, an
    // object of another class and a failed load.
    auto* own = dynamic_cast<SpacePlatform*>(platform);
    if (!own || !own->load(info)) {
        Building::destroy(platform);
        return nullptr;
    }
    return platform;
}

bool SpacePlatform::load(const game_logic::space_tile::SpaceTile* info) {
    if (!KIV_REPORT(info)) return false;
    space_tile::SpacePlatformInit init;
    if (!space_tile::spacePlatformFromTile(*info, &init)) return false;
    mPosition = math::Vec2(float(init.cellX), float(init.cellY));
    mLevel = 1;
    // Health 1 whatever the level, so that the platform is never taken for a ruin.
    updateLevelParams();
    // A tile without a build process is a finished platform and stays at level 1. With one it is
    // still being built and drops to level 0, while its health stays 1.
    if (!info->has_build_process()) return true;
    mLevel = 0;
    auto* process = static_cast<UpgradeProcess*>(Process::create(Process::Upgrade, mStarBase, this));
    if (!process || !process->load(info->build_process())) {
        Process::destroy(process);
        return false;
    }
    // The process is stored only once it has loaded; a failed one is destroyed above, and create
    // then destroys the platform.
    mUpgradeProcess = process;
    return true;
}

} // namespace gameAPI
