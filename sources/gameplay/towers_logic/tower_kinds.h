// The gatling (instant hit), rocket launcher and plasma (one bullet each) and anti-air (bullets
// at the target and its neighbours) towers. Anti-air shots are written to the attack log like the
// others', so a replay shows them instead of letting the tower shoot by itself.
#pragma once

#include "sources/gameplay/towers_logic/tower_logic_base.h"

namespace towers_logic {

// Seconds a tower sprite animates after a shot; values that are not numbers or negative are refused.
bool setAnimationTime(float* field, float seconds);

class GatlingUpdateLogic : public TowerLogicBase {
public:
    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    void createSprites() override; // looping

private:
    int mDirection = -1; // the direction whose frames the sprite shows
};

class RocketLauncherUpdateLogic : public TowerLogicBase {
public:
    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    void createSprites() override; // looping, on frame 0
    bool setBulletSpeed(float speed);
    bool setShootingAnimationTotalTime(float seconds) {
        return setAnimationTime(&mShootingAnimationTotalTime, seconds);
    }

protected:
    float mBulletSpeed = 1.0f;
    float mShootingAnimationTotalTime = 1.0f;
    int mDirection = -1;
};

class PlasmaUpdateLogic : public TowerLogicBase {
public:
    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    bool hasAppeared() const override { return mAppearCurrent >= mAppearEnd; }
    void createSprites() override; // transparent until it has appeared
    bool setBulletSpeed(float speed);
    void setAppearDelay(float seconds);
    void setAppeared();
    bool isAppearing() const { return mAppearing; }
    void startAppearTowerSprite() { mAppearSpriteAnimating = true; }

private:
    float mAppearCurrent = 0.0f;
    float mAppearEnd = 0.0f;
    float mBulletSpeed = 1.0f;
    bool mAppearing = false;
    bool mAppearSpriteAnimating = false;
};

class AntiAirUpdateLogic : public TowerLogicBase {
public:
    static constexpr float kLaunchDelay = 0.3f;

    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    void createSprites() override; // on frame 0
    bool setBulletSpeed(float speed);
    bool setSplashRange(float range);
    // Stored only: a shot's animation plays its frames once.
    bool setShootingAnimationTotalTime(float seconds) {
        return setAnimationTime(&mShootingAnimationTotalTime, seconds);
    }
    float getLaunchDelay() const { return mLaunchDelay; }

private:
    void updateSprite(float dt);

    float mBulletSpeed = 1.0f;
    float mLaunchDelay = 0.0f;
    float mSplashRange = 0.0f;
    float mShootingAnimationTotalTime = 1.0f;
    bool mShotAnimationPlaying = false;
    int mDirection = -1;
};

// Flight time to a target at distance at a speed; a speed of 0 arrives at once.
float flightTime(float distance, float speed);

} // namespace towers_logic
