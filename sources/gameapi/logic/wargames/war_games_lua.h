// The script classes WarGames (with the status values on its table) and WarGames_AttackInfo.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/wargames/war_games.h"

KIV_LUA_CLASS(gameAPI::WarGames, "WarGames");
KIV_LUA_CLASS(gameAPI::WarGames::AttackInfo, "WarGames_AttackInfo");
