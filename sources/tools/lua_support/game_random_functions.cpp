// The methods of the script class GameRandom: a refused init leaves the generator empty and
// answers false.
#include "sources/tools/lua_support/game_random_lua.h"

KIV_LUA_METHOD(GameRandom, init, &GameRandom::init);
KIV_LUA_METHOD(GameRandom, getRandomValue, &GameRandom::roll);
