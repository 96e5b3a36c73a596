#include "native/lua/script_libraries.h"

#include "native/lua/call_clock.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstring>
#include <initializer_list>

namespace luaKiv::scriptLibraries {
namespace {

constexpr const char* kCompiledRefused = "a compiled chunk is refused: scripts load source text only";

// One row a name, in the order of tables and then names; the host's copies of Lua's functions
// (host_functions.cpp) are listed in the same order.
constexpr Offered kOfferedRows[] = {
    // The base library, less dofile and loadfile; print, load and loadstring are the host's.
    {"_G", "_G", "table"},
    {"_G", "_VERSION", "string"},
    {"_G", "assert", "function"},
    {"_G", "collectgarbage", "function"},
    {"_G", "error", "function"},
    {"_G", "gcinfo", "function"},
    {"_G", "getfenv", "function"},
    {"_G", "getmetatable", "function"},
    {"_G", "ipairs", "function"},
    {"_G", "load", "function"},
    {"_G", "loadstring", "function"},
    {"_G", "module", "function"},
    {"_G", "newproxy", "function"},
    {"_G", "next", "function"},
    {"_G", "pairs", "function"},
    {"_G", "pcall", "function"}, // the host's keeps its call depth
    {"_G", "print", "function"},
    {"_G", "rawequal", "function"},
    {"_G", "rawget", "function"},
    {"_G", "rawset", "function"},
    {"_G", "require", "function"},
    {"_G", "select", "function"},
    {"_G", "setfenv", "function"},
    {"_G", "setmetatable", "function"},
    {"_G", "tonumber", "function"},
    {"_G", "tostring", "function"},
    {"_G", "type", "function"},
    {"_G", "unpack", "function"},
    {"_G", "xpcall", "function"},
    // The libraries, and the host's own globals.
    {"_G", "bit32", "table"},
    {"_G", "coroutine", "table"},
    {"_G", "debug", "table"},
    {"_G", "math", "table"},
    {"_G", "os", "table"},
    {"_G", "package", "table"},
    {"_G", "string", "table"},
    {"_G", "table", "table"},
    {"_G", "kiv_loadfile", "function"},
    {"_G", "kiv_loadfileToEnvironment", "function"},
    {"bit32", "arshift", "function"},
    {"bit32", "band", "function"},
    {"bit32", "bnot", "function"},
    {"bit32", "bor", "function"},
    {"bit32", "btest", "function"},
    {"bit32", "bxor", "function"},
    {"bit32", "extract", "function"},
    {"bit32", "lrotate", "function"},
    {"bit32", "lshift", "function"},
    {"bit32", "replace", "function"},
    {"bit32", "rrotate", "function"},
    {"bit32", "rshift", "function"},
    {"coroutine", "create", "function"},
    {"coroutine", "resume", "function"}, // the host's keeps its call depth
    {"coroutine", "running", "function"},
    {"coroutine", "status", "function"},
    {"coroutine", "wrap", "function"},
    {"coroutine", "yield", "function"},
    {"debug", "traceback", "function"},
    {"math", "abs", "function"},
    {"math", "acos", "function"},
    {"math", "asin", "function"},
    {"math", "atan", "function"},
    {"math", "atan2", "function"},
    {"math", "ceil", "function"},
    {"math", "cos", "function"},
    {"math", "cosh", "function"},
    {"math", "deg", "function"},
    {"math", "exp", "function"},
    {"math", "floor", "function"},
    {"math", "fmod", "function"},
    {"math", "frexp", "function"},
    {"math", "huge", "number"},
    {"math", "ldexp", "function"},
    {"math", "log", "function"},
    {"math", "log10", "function"},
    {"math", "max", "function"},
    {"math", "min", "function"},
    {"math", "mod", "function"},
    {"math", "modf", "function"},
    {"math", "pi", "number"},
    {"math", "pow", "function"},
    {"math", "rad", "function"},
    {"math", "random", "function"},
    {"math", "randomseed", "function"},
    {"math", "sin", "function"},
    {"math", "sinh", "function"},
    {"math", "sqrt", "function"},
    {"math", "tan", "function"},
    {"math", "tanh", "function"},
    {"os", "clock", "function"},
    {"os", "date", "function"},
    {"os", "difftime", "function"},
    {"os", "time", "function"},
    {"package", "config", "string"},
    {"package", "cpath", "string"},
    {"package", "loaded", "table"},
    {"package", "loaders", "table"}, // the host's loader, then package.preload's
    {"package", "path", "string"},
    {"package", "preload", "table"},
    {"package", "seeall", "function"},
    // string.find, match, gmatch (gfind) and gsub are the host's, also as the strings' methods.
    {"string", "byte", "function"},
    {"string", "char", "function"},
    {"string", "find", "function"},
    {"string", "format", "function"},
    {"string", "gfind", "function"}, // gmatch under its old name
    {"string", "gmatch", "function"},
    {"string", "gsub", "function"},
    {"string", "len", "function"},
    {"string", "lower", "function"},
    {"string", "match", "function"},
    {"string", "rep", "function"},
    {"string", "reverse", "function"},
    {"string", "sub", "function"},
    {"string", "upper", "function"},
    {"table", "concat", "function"},
    {"table", "foreach", "function"},
    {"table", "foreachi", "function"},
    {"table", "getn", "function"},
    {"table", "insert", "function"},
    {"table", "maxn", "function"},
    {"table", "remove", "function"},
    {"table", "setn", "function"},
    {"table", "sort", "function"}, // the host's, as foreach, foreachi and string.rep
};
constexpr const char* kLoadedRows[] = {"_G", "bit32",   "coroutine", "debug", "math",
                                       "os", "package", "string",    "table"};

// Sets the fields of the global table to nil.
void removeFields(lua_State* L, const char* table, std::initializer_list<const char*> names) {
    lua_getglobal(L, table);
    for (const char* name : names) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

// Sets every field of the global table but the names to nil.
void keepOnly(lua_State* L, const char* table, std::initializer_list<const char*> names) {
    lua_getglobal(L, table);
    const int at = lua_gettop(L);
    lua_newtable(L);
    const int kept = at + 1;
    for (const char* name : names) {
        lua_getfield(L, at, name);
        lua_setfield(L, kept, name);
    }
    // Emptied in place: package.loaded holds the same table.
    for (;;) {
        lua_pushnil(L);
        if (!lua_next(L, at)) break;
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_rawset(L, at);
    }
    lua_pushnil(L);
    while (lua_next(L, kept)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, at);
    }
    lua_settop(L, at - 1);
}

// The most of a text the parser reads between two spends on the call clock's account.
constexpr size_t kParsePiece = 4096;

// The next piece of at most kParsePiece bytes of what is left, spent.
const char* nextPiece(lua_State* L, const char** rest, size_t* left, size_t* size) {
    *size = *left < kParsePiece ? *left : kParsePiece;
    callClock::countSteps(L, static_cast<int64_t>(*size));
    const char* piece = *rest;
    *rest += *size;
    *left -= *size;
    return piece;
}

// load's reader (Lua's own, with its reserved slot 3) that ends the chunk at a compiled first
// piece. What the script's reader returns is handed to the parser a piece at a time.
struct Reading {
    bool first = true;
    bool compiled = false;
    const char* rest = nullptr; // of the string in slot 3
    size_t left = 0;
};

const char* readPiece(lua_State* L, void* data, size_t* size) {
    Reading& reading = *static_cast<Reading*>(data);
    *size = 0;
    if (reading.compiled) return nullptr; // the lexer asks again past the end
    if (reading.left > 0) return nextPiece(L, &reading.rest, &reading.left, size);
    luaL_checkstack(L, 2, "too many nested functions");
    callClock::countCallback(L, 1); // the reader's call
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) return nullptr;
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    size_t length = 0;
    const char* piece = lua_tolstring(L, 3, &length);
    if (length == 0) return piece; // an empty piece ends the chunk, as in Lua
    if (reading.first) {
        reading.first = false;
        if (piece[0] == LUA_SIGNATURE[0]) {
            reading.compiled = true;
            return nullptr;
        }
    }
    reading.rest = piece;
    reading.left = length;
    return nextPiece(L, &reading.rest, &reading.left, size);
}

// A text in memory, read a piece at a time.
struct Text {
    const char* rest;
    size_t left;
};

const char* readText(lua_State* L, void* data, size_t* size) {
    Text& text = *static_cast<Text*>(data);
    *size = 0;
    if (text.left == 0) return nullptr;
    return nextPiece(L, &text.rest, &text.left, size);
}

// Lua's load_aux: the chunk, or nil and the message.
int loaded(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int scriptLoad(lua_State* L) {
    callClock::countSteps(L, 1);
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);
    Reading reading;
    int status = lua_load(L, readPiece, &reading, name);
    if (status == 0 && reading.compiled) {
        lua_pop(L, 1);
        lua_pushstring(L, kCompiledRefused);
        status = LUA_ERRSYNTAX;
    }
    return loaded(L, status);
}

int scriptLoadString(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    callClock::countSteps(L, 1 + static_cast<int64_t>(length));
    const char* name = luaL_optstring(L, 2, text);
    return loaded(L, loadSource(L, text, length, name));
}

} // namespace

