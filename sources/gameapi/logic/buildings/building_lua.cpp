#include "sources/gameapi/logic/buildings/building_lua.h"

#include "sources/gameapi/logic/heroes/hero_lua.h"

namespace gameAPI {
namespace {

using luaKiv::Const;
using luaKiv::NativeSignature;
using luaKiv::OnClassTable;

// A group of script classes that share rows.
template <class... T> struct ClassSet {};

// Registers one row on every class of a set: each class gets a wrapper of its own, which takes
// self as exactly that class.
template <class Set, luaKiv::RowName Name, auto Fn, class LuaSig, OnClassTable Mode> struct GroupRow;
template <class... T, luaKiv::RowName Name, auto Fn, class LuaSig, OnClassTable Mode>
struct GroupRow<ClassSet<T...>, Name, Fn, LuaSig, Mode> {
    GroupRow() {
        (luaKiv::MethodRegistrar<T>(Name.text, &luaKiv::method<T, Fn, LuaSig, Mode, Name>,
                                    &luaKiv::describeMethod<Fn, LuaSig>),
         ...);
    }
};

#define KIV_BUILDING_ROW_AS_OR(Set, name, fn, LuaSig, OnClass)                                               \
    const GroupRow<Set, luaKiv::RowName(#name), fn, LuaSig, OnClassTable::OnClass> KIV_LUA_UNIQUE(           \
        kivBuildingRow_) {}
#define KIV_BUILDING_ROW(Set, name, fn) KIV_BUILDING_ROW_AS_OR(Set, name, fn, NativeSignature, error)
#define KIV_BUILDING_ROW_AS(Set, name, fn, LuaSig) KIV_BUILDING_ROW_AS_OR(Set, name, fn, LuaSig, error)

using EveryBuilding =
    ClassSet<Building, Academy, AmplifyingTower, AntiAircraftTower, AntimatterStorage, AtomicCavalry,
             CommandCenter, CorporateHQ, DronPod, EnergyGenerator, EnergyStorage, GattlingTower, Headquarters,
             HeavyVehicleFactory, HelicopterPlatform, HeroPad, MachineShop, MultiRocket, PlasmaTower,
             RocketLauncher, ShellSquadron, SpaceAcademy, SpaceAmplifyingTower, SpaceAntiAircraftTower,
             SpaceAntimatterEnergyGenerator, SpaceAntimatterTitanGenerator, SpaceCommandCenter, SpaceDronPod,
             SpaceGattlingTower, SpaceHeadquarters, SpaceHeavyVehicleFactory, SpaceHeroPad, SpaceMachineShop,
             SpaceMultiRocket, SpacePlasmaTower, SpacePlatform, SpaceRocketLauncher, SpaceTechCenter,
             SpaceTeslaTower, SpaceWall, StarPort, TechCenter, TechForceZeta, TeslaTower, TitanMine,
             TitanStorage, Wall>;
using Storages = ClassSet<AntimatterStorage, EnergyStorage, TitanStorage, Headquarters, SpaceHeadquarters>;
using Mines =
    ClassSet<EnergyGenerator, SpaceAntimatterEnergyGenerator, SpaceAntimatterTitanGenerator, TitanMine>;
using ResourceBuildings =
    ClassSet<AntimatterStorage, EnergyStorage, TitanStorage, Headquarters, SpaceHeadquarters, EnergyGenerator,
             SpaceAntimatterEnergyGenerator, SpaceAntimatterTitanGenerator, TitanMine>;
using HeadquartersSet = ClassSet<Headquarters, SpaceHeadquarters>;
using TechCenters = ClassSet<TechCenter, SpaceTechCenter>;
using StarPorts = ClassSet<StarPort>;
using CorporateHQs = ClassSet<CorporateHQ>;
using UnitResearch = ClassSet<Academy, HeavyVehicleFactory, MachineShop, SpaceAcademy,
                              SpaceHeavyVehicleFactory, SpaceMachineShop>;
using HelicopterPlatforms = ClassSet<HelicopterPlatform>;
using HeroPads = ClassSet<HeroPad, SpaceHeroPad>;
using Mercenaries = ClassSet<AtomicCavalry, ShellSquadron, TechForceZeta>;
using UnitResearchAndBase = ClassSet<Academy, HeavyVehicleFactory, MachineShop, SpaceAcademy,
                                     SpaceHeavyVehicleFactory, SpaceMachineShop, BaseUnitResearch>;

// The same object as a Building userdata.
Building* asBuilding(Building& building) {
    return &building;
}

// Scripts have always read false from this row.
bool setMaxHealth(Building& building, int maxHealth) {
    building.setMaxHealth(maxHealth);
    return false;
}

} // namespace

KIV_LUA_REGISTER_CLASS(Building);
KIV_LUA_REGISTER_CLASS(Academy);
KIV_LUA_REGISTER_CLASS(AmplifyingTower);
KIV_LUA_REGISTER_CLASS(AntiAircraftTower);
KIV_LUA_REGISTER_CLASS(AntimatterStorage);
KIV_LUA_REGISTER_CLASS(AtomicCavalry);
KIV_LUA_REGISTER_CLASS(CommandCenter);
KIV_LUA_REGISTER_CLASS(CorporateHQ);
KIV_LUA_REGISTER_CLASS(DronPod);
KIV_LUA_REGISTER_CLASS(EnergyGenerator);
KIV_LUA_REGISTER_CLASS(EnergyStorage);
KIV_LUA_REGISTER_CLASS(GattlingTower);
KIV_LUA_REGISTER_CLASS(Headquarters);
KIV_LUA_REGISTER_CLASS(HeavyVehicleFactory);
KIV_LUA_REGISTER_CLASS(HelicopterPlatform);
KIV_LUA_REGISTER_CLASS(HeroPad);
KIV_LUA_REGISTER_CLASS(MachineShop);
KIV_LUA_REGISTER_CLASS(MultiRocket);
KIV_LUA_REGISTER_CLASS(PlasmaTower);
KIV_LUA_REGISTER_CLASS(RocketLauncher);
KIV_LUA_REGISTER_CLASS(ShellSquadron);
KIV_LUA_REGISTER_CLASS(SpaceAcademy);
KIV_LUA_REGISTER_CLASS(SpaceAmplifyingTower);
KIV_LUA_REGISTER_CLASS(SpaceAntiAircraftTower);
KIV_LUA_REGISTER_CLASS(SpaceAntimatterEnergyGenerator);
KIV_LUA_REGISTER_CLASS(SpaceAntimatterTitanGenerator);
KIV_LUA_REGISTER_CLASS(SpaceCommandCenter);
KIV_LUA_REGISTER_CLASS(SpaceDronPod);
KIV_LUA_REGISTER_CLASS(SpaceGattlingTower);
KIV_LUA_REGISTER_CLASS(SpaceHeadquarters);
KIV_LUA_REGISTER_CLASS(SpaceHeavyVehicleFactory);
KIV_LUA_REGISTER_CLASS(SpaceHeroPad);
KIV_LUA_REGISTER_CLASS(SpaceMachineShop);
KIV_LUA_REGISTER_CLASS(SpaceMultiRocket);
KIV_LUA_REGISTER_CLASS(SpacePlasmaTower);
KIV_LUA_REGISTER_CLASS(SpacePlatform);
KIV_LUA_REGISTER_CLASS(SpaceRocketLauncher);
KIV_LUA_REGISTER_CLASS(SpaceTechCenter);
KIV_LUA_REGISTER_CLASS(SpaceTeslaTower);
KIV_LUA_REGISTER_CLASS(SpaceWall);
KIV_LUA_REGISTER_CLASS(StarPort);
KIV_LUA_REGISTER_CLASS(TechCenter);
KIV_LUA_REGISTER_CLASS(TechForceZeta);
KIV_LUA_REGISTER_CLASS(TeslaTower);
KIV_LUA_REGISTER_CLASS(TitanMine);
KIV_LUA_REGISTER_CLASS(TitanStorage);
KIV_LUA_REGISTER_CLASS(Wall);
KIV_LUA_REGISTER_CLASS(BaseTower);
KIV_LUA_REGISTER_CLASS(BaseTotem);
KIV_LUA_REGISTER_CLASS(BaseStorage);
KIV_LUA_REGISTER_CLASS(BaseMine);
KIV_LUA_REGISTER_CLASS(BaseUnitResearch);

namespace {

// Every building class.
KIV_BUILDING_ROW_AS_OR(EveryBuilding, asBuilding, &asBuilding, NativeSignature, nil);
KIV_BUILDING_ROW(EveryBuilding, canFinishUpgrade, &Building::canFinishUpgrade);
KIV_BUILDING_ROW_AS(EveryBuilding, canUpgrade, &Building::canUpgrade, bool(Const<false>, Const<false>));
KIV_BUILDING_ROW(EveryBuilding, canUpgradeInstantly, &Building::canUpgradeInstantly);
KIV_BUILDING_ROW(EveryBuilding, cancelUpgrade, &Building::cancelUpgrade);
KIV_BUILDING_ROW(EveryBuilding, dev_decLevel, &Building::dev_decLevel);
KIV_BUILDING_ROW(EveryBuilding, dev_finishUpgrade, &Building::dev_finishUpgrade);
KIV_BUILDING_ROW(EveryBuilding, dev_incLevel, &Building::dev_incLevel);
KIV_BUILDING_ROW(EveryBuilding, dev_setPosition, &Building::dev_setPosition);
KIV_BUILDING_ROW(EveryBuilding, droneUID, &Building::droneUID);
KIV_BUILDING_ROW(EveryBuilding, finishUpgrade, &Building::finishUpgrade);
KIV_BUILDING_ROW(EveryBuilding, getBuildingGroup, &Building::getBuildingGroup);
KIV_BUILDING_ROW(EveryBuilding, getBuildingType, &Building::getBuildingType);
KIV_BUILDING_ROW(EveryBuilding, getHealth, &Building::getHealth);
KIV_BUILDING_ROW(EveryBuilding, getLevel, &Building::getLevel);
KIV_BUILDING_ROW(EveryBuilding, getMaxHealth, &Building::getMaxHealth);
KIV_BUILDING_ROW(EveryBuilding, getMaxLevel, &Building::getMaxLevel);
KIV_BUILDING_ROW(EveryBuilding, getMaxLevelForUI, &Building::getMaxLevelForUI);
KIV_BUILDING_ROW(EveryBuilding, getNumCrystalsForFinishUpgrade, &Building::getNumCrystalsForFinishUpgrade);
KIV_BUILDING_ROW(EveryBuilding, getNumCrystalsForUpgradeInstantly,
                 &Building::getNumCrystalsForUpgradeInstantly);
KIV_BUILDING_ROW(EveryBuilding, getPosition, &Building::getPosition);
KIV_BUILDING_ROW(EveryBuilding, getRemainedLimitedTime, &Building::getRemainedLimitedTime);
KIV_BUILDING_ROW(EveryBuilding, getTotalLimitedTime, &Building::getTotalLimitedTime);
KIV_BUILDING_ROW(EveryBuilding, getUID, &Building::getUID);
KIV_BUILDING_ROW(EveryBuilding, getUpgradeRemainedTime, &Building::getUpgradeRemainedTime);
KIV_BUILDING_ROW(EveryBuilding, getUpgradeTime, &Building::getUpgradeTime);
KIV_BUILDING_ROW(EveryBuilding, hasDrone, &Building::hasDrone);
KIV_BUILDING_ROW(EveryBuilding, isHqLevelEnoughForUpgrade, &Building::isHqLevelEnoughForUpgrade);
KIV_BUILDING_ROW(EveryBuilding, isLimitedTimeBuilding, &Building::isLimitedTimeBuilding);
KIV_BUILDING_ROW(EveryBuilding, isUpgrading, &Building::isUpgrading);
KIV_BUILDING_ROW(EveryBuilding, makeDamage, &Building::makeDamage);
KIV_BUILDING_ROW(EveryBuilding, onDelete, &Building::onDelete);
KIV_BUILDING_ROW(EveryBuilding, removeSelf, &Building::removeSelf);
KIV_BUILDING_ROW(EveryBuilding, setHealth, &Building::setHealth);
KIV_BUILDING_ROW(EveryBuilding, setLevel, &Building::setLevel);
KIV_BUILDING_ROW(EveryBuilding, setMaxHealth, &setMaxHealth);
KIV_BUILDING_ROW(EveryBuilding, setPosition, &Building::setPosition);
KIV_BUILDING_ROW_AS(EveryBuilding, startUpgrade, &Building::startUpgrade, bool(Const<false>));
KIV_BUILDING_ROW(EveryBuilding, upgradeInstantly, &Building::upgradeInstantly);
KIV_LUA_CLASS_FUNCTION(Building, getTypeByName, &Building::getTypeByName);
KIV_LUA_CLASS_FUNCTION(Building, getTypeName, &Building::getTypeName);

// Mercenary squads.
KIV_BUILDING_ROW(Mercenaries, getUnitCount, &MercenariesBuildingBase::getUnitCount);
KIV_BUILDING_ROW(Mercenaries, getUnitType, &MercenariesBuildingBase::getUnitType);

// Hero pads.
KIV_BUILDING_ROW(HeroPads, getHero, &HeroPad::getHero);
KIV_BUILDING_ROW(HeroPads, getHeroGrade, &HeroPad::getHeroGrade);
KIV_BUILDING_ROW(HeroPads, getHeroLevel, &HeroPad::getHeroLevel);
KIV_BUILDING_ROW(HeroPads, getHeroType, &HeroPad::getHeroType);
KIV_BUILDING_ROW(HeroPads, getHeroesSize, &HeroPad::getHeroesSize);
KIV_BUILDING_ROW(HeroPads, removeHero, &HeroPad::removeHero);
KIV_BUILDING_ROW(HeroPads, setHero, &HeroPad::setHero);
KIV_BUILDING_ROW(HeroPads, setHeroToDefence, &HeroPad::setHeroToDefence);

// Configuration queries: class-level, by building type and level.
KIV_LUA_CLASS_FUNCTION(Building, getInfo_getBuildingLimitedTime, &Building::getInfo_getBuildingLimitedTime);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_getNumAntimatterForBuild,
                       &Building::getInfo_getNumAntimatterForBuild);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_getNumCrystalsForBuildNew,
                       &Building::getInfo_getNumCrystalsForBuildNew);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_getNumCrystalsForBuildNewWithDiscount,
                       &Building::getInfo_getNumCrystalsForBuildNewWithDiscount);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_health, &Building::getInfo_health);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_healthWithBonuses, &Building::getInfo_healthWithBonuses);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_hqMinLevel, &Building::getInfo_hqMinLevel);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_maxCount, &Building::getInfo_maxCount);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_maxLevel, &Building::getInfo_maxLevel);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_maxLevelForUI, &Building::getInfo_maxLevelForUI);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_needAntimatterForBuild, &Building::getInfo_needAntimatterForBuild);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_needCrystalsForBuild, &Building::getInfo_needCrystalsForBuild);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_spaceTowersMaxCount, &Building::getInfo_spaceTowersMaxCount);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_upgradeCost, &Building::getInfo_upgradeCost);
