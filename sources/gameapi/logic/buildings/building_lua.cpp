/*
 * Puts the building classes within reach of Lua scripts: 52 classes are registered first, then the
 * functions a script may call on them. A group row names a ClassSet and is repeated for each class
 * in it, by an object whose constructor does the registering during static initialisation; a
 * class-level function is tied to one named class instead. Every row carries a battle rule. The
 * one recorded row is makeDamage, which goes through recordedMakeDamage and so links the building,
 * its star base and the attack log.
 */
#include "sources/gameapi/logic/buildings/building_lua.h"

#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/heroes/hero_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {
namespace {

using luaKiv::Const;
using luaKiv::InBattle;
using luaKiv::NativeSignature;
using luaKiv::OnClassTable;

// A group of script classes that share rows.
template <class... T> struct ClassSet {};

// Registers one row on every class of a set: each class gets a wrapper of its own, which takes
// self as exactly that class.
// Each row says what it does in a battle (InBattle): outside it, recorded, or refused.
template <class Set, luaKiv::RowName Name, auto Fn, class LuaSig, OnClassTable Mode, InBattle Rule>
struct GroupRow;
// Only this specialisation has a body, so the first argument has to be a ClassSet, even for a
// single class as in StarPorts. Any other type selects the primary template, which is declared but
// never defined, and the build stops there. Matching on ClassSet<T...> is what turns the set back
// into a pack of classes.
template <class... T, luaKiv::RowName Name, auto Fn, class LuaSig, OnClassTable Mode, InBattle Rule>
struct GroupRow<ClassSet<T...>, Name, Fn, LuaSig, Mode, Rule> {
    // The fold over the comma operator creates one temporary MethodRegistrar per class, from left
    // to right, and each does its work while it is being constructed. For Mercenaries that means
    // AtomicCavalry, then ShellSquadron, then TechForceZeta. T is also passed to methodRow, so the
    // same Fn yields a different row for each class; sharing a single row would lose the exact
    // type of self.
    GroupRow() { (luaKiv::MethodRegistrar<T>(luaKiv::methodRow<T, Fn, LuaSig, Mode, Name, Rule>()), ...); }
};

// The full form of a group row, with all choices spelled out. It defines a constant object at
// namespace scope, whose only purpose is the side effect of its constructor, and KIV_LUA_UNIQUE
// gives each one its own variable name so that rows do not clash. The script name is the text of
// the name argument and is independent of fn. Set must be an alias such as Mines: the preprocessor
// would split a written-out ClassSet<A, B> at its comma into two macro arguments.
#define KIV_BUILDING_ROW_AS_OR(Set, name, fn, LuaSig, OnClass, Rule)                                         \
    const GroupRow<Set, luaKiv::RowName(#name), fn, LuaSig, OnClassTable::OnClass, InBattle::Rule>           \
    KIV_LUA_UNIQUE(kivBuildingRow_) {}
// The usual form: the script signature is left to NativeSignature and the class table mode is
// error. The asBuilding row needs nil for that mode, which is why it calls the full form itself.
#define KIV_BUILDING_ROW(Set, name, fn, Rule)                                                                \
    KIV_BUILDING_ROW_AS_OR(Set, name, fn, NativeSignature, error, Rule)
// For functions whose script signature has to differ from the C++ one, or has to be fixed by hand.
// Commas inside the signature are harmless here because its parentheses keep them in one macro
// argument, as in bool(Const<false>, Const<false>).
#define KIV_BUILDING_ROW_AS(Set, name, fn, LuaSig, Rule)                                                     \
    KIV_BUILDING_ROW_AS_OR(Set, name, fn, LuaSig, error, Rule)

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
    // The wrapper for each class passes its own type, and the reference parameter converts it to
    // Building. No new object is made: the pointer leads to the same building, so a change made
    // through one view is seen through the other, and the result lives no longer than the building
    // does.
    return &building;
}

// Scripts have always read false from this row.
bool setMaxHealth(Building& building, int maxHealth) {
    // This wrapper exists for its return value alone. The new maximum is handed on as it came,
    // with no range check at this level.
    building.setMaxHealth(maxHealth);
    // The false is a constant and not a sign of failure: the maximum has already been passed to
    // the building by now. Returning true, or nothing, would change what scripts get from the
    // call.
    return false;
}

// A script's hit in a battle goes as a building logic's: the log is asked for its record before
// the hit changes anything, and the whole percents it cost are recorded, so that the replay gives
// the same health, destruction and loot. Outside a battle (a replay, the tutorial's fights) it is
// the building's own hit.
bool recordedMakeDamage(Building& building, double damage) {
    // The base can be null, so the next line tests it before asking for the mode. A building
    // without a base takes the plain path.
    StarBase* base = building.getStarBase();
    // The attack info is asked for only while the base is in modeAttack. In any other mode attack
    // stays null, just as it does without a base, so the next line has a single case to test.
    AttackInfo* attack = base && base->getMode() == StarBase::modeAttack ? base->getAttackInfo() : nullptr;
    // Both tests are needed: the pointer can be null even in modeAttack, and an attack info can
    // exist while its battle is not running. In either case the hit goes straight to the building
    // and nothing is logged.
    if (!attack || !attack->inBattle()) return building.makeDamage(damage);
    // The plan has to be taken before makeDamage, since it tells what the hit would cost while the
    // health is still untouched. Planned afterwards, it would describe a second hit on an already
    // damaged building.
    const Building::HitPlan plan = building.planHit(damage);
    // Take a plan that applies with percent 3: the log is asked, and if it refuses, the call ends
    // with false before makeDamage has run, so no damage is done that the log could not hold. With
    // percent 0, or a plan that does not apply, the && chain stops early, the log is not asked and
    // the hit still goes on to makeDamage.
    if (plan.applies && plan.percent != 0 && !attack->admitBuildingHit(true, false)) return false;
    // An admitted hit can still be turned down by the building itself. Leaving here keeps the log
    // free of a hit that did not happen, and the script gets the same false as outside a battle.
    if (!building.makeDamage(damage)) return false;
    // The percent is read back from the building and not copied from the plan, so the record
    // follows what makeDamage really did. It describes the latest hit, so it must be read before
    // anything else strikes this building. The UID, cast to int, tells the log which building was
    // hit.
    attack->buildingDamage(int(building.getUID()), building.getLastHitPercent());
    return true;
}

} // namespace

