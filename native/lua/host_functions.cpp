#include "native/lua/host_functions.h"

#include "native/lua/call_clock.h"
#include "native/lua/lua_aux.h"

#include <array>
#include <utility>
#include <iterator>

namespace luaKiv::hostFunctions {
namespace {

// The function coroutine.wrap gives, as Lua's: it resumes the thread in upvalue 2 through
// coroutine.resume (upvalue 1), so that the thread is known while it runs, and raises the error
// that ended the thread where it was called.
int resumeWrapped(lua_State* L) {
    callClock::countSteps(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1)) {
        lua_settop(L, 2);
        if (lua_isstring(L, 2)) {
            luaL_where(L, 1);
            lua_insert(L, 2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    lua_remove(L, 1);
    return lua_gettop(L);
}

// coroutine.wrap, as Lua's, over coroutine.resume in upvalue 1.
int wrapCoroutine(lua_State* L) {
    callClock::countSteps(L, 1);
    lua_State* thread = lua_newthread(L);
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_pushvalue(L, 1);
    lua_xmove(L, thread, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, -2);
    lua_pushcclosure(L, resumeWrapped, 2);
    return 1;
}

// table.sort as Lua 5.1.5's own (the same order, errors and comparisons), which looks at the clock
// every kSortLooks comparisons as the hook does between instructions: a sort's own work runs in C,
// where no hook fires.
// Comparisons in Lua's order spent at once: one each, besides the lengths of strings.
constexpr int kSortBatch = 32;

struct Sorting {
    lua_State* L;
    int compared = 0;
};

// Whether the value at a sorts before the one at b: the comparator in slot 2, or Lua's order.
bool sortsBefore(Sorting& sorting, int a, int b) {
    lua_State* L = sorting.L;
    if (lua_isnil(L, 2)) {
        // Two strings compare in C by their lengths (lua_objlen of a number would make it a
        // string in its slot); other values are a step or run Lua's own metamethod.
        if (lua_type(L, a) == LUA_TSTRING && lua_type(L, b) == LUA_TSTRING)
            callClock::countSteps(L, 1 + static_cast<int64_t>(lua_objlen(L, a) + lua_objlen(L, b)));
        else if (++sorting.compared == kSortBatch) {
            sorting.compared = 0;
            callClock::countSteps(L, kSortBatch);
        }
        return lua_lessthan(L, a, b);
    }
    callClock::countCallback(L, 2);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1); // past the comparator
    lua_pushvalue(L, b - 2); // past the comparator and a
    lua_call(L, 2, 1);
    const bool before = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return before;
}

// t[i], t[j] = the two values on top.
void setTwo(lua_State* L, int i, int j) {
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

// Lua 5.1.5's quicksort of t[l..u]: median of three, then the smaller half recursively.
void sortRange(Sorting& sorting, int l, int u) {
    lua_State* L = sorting.L;
    while (l < u) {
        lua_rawgeti(L, 1, l);
        lua_rawgeti(L, 1, u);
        if (sortsBefore(sorting, -1, -2)) // t[u] < t[l]
            setTwo(L, l, u);
        else
            lua_pop(L, 2);
        if (u - l == 1) break;
        int i = (l + u) / 2;
        lua_rawgeti(L, 1, i);
        lua_rawgeti(L, 1, l);
        if (sortsBefore(sorting, -2, -1)) { // t[i] < t[l]
            setTwo(L, i, l);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, 1, u);
            if (sortsBefore(sorting, -1, -2)) // t[u] < t[i]
                setTwo(L, i, u);
            else
                lua_pop(L, 2);
        }
        if (u - l == 2) break;
        lua_rawgeti(L, 1, i); // the pivot
        lua_pushvalue(L, -1);
        lua_rawgeti(L, 1, u - 1);
        setTwo(L, i, u - 1);
        // t[l] <= pivot == t[u - 1] <= t[u]: what is left is t[l + 1..u - 2].
        i = l;
        int j = u - 1;
        for (;;) {
            while (lua_rawgeti(L, 1, ++i), sortsBefore(sorting, -1, -2)) {
                if (i > u) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            while (lua_rawgeti(L, 1, --j), sortsBefore(sorting, -3, -1)) {
                if (j < l) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            if (j < i) {
                lua_pop(L, 3);
                break;
            }
            setTwo(L, i, j);
        }
        lua_rawgeti(L, 1, u - 1);
        lua_rawgeti(L, 1, i);
        setTwo(L, u - 1, i);
        if (i - l < u - i) {
            j = l;
            i = i - 1;
            l = i + 2;
        } else {
            j = i + 1;
            i = u;
            u = j - 2;
        }
        sortRange(sorting, j, i);
    }
}

// The same quicksort over t[l..u] held in an array (a[i] is t[i]) of numbers none of which is NaN:
// a total order, so no scan leaves the range and the moves are Lua's own.
void sortNumberRange(lua_State* L, lua_Number* a, int l, int u, int64_t* compared) {
    while (l < u) {
        // What the range's scans compare, at most, spent before them.
        *compared += u - l + 1;
        if (*compared >= kSortBatch) {
            callClock::countSteps(L, *compared);
            *compared = 0;
        }
        if (a[u] < a[l]) std::swap(a[l], a[u]);
        if (u - l == 1) break;
        int i = (l + u) / 2;
        if (a[i] < a[l])
            std::swap(a[i], a[l]);
        else if (a[u] < a[i])
            std::swap(a[i], a[u]);
        if (u - l == 2) break;
        const lua_Number pivot = a[i];
        std::swap(a[i], a[u - 1]);
        i = l;
        int j = u - 1;
        for (;;) {
            while (a[++i] < pivot) {
            }
            while (pivot < a[--j]) {
            }
            if (j < i) break;
            std::swap(a[i], a[j]);
        }
        std::swap(a[u - 1], a[i]);
        if (i - l < u - i) {
            j = l;
            i = i - 1;
            l = i + 2;
        } else {
            j = i + 1;
            i = u;
            u = j - 2;
        }
        sortNumberRange(L, a, j, i, compared);
    }
}

// Sorts t[1..n] in Lua's order when every value is a number and none is NaN, as sortRange would
// (the same comparisons and moves), in an array of the host's; false, with t untouched, otherwise.
constexpr int kMostSortedInAnArray = 1 << 16;
bool sortNumbers(lua_State* L, int n) {
    if (n < 2 || n > kMostSortedInAnArray) return false;
    auto* a = static_cast<lua_Number*>(lua_newuserdata(L, sizeof(lua_Number) * size_t(n + 1)));
    callClock::countSteps(L, n);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        const bool number = lua_type(L, -1) == LUA_TNUMBER;
        a[i] = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (!number || a[i] != a[i]) {
            lua_pop(L, 1);
            return false;
        }
    }
    int64_t compared = 0;
    sortNumberRange(L, a, 1, n, &compared);
    callClock::countSteps(L, n);
    for (int i = 1; i <= n; ++i) {
        lua_pushnumber(L, a[i]);
        lua_rawseti(L, 1, i);
    }
    lua_pop(L, 1);
    return true;
}

int sortTable(lua_State* L) {
    callClock::countSteps(L, 1);
    luaL_checktype(L, 1, LUA_TTABLE);
    const int n = static_cast<int>(lua_objlen(L, 1));
    luaL_checkstack(L, 40, "");
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    if (lua_isnil(L, 2) && sortNumbers(L, n)) return 0;
    Sorting sorting{L};
    sortRange(sorting, 1, n);
    return 0;
}

// table.foreachi as Lua 5.1.5's: f(i, t[i]) for i = 1, #t until f returns a value other than nil.
int foreachIndex(lua_State* L) {
    callClock::countSteps(L, 1);
    luaL_checktype(L, 1, LUA_TTABLE);
    const int n = luaL_getn(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    for (int i = 1; i <= n; i++) {
        callClock::countCallback(L, 2);
        lua_pushvalue(L, 2);
        lua_pushinteger(L, i);
        lua_rawgeti(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
    }
    return 0;
}

// table.foreach as Lua 5.1.5's: f(k, v) for each pair of t, in next's order, until f returns a
// value other than nil.
int foreachPair(lua_State* L) {
    callClock::countSteps(L, 1);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        callClock::countCallback(L, 2);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);
    }
    return 0;
}

// string.rep as Lua 5.1.5's: the string n times (n read as Lua reads an int argument). The empty
// string repeated is empty at once; a longer one is added a chunk at a time, each spent.
constexpr size_t kRepeatChunk = 4096;
int repeatString(lua_State* L) {
    callClock::countSteps(L, 1);
    size_t l = 0;
    const char* s = luaL_checklstring(L, 1, &l);
    int n = luaL_checkint(L, 2);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (l == 0) n = 0;
    while (n-- > 0) {
        for (size_t at = 0; at < l; at += kRepeatChunk) {
            const size_t piece = l - at < kRepeatChunk ? l - at : kRepeatChunk;
            callClock::countSteps(L, static_cast<int64_t>(piece));
            luaL_addlstring(&b, s + at, piece);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

enum class Upvalue {
    none,
    matchSteps, // the matcher's budget
    resume,     // the table's resume as it stands
};

struct HostFunction {
    Row row;
    lua_CFunction function; // null: the same value as the table's field `sameAs`, where it exists
    Upvalue upvalue;
    Group group;
    const char* sameAs = nullptr;
};

constexpr HostFunction kFunctions[] = {
    {{"coroutine", "wrap"}, wrapCoroutine, Upvalue::resume, kOthers},
    {{"string", "find"}, pattern::find, Upvalue::matchSteps, kMatcher},
    {{"string", "gfind"}, nullptr, Upvalue::none, kMatcher, "gmatch"}, // 5.1's old name of gmatch
    {{"string", "gmatch"}, pattern::gmatch, Upvalue::matchSteps, kMatcher},
    {{"string", "gsub"}, pattern::gsub, Upvalue::matchSteps, kMatcher},
    {{"string", "match"}, pattern::match, Upvalue::matchSteps, kMatcher},
    {{"string", "rep"}, repeatString, Upvalue::none, kOthers},
    {{"table", "foreach"}, foreachPair, Upvalue::none, kOthers},
    {{"table", "foreachi"}, foreachIndex, Upvalue::none, kOthers},
    {{"table", "sort"}, sortTable, Upvalue::none, kOthers},
};

constexpr auto kRowsOf = [] {
    std::array<Row, std::size(kFunctions)> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = kFunctions[i].row;
    return rows;
}();

void set(lua_State* L, const HostFunction& host, long matchSteps) {
    lua_getglobal(L, host.row.table);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    int upvalues = 0;
    switch (host.upvalue) {
    case Upvalue::none:
        break;
    case Upvalue::matchSteps:
        lua_pushinteger(L, static_cast<lua_Integer>(matchSteps));
        upvalues = 1;
        break;
    case Upvalue::resume:
        lua_getfield(L, -1, "resume");
        upvalues = 1;
        break;
    }
    lua_pushcclosure(L, host.function, upvalues);
    lua_setfield(L, -2, host.row.name);
    lua_pop(L, 1);
}

// A field set as another's value, where the table has it.
void alias(lua_State* L, const HostFunction& host) {
    lua_getglobal(L, host.row.table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, host.row.name);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present) {
            lua_getfield(L, -1, host.sameAs);
            lua_setfield(L, -2, host.row.name);
        }
    }
    lua_pop(L, 1);
}

} // namespace

const std::span<const Row> kRows{kRowsOf};

void install(lua_State* L, unsigned groups, long matchSteps) {
    for (const HostFunction& host : kFunctions)
        if ((groups & host.group) && host.function) set(L, host, matchSteps);
    for (const HostFunction& host : kFunctions)
        if ((groups & host.group) && !host.function) alias(L, host);
}

} // namespace luaKiv::hostFunctions