KIV_LUA_CLASS_FUNCTION(Building, getInfo_upgradeCostResource, &Building::getInfo_upgradeCostResource);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_DPS, &BaseTower::getInfo_DPS);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_damageType, &BaseTower::getInfo_damageType);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_favoriteUnit, &BaseTower::getInfo_favoriteUnit);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_maxDist, &BaseTower::getInfo_maxDist);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_minDist, &BaseTower::getInfo_minDist);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_priorityTarget, &BaseTower::getInfo_priorityTarget);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_shotSpeed, &BaseTower::getInfo_shotSpeed);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_splashSize, &BaseTower::getInfo_splashSize);
KIV_LUA_CLASS_FUNCTION(BaseTower, getInfo_targetType, &BaseTower::getInfo_targetType);
KIV_LUA_CLASS_FUNCTION(BaseTotem, getInfo_actionRadius, &BaseTotem::getInfo_actionRadius);
KIV_LUA_CLASS_FUNCTION(BaseTotem, getInfo_actionValue, &BaseTotem::getInfo_actionValue);
KIV_LUA_CLASS_FUNCTION(BaseTotem, getInfo_targetProperty, &BaseTotem::getInfo_targetProperty);
KIV_LUA_CLASS_FUNCTION(BaseTotem, getInfo_targetType, &BaseTotem::getInfo_targetType);
KIV_LUA_CLASS_FUNCTION(BaseStorage, getInfo_am_capacity, &BaseStorage::getInfo_am_capacity);
KIV_LUA_CLASS_FUNCTION(BaseStorage, getInfo_capacity, &BaseStorage::getInfo_capacity);
KIV_LUA_CLASS_FUNCTION(BaseMine, getInfo_RPH, &BaseMine::getInfo_RPH);
KIV_LUA_CLASS_FUNCTION(StarPort, getInfo_shipCapacity, &StarPort::getInfo_shipCapacity);
KIV_LUA_CLASS_FUNCTION(StarPort, getInfo_shipMaxLevel, &StarPort::getInfo_shipMaxLevel);
KIV_LUA_CLASS_FUNCTION(StarPort, getInfo_shipMaxLevelForUI, &StarPort::getInfo_shipMaxLevelForUI);
KIV_LUA_CLASS_FUNCTION(StarPort, getInfo_shipUpgradeMinStarPortLevel,
                       &StarPort::getInfo_shipUpgradeMinStarPortLevel);
