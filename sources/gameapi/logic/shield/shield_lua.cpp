/*
 * Binds four static configuration readers of Shield to scripts, so a lookup needs a shield type
 * but no Shield object.
 */
#include "sources/gameapi/logic/shield/shield_lua.h"

using gameAPI::Shield;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Shield, memberOwned);
KIV_LUA_CLASS_FUNCTION(Shield, getInfo_shieldCrystalCost, &Shield::getInfo_shieldCrystalCost);
KIV_LUA_CLASS_FUNCTION(Shield, getInfo_shieldDurationDays, &Shield::getInfo_shieldDurationDays);
KIV_LUA_CLASS_FUNCTION(Shield, getInfo_shieldReloadDays, &Shield::getInfo_shieldReloadDays);
KIV_LUA_CLASS_FUNCTION(Shield, getTypeName, &Shield::getTypeName);
