// The script classes PlayerInfo, PlayerLeague, PlayerRank and PlayerRating. Instances are owned
// by native code and attached while they live: a script that keeps one past its owner gets nil.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"

KIV_LUA_CLASS(gameAPI::PlayerInfo, "PlayerInfo");
KIV_LUA_CLASS(gameAPI::PlayerLeague, "PlayerLeague");
KIV_LUA_CLASS(gameAPI::PlayerRank, "PlayerRank");
KIV_LUA_CLASS(gameAPI::PlayerRating, "PlayerRating");
