// The check that records an answer names twice are told apart. Every repeated field whose entries
// carry an identity (AnswerFields::isIdentity: id, uid, name, key and their _id, _uid, _name, _key
// forms) gets one entry more, made as AnswerFields::inflate makes its entries (a maker's entry,
// or the template with its identity varied), whose identity fields are then those of the entry
// before it: two entries with one key that differ in the rest (a building's cell, a module's
// type). Inside a path, the first record of each list on the way holds them, as inflate fills.
//
//   const test::AnswerFields fields(KIV_ANSWER_FIELDS);
//   const test::AnswerKeys keys(KIV_ANSWER_FIELDS);
//   std::vector<std::string> doubled;
//   const std::string bytes = test::doubleEveryKeyedPath(fields, keys, type, sample, &doubled);
//
// The test then loads the one answer, runs its base's tick past every timer and calls the readers
// scripts reach (sweepScriptReaders), under the sanitizer build.
#pragma once

#include "tests/support/answer_fields.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test {

namespace answer_keys_detail {

using answer_wire::decode;
using answer_wire::encode;
using answer_wire::Wire;

// The message with edit applied to the fields of the record that holds the path's list (the
// first record of each list on the way); unchanged when a record on the way is missing.
inline std::string editList(const std::string& message, const FieldPath& path, size_t hop,
                            const std::function<void(std::vector<Wire>&, uint32_t number)>& edit) {
    std::vector<Wire> fields = decode(message);
    const uint32_t number = uint32_t(path.hops[hop]->number);
    if (hop + 1 == path.hops.size()) {
        edit(fields, number);
        return encode(fields);
    }
    for (Wire& field : fields)
        if (field.number == number && field.type == 2) {
            field.bytes = editList(field.bytes, path, hop + 1, edit);
            break;
        }
    return encode(fields);
}

inline size_t entriesOf(const std::vector<Wire>& fields, uint32_t number) {
    size_t count = 0;
    for (const Wire& field : fields)
        count += field.number == number;
    return count;
}

} // namespace answer_keys_detail

// The identity fields of every message type, read from the field table (KIV_ANSWER_FIELDS):
// numbers of the fields AnswerFields::isIdentity names that are no message.
class AnswerKeys {
public:
    explicit AnswerKeys(const char* tablePath) {
        std::ifstream in(tablePath);
        std::string line, current;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "message") {
                words >> current;
            } else if (word == "field") {
                AnswerField field;
                words >> field.number >> field.name >> field.label >> field.kind >> field.detail;
                if (AnswerFields::isIdentity(field.name) && field.kind != "message")
                    mKeys[current].insert(uint32_t(field.number));
            }
        }
    }
    std::set<uint32_t> of(const std::string& type) const {
        const auto it = mKeys.find(type);
        return it == mKeys.end() ? std::set<uint32_t>{} : it->second;
    }

private:
    std::map<std::string, std::set<uint32_t>> mKeys;
};

// The repeated message fields reachable from the type whose entries carry an identity that is
// no message: the paths a doubled key can reach.
inline std::vector<FieldPath> keyedPaths(const AnswerFields& fields, const std::string& type,
                                         const std::function<bool(const std::string&)>& carriesKey) {
    std::vector<FieldPath> keyed;
    for (const FieldPath& path : fields.repeatedPaths(type))
        if (path.hops.back()->kind == "message" && carriesKey(path.hops.back()->detail))
            keyed.push_back(path);
    return keyed;
}

// The answer with every keyed path holding two entries with one key (see the header); names gets
// the paths doubled.
inline std::string doubleEveryKeyedPath(const AnswerFields& fields, const AnswerKeys& identities,
                                        const std::string& type, const std::string& answer,
                                        std::vector<std::string>* names) {
    namespace d = answer_keys_detail;
    std::string bytes = answer;
    const auto carriesKey = [&](const std::string& entryType) { return !identities.of(entryType).empty(); };
    for (const FieldPath& path : keyedPaths(fields, type, carriesKey)) {
        const std::set<uint32_t> keys = identities.of(path.hops.back()->detail);
        size_t held = 0;
        d::editList(bytes, path, 0, [&](std::vector<d::Wire>& record, uint32_t number) {
            held = d::entriesOf(record, number);
        });
        // At least one entry with its identity set (inflate's made entries vary it from the
        // second on), then one more to take its key.
        const size_t before = std::max<size_t>(held, 2);
        bytes = fields.inflate(bytes, path, int(before));
        bytes = fields.inflate(bytes, path, int(before) + 1);
        bool doubled = false;
        bytes = d::editList(bytes, path, 0, [&](std::vector<d::Wire>& record, uint32_t number) {
            d::Wire* previous = nullptr;
            d::Wire* last = nullptr;
            for (d::Wire& field : record)
                if (field.number == number && field.type == 2) {
                    previous = last;
                    last = &field;
                }
            if (!previous || !last) return;
            std::vector<d::Wire> entry;
            for (d::Wire& part : d::decode(last->bytes))
                if (!keys.count(part.number)) entry.push_back(std::move(part));
            for (d::Wire& part : d::decode(previous->bytes))
                if (keys.count(part.number)) entry.push_back(std::move(part));
            last->bytes = d::encode(entry);
            doubled = true;
        });
        if (doubled && names) names->push_back(path.name());
    }
    return bytes;
}