KIV_LUA_CLASS_FUNCTION(StarPort, getInfo_shipUpgradeResourceCount,
                       &StarPort::getInfo_shipUpgradeResourceCount);
KIV_LUA_CLASS_FUNCTION(StarPort, getInfo_shipUpgradeResourceType, &StarPort::getInfo_shipUpgradeResourceType);
KIV_LUA_CLASS_FUNCTION(StarPort, getInfo_shipsMaxCount, &StarPort::getInfo_shipsMaxCount);
KIV_LUA_CLASS_FUNCTION(TechCenter, getInfo_capacity, &TechCenter::getInfo_capacity);
KIV_LUA_CLASS_FUNCTION(SpaceTechCenter, getInfo_capacity, &TechCenter::getInfo_capacity);
KIV_LUA_CLASS_FUNCTION(TechCenter, getInfo_productionSpeedCoef, &TechCenter::getInfo_productionSpeedCoef);
KIV_LUA_CLASS_FUNCTION(SpaceTechCenter, getInfo_productionSpeedCoef,
                       &TechCenter::getInfo_productionSpeedCoef);
KIV_LUA_CLASS_FUNCTION(CommandCenter, getInfo_productionSpeedCoef,
                       &CommandCenter::getInfo_productionSpeedCoef);
KIV_LUA_CLASS_FUNCTION(CorporateHQ, getInfo_reinforcementCapacity,
                       &CorporateHQ::getInfo_reinforcementCapacity);

