// The Lua host's raw uses of a state: a protected call of what the caller pushed, and lookups that
// push. Outside the host (native/lua) and its tests they do not build: the program uses a state
// only through a ScriptCall (luakivprivate.h), whose frame runs its pushes, its lookups and its
// reads inside a protected call under the call clock's entry, so that no collection, finaliser or
// metamethod they start runs outside one.
#pragma once

#ifndef KIV_LUA_HOST
#error "a raw use of the Lua state is the host's: call through luaKiv::runScriptCall"
#endif

#include "native/lua/luakivprivate.h"

namespace luaKiv {

// lua_pcall of the function below the arguments with luaErrorHandler as message handler. On
// failure the stack holds `results` nils under the error text, and the error is reported.
int luaProtectedCall(lua_State* L, int numArgs, int numResults);
// The same with the handler the caller pushed (pushErrorHandler) at index `handler`, below the
// function; the handler stays where it is.
int luaProtectedCallAt(lua_State* L, int handler, int numArgs, int numResults);
void pushErrorHandler(lua_State* L);

// Pushes value[name] for the value at index, or nil. Metamethods run (scripts give their objects
// and globals an __index) under a protected call of their own, and an error they raise is logged
// instead: the lookup of a call's frame goes on.
void pushFieldProtected(lua_State* L, int index, const char* name);
// Pushes the function: the global, or the field of the global table (the global of the function
// name when the table global is nil).
void pushFunction(lua_State* L, const char* table, const char* function);
// Pushes the referenced object's method and the object as self.
void pushMethod(lua_State* L, LuaRef object, const char* method);

} // namespace luaKiv
