// Calls from the game into script objects: a method of a referenced object with up to four
// values, the traceback message handler, and the traceback text. The
// script host provides the machinery; these are the names the game uses for it. Every call
// restores the caller's stack top.
#pragma once

#include "native/lua/luakivprivate.h"

namespace lua_support {

// object:method(values...) with zero to four values, protected; an error is logged and reported.
using luaKiv::callLuaObjProc;

// The message handler: the error text (or "no error message"), "\n" and the traceback.
int luaErrorHandler(lua_State* L);
// Pushes "stack traceback:" and one line per running script level from firstLevel on.
void buildTraceback(lua_State* L, int firstLevel);

} // namespace lua_support
