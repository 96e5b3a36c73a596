// The battle logic common to every defence tower: attack parameters from the tower's script, the
// target, the attack cycle (search, reload countdown, shot), pause, EMP block and hacking, the
// tower artifacts and the favourite-unit bonus, the bullets in flight and a registry of towers.
// Each kind implements shoot and composes its update from the steps here. In replay mode the
// towers neither choose targets nor time shots: the replay sets targets and fires shots.
#pragma once

#include "sources/gameplay/towers_logic/target.h"
#include "sources/gameplay/update_logic/building_update_logic.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class GameSound;

namespace towers_logic {

class LogicalBullet;

class TowerLogicBase : public BuildingUpdateLogic {
public:
    static constexpr int kMaxTowers = 64;
    static constexpr int kMaxBullets = 300;
    // Shots one attack step may fire; the countdown is then brought back to 0.
    static constexpr int kMaxShotsPerStep = kMaxBullets;

    explicit TowerLogicBase(GamePosition* position);
    ~TowerLogicBase() override;

    bool update(float dt) override; // the update tail: EMP and hacking countdowns, then the building's
    bool receiveDamage(float damage, luaKiv::LuaRef attacker) override;
    bool canUseDurabilityArtifact() override;
    bool isUsingArtifact(int artifactType) override;
    int getDurabilityDuration() override { return int(mDurabilityDuration); }
    bool isAttackShieldDeactivate() override { return mAttackShieldDeactivate; }
    bool isEmpBlocking() const override { return mEmpBlockTime > 0.0f; }
    bool isHacking() const override { return mHackingTime > 0.0f; }
    void applyModules() override;
    virtual void shoot() = 0;

    // Configuration by the tower's script; values that are not numbers, negative or (for the
    // cycle time) not above 0 are refused and the old value kept. False when refused.
    bool setDPS(float dps);
    bool setAttackRange(float range);
    bool setDeadZone(float deadZone);
    bool setAttackCycleTime(float seconds);
    void setTargetType(int targetType) { mTarget.setTargetType(targetType); }
    void setCanRotate(bool value) { mCanRotate = value; }
    void setAttackShieldDeactivate(bool value) { mAttackShieldDeactivate = value; }
    void setGameAPIBaseObjectUniqueID(unsigned uid);
    void setDestroyed();
    void clearTarget() { mTarget.clear(mBaseTowerUid); }
    void pause();
    void unpause();
    // The sound template played at each shot; a looping one plays while the tower has a target.
    void configureAttackSound(const char* templateName, bool loop);
    void playAttackSound();
    void stopAttackSound();
    bool isAttackSoundPlaying() const { return mAttackSound != nullptr; }

    float getDPS() const { return mDPS; }
    float getRotation() const { return mRotation; }
    int getDirection() const;
    float getTargetsAvg() const;
    bool isActive() const;
    bool canAct() const { return isActive() && !mDestroyed; }
    int getBaseTowerUid() const { return mBaseTowerUid; } // -1 without a star-base tower
    Target& getTarget() { return mTarget; }
    float getReloadTime() const { return mReloadTime; }
    float getAttackCycleTime() const { return mAttackCycleTime; }
    int getArtifact(int type) const; // the artifact UID, -1 when absent
    float getRampageCoef() const { return mRampageCoef; }
    int getTargetsHit() const { return mTargetsHit; }
    int getShotsFired() const { return mShotsFired; }
    int getBulletsCount() const { return int(mBullets.size()); }

    // EMP and hacking by the technologies.
    void addEmpBlock(float duration);
    void addHacking(float duration, float damageCoef);

    // Steps the kinds compose.
    void updateAttack(float dt);
    // Whether the kind may shoot at its tracked target now (a multi-rocket must unfold first).
    virtual bool isReadyToShoot() const { return true; }
    void updateIdleRotation(float dt);
    void updateBullets(float dt);
    void setRotation(float angle);
    // The replayed shot.
    void shootAtTarget();

    // Damage per shot: against buildings, and against a unit of a type (favourite-unit bonus).
    float getDamagePerShot() const;
    float getDamagePerShot(int unitType) const;
    void spawnBullet(float flightTime, float damage, BuildingUpdateLogic* building);
    void spawnBullet(float flightTime, float damage, UnitTarget* unit);
    void addBullet(LogicalBullet* bullet); // takes ownership; a full list deletes it
    void deleteBullets();
    // The critical roll of the destruction artifact: *dealt is the damage dealt.
    bool rollCritical(float damage, float* dealt);
    float getCritFactor() const;
    void reportAnalytics(float damage); // the global "onAnalyticsReceiveDamage"
    float distanceToTarget() const;
    bool isTargetValid() const { return mTarget.isTargetAlive(); }

    static int getTowersCount();
    static TowerLogicBase* getTower(unsigned index); // null, reported, beyond the count
    static TowerLogicBase* findTowerByUID(int uid);
    static void setReplayMode(bool replay) { msReplayMode = replay; }
    static bool isReplayMode() { return msReplayMode; }

protected:
    void recordShot(); // a tower shot in the attack log

    int mPaused = 0;
    bool mDestroyed = false;
    float mAttackRange = 1.0f;
    float mDeadZone = 0.0f;
    float mRotation = 0.0f;
    float mDPS = 0.0f;
    float mIdleTime = 0.0f;
    bool mCanRotate = false;
    int mBaseTowerUid = -1;
    Target mTarget;
    int mFavoriteUnitType = 10;
    float mFavoriteDamageCoef = 1.0f;
    float mReloadTime = 0.0f;
    float mAttackCycleTime = 1.0f;
    std::vector<std::unique_ptr<LogicalBullet>> mBullets;
    bool mRampage = false;
    bool mHasQuantum = false;
    float mRampageCoef = 1.0f;
    std::map<int, int> mArtifacts; // artifact type -> artifact UID
    float mDurabilityDuration = 0.0f;
    bool mAttackShieldDeactivate = false;
    int mTargetsHit = 0;
    int mShotsFired = 0;
    float mEmpBlockTime = 0.0f;
    float mHackingTime = 0.0f;
    float mHackingDamageCoef = 1.0f;
    std::string mAttackSoundName; // looked up at each shot: templates may go
    GameSound* mAttackSound = nullptr;

    static bool msReplayMode;

private:
    static std::vector<TowerLogicBase*> msTowers;
};

} // namespace towers_logic
