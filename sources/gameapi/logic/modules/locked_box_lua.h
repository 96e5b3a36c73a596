// The script class LockedBox (metatable "luaL_LockedBox"): no methods of its own; scripts get boxes
// from the inventory and hand them back to it. A box kept past its deletion reads as nil.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/modules/locked_box.h"

KIV_LUA_CLASS(gameAPI::LockedBox, "LockedBox");
