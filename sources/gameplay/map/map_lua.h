// The script classes of the map: GameLuaObject and GamePosition (userdata that do not own their
// object and read as destroyed once it is gone).
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/map/game_lua_object.h"

KIV_LUA_CLASS(GameLuaObject, "GameLuaObject");
KIV_LUA_CLASS(GamePosition, "GamePosition");
