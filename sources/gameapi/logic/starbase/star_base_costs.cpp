// What the player pays and waits: configured prices and durations with the advisor, the drones,
// the tech and command centres, the mini boosts and the tutorial applied.
#include "sources/gameapi/logic/starbase/star_base.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"

#include <climits>
#include <cmath>

namespace gameAPI {

namespace {

// Slots of the percents array in DronePercents: readDronePercents fills all four and dronesPercent
// reads one, so a new entry needs its own slot and its own line in the reader.
enum DronePercent { dpBuildCost, dpBuildTime, dpUnitsCost, dpUnitsTime };

// 25 percent turns 200 into 150. Above 100 percent the result is negative, and the callers rely on
// cut to bring it up to 0.
double discounted(double value, int percent) {
    return value * (1.0 - percent * 0.01);
}

// Whole units, truncated toward zero: never below 0, and a value past the int range is the
// largest int, never a wrapped or zero price.
int cut(double value) {
    // The negated comparison also catches NaN, which compares false with everything. Written as
    // value <= 0.0 it would let NaN through, and the next line would make it INT_MAX.
    if (!(value > 0.0)) return 0;
    return value < 2147483647.0 ? int(value) : INT_MAX;
}

// A coefficient of 0 or below, infinite or not a number counts as 1.
double divisor(double coef) {
    return coef > 0.0 && std::isfinite(coef) ? coef : 1.0;
}

// The four percentages for a drone count, from the advisor's configs. Apart from the look-up of
// the cached ones, which every price takes inline.
[[gnu::noinline]] void readDronePercents(int drones, int* percents) {
    percents[dpBuildCost] = PremiumAdvisor::getDronesBuildCostDecreasePercent(drones);
    percents[dpBuildTime] = PremiumAdvisor::getDronesBuildTimeSpeedupPercent(drones);
    percents[dpUnitsCost] = PremiumAdvisor::getDronesUnitsUpgradeCostDecreasePercent(drones);
    percents[dpUnitsTime] = PremiumAdvisor::getDronesUnitsUpgradeTimeSpeedupPercent(drones);
}

} // namespace

// Answers from a cache keyed by the drone count and the config generation. When either differs all
// four percentages are read again, so nobody has to reset the cache.
int StarBase::dronesPercent(int which) {
    const int drones = mDrones.getDronesCount();
    const uint32_t generation = config::getGeneration();
    DronePercents& cached = mDronePercents;
    if (cached.drones != drones || cached.generation != generation) {
        readDronePercents(drones, cached.percents);
        cached.drones = drones;
        cached.generation = generation;
    }
    return cached.percents[which];
}

float StarBase::techCenterCoef() {
    Building* building = getBuildingOfTypeOrNull(Building::btTechCenter);
    TechCenter* center = building ? building->getTechCenter() : nullptr;
    return center ? center->getSpeedUpCoef() : 1.0f;
}

float StarBase::commandCenterCoef() {
    Building* building = getBuildingOfTypeOrNull(Building::btCommandCenter);
    CommandCenter* center = building ? building->getCommandCenter() : nullptr;
    return center ? center->getSpeedUpCoef() : 1.0f;
}

int StarBase::getBuildingUpgradeCost(int buildingType, int level) {
    return discountedBuildingCost(Building::getInfo_upgradeCost(buildingType, level));
}

int StarBase::discountedBuildingCost(int configuredCost) {
    return cut(discounted(configuredCost, dronesPercent(dpBuildCost)));
}

int StarBase::getBuildingUpgradeTime(int buildingType, int level) {
    // The time is cut to whole seconds twice, after the advisor's coefficient and again after the
    // drones. 7 seconds with 0.5 and 10 percent give 3 and then 2, while a single cut at the end
    // would give 3.
    const int time =
        cut(Building::getInfo_upgradeTime(buildingType, level) * mPremiumAdvisor.getUpgradeTimeCoeff());
    return cut(discounted(time, dronesPercent(dpBuildTime)));
}

int StarBase::getHeroLevelUpCost(int heroType, int level) {
    return cut(discounted(Hero::getInfo_levelUpCost(heroType, level), dronesPercent(dpUnitsCost)));
}

// Heroes, techs and units share the two units percentages. The advisor's upgrade time coefficient
// is not applied to them as it is to buildings.
int StarBase::getHeroLevelUpTime(int heroType, int level) {
    return cut(discounted(Hero::getInfo_levelUpTime(heroType, level), dronesPercent(dpUnitsTime)));
}

int StarBase::getTechResearchCost(int techType, int level) {
    return cut(discounted(techs::getInfo_researchCost(techType, level), dronesPercent(dpUnitsCost)));
}

int StarBase::getTechResearchTime(int techType, int level) {
    return cut(discounted(techs::getInfo_researchTime(techType, level), dronesPercent(dpUnitsTime)));
}

int StarBase::getUnitResearchCost(int unitType, int level) {
    return cut(discounted(units::getInfo_researchCost(unitType, level), dronesPercent(dpUnitsCost)));
}

int StarBase::getUnitResearchTime(int unitType, int level) {
    return cut(discounted(units::getInfo_researchTime(unitType, level), dronesPercent(dpUnitsTime)));
}

int StarBase::getTechProductionCost(int techType, int level) {
    return techs::getInfo_prodCost(techType, level);
}

int StarBase::getTechProductionTime(int techType, int level) {
    // An unusable centre coefficient is replaced before the product, so it does not cancel the
    // advisor's. With 1.5 and 2 the product is 3, and a configured 600 seconds become 200.
    const double coef = divisor(double(techCenterCoef())) * double(mPremiumAdvisor.getUnitsBuildTimeCoeff());
    return cut(techs::getInfo_prodTime(techType, level) / divisor(coef));
}

int StarBase::getUnitProductionTime(int unitType, int level) {
    double timeCoef = double(commandCenterCoef()) * double(mPremiumAdvisor.getUnitsBuildTimeCoeff());
    if (!KIV_REPORT(timeCoef > 0)) timeCoef = 1.0;
    // The boost is a percentage of speed, not of time: 25 gives a factor of 1.25, so 100 seconds
    // become 80 and not 75.
    if (MiniBoost* boost = mMiniBoosts.findBoost({mini_boosts::mbpUnitRecreation, -1}))
        timeCoef *= 1.0 + boost->getValue() * 0.01;
    return cut(units::getInfo_prodTime(unitType, level) / divisor(timeCoef));
}

int StarBase::getUnitResourceCount(int unitType, int level) {
    // During the tutorial a marine of level 1 or below is free until an energy generator is
    // listed. The first generator ends this even if the tutorial goes on.
    if (unitType == units::utMarine && level <= 1 && mTutorial.isActive() &&
        mBuildings[Building::btEnergyGenerator].empty())
        return 0;
    return units::getInfo_prodCost(unitType, level);
}

// Multiplies the centre's speed-up back in, so a better centre does not shrink the seconds counted
// here, while the advisor's effect stays. Truncation can lose a little: 100 seconds at coefficient
// 3 are produced in 33, which come back as 99.
int StarBase::techTimeForCrystalsCost(int seconds) {
    if (mPlayerInfo.getForceUnitCounter() > 0) return 0;
    return cut(divisor(double(techCenterCoef())) * seconds);
}

int StarBase::unitTimeForCrystalsCost(int seconds) {
    if (mPlayerInfo.getForceUnitCounter() > 0) return 0;
    return cut(divisor(double(commandCenterCoef())) * seconds);
}

int StarBase::getTechProductionTimeForCrystalsCost(int techType, int level) {
    return techTimeForCrystalsCost(getTechProductionTime(techType, level));
}

int StarBase::getUnitProductionTimeForCrystalsCost(int unitType, int level) {
    return unitTimeForCrystalsCost(getUnitProductionTime(unitType, level));
}

// The opposite of unitTimeForCrystalsCost, without its counter check: 90 seconds at coefficient
// 1.5 become 60.
int StarBase::convertToUnitsProductionTimeWithCommandCenter(int seconds) {
    return cut(seconds / divisor(double(commandCenterCoef())));
}

int StarBase::getStarPortShipUpgradeCost(int level) {
    // Level 0 and the maximum level are both accepted. Anything outside is reported and gives -1,
    // which a caller must not take for a price.
    if (!KIV_REPORT(level >= 0 && level <= StarPort::getInfo_shipMaxLevel())) return -1;
    return StarPort::getInfo_shipUpgradeResourceCount(level);
}

int StarBase::getStarPortShipUpgradeTime(int level) {
    if (!KIV_REPORT(level >= 0 && level <= StarPort::getInfo_shipMaxLevel())) return -1;
    return cut(StarPort::getInfo_shipUpgradeTime(level) * mPremiumAdvisor.getUpgradeTimeCoeff());
}

int StarBase::getBoostValue(int key) {
    // addMiniBoostReward buys with the same {key, -1} form, so both methods address the same
    // boost. A result of 0 can mean no boost or a boost whose value is 0.
    mini_boosts::MiniBoostKey boostKey{key, -1};
    MiniBoost* boost = mMiniBoosts.findBoost(boostKey);
    return boost ? boost->getValue() : 0;
}

void StarBase::addMiniBoostReward(int key) {
    mMiniBoosts.buy({key, -1}, false);
}

void StarBase::addMiniBoost(const MiniBoostInfo& key) {
    mMiniBoosts.buy(key, false);
}

int StarBase::getMiniBoostValue(const MiniBoostInfo& key) const {
    const MiniBoost* boost = mMiniBoosts.findBoost(key);
    return boost ? boost->getValue() : 0;
}

} // namespace gameAPI
