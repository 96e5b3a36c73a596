/*
 * Counts down the advisor's remaining time and turns the premium level into multipliers read from
 * the advisor_premium config. The time and level live in mState, which load fills from the
 * server's record. The multipliers read the config on every call and fall back to a neutral 1
 * while the advisor is inactive.
 */
#include "sources/gameapi/logic/progress/advisor.h"

#include "native/common/config.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/advisers.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

plist::Elem advisorConfig() {
    return config::get(config::getIndexByName("advisor_premium"));
}

// The count is the position in the drones list, so 2 reads its third entry. Negatives are stopped
// first, as the unsigned cast would make them huge.
int droneBonus(int dronesCount, const char* key) {
    if (dronesCount < 0) return 0;
    return configInt(advisorConfig().getElement("drones").getElementAt(uint32_t(dronesCount)).getElement(key),
                     0);
}

// Rounds a non-negative value to four decimals: 0.12346 becomes 1235.1, truncated to 1235, giving
// 0.1235.
double round4(double value) {
    return 0.0001 * std::trunc(10000.0 * value + 0.5);
}

} // namespace

// Whole seconds leave timeLeft and the fraction is carried over: three steps of 0.4 take one
// second and keep 0.2. The negated comparison also rejects a NaN step.
void BaseAdvisor::update(float dt) {
    if (!isActive() || !(dt > 0.0f)) return;
    mTimeFraction += dt;
    const int64_t whole = int64_t(mTimeFraction);
    mTimeFraction -= double(whole);
    mState.timeLeft = std::max<int64_t>(mState.timeLeft - whole, 0);
}

int BaseAdvisor::getAdvisorTimeLeft() const {
    return int(std::clamp<int64_t>(mState.timeLeft, 0, INT32_MAX));
}

void BaseAdvisor::setAdvisorTimeLeft(int seconds) {
    mState.timeLeft = std::max(seconds, 0);
    mState.active = mState.timeLeft > 0;
}

bool PremiumAdvisor::load(const game_logic::advisers::PremiumAdviser& record) {
    const plist::Elem canBuyUntil = advisorConfig().getElement("can_buy_until_timestamp");
    advisers::applyPremiumAdviser(record, GSProtocol::getServerTimeCurrent(), configInt(canBuyUntil, 0),
                                  &mState);
    markLoaded();
    return true;
}

bool PremiumAdvisor::buy(const char*, bool, const char*) {
    return false;
}

// A missing or non-finite config value counts as 0.
double PremiumAdvisor::levelValue(const char* key) const {
    const plist::Elem value =
        advisorConfig().getElement(advisers::premiumLevelKey(mState.level)).getElement(key);
    const float number = value.isValid() ? value.getFloat(0.0f) : 0.0f;
    return std::isfinite(number) ? double(number) : 0.0;
}

// The config holds the reduction, so 0.15 gives a factor of 0.85.
double PremiumAdvisor::getUpgradeTimeCoeff() const {
    if (!isActive()) return 1.0;
    return round4(1.0 - round4(levelValue("decrease_upgrade_time_coeff")));
}

float PremiumAdvisor::getProductionCoef() const {
    if (!isActive()) return 1.0f;
    return float(1.0 + levelValue("units_build_time_speedup_percent"));
}

double PremiumAdvisor::getMiningRatio() const {
    return isActive() ? levelValue("mining_ratio") : 1.0;
}

int PremiumAdvisor::getDronesBuildCostDecreasePercent(int dronesCount) {
    return droneBonus(dronesCount, "build_cost_decrease_percent");
}

int PremiumAdvisor::getDronesBuildTimeSpeedupPercent(int dronesCount) {
    return droneBonus(dronesCount, "build_time_speedup_percent");
}

int PremiumAdvisor::getDronesUnitsUpgradeCostDecreasePercent(int dronesCount) {
    return droneBonus(dronesCount, "units_upgrade_cost_decrease_percent");
}

int PremiumAdvisor::getDronesUnitsUpgradeTimeSpeedupPercent(int dronesCount) {
    return droneBonus(dronesCount, "units_upgrade_time_speedup_percent");
}

} // namespace gameAPI
