/*
 * Builds the helpers from plain stack calls, minding that every push shifts what a negative index
 * names.
 */
#include "native/lua/lua_aux.h"

void luaL_setfuncs(lua_State* L, const luaL_Reg* list, int nup) {
    luaL_checkstack(L, nup + 1, "too many upvalues");
    for (; list->name; ++list) {
        // The top rises with each push, so -nup names the next upvalue in order.
        for (int i = 0; i < nup; ++i)
            lua_pushvalue(L, -nup);
        lua_pushcclosure(L, list->func, nup);
        // With nup 2, the closure and two upvalues put the table at -4.
        lua_setfield(L, -(nup + 2), list->name);
    }
    lua_pop(L, nup);
}

int lua_absindex(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

void lua_copy(lua_State* L, int from, int to) {
    // Fixed before the push, which would shift a negative index.
    const int target = lua_absindex(L, to);
    luaL_checkstack(L, 1, "not enough stack slots");
    lua_pushvalue(L, from);
    lua_replace(L, target);
}
