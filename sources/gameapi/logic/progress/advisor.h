// Advisors: the premium advisor's activity, its time and production coefficients and the drone
// bonuses of its configuration ("advisor_premium").
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/rules/advisers_rules.h"

namespace game_logic::advisers {
class PremiumAdviser;
}

namespace gameAPI {

class BaseAdvisor : public StarBaseModule {
public:
    BaseAdvisor(StarBase* starBase, int advisorType) : StarBaseModule(starBase), mAdvisorType(advisorType) {}
    virtual ~BaseAdvisor() = default;
    virtual void update(float dt);
    int getAdvisorType() const { return mAdvisorType; }
    int getAdvisorTimeLeft() const;
    bool isActive() const { return mState.active && mState.timeLeft > 0; }
    void setAdvisorTimeLeft(int seconds);

protected:
    int mAdvisorType;
    advisers::PremiumAdvisorState mState;
    double mTimeFraction = 0.0; // part of a second not yet taken off
};

class PremiumAdvisor : public BaseAdvisor {
public:
    explicit PremiumAdvisor(StarBase* starBase) : BaseAdvisor(starBase, 0) {}
    bool load(const game_logic::advisers::PremiumAdviser& record);
    bool buy(const char* transactionId, bool extend, const char* purchaseItem);
    // 0 advisor, 1 chief, 2 high, 3 none.
    int getLevel() const { return isActive() && mState.level >= 0 ? mState.level : 3; }
    bool canBuy() const { return mState.canBuy; }
    // 1 while inactive, else 1 less the level's reduction, rounded to four decimals.
    double getUpgradeTimeCoeff() const;
    // 1 while inactive, else 1 plus the level's units speed-up.
    float getProductionCoef() const;
    double getMiningRatio() const;

    static int getDronesBuildCostDecreasePercent(int dronesCount);
    static int getDronesBuildTimeSpeedupPercent(int dronesCount);
    static int getDronesUnitsUpgradeCostDecreasePercent(int dronesCount);
    static int getDronesUnitsUpgradeTimeSpeedupPercent(int dronesCount);

private:
    double levelValue(const char* key) const;
};

} // namespace gameAPI
