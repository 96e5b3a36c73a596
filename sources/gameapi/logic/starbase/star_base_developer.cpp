// The developer's operations on a base in modeDeveloper: objects, amounts, the epic state and the
// test attack groups, each changed here and then reported as a developer action.
#include "native/core/assert.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

using protocol::Param;

bool devAction(int action, std::initializer_list<Param> params) {
    return protocol::starBaseDeveloperAction(action, params);
}

int serverX(const math::Vec2& cell) {
    return StarBase::toServerCell(cell.x);
}
int serverY(const math::Vec2& cell) {
    return StarBase::toServerCell(cell.y);
}

bool inRange(int value, int count) {
    return value >= 0 && value < count;
}

} // namespace

// Server cells lie 2 below the local ones: 7.9 is truncated to 7 and goes out as 5, and
// cellFromServer in the editor's code adds the 2 back. The clamp keeps the cast and the
// subtraction inside int. NaN and infinity are treated like coordinate 0, hence -2.
int StarBase::toServerCell(float coordinate) {
    if (!std::isfinite(coordinate)) return -2;
    return int(std::clamp(std::trunc(coordinate), -1.0e9f, 1.0e9f)) - 2;
}

// The object is made first, because its UID goes into the action and a refused creation must send
// nothing. The decoration and garbage versions keep the same order.
Building* StarBase::dev_buildingCreate(int buildingType, const math::Vec2& cell) {
    if (!KIV_REPORT(isDeveloper())) return nullptr;
    if (!inRange(buildingType, Building::numBuildingTypes)) return nullptr;
    Building* building = Building::createNew(Building::BuildingType(buildingType), this, cell, false);
    if (!building) return nullptr; // refused, or gone with its map object
    const int uid = int(building->getUID());
    // A space platform is reported as a tile, without a type field. dev_buildingRemove makes the
    // same split, so the two have to change together.
    if (buildingType == Building::btSpacePlatform)
        devAction(protocol::sbdaBuildTile, {{"objUID", uid}, {"x", serverX(cell)}, {"y", serverY(cell)}});
    else
        devAction(protocol::sbdaAddBuilding, {{"objUID", uid},
                                              {"type", Building::typeToProto(buildingType)},
                                              {"x", serverX(cell)},
                                              {"y", serverY(cell)}});
    return building;
}

bool StarBase::dev_buildingRemove(Building* building) {
    if (!KIV_REPORT_MSG(isDeveloper() && building, "isDeveloper() && building")) return false;
    const int type = building->getBuildingType();
    if (!KIV_REPORT_MSG(type != Building::btHeadquarters, "!\"Nobody can create or remove headquaters!\""))
        return false;
    // The action comes before destroy() because the UID is read from the building. The removals of
    // decorations and garbage depend on the same order.
    devAction(type == Building::btSpacePlatform ? protocol::sbdaRemoveTile : protocol::sbdaRemoveBuilding,
              {{"objUID", int(building->getUID())}});
    Building::destroy(building);
    return true;
}

Decoration* StarBase::dev_decorationCreate(int decorationType, const math::Vec2& cell) {
    if (!KIV_REPORT(isDeveloper())) return nullptr;
    if (getDecorationsCount() >= kMaxDecorations || !inRange(decorationType, Decoration::numDecorationTypes))
        return nullptr;
    Decoration* decoration = Decoration::buy(decorationType, this, cell);
    if (!decoration) return nullptr;
    // Decoration types count from 1 in the action, so local type 0 is sent as 1. Buildings go
    // through typeToProto instead.
    devAction(protocol::sbdaAddDecoration, {{"objUID", int(decoration->getUID())},
                                            {"decoration_type", decorationType + 1},
                                            {"x", serverX(cell)},
                                            {"y", serverY(cell)}});
    return decoration;
}

bool StarBase::dev_decorationRemove(Decoration* decoration) {
    if (!KIV_REPORT_MSG(isDeveloper() && decoration, "isDeveloper() && decoration")) return false;
    devAction(protocol::sbdaRemoveDecoration, {{"objUID", int(decoration->getUID())}});
    Decoration::destroy(decoration);
    return true;
}

Garbage* StarBase::dev_garbageCreate(int garbageType, const math::Vec2& cell) {
    if (!KIV_REPORT(isDeveloper())) return nullptr;
    if (getGarbageCount() >= kMaxGarbages) return nullptr;
    Garbage* garbage = Garbage::createNew(garbageType, this, cell);
    if (!garbage) return nullptr;
    // The crystal count is read back from the new object, so the action carries the amount this
    // garbage holds. The type is shifted by 1 as for decorations.
    devAction(protocol::sbdaAddGarbage, {{"objUID", int(garbage->getUID())},
                                         {"garbage_type", garbageType + 1},
                                         {"x", serverX(cell)},
                                         {"y", serverY(cell)},
                                         {"player_see", false},
                                         {"crystals_count", garbage->getCrystalsCount()}});
    return garbage;
}

