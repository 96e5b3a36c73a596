// The script class GameRandom: scripts hold generators as values, each userdata its own copy.
#pragma once

#include "native/lua/binding.h"
#include "sources/tools/game_random.h"

KIV_LUA_CLASS(GameRandom, "GameRandom");
