// The script class PlayerRewardsHelper (metatable "luaL_PlayerRewardsHelper"): the current star
// base's player rewards, read by list type and reward id and claimed with applyReward. Its methods
// ignore self.
#pragma once

#include "native/lua/binding.h"

namespace lua_support {
struct PlayerRewardsHelper {};
} // namespace lua_support

KIV_LUA_CLASS(lua_support::PlayerRewardsHelper, "PlayerRewardsHelper");
