// The script classes of the army and research screens: UnitsHelper, HeroesHelper and TechsHelper
// (the configured values of each type and level) and MineBoostHelper (the mines' boost price).
// Their methods ignore self; only the heroes' level-up cost and time and the units' production
// cost look at the current star base.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/boost/mine_boost_helper.h"

namespace lua_support {
struct UnitsHelper {};
struct HeroesHelper {};
struct TechsHelper {};
} // namespace lua_support

KIV_LUA_CLASS(lua_support::UnitsHelper, "UnitsHelper");
KIV_LUA_CLASS(lua_support::HeroesHelper, "HeroesHelper");
KIV_LUA_CLASS(lua_support::TechsHelper, "TechsHelper");
KIV_LUA_CLASS(gameAPI::MineBoostHelper, "MineBoostHelper");