// The 47 classes from here to Wall are the same ones, in the same order, as in EveryBuilding. Keep
// the two lists in step when adding a building: registering a class gives it none of the shared
// rows below, since those reach only the classes named in a set.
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
// The last five are base classes and are not in EveryBuilding, so they receive none of the common
// rows such as getHealth or getLevel. This one, BaseTotem, BaseStorage and BaseMine are the named
// owners of class-level getInfo_ functions further down.
KIV_LUA_REGISTER_CLASS(BaseTower);
KIV_LUA_REGISTER_CLASS(BaseTotem);
KIV_LUA_REGISTER_CLASS(BaseStorage);
KIV_LUA_REGISTER_CLASS(BaseMine);
// Unlike the other four base classes, this one has no class-level function here. It is registered
// for the sake of one ordinary row, getUpgradingUnitType, which it gets through
// UnitResearchAndBase.
KIV_LUA_REGISTER_CLASS(BaseUnitResearch);

namespace {

// Every building class.
KIV_BUILDING_ROW_AS_OR(EveryBuilding, asBuilding, &asBuilding, NativeSignature, nil, outside);
// The EveryBuilding part has 39 rows, and each is made anew for 47 classes, which comes to 39 * 47
// = 1833 registrations. One more line here therefore adds 47 wrappers, so a function that suits
// only some buildings belongs in a smaller set.
KIV_BUILDING_ROW(EveryBuilding, canFinishUpgrade, &Building::canFinishUpgrade, outside);
// The signature is written by hand to put the constant false in both argument positions, where
// NativeSignature would follow the C++ parameters. If canUpgrade gains or loses a parameter, this
// list has to change with it.
KIV_BUILDING_ROW_AS(EveryBuilding, canUpgrade, &Building::canUpgrade, bool(Const<false>, Const<false>),
                    outside);
KIV_BUILDING_ROW(EveryBuilding, canUpgradeInstantly, &Building::canUpgradeInstantly, outside);
// Refused in a battle, while the canUpgrade questions above stay open. A script can thus ask about
// upgrades at any time, but a favourable answer during a battle does not mean that the matching
// action will run.
KIV_BUILDING_ROW(EveryBuilding, cancelUpgrade, &Building::cancelUpgrade, refused);
KIV_BUILDING_ROW(EveryBuilding, dev_decLevel, &Building::dev_decLevel, refused);
KIV_BUILDING_ROW(EveryBuilding, dev_finishUpgrade, &Building::dev_finishUpgrade, refused);
KIV_BUILDING_ROW(EveryBuilding, dev_incLevel, &Building::dev_incLevel, refused);
KIV_BUILDING_ROW(EveryBuilding, dev_setPosition, &Building::dev_setPosition, refused);
KIV_BUILDING_ROW(EveryBuilding, droneUID, &Building::droneUID, outside);
KIV_BUILDING_ROW(EveryBuilding, finishUpgrade, &Building::finishUpgrade, refused);
KIV_BUILDING_ROW(EveryBuilding, getBuildingGroup, &Building::getBuildingGroup, outside);
KIV_BUILDING_ROW(EveryBuilding, getBuildingType, &Building::getBuildingType, outside);
KIV_BUILDING_ROW(EveryBuilding, getHealth, &Building::getHealth, outside);
KIV_BUILDING_ROW(EveryBuilding, getLevel, &Building::getLevel, outside);
KIV_BUILDING_ROW(EveryBuilding, getMaxHealth, &Building::getMaxHealth, outside);
// This asks one existing building. The class-level getInfo_maxLevel further down serves a script
// that has no building object in hand.
KIV_BUILDING_ROW(EveryBuilding, getMaxLevel, &Building::getMaxLevel, outside);
KIV_BUILDING_ROW(EveryBuilding, getMaxLevelForUI, &Building::getMaxLevelForUI, outside);
KIV_BUILDING_ROW(EveryBuilding, getNumCrystalsForFinishUpgrade, &Building::getNumCrystalsForFinishUpgrade,
                 outside);
KIV_BUILDING_ROW(EveryBuilding, getNumCrystalsForUpgradeInstantly,
                 &Building::getNumCrystalsForUpgradeInstantly, outside);
KIV_BUILDING_ROW(EveryBuilding, getPosition, &Building::getPosition, outside);
KIV_BUILDING_ROW(EveryBuilding, getRemainedLimitedTime, &Building::getRemainedLimitedTime, outside);
KIV_BUILDING_ROW(EveryBuilding, getTotalLimitedTime, &Building::getTotalLimitedTime, outside);
KIV_BUILDING_ROW(EveryBuilding, getUID, &Building::getUID, outside);
KIV_BUILDING_ROW(EveryBuilding, getUpgradeRemainedTime, &Building::getUpgradeRemainedTime, outside);
KIV_BUILDING_ROW(EveryBuilding, getUpgradeTime, &Building::getUpgradeTime, outside);
KIV_BUILDING_ROW(EveryBuilding, hasDrone, &Building::hasDrone, outside);
KIV_BUILDING_ROW(EveryBuilding, isHqLevelEnoughForUpgrade, &Building::isHqLevelEnoughForUpgrade, outside);
KIV_BUILDING_ROW(EveryBuilding, isLimitedTimeBuilding, &Building::isLimitedTimeBuilding, outside);
KIV_BUILDING_ROW(EveryBuilding, isUpgrading, &Building::isUpgrading, outside);
// The only row marked recorded, and it is bound to the wrapper above instead of
// Building::makeDamage. The mark and the wrapper belong together: binding the member directly
// would let a script's hit change a battle without passing through the admission and logging
// steps, and a replay would then drift from it.
KIV_BUILDING_ROW(EveryBuilding, makeDamage, &recordedMakeDamage, recorded);
KIV_BUILDING_ROW(EveryBuilding, onDelete, &Building::onDelete, refused);
KIV_BUILDING_ROW(EveryBuilding, removeSelf, &Building::removeSelf, refused);
// Setting health directly is refused in a battle because this row binds the plain member, with
// none of the steps that recordedMakeDamage adds. A script that wants to hurt a building during a
// battle has to go through makeDamage.
KIV_BUILDING_ROW(EveryBuilding, setHealth, &Building::setHealth, refused);
KIV_BUILDING_ROW(EveryBuilding, setLevel, &Building::setLevel, refused);
// Here &setMaxHealth is the free function from the top of the file, not the member of Building, so
// that the script receives the fixed false.
KIV_BUILDING_ROW(EveryBuilding, setMaxHealth, &setMaxHealth, refused);
KIV_BUILDING_ROW(EveryBuilding, setPosition, &Building::setPosition, refused);
// As with canUpgrade, the argument is pinned to false by the signature, here in a single position.
KIV_BUILDING_ROW_AS(EveryBuilding, startUpgrade, &Building::startUpgrade, bool(Const<false>), refused);
KIV_BUILDING_ROW(EveryBuilding, upgradeInstantly, &Building::upgradeInstantly, refused);
// Class-level, since turning a name into a type needs no building. It is registered on Building
// alone and not once for each class of EveryBuilding.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getTypeByName, &Building::getTypeByName, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getTypeName, &Building::getTypeName, outside);

// Mercenary squads.
KIV_BUILDING_ROW(Mercenaries, getUnitCount, &MercenariesBuildingBase::getUnitCount, outside);
// Both functions come from MercenariesBuildingBase, which is not among the classes registered
// above. The rows are therefore put on the three concrete squads.
KIV_BUILDING_ROW(Mercenaries, getUnitType, &MercenariesBuildingBase::getUnitType, outside);

// Hero pads.
KIV_BUILDING_ROW(HeroPads, getHero, &HeroPad::getHero, outside);
// SpaceHeroPad shares these HeroPad members, so a change to one of them shows in scripts for both
// kinds of pad.
KIV_BUILDING_ROW(HeroPads, getHeroGrade, &HeroPad::getHeroGrade, outside);
KIV_BUILDING_ROW(HeroPads, getHeroLevel, &HeroPad::getHeroLevel, outside);
KIV_BUILDING_ROW(HeroPads, getHeroType, &HeroPad::getHeroType, outside);
KIV_BUILDING_ROW(HeroPads, getHeroesSize, &HeroPad::getHeroesSize, outside);
// This row and the two after it change which hero the pad holds or how it is used, so they are
// refused in a battle; the five queries before them stay open.
KIV_BUILDING_ROW(HeroPads, removeHero, &HeroPad::removeHero, refused);
KIV_BUILDING_ROW(HeroPads, setHero, &HeroPad::setHero, refused);
KIV_BUILDING_ROW(HeroPads, setHeroToDefence, &HeroPad::setHeroToDefence, refused);

// Configuration queries: class-level, by building type and level.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_getBuildingLimitedTime,
                                 &Building::getInfo_getBuildingLimitedTime, outside);
