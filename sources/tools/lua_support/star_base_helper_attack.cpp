// StarBaseHelper: the current attack. Its status and steps, the four armies and their sums, the
// attacker, the loot, the visiting player, and the battle events the battle scripts report into
// the attack and its log. The attack checks the steps and the battle state; the facade adds the
// answers without a star base and the reports of resource types it refuses.
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/duel/duel_lua.h"
#include "sources/gameapi/logic/guest/guest_info.h"
#include "sources/gameapi/logic/matchlogs/match_log_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/tools/lua_support/star_base_helper.h"

#include <cmath>
#include <cstdint>

namespace star_base_helper::attack {
namespace {

using gameAPI::AttackInfo;
using gameAPI::PlayerInfo;

// Dereferences the pointer without a test, so every row that comes through here relies on the star
// base having an attack info. Strict guards only against a missing star base. The result is a
// reference to the base's own attack, so changes made through it are seen by the next row.
AttackInfo& attackOf(StarBase& base) {
    return *base.getAttackInfo();
}
// Two dereferences in a row: both the attack info and its attacker must exist. This is the player
// found through the attack, which need not be the base's own getPlayerInfo().
PlayerInfo& attackerOf(StarBase& base) {
    return *base.getAttackInfo()->getAttackerPlayerInfo();
}

// A row that is the attack's own method, on the current base's attack: seen through to the
// method, so that its row and the attack's agree on what they grow.
template <auto Method> struct OnAttack;
// Turns a member pointer into a plain function that takes the star base first, which is the shape
// the function form of Strict accepts. R and A are deduced from the method, so a row needs no
// signature of its own. An overloaded method cannot be named this way without a cast. Taking the
// registrar's address is what makes the compiler instantiate it; without that line the forward
// would not be registered.
template <class R, class... A, R (AttackInfo::*Method)(A...)> struct OnAttack<Method> {
    static R call(StarBase& base, A... a) {
        (void)&luaKiv::Forwards<&OnAttack::call, Method>::registrar;
        return (attackOf(base).*Method)(a...);
    }
};
// The same for const methods. A pointer to a const member function is a different type and does
// not match the specialization above.
template <class R, class... A, R (AttackInfo::*Method)(A...) const> struct OnAttack<Method> {
    static R call(StarBase& base, A... a) {
        (void)&luaKiv::Forwards<&OnAttack::call, Method>::registrar;
        // The arguments go on unchanged; any range check on them is the attack's own.
        return (attackOf(base).*Method)(a...);
    }
};

// Status and steps.
AttackInfo* getAttackInfoPtr(StarBase& base) {
    // Hands out the pointer itself instead of going through attackOf, so nothing is dereferenced
    // here.
    return base.getAttackInfo();
}
void clearUnitGroups(StarBase& base) {
    // Only the own army is named; this call does not ask for the reinforcements, mercenaries or
    // daily units to be cleared.
    attackOf(base).clearUnitGroups(AttackInfo::atOwn);
}
int getAttackDisplayRemainedTime(StarBase& base) {
    // The conversion drops any fraction of a second instead of rounding it, so 0.9 would display
    // as 0.
    return int(attackOf(base).getTimerSeconds());
}
const char* getFinishedMatchId(StarBase& base) {
    // Reads the id from the same match log that the getBattleMatchLog row hands to scripts.
    return attackOf(base).getMatchLog()->getMatchId();
}
bool isRevengeMode(StarBase& base) {
    // The flag is kept by the star base, so this row does not need the attack at all.
    return base.isRevengeAttack();
}
void suka(StarBase& base) {
    attackOf(base).setSuka();
}
// A reason the converter refused ends nothing.
bool finishBattle(StarBase& base, const char* reason) {
    // The null test must come first: it keeps a refused reason from reaching the attack, and the
    // script reads false. An empty string is not null and is passed on for the attack to judge.
    return reason && attackOf(base).finishBattle(reason);
}
// The speed of a replay belongs to a log that plays; any other log refuses it with a report.
void setReplaySpeed(StarBase& base, int speed) {
    // Held by reference so that the speed is set on the attack's own log.
    gameAPI::AttackLog& log = attackOf(base).getAttackLog();
    // The report macro yields the condition it tested, so one expression both reports a wrong mode
    // and skips the call.
    if (KIV_REPORT_MSG(log.getMode() == gameAPI::AttackLog::modePlayer, "mMode == modePlayer"))
        log.setReplaySpeed(speed);
}

// Tolerant: nil without a star base, with a log line.
gameAPI::DuelInfo* getCurrentDuelInfo() {
    // Does its own lookup because the row is registered without Strict. The name passed here is
    // the one given to the log line, so keep it equal to the script name.
    StarBase* base = tolerantBase("getCurrentDuelInfo");
    if (!base) return nullptr;
    // In attack mode the duel is looked up on the attacker, in any other mode on the base's own
    // player. The attacker is reached only in the first case, so the other modes do not depend on
    // attack info being there.
    PlayerInfo* player = base->getMode() == StarBase::modeAttack ? &attackerOf(*base) : base->getPlayerInfo();
    return player->getDuelInfo();
}

// Armies: a group's fields by its index in the army.
template <int Army> int getNumGroups(StarBase& base) {
    // The army is a template argument because a row needs a function with the script's signature,
    // and scripts do not pass an army. The number is of groups, not of single units: 10 units of
    // one type and 5 of another, held as two groups, give 2.
    return attackOf(base).getNumUnitGroups(Army);
}
// Group indices run from 0 to getNumGroups - 1 of the same army. An index is meaningful only
// together with its army: group 0 of the own army and group 0 of the reinforcements are unrelated.
template <int Army> int getGroupCount(StarBase& base, int group) {
    return attackOf(base).getUnitGroupCount(Army, group);
}
template <int Army> int getGroupLevel(StarBase& base, int group) {
    return attackOf(base).getUnitGroupLevel(Army, group);
}
// Registered below for the own army only. Spawned numbers that include other armies come from the
// sums by unit type.
template <int Army> int getGroupNumSpawned(StarBase& base, int group) {
    return attackOf(base).getUnitGroupNumSpawned(Army, group);
}
// Registered below for the mercenaries only, which the sums by unit type leave out.
template <int Army> int getGroupNumKilled(StarBase& base, int group) {
    return attackOf(base).getUnitGroupNumKilled(Army, group);
}
template <int Army> int getGroupType(StarBase& base, int group) {
    return attackOf(base).getUnitGroupType(Army, group);
}
// A missing group has no type, and so the empty name, each with its report.
template <int Army> const char* getGroupTypeName(StarBase& base, int group) {
    return gameAPI::units::getUnitTypeName(attackOf(base).getUnitGroupType(Army, group));
}
int getUnitGroupByType(StarBase& base, int unitType) {
    // Asks about the own army alone; a type that is present only among the reinforcements or daily
    // units is not searched for there.
    return attackOf(base).getUnitGroupByType(AttackInfo::atOwn, unitType);
}

// Sums over the reinforcements and daily units, and for all units over the own army too;
// mercenaries never count.
int sumByUnitType(StarBase& base, int unitType, AttackInfo::GroupGetter getter, bool all) {
    // The last parameter of getSumByUnitType is the opposite of all: true leaves the own army out.
    // The getter is a member pointer, so one summing method serves counts, spawned and killed
    // units. With 10 own units of a type, 5 reinforcements, 2 daily units and 3 mercenaries, all
    // gives 10 + 5 + 2 = 17 and not all gives 5 + 2 = 7.
    return attackOf(base).getSumByUnitType(unitType, getter, !all);
}
// The All rows differ from the Add rows only in the last argument, so for the same type and getter
// the difference between the two is the own army's share, 17 - 7 = 10 in the example above.
int getAllUnitCount(StarBase& base, int unitType) {
    return sumByUnitType(base, unitType, &AttackInfo::getUnitGroupCount, true);
}
int getAllUnitNumSpawned(StarBase& base, int unitType) {
    return sumByUnitType(base, unitType, &AttackInfo::getUnitGroupNumSpawned, true);
}
int getAllUnitNumKilled(StarBase& base, int unitType) {
    return sumByUnitType(base, unitType, &AttackInfo::getUnitGroupNumKilled, true);
}
// Add stands for what comes on top of the own army: the reinforcements and the daily units.
int getAddUnitCount(StarBase& base, int unitType) {
    return sumByUnitType(base, unitType, &AttackInfo::getUnitGroupCount, false);
}
int getAddUnitNumSpawned(StarBase& base, int unitType) {
    return sumByUnitType(base, unitType, &AttackInfo::getUnitGroupNumSpawned, false);
}
int getAddUnitNumKilled(StarBase& base, int unitType) {
    return sumByUnitType(base, unitType, &AttackInfo::getUnitGroupNumKilled, false);
}
// The level of the first group of the type in the own army, the reinforcements and the daily
// units; 1 when none has it.
int getAllUnitLevel(StarBase& base, int unitType) {
    AttackInfo& attack = attackOf(base);
    // The order decides which level wins when several armies have the type: with level 5 in the
    // own army and level 7 in the reinforcements the answer is 5, not the highest. The casts give
    // the list plain int elements, as the getters take the army as an int.
    for (int army : {int(AttackInfo::atOwn), int(AttackInfo::atReinf), int(AttackInfo::atDailyUnits)}) {
        const int count = attack.getNumUnitGroups(army);
        // The bound keeps the index valid for the getters, and an army without groups is simply
        // passed over.
        for (int group = 0; group < count; ++group)
            if (attack.getUnitGroupType(army, group) == unitType)
                return attack.getUnitGroupLevel(army, group);
    }
    // Differs from the answer without a star base, where Strict falls back to 0.
    return 1;
}
template <int Army> bool isArmySpawned(StarBase& base) {
    // Asks about the army as a whole, unlike the group rows. It is registered for the three
    // additional armies, not for the own one.
    return attackOf(base).isArmySpawned(Army);
}

// The attacker.
const char* getAttackerName(StarBase& base) {
    return attackerOf(base).getName();
}
int getAttackerCrystals(StarBase& base) {
    return attackerOf(base).getCrystals();
}
bool getAttackerGoldNick(StarBase& base) {
    return attackerOf(base).getGoldNick();
}
gameAPI::PlayerLeague* getAttackerLeague(StarBase& base) {
    return attackerOf(base).getLeague();
}
int getAttackerTrophies(StarBase& base) {
    return attackerOf(base).getTrophies();
}
int getAttackerResources(StarBase& base, int resourceType) {
    // The type goes to the player info as it is; validResourceType and its -1 belong to the loot
    // rows only.
    return attackerOf(base).getResource(resourceType);
}
int getAttackerResourcesCapacity(StarBase& base, int resourceType) {
    // Must be given the same resource type as getAttackerResources for the two numbers to be
    // compared.
    return attackerOf(base).getResourceCapacity(resourceType);
}
template <int Stars> int getAttackerTrophiesAt(StarBase& base) {
    // The stars are fixed at compile time so that the Min and Max rows take no argument. Min is
    // the value for 0 stars and Max the value for 3; no comparison is made to find the smallest or
    // largest.
    return attackOf(base).getTrophiesForStars(Stars);
}
template <int Stars> int getAttackerWarPointsAt(StarBase& base) {
    // Works as the trophies above, with 0 and 3 stars for the Min and Max rows.
    return attackOf(base).getWarPointsForStars(Stars);
}

// Loot: a resource type outside the three is reported and answers -1.
bool validResourceType(int resourceType) {
    // Returns the tested condition, so callers use it as a gate before they ask the attack. With
    // three types, 0, 1 and 2 pass, while -1 and 3 are reported and refused.
    return KIV_REPORT_MSG(resourceType >= 0 && resourceType < AttackInfo::kNumResourceTypes,
                          "resourceType < numResourceTypes");
}
int getAvailableResource(StarBase& base, int resourceType) {
    // The check comes before the call, so a refused type never reaches the attack. Scripts can
    // tell the cases apart: -1 is a refused type, while 0 may be an empty resource or the fallback
    // without a star base.
    return validResourceType(resourceType) ? attackOf(base).getAvailableResource(resourceType) : -1;
}
int getLootedResource(StarBase& base, int resourceType) {
    return validResourceType(resourceType) ? attackOf(base).getLootedResource(resourceType) : -1;
}
int getLootedResourceWithBonuses(StarBase& base, int resourceType) {
    return validResourceType(resourceType) ? attackOf(base).getLootedResourceWithBonuses(resourceType) : -1;
}
int getResultResource(StarBase& base, int resourceType) {
    // Follows the same gate as the other loot rows; a new row taking a loot type should too, or it
    // would lose the report and the -1.
    return validResourceType(resourceType) ? attackOf(base).getResultResource(resourceType) : -1;
}

// The visiting player.
int getGuestCrystals(StarBase& base) {
    // The visitor hangs on the star base and not on the attack, so the guest rows need a guest
    // info but no attack info.
    return base.getGuestInfo()->getGuestCrystals();
}
int getGuestResources(StarBase& base, int resourceType) {
    // The resource type is passed on without the loot rows' check, so this facade makes no -1
    // answer here.
    return base.getGuestInfo()->getGuestResources(resourceType);
}
int getGuestResourcesCapacity(StarBase& base, int resourceType) {
    return base.getGuestInfo()->getGuestResourcesCapacity(resourceType);
}

// Spawns. spawnUnitAll takes the first group of the type in the own army, the daily units and the
// reinforcements that has units left to spawn, or with force the first of the type at all.
bool spawnUnitAll(StarBase& base, int unitType, glm::vec2 position, bool force) {
    AttackInfo& attack = attackOf(base);
    // The daily units come before the reinforcements here, whereas getAllUnitLevel looks at them
    // last. Mercenaries are not searched; they have spawnMercs.
    for (int army : {int(AttackInfo::atOwn), int(AttackInfo::atDailyUnits), int(AttackInfo::atReinf)}) {
        const int count = attack.getNumUnitGroups(army);
        for (int group = 0; group < count; ++group) {
            // The whole group is fetched once because the test needs its type, its spawned number
            // and its count together.
            const AttackInfo::UnitGroup* g = attack.getUnitGroup(army, group);
            // The first match ends the search, and its spawnUnit result is the answer even when
            // that is false; no later group is tried. Say the own group of the type has 10 of 10
            // spawned and the daily one 1 of 3: without force the daily group is used, with force
            // the own group.
            if (g->type == unitType && (force || g->spawned < g->count))
                return attack.spawnUnit(army, group, position, force);
        }
    }
    // Reached when no group matched, so the attack was not asked to spawn anything.
    return false;
}
bool spawnMercs(StarBase& base, int group, glm::vec2 position) {
    // The script picks the group by its index in the mercenary army, and force is always false
    // here, unlike in spawnUnitAll.
    return attackOf(base).spawnUnit(AttackInfo::atMerc, group, position, false);
}
void respawnUnit(StarBase& base, int unitId) {
    attackOf(base).respawnUnit(unitId);
}
void reversibilityUnit(StarBase& base, int unitId) {
    attackOf(base).reversibilityUnit(unitId);
}
// Scripts read a number; the start's own result does not matter once a hero of the type exists.
int startLevelUp(StarBase& base, int heroType) {
    // Goes to the heroes inventory of the star base, not to the attack. The fallback without a
    // star base is 0 as well, so a script cannot tell that case from a start that returned false.
    return base.getHeroesInventory()->startLevelUp(heroType) ? 1 : 0;
}

// Battle events. The percent of a hit comes as a number and counts truncated toward zero.
int truncatedPercent(float percent) {
    // Must come before the range tests: every comparison with NaN is false, so it would pass both
    // and reach the cast, which is undefined for it.
    if (std::isnan(percent)) return 0;
    // float(INT32_MIN) is exactly -2147483648, so anything at or below it is clamped.
    if (percent <= float(INT32_MIN)) return INT32_MIN;
    // float(INT32_MAX) rounds up to 2147483648, one more than an int can hold, so the test has to
    // be >= and not >. The next float below is 2147483520, which fits.
    if (percent >= float(INT32_MAX)) return INT32_MAX;
    // Only values an int can hold get here. The cast cuts toward zero: 99.9 becomes 99 and -0.5
    // becomes 0.
    return int(percent);
}
bool hitUnit(StarBase& base, int unitId, float percent) {
    // The attack sees only the whole number, so a hit of 0.7 percent arrives as 0.
    return attackOf(base).hitUnit(unitId, truncatedPercent(percent));
}
// Takes no star base because it finds one itself and is registered without Strict. The health
// percent is already an int and needs no truncation.
bool hitHero(int heroType, int unitId, int healthPercent) {
    StarBase* base = tolerantBase("hitHero");
    // The && stops at a null base, so the attack is touched only when there is one; otherwise the
    // script reads false.
    return base && attackOf(*base).hitHero(heroType, unitId, healthPercent);
}
void healEffect(int unitId) {
    // The base lives only inside the if, and without one the event is dropped after the log line,
    // since there is no result to answer with.
    if (StarBase* base = tolerantBase("healEffect")) attackOf(*base).healEffect(unitId);
}
bool unitTarget(int unitId, int targetKind, int targetId) {
    StarBase* base = tolerantBase("unitTarget");
    // As in hitHero, false means either that there is no star base or that the attack answered
    // false.
    return base && attackOf(*base).unitTarget(unitId, targetKind, targetId);
}
void absorbDamageUnit(StarBase& base, int unitId) {
    attackOf(base).absorbDamageUnit(unitId);
}
void anabiosisUnit(StarBase& base, int unitId) {
    attackOf(base).anabiosisUnit(unitId);
}
void reactivityUnit(StarBase& base, int unitId, float value) {
    // The value stays a float all the way to the attack, unlike the percent of hitUnit.
    attackOf(base).reactivityUnit(unitId, value);
}
void durabilityTower(StarBase& base, int towerUID, bool active) {
    // A single row covers both states, told apart by active. It takes a tower's id, while
    // durabilityUnit takes a unit's, so the two are not interchangeable.
    attackOf(base).durabilityTower(towerUID, active);
}
void durabilityUnit(StarBase& base, int unitId, bool active) {
    attackOf(base).durabilityUnit(unitId, active);
}

} // namespace
} // namespace star_base_helper::attack

