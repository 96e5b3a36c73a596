// The attack state's armies, technologies, star ports and the units spawned in the battle.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <utility>

namespace gameAPI {

namespace {

// Gives a pointer into the vector itself, so callers can change the group in place. Adding a group
// may move the elements, so a pointer taken before a push_back must not be used after it. A bad
// index is reported and gives nullptr, which callers have to test.
template <class Group> Group* groupAt(std::vector<Group>& groups, int group) {
    if (!KIV_REPORT_MSG(group >= 0 && size_t(group) < groups.size(), "(uint)group < groups.size()"))
        return nullptr;
    return &groups[size_t(group)];
}

// Finds the first match only. When the same type was added twice, say at different levels, the
// later groups are reached by index alone. No match is an ordinary answer, -1, and reports
// nothing.
template <class Group> int indexOfType(const std::vector<Group>& groups, int type) {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].type == type) return int(i);
    return -1;
}

// Sets aside space for eight groups before the first one goes in, so a short list grows without
// reallocating. A list that already has groups is left alone.
template <class Group> void reserveFirst(std::vector<Group>& groups) {
    if (groups.empty()) groups.reserve(8);
}

} // namespace

// The report macro yields the tested condition, so this both reports a bad type and tells the
// caller to stop. It has to pass before mArmies or mArmyFill is indexed.
bool AttackInfo::checkArmy(int armyType) const {
    return KIV_REPORT_MSG(armyType >= 0 && armyType < numArmyTypes,
                          "armyType >= 0 && armyType < (sizeof(mArmies)/sizeof(mArmies[0]))");
}

bool AttackInfo::checkTechArmy(int armyType) const {
    return KIV_REPORT_MSG(armyType >= 0 && armyType < numArmyTypes,
                          "armyType >= 0 && armyType < (sizeof(mTechs)/sizeof(mTechs[0]))");
}

// Appends a new group, never merging with one of the same type. True also covers a group that was
// cut or passed over because the army is full; false means the arguments were rejected.
bool AttackInfo::addUnitGroup(int armyType, int unitType, int level, int count, int starPortIndex) {
    if (!checkArmy(armyType)) return false;
    std::vector<UnitGroup>* target = &mArmies[armyType];
    ArmyFill* fill = &mArmyFill[armyType];
    // The port index counts for atOwn only; other armies ignore it. A port's groups wait in their
    // own list with their own fill and reach mArmies[atOwn] when selectStartPort copies them.
    if (starPortIndex != -1 && armyType == atOwn) {
        if (!KIV_REPORT_MSG(starPortIndex >= 0 && starPortIndex < kMaxStarPorts,
                            "starPortIndex >= 0 && starPortIndex < "
                            "(sizeof(mArmiesByStarport)/sizeof(mArmiesByStarport[0]))"))
            return false;
        target = &mArmiesByStarport[starPortIndex];
        fill = &mPortArmyFill[starPortIndex];
    }
    // Tested before the type, level and count, so once the army is full even a malformed group is
    // passed over with true. It also guarantees that room below is at least 1.
    if (fill->units >= kMaxArmyUnits) {
        tellArmyFull(armyType, fill);
        return true;
    }
    reserveFirst(*target);
    // The order of the conditions matters: the type's range is proven before getInfo_unitMaxLevel
    // is asked about it.
    if (!KIV_REPORT_MSG(unitType >= 0 && unitType < units::numUnitTypes && count > 0 && level >= 0 &&
                            level <= units::getInfo_unitMaxLevel(unitType),
                        "unitType < numUnitTypes && count > 0 && level >= 0 && level <= "
                        "getInfo_unitMaxLevel(unitType)"))
        return false;
    // With 3 places left, a group of 5 is stored as 3 and the fill reaches the limit; the next
    // group is then passed over whole.
    const int room = kMaxArmyUnits - fill->units;
    if (count > room) {
        tellArmyFull(armyType, fill);
        count = room;
    }
    // The fill must grow by exactly the count that is stored, since later room checks read the
    // fill and do not add up the groups.
    fill->units += count;
    target->push_back({unitType, level, count, 0, 0, 0});
    return true;
}

