// What a new state offers its scripts: Lua's standard libraries less what reaches past the
// program. No io; os with its clock only; package without loadlib or a C loader (the host's loader
// reads every module through the data storage's door and the script cap); no loadfile nor dofile;
// debug with traceback alone; no string.dump, and no compiled chunk through load, loadstring or
// the host's loader (a crafted one is not checked by Lua's VM). kOffered lists it, one row a
// name; the bindings add what their registrars register.
#pragma once

#include <cstddef>
#include <span>

struct lua_State;

namespace luaKiv::scriptLibraries {

struct Offered {
    const char* table; // "_G" for a global
    const char* name;
    const char* type; // as Lua's type() names it
};
// Every name of _G and of the standard tables a new state holds before the bindings register.
extern const std::span<const Offered> kOffered;
// The tables package.loaded holds: the globals of the same names.
extern const std::span<const char* const> kLoaded;

// Opens the standard libraries as kOffered lists them; the host adds print, its loader (first in
// package.loaders), its pcall wrappers and bit32. Outside a protected call: what it makes is never
// refused (lua_heap.h).
void open(lua_State* L);
// Loads a chunk of source text as luaL_loadbuffer does; a compiled chunk is refused with
// LUA_ERRSYNTAX and its message on the stack.
int loadSource(lua_State* L, const char* data, size_t length, const char* chunkName);
// For tests only: the whole debug library as the global debug.
void openTestLibraries(lua_State* L);

} // namespace luaKiv::scriptLibraries
