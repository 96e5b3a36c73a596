// The script class ModulesSupplyPacksShop (metatable "luaL_ModulesSupplyPacksShop") with the supply
// pack queries as static methods, and the global table ModulesSupplyPacks with the slot kinds.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/modules/supply_packs.h"

KIV_LUA_CLASS(gameAPI::ModulesSupplyPacks, "ModulesSupplyPacksShop");
