/*
 * Runs the registration macro that makes LockedBox known to Lua scripts.
 */
#include "sources/gameapi/logic/modules/locked_box_lua.h"

using gameAPI::LockedBox;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(LockedBox, memberOwned);