// Setting the flag and reading its old value in one step gives one warning per fill, however many
// groups follow. Each star port has a fill, and so a warning, of its own.
void AttackInfo::tellArmyFull(int armyType, ArmyFill* fill) {
    if (!std::exchange(fill->told, true))
        KIV_LOG_WARNING("Army %d holds %d units at most: groups beyond are cut or passed over\n", armyType,
                        kMaxArmyUnits);
}

// For atOwn this reads the fill of the army in use, not those of the separate star ports. An
// invalid army type is reported and counts as not full.
bool AttackInfo::isArmyFull(int armyType) const {
    return checkArmy(armyType) && mArmyFill[armyType].units >= kMaxArmyUnits;
}

bool AttackInfo::addUnitGroupTutorial(int armyType, int unitType, int level, int count) {
    KIV_REPORT(mStarBase->getTutorial()->isActive());
    return addUnitGroup(armyType, unitType, level, count, -1);
}

// The fill is reset together with the groups; otherwise the emptied army would still count its old
// units and refuse new ones. The reset also lets the full-army warning appear again.
void AttackInfo::clearUnitGroups(int armyType) {
    KIV_REPORT(mStarBase->getTutorial()->isActive());
    if (!checkArmy(armyType)) return;
    mArmies[armyType].clear();
    mArmyFill[armyType] = {};
}

int AttackInfo::getNumUnitGroups(int armyType) const {
    return checkArmy(armyType) ? int(mArmies[armyType].size()) : -1;
}

AttackInfo::UnitGroup* AttackInfo::getUnitGroup(int armyType, int group) {
    return checkArmy(armyType) ? groupAt(mArmies[armyType], group) : nullptr;
}

int AttackInfo::getUnitGroupByType(int armyType, int unitType) const {
    return checkArmy(armyType) ? indexOfType(mArmies[armyType], unitType) : -1;
}

// Generates the getters that read one field of a group. When the army or group is invalid, they
// return the given fallback: -1 for numbers, and for types the count of types, which is one past
// the last valid type.
#define KIV_GROUP_FIELD(op, getter, field, none)                                                             \
    int AttackInfo::op(int armyType, int group) {                                                            \
        const auto* g = getter(armyType, group);                                                             \
        return g ? g->field : none;                                                                          \
    }
KIV_GROUP_FIELD(getUnitGroupType, getUnitGroup, type, units::numUnitTypes)
KIV_GROUP_FIELD(getUnitGroupLevel, getUnitGroup, level, -1)
KIV_GROUP_FIELD(getUnitGroupCount, getUnitGroup, count, -1)
KIV_GROUP_FIELD(getUnitGroupNumSpawned, getUnitGroup, spawned, -1)
KIV_GROUP_FIELD(getUnitGroupNumKilled, getUnitGroup, killed, -1)
KIV_GROUP_FIELD(getTechGroupType, getTechGroup, type, techs::numTechTypes)
KIV_GROUP_FIELD(getTechGroupLevel, getTechGroup, level, -1)
KIV_GROUP_FIELD(getTechGroupSize, getTechGroup, count, -1)
KIV_GROUP_FIELD(getTechGroupNumUsed, getTechGroup, used, -1)
#undef KIV_GROUP_FIELD

int AttackInfo::getSumByUnitType(int unitType, GroupGetter getter, bool additionalOnly) {
    // Adds up whatever the passed getter returns for each matching group, so one loop serves
    // counts, spawned and killed alike. Groups of the same type are all included. Mercenary groups
    // are not part of the sum.
    int sum = 0;
    for (int army : {int(atReinf), int(atDailyUnits), int(atOwn)}) {
        // Leaving the loop here is enough because atOwn stands last in the list; an army placed
        // after it would be skipped too.
        if (army == atOwn && additionalOnly) break;
        for (size_t i = 0; i < mArmies[army].size(); ++i)
            if (mArmies[army][i].type == unitType) sum += (this->*getter)(army, int(i));
    }
    return sum;
}

