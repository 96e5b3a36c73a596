// The script class Hero (metatable "luaL_Hero"): a hero of the star base; its script values read
// as gone once the hero is destroyed.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/heroes/hero.h"

KIV_LUA_CLASS(gameAPI::Hero, "Hero");

// A hero is a battle's: each of its rows says what it does in a battle.
template <> struct luaKiv::BattleRows<gameAPI::Hero> {
    static BattleMoment moment(const gameAPI::Hero& hero) {
        return gameAPI::battleMoment(hero.getStarBase());
    }
};