bool StarBase::dev_garbageRemove(Garbage* garbage) {
    if (!KIV_REPORT_MSG(isDeveloper() && garbage, "isDeveloper() && garbage")) return false;
    devAction(protocol::sbdaRemoveGarbage, {{"objUID", int(garbage->getUID())}});
    Garbage::destroy(garbage);
    return true;
}

// Reaches the wanted amount through storeResource or takeResource instead of writing it. From 300,
// a count of 500 stores 200 and a count of 100 takes 200. The return value is the result of that
// call; if the amount is already right, neither is called and it is false.
bool StarBase::dev_setResource(int resourceType, int count) {
    if (!KIV_REPORT(isDeveloper())) return false;
    if (!KIV_REPORT_MSG(inRange(resourceType, resources::numResourceTypes),
                        "resourceType < numResourceTypes"))
        return false;
    if (count < 0) return false;
    const int difference = count - getResource(resourceType);
    bool result = false;
    if (difference > 0)
        result = storeResource(resourceType, difference);
    else if (difference < 0)
        result = takeResource(resourceType, -difference);
    // Sent whatever the result above was, and with the wanted total, not the difference.
    devAction(protocol::sbdaSetResource,
              {{"resource_type", resources::typeToProto(resourceType)}, {"count", count}});
    return result;
}

bool StarBase::dev_setCrystals(int count) {
    // A wrong mode is reported, a negative count is refused without a report. The value is then
    // set directly, without the store and take steps of dev_setResource.
    if (!KIV_REPORT(isDeveloper()) || count < 0) return false;
    mPlayerInfo.setCrystals(count);
    devAction(protocol::sbdaSetCrystals, {{"count", count}});
    return true;
}

bool StarBase::dev_setAntimatter(int count) {
    if (!KIV_REPORT(isDeveloper()) || count < 0) return false;
    mPlayerInfo.setAntimatter(count);
    devAction(protocol::sbdaSetAntimatter, {{"count", count}});
    return true;
}

bool StarBase::dev_dropEpicState() {
    if (!KIV_REPORT(isDeveloper())) return false;
    // The base has to be epic with an attack total above 0. Both fields are just read here: the
    // method sends the action and leaves them as they are.
    if (!mIsEpicBase || mTotalEpicAttack <= 0) return false;
    devAction(protocol::sbdaDropEpicState, {});
    return true;
}

bool StarBase::dev_saveChanges() {
    if (!KIV_REPORT(isDeveloper())) return false;
    return protocol::sendActions(false);
}

// Returns the new group's index in the list, not its id. The other dev_conf methods take the
// index, while the actions carry the id. Adding a group sends nothing; its id first goes out with
// a setup or remove action.
int StarBase::dev_confAttackAddGroup() {
    if (!KIV_REPORT(isDeveloper())) return -1;
    if (!KIV_REPORT(mDevAttackGroups.canAdd())) return -1;
    // Starting at 0 gives the first group the id 1. With ids 1 and 4 in the list the next is 5, so
    // the gap at 2 and 3 is not filled.
    int largest = 0;
    for (const DevAttackGroup& group : mDevAttackGroups)
        if (group.groupId > largest) largest = group.groupId;
    // One above the largest id; past INT32_MAX the lowest positive id no group has.
    int groupId = 1;
    // This test keeps largest + 1 from overflowing a signed int. The search in the other branch
    // ends because the list cannot hold as many groups as there are positive ids.
    if (largest < INT32_MAX)
        groupId = largest + 1;
    else
        while (findDevAttackGroup(groupId))
            ++groupId;
    // The whole entry is overwritten with a default group before the id is set, so its tables do
    // not depend on what add() hands out.
    DevAttackGroup* group = mDevAttackGroups.add();
    *group = DevAttackGroup{};
    group->groupId = groupId;
    return int(mDevAttackGroups.size()) - 1;
}

bool StarBase::dev_confAttackRemoveGroup(int index) {
    if (!KIV_REPORT(isDeveloper())) return false;
    const DevAttackGroup* group = getDevAttackGroup(index);
    if (!group) return false;
    // Copied before the removal, since group points into the list and may show another entry
    // afterwards. Indexes handed out earlier may shift as well, but ids do not.
    const int groupId = group->groupId;
    mDevAttackGroups.remove(uint32_t(index), true);
    devAction(protocol::sbdaRemoveDebugUnitsGroupForAttack, {{"group_id", groupId}});
    return true;
}

