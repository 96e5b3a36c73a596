// The script class HeroesInventory (metatable "luaL_HeroesInventory"): either a pointer to the star
// base's own inventory, reached through a checked handle, or a copy held in the userdata and
// destroyed by its "__gc". A copy shares its heroes with the inventory it was made from.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/heroes/hero_lua.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"

KIV_LUA_CLASS(gameAPI::HeroesInventory, "HeroesInventory");

namespace gameAPI {
// Reaches scripts once they first get it; its handles go dead when it is destroyed.
luaKiv::ObjectHandle attachForScripts(HeroesInventory* inventory);
} // namespace gameAPI
