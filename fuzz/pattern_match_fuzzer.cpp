// Compares the host's string.find, match, gmatch and gsub with Lua 5.1's own on patterns and
// subjects from the input. The host runs first with a small step budget; when it ends within its
// depth and budget, Lua's matcher (which has neither) does the same work, and both must give the
// same results or the same error message. Input: the call, a signed init or count, the pattern's
// length, the pattern, the subject.
#include "native/lua/pattern_match.h"
#include "tests/native/lua/lua_rows.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr long kBudget = 20000;

// The calls, after the rows' way of showing results (tests/native/lua/lua_rows.h).
const char* kHarness = R"lua(
local replacements = {'<%0>', '%1-', '%%%', {a = 'A', [1] = 'one', ab = false}, function(a, b) return b or a end}
local calls = {
    function(s, p, n) return string.find(s, p, n) end,
    function(s, p, n) return s:find(p, n, true) end,
    function(s, p, n) return string.match(s, p, n) end,
    function(s, p, n) return iterate(string.gmatch(s, p)) end,
    function(s, p, n) return string.gsub(s, p, replacements[n % #replacements + 1]) end,
    function(s, p, n) return string.gsub(s, p, '[%0]', n) end,
}
function run(call, s, p, n)
    return showCall(pcall(calls[call % #calls + 1], s, p, n))
end
)lua";

lua_State* makeState(bool host) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (host) luaKiv::pattern::install(L, kBudget);
    if (luaL_dostring(L, test::kRowShowing) != 0 || luaL_dostring(L, kHarness) != 0) __builtin_trap();
    return L;
}

std::string run(lua_State* L, int call, const std::string& subject, const std::string& pattern, int n) {
    lua_getglobal(L, "run");
    lua_pushinteger(L, call);
    lua_pushlstring(L, subject.data(), subject.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    lua_pushinteger(L, n);
    if (lua_pcall(L, 4, 1, 0) != 0) __builtin_trap();
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string result(text, len);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return result;
}

bool bounded(const std::string& result) {
    return result.rfind("error ", 0) == 0 && (result.find("pattern too complex") != std::string::npos ||
                                              result.find("pattern too costly") != std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* const reference = makeState(false);
    static lua_State* const host = makeState(true);
    if (size < 3 || size > 512) return 0;
    const int call = data[0];
    const int n = static_cast<int8_t>(data[1]);
    const size_t patternLength = data[2] < size - 3 ? data[2] : size - 3;
    const std::string pattern(reinterpret_cast<const char*>(data + 3), patternLength);
    const std::string subject(reinterpret_cast<const char*>(data + 3 + patternLength),
                              size - 3 - patternLength);
    const std::string ours = run(host, call, subject, pattern, n);
    if (bounded(ours)) return 0;
    const std::string lua = run(reference, call, subject, pattern, n);
    if (ours != lua) {
        fprintf(stderr, "host: %s\nLua 5.1: %s\n", ours.c_str(), lua.c_str());
        __builtin_trap();
    }
    return 0;
}
