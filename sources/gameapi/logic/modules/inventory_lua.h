// The script class Inventory (metatable "luaL_Inventory"): the inventory's queries and actions
// that scripts call, with the config lookups as static methods. Modules and boxes the scripts get
// from it read as nil once the inventory deletes them.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/modules/inventory.h"

KIV_LUA_CLASS(gameAPI::Inventory, "Inventory");