bool AttackInfo::isArmySpawned(int armyType) const {
    if (!checkArmy(armyType)) return false;
    const auto& groups = mArmies[armyType];
    return std::any_of(groups.begin(), groups.end(), [](const UnitGroup& g) { return g.spawned > 0; });
}

bool AttackInfo::isAllUnitsSpawned(int armyType) const {
    if (!checkArmy(armyType)) return false;
    const auto& groups = mArmies[armyType];
    // all_of is true for an empty range, so without this test an army with no groups would count
    // as fully spawned.
    return !groups.empty() &&
           std::all_of(groups.begin(), groups.end(), [](const UnitGroup& g) { return g.spawned >= g.count; });
}

// Every refusal comes before the first change: a spawn the battle has no room for, or whose record
// the attack log would refuse, changes nothing and sends nothing.
bool AttackInfo::spawnUnit(int armyType, int group, math::Vec2 position, bool isClone) {
    if (!inBattle()) return false;
    UnitGroup* g = getUnitGroup(armyType, group);
    // A clone joins its group's army as a unit of its own: the army's room bounds the clones too.
    const bool clone = isClone && g;
    // Points at the live fill, so the increments and the rollback below act on the army's real
    // total.
    ArmyFill* fill = clone ? &mArmyFill[armyType] : nullptr; // a group found: the army is valid
    if (clone && fill->units >= kMaxArmyUnits) {
        tellArmyFull(armyType, fill);
        return false;
    }
    // A clone adds its unit to the group before the group is checked.
    if (!KIV_REPORT_MSG(g && g->spawned < g->count + (clone ? 1 : 0), "ug && ug->spawned < ug->count"))
        return false;
    if (!mSpawnedUnits.hasRoom() || !mAttackLog.admit({AttackLog::spawnAction(armyType, isClone)}))
        return false;
    // The new place is added before the unit takes it. With 5 of 5 spawned, a normal spawn is
    // refused, but a clone passes as 5 < 6 and leaves the group at 6 of 6.
    if (clone) {
        ++g->count;
        ++fill->units;
    }
    const float health = float(units::getInfo_health(g->type, g->level));
    if (!mSpawnedUnits.append(
            {false, false, group, armyType, health, health, math::Vec2(0.0f, 0.0f), -1, -1})) {
        // Undoes both increments, so a refused append leaves group and fill as they were.
        if (clone) {
            --g->count;
            --fill->units;
        }
        return false;
    }
    // Counted before the messages below, because isAllUnitsSpawned must already see this unit: the
    // mercenary message goes out with the spawn that completes that army, not with each unit.
    ++g->spawned;
    // Clones and units given back by reversibilityUnit send no message. After a reversal takes a
    // group from 3 of 3 to 3 of 4 with one pending, the next normal spawn is silent and uses up
    // the pending one.
    if (!isClone && g->pendingAdditional < 1) {
        using namespace protocol;
        const int wire = units::typeToProto(g->type);
        if (armyType == atOwn)
            attackAction(aaUnitSpawn, {Param("type", wire)});
        else if (armyType == atReinf || armyType == atDailyUnits)
            attackAction(aaAdditionalUnitsSpawn, {Param("units_type", wire)});
        else if (armyType == atMerc && isAllUnitsSpawned(atMerc))
            attackAction(aaMercSpawn);
    }
    if (!isClone && g->pendingAdditional > 0) --g->pendingAdditional;
    mAttackLog.spawnUnit(armyType, group, position, isClone);
    return true;
}

