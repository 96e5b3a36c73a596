// The multi-rocket tower: its script unfolds it before it may fire and folds it when the target
// is lost; its rockets land after a fixed time and splash the enemies around the one struck.
#pragma once

#include "sources/gameplay/towers_logic/logical_bullet.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/logic_call.h"

namespace towers_logic {

class MultiRocketUpdateLogic : public TowerLogicBase {
public:
    enum PrepareState { kFolded = 0, kPreparing = 1, kPrepared = 2 };

    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    // Shoots only unfolded.
    bool isReadyToShoot() const override { return mPreparedForAttackState == kPrepared; }

    bool setTimeToTarget(float seconds);
    bool setSplashRange(float range);
    bool setShootingAnimationTotalTime(float seconds);
    void setPrepareForAttackState(int prepareState);
    int getPrepareForAttackState() const { return mPreparedForAttackState; }

    void splashUnits(UnitTarget* struck);
    void splashBuildings(BuildingUpdateLogic* struck);

private:
    float mTimeToTarget = 1.0f;
    float mShootingAnimationTotalTime = 1.0f;
    float mSplashRange = 0.0f;
    int mPreparedForAttackState = kFolded;
    battle::HandleList mVictims{256}; // the victims of the current splash
};

class MultiRocketBullet : public LogicalBullet {
public:
    using LogicalBullet::LogicalBullet;
    bool update(float dt) override;
};

} // namespace towers_logic