// Resource buildings, headquarters and the corporate HQ.
KIV_BUILDING_ROW(CorporateHQs, addReinforcement, &CorporateHQ::addReinforcement);
KIV_BUILDING_ROW(ResourceBuildings, addResource, &BaseStorage::addResource);
KIV_BUILDING_ROW(Mines, boost, &BaseMine::boost);
KIV_BUILDING_ROW(Mines, canBoost, &BaseMine::canBoost);
KIV_BUILDING_ROW(HeadquartersSet, canDecreaseLevel, &Headquarters::canDecreaseLevel);
KIV_BUILDING_ROW(Storages, canStoreResource, &BaseStorage::canStoreResource);
KIV_BUILDING_ROW(Mines, collectResources, &BaseMine::collectResources);
KIV_BUILDING_ROW(Mines, fillResources, &BaseMine::fillResources);
KIV_BUILDING_ROW(Mines, getActualRPH, &BaseMine::getActualRPH);
KIV_BUILDING_ROW(Mines, getBoostMiningCoef, &BaseMine::getBoostMiningCoef);
KIV_BUILDING_ROW(Mines, getBoostTimeRemained, &BaseMine::getBoostTimeRemained);
KIV_BUILDING_ROW(Mines, getCollected, &BaseMine::getCollected);
KIV_BUILDING_ROW(ResourceBuildings, getCapacity, &BaseStorage::getCapacity);
KIV_BUILDING_ROW(CorporateHQs, getCapacity, &CorporateHQ::getReinforcementCapacity);
KIV_BUILDING_ROW(Storages, getFreeSpace, &BaseStorage::getFreeSpace);
KIV_BUILDING_ROW(ResourceBuildings, getResource, &BaseStorage::getResource);
KIV_BUILDING_ROW(ResourceBuildings, getResourceAvailableForLoot, &BaseStorage::getResourceAvailableForLoot);
KIV_BUILDING_ROW(Mines, getRPH, &BaseMine::getRPH);
KIV_BUILDING_ROW(Mines, getResourceType, &BaseMine::getResourceType);
KIV_BUILDING_ROW(Mines, isBoostAvailable, &BaseMine::isBoostAvailable);
KIV_BUILDING_ROW(Mines, isBoosting, &BaseMine::isBoosting);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementUnitCount, &CorporateHQ::getReinforcementUnitCount);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementUnitLevel, &CorporateHQ::getReinforcementUnitLevel);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementUnitType, &CorporateHQ::getReinforcementUnitType);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementsCount, &CorporateHQ::getReinforcementsCount);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementsPlacesCount, &CorporateHQ::getReinforcementSpace);

