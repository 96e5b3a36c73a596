/*
 * Hands single reward items to Lua: the attach function gives a script its handle to an item, and
 * the registrations bind the script class to read-only getters, so a script can inspect an item
 * but not change it through them.
 */
#include "sources/gameapi/logic/playerrewards/player_reward_item_lua.h"

#include "sources/gameapi/logic/modules/module_lua.h"

// The flag is set before the handle exists, so an item with handles is already marked as one whose
// handles must end when it changes or is destroyed.
luaKiv::ObjectHandle gameAPI::attachForScripts(PlayerRewardItem* item) {
    item->mAttached = true;
    return luaKiv::attachObject(item);
}

using gameAPI::PlayerRewardItem;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(PlayerRewardItem, memberOwned);
KIV_LUA_METHOD(PlayerRewardItem, getRewardItemType, &PlayerRewardItem::getRewardItemType);
KIV_LUA_METHOD(PlayerRewardItem, getCount, &PlayerRewardItem::getCount);
// The item keeps ownership: getModule returns the raw pointer of its unique_ptr, null for an item
// without a module.
KIV_LUA_METHOD(PlayerRewardItem, getModule, &PlayerRewardItem::getModule);
KIV_LUA_METHOD(PlayerRewardItem, getIsModuleRandom, &PlayerRewardItem::getIsModuleRandom);
KIV_LUA_METHOD(PlayerRewardItem, getArtifactType, &PlayerRewardItem::getArtifactType);
KIV_LUA_METHOD(PlayerRewardItem, getArtifactLevel, &PlayerRewardItem::getArtifactLevel);
KIV_LUA_METHOD(PlayerRewardItem, getDronesDuration, &PlayerRewardItem::getDronesDuration);
KIV_LUA_METHOD(PlayerRewardItem, getMiniBoostType, &PlayerRewardItem::getMiniBoostType);
KIV_LUA_METHOD(PlayerRewardItem, getMiniBoostTarget, &PlayerRewardItem::getMiniBoostTarget);
KIV_LUA_METHOD(PlayerRewardItem, getHeroCardType, &PlayerRewardItem::getHeroCardType);
KIV_LUA_METHOD(PlayerRewardItem, isRandomHeroCard, &PlayerRewardItem::isRandomHeroCard);
KIV_LUA_METHOD(PlayerRewardItem, getHeroCloneType, &PlayerRewardItem::getHeroCloneType);
