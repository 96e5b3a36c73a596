// The script class Module (metatable "luaL_Module", also the global Module with every module
// enumerator as a field). A script that keeps a module past its deletion gets nil from it.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/modules/module.h"

KIV_LUA_CLASS(gameAPI::Module, "Module");
