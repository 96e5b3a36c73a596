/*
 * Serves the battle code from the game's current star base: questions are answered from its
 * buildings, artifacts and attack record, and commands are passed on to them. Three private
 * lookups fetch the base anew for each call and give null when there is none. Methods that read a
 * record fall back to a fixed answer in that case, and the setters do nothing. No pointer is kept
 * between calls, so a building found by one call may be gone at the next.
 */
#include "sources/gameplay/update_logic/star_base_battle_model.h"

#include "sources/gameapi/logic/artifact/artifact.h"
#include "sources/gameapi/logic/artifact/artifact_list.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/buildings/defensive/defensive_buildings.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

namespace battle {

gameAPI::Building* StarBaseBattleModel::building(int uid) {
    gameAPI::StarBase* base = gameAPI::getStarBase();
    return base ? base->getBuildingByUID(uid) : nullptr;
}

gameAPI::Artifact* StarBaseBattleModel::artifact(int uid) {
    gameAPI::StarBase* base = gameAPI::getStarBase();
    return base ? base->getArtifactList()->getArtifactByUID(uid) : nullptr;
}

gameAPI::AttackInfo* StarBaseBattleModel::attack() {
    gameAPI::StarBase* base = gameAPI::getStarBase();
    return base ? base->getAttackInfo() : nullptr;
}

bool StarBaseBattleModel::hasBuilding(int uid) {
    return building(uid) != nullptr;
}

bool StarBaseBattleModel::isTower(int uid) {
    // A dynamic_cast of null gives null, so an unknown UID answers false without a check of its
    // own.
    return dynamic_cast<gameAPI::BaseTower*>(building(uid)) != nullptr;
}

int StarBaseBattleModel::getBuildingType(int uid) {
    gameAPI::Building* b = building(uid);
    // A missing building reads as -1, which callers must rule out before they use the result as a
    // type or an index.
    return b ? int(b->getBuildingType()) : -1;
}

int StarBaseBattleModel::getBuildingGroup(int uid) {
    gameAPI::Building* b = building(uid);
    // The fallback here is kNumBuildingGroups and not -1 as for the type, so the two results need
    // different tests.
    return b ? int(b->getBuildingGroup()) : kNumBuildingGroups;
}

int StarBaseBattleModel::getBuildingLevel(int uid) {
    gameAPI::Building* b = building(uid);
    return b ? b->getLevel() : 0;
}

float StarBaseBattleModel::getHealth(int uid) {
    gameAPI::Building* b = building(uid);
    // A missing building reads the same as one with no health left; hasBuilding tells the two
    // apart.
    return b ? b->getHealth() : 0.0f;
}

float StarBaseBattleModel::getMaxHealth(int uid) {
    gameAPI::Building* b = building(uid);
    return b ? b->getMaxHealth() : 0.0f;
}

void StarBaseBattleModel::setHealth(int uid, float health) {
    if (gameAPI::Building* b = building(uid)) b->setHealth(health);
}

void StarBaseBattleModel::setMaxHealth(int uid, int health) {
    if (gameAPI::Building* b = building(uid)) b->setMaxHealth(health);
}

bool StarBaseBattleModel::isUpgrading(int uid) {
    gameAPI::Building* b = building(uid);
    return b && b->isUpgrading();
}

bool StarBaseBattleModel::isRuined(int uid) {
    gameAPI::Building* b = building(uid);
    // False also covers a missing building, so it does not prove that one is standing there.
    return b && b->isRuined();
}

bool StarBaseBattleModel::makeDamage(int uid, double damage) {
    gameAPI::Building* b = building(uid);
    // False means that the building is missing or that it answered false itself; the caller cannot
    // tell which from this result.
    return b && b->makeDamage(damage);
}

BattleModel::HitPreview StarBaseBattleModel::previewHit(int uid, double damage) {
    gameAPI::Building* b = building(uid);
    // With no building the caller gets a default HitPreview, so it need not test the UID first.
    if (!b) return HitPreview{};
    const gameAPI::Building::HitPlan plan = b->planHit(damage);
    // Copies the plan into the model's own type, which keeps callers independent of the Building
    // class. Health is narrowed to float, the type getHealth answers in.
    return HitPreview{plan.applies, plan.percent, float(plan.health)};
}

int StarBaseBattleModel::getLastHitPercent(int uid) {
    gameAPI::Building* b = building(uid);
    return b ? b->getLastHitPercent() : 0;
}

int StarBaseBattleModel::typeToProto(int buildingType) {
    // Asks the class and not a particular building, so no UID or base is looked up. The two
    // favorite lookups below work the same way, from a tower type and level.
    return gameAPI::Building::typeToProto(buildingType);
}

int StarBaseBattleModel::getFavoriteUnit(int buildingType, int level) {
    return gameAPI::BaseTower::getInfo_favoriteUnit(buildingType, level);
}

float StarBaseBattleModel::getFavoriteDamageCoef(int buildingType, int level) {
    return gameAPI::BaseTower::getInfo_favoriteDmgCoef(buildingType, level);
}

int StarBaseBattleModel::getArtifactsForTower(int buildingType, int* uids, int capacity) {
    gameAPI::StarBase* base = gameAPI::getStarBase();
    if (!base) return 0;
    int count = 0;
    // The caller owns the array and must give it room for capacity entries. Null entries are
    // skipped and UIDs beyond the capacity are dropped, so the result is the number written: 5
    // artifacts with a capacity of 3 give 3. A result equal to the capacity may therefore mean
    // that there were more.
    for (gameAPI::Artifact* a : base->getArtifactList()->getArtifactsForTower(buildingType))
        if (a && count < capacity) uids[count++] = a->getUID();
    return count;
}

int StarBaseBattleModel::getArtifactType(int uid) {
    gameAPI::Artifact* a = artifact(uid);
    return a ? a->getType() : -1;
}

int StarBaseBattleModel::getArtifactValue(int uid, const char* key) {
    gameAPI::Artifact* a = artifact(uid);
    // A missing artifact gives 0, which a caller cannot tell from a parameter that is really 0.
    return a ? a->getLevelParam(key) : 0;
}

bool StarBaseBattleModel::artifactHasProbability(int uid) {
    gameAPI::Artifact* a = artifact(uid);
    return a && a->hasProbability();
}

bool StarBaseBattleModel::artifactTryToUse(int uid) {
    gameAPI::Artifact* a = artifact(uid);
    // Every call goes to rollUsing, so it belongs once at the moment of use. To ask about the
    // state later, use artifactIsUsing, which makes no roll.
    return a && a->rollUsing();
}

bool StarBaseBattleModel::artifactIsUsing(int uid) {
    gameAPI::Artifact* a = artifact(uid);
    return a && a->isUsing();
}

int StarBaseBattleModel::getAttackStatus() {
    gameAPI::AttackInfo* info = attack();
    // Without an attack record the status is sInvalid, so code that waits for sBattle, as the hero
    // spawn does, stands still.
    return info ? info->getStatus() : sInvalid;
}

int StarBaseBattleModel::getDestroyedPercent() {
    gameAPI::AttackInfo* info = attack();
    return info ? info->getDestroyedPercent() : 0;
}

void StarBaseBattleModel::towerShoot(int towerUid) {
    gameAPI::AttackInfo* info = attack();
    if (info) info->towerShoot(building(towerUid));
}

void StarBaseBattleModel::towerTarget(int towerUid, int targetId, bool targetIsUnit) {
    gameAPI::AttackInfo* info = attack();
    if (info) info->towerTarget(building(towerUid), targetId, targetIsUnit);
}

void StarBaseBattleModel::towerTargetCrit(int towerUid, int targetId) {
    if (gameAPI::AttackInfo* info = attack()) info->towerTargetCrit(towerUid, targetId);
}

void StarBaseBattleModel::buildingDamage(int uid, int percent) {
    gameAPI::AttackInfo* info = attack();
    // Damage is passed to the attack record only while that record says it is in battle; the tower
    // commands above make no such test.
    if (info && info->inBattle()) info->buildingDamage(uid, percent);
}

bool StarBaseBattleModel::admitBuildingHit(bool damage, bool durability) {
    gameAPI::AttackInfo* info = attack();
    // Here the fallback is a yes: with no attack record there is nothing to refuse the hit, and a
    // false would block it.
    return !info || info->admitBuildingHit(damage, durability);
}

void StarBaseBattleModel::durabilityTower(int towerUid, bool active) {
    if (gameAPI::AttackInfo* info = attack()) info->durabilityTower(towerUid, active);
}

void StarBaseBattleModel::towerStartQuantumEffect(int towerUid) {
    if (gameAPI::AttackInfo* info = attack()) info->towerStartQuantumEffect(towerUid);
}

} // namespace battle
