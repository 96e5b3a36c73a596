// The game's replay listener and its installation for the scripts' setupReplayListener.
#include "sources/root/attack_listener.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/techs_logic/tech_update_logic.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/heropad_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "sources/tools/lua_support/request_functions.h"

namespace gameAPI {
namespace {

using battle::ScriptArg;

// Holds no state: the star base and its attack are looked up anew on every call, so one global
// instance serves successive battles and no pointer to an ended attack is kept.
class CurrentAttack final : public ReplayAttackState {
public:
    int getUnitGroupType(int armyType, int group) override {
        AttackInfo* attack = find("getUnitGroupType");
        // Without an attack the type is -1, and AttackListener passes that on to the script as it
        // is.
        return attack ? attack->getUnitGroupType(armyType, group) : -1;
    }
    int getTechGroupType(int armyType, int group) override {
        AttackInfo* attack = find("getTechGroupType");
        return attack ? attack->getTechGroupType(armyType, group) : -1;
    }
    void setBattleTimerSeconds(float seconds) override {
        if (AttackInfo* attack = find("setBattleTimerSeconds")) attack->setTimer(seconds);
    }
    void finishBattle() override {
        if (AttackInfo* attack = find("finishBattle")) attack->finishBattle("");
    }

private:
    // Null has two causes: a missing star base, which is logged with the caller's name, and a base
    // without an attack, which is not logged. Callers treat both alike.
    static AttackInfo* find(const char* what) {
        StarBase* base = profile::getStarBase();
        if (!base) KIV_LOG_ERROR("Replay listener: no star base for %s\n", what);
        return base ? base->getAttackInfo() : nullptr;
    }
};

CurrentAttack gCurrentAttack;

// The array reference lets the compiler count the braced arguments, so the count passed on cannot
// differ from the list. The array is a temporary that lives only until the call ends.
template <int N> void callGlobal(const char* function, const ScriptArg (&args)[N]) {
    battle::scripts().callGlobal(function, args, N);
}

// Recorded coordinates are whole numbers and are converted without scaling: (12, 7) becomes (12.0,
// 7.0).
math::Vec2 spawnPoint(int x, int y) {
    return math::Vec2(float(x), float(y));
}

// Reports a missing unit and returns null, so handlers only need an if to skip the record. Where a
// miss is expected, as in onHealEffect and onTechAction, the lookup is called directly, without a
// report.
UnitUpdateLogic* findUnit(int id) {
    UnitUpdateLogic* unit = UnitUpdateLogic::findByUID(id);
    KIV_REPORT_MSG(unit, "unit");
    return unit;
}

HeroUpdateLogic* findHero(int id) {
    HeroUpdateLogic* hero = HeroUpdateLogic::getHeroByUID(id);
    KIV_REPORT_MSG(hero, "hero");
    return hero;
}

// The building logic of a tower record.
BuildingUpdateLogic* findTowerBuilding(int uid) {
    BuildingUpdateLogic* building = BuildingUpdateLogic::findByUID(uid);
    KIV_REPORT_MSG(building, "tower");
    return building;
}

// Takes the same kind of uid as findTowerBuilding but finds the tower logic, which holds the
// target and shoots; the building logic takes the effects on the tower itself.
towers_logic::TowerLogicBase* findTower(int uid) {
    towers_logic::TowerLogicBase* tower = towers_logic::TowerLogicBase::findTowerByUID(uid);
    KIV_REPORT_MSG(tower, "tower");
    return tower;
}

// The buff slot a technology action switches on a unit; -1 when the kind touches no unit.
int buffSlotOfTechAction(int kind) {
    // An int rather than a BuffType, so that -1 can mean none. onTechAction tests for slot >= 0
    // and casts back, so a buff type returned here must not have a negative value.
    switch (kind) {
    case 1:
        return int(BuffType::kineticArmor);
    case 3:
        return int(BuffType::attackDPS);
    case 5:
        return int(BuffType::healthRecover);
    case 7:
        return int(BuffType::invulnerability);
    case 127:
        return int(BuffType::kineticArmorHeroAbility);
    default:
        return -1;
    }
}

// These two kinds act on heroes. They must stay out of buffSlotOfTechAction, because onTechAction
// compares with them only after that has returned -1.
constexpr int kTechActionEmp = 4;
constexpr int kTechActionHacking = 9;

} // namespace

// The default attack of AttackListener, which keeps only a reference; the object is a global, so
// it outlives the listeners made during play.
ReplayAttackState& currentReplayAttack() {
    return gCurrentAttack;
}

// A record names a group, while the script wants a unit type, so the attack translates. For
// onSpawnOwnUnit(2, 12, 7) it is asked for the type of group 2 in atOwn, and the script gets that
// type, the point (12, 7) and true.
void AttackListener::spawnUnit(int armyType, uint8_t group, int x, int y) {
    const int unitType = mAttack.getUnitGroupType(armyType, group);
    callGlobal("spawnUnit",
               {ScriptArg::num(unitType), ScriptArg::pt(spawnPoint(x, y)), ScriptArg::boolean(true)});
}

void AttackListener::onSpawnOwnUnit(uint8_t group, int x, int y) {
    spawnUnit(AttackInfo::atOwn, group, x, y);
}

void AttackListener::onSpawnReinfUnit(uint8_t group, int x, int y) {
    spawnUnit(AttackInfo::atReinf, group, x, y);
}

// No translation here: the script function receives the army type and the group number themselves.
void AttackListener::onSpawnMercUnit(uint8_t group, int x, int y) {
    callGlobal("spawnSpecialUnit",
               {ScriptArg::num(AttackInfo::atMerc), ScriptArg::num(group), ScriptArg::pt(spawnPoint(x, y))});
}

void AttackListener::onSpawnDailyUnit(uint8_t group, int x, int y) {
    spawnUnit(AttackInfo::atDailyUnits, group, x, y);
}

// The group is looked up in the player's own army, atOwn, as the record carries no army type.
void AttackListener::onSpawnClone(uint8_t group, int x, int y) {
    const int unitType = mAttack.getUnitGroupType(AttackInfo::atOwn, group);
    callGlobal("cloneUnit", {ScriptArg::num(unitType), ScriptArg::pt(spawnPoint(x, y))});
}

// The pattern of the handlers below: find the object by its recorded id, then pass the recorded
// values to its replay method. If it is gone, the finder has reported it and the replay goes on
// with the next record.
void AttackListener::onUnitDamage(int unitId, int percent) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_receiveDamage(percent);
}

