// The table runner of the tests that hold the host's copies of Lua's functions to Lua 5.1's own: a
// plain state, opened as the test asks, that runs a row's expression in a protected call and
// writes its results (type and value) or its error as one line, to compare between two states.
// The pattern fuzzer shows its calls' results the same way.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace test {

// How a row's values show, and an iterator's rounds: uses no pattern function itself. A table or a
// function shows as its type, so two states compare.
inline constexpr const char* kRowShowing = R"lua(
local function show(v)
    if type(v) == 'string' then return string.format('%q', v) end
    if type(v) == 'table' or type(v) == 'function' then return type(v) end
    return type(v) .. ':' .. tostring(v)
end
local function pack(...) return {n = select('#', ...), ...} end
function showAll(t, from)
    local parts = {}
    for i = from, t.n do parts[#parts + 1] = show(t[i]) end
    return table.concat(parts, ',')
end
-- An iterator's rounds until it returns nil (64 at most).
function iterate(f)
    local rounds = {}
    for i = 1, 64 do
        local r = pack(f())
        if r[1] == nil then break end
        rounds[#rounds + 1] = '(' .. showAll(r, 1) .. ')'
    end
    return table.concat(rounds)
end
-- A call's results as a row shows them: "ok " and the results, or "error " and the message.
function showCall(ok, ...)
    if ok then return 'ok ' .. showAll(pack(...), 1) end
    local e = ...
    return 'error ' .. (type(e) == 'string' and e or show(e))
end
)lua";

// The row runner's own: run(src) runs the expression src, and a reader of pieces.
inline constexpr const char* kRowRun = R"lua(
function pieces(...)
    local list, i = {...}, 0
    return function() i = i + 1 return list[i] end
end
function run(src)
    local f, e = loadstring('return ' .. src)
    if not f then return 'compile error: ' .. e end
    return showCall(pcall(f))
end
)lua";

class RowState {
public:
    // `open` gives the new state its libraries.
    explicit RowState(const std::function<void(lua_State*)>& open) : L(luaL_newstate()) {
        open(L);
        if (luaL_dostring(L, kRowShowing) != 0 || luaL_dostring(L, kRowRun) != 0)
            ADD_FAILURE() << lua_tostring(L, -1);
    }
    ~RowState() { lua_close(L); }
    RowState(const RowState&) = delete;
    RowState& operator=(const RowState&) = delete;

    void setGlobal(const char* name, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }
    // "ok " and the results, "error " and the message, or "compile error: " and Lua's.
    std::string run(const std::string& expression) {
        lua_getglobal(L, "run");
        lua_pushlstring(L, expression.data(), expression.size());
        if (lua_pcall(L, 1, 1, 0) != 0) return std::string("harness failed: ") + lua_tostring(L, -1);
        size_t len = 0;
        const char* text = lua_tolstring(L, -1, &len);
        std::string result(text, len);
        lua_pop(L, 1);
        return result;
    }

    lua_State* const L;
};

} // namespace test