namespace {
using gameAPI::AttackInfo;
using gameAPI::StarBase;
using gameAPI::StarBaseHelper;
using star_base_helper::Strict;
using star_base_helper::attack::OnAttack;
namespace attack_rows = star_base_helper::attack;
// Named outside the attack namespace because the rows below stand at global scope. As ints they
// serve directly as the Army template argument.
constexpr int kArmyOwn = AttackInfo::atOwn;
constexpr int kArmyReinf = AttackInfo::atReinf;
constexpr int kArmyMerc = AttackInfo::atMerc;
constexpr int kArmyDaily = AttackInfo::atDailyUnits;
} // namespace

// Status and steps.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackInfoPtr,
                                 &Strict<&attack_rows::getAttackInfoPtr>::call, outside);
// The usual path of a row: the script name calls Strict::call, which finds the star base, then
// OnAttack::call, which finds its attack, then the method. No strict row in this file names a
// fallback, so without a star base each answers the neutral value, here that of the status type.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getStatus,
                                 &Strict<&OnAttack<&AttackInfo::getStatus>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, inBattle,
                                 &Strict<&OnAttack<&AttackInfo::inBattle>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, startPreview,
                                 &Strict<&OnAttack<&AttackInfo::startPreview>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, goToBattle,
                                 &Strict<&OnAttack<&AttackInfo::goToBattle>::call>::call, outside);