void AttackListener::onUnitRespawn(int unitId) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_respawn();
}

void AttackListener::onUnitAnabiosis(int unitId) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_anabiosis();
}

void AttackListener::onUnitDurability(int unitId, bool flag) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_durability(flag);
}

void AttackListener::onTowerDurability(int towerUid, bool flag) {
    if (BuildingUpdateLogic* building = findTowerBuilding(towerUid)) building->replay_durability(flag);
}

void AttackListener::onTowerAbsorbDamage(int towerUid) {
    if (BuildingUpdateLogic* building = findTowerBuilding(towerUid)) building->replay_absorbDamage();
}

void AttackListener::onUnitAbsorbDamage(int unitId) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_absorbDamage();
}

void AttackListener::onUnitReactivity(int unitId, float value) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_startReactivity(value);
}

void AttackListener::onUnitReversibility(int unitId) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_startReversibility();
}

void AttackListener::onUnitAttack(int unitId) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_attackTarget();
}

// The path is passed on as a pointer and a length; nothing is copied or kept here, so the points
// need to be valid only as long as the unit's method requires.
void AttackListener::onUnitMove(int unitId, math::Vec2 curPos, math::Vec2 lastPoint, const int8_t* points,
                                int pathLen, float angle) {
    if (UnitUpdateLogic* unit = findUnit(unitId))
        unit->gotoNewDestination(curPos, lastPoint, points, pathLen, angle);
}

void AttackListener::onUnitTarget(int unitId, uint8_t targetKind, int targetId) {
    // The unit needs only a yes or no: kind 0 gives false, and other kinds, such as 1 or 2, give
    // true.
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_setTargetByUID(targetId, targetKind != 0);
}

void AttackListener::onUnitTargetCrit(int unitId) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_onTargetCrit();
}

