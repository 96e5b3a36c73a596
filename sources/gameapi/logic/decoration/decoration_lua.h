// The script class Decoration (metatable "luaL_Decoration"): a decoration of the star base; its
// script values read as gone once the object is destroyed.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/baseobject/base_object_lua.h"
#include "sources/gameapi/logic/decoration/decoration.h"

KIV_LUA_CLASS(gameAPI::Decoration, "Decoration");