const std::span<const Offered> kOffered{kOfferedRows};
const std::span<const char* const> kLoaded{kLoadedRows};

void open(lua_State* L) {
    const luaL_Reg libraries[] = {
        {"", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_OSLIBNAME, luaopen_os},
        {LUA_DBLIBNAME, luaopen_debug},
    };
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    // Files, commands and native code only through the program's doors; its clock alone of os.
    removeFields(L, "_G", {"dofile", "loadfile"});
    removeFields(L, "package", {"loadlib"});
    keepOnly(L, "os", {"clock", "date", "difftime", "time"});
    // No hook, registry, metatable or upvalue of the host's: the traceback alone.
    keepOnly(L, "debug", {"traceback"});
    // No compiled chunks.
    removeFields(L, "string", {"dump"});
    lua_pushcfunction(L, scriptLoad);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, scriptLoadString);
    lua_setglobal(L, "loadstring");
}

int loadSource(lua_State* L, const char* data, size_t length, const char* chunkName) {
    if (length > 0 && data[0] == LUA_SIGNATURE[0]) {
        lua_pushstring(L, kCompiledRefused);
        return LUA_ERRSYNTAX;
    }
    Text text{data, length};
    return lua_load(L, readText, &text, chunkName); // luaL_loadbuffer, a piece at a time
}

void openTestLibraries(lua_State* L) {
    lua_pushcfunction(L, luaopen_debug);
    lua_pushstring(L, LUA_DBLIBNAME);
    lua_call(L, 1, 0);
}

} // namespace luaKiv::scriptLibraries