// This macro takes one class and has no set to unpack, so the script name exists just on the class
// written first. Where two classes need the same function, it has to be written twice, as for the
// technology centres below.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_getNumAntimatterForBuild,
                                 &Building::getInfo_getNumAntimatterForBuild, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_getNumCrystalsForBuildNew,
                                 &Building::getInfo_getNumCrystalsForBuildNew, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_getNumCrystalsForBuildNewWithDiscount,
                                 &Building::getInfo_getNumCrystalsForBuildNewWithDiscount, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_health, &Building::getInfo_health, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_healthWithBonuses, &Building::getInfo_healthWithBonuses,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_hqMinLevel, &Building::getInfo_hqMinLevel, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_maxCount, &Building::getInfo_maxCount, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_maxLevel, &Building::getInfo_maxLevel, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_maxLevelForUI, &Building::getInfo_maxLevelForUI, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_needAntimatterForBuild,
                                 &Building::getInfo_needAntimatterForBuild, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_needCrystalsForBuild,
                                 &Building::getInfo_needCrystalsForBuild, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_spaceTowersMaxCount,
                                 &Building::getInfo_spaceTowersMaxCount, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_upgradeCost, &Building::getInfo_upgradeCost, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Building, getInfo_upgradeCostResource,
                                 &Building::getInfo_upgradeCostResource, outside);
