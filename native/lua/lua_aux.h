// Lua 5.1 headers plus the three Lua 5.2 auxiliary functions the bindings use, with their Lua 5.2
// meaning.
#pragma once

#include <lua.hpp>

// Sets each {name, function} of the list (ended by a null name) into the table below the nup
// upvalues on the stack, as closures sharing copies of them; pops the upvalues.
void luaL_setfuncs(lua_State* L, const luaL_Reg* list, int nup);
// A negative stack index as the equal positive one; pseudo-indices and positive ones unchanged.
int lua_absindex(lua_State* L, int index);
// Replaces the value at index to by a copy of the value at index from.
void lua_copy(lua_State* L, int from, int to);
