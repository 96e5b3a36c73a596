// The script class CorporationInfo: the player's corporation, reachable while its base lives.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"

KIV_LUA_CLASS(gameAPI::CorporationInfo, "CorporationInfo");
