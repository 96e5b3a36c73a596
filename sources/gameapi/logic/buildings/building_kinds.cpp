// The kinds table (footprint, group and class of each kind), the factory over it, the kinds'
// names and numbers, and the configuration look-ups of the kinds.
#include "sources/gameapi/logic/buildings/building_kinds.h"

#include "native/core/seams.h"
#include "sources/gameapi/logic/buildings/level_table.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <array>
#include <algorithm>
#include <iterator>
#include <type_traits>

namespace gameAPI {

namespace {

// The kinds table stores the address of one instance of this template per class, so createByType
// can build an object from a type number without a switch. The assertion stops the build when a
// class leaves its destructor public. Classes declared with KIV_BUILDING_CLASS pass because theirs
// is protected, so outside code cannot delete a building and skip its end.
template <class Kind> Building* make(uint32_t uid, StarBase* starBase) {
    static_assert(!std::is_destructible_v<Kind>, "a building is freed through release only");
    return new Kind(uid, starBase);
}

// One kind's fixed properties. A kind without a class still needs its row, with size 0, kNoGroup
// and a null maker, because rows are found by position.
struct KindRow {
    Building::BuildingType type;
    int size;
    Building::BuildingGroup group;
    Building::Maker maker; // null: the kind has no class
};

using B = Building;
// One past the last real group, so it matches no group a caller compares with. getTableGroup gives
// the same value for a type out of range.
constexpr B::BuildingGroup kNoGroup = B::numBuildingGroups;

// Indexed directly by the building type, so a new kind's row goes at the place of its enum value
// and not simply at the end.
constexpr KindRow kKinds[] = {
    {B::btHeadquarters, 8, B::bgResource, &make<Headquarters>},
    {B::btDronPod, 2, B::bgNone, &make<DronPod>},
    {B::btTitanMine, 6, B::bgResource, &make<TitanMine>},
    {B::btEnergyGenerator, 6, B::bgResource, &make<EnergyGenerator>},
    {B::btAtomicCavalry, 4, B::bgNone, &make<AtomicCavalry>},
    {B::btTitanStorage, 6, B::bgResource, &make<TitanStorage>},
    {B::btEnergyStorage, 6, B::bgResource, &make<EnergyStorage>},
    {B::btShellSquadron, 4, B::bgNone, &make<ShellSquadron>},
    {B::btCommandCenter, 6, B::bgNone, &make<CommandCenter>},
    {B::btStarPort, 8, B::bgNone, &make<StarPort>},
    {B::btAcademy, 6, B::bgNone, &make<Academy>},
    {B::btMachineShop, 6, B::bgNone, &make<MachineShop>},
    {B::btHeavyVehicleFactory, 8, B::bgNone, &make<HeavyVehicleFactory>},
    {B::btScienceFacility, 0, kNoGroup, nullptr},
    {B::btExperimentalLab, 0, kNoGroup, nullptr},
    {B::btCorporateHQ, 6, B::bgNone, &make<CorporateHQ>},
    {B::btGattlingTower, 4, B::bgTower, &make<GattlingTower>},
    {B::btRocketLauncher, 4, B::bgTower, &make<RocketLauncher>},
    {B::btMultiRocket, 4, B::bgTower, &make<MultiRocket>},
    {B::btAntiAircraftTower, 4, B::bgTower, &make<AntiAircraftTower>},
    {B::btTeslaTower, 4, B::bgTower, &make<TeslaTower>},
    {B::btPlasmaTower, 2, B::bgTower, &make<PlasmaTower>},
    {B::btWall, 2, B::bgWall, &make<Wall>},
    {B::btTechForceZeta, 4, B::bgNone, &make<TechForceZeta>},
    {B::btTitanMine_am, 6, B::bgResource, &make<TitanMine_am>},
    {B::btEnergyGenerator_am, 6, B::bgResource, &make<EnergyGenerator_am>},
    {B::btGattlingTower_am, 4, B::bgTower, &make<GattlingTower_am>},
    {B::btRocketLauncher_am, 4, B::bgTower, &make<RocketLauncher_am>},
    {B::btMultiRocket_am, 4, B::bgTower, &make<MultiRocket_am>},
    {B::btAntiAircraftTower_am, 4, B::bgTower, &make<AntiAircraftTower_am>},
    {B::btTeslaTower_am, 4, B::bgTower, &make<TeslaTower_am>},
    {B::btPlasmaTower_am, 2, B::bgTower, &make<PlasmaTower_am>},
    {B::btAmplifyingTower, 2, B::bgTotem, &make<AmplifyingTower>},
    {B::btHelicopterPlatform, 4, B::bgPlatform, &make<HelicopterPlatform>},
    {B::btTechCenter, 6, B::bgNone, &make<TechCenter>},
    {B::btHeroPad, 4, B::bgNone, &make<HeroPad>},
    {B::btSpaceShuttle, 0, kNoGroup, nullptr},
    {B::btGenerator_TT_am, 6, B::bgResource, &make<SpaceAntimatterTitanGenerator>},
    {B::btAntimatterStorage, 6, B::bgResource, &make<AntimatterStorage>},
    {B::btSpaceAcademy, 6, B::bgNone, &make<SpaceAcademy>},
    {B::btSpaceAntiAircraftTower, 4, B::bgTower, &make<SpaceAntiAircraftTower>},
    {B::btSpaceCommandCenter, 6, B::bgNone, &make<SpaceCommandCenter>},
    {B::btSpaceDronPod, 2, B::bgNone, &make<SpaceDronPod>},
    {B::btSpaceGattlingTower, 4, B::bgTower, &make<SpaceGattlingTower>},
    {B::btSpaceHeadquarters, 8, B::bgResource, &make<SpaceHeadquarters>},
    {B::btSpaceHeavyVehicleFactory, 8, B::bgNone, &make<SpaceHeavyVehicleFactory>},
    {B::btSpaceMachineShop, 6, B::bgNone, &make<SpaceMachineShop>},
    {B::btSpaceMultiRocket, 4, B::bgTower, &make<SpaceMultiRocket>},
    {B::btSpacePlasmaTower, 2, B::bgTower, &make<SpacePlasmaTower>},
    {B::btSpaceRocketLauncher, 4, B::bgTower, &make<SpaceRocketLauncher>},
    {B::btSpaceTechCenter, 6, B::bgNone, &make<SpaceTechCenter>},
    {B::btSpaceTeslaTower, 4, B::bgTower, &make<SpaceTeslaTower>},
    {B::btSpaceWall, 2, B::bgWall, &make<SpaceWall>},
    {B::btSpaceHeroPad, 4, B::bgNone, &make<SpaceHeroPad>},
    {B::btGenerator_TE_am, 6, B::bgResource, &make<SpaceAntimatterEnergyGenerator>},
    {B::btSpacePlatform, 10, B::bgTile, &make<SpacePlatform>},
    {B::btSpaceAmplifyingTower, 2, B::bgTotem, &make<SpaceAmplifyingTower>},
};

// Compares each row's type with its index at compile time. Two swapped rows would otherwise give
// both kinds the other's size, group and class without any error at run time.
constexpr bool rowsInKindOrder() {
    for (int i = 0; i < int(std::size(kKinds)); ++i)
        if (kKinds[i].type != i) return false;
    return true;
}
// Together with the order check below, this makes any type that validType accepts a correct index
// into the table.
static_assert(std::size(kKinds) == B::numBuildingTypes, "one row per building kind");
static_assert(rowsInKindOrder(), "rows in kind order");

// Replacement makers by type. A null entry means that the maker from kKinds is used.
seams::Slot<std::array<Building::Maker, B::numBuildingTypes>>
    gReplacedMakers({"gameAPI::Building::registerMaker", seams::kNone, seams::kStart,
                     "a test double: the kinds' table makes each kind"});

// Both the table and the replaced makers are indexed without a check of their own, so this has to
// come first. Negative types are refused as well as those from numBuildingTypes up.
bool validType(int type) {
    return type >= 0 && type < B::numBuildingTypes;
}

plist::Elem configOf(const char* name) {
    return config::get(config::getIndexByName(name));
}

// A negative index is caught before the cast, which would turn -1 into 4294967295.
plist::Elem at(plist::Elem array, int index) {
    return index >= 0 ? array.getElementAt(uint32_t(index)) : plist::Elem();
}

// Config entry index n, held to the last entry.
plist::Elem heldAt(plist::Elem array, int64_t index) {
    // The empty array has to leave first: count is unsigned, so count - 1 would wrap to 4294967295
    // instead of naming a last entry. With 5 entries, index 7 gives entry 4 and index -1 gives
    // entry 0.
    const uint32_t count = array.getNumElems();
    if (count == 0) return plist::Elem();
    return array.getElementAt(uint32_t(std::clamp<int64_t>(index, 0, count - 1)));
}

int secondsOf(plist::Elem time) {
    return game_tools::parseConfigTimeStr(time.isValid() ? time.getString("") : "");
}

} // namespace

// A replaced maker counts too, so a kind with a null maker in the table answers true while a
// replacement is registered. getSizeByType looks at the table alone.
bool Building::hasClass(int type) {
    return validType(type) && (gReplacedMakers[type] || kKinds[type].maker);
}

// A type out of range is reported and changes nothing.
void Building::registerMaker(int type, Maker maker) {
    if (KIV_REPORT(validType(type))) gReplacedMakers[type] = maker;
}

Building* Building::createByType(int type, uint32_t uid, StarBase* starBase) {
    // Only types that are too large stop here. A negative one passes, gets a null maker from the
    // validType test below and is reported there.
    if (!KIV_REPORT(type < numBuildingTypes)) return nullptr;
    Maker maker =
        validType(type) ? (gReplacedMakers[type] ? gReplacedMakers[type] : kKinds[type].maker) : nullptr;
    if (!KIV_REPORT_MSG(maker, "!\"Unknown building type!\"")) return nullptr;
    Building* building = maker(uid, starBase);
    // Registration comes before the script handle, so a building the base refuses is never
    // attached to scripts. With a null star base the object is made and attached but registered
    // nowhere.
    if (building && starBase && !starBase->addBuilding(building)) {
        KIV_LOG_ERROR("gameAPI::Building::createByType: uid %u of type %d is not registered\n",
                      building->getUID(), type);
        // The uid is logged above while the building is still held; after this call the pointer
        // must not be used.
        destroy(building);
        return nullptr;
    }
    // Scripts reach the building through a checked handle until it is deleted.
    if (building) luaKiv::attachObject(building);
    return building;
}

const char* Building::getTypeName(int type) {
    // A negative type gives an empty name without a report, while one that is too large is
    // reported first.
    if (!KIV_REPORT(type < numBuildingTypes) || type < 0) return "";
    return builds::buildingTypeName(type);
}

// An unknown name gives numBuildingTypes, which validType refuses, so the result can be passed on
// to hasClass and will answer false there.
int Building::getTypeByName(const char* name) {
    BuildingType type;
    if (builds::buildingTypeByName(name, &type)) return type;
    KIV_LOG_ERROR("Can't fins building typename = '%s'\n", name ? name : "");
    KIV_REPORT_MSG(false, "!\"Unknown building type name!\"");
    return numBuildingTypes;
}

// Uses the same "no kind" value as getTypeByName, but an unknown wire number is neither logged nor
// reported here.
int Building::typeFromProto(int wireType) {
    BuildingType type;
    return builds::buildingTypeFromWire(wireType, &type) ? int(type) : int(numBuildingTypes);
}

int Building::typeToProto(int type) {
    // The report does not end the call; the number is still handed to the conversion.
    KIV_REPORT_MSG(type < numBuildingTypes, "buildingType < numBuildingTypes");
    return builds::buildingTypeToWire(type);
}

// A kind without a class is reported and gives 0, just like a type out of range.
int Building::getSizeByType(int type) {
    if (!KIV_REPORT_MSG(validType(type) && kKinds[type].maker, "false")) return 0;
    return kKinds[type].size;
}

int Building::getTableGroup(int type) {
    return validType(type) ? kKinds[type].group : int(numBuildingGroups);
}

int Building::getGroupByName(const char* name) {
    return builds::buildingGroupByName(name);
}

const char* Building::getGroupName(int group) {
    return builds::buildingGroupName(group);
}

// The kinds that take their maximum count from the shared "space_sb_towers" list. This is not the
// same set as the bgTower group: btSpaceAmplifyingTower is listed here, yet its table group is
// bgTotem, so getInfo_healthWithBonuses does not scale its health.
bool Building::isSpaceTower(int type) {
    switch (type) {
    case btSpaceGattlingTower:
    case btSpaceRocketLauncher:
    case btSpaceMultiRocket:
    case btSpaceAntiAircraftTower:
    case btSpaceTeslaTower:
    case btSpacePlasmaTower:
    case btSpaceAmplifyingTower:
        return true;
    default:
        return false;
    }
}

namespace {

// The kind's "buildings" entry at level; a missing one is reported.
const level_table::Level* levelEntry(int type, int level) {
    // A level without a record and a record whose config entry is invalid both become null, so
    // callers need one test before they return their default.
    const level_table::Level* entry = level_table::level(type, level);
    const bool valid = entry && entry->entry.isValid();
    KIV_REPORT_MSG(valid, "attr.isValid()");
    return valid ? entry : nullptr;
}

// The space platform's entry for the next platform.
plist::Elem tileInfo() {
    // The index is the number of platforms already built, so the entry changes as platforms are
    // added. Past the end of the list the last entry keeps applying: with 3 entries and 5
    // platforms built, entry 2 is used.
    return heldAt(configOf("space_star_base").getElement("tile_build_info"), SpacePlatform::getBuiltCount());
}

} // namespace

plist::Elem Building::getLevelInfo(int type, int level) {
    if (type == btSpacePlatform) {
        // A level other than 0 is reported but otherwise ignored, since the platform's entry
        // depends on the built count.
        KIV_REPORT_MSG(level == 0, "!\"You should not use level for space platform\"");
        return tileInfo();
    }
    const level_table::Level* entry = levelEntry(type, level);
    return entry ? entry->entry : plist::Elem();
}

// The space platform has no health in the configuration, so asking for it is reported and gives 1.
// A missing level gives 0.
int Building::getInfo_health(int type, int level) {
    if (!KIV_REPORT_MSG(type != btSpacePlatform, "!\"You should not request health for space platform!\""))
        return 1;
    const level_table::Level* entry = levelEntry(type, level);
    return entry ? entry->health : 0;
}

int Building::getInfo_healthWithBonuses(int type, int level) {
    const int health = getInfo_health(type, level);
    if (getTableGroup(type) != bgTower) return health;
    // The coefficient comes from the profile's current star base, whichever base the caller has in
    // mind; without one it is 1.
    StarBase* starBase = profile::getStarBase();
    const float coef = starBase ? starBase->getCorporationInfo()->getBuildingsDefenseCoef() : 1.0f;
    // The lower bound of 1 means the coefficient can raise a tower's health but not reduce it:
    // 1000 with 1.25 gives 1250, and with 0.8 stays 1000.
    return truncatedIntOr(double(float(health) * std::max(coef, 1.0f)), health);
}

int Building::getInfo_hqMinLevel(int type, int level) {
    if (type == btSpacePlatform) return 1;
    const level_table::Level* entry = levelEntry(type, level);
    return entry ? entry->hqLevel : 0;
}

int Building::getInfo_upgradeCost(int type, int level) {
    // Level 0 is passed whatever the caller asked for, which keeps getLevelInfo from reporting.
    // The price is that of the next platform, so it can differ after each one built.
    if (type == btSpacePlatform) return configInt(getLevelInfo(type, 0).getElement("resource_count"), 0);
    const level_table::Level* entry = levelEntry(type, level);
    return entry ? entry->cost : 0;
}

int Building::getInfo_upgradeCostResource(int type, int level) {
    if (type == btSpacePlatform) {
        const plist::Elem name = getLevelInfo(type, 0).getElement("resource_type");
        return resources::getResourceTypeByName(name.isValid() ? name.getString("") : "");
    }
    const level_table::Level* entry = levelEntry(type, level);
    // levelEntry has already reported the missing level; the empty name makes the result whatever
    // the name look-up answers for it.
    if (!entry) return resources::getResourceTypeByName("");
    // A name that is missing or unknown is reported as the name look-up does.
    if (entry->costResource >= resources::numResourceTypes)
        return resources::getResourceTypeByName(entry->costName);
    return entry->costResource;
}

int Building::getInfo_buildTime(int type, int level) {
    if (type == btSpacePlatform) return secondsOf(getLevelInfo(type, 0).getElement("build_duration"));
    const level_table::Level* entry = levelEntry(type, level);
    return entry ? entry->buildTime : 0;
}

bool Building::getInfo_needAntimatterForBuild(int type, int level) {
    return getInfo_upgradeCostResource(type, level) == resources::rtAntimatter;
}

// Meant to be called after getInfo_needAntimatterForBuild: a step paid in another resource is
// reported and gives -1, not its cost.
int Building::getInfo_getNumAntimatterForBuild(int type, int level) {
    const bool isAm = getInfo_needAntimatterForBuild(type, level);
    if (!KIV_REPORT(isAm)) return -1;
    return getInfo_upgradeCost(type, level);
}

bool Building::getInfo_needCrystalsForBuild(int type) {
    return level_table::kind(type).crystalBought;
}

// A negative index, or one without a "crystal_cost", is reported and gives -1. Callers must treat
// that as "no price", the meaning Price::amount also gives it, and not as a number of crystals.
int Building::getInfo_getNumCrystalsForBuildNew(int type, int index) {
    const plist::Elem attr = at(level_table::kind(type).crystals, index).getElement("crystal_cost");
    if (!KIV_REPORT(attr.isValid())) return -1;
    return configInt(attr, -1);
}

int Building::getInfo_getNumCrystalsForBuildNewWithDiscount(int type, int index) {
    const plist::Elem attr = at(level_table::kind(type).crystals, index).getElement("crystal_discount_cost");
    // A missing discount is normal and not reported; the full price applies, so an entry that
    // costs 100 and has no discount gives 100. Only when that is missing too does the report come,
    // with -1.
    return attr.isValid() ? configInt(attr, -1) : getInfo_getNumCrystalsForBuildNew(type, index);
}

// The presence of the kind's limited-time entry decides, not its contents. An entry without
// "active_time" still makes the kind limited, and getInfo_getBuildingLimitedTime then reports it
// and gives 0.
bool Building::getInfo_isLimitedTime(int type) {
    return level_table::kind(type).limitedTime.isValid();
}

int Building::getInfo_getBuildingLimitedTime(int type) {
    const plist::Elem attr = level_table::kind(type).limitedTime.getElement("active_time");
    if (!KIV_REPORT(attr.isValid())) return 0;
    return secondsOf(attr);
}

int Building::getInfo_maxCount(int type, int hqLevel) {
    plist::Elem attr;
    if (type == btSpacePlatform) {
        if (!KIV_REPORT_MSG(hqLevel > 0, "headquartersLevel > 0")) return 0;
        // This list starts at headquarters level 1, hence the minus one, and is held to its last
        // entry: level 1 reads entry 0, and level 7 with 5 entries reads entry 4. The two branches
        // below index by the level itself and do not hold it, so a level past their end is
        // reported and gives 0.
        attr = heldAt(configOf("space_star_base").getElement("tile_build_limit"), int64_t(hqLevel) - 1);
    } else if (isSpaceTower(type)) {
        // Every space tower kind reads the same number here, the one getInfo_spaceTowersMaxCount
        // returns.
        attr = at(configOf("building_limits").getElement("space_sb_towers"), hqLevel);
    } else {
        attr = at(level_table::kind(type).limits, hqLevel);
    }
    KIV_REPORT(attr.isValid());
    return configInt(attr, 0);
}

int Building::getInfo_spaceTowersMaxCount(int spaceHqLevel) {
    const plist::Elem attr = at(configOf("building_limits").getElement("space_sb_towers"), spaceHqLevel);
    KIV_REPORT(attr.isValid());
    return configInt(attr, 0);
}

// The platform's maximum is fixed at 1 because its entries are chosen by built count and not by
// level.
int Building::knownMaxLevel(int type) {
    return type == btSpacePlatform ? 1 : level_table::kind(type).maxLevel;
}

int Building::getInfo_maxLevel(int type) {
    const int maxLevel = knownMaxLevel(type);
    // Level 0 is a valid maximum; only a negative one means the configuration has no levels.
    if (!KIV_REPORT_MSG(maxLevel >= 0, "attr.isValid() && attr.getNumElems() > 0")) return -1;
    return maxLevel;
}

int Building::getInfo_maxLevelForUI(int type) {
    const int maxLevel = getInfo_maxLevel(type);
    const plist::Elem limit = level_table::kind(type).levelLimit;
    if (!limit.isValid()) return maxLevel;
    const int levelLimit = configInt(limit, maxLevel);
    // The limit may lower the level shown but not raise it. With a maximum of 12, a limit of 10
    // gives 10, while a limit of 15 is reported and gives 12.
    if (!KIV_REPORT(levelLimit <= maxLevel)) return maxLevel;
    return levelLimit;
}

} // namespace gameAPI