// Technology centres.
KIV_BUILDING_ROW(TechCenters, addTechToProduction, &TechCenter::addTechToProduction);
KIV_BUILDING_ROW(TechCenters, addTechToStore, &TechCenter::addTechToStore);
KIV_BUILDING_ROW(TechCenters, canAddTechToProduction, &TechCenter::canAddTechToProduction);
KIV_BUILDING_ROW(TechCenters, canAddTechToStore, &TechCenter::canAddTechToStore);
KIV_BUILDING_ROW(TechCenters, canFinishProduction, &TechCenter::canFinishProduction);
KIV_BUILDING_ROW(TechCenters, canFinishTechUpgrade, &TechCenter::canFinishTechUpgrade);
KIV_BUILDING_ROW(TechCenters, canTechUpgrade, &TechCenter::canTechUpgrade);
KIV_BUILDING_ROW(TechCenters, canUpgradeTechInstantly, &TechCenter::canUpgradeTechInstantly);
KIV_BUILDING_ROW(TechCenters, cancelTechProduction, &TechCenter::cancelTechProduction);
KIV_BUILDING_ROW(TechCenters, cancelTechUpgrade, &TechCenter::cancelTechUpgrade);
KIV_BUILDING_ROW(TechCenters, finishProduction, &TechCenter::finishProduction);
KIV_BUILDING_ROW(TechCenters, finishTechUpgrade, &TechCenter::finishTechUpgrade);
KIV_BUILDING_ROW(TechCenters, finishTechUpgradeByOffer, &TechCenter::finishTechUpgradeByOffer);
KIV_BUILDING_ROW(TechCenters, getNumCrystalsForFinishProduction,
                 &TechCenter::getNumCrystalsForFinishProduction);