// Marked recorded like the spawns and battle events further down, whereas startPreview and
// goToBattle are marked outside.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, finishBattle, &Strict<&attack_rows::finishBattle>::call,
                                 recorded);
// This row and addUnitGroupTutorial, the two here that change which groups an army has, are the
// only ones marked untilStart.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, clearUnitGroups,
                                 &Strict<&attack_rows::clearUnitGroups>::call, untilStart);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, addUnitGroupTutorial,
                                 &Strict<&OnAttack<&AttackInfo::addUnitGroupTutorial>::call>::call,
                                 untilStart);
// The script name is longer than the method's; scripts depend on the former, so renaming the
// method must leave it alone.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, canSearchOtherStarBaseForAttack,
                                 &Strict<&OnAttack<&AttackInfo::canSearchOther>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackDisplayRemainedTime,
                                 &Strict<&attack_rows::getAttackDisplayRemainedTime>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getDestroyedPercent,
                                 &Strict<&OnAttack<&AttackInfo::getDestroyedPercent>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getBattleMatchLog,
                                 &Strict<&OnAttack<&AttackInfo::getMatchLog>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getFinishedMatchId,
                                 &Strict<&attack_rows::getFinishedMatchId>::call, outside);
// Registered without Strict, which would report a missing star base; the function logs it and
// answers null itself.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getCurrentDuelInfo, &attack_rows::getCurrentDuelInfo,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isRevengeMode, &Strict<&attack_rows::isRevengeMode>::call,
                                 outside);
