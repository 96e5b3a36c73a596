// Calls of a script's global functions from a test, each protected, the stack left as it was.
#pragma once

#include "native/lua/luakiv.h"

#include <lua.hpp>

namespace test {

// The global function's answer: true when it returned true.
inline bool callGlobal(lua_State* L, const char* name) {
    const int top = lua_gettop(L);
    lua_getglobal(L, name);
    const bool ok = lua_pcall(L, 0, 1, 0) == 0 && lua_toboolean(L, -1);
    lua_settop(L, top);
    return ok;
}
inline bool callGlobal(const char* name) {
    return callGlobal(luaKiv::getLuaState(), name);
}

// The global function's number (-1 for an error).
inline int callCount(lua_State* L, const char* name) {
    const int top = lua_gettop(L);
    lua_getglobal(L, name);
    const int count = lua_pcall(L, 0, 1, 0) == 0 ? int(lua_tointeger(L, -1)) : -1;
    lua_settop(L, top);
    return count;
}
inline int callCount(const char* name) {
    return callCount(luaKiv::getLuaState(), name);
}

} // namespace test
