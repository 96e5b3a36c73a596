// The script classes DuelInfo and DuelState. Both are owned by native code and attached while
// they live: a state of a history the next answer rebuilt reads as gone.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/duel/duel_info.h"

KIV_LUA_CLASS(gameAPI::DuelInfo, "DuelInfo");
KIV_LUA_CLASS(gameAPI::DuelState, "DuelState");
