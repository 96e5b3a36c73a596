#include "native/core/file.h"
#include "native/lua/host_functions.h"
#include "native/lua/registrator.h"
#include "native/lua/script_libraries.h"
#include "tests/native/lua/lua_fixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace script_libraries_test {
namespace {

using luaKiv::scriptLibraries::kLoaded;
using luaKiv::scriptLibraries::kOffered;
using Names = std::map<std::string, std::string>; // name: type

// The names and types of the table on top, string keys only, and the count of other keys.
Names namesOf(lua_State* L, int* otherKeys) {
    Names names;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING)
            names[lua_tostring(L, -2)] = luaL_typename(L, -1);
        else
            ++*otherKeys;
        lua_pop(L, 1);
    }
    return names;
}

Names globalTable(lua_State* L, const std::string& table, int* otherKeys) {
    if (table == "_G")
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    else
        lua_getglobal(L, table.c_str());
    Names names = lua_istable(L, -1) ? namesOf(L, otherKeys) : Names{{"<not a table>", ""}};
    lua_pop(L, 1);
    return names;
}

// Compiled Lua 5.1 of the text, made by a bare state of the test's own.
std::string compiled(const char* text) {
    lua_State* L = luaL_newstate();
    std::string bytes;
    if (luaL_loadstring(L, text) == 0)
        lua_dump(
            L,
            [](lua_State*, const void* p, size_t n, void* out) {
                static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
                return 0;
            },
            &bytes);
    lua_close(L);
    return bytes;
}

class ScriptLibrariesTest : public test::LuaFixture {};

// A fresh state holds what the table lists, the bindings' globals (found by running their
// registrars again on a global table emptied of everything else) and nothing else: in _G, in every
// table the table lists, and in package.loaded.
TEST_F(ScriptLibrariesTest, AFreshStatesEnvironmentIsTheTable) {
    createState();
    lua_State* L = luaKiv::getLuaState();
    std::map<std::string, Names> offered;
    for (const auto& row : kOffered)
        offered[row.table][row.name] = row.type;
    int otherKeys = 0;
    std::map<std::string, Names> fresh;
    for (const auto& [table, names] : offered)
        fresh[table] = globalTable(L, table, &otherKeys);
    EXPECT_EQ(otherKeys, 0);

    // The bindings' part: what the registrars make again once every other global is gone.
    for (const auto& [name, type] : Names(fresh["_G"]))
        if (!offered["_G"].count(name)) {
            lua_pushnil(L);
            lua_setglobal(L, name.c_str());
        }
    luaKiv::Registrator::funcs().registerAll();
    luaKiv::Registrator::classes().registerAll();
    luaKiv::Registrator::enums().registerAll();
    Names bindings = globalTable(L, "_G", &otherKeys);
    for (const auto& [name, type] : offered["_G"])
        bindings.erase(name);
    ASSERT_GT(bindings.size(), 100u);

    Names expected = offered["_G"];
    expected.insert(bindings.begin(), bindings.end());
    EXPECT_EQ(fresh["_G"], expected);
    for (const auto& [table, names] : offered) {
        if (table == "_G") continue;
        EXPECT_EQ(fresh[table], names) << table;
        // The registrars add nothing to a standard table either.
        EXPECT_EQ(globalTable(L, table, &otherKeys), names) << table;
    }
    // package.loaded: the libraries as their globals.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    const Names loaded = namesOf(L, &otherKeys);
    std::set<std::string> loadedNames;
    for (const auto& [name, type] : loaded) {
        loadedNames.insert(name);
        lua_getfield(L, -1, name.c_str());
        if (name == "_G")
            lua_pushvalue(L, LUA_GLOBALSINDEX);
        else
            lua_getglobal(L, name.c_str());
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << name;
        lua_pop(L, 2);
    }
    lua_pop(L, 2);
    EXPECT_EQ(loadedNames, std::set<std::string>(kLoaded.begin(), kLoaded.end()));
    // The loaders: the host's, then package.preload's.
    EXPECT_EQ(eval("#package.loaders .. tostring(package.loaders[1] == kiv_loadfile)"), "2true");
}