// A reader of a script class: a function a script calls on an object of the class (or, class
// level, on the class table) that answers without changing anything, whose arguments are indices.
struct ReaderRow {
    std::string className;
    std::string name;
    std::string args; // "-", "i", "i,i" (u counts as i)
    bool classLevel = false;
};

// Whether a script row is a reader the sweep can call: its name starts with get, is, can or has,
// it answers something, and it takes at most two indices.
inline bool isIndexReader(const std::string& name, const std::string& args, const std::string& result) {
    const bool reads = name.rfind("get", 0) == 0 || name.rfind("is", 0) == 0 || name.rfind("can", 0) == 0 ||
                       name.rfind("has", 0) == 0;
    return reads && result != "-" && (args == "-" || args == "i" || args == "u" || args == "i,i");
}

// Calls the class-level readers on their class tables, and the readers of every object's class on
// the objects of the array at the stack index (0: none) and on every object the calls hand out,
// to the depth given: with no argument, or with each index 0 .. indices - 1 (each pair below 4)
// on a class table, 0 and 1 on an object. What counts is that no call reaches freed memory or a
// fatal assertion; a Lua error is caught. Returns the calls made, -1 when the sweep itself failed.
inline int sweepScriptReaders(lua_State* L, const std::vector<ReaderRow>& rows, int objects, int indices,
                              int depth) {
    static const char* const kSweep = R"lua(
        local rows, objects, indices, depth = ...
        -- The class tables' own readers, and the object readers by name: an object's class table
        -- answers its bases' methods too.
        local classRows, objectRows, named = {}, {}, {}
        for _, row in ipairs(rows) do
            if type(_G[row[1]]) == 'table' then
                if row[4] then
                    classRows[row[1]] = classRows[row[1]] or {}
                    table.insert(classRows[row[1]], row)
                elseif not named[row[2]] then
                    named[row[2]] = true
                    table.insert(objectRows, row)
                end
            end
        end
        local seen, queue, calls = {}, {}, 0
        local function keep(value, level)
            if type(value) == 'userdata' and not seen[value] and level <= depth and
                    type(getmetatable(value)) == 'table' then
                seen[value] = true
                queue[#queue + 1] = {value, level}
            end
        end
        local function call(f, level, ...)
            local done, a, b = pcall(f, ...)
            calls = calls + 1
            if done then keep(a, level + 1); keep(b, level + 1) end
        end
        local function sweep(self, class, list, level, onClass)
            local last = onClass and indices - 1 or 1
            local pairsLast = onClass and 3 or 1
            for _, row in ipairs(list) do
                local f = class[row[2]]
                if type(f) == 'function' then
                    if row[3] == '-' then
                        call(f, level, self)
                    elseif row[3] == 'i,i' then
                        for i = 0, pairsLast do
                            for j = 0, pairsLast do call(f, level, self, i, j) end
                        end
                    else
                        for i = 0, last do call(f, level, self, i) end
                    end
                end
            end
        end
        for name, list in pairs(classRows) do sweep(_G[name], _G[name], list, 0, true) end
        for _, object in ipairs(objects or {}) do keep(object, 0) end
        local at = 1
        while queue[at] do
            sweep(queue[at][1], getmetatable(queue[at][1]), objectRows, queue[at][2], false)
            at = at + 1
        end
        return calls
    )lua";
    if (objects < 0) objects = lua_gettop(L) + 1 + objects;
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, kSweep) != 0) {
        lua_settop(L, top);
        return -1;
    }
    lua_createtable(L, int(rows.size()), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ReaderRow& row = rows[i];
        lua_createtable(L, 4, 0);
        lua_pushstring(L, row.className.c_str());
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, row.name.c_str());
        lua_rawseti(L, -2, 2);
        lua_pushstring(L, row.args == "u" ? "i" : row.args.c_str());
        lua_rawseti(L, -2, 3);
        lua_pushboolean(L, row.classLevel);
        lua_rawseti(L, -2, 4);
        lua_rawseti(L, -2, int(i + 1));
    }
    if (objects > 0)
        lua_pushvalue(L, objects);
    else
        lua_pushnil(L);
    lua_pushinteger(L, indices);
    lua_pushinteger(L, depth);
    const int status = lua_pcall(L, 4, 1, 0);
    const int calls = status == 0 ? int(lua_tointeger(L, -1)) : -1;
    lua_settop(L, top);
    return calls;
}

} // namespace test
