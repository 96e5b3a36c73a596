// The script class MatchLog (metatable "luaL_MatchLog"). Logs are owned by their list or by the
// revenge; a script that keeps one past its owner gets nil from it.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/matchlogs/match_log.h"

KIV_LUA_CLASS(gameAPI::MatchLog, "MatchLog");