void AttackListener::onTowerTargetCrit(int towerUid, int value) {
    if (BuildingUpdateLogic* building = findTowerBuilding(towerUid)) building->replay_onTargetCrit(value);
}

void AttackListener::onUnitBerserk(int unitId) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_onUnitStartBerserkEffect();
}

void AttackListener::onTowerBerserk(int towerUid) {
    if (BuildingUpdateLogic* building = findTowerBuilding(towerUid))
        building->replay_onTowerStartBerserkEffect();
}

void AttackListener::onUnitQuantum(int unitId) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_onUnitStartQuantumEffect();
}

void AttackListener::onUnitReflectDamage(int unitId, int value) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_onUnitReflectionDamage(value);
}

void AttackListener::onTowerReflectDamage(int towerUid, int value) {
    if (BuildingUpdateLogic* building = findTowerBuilding(towerUid))
        building->replay_onTowerReflectionDamage(value);
}

void AttackListener::onTowerQuantum(int towerUid) {
    if (BuildingUpdateLogic* building = findTowerBuilding(towerUid))
        building->replay_towerStartQuantumEffect();
}

void AttackListener::onUnitShield(int unitId, bool on) {
    if (UnitUpdateLogic* unit = findUnit(unitId)) unit->replay_setShieldActive(on);
}

void AttackListener::onHeroSpawn(uint8_t heroType, int x, int y) {
    callGlobal("spawnHero", {ScriptArg::num(heroType), ScriptArg::pt(spawnPoint(x, y))});
}

// Unlike onHeroSpawn, this record has no coordinates and does not go through the scripts: the pad
// for that hero type spawns the hero. A missing pad is reported and the record skipped.
void AttackListener::onHeroSpawnAtPad(int heroType) {
    HeropadUpdateLogic* pad = HeropadUpdateLogic::getHeroPadByHeroType(heroType);
    if (!KIV_REPORT_MSG(pad, "!\"Invalid hero pad!\"")) return;
    pad->spawnHero();
}

void AttackListener::onHeroHealth(int heroId, int percent) {
    if (HeroUpdateLogic* hero = findHero(heroId)) hero->replay_setHealthPercent(percent);
}

// Only an ability the record adds takes the recorded countdowns; one the hero has stays as it is.
void AttackListener::onHeroAbility(int heroId, uint8_t ability, float p1, float p2, float p3) {
    HeroUpdateLogic* hero = findHero(heroId);
    // The order of the conditions matters: a missing hero stops before addAbility, and useAbility
    // runs only if addAbility returned true.
    if (hero && hero->addAbility(ability, -1)) HeroUpdateLogic::useAbility(heroId, ability, p1, p2, p3);
}

void AttackListener::onHeroGoToPad(int heroId) {
    if (HeroUpdateLogic* hero = findHero(heroId)) hero->replay_goToHeroPad();
}

// A unit of that id takes it; a building only when no unit has the id.
void AttackListener::onHealEffect(int id) {
    // Looked up without a report, since a miss here only means that the id may belong to a
    // building. Only when both lookups fail is it reported.
    if (UnitUpdateLogic* unit = UnitUpdateLogic::findByUID(id)) {
        unit->replay_onHealEffect();
        return;
    }
    BuildingUpdateLogic* building = BuildingUpdateLogic::findByUID(id);
    if (!KIV_REPORT_MSG(building, "building")) return;
    building->replay_onHealEffect();
}

// Damage to buildings goes through a script function, whereas damage to units goes straight to the
// unit's logic.
void AttackListener::onBuildingDamage(int uid, int percent) {
    callGlobal("replay_inflictDamageToBuildingByUID", {ScriptArg::num(uid), ScriptArg::num(percent)});
}

void AttackListener::onTowerTarget(int towerUid, int targetId, bool targetIsUnit) {
    towers_logic::TowerLogicBase* tower = findTower(towerUid);
    if (!tower) return;
    // A negative id means no target, whatever targetIsUnit says; it must be tested before the
    // lookups, which would report it as missing.
    if (targetId < 0) {
        tower->clearTarget();
    } else if (targetIsUnit) {
        UnitUpdateLogic* unit = UnitUpdateLogic::findByUID(targetId);
        KIV_REPORT_MSG(unit, "unit");
        tower->getTarget().setUnit(unit);
    } else {
        BuildingUpdateLogic* building = BuildingUpdateLogic::findByUID(targetId);
        KIV_REPORT_MSG(building, "building");
        tower->getTarget().setBuilding(building);
    }
}

