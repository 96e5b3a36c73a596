// The script class Garbage (metatable "luaL_Garbage"): a garbage object of the star base; its
// script values read as gone once the object is destroyed.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/baseobject/base_object_lua.h"
#include "sources/gameapi/logic/garbage/garbage.h"

KIV_LUA_CLASS(gameAPI::Garbage, "Garbage");