// Tower figures hang on BaseTower, once for all towers, and not on each tower class. The totem,
// storage and mine figures that follow are laid out the same way on their own base classes.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_DPS, &BaseTower::getInfo_DPS, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_damageType, &BaseTower::getInfo_damageType, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_favoriteUnit, &BaseTower::getInfo_favoriteUnit, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_maxDist, &BaseTower::getInfo_maxDist, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_minDist, &BaseTower::getInfo_minDist, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_priorityTarget, &BaseTower::getInfo_priorityTarget,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_shotSpeed, &BaseTower::getInfo_shotSpeed, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_splashSize, &BaseTower::getInfo_splashSize, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTower, getInfo_targetType, &BaseTower::getInfo_targetType, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTotem, getInfo_actionRadius, &BaseTotem::getInfo_actionRadius, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTotem, getInfo_actionValue, &BaseTotem::getInfo_actionValue, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTotem, getInfo_targetProperty, &BaseTotem::getInfo_targetProperty,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseTotem, getInfo_targetType, &BaseTotem::getInfo_targetType, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseStorage, getInfo_am_capacity, &BaseStorage::getInfo_am_capacity,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseStorage, getInfo_capacity, &BaseStorage::getInfo_capacity, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(BaseMine, getInfo_RPH, &BaseMine::getInfo_RPH, outside);
// StarPort is both the owner of the functions and a concrete building, so no base class is
// involved. These figures describe ships, not the port itself, and so need no port object.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarPort, getInfo_shipCapacity, &StarPort::getInfo_shipCapacity, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarPort, getInfo_shipMaxLevel, &StarPort::getInfo_shipMaxLevel, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarPort, getInfo_shipMaxLevelForUI, &StarPort::getInfo_shipMaxLevelForUI,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarPort, getInfo_shipUpgradeMinStarPortLevel,
                                 &StarPort::getInfo_shipUpgradeMinStarPortLevel, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarPort, getInfo_shipUpgradeResourceCount,
                                 &StarPort::getInfo_shipUpgradeResourceCount, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarPort, getInfo_shipUpgradeResourceType,
                                 &StarPort::getInfo_shipUpgradeResourceType, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarPort, getInfo_shipsMaxCount, &StarPort::getInfo_shipsMaxCount, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(TechCenter, getInfo_capacity, &TechCenter::getInfo_capacity, outside);
// The same TechCenter function as on the line before, registered a second time so that scripts can
// also reach it through SpaceTechCenter. The pair for getInfo_productionSpeedCoef works alike; a
// new class-level function for technology centres needs both lines too.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(SpaceTechCenter, getInfo_capacity, &TechCenter::getInfo_capacity, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(TechCenter, getInfo_productionSpeedCoef,
                                 &TechCenter::getInfo_productionSpeedCoef, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(SpaceTechCenter, getInfo_productionSpeedCoef,
                                 &TechCenter::getInfo_productionSpeedCoef, outside);
// Same script name as for the technology centres, but backed by a separate function of
// CommandCenter. A change to one does not carry over to the other.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(CommandCenter, getInfo_productionSpeedCoef,
                                 &CommandCenter::getInfo_productionSpeedCoef, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(CorporateHQ, getInfo_reinforcementCapacity,
                                 &CorporateHQ::getInfo_reinforcementCapacity, outside);

