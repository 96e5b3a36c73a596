// The script classes CorporateWars and CorporateWars_LogoInfo.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/corporatewars/corporate_wars.h"

KIV_LUA_CLASS(gameAPI::CorporateWars, "CorporateWars");
KIV_LUA_CLASS(gameAPI::CorporateWars::LogoInfo, "CorporateWars_LogoInfo");