// Works as addUnitGroup does, with a limit on uses in place of units: a group too large is cut to
// the room left, and a full army passes groups over and still returns true.
bool AttackInfo::addTechGroup(int armyType, int techType, int level, int count) {
    if (!checkTechArmy(armyType)) return false;
    ArmyFill* fill = &mTechFill[armyType];
    if (fill->units >= kMaxArmyTechUses) {
        tellTechFull(armyType, fill);
        return true;
    }
    reserveFirst(mTechs[armyType]);
    if (!KIV_REPORT_MSG(techType >= 0 && techType < techs::numTechTypes && count > 0 && level >= 0 &&
                            level <= techs::getInfo_techMaxLevel(techType),
                        "Fail to add tech group!"))
        return false;
    const int room = kMaxArmyTechUses - fill->units;
    if (count > room) {
        tellTechFull(armyType, fill);
        count = room;
    }
    fill->units += count;
    mTechs[armyType].push_back({techType, level, count, 0});
    return true;
}

void AttackInfo::tellTechFull(int armyType, ArmyFill* fill) {
    if (!std::exchange(fill->told, true))
        KIV_LOG_WARNING("Army %d holds %d technology uses at most: groups beyond are cut or passed over\n",
                        armyType, kMaxArmyTechUses);
}

bool AttackInfo::isTechFull(int armyType) const {
    return checkTechArmy(armyType) && mTechFill[armyType].units >= kMaxArmyTechUses;
}

int AttackInfo::getNumTechGroups(int armyType) const {
    return checkTechArmy(armyType) ? int(mTechs[armyType].size()) : -1;
}

AttackInfo::TechGroup* AttackInfo::getTechGroup(int armyType, int group) {
    return checkTechArmy(armyType) ? groupAt(mTechs[armyType], group) : nullptr;
}

int AttackInfo::getTechGroupByType(int armyType, int techType) const {
    return checkTechArmy(armyType) ? indexOfType(mTechs[armyType], techType) : -1;
}

bool AttackInfo::isAnyTechUsed(int armyType) const {
    if (!checkTechArmy(armyType)) return false;
    const auto& groups = mTechs[armyType];
    return std::any_of(groups.begin(), groups.end(), [](const TechGroup& g) { return g.used > 0; });
}

bool AttackInfo::isAllTechsUsed(int armyType) const {
    if (!checkTechArmy(armyType)) return false;
    const auto& groups = mTechs[armyType];
    return !groups.empty() &&
           std::all_of(groups.begin(), groups.end(), [](const TechGroup& g) { return g.used >= g.count; });
}

bool AttackInfo::techUse(int armyType, int group, math::Vec2 position) {
    if (!inBattle()) return false;
    TechGroup* t = getTechGroup(armyType, group);
    if (!KIV_REPORT_MSG(t && t->used < t->count, "Fail to use tech in battle!")) return false;
    // A use whose record the attack log would refuse is not counted and not sent.
    if (!mAttackLog.admit({AttackLog::techUseAction(armyType)})) return false;
    // The use is counted for every army, and logged below for every army, but only atOwn sends a
    // message.
    ++t->used;
    if (armyType == atOwn)
        protocol::attackAction(protocol::aaTechnologySpawn,
                               {protocol::Param("technology_type", techs::typeToProto(t->type))});
    mAttackLog.techUse(armyType, group, position);
    return true;
}

int AttackInfo::findStarPortIndex(int uid) const {
    for (size_t i = 0; i < mStarports.size(); ++i)
        if (mStarports[i].uid == uid) return int(i);
    return -1;
}

int AttackInfo::getStarPortUID(int index) const {
    if (!KIV_REPORT(index >= 0 && index < int(mStarports.size()))) return 0;
    return mStarports[size_t(index)].uid;
}

int AttackInfo::getStarPortUnitsCapacity(int index) const {
    if (!KIV_REPORT(index >= 0 && index < int(mStarports.size()))) return 0;
    return mStarports[size_t(index)].unitsCapacity;
}

