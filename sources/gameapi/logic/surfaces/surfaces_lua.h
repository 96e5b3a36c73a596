// The script class Surfaces (metatable "luaL_Surfaces", also the global Surfaces with the surface
// types as fields). The star base owns the object: a script that keeps it past its base gets nil.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/surfaces/surfaces.h"

KIV_LUA_CLASS(gameAPI::Surfaces, "Surfaces");
