// What the three registries hold after start-up, and that each entry published exactly one item.
// The library's object files are linked whole; an object file left out by the linker would take its
// registrations with it and change these counts.
#include "native/lua/binding.h"
#include "tests/native/lua/lua_fixture.h"

#include <set>
#include <string>

namespace registry_count_test {
namespace {

// The engine's registrations, and those of the test files of this program (binding_test.cpp,
// binding_probe_test.cpp, lua_heap_test.cpp). A new registration changes its row.
struct Expected {
    const char* registry;
    int engine;
    int tests;
};
constexpr Expected kExpected[] = {
    {"funcs", 97, 9},
    {"classes", 15, 8},
    {"enums", 59, 0},
};

luaKiv::Registrator& registryNamed(const std::string& name) {
    if (name == "funcs") return luaKiv::Registrator::funcs();
    if (name == "classes") return luaKiv::Registrator::classes();
    return luaKiv::Registrator::enums();
}

// The names of the globals of a state that are C functions, and of the tables among them.
void globalsOf(lua_State* L, std::set<std::string>* functions, std::set<std::string>* tables) {
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            if (lua_iscfunction(L, -1)) functions->insert(lua_tostring(L, -2));
            if (lua_istable(L, -1)) tables->insert(lua_tostring(L, -2));
        }
        lua_pop(L, 1);
    }
}

int numberFields(lua_State* L, int table) {
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        count += lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER;
        lua_pop(L, 1);
    }
    return count;
}

class RegistryCountTest : public test::LuaFixture {};

TEST_F(RegistryCountTest, EachRegistryHoldsEveryRegistrationOnce) {
    test::LogCapture log;
    createState();
    lua_State* L = luaKiv::getLuaState();
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.registry);
        EXPECT_EQ(registryNamed(e.registry).getCount(), e.engine + e.tests);
        EXPECT_TRUE(
            log.contains("Registering " + std::to_string(e.engine + e.tests) + " lua " + e.registry + "\n"));
    }

    // What a state holds without the registries: the standard libraries and the host's loaders.
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    std::set<std::string> plainFunctions, plainTables, functions, tables;
    globalsOf(plain, &plainFunctions, &plainTables);
    lua_close(plain);
    plainFunctions.insert({"kiv_loadfile", "kiv_loadfileToEnvironment"});
    plainTables.insert("bit32");
    globalsOf(L, &functions, &tables);

    int published = 0;
    for (const std::string& name : functions)
        published += plainFunctions.count(name) == 0;
    EXPECT_EQ(published, luaKiv::Registrator::funcs().getCount());

    // Classes: the global is the registry's "luaL_" table and its own __index.
    int classes = 0, constants = numberFields(L, LUA_GLOBALSINDEX);
    for (const std::string& name : tables) {
        if (plainTables.count(name)) continue;
        lua_getglobal(L, name.c_str());
        const int table = lua_gettop(L);
        luaL_getmetatable(L, ("luaL_" + name).c_str());
        lua_getfield(L, table, "__index");
        classes += lua_rawequal(L, table, -2) && lua_rawequal(L, table, -1);
        constants += numberFields(L, table);
        lua_settop(L, 0);
    }
    EXPECT_EQ(classes, luaKiv::Registrator::classes().getCount());
    EXPECT_EQ(constants, luaKiv::Registrator::enums().getCount());
}

} // namespace
} // namespace registry_count_test