// Copies the port's groups and fill over the army in use, replacing any spawned and killed counts
// it held. Later changes to mArmies[atOwn] do not flow back to the port's list.
bool AttackInfo::selectStartPort(int index) {
    if (!KIV_REPORT(index >= 0 && index < int(mStarports.size()))) return false;
    if (!mAllowEmptyStarport && mStarports[size_t(index)].unitsCapacity < 1) return false;
    mSelectedStarPortIndex = index;
    msLastStarPortIndex = index;
    // Groups and fill have to be copied as a pair, or the room checks would work with another
    // port's total.
    mArmies[atOwn] = mArmiesByStarport[index];
    mArmyFill[atOwn] = mPortArmyFill[index];
    return true;
}

void AttackInfo::chooseStartPort() {
    if (mStarports.empty()) return;
    const int count = int(mStarports.size());
    int index = msLastStarPortIndex;
    // The last port chosen is kept only while it still exists and has capacity; otherwise the
    // search below picks one.
    if (index < 0 || index >= count || mStarports[size_t(index)].unitsCapacity <= 0) index = -1;
    msLastStarPortIndex = index;
    if (index < 0) {
        int best = 0;
        for (int i = 0; i < count; ++i) {
            const int capacity = mStarports[size_t(i)].unitsCapacity;
            // Ties depend on the mode. For capacities 3, 5, 5 the strict comparison picks index 1,
            // while allowing empty ports picks index 2. Starting from 0, only the second form can
            // pick a port without capacity.
            if (capacity > best || (mAllowEmptyStarport && capacity >= best)) {
                best = capacity;
                index = i;
            }
        }
    }
    // With no suitable port nothing is selected, and the earlier selection and army stay as they
    // are.
    if (index >= 0) selectStartPort(index);
}

// Reads the selected port, so a port must be selected first. Without a valid selection it reports
// and returns 999.
int AttackInfo::getMercenariesCooldown() const {
    if (!KIV_REPORT_MSG(mSelectedStarPortIndex >= 0 && mSelectedStarPortIndex < int(mStarports.size()),
                        "Invalid mSelectedStarPortIndex!"))
        return 999;
    return int(mStarports[size_t(mSelectedStarPortIndex)].mercenariesCooldown);
}

void AttackInfo::setMaxMercenariesCooldown() {
    if (!KIV_REPORT_MSG(mSelectedStarPortIndex >= 0 && mSelectedStarPortIndex < int(mStarports.size()),
                        "Invalid mSelectedStarPortIndex2!"))
        return;
    mStarports[size_t(mSelectedStarPortIndex)].mercenariesCooldown =
        float(getInfo_MercenrariesCooldownTime());
}

// Warns on the first refusal only. spawnUnit asks here before changing any count, and append asks
// again, so the list cannot pass the limit by either way.
bool AttackInfo::SpawnedUnits::hasRoom() {
    if (mUnits.size() < size_t(kMaxSpawnedUnits)) return true;
    if (!std::exchange(mTold, true))
        KIV_LOG_WARNING("The battle holds %d units and heroes at most: spawns beyond are refused\n",
                        kMaxSpawnedUnits);
    return false;
}

bool AttackInfo::SpawnedUnits::append(const SpawnedUnit& unit) {
    if (!hasRoom()) return false;
    mUnits.push_back(unit);
    return true;
}

// Unit ids are list positions shifted by mBaseObjectIdOffset: with an offset of 1000, id 1003 is
// entry 3. An offset of -1 means that ids cannot be resolved yet.
AttackInfo::SpawnedUnit* AttackInfo::getSpawnedUnit(int unitId) {
    if (!KIV_REPORT(mBaseObjectIdOffset != -1)) return nullptr;
    // Subtracting in 64 bits keeps extreme ids from overflowing int before the range check.
    const int64_t unitIndex = int64_t(unitId) - mBaseObjectIdOffset;
    if (!KIV_REPORT_MSG(unitIndex >= 0 && uint64_t(unitIndex) < mSpawnedUnits.size(),
                        "(uint)unitIndex < mSpawnedUnits.size()"))
        return nullptr;
    return &mSpawnedUnits[size_t(unitIndex)];
}

