// Protected calls into Lua: the message handler and the call helpers, templates over the
// argument and result types. Each helper restores the caller's stack top when it returns.
#pragma once

#include "native/core/log.h"
#include "native/lua/binding.h"
#include "native/lua/luakiv.h"

namespace luaKiv {

// lua_pcall of the function below the arguments with luaErrorHandler as message handler. On
// failure the stack holds `results` nils under the error text, and the error is reported.
int luaProtectedCall(lua_State* L, int numArgs, int numResults);
// The same with the handler the caller pushed (pushErrorHandler) at index `handler`, below the
// function; the handler stays where it is.
int luaProtectedCallAt(lua_State* L, int handler, int numArgs, int numResults);
void pushErrorHandler(lua_State* L);
// The message handler: the error text (or "no error message"), "\n" and the traceback.
int luaErrorHandler(lua_State* L);
// The string on top, or "<no error string>".
const char* errorText(lua_State* L);

// Pushes value[name] for the value at index, or nil. Metamethods run (scripts give their objects
// and globals an __index) but an error they raise is logged instead: callers are outside any
// protected call, where a raised error would end the process.
void pushFieldProtected(lua_State* L, int index, const char* name);
// Pushes the function: the global, or the field of the global table (the global of the function
// name when the table global is nil).
void pushFunction(lua_State* L, const char* table, const char* function);
// Pushes the referenced object's method and the object as self.
void pushMethod(lua_State* L, LuaRef object, const char* method);

template <class... A> void callLuaProc(const char* table, const char* function, const A&... args) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 4);
    lua_State* L = getLuaState();
    if (!L) return;
    const int top = lua_gettop(L);
    pushErrorHandler(L);
    pushFunction(L, table, function);
    (toLua(L, args), ...);
    if (luaProtectedCallAt(L, top + 1, int(sizeof...(A)), 1) != 0)
        KIV_LOG_WARNING("%s %s\n", function, errorText(L));
    lua_settop(L, top);
}

// A text result comes back as std::string: the Lua string is gone once the stack is restored.
template <class R, class... A> R callLuaFunc(const char* table, const char* function, const A&... args) {
    static_assert(sizeof...(A) <= 6);
    static_assert(!std::is_pointer_v<R>, "a pointer result would not outlive the call");
    lua_State* L = getLuaState();
    if (!L) return R{};
    const int top = lua_gettop(L);
    pushErrorHandler(L);
    pushFunction(L, table, function);
    (toLua(L, args), ...);
    if (luaProtectedCallAt(L, top + 1, int(sizeof...(A)), 1) != 0) {
        KIV_LOG_WARNING("%s %s\n", function, errorText(L));
        lua_pop(L, 1);
    }
    R result = fromLua<R>(L, -1);
    lua_settop(L, top);
    return result;
}

template <class... A> void callLuaObjProc(LuaRef object, const char* method, const A&... args) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 4);
    lua_State* L = getLuaState();
    if (!L) return;
    const int top = lua_gettop(L);
    pushErrorHandler(L);
    pushMethod(L, object, method);
    (toLua(L, args), ...);
    if (luaProtectedCallAt(L, top + 1, int(sizeof...(A)) + 1, 0) != 0) KIV_LOG_ERROR("%s\n", errorText(L));
    lua_settop(L, top);
}

template <class R, class... A> R callLuaObjFunc(LuaRef object, const char* method, const A&... args) {
    static_assert(sizeof...(A) <= 2);
    static_assert(!std::is_pointer_v<R>, "a pointer result would not outlive the call");
    lua_State* L = getLuaState();
    if (!L) return R{};
    const int top = lua_gettop(L);
    pushErrorHandler(L);
    pushMethod(L, object, method);
    (toLua(L, args), ...);
    if (luaProtectedCallAt(L, top + 1, int(sizeof...(A)) + 1, 1) != 0) {
        KIV_LOG_ERROR("callLuaObjFunc error: %s\n", errorText(L));
        lua_pop(L, 1);
    }
    R result = fromLua<R>(L, -1);
    lua_settop(L, top);
    return result;
}

} // namespace luaKiv
