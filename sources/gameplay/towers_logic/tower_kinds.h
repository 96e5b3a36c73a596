// The gatling (instant hit), rocket launcher and plasma (one bullet each) and anti-air (bullets
// at the target and its neighbours) towers. Anti-air shots are written to the attack log like the
// others', so a replay shows them instead of letting the tower shoot by itself.
#pragma once

#include "sources/gameplay/towers_logic/tower_logic_base.h"

namespace towers_logic {

class GatlingUpdateLogic : public TowerLogicBase {
public:
    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
};

class RocketLauncherUpdateLogic : public TowerLogicBase {
public:
    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    bool setBulletSpeed(float speed);

protected:
    float mBulletSpeed = 1.0f;
};

class PlasmaUpdateLogic : public TowerLogicBase {
public:
    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    bool hasAppeared() const override { return mAppearCurrent >= mAppearEnd; }
    bool setBulletSpeed(float speed);
    void setAppearDelay(float seconds);
    void setAppeared();
    bool isAppearing() const { return mAppearing; }

private:
    float mAppearCurrent = 0.0f;
    float mAppearEnd = 0.0f;
    float mBulletSpeed = 1.0f;
    bool mAppearing = false;
};

class AntiAirUpdateLogic : public TowerLogicBase {
public:
    static constexpr float kLaunchDelay = 0.3f;

    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    bool setBulletSpeed(float speed);
    bool setSplashRange(float range);
    float getLaunchDelay() const { return mLaunchDelay; }

private:
    float mBulletSpeed = 1.0f;
    float mLaunchDelay = 0.0f;
    float mSplashRange = 0.0f;
};

// Flight time to a target at distance at a speed; a speed of 0 arrives at once.
float flightTime(float distance, float speed);

} // namespace towers_logic