// Does the same lookup as getSpawnedUnit but without reports, so it can be asked about any id.
bool AttackInfo::isDefenderHero(int unitId) {
    const int64_t index = int64_t(unitId) - mBaseObjectIdOffset;
    if (mBaseObjectIdOffset == -1 || index < 0 || uint64_t(index) >= mSpawnedUnits.size()) return false;
    const SpawnedUnit& unit = mSpawnedUnits[size_t(index)];
    return unit.isHero && unit.isDefender;
}

int AttackInfo::getArmyType(int unitId) {
    const SpawnedUnit* unit = getSpawnedUnit(unitId);
    return unit ? unit->armyType : 0;
}

bool AttackInfo::hitUnit(int unitId, int damagePercent) {
    if (!inBattle()) return false;
    SpawnedUnit* unit = getSpawnedUnit(unitId);
    // A unit already at zero is turned away here, so further hits cannot count the same death
    // again.
    if (!unit || unit->health <= 0.0f || !replayFinds(SceneAsk::unitOfId, unitId) ||
        !mAttackLog.admit({attack_log::laUnitDamage}))
        return false;
    mAttackLog.unitDamage(unitId, damagePercent);
    // Damage is a percentage of full health, not of what is left: 25 on a unit with maximum 200
    // takes 50 each time.
    unit->health -= 0.01f * float(damagePercent) * unit->maxHealth;
    // Float subtraction can leave a tiny remainder, so anything up to 0.001 counts as dead and is
    // set to exactly zero below.
    if (unit->health > 0.001f) return true;
    unit->health = 0.0f;
    UnitGroup* g = unit->isHero ? nullptr : getUnitGroup(unit->armyType, unit->group);
    if (!KIV_REPORT_MSG(g && g->killed < g->count, "ug && ug->killed < ug->count")) return false;
    ++g->killed;
    return true;
}

void AttackInfo::respawnUnit(int unitId) {
    if (!inBattle()) return;
    // A defender hero's entry is checked first: it exists, and it is alive again.
    SpawnedUnit* unit = isDefenderHero(unitId) ? &mSpawnedUnits[size_t(unitId - mBaseObjectIdOffset)]
                                               : getSpawnedUnit(unitId);
    if (!unit || !replayFinds(SceneAsk::unitOfId, unitId) || !mAttackLog.admit({attack_log::laUnitRespawn}))
        return;
    unit->health = unit->maxHealth;
    mAttackLog.unitRespawn(unitId);
}

void AttackInfo::reversibilityUnit(int unitId) {
    if (!inBattle()) return;
    SpawnedUnit* unit = getSpawnedUnit(unitId);
    // Heroes belong to no unit group, so a reversal does nothing for them.
    UnitGroup* g = unit && !unit->isHero ? getUnitGroup(unit->armyType, unit->group) : nullptr;
    if (!g) return;
    // The unit comes back as one more of its army: the army's room bounds the reversals too.
    ArmyFill& fill = mArmyFill[unit->armyType];
    if (fill.units >= kMaxArmyUnits) {
        tellArmyFull(unit->armyType, &fill);
        return;
    }
    // The log is consulted in attack mode only, and before the counts change, so a refused record
    // leaves the army untouched. In other modes the counts change without a record.
    if (isModeAttack() &&
        (!replayFinds(SceneAsk::unitOfId, unitId) || !mAttackLog.admit({attack_log::laUnitReversibility})))
        return;
    ++fill.units;
    ++g->count;
    // Marks the extra unit as pending, so that spawnUnit later puts it out without sending a
    // second spawn message.
    ++g->pendingAdditional;
    if (isModeAttack()) mAttackLog.unitStartReversibility(unitId);
}

} // namespace gameAPI
