// The battle model over the current star base (gameAPI::getStarBase): buildings and artifacts
// are looked up by UID on every call, so a building the star base dropped reads as none. The
// game shell installs one with battle::installModel when a battle scene starts.
#pragma once

#include "sources/gameplay/update_logic/battle_model.h"

namespace gameAPI {
class AttackInfo;
class Building;
class Artifact;
} // namespace gameAPI

namespace battle {

class StarBaseBattleModel final : public BattleModel {
public:
    bool hasBuilding(int uid) override;
    bool isTower(int uid) override;
    int getBuildingType(int uid) override;
    int getBuildingGroup(int uid) override;
    int getBuildingLevel(int uid) override;
    float getHealth(int uid) override;
    float getMaxHealth(int uid) override;
    void setHealth(int uid, float health) override;
    void setMaxHealth(int uid, int health) override;
    bool isUpgrading(int uid) override;
    bool isRuined(int uid) override; // destroyed already when the base was loaded
    bool makeDamage(int uid, double damage) override;
    HitPreview previewHit(int uid, double damage) override;
    int getLastHitPercent(int uid) override;
    int typeToProto(int buildingType) override;
    int getFavoriteUnit(int buildingType, int level) override;
    float getFavoriteDamageCoef(int buildingType, int level) override;
    int getArtifactsForTower(int buildingType, int* uids, int capacity) override;
    int getArtifactType(int uid) override;
    int getArtifactValue(int uid, const char* key) override;
    bool artifactHasProbability(int uid) override;
    bool artifactTryToUse(int uid) override;
    bool artifactIsUsing(int uid) override;
    int getAttackStatus() override;
    int getDestroyedPercent() override;
    void towerShoot(int towerUid) override;
    void towerTarget(int towerUid, int targetId, bool targetIsUnit) override;
    void towerTargetCrit(int towerUid, int targetId) override;
    void buildingDamage(int uid, int percent) override;
    bool admitBuildingHit(bool damage, bool durability) override;
    void durabilityTower(int towerUid, bool active) override;
    void towerStartQuantumEffect(int towerUid) override;

private:
    static gameAPI::Building* building(int uid);
    static gameAPI::Artifact* artifact(int uid);
    static gameAPI::AttackInfo* attack();
};

} // namespace battle
