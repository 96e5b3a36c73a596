// Protected calls into Lua: the message handler and the call helpers, templates over the
// argument and result types. Each helper restores the caller's stack top when it returns.
#pragma once

#include "native/core/log.h"
#include "native/lua/binding.h"
#include "native/lua/luakiv.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

namespace luaKiv {

// The message handler: the error text (or "no error message"), "\n" and the traceback.
int luaErrorHandler(lua_State* L);
// The string on top, or "<no error string>".
const char* errorText(lua_State* L);

// One call of a script function or method, the frame the call helpers share: the function, its
// arguments and its result are pushed and read inside a protected call, so an error they raise (a
// script's __gc at an allocation, an __index function) is caught and logged there as the call's
// own, and never longjmps out of the native code that called. A call that has no result to read
// and whose arguments push without allocating skips that frame when its function is found by raw
// lookups of names the frame has kept before and no collection step is due: then nothing ahead of
// the script's own protected call or at its function's first allocation can run the collector or
// a metamethod.
struct ScriptCall {
    enum Failure { kNamed, kPlain, kObjFunc, kNamedProc, kNamedObjProc }; // how a failure is logged
    const char* table = nullptr; // table.function, or the global function
    const char* function = nullptr;
    const LuaRef* object = nullptr; // or object:function
    int numArgs = 0;
    void (*pushArgs)(lua_State* L, const void* args) = nullptr;
    const void* args = nullptr;
    bool quietArgs = false; // pushArgs cannot allocate
    int numResults = 0;
    void (*readResult)(lua_State* L, void* result) = nullptr; // reads the value on top
    void* result = nullptr;
    Failure failure = kNamed;
    // When set, the call is made only if its function is found: *defined tells whether it was
    // (left as it was when the call is refused).
    bool* defined = nullptr;
    int status = 0; // set by runScriptCall
};
// Runs the call, its failure logged and reported; the caller's stack top is kept. 0 when it ran
// without error. A call without a function is a host use of the state: pushArgs and readResult
// run inside the frame, and nothing else. In a turn whose script time is spent the call is refused
// before anything of it runs (callClock::refusesCall).
int runScriptCall(lua_State* L, ScriptCall& call);
// A host use of the state (lookups, pushes, reads that convert, loads): use(L) runs inside the
// frame's protected body, under its entry, and what it left on the stack is dropped. A raise in it
// (a finaliser at an allocation) is logged and makes it run again, up to the frame's attempts.
template <class F> int runHostUse(lua_State* L, F&& use) {
    using Use = std::remove_reference_t<F>;
    ScriptCall call;
    call.readResult = [](lua_State* state, void* what) { (*static_cast<Use*>(what))(state); };
    call.result = &use;
    return runScriptCall(L, call);
}
// The calls of the current state that took the full frame.
uint64_t getFullFrameCalls();

// Where Lua 5.1.5 (Debian's liblua5.1) keeps a Lua function's prototype and the fields read from
// it, as byte offsets: in its closure, in the prototype, and the text after a string's header; and
// the state's stack top, a stack value's type tag and a stack value's size, and the collector's
// threshold and count in the global state. The call skips the full frame for a Lua function only
// when the prototype says the function makes no `arg` table before its first instruction (a vararg
// function that never names `...`), and no collection step is due; it reads the types of what it
// pushed from the stack.
struct PrototypeLayout {
    size_t closureIsC, closureProto;
    size_t protoSource, protoLineDefined, protoLastLineDefined, protoNumParams, protoIsVararg;
    size_t stringText;
    size_t stateTop, valueTag, valueSize;
    size_t stateGlobal, globalThreshold, globalTotal; // the collector's debt: a step due or not
};
extern const PrototypeLayout kLua515Layout;
// True when functions of known shapes, made in L, read as the layout says.
bool checkPrototypeLayout(lua_State* L, const PrototypeLayout& layout);
// The layout the next create checks and then reads with (kLua515Layout unless a test gives another).
void usePrototypeLayout(const PrototypeLayout& layout);
// The current state's start found its layout sound: false, every call takes the full frame.
bool readsPrototypes();

// True when pushing the value cannot allocate, so cannot run the collector: numbers, booleans,
// enumerations and live references. Another type tells it with a static quiet(value) in its ToLua.
template <class T> bool pushesQuietly(const T& value) {
    using V = std::decay_t<T>;
    if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V>)
        return true;
    else if constexpr (std::is_same_v<V, LuaRef>)
        return !value.isValid() || isCurrent(value); // a stale one is logged
    else if constexpr (requires { ToLua<V>::quiet(value); })
        return ToLua<V>::quiet(value);
    else
        return false;
}

template <class... A> void pushScriptArgs(lua_State* L, const void* args) {
    std::apply([&](const A&... values) { (toLua(L, values), ...); },
               *static_cast<const std::tuple<const A&...>*>(args));
}

template <class R> void readScriptResult(lua_State* L, void* result) {
    *static_cast<R*>(result) = fromLua<R>(L, -1);
}

// A call with the arguments of values, which must outlive it.
template <class... A> ScriptCall scriptCallWith(const std::tuple<const A&...>& values) {
    ScriptCall call;
    call.numArgs = int(sizeof...(A));
    call.pushArgs = &pushScriptArgs<A...>;
    call.args = &values;
    call.quietArgs = std::apply([](const A&... value) { return (pushesQuietly(value) && ...); }, values);
    return call;
}
// The call's one result, read into result.
template <class R> void readScriptResultInto(ScriptCall& call, R* result) {
    call.numResults = 1;
    call.readResult = &readScriptResult<R>;
    call.result = result;
}

template <class... A> void callLuaProc(const char* table, const char* function, const A&... args) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 4);
    lua_State* L = getLuaState();
    if (!L) return;
    const std::tuple<const A&...> values(args...);
    ScriptCall call = scriptCallWith(values);
    call.table = table;
    call.function = function;
    call.numResults = 1;
    runScriptCall(L, call);
}

// A text result comes back as std::string: the Lua string is gone once the stack is restored.
template <class R, class... A> R callLuaFunc(const char* table, const char* function, const A&... args) {
    static_assert(sizeof...(A) <= 6);
    static_assert(!std::is_pointer_v<R>, "a pointer result would not outlive the call");
    lua_State* L = getLuaState();
    if (!L) return R{};
    const std::tuple<const A&...> values(args...);
    R result{};
    ScriptCall call = scriptCallWith(values);
    call.table = table;
    call.function = function;
    readScriptResultInto(call, &result);
    runScriptCall(L, call);
    return result;
}

template <class... A> void callLuaObjProc(LuaRef object, const char* method, const A&... args) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 4);
    lua_State* L = getLuaState();
    if (!L) return;
    const std::tuple<const A&...> values(args...);
    ScriptCall call = scriptCallWith(values);
    call.function = method;
    call.object = &object;
    call.failure = ScriptCall::kPlain;
    runScriptCall(L, call);
}

template <class R, class... A> R callLuaObjFunc(LuaRef object, const char* method, const A&... args) {
    static_assert(sizeof...(A) <= 2);
    static_assert(!std::is_pointer_v<R>, "a pointer result would not outlive the call");
    lua_State* L = getLuaState();
    if (!L) return R{};
    const std::tuple<const A&...> values(args...);
    R result{};
    ScriptCall call = scriptCallWith(values);
    call.function = method;
    call.object = &object;
    readScriptResultInto(call, &result);
    call.failure = ScriptCall::kObjFunc;
    runScriptCall(L, call);
    return result;
}

} // namespace luaKiv
