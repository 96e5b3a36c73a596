// The battle logic common to every defence tower: attack parameters from the tower's script, the
// target, the attack cycle (search, reload countdown, shot), pause, EMP block and hacking, the
// tower artifacts and the favourite-unit bonus, the bullets in flight and a registry of towers.
// Each kind implements shoot and composes its update from the steps here. In replay mode the
// towers neither choose targets nor time shots: the replay sets targets and fires shots.
#pragma once

#include "native/tools/simple_string.h"
#include "sources/gameplay/towers_logic/target.h"
#include "sources/gameplay/update_logic/building_update_logic.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AnimSprite;
class GameSound;
class Sprite;

namespace towers_logic {

class LogicalBullet;

class TowerLogicBase : public BuildingUpdateLogic {
public:
    static constexpr int kMaxTowers = 64;
    static constexpr int kMaxBullets = 300;
    // Shots one attack step may fire; the countdown is then brought back to 0.
    static constexpr int kMaxShotsPerStep = kMaxBullets;
    static constexpr int kDirections = 8;
    static constexpr int kSpriteLayer = 1;
    static constexpr int kShadowLayer = 1010;
    static constexpr int kMaxAnimFrames = 1024;

    explicit TowerLogicBase(GamePosition* position);
    ~TowerLogicBase() override;

    bool update(float dt) override; // the update tail: EMP and hacking countdowns, then the building's
    bool receiveDamage(float damage, luaKiv::LuaRef attacker) override;
    bool canUseDurabilityArtifact() override;
    bool hasDurabilityArtifact() const override;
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

    // Sprites, made only by the client's scripts: the tower sprite on a frame storage per direction
    // (names from printf-like formats with the visual level and the direction) and the shadow
    // sprite, with the script's plate. Without sprites the sprite operations do nothing.
    void setSpriteNames(const char* towerFormat, const char* shadowFormat);
    void configureAnimation(const char* towerFormat, const char* shadowFormat, math::Vec2 offset, float fps,
                            int frames, float shadowAlpha);
    virtual void createSprites(); // the kinds adjust the sprites after the base's
    void destroySprites();
    void updateSpritePosition(int z);
    void updatePlatePosition(); // the shadow on the centre, then the script's "updatePlatePosition"
    void setVisible(bool visible);
    AnimSprite* getSprite() const { return mSprite; }
    Sprite* getShadowSprite() const { return mShadowSprite; }
    int getFrameStorageId(int direction) const;
    int getVisualLevel(); // the script's "getVisualLevel", at least 1
    const char* getSpriteNameBuffer() const { return mSpriteNameBuffer.c_str(); }
    const char* getShadowSpriteNameBuffer() const { return mShadowSpriteNameBuffer.c_str(); }
    // The name of a printf-like format with the level and, unless -1, the direction number;
    // false, with the name empty, for a format of other fields.
    static bool formatSpriteName(const char* format, int level, int direction, std::string* name);

    // EMP and hacking by the technologies.
    void addEmpBlock(float duration);
    void addHacking(float duration, float damageCoef);

    // Steps the kinds compose.
    void updateAttack(float dt);
    // Whether the kind may shoot at its tracked target now (a multi-rocket must unfold first).
    virtual bool isReadyToShoot() const { return true; }
    // Whether the attack sound plays as a shot leaves (the tesla's plays as its lightning strikes).
    virtual bool soundsAtShot() const { return true; }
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
    void onLeavePlay() override;
    void recordShot(); // a tower shot in the attack log
    // Sprite rule helpers; nothing without the tower sprite.
    void switchDirectionFrames(int* direction); // to the frames of getDirection when it changed
    void showFrame(int frame);
    void showLastFrame();
    void advanceSprite(float dt);
    void setSpriteAlphas(float towerAlpha, float shadowAlpha);
    Sprite* makeShadowSprite(int direction); // the shadow of that direction (-1: not rotating)
    void releaseSprites();                   // the sprites and frame storages, without the plate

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
    SimpleString<64> mSpriteName;
    SimpleString<64> mSpriteNameBuffer;
    SimpleString<64> mShadowSpriteName;
    SimpleString<64> mShadowSpriteNameBuffer;
    math::Vec2 mSpriteOffset{0.0f, 0.0f};
    float mAnimationFps = 0.0f;
    int mFramesCount = 0;
    float mShadowAlpha = 1.0f;
    int mSpriteFrameStorageIds[kDirections] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t mFrameStoragesGeneration = 0; // AnimSprite's when the ids were taken
    AnimSprite* mSprite = nullptr;         // owned, as is the shadow: scripts may not destroy them
    Sprite* mShadowSprite = nullptr;
    bool mPlateCreated = false; // the script's plate exists: between createSprites and destroySprites

    static bool msReplayMode;

private:
    void leaveBattle(); // registry, sound and sprites let go

    static std::vector<TowerLogicBase*> msTowers;
};

} // namespace towers_logic
