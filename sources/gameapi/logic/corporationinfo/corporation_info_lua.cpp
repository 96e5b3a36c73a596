/*
 * Binds script names to the members of CorporationInfo, so that Lua code can read and change a
 * corporation. Experience, level and trophies are read through three small adapters that turn the
 * model's ints into unsigned values; the other entries point straight at a member. The setters for
 * level and trophies are registered with an explicit unsigned signature, which matches what their
 * getters hand out.
 */
#include "sources/gameapi/logic/corporationinfo/corporation_info_lua.h"

#include <algorithm>

namespace {

using gameAPI::CorporationInfo;

// Unsigned counts for scripts; the model keeps them as ints that never go below 0.
unsigned corporationExp(CorporationInfo& info) {
    // The clamp has to come before the cast: -1 would otherwise reach a script as 4294967295,
    // while here it becomes 0.
    return unsigned(std::max(info.getExp(), 0));
}
unsigned corporationLevel(CorporationInfo& info) {
    return unsigned(std::max(info.getLevel(), 0));
}
unsigned corporationTrophies(CorporationInfo& info) {
    return unsigned(std::max(info.getTrophies(), 0));
}

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(CorporationInfo, memberOwned);
KIV_LUA_METHOD(CorporationInfo, addCorporationCrystals, &CorporationInfo::addCorporationCrystals);
KIV_LUA_METHOD(CorporationInfo, getCorporationCrystals, &CorporationInfo::getCorporationCrystals);
// Bound to the adapter above, not to the member, so a script gets the clamped count. Binding the
// member directly would bring the signed value back.
KIV_LUA_METHOD(CorporationInfo, getExp, &corporationExp);
KIV_LUA_METHOD(CorporationInfo, getId, &CorporationInfo::getId);
// The getInfo_ entries are class functions: a script calls them on the class, without a
// corporation at hand.
KIV_LUA_CLASS_FUNCTION(CorporationInfo, getInfo_warGroupReward, &CorporationInfo::getInfo_warGroupReward);
KIV_LUA_CLASS_FUNCTION(CorporationInfo, getInfo_warGroupSize, &CorporationInfo::getInfo_warGroupSize);
KIV_LUA_CLASS_FUNCTION(CorporationInfo, getInfo_warRewardType, &CorporationInfo::getInfo_warRewardType);
KIV_LUA_METHOD(CorporationInfo, getLevel, &corporationLevel);
KIV_LUA_METHOD(CorporationInfo, getName, &CorporationInfo::getName);
KIV_LUA_METHOD(CorporationInfo, getPlayerCapacityBonus, &CorporationInfo::getPlayerCapacityBonus);
KIV_LUA_METHOD(CorporationInfo, getPlayerPosition, &CorporationInfo::getPlayerPosition);
KIV_LUA_METHOD(CorporationInfo, getTimeToNextRequestTroopsAvailable,
               &CorporationInfo::getTimeToNextRequestTroopsAvailable);
KIV_LUA_METHOD(CorporationInfo, getTrophies, &corporationTrophies);
KIV_LUA_METHOD(CorporationInfo, setCorporationCrystals, &CorporationInfo::setCorporationCrystals);
KIV_LUA_METHOD(CorporationInfo, setCorporationWarpoints, &CorporationInfo::setCorporationWarpoints);
KIV_LUA_METHOD(CorporationInfo, setExp, &CorporationInfo::setExp);
KIV_LUA_METHOD(CorporationInfo, setId, &CorporationInfo::setId);
KIV_LUA_METHOD(CorporationInfo, setIsInWar, &CorporationInfo::setIsInWar);
// The spelled-out signature makes the script argument a luaKiv::Unsigned, whatever integer type
// the member itself declares. setTrophies is bound the same way.
KIV_LUA_METHOD_AS(CorporationInfo, setLevel, &CorporationInfo::setLevel, void(luaKiv::Unsigned));
KIV_LUA_METHOD(CorporationInfo, setName, &CorporationInfo::setName);
KIV_LUA_METHOD(CorporationInfo, setPlayerPosition, &CorporationInfo::setPlayerPosition);
KIV_LUA_METHOD_AS(CorporationInfo, setTrophies, &CorporationInfo::setTrophies, void(luaKiv::Unsigned));
KIV_LUA_METHOD(CorporationInfo, updateTimeToNextRequestTroopsFromString,
               &CorporationInfo::updateTimeToNextRequestTroopsFromString);
