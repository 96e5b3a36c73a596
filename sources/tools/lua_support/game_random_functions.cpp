// The methods of the script class GameRandom: a refused init leaves the generator empty and
// answers false.
#include "sources/tools/lua_support/game_random_lua.h"

KIV_LUA_METHOD_AS(GameRandom, init, &GameRandom::init, bool(luaKiv::Unsigned, luaKiv::Unsigned, double));
KIV_LUA_METHOD(GameRandom, getRandomValue, &GameRandom::roll);
