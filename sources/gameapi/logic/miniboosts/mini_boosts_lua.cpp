/*
 * Registers gameAPI::MiniBoosts with the Lua binding, as a member-owned class.
 */
#include "sources/gameapi/logic/miniboosts/mini_boosts_lua.h"

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(gameAPI::MiniBoosts, memberOwned);
