#include "native/lua/converters.h"

#include "native/core/log.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/traceback.h"

#include <cmath>
#include <vector>

namespace luaKiv {
namespace {

struct SharedRef {
    int32_t ref;
    int32_t shares;
};
// Every reference fromLua made on the engine state, with the number of owners it was handed to.
std::vector<SharedRef> gRefs;

SharedRef* findRef(int32_t ref) {
    for (SharedRef& entry : gRefs)
        if (entry.ref == ref) return &entry;
    return nullptr;
}

} // namespace

void warnType(lua_State* L, int index, const char* typeWord) {
    kiv_log(elWarning, __FILE__, "fromLua", __LINE__,
            "function must return a %s, actual return type is [%s]\n", typeWord, luaL_typename(L, index));
    debugPrintLuaTraceback(nullptr);
}

int64_t truncateToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(value);
}

uint64_t truncateToUInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    if (value < 0) return uint64_t(truncateToInt64(value));
    return uint64_t(value);
}

int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

double readNumber(lua_State* L, int index, const char* typeWord) {
    if (!lua_isnumber(L, index)) warnType(L, index, typeWord);
    return lua_tonumber(L, index);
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
    return lua_tolstring(L, index, nullptr);
}

glm::vec2 FromLua<glm::vec2>::get(lua_State* L, int index) {
    if (!lua_istable(L, index)) {
        warnType(L, index, "vec2");
        return glm::vec2(0.0f, 0.0f);
    }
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
    lua_pushvalue(L, index);
    for (SharedRef& entry : gRefs) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, entry.ref);
        const bool same = lua_rawequal(L, -1, -2);
        lua_pop(L, 1);
        if (same) {
            lua_pop(L, 1);
            ++entry.shares;
            return LuaRef{entry.ref};
        }
    }
    const int32_t ref = luaL_ref(L, LUA_REGISTRYINDEX);
    if (ref >= 0) gRefs.push_back(SharedRef{ref, 1});
    return LuaRef{ref};
}

void unref(LuaRef& ref) {
    if (!ref.isValid()) return;
    lua_State* L = getLuaState();
    SharedRef* entry = findRef(ref.ref);
    if (entry && --entry->shares > 0) {
        ref.ref = -1;
        return;
    }
    if (entry) gRefs.erase(gRefs.begin() + (entry - gRefs.data()));
    if (L) luaL_unref(L, LUA_REGISTRYINDEX, ref.ref);
    ref.ref = -1;
}

void resetReferences() {
    gRefs.clear();
}

int getReferenceCount() {
    return int(gRefs.size());
}

int getShareCount(LuaRef ref) {
    const SharedRef* entry = findRef(ref.ref);
    return entry ? entry->shares : 0;
}

int ToLua<const char*>::push(lua_State* L, const char* text) {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    return 1;
}

int ToLua<LuaRef>::push(lua_State* L, LuaRef ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref.ref);
    return 1;
}

int ToLua<glm::vec2>::push(lua_State* L, const glm::vec2& v) {
    pushFieldProtected(L, LUA_GLOBALSINDEX, "Vec2");
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    if (luaProtectedCall(L, 2, 1) != 0) {
        KIV_LOG_ERROR("Something went wrong during execution: %s\n", errorText(L));
        lua_pop(L, 1);
    }
    return 1;
}

} // namespace luaKiv