// Names a method of StarBase directly, so Strict calls it on the base and no attack is involved.
// The replay speed in the next row goes to the attack's log instead.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, setAttackSpeed, &Strict<&StarBase::setAttackSpeed>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, setReplaySpeed, &Strict<&attack_rows::setReplaySpeed>::call,
                                 outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, suka, &Strict<&attack_rows::suka>::call, outside);

// The armies.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getNumUnits,
                                 &Strict<&attack_rows::getNumGroups<kArmyOwn>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitCount,
                                 &Strict<&attack_rows::getGroupCount<kArmyOwn>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitLevel,
                                 &Strict<&attack_rows::getGroupLevel<kArmyOwn>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitNumSpawned,
                                 &Strict<&attack_rows::getGroupNumSpawned<kArmyOwn>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitType,
                                 &Strict<&attack_rows::getGroupType<kArmyOwn>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitStringType,
                                 &Strict<&attack_rows::getGroupTypeName<kArmyOwn>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getUnitGroupByType,
                                 &Strict<&attack_rows::getUnitGroupByType>::call, outside);
// Like getNumUnits, this counts groups: the result is the upper bound for the index given to the
// getReinf rows, not a number of units.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getNumReinforcements,
                                 &Strict<&attack_rows::getNumGroups<kArmyReinf>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getReinfUnitCount,
                                 &Strict<&attack_rows::getGroupCount<kArmyReinf>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getReinfUnitLevel,
                                 &Strict<&attack_rows::getGroupLevel<kArmyReinf>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getReinfUnitType,
                                 &Strict<&attack_rows::getGroupType<kArmyReinf>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getReinfStringType,
                                 &Strict<&attack_rows::getGroupTypeName<kArmyReinf>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getNumMercs,
                                 &Strict<&attack_rows::getNumGroups<kArmyMerc>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getMercUnitCount,
                                 &Strict<&attack_rows::getGroupCount<kArmyMerc>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getMercUnitLevel,
                                 &Strict<&attack_rows::getGroupLevel<kArmyMerc>>::call, outside);