KIV_BUILDING_ROW(TechCenters, getNumCrystalsForFinishTechUpgrade,
                 &TechCenter::getNumCrystalsForFinishTechUpgrade);
KIV_BUILDING_ROW(TechCenters, getNumCrystalsForUpgradeTechInstantly,
                 &TechCenter::getNumCrystalsForUpgradeTechInstantly);
KIV_BUILDING_ROW(TechCenters, getNumStoredTechGroups, &TechCenter::getNumStoredTechs);
KIV_BUILDING_ROW(TechCenters, getProductionCurrentTechPercent, &TechCenter::getProductionCurrentTechPercent);
KIV_BUILDING_ROW(TechCenters, getProductionCurrentTechRemainedTime,
                 &TechCenter::getProductionCurrentTechRemainedTime);
KIV_BUILDING_ROW(TechCenters, getProductionCurrentTechType, &TechCenter::getProductionCurrentTechType);
KIV_BUILDING_ROW(TechCenters, getProductionNumTechGroups, &TechCenter::getProductionNumTechGroups);
KIV_BUILDING_ROW(TechCenters, getProductionRemainedTime, &TechCenter::getProductionRemainedTime);
KIV_BUILDING_ROW_AS(TechCenters, getProductionRemainedTimeForCrystalsCost,
                    &TechCenter::getProductionRemainedTimeForCrystalsCost, float());
KIV_BUILDING_ROW(TechCenters, getProductionTechCount, &TechCenter::getProductionTechCount);
KIV_BUILDING_ROW(TechCenters, getProductionTechCountMax, &TechCenter::getProductionTechCountMax);
KIV_BUILDING_ROW(TechCenters, getProductionTechGroupRemainedTime,
                 &TechCenter::getProductionTechGroupRemainedTime);
KIV_BUILDING_ROW(TechCenters, getProductionTechType, &TechCenter::getProductionTechType);
KIV_BUILDING_ROW(TechCenters, getProductionTotalTime, &TechCenter::getProductionTotalTime);
KIV_BUILDING_ROW(TechCenters, getStoredTechCount, &TechCenter::getStoredTechCount);
KIV_BUILDING_ROW(TechCenters, getStoredTechIndex, &TechCenter::getStoredTechIndex);
KIV_BUILDING_ROW(TechCenters, getStoredTechType, &TechCenter::getStoredTechType);
KIV_BUILDING_ROW(TechCenters, getStoredTechsSpaceSize, &TechCenter::getStoredTechsSpaceSize);
KIV_BUILDING_ROW(TechCenters, getTechLevel, &TechCenter::getTechLevel);
KIV_BUILDING_ROW(TechCenters, getTechUpgradePercent, &TechCenter::getTechUpgradePercent);
KIV_BUILDING_ROW(TechCenters, getTechUpgradeRemainedTime, &TechCenter::getTechUpgradeRemainedTime);
KIV_BUILDING_ROW(TechCenters, getTotalCapacity, &TechCenter::getTotalCapacity);
KIV_BUILDING_ROW(TechCenters, getTotalFreeSpace, &TechCenter::getTotalFreeSpace);
KIV_BUILDING_ROW(TechCenters, getUpgradingTechType, &TechCenter::getUpgradingTechType);
KIV_BUILDING_ROW(TechCenters, hasProduction, &TechCenter::hasProduction);
KIV_BUILDING_ROW(TechCenters, hasTechInStore, &TechCenter::hasTechInStore);
KIV_BUILDING_ROW(TechCenters, isTechAvailable, &TechCenter::isTechAvailable);
KIV_BUILDING_ROW(TechCenters, isTechUpgradeAvailable, &TechCenter::isTechUpgradeAvailable);
KIV_BUILDING_ROW(TechCenters, isTechUpgrading, &TechCenter::isTechUpgrading);
KIV_BUILDING_ROW(TechCenters, recalcProductionTime, &TechCenter::recalcProductionTime);
KIV_BUILDING_ROW(TechCenters, removeTechFromProduction, &TechCenter::removeTechFromProduction);
KIV_BUILDING_ROW(TechCenters, removeTechFromStore, &TechCenter::removeTechFromStore);
KIV_BUILDING_ROW(TechCenters, speedUpTechProduction, &TechCenter::speedUpTechProduction);
KIV_BUILDING_ROW(TechCenters, startTechUpgrade, &TechCenter::startTechUpgrade);
KIV_BUILDING_ROW(TechCenters, upgradeTechInstantly, &TechCenter::upgradeTechInstantly);