bool StarBase::dev_confUnitsSetup(int index, int unitType, int count, int level) {
    if (!KIV_REPORT(isDeveloper())) return false;
    // The index is checked as an int before the cast, which would turn -1 into 4294967295.
    DevAttackGroup* group =
        inRange(index, getDevAttackGroupsCount()) ? &mDevAttackGroups[uint32_t(index)] : nullptr;
    // The type is checked before it is used to look up the highest level and, further down, to
    // index the tables. Levels run from 1 to that maximum. A refusal leaves the group as it was
    // and sends nothing.
    if (!group || !inRange(unitType, kNumUnitTypes) || level <= 0 ||
        level > units::getInfo_unitMaxLevel(unitType))
        return false;
    // A group keeps one count and one level per type, so a later call replaces the earlier one: 5
    // units at level 2 and then 3 at level 4 leave 3 at level 4.
    group->unitCount[unitType] = count;
    group->unitLevel[unitType] = level;
    devAction(protocol::sbdaSetDebugUnitsCountForAttack, {{"group_id", group->groupId},
                                                          {"unit_type", units::typeToProto(unitType)},
                                                          {"unit_level", level},
                                                          {"count", count}});
    return true;
}

bool StarBase::dev_confTechsSetup(int index, int techType, int count, int level) {
    if (!KIV_REPORT(isDeveloper())) return false;
    DevAttackGroup* group =
        inRange(index, getDevAttackGroupsCount()) ? &mDevAttackGroups[uint32_t(index)] : nullptr;
    if (!group || !inRange(techType, kNumTechTypes) || level <= 0 ||
        level > techs::getInfo_techMaxLevel(techType))
        return false;
    group->techCount[techType] = count;
    group->techLevel[techType] = level;
    // The action names the group by its id, which stays valid when a removal moves the indexes.
    devAction(protocol::sbdaSetDebugTechnologiesCountForAttack,
              {{"group_id", group->groupId},
               {"technology_type", techs::typeToProto(techType)},
               {"technology_level", level},
               {"count", count}});
    return true;
}

bool StarBase::dev_confHeroesSetup(int index, int heroType, int count, int level, int grade) {
    if (!KIV_REPORT(isDeveloper())) return false;
    DevAttackGroup* group =
        inRange(index, getDevAttackGroupsCount()) ? &mDevAttackGroups[uint32_t(index)] : nullptr;
    // The highest level depends on the grade, so a level accepted with one grade can be refused
    // with another.
    if (!group || !inRange(heroType, kNumHeroTypes) || level <= 0 ||
        level > Hero::getInfo_maxLevel(heroType, grade))
        return false;
    group->heroCount[heroType] = count;
    group->heroLevel[heroType] = level;
    group->heroGrade[heroType] = grade;
    devAction(protocol::sbdaSetDebugHeroesCountForAttack, {{"group_id", group->groupId},
                                                           {"hero_type", Hero::typeToProto(heroType)},
                                                           {"level", level},
                                                           {"grade", grade},
                                                           {"count", count}});
    return true;
}

namespace {

// One entry of a group's table; -1 for an index or type outside the lists.
template <int N>
int entryOf(const StarBase& base, int index, int type, const int (StarBase::DevAttackGroup::*table)[N]) {
    // N is deduced from the table passed in, so the range check fits the length of that table. The
    // pointer to member selects the table, which lets the seven getters below share both checks.
    const StarBase::DevAttackGroup* group = base.getDevAttackGroup(index);
    return group && inRange(type, N) ? (group->*table)[type] : -1;
}

} // namespace

// clang-format off
int StarBase::dev_confUnitsGetCount(int i, int type) const { return entryOf(*this, i, type, &DevAttackGroup::unitCount); }
// None of these getters tests the mode; they read back what the setup methods stored in the group.
int StarBase::dev_confUnitsGetLevel(int i, int type) const { return entryOf(*this, i, type, &DevAttackGroup::unitLevel); }
int StarBase::dev_confTechsGetCount(int i, int type) const { return entryOf(*this, i, type, &DevAttackGroup::techCount); }
int StarBase::dev_confTechsGetLevel(int i, int type) const { return entryOf(*this, i, type, &DevAttackGroup::techLevel); }
int StarBase::dev_confHeroesGetCount(int i, int type) const { return entryOf(*this, i, type, &DevAttackGroup::heroCount); }
int StarBase::dev_confHeroesGetLevel(int i, int type) const { return entryOf(*this, i, type, &DevAttackGroup::heroLevel); }
int StarBase::dev_confHeroesGetGrade(int i, int type) const { return entryOf(*this, i, type, &DevAttackGroup::heroGrade); }
// clang-format on

} // namespace gameAPI
