/*
 * Turns the manifest text into rows, sets and constants, and sorts the globals of a live Lua state
 * into matching containers, so that tests can compare the two by name. The loader works line by
 * line and hands the growth column of each method or function row to the column parser. A line it
 * cannot place goes to the error list and reading goes on, while a malformed growth column only
 * leaves its row's verb at Missing. The live reader skips Lua's own globals, then sorts the others
 * by value type, telling class tables by their registry entry.
 */
#include "tests/sources/script/script_api_manifest.h"

#include "tests/support/lua_script_file.h"

#include <sstream>

namespace test {

GrowthEffect parseGrowthEffect(const std::string& text) {
    GrowthEffect effect;
    effect.text = text;
    static const std::pair<const char*, GrowthEffect::Verb> kVerbs[] = {{"none", GrowthEffect::None},
                                                                        {"grows", GrowthEffect::Grows},
                                                                        {"removes", GrowthEffect::Removes},
                                                                        {"reorders", GrowthEffect::Reorders}};
    const size_t colon = text.find(':');
    // Without a colon the count is npos, so the whole text is the verb.
    const std::string verb = text.substr(0, colon);
    GrowthEffect::Verb found = GrowthEffect::Missing;
    for (const auto& [name, value] : kVerbs)
        if (verb == name) found = value;
    // owned(FREE), FREE a name or CLASS.METHOD: a row that grows.
    static const std::string kOwned = "owned(";
    std::string freeCall;
    // The size test asks for at least one character between the parentheses: "owned()" has 7, not
    // more than 7, and stays Missing.
    if (verb.size() > kOwned.size() + 1 && verb.compare(0, kOwned.size(), kOwned) == 0 &&
        verb.back() == ')') {
        // For "owned(Path.destroy)" this takes 19 - 6 - 1 = 12 characters from index 6,
        // "Path.destroy".
        freeCall = verb.substr(kOwned.size(), verb.size() - kOwned.size() - 1);
        const size_t dot = freeCall.find('.');
        // At most one dot, and not at either end. With no dot, dot + 1 wraps to 0, which differs
        // from the size of the non-empty name, so a plain function name passes.
        const bool named = freeCall.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                      "0123456789_.") == std::string::npos &&
                           dot != 0 && dot + 1 != freeCall.size() &&
                           (dot == std::string::npos || freeCall.find('.', dot + 1) == std::string::npos);
        if (!named) return effect;
        found = GrowthEffect::Grows;
    }
    if (found == GrowthEffect::Missing || colon == std::string::npos) {
        effect.verb = found;
        effect.freeCall = freeCall;
        return effect;
    }
    // VERB:ORDER@N, for a changing verb only.
    const size_t at = text.find('@', colon);
    static const std::set<std::string> kOrders = {"key", "layer", "position"};
    // From here on a failed check returns with the verb still Missing, so "none:key@1" counts as
    // malformed rather than as None.
    if (found == GrowthEffect::None || at == std::string::npos) return effect;
    // In "reorders:layer@12" the colon is at 8 and the @ at 14, so 5 characters from index 9 give
    // "layer".
    const std::string order = text.substr(colon + 1, at - colon - 1);
    const std::string number = text.substr(at + 1);
    // Two digits at most keep std::stoi in range, and refusing a leading zero leaves 1 to 99. The
    // empty test must come before number[0].
    if (!kOrders.count(order) || number.empty() || number.size() > 2 ||
        number.find_first_not_of("0123456789") != std::string::npos || number[0] == '0')
        return effect;
    effect.verb = found;
    effect.order = order;
    effect.argument = std::stoi(number);
    effect.freeCall = freeCall;
    return effect;
}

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
        // Taken from the raw line, since >> skips the leading space that marks a method row.
        const bool indented = line[0] == ' ';
        std::string word;
        fields >> word;
        if (indented) {
            ManifestRow row;
            row.className = currentClass;
            row.name = word;
            std::string call, effect;
            // Fields absent from a short row stay empty; an empty effect then parses as Missing.
            fields >> row.args >> row.result >> call >> effect;
            row.classLevel = call == "c";
            row.effect = parseGrowthEffect(effect);
            row.line = number;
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
            // Indexing creates the entry, so a class without rows is still known; a repeated class
            // line keeps the earlier rows.
            manifest.classes[name];
        } else if (word == "function") {
            ManifestRow row;
            row.name = name;
            std::string effect;
            fields >> row.args >> row.result >> effect;
            row.effect = parseGrowthEffect(effect);
            row.line = number;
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
        // The type test comes first because lua_tostring would convert a number key in place and
        // confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_close(L);
    return names;
}

// Compares identity without metamethods; an absent registry entry is nil and so equals no table.
// The index must be absolute, because the pushed field shifts relative ones.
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
        // An absolute index, still valid while the inner walk pushes its own keys and values above
        // it.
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
        // Drops the value and leaves the key on top, as the outer lua_next needs.
        lua_settop(L, value - 1);
    }
    lua_settop(L, top);
    return live;
}

} // namespace test
