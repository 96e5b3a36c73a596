// The script classes of the map: GameLuaObject and GamePosition (userdata that do not own their
// object and read as destroyed once it is gone).
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/map/game_lua_object.h"

KIV_LUA_CLASS(GameLuaObject, "GameLuaObject");
KIV_LUA_CLASS(GamePosition, "GamePosition");

// The map objects are a battle's: each of their rows says what it does in a battle. Moving an
// object, resizing it, ending it or its logic is the script's own: the battle's model (the star
// base's buildings, the attack's armies, loot and destruction) changes only by what the logics
// left record, and a replay's logics act on records alone. None is refused.
template <> struct luaKiv::BattleRows<GameLuaObject> {
    static BattleMoment moment(const GameLuaObject&) { return BattleMoment::none; }
};
