// The game's script interface as a table (script_api.manifest beside this file) and what a live
// Lua state registers, in the same shape, for the manifest and sweep tests.
#pragma once

#include <lua.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace test {

// What a row does to what scripts grow: its manifest column VERB or VERB:ORDER@N. The verb
// owned(FREE) grows, and hands the calling script an object that FREE (a function, or CLASS.METHOD)
// frees.
struct GrowthEffect {
    enum Verb { Missing, None, Grows, Removes, Reorders };
    Verb verb = Missing;
    std::string order;    // key, layer or position; empty: call order (the end, or the whole)
    int argument = 0;     // the argument (from 1, after self) carrying the order; 0 for none
    std::string freeCall; // what frees the object an owned row hands out; empty for other rows
    std::string text;     // as written

    bool changes() const { return verb == Grows || verb == Removes || verb == Reorders; }
};

// Reads the column; Missing (text kept) when it is absent or malformed.
GrowthEffect parseGrowthEffect(const std::string& text);

struct ManifestRow {
    std::string className; // empty for a global function
    std::string name;
    std::string args; // one letter per argument, "-" for none
    std::string result;
    bool classLevel = false;
    GrowthEffect effect;
    int line = 0; // in the manifest
};

struct ScriptApiManifest {
    std::map<std::string, std::vector<ManifestRow>> classes; // in file order within a class
    std::vector<ManifestRow> functions;
    std::map<std::pair<std::string, std::string>, double> constants; // (table, key) -> value
    std::set<std::string> pending;   // classes, "Class.method" rows and functions
    std::set<std::string> other;     // globals and "Table.key" / "Table.*" fields of other modules
    std::vector<std::string> errors; // lines that could not be read

    bool isPending(const std::string& className, const std::string& method) const {
        return pending.count(className) || pending.count(className + "." + method);
    }
    bool isOtherField(const std::string& table, const std::string& key) const {
        return other.count(table) || other.count(table + "." + key) || other.count(table + ".*");
    }
};

// Reads the manifest from the source tree; an unreadable file gives an error entry.
ScriptApiManifest loadScriptApiManifest();

// What a Lua state holds: class tables (a global that is its own registry metatable
// "luaL_" NAME) with their function fields, plain global functions, and the number fields of
// global tables (table "_G" for global numbers). Lua's own libraries are left out.
struct LiveScriptApi {
    std::map<std::string, std::set<std::string>> classes;
    std::set<std::string> functions;
    std::map<std::pair<std::string, std::string>, double> constants;
    std::set<std::string> otherTables; // global tables that are no class (names only)
};

LiveScriptApi readLiveScriptApi(lua_State* L);

} // namespace test
