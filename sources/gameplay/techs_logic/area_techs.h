// The energy shield and fury: every step they give their buff to the attacker's units and heroes
// that entered the circle and take it back from those that left; when they end, every unit they
// buffed loses it. The shield makes up to its capacity invulnerable; fury raises the attack by
// a rate of the unit's group.
#pragma once

#include "sources/gameplay/techs_logic/tech_update_logic.h"

namespace techs_logic {

class EnergyShieldUpdateLogic : public TechUpdateLogicForAttackers {
public:
    using TechUpdateLogicForAttackers::TechUpdateLogicForAttackers;
    ~EnergyShieldUpdateLogic() override;
    void setLevel(int level) override; // capacity and the module's extra shield time
    bool stepEffect(float dt) override;
    void start() override;
    void end() override;
    int getTechType() const override { return ttEnergyShield; }
    int getCapacity() const { return mCapacity; }

protected:
    void onLeavePlay() override; // ends the effect on what it changed
private:
    int mCapacity = 0;
};

class FuryUpdateLogic : public TechUpdateLogicForAttackers {
public:
    using TechUpdateLogicForAttackers::TechUpdateLogicForAttackers;
    ~FuryUpdateLogic() override;
    void setLevel(int level) override;
    bool stepEffect(float dt) override;
    void start() override;
    void end() override;
    int getTechType() const override { return ttFury; }
    float getDps() const { return mDps; }

protected:
    void onLeavePlay() override; // ends the effect on what it changed
private:
    float mDps = 0.0f;
};

} // namespace techs_logic
