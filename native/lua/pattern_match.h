// The host's own string.find, string.match, string.gmatch and string.gsub: Lua 5.1's pattern
// language with its results and messages, in bounded C stack. A match nests at most kMaxMatchDepth
// items deep ("pattern too complex" past it, as Lua 5.2's matcher). Every step is spent on the
// call clock's account, so that in the program a match takes what its call's time bound leaves;
// a state without the host's clock (the tests', the fuzzer's) may give one call a budget of
// matching steps instead ("pattern too costly" past it; a gmatch budget holds for each step of its
// iterator). Plain finds (the plain flag, or a pattern without specials) are linear.
#pragma once

#include "native/lua/lua_aux.h"

namespace luaKiv::pattern {

// How deep the matcher's recursion goes: one level per capture, quantified item and '?'.
constexpr int kMaxMatchDepth = 200;
// The matching steps of one call: a step is one pattern item tried at one subject position, one
// byte a repetition or a balance scans, or 32 bytes a back-reference compares. Spent, it is 0.1 to
// 0.2 s of an optimised build's time (0.2 s under the sanitizers); a one-item gsub takes two steps
// a byte, so about 10 MB of subject.
constexpr long kMatchStepBudget = 20'000'000;
// No budget: the program's, whose matches end at their call's time bound.
constexpr long kNoStepBudget = 1L << 62; // exact as a Lua number, never spent

// Replaces find, match, gmatch, gsub and gfind (5.1's old name of gmatch) in L's string table,
// which is also the string values' __index, as the host's functions do (host_functions.h). A
// smaller budget is for tests.
void install(lua_State* L, long stepBudget = kMatchStepBudget);

// string.find, match, gmatch and gsub; upvalue 1 is the budget of steps of one call.
int find(lua_State* L);
int match(lua_State* L);
int gmatch(lua_State* L);
int gsub(lua_State* L);

} // namespace luaKiv::pattern