// The star port.
KIV_BUILDING_ROW(StarPorts, addUnitToProduction, &StarPort::addUnitToProduction);
KIV_BUILDING_ROW(StarPorts, canAddUnitToProduction, &StarPort::canAddUnitToProduction);
KIV_BUILDING_ROW(StarPorts, canFinishProduction, &StarPort::canFinishProduction);
KIV_BUILDING_ROW(StarPorts, canFinishShipUpgrade, &StarPort::canFinishShipUpgrade);
KIV_BUILDING_ROW(StarPorts, canShipBuild, &StarPort::canShipBuild);
KIV_BUILDING_ROW(StarPorts, canShipUpgrade, &StarPort::canShipUpgrade);
KIV_BUILDING_ROW(StarPorts, cancelShipUpgrade, &StarPort::cancelShipUpgrade);
KIV_BUILDING_ROW(StarPorts, cancelUnitProduction, &StarPort::cancelUnitProduction);
KIV_BUILDING_ROW(StarPorts, dev_setUnits, &StarPort::dev_setUnits);
KIV_BUILDING_ROW(StarPorts, finishProduction, &StarPort::finishProduction);
KIV_BUILDING_ROW(StarPorts, finishShipUpgrade, &StarPort::finishShipUpgrade);
KIV_BUILDING_ROW(StarPorts, getAnyShipUpgradePercent, &StarPort::getAnyShipUpgradePercent);
KIV_BUILDING_ROW(StarPorts, getAnyShipUpgradeRemainedTime, &StarPort::getAnyShipUpgradeRemainedTime);
KIV_BUILDING_ROW(StarPorts, getNumCrystalsForFinishProduction, &StarPort::getNumCrystalsForFinishProduction);
KIV_BUILDING_ROW(StarPorts, getNumCrystalsForFinishShipUpgrade,
                 &StarPort::getNumCrystalsForFinishShipUpgrade);
KIV_BUILDING_ROW(StarPorts, getNumShips, &StarPort::getNumShips);
KIV_BUILDING_ROW(StarPorts, getNumStoredUnitGroups, &StarPort::getNumStoredUnitGroups);
KIV_BUILDING_ROW(StarPorts, getProductionCurrentUnitPercent, &StarPort::getProductionCurrentUnitPercent);
KIV_BUILDING_ROW(StarPorts, getProductionCurrentUnitRemainedTime,
                 &StarPort::getProductionCurrentUnitRemainedTime);
KIV_BUILDING_ROW(StarPorts, getProductionCurrentUnitType, &StarPort::getProductionCurrentUnitType);
KIV_BUILDING_ROW(StarPorts, getProductionNumUnitGroups, &StarPort::getProductionNumUnitGroups);
KIV_BUILDING_ROW(StarPorts, getProductionRemainedTime, &StarPort::getProductionRemainedTime);
KIV_BUILDING_ROW(StarPorts, getProductionRemainedTimeForCrystalsCost,
                 &StarPort::getProductionRemainedTimeForCrystalsCost);
