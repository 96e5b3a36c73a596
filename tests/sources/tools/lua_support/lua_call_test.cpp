/*
 * Runs small Lua functions through the protected call, the traceback builder, the error handler
 * and the object-method call, then checks the values and the stack height each leaves. Every test
 * starts with a fresh state from SetUp. Heights are compared with a top saved beforehand, so a
 * test must restore the stack before its next step.
 */
#include "sources/tools/lua_support/lua_call.h"

#include "native/lua/host_raw.h"
#include "tests/native/lua/lua_fixture.h"

namespace lua_call_test {

class LuaCallTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
    }
};

TEST_F(LuaCallTest, ProtectedCallLeavesTheShapeOfASuccessfulCall) {
    lua_State* L = luaKiv::getLuaState();
    ASSERT_TRUE(run("function twice(x) return x * 2, x end function broken() error('broken here') end"));
    const int top = lua_gettop(L);
    lua_getglobal(L, "twice");
    lua_pushnumber(L, 21);
    EXPECT_EQ(luaKiv::luaProtectedCall(L, 1, 2), 0);
    EXPECT_EQ(lua_gettop(L), top + 2);
    EXPECT_EQ(lua_tonumber(L, -2), 42);
    lua_settop(L, top);

    lua_getglobal(L, "broken");
    EXPECT_NE(luaKiv::luaProtectedCall(L, 0, 2), 0);
    // A failed call still fills the two requested results, so callers find their slots, and adds
    // the error on top: 2 + 1 = 3.
    EXPECT_EQ(lua_gettop(L), top + 3); // two nils under the error text
    EXPECT_TRUE(lua_isnil(L, -3));
    EXPECT_TRUE(lua_isnil(L, -2));
    const std::string text = lua_tostring(L, -1);
    EXPECT_NE(text.find("broken here\nstack traceback:"), std::string::npos) << text;
    lua_settop(L, top);
    // The failure is also reported once, with the same text that lies on the stack.
    ASSERT_EQ(sErrors.size(), 1u);
    EXPECT_EQ(sErrors[0], text);
}

TEST_F(LuaCallTest, TracebackListsTheRunningLevels) {
    lua_State* L = luaKiv::getLuaState();
    lua_pushcfunction(L, [](lua_State* S) {
        lua_support::buildTraceback(S, 1);
        return 1;
    });
    lua_setglobal(L, "nativeTraceback");
    // The parentheses around deep(n - 1) prevent a tail call. Without them the levels would
    // replace each other and the stack would be too shallow to be cut.
    ASSERT_TRUE(run("function deep(n) if n == 0 then return nativeTraceback() end return (deep(n - 1)) end "
                    "text = deep(30)"));
    const std::string text = eval("text");
    EXPECT_EQ(text.rfind("stack traceback:", 0), 0u) << text;
    EXPECT_NE(text.find("\n\t..."), std::string::npos) << text; // deep stacks are cut

    // The message handler on a value that is no text.
    lua_pushcfunction(L, lua_support::luaErrorHandler);
    lua_newtable(L);
    lua_call(L, 1, 1);
    EXPECT_EQ(std::string(lua_tostring(L, -1)).rfind("no error message\nstack traceback:", 0), 0u);
    lua_pop(L, 1);
}

TEST_F(LuaCallTest, ObjectMethodsReceiveSelfAndValues) {
    ASSERT_TRUE(run("obj = {} function obj:set(a, b, c, d) self.got = table.concat({a, b, c, d}, '|') end"));
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "obj");
    const luaKiv::LuaRef ref = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    const int top = lua_gettop(L);
    // The method is declared with a colon, so the object must arrive as self ahead of the four
    // values.
    lua_support::callLuaObjProc(ref, "set", 1, "two", 3.5f, 4u);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(eval("obj.got"), "1|two|3.5|4");
}

} // namespace lua_call_test
