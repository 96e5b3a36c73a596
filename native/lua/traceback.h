// The script call stack as text: the formatter every script report uses, and the provider that
// answers the engine core's assertion report through the hook of native/core/traceback_provider.h.
#pragma once

#include "native/core/traceback_provider.h"

struct lua_State;

namespace luaKiv {

// Fills out with the current script call stack; leaves it untouched when no state exists or the
// running frame's stack is empty.
void getTraceback(TracebackText& out);

// Pushes one string on L: an optional message line, "stack traceback:" and one line per level of
// L1 from the first level on, with levels 11 to n-11 cut when there are more than 22. Levels of
// the C function `hidden` are left out, and not counted.
void luaTraceback(lua_State* L, lua_State* L1, const char* message, int firstLevel,
                  int (*hidden)(lua_State*) = nullptr);

// The engine state's traceback from level 1 into out, or logged as "Callstack:\n%s\n" at warning
// level when out is null.
void debugPrintLuaTraceback(TracebackText* out);

// Logs a warning about a script's call with the engine state's call stack after it, as one report
// of the caller's site: the two are written together, or held together.
void warnWithTraceback(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
#define KIV_WARN_WITH_TRACEBACK(...)                                                                         \
    luaKiv::warnWithTraceback(__FILE__, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)

// Installs (or removes) getTraceback as the core's provider; the host calls it with its state.
void installTracebackProvider(bool install);

} // namespace luaKiv
