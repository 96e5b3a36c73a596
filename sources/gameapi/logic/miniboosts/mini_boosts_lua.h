// The script class MiniBoosts (metatable "luaL_MiniBoosts"): a class table without methods of its
// own; scripts reach the boosts through MiniBoostsHelper.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"

KIV_LUA_CLASS(gameAPI::MiniBoosts, "MiniBoosts");