// Resource buildings, headquarters and the corporate HQ.
KIV_BUILDING_ROW(CorporateHQs, addReinforcement, &CorporateHQ::addReinforcement, refused);
// ResourceBuildings is Storages and Mines together, 5 + 4 = 9 classes. Binding
// BaseStorage::addResource to all of them relies on mines being usable as a BaseStorage as well.
KIV_BUILDING_ROW(ResourceBuildings, addResource, &BaseStorage::addResource, refused);
// The Mines rows add to those of the wider sets. TitanMine, for example, ends up with 39 rows from
// EveryBuilding, 4 from ResourceBuildings and 12 from Mines, 55 in all.
KIV_BUILDING_ROW(Mines, boost, &BaseMine::boost, refused);
KIV_BUILDING_ROW(Mines, canBoost, &BaseMine::canBoost, outside);
// Sets may overlap: both headquarters classes are also in Storages and ResourceBuildings, so they
// answer the storage rows as well as this one. What must not happen is the same script name
// reaching a class through two sets.
KIV_BUILDING_ROW(HeadquartersSet, canDecreaseLevel, &Headquarters::canDecreaseLevel, outside);
// Given to Storages only, like getFreeSpace below. Mines share the amount and capacity rows but
// get neither of these two.
KIV_BUILDING_ROW(Storages, canStoreResource, &BaseStorage::canStoreResource, outside);
KIV_BUILDING_ROW(Mines, collectResources, &BaseMine::collectResources, refused);
KIV_BUILDING_ROW(Mines, fillResources, &BaseMine::fillResources, refused);
KIV_BUILDING_ROW(Mines, getActualRPH, &BaseMine::getActualRPH, outside);
KIV_BUILDING_ROW(Mines, getBoostMiningCoef, &BaseMine::getBoostMiningCoef, outside);
KIV_BUILDING_ROW(Mines, getBoostTimeRemained, &BaseMine::getBoostTimeRemained, outside);
KIV_BUILDING_ROW(Mines, getCollected, &BaseMine::getCollected, outside);
KIV_BUILDING_ROW(ResourceBuildings, getCapacity, &BaseStorage::getCapacity, outside);
// A second getCapacity, which is possible because CorporateHQ is not in ResourceBuildings, so no
// class receives both. Here the number is reinforcement capacity and not an amount of resources,
// and the C++ name says so while the script name does not.
KIV_BUILDING_ROW(CorporateHQs, getCapacity, &CorporateHQ::getReinforcementCapacity, outside);
KIV_BUILDING_ROW(Storages, getFreeSpace, &BaseStorage::getFreeSpace, outside);
KIV_BUILDING_ROW(ResourceBuildings, getResource, &BaseStorage::getResource, outside);
KIV_BUILDING_ROW(ResourceBuildings, getResourceAvailableForLoot, &BaseStorage::getResourceAvailableForLoot,
                 outside);
KIV_BUILDING_ROW(Mines, getRPH, &BaseMine::getRPH, outside);
KIV_BUILDING_ROW(Mines, getResourceType, &BaseMine::getResourceType, outside);
KIV_BUILDING_ROW(Mines, isBoostAvailable, &BaseMine::isBoostAvailable, outside);
KIV_BUILDING_ROW(Mines, isBoosting, &BaseMine::isBoosting, outside);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementUnitCount, &CorporateHQ::getReinforcementUnitCount, outside);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementUnitLevel, &CorporateHQ::getReinforcementUnitLevel, outside);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementUnitType, &CorporateHQ::getReinforcementUnitType, outside);
KIV_BUILDING_ROW(CorporateHQs, getReinforcementsCount, &CorporateHQ::getReinforcementsCount, outside);
// Another row whose script name differs from the C++ one. Scripts depend on the first name, so the
// C++ function can be renamed freely as long as the name argument stays.
KIV_BUILDING_ROW(CorporateHQs, getReinforcementsPlacesCount, &CorporateHQ::getReinforcementSpace, outside);

// Technology centres.
KIV_BUILDING_ROW(TechCenters, addTechToProduction, &TechCenter::addTechToProduction, refused);
// Production and store are handled by separate rows, each with its own can, add and remove calls.
// Those that change either of them are refused in a battle.
KIV_BUILDING_ROW(TechCenters, addTechToStore, &TechCenter::addTechToStore, refused);
// The can rows here report and do not reserve anything. They answer during a battle too, even
// though the calls they ask about are refused then.
KIV_BUILDING_ROW(TechCenters, canAddTechToProduction, &TechCenter::canAddTechToProduction, outside);
KIV_BUILDING_ROW(TechCenters, canAddTechToStore, &TechCenter::canAddTechToStore, outside);
KIV_BUILDING_ROW(TechCenters, canFinishProduction, &TechCenter::canFinishProduction, outside);
KIV_BUILDING_ROW(TechCenters, canFinishTechUpgrade, &TechCenter::canFinishTechUpgrade, outside);
KIV_BUILDING_ROW(TechCenters, canTechUpgrade, &TechCenter::canTechUpgrade, outside);
KIV_BUILDING_ROW(TechCenters, canUpgradeTechInstantly, &TechCenter::canUpgradeTechInstantly, outside);
KIV_BUILDING_ROW(TechCenters, cancelTechProduction, &TechCenter::cancelTechProduction, refused);
KIV_BUILDING_ROW(TechCenters, cancelTechUpgrade, &TechCenter::cancelTechUpgrade, refused);
KIV_BUILDING_ROW(TechCenters, finishProduction, &TechCenter::finishProduction, refused);
KIV_BUILDING_ROW(TechCenters, finishTechUpgrade, &TechCenter::finishTechUpgrade, refused);
KIV_BUILDING_ROW(TechCenters, finishTechUpgradeByOffer, &TechCenter::finishTechUpgradeByOffer, refused);
KIV_BUILDING_ROW(TechCenters, getNumCrystalsForFinishProduction,
                 &TechCenter::getNumCrystalsForFinishProduction, outside);
