/*
 * Binds the premium advisor to Lua by pairing each script name with a PremiumAdvisor member or
 * with a small adapter from the unnamed namespace. The adapters narrow a double to float, keep a
 * count from going negative or drop the need for an advisor object. Names registered as methods
 * are called on an advisor, while class functions work from their arguments alone.
 */
#include "sources/gameapi/logic/advisors/advisor_lua.h"

#include <algorithm>

luaKiv::ObjectHandle gameAPI::attachForScripts(PremiumAdvisor* advisor) {
    return luaKiv::attachObject(advisor);
}

namespace {

using gameAPI::PremiumAdvisor;

int advisorTimeLeft(PremiumAdvisor& advisor) {
    return advisor.getAdvisorTimeLeft();
}
// Scripts read the ratio and the level values in single precision.
float exchangeRatio(PremiumAdvisor& advisor) {
    return float(advisor.getExchangeRatio());
}
// The advisor goes unread, because the count depends on the arguments only; the parameter lets the
// function be registered as a method.
unsigned dailyResourceCount(PremiumAdvisor&, bool crystals, int level) {
    // A negative count is raised to 0 before the cast, since -1 would otherwise reach scripts as
    // 4294967295.
    return unsigned(std::max(PremiumAdvisor::getDailyResourceCount(crystals, level), 0));
}
bool debugBuy(int) {
    return false;
}
// The getter is a template argument, so each instance is a plain function from int to float whose
// address can be registered.
template <double (*Info)(int)> float levelInfo(int level) {
    return float(Info(level));
}

} // namespace

// clang-format off
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(PremiumAdvisor, memberOwned);
KIV_LUA_METHOD(PremiumAdvisor, canBuyTimeLeft, &PremiumAdvisor::canBuyTimeLeft);
KIV_LUA_METHOD(PremiumAdvisor, canExchangeResource, &PremiumAdvisor::canExchangeResource);
KIV_LUA_CLASS_FUNCTION(PremiumAdvisor, debugBuy, &debugBuy);
KIV_LUA_METHOD(PremiumAdvisor, exchangeResource, &PremiumAdvisor::exchangeResource);
KIV_LUA_METHOD(PremiumAdvisor, getAdvisorTimeLeft, &advisorTimeLeft);
KIV_LUA_METHOD(PremiumAdvisor, getDailyResourceCount, &dailyResourceCount);
KIV_LUA_METHOD(PremiumAdvisor, getExchangeRatio, &exchangeRatio);
KIV_LUA_CLASS_FUNCTION(PremiumAdvisor, getFullTime, &PremiumAdvisor::getFullTime);
KIV_LUA_CLASS_FUNCTION(PremiumAdvisor, getInfo_LootIncreaseCoeff, &levelInfo<&PremiumAdvisor::getInfo_LootIncreaseCoeff>);
KIV_LUA_CLASS_FUNCTION(PremiumAdvisor, getInfo_MiningRation, &levelInfo<&PremiumAdvisor::getInfo_MiningRation>);
KIV_LUA_CLASS_FUNCTION(PremiumAdvisor, getInfo_UnitsBuildTimeModifier, &levelInfo<&PremiumAdvisor::getInfo_UnitsBuildTimeModifier>);
// Registered without levelInfo, so the binding gets the double itself.
KIV_LUA_CLASS_FUNCTION(PremiumAdvisor, getInfo_UpgradeTimeDecreaseCoeff, &PremiumAdvisor::getInfo_UpgradeTimeDecreaseCoeff);
KIV_LUA_METHOD(PremiumAdvisor, getLevel, &PremiumAdvisor::getLevel);
KIV_LUA_METHOD(PremiumAdvisor, getMaxNumResourceForExchange, &PremiumAdvisor::getMaxNumResourceForExchange);
KIV_LUA_METHOD(PremiumAdvisor, getNumDestResourceAfterExchange, &PremiumAdvisor::getNumDestResourceAfterExchange);
KIV_LUA_METHOD(PremiumAdvisor, isActive, &PremiumAdvisor::isActive);
KIV_LUA_METHOD(PremiumAdvisor, isActiveBonus, &PremiumAdvisor::isActiveBonus);
KIV_LUA_METHOD(PremiumAdvisor, isCanBuy, &PremiumAdvisor::isCanBuy);
KIV_LUA_METHOD(PremiumAdvisor, isHasFinishTime, &PremiumAdvisor::isHasFinishTime);
// clang-format on
