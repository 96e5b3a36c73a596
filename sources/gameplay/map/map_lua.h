// The script classes of the map: GameLuaObject and GamePosition (userdata that do not own their
// object and read as destroyed once it is gone).
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/map/game_lua_object.h"

KIV_LUA_CLASS(GameLuaObject, "GameLuaObject");
KIV_LUA_CLASS(GamePosition, "GamePosition");

// Whether the map object plays in a battle being fought or finishing: it carries a building's,
// unit's or hero's logic. Its rows refused in a battle are refused then.
bool isInBattle(const GameLuaObject& object);
// The map objects are a battle's: each of their rows says what it does in a battle.
template <> struct luaKiv::BattleRows<GameLuaObject> {
    static bool refuses(const GameLuaObject& object) { return isInBattle(object); }
};