KIV_BUILDING_ROW(StarPorts, getProductionTotalTime, &StarPort::getProductionTotalTime);
KIV_BUILDING_ROW(StarPorts, getProductionUnitCount, &StarPort::getProductionUnitCount);
KIV_BUILDING_ROW(StarPorts, getProductionUnitType, &StarPort::getProductionUnitType);
KIV_BUILDING_ROW(StarPorts, getRemainedMercenariesProcessTime, &StarPort::getRemainedMercenariesProcessTime);
KIV_BUILDING_ROW(StarPorts, getShipLevel, &StarPort::getShipLevel);
KIV_BUILDING_ROW(StarPorts, getShipUpgradeRemainedTime, &StarPort::getShipUpgradeRemainedTime);
KIV_BUILDING_ROW(StarPorts, getShipUpgradeTime, &StarPort::getShipUpgradeTime);
KIV_BUILDING_ROW(StarPorts, getStartTime, &StarPort::getStartTime);
KIV_BUILDING_ROW(StarPorts, getStoredUnitCount, &StarPort::getStoredUnitCount);
KIV_BUILDING_ROW(StarPorts, getStoredUnitIndex, &StarPort::getStoredUnitIndex);
KIV_BUILDING_ROW(StarPorts, getStoredUnitsSpaceSize, &StarPort::getStoredUnitsSpaceSize);
KIV_BUILDING_ROW(StarPorts, getTotalCapacity, &StarPort::getTotalCapacity);
KIV_BUILDING_ROW(StarPorts, getTotalFreeSpace, &StarPort::getTotalFreeSpace);
KIV_BUILDING_ROW(StarPorts, getTotalMercenariesProcessTime, &StarPort::getTotalMercenariesProcessTime);
KIV_BUILDING_ROW(StarPorts, getUpgradingShipIndex, &StarPort::getUpgradingShipIndex);
KIV_BUILDING_ROW(StarPorts, hasProduction, &StarPort::hasProduction);
KIV_BUILDING_ROW(StarPorts, hasUnitInStore, &StarPort::hasUnitInStore);
KIV_BUILDING_ROW(StarPorts, isAnyShipUpgrading, &StarPort::isAnyShipUpgrading);
KIV_BUILDING_ROW(StarPorts, isProductionInProgress, &StarPort::isProductionInProgress);
KIV_BUILDING_ROW(StarPorts, isShipUpgrading, &StarPort::isShipUpgrading);
KIV_BUILDING_ROW(StarPorts, removeUnitFromProduction, &StarPort::removeUnitFromProduction);
KIV_BUILDING_ROW(StarPorts, removeUnitFromStore, &StarPort::removeUnitFromStore);
KIV_BUILDING_ROW(StarPorts, startShipUpgrade, &StarPort::startShipUpgrade);

// The helicopter platform.
KIV_BUILDING_ROW(HelicopterPlatforms, getBoostLimitedTime, &HelicopterPlatform::getBoostLimitedTime);
KIV_LUA_CLASS_FUNCTION(HelicopterPlatform, getBoostTotalTime, &HelicopterPlatform::getBoostTotalTime);

// Unit research.
KIV_BUILDING_ROW(UnitResearch, canFinishUnitUpgrade, &BaseUnitResearch::canFinishUnitUpgrade);
KIV_BUILDING_ROW(UnitResearch, canUnitUpgrade, &BaseUnitResearch::canUnitUpgrade);
KIV_BUILDING_ROW(UnitResearch, canUpgradeUnitInstantly, &BaseUnitResearch::canUpgradeUnitInstantly);
KIV_BUILDING_ROW(UnitResearch, cancelUnitUpgrade, &BaseUnitResearch::cancelUnitUpgrade);
KIV_BUILDING_ROW(UnitResearch, finishUnitUpgrade, &BaseUnitResearch::finishUnitUpgrade);
KIV_BUILDING_ROW(UnitResearch, getNumCrystalsForFinishUnitUpgrade,
                 &BaseUnitResearch::getNumCrystalsForFinishUnitUpgrade);
KIV_BUILDING_ROW(UnitResearch, getNumCrystalsForUpgradeUnitInstantly,
                 &BaseUnitResearch::getNumCrystalsForUpgradeUnitInstantly);
KIV_BUILDING_ROW(UnitResearch, getUnitLevel, &BaseUnitResearch::getUnitLevel);
KIV_BUILDING_ROW(UnitResearch, getUnitUpgradePercent, &BaseUnitResearch::getUnitUpgradePercent);
KIV_BUILDING_ROW(UnitResearch, getUnitUpgradeRemainedTime, &BaseUnitResearch::getUnitUpgradeRemainedTime);
KIV_BUILDING_ROW(UnitResearchAndBase, getUpgradingUnitType, &BaseUnitResearch::getUpgradingUnitType);
KIV_BUILDING_ROW(UnitResearch, isUnitAvailable, &BaseUnitResearch::isUnitAvailable);
KIV_BUILDING_ROW(UnitResearch, isUnitUpgrading, &BaseUnitResearch::isUnitUpgrading);
KIV_BUILDING_ROW(UnitResearch, startUnitUpgrade, &BaseUnitResearch::startUnitUpgrade);
KIV_BUILDING_ROW(UnitResearch, upgradeUnitInstantly, &BaseUnitResearch::upgradeUnitInstantly);

} // namespace
} // namespace gameAPI
