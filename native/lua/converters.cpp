/*
 * Holds the non-inline half of the converters: it reads numbers, text, vectors and registry
 * references from stack slots and pushes native values back. A wrong type is reported through
 * warnType and then read as a fallback. Script numbers bound for native integers pass through the
 * saturating truncations first. References share one counter, which reading raises, unref lowers
 * and resetReferences clears, while the state generation tells stale references from current ones.
 */
#include "native/lua/converters.h"

#include "native/core/log.h"
#include "native/lua/luakiv.h"
#include "native/lua/host_raw.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/traceback.h"

#include <cmath>

namespace luaKiv {
namespace {

// References fromLua made on the engine state and not given back yet.
int gReferenceCount = 0;

} // namespace

void warnType(lua_State* L, int index, const char* typeWord) {
    warnWithTraceback(__FILE__, "fromLua", __LINE__,
                      "function must return a %s, actual return type is [%s]\n", typeWord,
                      luaL_typename(L, index));
}

int64_t truncateToInt64(double value) {
    if (std::isnan(value)) return 0;
    // As a double the literal rounds to 2^63, the first value that no longer fits, so >= keeps the
    // cast below from overflowing.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(value);
}

uint64_t truncateToUInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    // Negative values keep their two's complement bits: -1 becomes UINT64_MAX, not 0.
    if (value < 0) return uint64_t(truncateToInt64(value));
    return uint64_t(value);
}

int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

int checkEnumRange(lua_State* L, int value, int first, int last) {
    if (value >= first && value <= last) return value;
    warnWithTraceback(__FILE__, "fromLua", __LINE__, "enumeration value %d is outside [%d, %d]\n", value,
                      first, last);
    (void)L;
    // A 9 read against [1, 5] gives 1, while against [0, 5] it gives 0.
    return first <= 0 && 0 <= last ? 0 : first;
}

int readEnum(lua_State* L, int index, int first, int last) {
    return checkEnumRange(L, truncateToInt32(readNumber(L, index, "number")), first, last);
}

bool FromLua<bool>::get(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TBOOLEAN) warnType(L, index, "boolean");
    return lua_toboolean(L, index) != 0;
}

const char* FromLua<const char*>::get(lua_State* L, int index) {
    if (!lua_isstring(L, index)) {
        warnType(L, index, "const char*");
        return nullptr;
    }
    // A number passes lua_isstring too; lua_tolstring then turns the stack slot itself into a
    // string.
    return lua_tolstring(L, index, nullptr);
}

glm::vec2 FromLua<glm::vec2>::get(lua_State* L, int index) {
    if (!lua_istable(L, index)) {
        warnType(L, index, "vec2");
        return glm::vec2(0.0f, 0.0f);
    }
    // Pushing a field would shift a relative index such as -1, so it is made absolute first.
    const int table = lua_absindex(L, index);
    glm::vec2 v;
    // Also read from results outside any protected call, where an __index error must not raise.
    pushFieldProtected(L, table, "x");
    v.x = float(lua_tonumber(L, -1));
    lua_pop(L, 1);
    pushFieldProtected(L, table, "y");
    v.y = float(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return v;
}

LuaRef FromLua<LuaRef>::get(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return LuaRef{};
    // Always a new registry slot: a reference is never shared, so giving one back cannot take
    // another owner's value, and no slot is compared against free-list entries.
    lua_pushvalue(L, index);
    // luaL_ref pops the copy, which leaves the caller's stack as it was.
    const int32_t ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (ref > 0) ++gReferenceCount;
    return LuaRef{ref > 0 ? ref : -1, getStateGeneration()};
}

void unref(LuaRef& ref) {
    if (!ref.isValid()) return;
    // A reference from a closed state is only cleared; freeing its number could release a slot of
    // the current state.
    if (isCurrent(ref)) {
        luaL_unref(getLuaState(), LUA_REGISTRYINDEX, ref.ref);
        if (gReferenceCount > 0) --gReferenceCount;
    }
    ref.ref = -1;
}

void resetReferences() {
    gReferenceCount = 0;
}

int getReferenceCount() {
    return gReferenceCount;
}

int ToLua<const char*>::push(lua_State* L, const char* text) {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    return 1;
}

int ToLua<glm::vec2>::push(lua_State* L, const glm::vec2& v) {
    // The function has to lie below its two arguments for the call to find it.
    pushFieldProtected(L, LUA_GLOBALSINDEX, "Vec2");
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    if (luaProtectedCall(L, 2, 1) != 0) {
        KIV_LOG_SCRIPT_ERROR(elError, errorText(L), "Something went wrong during execution: ");
        lua_pop(L, 1);
    }
    return 1;
}

} // namespace luaKiv
