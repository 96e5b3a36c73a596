#include "tests/sources/script/script_api_manifest.h"

#include "tests/support/lua_script_file.h"

#include <sstream>

namespace test {

ScriptApiManifest loadScriptApiManifest() {
    ScriptApiManifest manifest;
    const std::string text = luaScriptFile("tests/sources/script/script_api.manifest");
    if (text.empty()) manifest.errors.push_back("script_api.manifest cannot be read");
    std::istringstream in(text);
    std::string line;
    std::string currentClass;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        const bool indented = line[0] == ' ';
        std::string word;
        fields >> word;
        if (indented) {
            ManifestRow row;
            row.className = currentClass;
            row.name = word;
            std::string call;
            fields >> row.args >> row.result >> call;
            row.classLevel = call == "c";
            if (currentClass.empty() || (call != "c" && call != "m"))
                manifest.errors.push_back("line " + std::to_string(number) + ": " + line);
            else
                manifest.classes[currentClass].push_back(row);
            continue;
        }
        std::string name;
        fields >> name;
        if (word == "class") {
            currentClass = name;
            manifest.classes[name];
        } else if (word == "function") {
            ManifestRow row;
            row.name = name;
            fields >> row.args >> row.result;
            manifest.functions.push_back(row);
        } else if (word == "const") {
            std::string key;
            double value = 0;
            if (fields >> key >> value)
                manifest.constants[{name, key}] = value;
            else
                manifest.errors.push_back("line " + std::to_string(number) + ": " + line);
        } else if (word == "pending") {
            manifest.pending.insert(name);
        } else if (word == "other") {
            manifest.other.insert(name);
        } else {
            manifest.errors.push_back("line " + std::to_string(number) + ": " + line);
        }
    }
    return manifest;
}

namespace {

// The globals of a state with only Lua's libraries (and bit32, which the host adds).
std::set<std::string> luaLibraryGlobals() {
    std::set<std::string> names{"bit32"};
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_close(L);
    return names;
}

bool isClassTable(lua_State* L, const std::string& name, int index) {
    lua_getfield(L, LUA_REGISTRYINDEX, ("luaL_" + name).c_str());
    const bool same = lua_rawequal(L, -1, index);
    lua_pop(L, 1);
    return same;
}

} // namespace

LiveScriptApi readLiveScriptApi(lua_State* L) {
    static const std::set<std::string> library = luaLibraryGlobals();
    LiveScriptApi live;
    const int top = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) != LUA_TSTRING) {
            lua_pop(L, 1);
            continue;
        }
        const std::string name = lua_tostring(L, -2);
        if (library.count(name)) {
            lua_pop(L, 1);
            continue;
        }
        const int value = lua_gettop(L);
        if (lua_type(L, value) == LUA_TFUNCTION) {
            live.functions.insert(name);
        } else if (lua_type(L, value) == LUA_TNUMBER) {
            live.constants[{"_G", name}] = lua_tonumber(L, value);
        } else if (lua_type(L, value) == LUA_TTABLE) {
            const bool isClass = isClassTable(L, name, value);
            if (isClass)
                live.classes[name];
            else
                live.otherTables.insert(name);
            lua_pushnil(L);
            while (lua_next(L, value)) {
                if (lua_type(L, -2) == LUA_TSTRING) {
                    const std::string key = lua_tostring(L, -2);
                    if (lua_type(L, -1) == LUA_TNUMBER)
                        live.constants[{name, key}] = lua_tonumber(L, -1);
                    else if (isClass && lua_type(L, -1) == LUA_TFUNCTION && key != "__gc")
                        live.classes[name].insert(key);
                }
                lua_pop(L, 1);
            }
        }
        lua_settop(L, value - 1);
    }
    lua_settop(L, top);
    return live;
}

} // namespace test
