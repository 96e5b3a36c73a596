#include "native/lua/traceback.h"

#include "native/core/log.h"
#include "native/lua/lua_aux.h"
#include "native/lua/luakiv.h"

namespace luaKiv {
namespace {

constexpr int kFirstLevels = 12; // the level at which a long stack is cut
constexpr int kLastLevels = 10;  // the walk goes on at n - kLastLevels

// The deepest level that exists: doubling probes, then a binary search.
int countLevels(lua_State* L) {
    lua_Debug ar;
    int low = 1, high = 1;
    while (lua_getstack(L, high, &ar)) {
        low = high;
        high *= 2;
    }
    while (low < high) {
        const int middle = (low + high) / 2;
        if (lua_getstack(L, middle, &ar))
            low = middle + 1;
        else
            high = middle;
    }
    return high - 1;
}

// Searches the table on top for a string-keyed field raw-equal to the value at objIndex, one
// nested table deep per level; on a hit leaves the (dotted) name on top of the table.
bool findField(lua_State* L, int objIndex, int level) {
    if (level == 0 || !lua_istable(L, -1)) return false;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            if (lua_rawequal(L, objIndex, -1)) {
                lua_pop(L, 1);
                return true;
            }
            if (findField(L, objIndex, level - 1)) {
                lua_remove(L, -2);
                lua_pushliteral(L, ".");
                lua_insert(L, -2);
                lua_concat(L, 3);
                return true;
            }
        }
        lua_pop(L, 1);
    }
    return false;
}

// Pushes the global name of the function of the level, or nothing.
bool pushGlobalFunctionName(lua_State* L, lua_Debug* ar) {
    const int top = lua_gettop(L);
    lua_getinfo(L, "f", ar);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (findField(L, top + 1, 2)) {
        lua_copy(L, -1, top + 1);
        lua_pop(L, 2);
        return true;
    }
    lua_settop(L, top);
    return false;
}

void pushFunctionDescription(lua_State* L, lua_State* L1, lua_Debug* ar) {
    if (ar->namewhat && *ar->namewhat) {
        lua_pushfstring(L, "function '%s'", ar->name);
    } else if (ar->what && *ar->what == 'm') {
        lua_pushliteral(L, "main chunk");
    } else if (ar->what && *ar->what != 'C') {
        lua_pushfstring(L, "function <[ %s ]:%d>", ar->short_src, ar->linedefined);
    } else if (L == L1 && pushGlobalFunctionName(L, ar)) {
        lua_pushfstring(L, "function '%s'", lua_tostring(L, -1));
        lua_remove(L, -2);
    } else {
        lua_pushliteral(L, "?");
    }
}

void provideTraceback(TracebackText& out) {
    getTraceback(out);
}

} // namespace

void luaTraceback(lua_State* L, lua_State* L1, const char* message, int firstLevel, lua_CFunction hidden) {
    lua_checkstack(L, 16);
    lua_checkstack(L1, 2);
    const int top = lua_gettop(L);
    // The visible levels are numbered from firstLevel as the levels are when none is hidden.
    const auto isHidden = [&](lua_Debug& ar) {
        if (!hidden || !lua_getinfo(L1, "S", &ar) || *ar.what != 'C') return false;
        lua_getinfo(L1, "f", &ar);
        const bool found = lua_tocfunction(L1, -1) == hidden;
        lua_pop(L1, 1);
        return found;
    };
    int numLevels = countLevels(L1);
    lua_Debug ar;
    if (hidden)
        for (int level = firstLevel; lua_getstack(L1, level, &ar); ++level)
            if (isHidden(ar)) --numLevels;
    const int mark = numLevels > 22 ? kFirstLevels : 0;
    if (message) lua_pushfstring(L, "%s\n", message);
    lua_pushliteral(L, "stack traceback:");
    int level = firstLevel;
    int visible = firstLevel;
    while (lua_getstack(L1, level++, &ar)) {
        if (isHidden(ar)) continue;
        if (++visible == mark) {
            lua_pushliteral(L, "\n\t...");
            // The walk goes on at the level numbered numLevels - kLastLevels.
            while (visible < numLevels - kLastLevels && lua_getstack(L1, level, &ar)) {
                ++level;
                if (!isHidden(ar)) ++visible;
            }
            continue;
        }
        lua_getinfo(L1, "Sln", &ar);
        lua_pushfstring(L, "\n\t[ %s ]:", ar.short_src);
        if (ar.currentline > 0) lua_pushfstring(L, "%d:", ar.currentline);
        lua_pushliteral(L, " in ");
        pushFunctionDescription(L, L1, &ar);
        lua_concat(L, lua_gettop(L) - top);
    }
    lua_concat(L, lua_gettop(L) - top);
}

namespace {

// Builds the traceback from the level below the protected call that runs it (level 0 is this
// body, 1 the native code that asked) and hands it on.
int printTraceback(lua_State* L) {
    TracebackText* out = static_cast<TracebackText*>(lua_touserdata(L, 1));
    luaTraceback(L, L, nullptr, 2);
    if (lua_type(L, -1) == LUA_TSTRING) {
        if (out)
            out->assignTruncated(lua_tostring(L, -1));
        else
            KIV_LOG_WARNING("Callstack:\n%s\n", lua_tostring(L, -1));
    }
    return 0;
}

} // namespace

void debugPrintLuaTraceback(TracebackText* out) {
    lua_State* L = getLuaState();
    if (!L) return;
    // A call stack the log would hold is not built: the printed one is a report of its own site.
    const KivLogReport logged(out ? nullptr : __FILE__, __LINE__);
    if (!out && !logged.admitted()) return;
    // Built under a protected call of its own: its strings may be refused (a spent Lua heap), and
    // a raise must not unwind the native code that reports, its log lock or its report.
    const int top = lua_gettop(L);
    lua_cpcall(L, printTraceback, out);
    lua_settop(L, top);
}

void warnWithTraceback(const char* file, const char* function, int line, const char* format, ...) {
    const KivLogReport report(file, line);
    if (!report.admitted()) return;
    va_list args;
    va_start(args, format);
    kiv_logV(elWarning, file, function, line, format, args);
    va_end(args);
    debugPrintLuaTraceback(nullptr);
}

void getTraceback(TracebackText& out) {
    lua_State* L = getLuaState();
    lua_Debug ar;
    if (!L || !lua_getstack(L, 0, &ar)) return;
    debugPrintLuaTraceback(&out);
}

void installTracebackProvider(bool install) {
    setTracebackProvider(install ? &provideTraceback : nullptr);
}

} // namespace luaKiv
