// The game's replay listener: turns every record of a replayed attack log into the same effect in
// the live battle. Spawns go to the scripts' global functions, everything that happens to a unit,
// hero, building, tower or technology goes to that object's battle logic. A record naming an
// object that is gone is reported and skipped. While the listener made for setupReplayListener
// lives, the towers run in replay mode.
#pragma once

#include "sources/gameapi/logic/attack/attack_log.h"

namespace gameAPI {

// What the listener needs of the attack being replayed.
class ReplayAttackState {
public:
    virtual ~ReplayAttackState() = default;
    virtual int getUnitGroupType(int armyType, int group) = 0;
    virtual int getTechGroupType(int armyType, int group) = 0;
    virtual void setBattleTimerSeconds(float seconds) = 0;
    virtual void finishBattle() = 0; // with an empty reason
};

// The attack of the current star base; without a base every call logs and does nothing.
ReplayAttackState& currentReplayAttack();

class AttackListener final : public AttackLog::ReplayListener {
public:
    explicit AttackListener(ReplayAttackState& attack = currentReplayAttack()) : mAttack(attack) {}
    ~AttackListener() = default;

    void onSpawnOwnUnit(uint8_t group, int x, int y) override;
    void onSpawnReinfUnit(uint8_t group, int x, int y) override;
    void onSpawnMercUnit(uint8_t group, int x, int y) override;
    void onSpawnDailyUnit(uint8_t group, int x, int y) override;
    void onSpawnClone(uint8_t group, int x, int y) override;
    void onUnitDamage(int unitId, int percent) override;
    void onUnitRespawn(int unitId) override;
    void onUnitAnabiosis(int unitId) override;
    void onUnitDurability(int unitId, bool flag) override;
    void onTowerDurability(int towerUid, bool flag) override;
    void onTowerAbsorbDamage(int towerUid) override;
    void onUnitAbsorbDamage(int unitId) override;
    void onUnitReactivity(int unitId, float value) override;
    void onUnitReversibility(int unitId) override;
    void onUnitAttack(int unitId) override;
    void onUnitMove(int unitId, math::Vec2 curPos, math::Vec2 lastPoint, const int8_t* points, int pathLen,
                    float angle) override;
    void onUnitTarget(int unitId, uint8_t targetKind, int targetId) override;
    void onUnitTargetCrit(int unitId) override;
    void onTowerTargetCrit(int towerUid, int value) override;
    void onUnitBerserk(int unitId) override;
    void onTowerBerserk(int towerUid) override;
    void onUnitQuantum(int unitId) override;
    void onUnitReflectDamage(int unitId, int value) override;
    void onTowerReflectDamage(int towerUid, int value) override;
    void onTowerQuantum(int towerUid) override;
    void onUnitShield(int unitId, bool on) override;
    void onHeroSpawn(uint8_t heroType, int x, int y) override;
    void onHeroSpawnAtPad(int heroType) override;
    void onHeroHealth(int heroId, int percent) override;
    void onHeroAbility(int heroId, uint8_t ability, float p1, float p2, float p3) override;
    void onHeroGoToPad(int heroId) override;
    void onHealEffect(int id) override;
    void onBuildingDamage(int uid, int percent) override;
    void onTowerTarget(int towerUid, int targetId, bool targetIsUnit) override;
    void onTowerShoot(int towerUid) override;
    void onTimeLeft(float seconds) override;
    void onTechUse(uint8_t armyType, uint8_t group, math::Vec2 position) override;
    void onTechAction(uint8_t kind, int targetId, bool flag) override;
    void onTechUpdateBuff(uint8_t a, int b, int c, int d) override;
    void onTechFinish(int techId) override;
    // Finishes the battle, then shuts the script-made listener down (this one, when it is that).
    void onBattleEnd() override;

private:
    void spawnUnit(int armyType, uint8_t group, int x, int y);

    ReplayAttackState& mAttack;
};

} // namespace gameAPI

namespace attack_listener {

void init();     // setupReplayListener makes listeners from now on
void shutdown(); // a listener still installed goes, and no more are made

} // namespace attack_listener
