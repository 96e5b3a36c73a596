// The tesla tower: a lightning strikes its target after a delay; a struck unit passes it on,
// after a second delay, to every other enemy within the chain radius. Its shots are written to the
// attack log, so a replay shows them instead of letting the tower shoot by itself.
#pragma once

#include "sources/gameplay/towers_logic/logical_bullet.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"

namespace towers_logic {

class TeslaUpdateLogic : public TowerLogicBase {
public:
    using TowerLogicBase::TowerLogicBase;
    bool update(float dt) override;
    void shoot() override;
    bool soundsAtShot() const override { return false; }

    bool setLightningsDelays(float first, float child);
    bool setAdditionalAttackRange(float range);
    float getChildLightningDelay() const { return mChildLightningDelay; }
    float getAdditionalAttackRange() const { return mAdditionalAttackRange; }

private:
    float mFirstLightningDelay = 1.0f;
    float mChildLightningDelay = 1.0f;
    float mAdditionalAttackRange = 1.0f;
};

class LightningBullet : public LogicalBullet {
public:
    using LogicalBullet::LogicalBullet;
    bool update(float dt) override;
};

class ChildLightningBullet : public LogicalBullet {
public:
    ChildLightningBullet(float flightTime, float damage, UnitTarget* unit, UnitTarget* parent,
                         TowerLogicBase* tower);
    bool update(float dt) override;

private:
    LogicHandle mParentUnit; // the unit the chain comes from, drawn from by the effect
};

} // namespace towers_logic