KIV_BUILDING_ROW(TechCenters, getNumCrystalsForFinishTechUpgrade,
                 &TechCenter::getNumCrystalsForFinishTechUpgrade, outside);
KIV_BUILDING_ROW(TechCenters, getNumCrystalsForUpgradeTechInstantly,
                 &TechCenter::getNumCrystalsForUpgradeTechInstantly, outside);
// The script name speaks of groups, while the function behind it is getNumStoredTechs. Look for
// that name when searching the C++ side.
KIV_BUILDING_ROW(TechCenters, getNumStoredTechGroups, &TechCenter::getNumStoredTechs, outside);
KIV_BUILDING_ROW(TechCenters, getProductionCurrentTechPercent, &TechCenter::getProductionCurrentTechPercent,
                 outside);
KIV_BUILDING_ROW(TechCenters, getProductionCurrentTechRemainedTime,
                 &TechCenter::getProductionCurrentTechRemainedTime, outside);
KIV_BUILDING_ROW(TechCenters, getProductionCurrentTechType, &TechCenter::getProductionCurrentTechType,
                 outside);
KIV_BUILDING_ROW(TechCenters, getProductionNumTechGroups, &TechCenter::getProductionNumTechGroups, outside);
KIV_BUILDING_ROW(TechCenters, getProductionRemainedTime, &TechCenter::getProductionRemainedTime, outside);
// The script signature is fixed as float(): no arguments and a float result, whatever
// NativeSignature would have made of the function. The star port's row of the same name leaves it
// to NativeSignature.
KIV_BUILDING_ROW_AS(TechCenters, getProductionRemainedTimeForCrystalsCost,
                    &TechCenter::getProductionRemainedTimeForCrystalsCost, float(), outside);
KIV_BUILDING_ROW(TechCenters, getProductionTechCount, &TechCenter::getProductionTechCount, outside);
KIV_BUILDING_ROW(TechCenters, getProductionTechCountMax, &TechCenter::getProductionTechCountMax, outside);
KIV_BUILDING_ROW(TechCenters, getProductionTechGroupRemainedTime,
                 &TechCenter::getProductionTechGroupRemainedTime, outside);
KIV_BUILDING_ROW(TechCenters, getProductionTechType, &TechCenter::getProductionTechType, outside);
KIV_BUILDING_ROW(TechCenters, getProductionTotalTime, &TechCenter::getProductionTotalTime, outside);
KIV_BUILDING_ROW(TechCenters, getStoredTechCount, &TechCenter::getStoredTechCount, outside);
KIV_BUILDING_ROW(TechCenters, getStoredTechIndex, &TechCenter::getStoredTechIndex, outside);
KIV_BUILDING_ROW(TechCenters, getStoredTechType, &TechCenter::getStoredTechType, outside);
KIV_BUILDING_ROW(TechCenters, getStoredTechsSpaceSize, &TechCenter::getStoredTechsSpaceSize, outside);
KIV_BUILDING_ROW(TechCenters, getTechLevel, &TechCenter::getTechLevel, outside);
KIV_BUILDING_ROW(TechCenters, getTechUpgradePercent, &TechCenter::getTechUpgradePercent, outside);
KIV_BUILDING_ROW(TechCenters, getTechUpgradeRemainedTime, &TechCenter::getTechUpgradeRemainedTime, outside);
KIV_BUILDING_ROW(TechCenters, getTotalCapacity, &TechCenter::getTotalCapacity, outside);
KIV_BUILDING_ROW(TechCenters, getTotalFreeSpace, &TechCenter::getTotalFreeSpace, outside);
KIV_BUILDING_ROW(TechCenters, getUpgradingTechType, &TechCenter::getUpgradingTechType, outside);
KIV_BUILDING_ROW(TechCenters, hasProduction, &TechCenter::hasProduction, outside);
KIV_BUILDING_ROW(TechCenters, hasTechInStore, &TechCenter::hasTechInStore, outside);
KIV_BUILDING_ROW(TechCenters, isTechAvailable, &TechCenter::isTechAvailable, outside);
KIV_BUILDING_ROW(TechCenters, isTechUpgradeAvailable, &TechCenter::isTechUpgradeAvailable, outside);
KIV_BUILDING_ROW(TechCenters, isTechUpgrading, &TechCenter::isTechUpgrading, outside);
// Refused in a battle like the production changes around it; it is an action on the centre and not
// a query, although it takes nothing in or out.
KIV_BUILDING_ROW(TechCenters, recalcProductionTime, &TechCenter::recalcProductionTime, refused);
KIV_BUILDING_ROW(TechCenters, removeTechFromProduction, &TechCenter::removeTechFromProduction, refused);
KIV_BUILDING_ROW(TechCenters, removeTechFromStore, &TechCenter::removeTechFromStore, refused);
KIV_BUILDING_ROW(TechCenters, speedUpTechProduction, &TechCenter::speedUpTechProduction, refused);
KIV_BUILDING_ROW(TechCenters, startTechUpgrade, &TechCenter::startTechUpgrade, refused);
KIV_BUILDING_ROW(TechCenters, upgradeTechInstantly, &TechCenter::upgradeTechInstantly, refused);