// The one row for a single group's killed number. Killed units of the other armies are available
// only as sums by type.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getMercUnitNumKilled,
                                 &Strict<&attack_rows::getGroupNumKilled<kArmyMerc>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getMercUnitType,
                                 &Strict<&attack_rows::getGroupType<kArmyMerc>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getMercStringType,
                                 &Strict<&attack_rows::getGroupTypeName<kArmyMerc>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getNumDailyUnits,
                                 &Strict<&attack_rows::getNumGroups<kArmyDaily>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getDailyUnitsCount,
                                 &Strict<&attack_rows::getGroupCount<kArmyDaily>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getDailyUnitsLevel,
                                 &Strict<&attack_rows::getGroupLevel<kArmyDaily>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getDailyUnitsType,
                                 &Strict<&attack_rows::getGroupType<kArmyDaily>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getDailyUnitsStringType,
                                 &Strict<&attack_rows::getGroupTypeName<kArmyDaily>>::call, outside);
// From here to getAllUnitLevel the argument is a unit type, not a group index as in the rows
// above; both are ints, so the compiler will not catch a mix-up.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAllUnitCount,
                                 &Strict<&attack_rows::getAllUnitCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAllUnitNumSpawned,
                                 &Strict<&attack_rows::getAllUnitNumSpawned>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAllUnitNumKilled,
                                 &Strict<&attack_rows::getAllUnitNumKilled>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAddUnitCount,
                                 &Strict<&attack_rows::getAddUnitCount>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAddUnitNumSpawned,
                                 &Strict<&attack_rows::getAddUnitNumSpawned>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAddUnitNumKilled,
                                 &Strict<&attack_rows::getAddUnitNumKilled>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAllUnitLevel,
                                 &Strict<&attack_rows::getAllUnitLevel>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getArmyType,
                                 &Strict<&OnAttack<&AttackInfo::getArmyType>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isReinforcementsSpawned,
                                 &Strict<&attack_rows::isArmySpawned<kArmyReinf>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isMercenariesSpawned,
                                 &Strict<&attack_rows::isArmySpawned<kArmyMerc>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, isDailyUnitsSpawned,
                                 &Strict<&attack_rows::isArmySpawned<kArmyDaily>>::call, outside);

