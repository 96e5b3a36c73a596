// The script class Hero (metatable "luaL_Hero"): a hero of the star base; its script values read
// as gone once the hero is destroyed.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/heroes/hero.h"

KIV_LUA_CLASS(gameAPI::Hero, "Hero");
