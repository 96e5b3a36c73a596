/*
 * Forwards error handling and traceback building to luaKiv, adding no logic of its own.
 */
#include "sources/tools/lua_support/lua_call.h"

#include "native/lua/traceback.h"

namespace lua_support {

int luaErrorHandler(lua_State* L) {
    return luaKiv::luaErrorHandler(L);
}

void buildTraceback(lua_State* L, int firstLevel) {
    luaKiv::luaTraceback(L, L, nullptr, firstLevel);
}

} // namespace lua_support