// The host's copies of Lua's functions are listed in the table's order, and a fresh state holds
// each of them in place of Lua's own (string.gfind is gmatch's, as in Lua).
TEST_F(ScriptLibrariesTest, TheHostsCopiesFollowTheTableAndStandInLuasPlace) {
    createState();
    lua_State* L = luaKiv::getLuaState();
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    const auto cFunction = [](lua_State* state, const char* table, const char* name) {
        lua_getglobal(state, table);
        lua_getfield(state, -1, name);
        const lua_CFunction function = lua_tocfunction(state, -1);
        lua_pop(state, 2);
        return function;
    };
    size_t at = 0;
    for (const auto& row : luaKiv::hostFunctions::kRows) {
        const std::string name = std::string(row.table) + "." + row.name;
        while (at < kOffered.size() &&
               (std::string(kOffered[at].table) != row.table || std::string(kOffered[at].name) != row.name))
            ++at;
        EXPECT_LT(at, kOffered.size()) << name << " is not in the table, or out of its order";
        const lua_CFunction host = cFunction(L, row.table, row.name);
        EXPECT_NE(host, nullptr) << name;
        EXPECT_NE(host, cFunction(lua, row.table, row.name)) << name;
    }
    EXPECT_EQ(eval("tostring(string.gfind == string.gmatch)"), "true");
    lua_close(lua);
}

// What reached past the program is not a script's; what the sample needs still works.
TEST_F(ScriptLibrariesTest, NoDoorPastTheProgram) {
    writeData("scripts/plain.lua", "return 'plain'");
    writeData("scripts/compiled.lua", compiled("return 'compiled'"));
    createState();
    lua_State* L = luaKiv::getLuaState();
    const std::string bytes = compiled("return 42");
    ASSERT_EQ(bytes[0], '\033');
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, "Compiled");
    struct Case {
        const char* chunk;
        const char* error; // part of the error; null: the chunk runs
    };
    const Case cases[] = {
        {"io.open('written.txt', 'w')", "global 'io'"},
        {"os.execute('true')", "field 'execute'"},
        {"os.getenv('HOME')", "field 'getenv'"},
        {"os.remove('x')", "field 'remove'"},
        {"os.exit(1)", "field 'exit'"},
        {"package.loadlib('libc.so.6', 'puts')", "field 'loadlib'"},
        {"loadfile('/etc/hostname')", "global 'loadfile'"},
        {"dofile('/etc/hostname')", "global 'dofile'"},
        {"debug.sethook(function() end, 'l')", "field 'sethook'"},
        {"debug.getregistry()", "field 'getregistry'"},
        {"string.dump(print)", "field 'dump'"},
        {"require('io')", "module 'io' not found"},
        {"assert(loadstring(Compiled))", "a compiled chunk is refused"},
        {"local done = false\n"
         "assert(load(function() if not done then done = true return Compiled end end))",
         "a compiled chunk is refused"},
        {"local pieces = {'\\27', Compiled:sub(2)}\n"
         "assert(load(function() return table.remove(pieces, 1) end))",
         "a compiled chunk is refused"},
        {"require('compiled')", "module 'compiled' not found"},
        // What stays.
        {"assert(os.time() > 0 and os.date('*t').year >= 2024 and os.clock() >= 0 and "
         "os.difftime(2, 1) == 1)",
         nullptr},
        {"assert(loadstring('return 40 + 2')() == 42)", nullptr},
        {"local pieces = {'return ', '4', '2'}\n"
         "assert(load(function() return table.remove(pieces, 1) end)() == 42)",
         nullptr},
        {"assert(require('plain') == 'plain')", nullptr},
        {"assert(debug.traceback('x'):find('^x\\nstack traceback:'))", nullptr},
        {"assert(bit32.band(6, 3) == 2 and ('abc'):find('b') == 2)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const bool ran = run(c.chunk);
        EXPECT_EQ(ran, c.error == nullptr) << mLastError;
        if (c.error) {
            EXPECT_NE(mLastError.find(c.error), std::string::npos) << mLastError;
        }
    }
    EXPECT_FALSE(std::filesystem::exists("written.txt"));
    // The host's loader of content files refuses a compiled chunk as well.
    EXPECT_FALSE(luaKiv::loadScript("scripts/compiled.lua", file::stData));
    EXPECT_TRUE(luaKiv::loadScript("scripts/plain.lua", file::stData));
}

} // namespace
} // namespace script_libraries_test