// The star port.
KIV_BUILDING_ROW(StarPorts, addUnitToProduction, &StarPort::addUnitToProduction, refused);
// Many names in this block repeat those of the technology centres, such as canFinishProduction,
// hasProduction and getTotalCapacity. They are bound to StarPort's own functions, and since the
// two sets share no class, a script gets the version that fits its object.
KIV_BUILDING_ROW(StarPorts, canAddUnitToProduction, &StarPort::canAddUnitToProduction, outside);
KIV_BUILDING_ROW(StarPorts, canFinishProduction, &StarPort::canFinishProduction, outside);
KIV_BUILDING_ROW(StarPorts, canFinishShipUpgrade, &StarPort::canFinishShipUpgrade, outside);
KIV_BUILDING_ROW(StarPorts, canShipBuild, &StarPort::canShipBuild, outside);
KIV_BUILDING_ROW(StarPorts, canShipUpgrade, &StarPort::canShipUpgrade, outside);
KIV_BUILDING_ROW(StarPorts, cancelShipUpgrade, &StarPort::cancelShipUpgrade, refused);
KIV_BUILDING_ROW(StarPorts, cancelUnitProduction, &StarPort::cancelUnitProduction, refused);
KIV_BUILDING_ROW(StarPorts, dev_setUnits, &StarPort::dev_setUnits, refused);
KIV_BUILDING_ROW(StarPorts, finishProduction, &StarPort::finishProduction, refused);
KIV_BUILDING_ROW(StarPorts, finishShipUpgrade, &StarPort::finishShipUpgrade, refused);
// The AnyShip rows ask about the port as a whole, whichever ship is being upgraded, and stand
// beside rows such as isShipUpgrading and getShipUpgradeRemainedTime.
KIV_BUILDING_ROW(StarPorts, getAnyShipUpgradePercent, &StarPort::getAnyShipUpgradePercent, outside);
KIV_BUILDING_ROW(StarPorts, getAnyShipUpgradeRemainedTime, &StarPort::getAnyShipUpgradeRemainedTime, outside);
KIV_BUILDING_ROW(StarPorts, getNumCrystalsForFinishProduction, &StarPort::getNumCrystalsForFinishProduction,
                 outside);
KIV_BUILDING_ROW(StarPorts, getNumCrystalsForFinishShipUpgrade, &StarPort::getNumCrystalsForFinishShipUpgrade,
                 outside);
KIV_BUILDING_ROW(StarPorts, getNumShips, &StarPort::getNumShips, outside);
KIV_BUILDING_ROW(StarPorts, getNumStoredUnitGroups, &StarPort::getNumStoredUnitGroups, outside);
KIV_BUILDING_ROW(StarPorts, getProductionCurrentUnitPercent, &StarPort::getProductionCurrentUnitPercent,
                 outside);
KIV_BUILDING_ROW(StarPorts, getProductionCurrentUnitRemainedTime,
                 &StarPort::getProductionCurrentUnitRemainedTime, outside);
KIV_BUILDING_ROW(StarPorts, getProductionCurrentUnitType, &StarPort::getProductionCurrentUnitType, outside);
KIV_BUILDING_ROW(StarPorts, getProductionNumUnitGroups, &StarPort::getProductionNumUnitGroups, outside);
KIV_BUILDING_ROW(StarPorts, getProductionRemainedTime, &StarPort::getProductionRemainedTime, outside);
// Registered with the native signature, unlike the technology centre's row of this name, so a
// change to the C++ return type or parameters reaches scripts directly.
KIV_BUILDING_ROW(StarPorts, getProductionRemainedTimeForCrystalsCost,
                 &StarPort::getProductionRemainedTimeForCrystalsCost, outside);
KIV_BUILDING_ROW(StarPorts, getProductionTotalTime, &StarPort::getProductionTotalTime, outside);
KIV_BUILDING_ROW(StarPorts, getProductionUnitCount, &StarPort::getProductionUnitCount, outside);
KIV_BUILDING_ROW(StarPorts, getProductionUnitType, &StarPort::getProductionUnitType, outside);
KIV_BUILDING_ROW(StarPorts, getRemainedMercenariesProcessTime, &StarPort::getRemainedMercenariesProcessTime,
                 outside);
KIV_BUILDING_ROW(StarPorts, getShipLevel, &StarPort::getShipLevel, outside);
KIV_BUILDING_ROW(StarPorts, getShipUpgradeRemainedTime, &StarPort::getShipUpgradeRemainedTime, outside);
KIV_BUILDING_ROW(StarPorts, getShipUpgradeTime, &StarPort::getShipUpgradeTime, outside);
KIV_BUILDING_ROW(StarPorts, getStartTime, &StarPort::getStartTime, outside);
KIV_BUILDING_ROW(StarPorts, getStoredUnitCount, &StarPort::getStoredUnitCount, outside);
KIV_BUILDING_ROW(StarPorts, getStoredUnitIndex, &StarPort::getStoredUnitIndex, outside);
KIV_BUILDING_ROW(StarPorts, getStoredUnitsSpaceSize, &StarPort::getStoredUnitsSpaceSize, outside);
KIV_BUILDING_ROW(StarPorts, getTotalCapacity, &StarPort::getTotalCapacity, outside);
KIV_BUILDING_ROW(StarPorts, getTotalFreeSpace, &StarPort::getTotalFreeSpace, outside);
KIV_BUILDING_ROW(StarPorts, getTotalMercenariesProcessTime, &StarPort::getTotalMercenariesProcessTime,
                 outside);