// The attacker.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerName,
                                 &Strict<&attack_rows::getAttackerName>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerCrystals,
                                 &Strict<&attack_rows::getAttackerCrystals>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerGoldNick,
                                 &Strict<&attack_rows::getAttackerGoldNick>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerLeague,
                                 &Strict<&attack_rows::getAttackerLeague>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerTrophies,
                                 &Strict<&attack_rows::getAttackerTrophies>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerResources,
                                 &Strict<&attack_rows::getAttackerResources>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerResourcesCapacity,
                                 &Strict<&attack_rows::getAttackerResourcesCapacity>::call, outside);
// The level is asked of the attack, while the crystals, league and trophies above come from the
// attacker's player info.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerHeadquartersLevel,
                                 &Strict<&OnAttack<&AttackInfo::getHQLevel>::call>::call, outside);
// Takes the stars from the script, so calling it with 3 gives the same value as
// getAttackerMaxTrophies.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerTrophiesForStar,
                                 &Strict<&OnAttack<&AttackInfo::getTrophiesForStars>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerWarPointsForStar,
                                 &Strict<&OnAttack<&AttackInfo::getWarPointsForStars>::call>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerMinTrophies,
                                 &Strict<&attack_rows::getAttackerTrophiesAt<0>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerMaxTrophies,
                                 &Strict<&attack_rows::getAttackerTrophiesAt<3>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerMinWarPoints,
                                 &Strict<&attack_rows::getAttackerWarPointsAt<0>>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAttackerMaxWarPoints,
                                 &Strict<&attack_rows::getAttackerWarPointsAt<3>>::call, outside);