// The record carries no target: the tower shoots at the one it holds, so the onTowerTarget records
// have to be replayed in their order before it.
void AttackListener::onTowerShoot(int towerUid) {
    if (towers_logic::TowerLogicBase* tower = findTower(towerUid)) tower->shootAtTarget();
}

void AttackListener::onTimeLeft(float seconds) {
    mAttack.setBattleTimerSeconds(seconds);
}

// Works like spawnUnit: the attack turns army type and group into a technology type, and the
// script starts it at the recorded position.
void AttackListener::onTechUse(uint8_t armyType, uint8_t group, math::Vec2 position) {
    const int techType = mAttack.getTechGroupType(armyType, group);
    callGlobal("startTech", {ScriptArg::num(techType), ScriptArg::pt(position)});
}

// The script hears every action; the kinds that act on a unit or hero switch it natively too. A
// unit or hero that is gone is no fault here: the technology may outlive its targets.
void AttackListener::onTechAction(uint8_t kind, int targetId, bool flag) {
    // Example: kind 3 with target 17 and true calls the script, then switches attackDPS on for
    // unit 17. Kind 4 calls setEmpBlocked for hero 17 instead, and a kind such as 2 ends with the
    // script call.
    callGlobal("techAction", {ScriptArg::num(kind), ScriptArg::num(targetId), ScriptArg::boolean(flag)});
    const int slot = buffSlotOfTechAction(kind);
    if (slot >= 0) {
        if (UnitUpdateLogic* unit = UnitUpdateLogic::findByUID(targetId))
            unit->replay_buffChanged(BuffType(slot), flag);
    } else if (kind == kTechActionEmp) {
        HeroUpdateLogic::setEmpBlocked(targetId, flag);
    } else if (kind == kTechActionHacking) {
        HeroUpdateLogic::setHacked(targetId, flag);
    }
}

void AttackListener::onTechUpdateBuff(uint8_t a, int b, int c, int d) {
    callGlobal("techUpdateBuff",
               {ScriptArg::num(a), ScriptArg::num(b), ScriptArg::num(c), ScriptArg::num(d)});
}

void AttackListener::onTechFinish(int techId) {
    // The script is told first, while the native technology has not yet been ended here. The
    // script may end it itself, so a failed lookup afterwards is not reported.
    callGlobal("techFinish", {ScriptArg::num(techId)});
    if (techs_logic::TechUpdateLogic* tech = techs_logic::TechUpdateLogic::findByUID(techId))
        tech->forceEnd();
}

// The shutdown may delete this listener: nothing of it is touched afterwards.
void AttackListener::onBattleEnd() {
    // Must come first: mAttack belongs to this listener, which may no longer exist after the next
    // call.
    mAttack.finishBattle();
    lua_support::shutdownReplayListener();
}

} // namespace gameAPI

namespace attack_listener {
namespace {

// Replay mode is switched on before the listener exists, so the towers are already in it when the
// first record arrives.
gameAPI::AttackLog::ReplayListener* create() {
    towers_logic::TowerLogicBase::setReplayMode(true);
    return new gameAPI::AttackListener();
}

void destroy(gameAPI::AttackLog::ReplayListener* listener) {
    // Deleting through the type that create() made does not depend on a virtual destructor in the
    // base. The cast is valid only for listeners from create().
    delete static_cast<gameAPI::AttackListener*>(listener);
    towers_logic::TowerLogicBase::setReplayMode(false);
}

// Has static storage, so the pointer handed over in init() stays valid until shutdown() takes it
// back.
constexpr lua_support::ReplayListenerCalls kCalls = {&create, &destroy};

} // namespace

void init() {
    lua_support::setReplayListenerCalls(&kCalls);
}

void shutdown() {
    // The listener goes while kCalls is still set, because destroy() is what deletes it and ends
    // the towers' replay mode.
    lua_support::shutdownReplayListener();
    lua_support::setReplayListenerCalls(nullptr);
}

} // namespace attack_listener