KIV_BUILDING_ROW(StarPorts, getUpgradingShipIndex, &StarPort::getUpgradingShipIndex, outside);
KIV_BUILDING_ROW(StarPorts, hasProduction, &StarPort::hasProduction, outside);
KIV_BUILDING_ROW(StarPorts, hasUnitInStore, &StarPort::hasUnitInStore, outside);
KIV_BUILDING_ROW(StarPorts, isAnyShipUpgrading, &StarPort::isAnyShipUpgrading, outside);
KIV_BUILDING_ROW(StarPorts, isProductionInProgress, &StarPort::isProductionInProgress, outside);
KIV_BUILDING_ROW(StarPorts, isShipUpgrading, &StarPort::isShipUpgrading, outside);
KIV_BUILDING_ROW(StarPorts, removeUnitFromProduction, &StarPort::removeUnitFromProduction, refused);
KIV_BUILDING_ROW(StarPorts, removeUnitFromStore, &StarPort::removeUnitFromStore, refused);
KIV_BUILDING_ROW(StarPorts, startShipUpgrade, &StarPort::startShipUpgrade, refused);

// The helicopter platform.
KIV_BUILDING_ROW(HelicopterPlatforms, getBoostLimitedTime, &HelicopterPlatform::getBoostLimitedTime, outside);
// Called on the class, while getBoostLimitedTime above is called on a platform object. The macro
// wants the class itself here, not the HelicopterPlatforms set.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(HelicopterPlatform, getBoostTotalTime,
                                 &HelicopterPlatform::getBoostTotalTime, outside);

// Unit research.
KIV_BUILDING_ROW(UnitResearch, canFinishUnitUpgrade, &BaseUnitResearch::canFinishUnitUpgrade, outside);
// The six classes of UnitResearch share one implementation in BaseUnitResearch. A new research
// building gets all of these rows by joining UnitResearch, but must be added to
// UnitResearchAndBase separately, because that set repeats the list.
KIV_BUILDING_ROW(UnitResearch, canUnitUpgrade, &BaseUnitResearch::canUnitUpgrade, outside);
KIV_BUILDING_ROW(UnitResearch, canUpgradeUnitInstantly, &BaseUnitResearch::canUpgradeUnitInstantly, outside);
KIV_BUILDING_ROW(UnitResearch, cancelUnitUpgrade, &BaseUnitResearch::cancelUnitUpgrade, refused);
KIV_BUILDING_ROW(UnitResearch, finishUnitUpgrade, &BaseUnitResearch::finishUnitUpgrade, refused);
KIV_BUILDING_ROW(UnitResearch, getNumCrystalsForFinishUnitUpgrade,
                 &BaseUnitResearch::getNumCrystalsForFinishUnitUpgrade, outside);
KIV_BUILDING_ROW(UnitResearch, getNumCrystalsForUpgradeUnitInstantly,
                 &BaseUnitResearch::getNumCrystalsForUpgradeUnitInstantly, outside);
KIV_BUILDING_ROW(UnitResearch, getUnitLevel, &BaseUnitResearch::getUnitLevel, outside);
KIV_BUILDING_ROW(UnitResearch, getUnitUpgradePercent, &BaseUnitResearch::getUnitUpgradePercent, outside);
KIV_BUILDING_ROW(UnitResearch, getUnitUpgradeRemainedTime, &BaseUnitResearch::getUnitUpgradeRemainedTime,
                 outside);
// The one row that also goes to BaseUnitResearch itself, so a script holding an object of that
// class can ask which unit is being upgraded. The other rows of this block are not registered for
// the base class, which is why the wider set is used only here.
KIV_BUILDING_ROW(UnitResearchAndBase, getUpgradingUnitType, &BaseUnitResearch::getUpgradingUnitType, outside);
KIV_BUILDING_ROW(UnitResearch, isUnitAvailable, &BaseUnitResearch::isUnitAvailable, outside);
KIV_BUILDING_ROW(UnitResearch, isUnitUpgrading, &BaseUnitResearch::isUnitUpgrading, outside);
// Starting, finishing and cancelling a unit upgrade are all refused in a battle, as is the instant
// upgrade below, so unit levels cannot be moved through these rows while an attack is running.
KIV_BUILDING_ROW(UnitResearch, startUnitUpgrade, &BaseUnitResearch::startUnitUpgrade, refused);
KIV_BUILDING_ROW(UnitResearch, upgradeUnitInstantly, &BaseUnitResearch::upgradeUnitInstantly, refused);

} // namespace
} // namespace gameAPI