// Loot and the visiting player.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getAvailableResource,
                                 &Strict<&attack_rows::getAvailableResource>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getLootedResource,
                                 &Strict<&attack_rows::getLootedResource>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getLootedResourceWithBonuses,
                                 &Strict<&attack_rows::getLootedResourceWithBonuses>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getResultResource,
                                 &Strict<&attack_rows::getResultResource>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getGuestCrystals,
                                 &Strict<&attack_rows::getGuestCrystals>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getGuestResources,
                                 &Strict<&attack_rows::getGuestResources>::call, outside);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, getGuestResourcesCapacity,
                                 &Strict<&attack_rows::getGuestResourcesCapacity>::call, outside);

// Spawns, heroes and reinforcements.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, spawnUnitAll, &Strict<&attack_rows::spawnUnitAll>::call,
                                 recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, spawnMercs, &Strict<&attack_rows::spawnMercs>::call,
                                 recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, spawnHero,
                                 &Strict<&OnAttack<&AttackInfo::spawnHero>::call>::call, recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, defenderSpawn,
                                 &Strict<&OnAttack<&AttackInfo::defenderSpawn>::call>::call, recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, onDefenderStartBattle,
                                 &Strict<&OnAttack<&AttackInfo::onDefenderStartBattle>::call>::call,
                                 recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, respawnUnit, &Strict<&attack_rows::respawnUnit>::call,
                                 recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, reversibilityUnit,
                                 &Strict<&attack_rows::reversibilityUnit>::call, recorded);
// Marked refused, as is the next row. Both work on what the star base keeps, its heroes inventory
// and its starport, and not on the attack.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, startLevelUp, &Strict<&attack_rows::startLevelUp>::call,
                                 refused);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, removeReinforcementsFromStarport,
                                 &Strict<&StarBase::removeReinforcementsFromStarport>::call, refused);

// Battle events.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, hitUnit, &Strict<&attack_rows::hitUnit>::call, recorded);
// This row and the next two bind their functions directly. Wrapping them in Strict would not
// compile, since none of its forms matches a function without a leading star base.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, hitHero, &attack_rows::hitHero, recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, healEffect, &attack_rows::healEffect, recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, unitTarget, &attack_rows::unitTarget, recorded);
// Needs no function of its own above: the arguments reach the attack as the script gave them, with
// no conversion such as hitUnit makes.
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, unitAttack,
                                 &Strict<&OnAttack<&AttackInfo::unitAttack>::call>::call, recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, absorbDamageUnit,
                                 &Strict<&attack_rows::absorbDamageUnit>::call, recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, anabiosisUnit, &Strict<&attack_rows::anabiosisUnit>::call,
                                 recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, reactivityUnit, &Strict<&attack_rows::reactivityUnit>::call,
                                 recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, setUnitShield,
                                 &Strict<&OnAttack<&AttackInfo::setUnitShield>::call>::call, recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, durabilityTower,
                                 &Strict<&attack_rows::durabilityTower>::call, recorded);
KIV_LUA_CLASS_FUNCTION_IN_BATTLE(StarBaseHelper, durabilityUnit, &Strict<&attack_rows::durabilityUnit>::call,
                                 recorded);
