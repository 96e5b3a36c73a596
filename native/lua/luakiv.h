// The Lua host: the program's one Lua 5.1 state and the only road by which native code loads
// scripts and calls into them. Main thread only.
#pragma once

#include "native/lua/converters.h"

#include <cstdint>

namespace luaKiv {

// Receives every script failure: parse errors, missing script files and failed protected calls.
typedef void (*ErrorCallback)(const char* message);

// Creates the state: libraries and bit32, the package loader, print, package.path, the
// registries "funcs", "classes", "enums", then "scripts/init.lua" when the data storage has it.
void create(ErrorCallback onError);
// Closes the state, then ends what its scripts were handed (state_objects.h); nothing when none
// exists. With a call into the state on the stack (isCallRunning) it is reported and does nothing:
// what would close the state under a call waits for the safe point instead.
void destroy();
// True while a call into the state runs: a script function, a bound call, a finaliser or a
// coroutine is on its stack.
bool isCallRunning();
void init();              // the application core's start: logs only
void shutdown();          // the application core's end: logs only
lua_State* getLuaState(); // null while no state exists
// Counts the states created so far: the generation of the current (or last) state.
uint32_t getStateGeneration();

// Reads the script from the storage and runs it; the chunk is named by the path.
bool loadScript(const char* path, int storage);
// Loads (does not run) a plain or "kiva"-packed chunk and leaves it on the stack.
bool loadScript_with_data(lua_State* L, const char* data, uint32_t length, const char* chunkName);
// The package loader kiv_loadfile: "scripts/<name>.lua" from the data storage.
int custom_load(lua_State* L);

// True when the global (or the field of the global table) is not nil.
bool isFunctionExists(const char* table, const char* name);
// Hands the error on top of the stack to the error callback.
void reportError();

// Protected calls by name without arguments; see luakivprivate.h for the others.
void callLuaProc(const char* table, const char* function);
void callLuaObjProc(LuaRef object, const char* method);

} // namespace luaKiv
