// The script class PlayerRewardItem (metatable "luaL_PlayerRewardItem", also the global
// PlayerRewardItem with the item kinds as fields): one item of a reward, owned by its list. A
// script's value of an item goes dead when the list is rebuilt or the item is destroyed.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"

KIV_LUA_CLASS(gameAPI::PlayerRewardItem, "PlayerRewardItem");

namespace gameAPI {
// Reaches scripts once they first get it; its handles go dead when it changes or is destroyed.
luaKiv::ObjectHandle attachForScripts(PlayerRewardItem* item);
} // namespace gameAPI
