#include "native/lua/lua_aux.h"
#include "native/lua/traceback.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"

#include <string>

namespace traceback_test {

namespace {

using test::LuaFixture;

std::string gCaptured;

// Keeps the traceback as seen from inside a C function, from level 0 when asked by the argument.
int capture(lua_State* L) {
    luaKiv::luaTraceback(L, L, nullptr, lua_toboolean(L, 1) ? 0 : 1);
    gCaptured = lua_tostring(L, -1);
    return 0;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class TracebackTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        lua_State* L = luaKiv::getLuaState();
        lua_register(L, "capture", capture);
        ASSERT_TRUE(run("function rec(n)\n if n == 0 then capture() return 0 end\n local r = rec(n - 1)\n "
                        "return r\nend"));
        gCaptured.clear();
    }
};

TEST_F(TracebackTest, WithoutRunningFunctionOnlyTheHeader) {
    lua_State* L = luaKiv::getLuaState();
    luaKiv::luaTraceback(L, L, nullptr, 1);
    EXPECT_STREQ(lua_tostring(L, -1), "stack traceback:");
    luaKiv::luaTraceback(L, L, "message", 1);
    EXPECT_STREQ(lua_tostring(L, -1), "message\nstack traceback:");
    lua_settop(L, 0);
}

TEST_F(TracebackTest, LevelsAreDescribedWithSourceLineAndName) {
    ASSERT_TRUE(run("rec(1)"));
    EXPECT_EQ(gCaptured, "stack traceback:"
                         "\n\t[ [string \"test\"] ]:2: in function 'rec'"
                         "\n\t[ [string \"test\"] ]:3: in function 'rec'"
                         "\n\t[ [string \"test\"] ]:1: in main chunk");
}

TEST_F(TracebackTest, LongStacksAreCutAfterTwentyTwoLevels) {
    struct Case {
        int depth;    // recursion below the main chunk: levels = depth + 2
        size_t lines; // described levels
        bool cut;
    };
    for (const Case& c : {Case{20, 22, false}, Case{21, 21, true}, Case{40, 21, true}}) {
        gCaptured.clear();
        ASSERT_TRUE(run("rec(" + std::to_string(c.depth) + ")"));
        EXPECT_EQ(countOf(gCaptured, "\n\t[ "), c.lines) << c.depth;
        EXPECT_EQ(countOf(gCaptured, "\n\t..."), c.cut ? 1u : 0u) << c.depth;
        EXPECT_NE(gCaptured.find("in main chunk"), std::string::npos) << c.depth;
    }
}

TEST_F(TracebackTest, UnnamedFunctionsAreDescribedByPlace) {
    // Called from C (pcall), a function has no name kind.
    ASSERT_TRUE(run("pcall(function()\n capture()\nend)"));
    EXPECT_NE(gCaptured.find("\n\t[ [string \"test\"] ]:2: in function <[ [string \"test\"] ]:1>"),
              std::string::npos)
        << gCaptured;
}

TEST_F(TracebackTest, CFunctionsAreNamedByTheirGlobalPlace) {
    lua_State* L = luaKiv::getLuaState();
    ASSERT_TRUE(run("holder = {}; deep = {inner = {}}"));
    lua_getglobal(L, "holder");
    lua_pushcfunction(L, capture);
    lua_setfield(L, -2, "fn");
    lua_getglobal(L, "deep");
    lua_getfield(L, -1, "inner");
    lua_pushcfunction(L, capture);
    lua_setfield(L, -2, "fn");
    lua_settop(L, 0);
    struct Case {
        const char* call;
        const char* description;
    };
    for (const Case& c :
         {Case{"pcall(capture, true)", "capture'"} /* 'capture' or '_G.capture' by lua_next order */,
          Case{"pcall(holder.fn, true)", "[ [C] ]: in function 'holder.fn'"},
          Case{"pcall(deep.inner.fn, true)", "[ [C] ]: in ?"}}) {
        gCaptured.clear();
        ASSERT_TRUE(run(c.call));
        EXPECT_NE(gCaptured.find(c.description), std::string::npos) << c.call << "\n" << gCaptured;
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(TracebackTest, GetTracebackOnlyWhileAScriptRuns) {
    luaKiv::TracebackText text("kept");
    luaKiv::getTraceback(text);
    EXPECT_STREQ(text.c_str(), "kept");
    lua_register(luaKiv::getLuaState(), "inner", [](lua_State*) -> int {
        luaKiv::TracebackText inside;
        luaKiv::getTraceback(inside);
        gCaptured = inside.c_str();
        return 0;
    });
    ASSERT_TRUE(run("inner()"));
    EXPECT_EQ(gCaptured, "stack traceback:\n\t[ [string \"test\"] ]:1: in main chunk");
}

TEST_F(TracebackTest, AssertionReportsCarryTheScriptStack) {
    EXPECT_NE(luaKiv::getTracebackProvider(), nullptr);
    lua_register(luaKiv::getLuaState(), "fails", [](lua_State*) -> int {
        KIV_ASSERT(1 == 2);
        return 0;
    });
    test::AssertCapture asserts;
    test::LogCapture log;
    ASSERT_TRUE(run("fails()"));
    EXPECT_TRUE(asserts.has("1 == 2"));
    EXPECT_TRUE(
        log.contains("Additional info:\nstack traceback:\n\t[ [string \"test\"] ]:1: in main chunk\n"));
    luaKiv::destroy();
    EXPECT_EQ(luaKiv::getTracebackProvider(), nullptr);
}

TEST_F(TracebackTest, DebugPrintLogsTheCallstack) {
    lua_register(luaKiv::getLuaState(), "dump", [](lua_State*) -> int {
        luaKiv::debugPrintLuaTraceback(nullptr);
        return 0;
    });
    test::LogCapture log;
    ASSERT_TRUE(run("dump()"));
    EXPECT_TRUE(log.contains("Callstack:\nstack traceback:\n\t[ [string \"test\"] ]:1: in main chunk\n"));
}

int add(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2) + lua_tonumber(L, lua_upvalueindex(1)));
    return 1;
}

TEST_F(TracebackTest, AuxiliaryFunctions) {
    lua_State* L = luaKiv::getLuaState();
    lua_newtable(L);
    const luaL_Reg list[] = {{"a", add}, {"b", add}, {nullptr, nullptr}};
    lua_pushnumber(L, 100);
    luaL_setfuncs(L, list, 1);
    ASSERT_EQ(lua_gettop(L), 1);
    lua_setglobal(L, "withUp");
    EXPECT_EQ(eval("withUp.a(1, 2)"), "103");
    EXPECT_EQ(eval("withUp.b(0, 0)"), "100");

    lua_newtable(L);
    luaL_setfuncs(L, list, 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);

    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    lua_pushinteger(L, 3);
    EXPECT_EQ(lua_absindex(L, -1), 3);
    EXPECT_EQ(lua_absindex(L, -3), 1);
    EXPECT_EQ(lua_absindex(L, 2), 2);
    EXPECT_EQ(lua_absindex(L, LUA_GLOBALSINDEX), LUA_GLOBALSINDEX);
    EXPECT_EQ(lua_absindex(L, LUA_REGISTRYINDEX), LUA_REGISTRYINDEX);
    lua_copy(L, 1, -1);
    EXPECT_EQ(lua_gettop(L), 3);
    EXPECT_EQ(lua_tointeger(L, 3), 1);
    EXPECT_EQ(lua_tointeger(L, 2), 2);
    lua_settop(L, 0);
}

} // namespace

} // namespace traceback_test
