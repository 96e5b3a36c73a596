// The host's own copies of Lua 5.1.5's functions, each with Lua's results and messages, set over
// Lua's in a new state: those whose work runs in C, where no hook fires, and which spend each unit
// of their work on the call clock's account of steps (callClock::countSteps: a callback one step,
// a string its length, a walk a chunk at a time), and coroutine.wrap, which resumes through the
// host's coroutine.resume. kRows lists them in the order of the table of libraries
// (script_libraries.h).
#pragma once

#include "native/lua/pattern_match.h"

#include <span>

struct lua_State;

namespace luaKiv::hostFunctions {

struct Row {
    const char* table;
    const char* name;
};
// Every function the host sets, in kOffered's order.
extern const std::span<const Row> kRows;

// Which of them install sets: the matcher's (string.find, gfind, gmatch, gsub, match), the rest.
enum Group : unsigned { kMatcher = 1, kOthers = 2, kAll = kMatcher | kOthers };

// Sets the group's functions in L's tables; a table L lacks is left out, and string.gfind is set
// (as the same function as gmatch) only where L has it. coroutine.wrap resumes through the
// coroutine.resume L holds now. matchSteps is the matcher's budget of steps for one call.
void install(lua_State* L, unsigned groups = kAll, long matchSteps = pattern::kNoStepBudget);

} // namespace luaKiv::hostFunctions
