#include "native/lua/converters.h"
#include "tests/native/lua/lua_fixture.h"

#include <cmath>
#include <functional>
#include <string>

namespace converters_test {

namespace {

using luaKiv::fromLua;
using luaKiv::LuaRef;
using luaKiv::toLua;
using test::LuaFixture;

class ConvertersTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        L = luaKiv::getLuaState();
    }
    // Pushes the value of the expression.
    void push(const std::string& expression) {
        const std::string code = "return " + expression;
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0);
        lua_call(L, 0, 1);
    }
    lua_State* L = nullptr;
};

TEST_F(ConvertersTest, NumbersStringsAndBooleansFromLua) {
    struct Case {
        const char* value;
        std::function<std::string(lua_State*)> read;
        const char* expected;
        const char* warning; // type word and type name of the warning, null for none
    };
    auto text = [](auto v) { return std::to_string(v); };
    const Case cases[] = {
        {"42", [&](lua_State* s) { return text(fromLua<int>(s, -1)); }, "42", nullptr},
        {"'42'", [&](lua_State* s) { return text(fromLua<int>(s, -1)); }, "42", nullptr},
        {"'x'", [&](lua_State* s) { return text(fromLua<int>(s, -1)); }, "0",
         "a int, actual return type is [string]"},
        {"nil", [&](lua_State* s) { return text(fromLua<int>(s, -1)); }, "0",
         "a int, actual return type is [nil]"},
        {"-2.9", [&](lua_State* s) { return text(fromLua<int>(s, -1)); }, "-2", nullptr},
        {"1e20", [&](lua_State* s) { return text(fromLua<int>(s, -1)); }, "2147483647", nullptr},
        {"-1", [&](lua_State* s) { return text(fromLua<unsigned int>(s, -1)); }, "4294967295", nullptr},
        {"-1", [&](lua_State* s) { return text(fromLua<unsigned short>(s, -1)); }, "65535", nullptr},
        {"70000", [&](lua_State* s) { return text(fromLua<short>(s, -1)); }, "4464", nullptr},
        {"{}", [&](lua_State* s) { return text(fromLua<short>(s, -1)); }, "0",
         "a short, actual return type is [table]"},
        {"true", [&](lua_State* s) { return text(fromLua<unsigned short>(s, -1)); }, "0", "a ushort, actual"},
        {"true", [&](lua_State* s) { return text(fromLua<unsigned int>(s, -1)); }, "0", "a uint, actual"},
        {"2^40", [&](lua_State* s) { return text(fromLua<int64_t>(s, -1)); }, "1099511627776", nullptr},
        {"-1", [&](lua_State* s) { return text(fromLua<uint64_t>(s, -1)); }, "18446744073709551615", nullptr},
        {"'x'", [&](lua_State* s) { return text(fromLua<int64_t>(s, -1)); }, "0", "a int64_t, actual"},
        {"'x'", [&](lua_State* s) { return text(fromLua<uint64_t>(s, -1)); }, "0", "a uint64_t, actual"},
        {"0/0", [&](lua_State* s) { return text(fromLua<int>(s, -1)); }, "0", nullptr},
        {"1.5", [&](lua_State* s) { return text(fromLua<float>(s, -1)); }, "1.500000", nullptr},
        {"0.25", [&](lua_State* s) { return text(fromLua<double>(s, -1)); }, "0.250000", nullptr},
        {"{}", [&](lua_State* s) { return text(fromLua<float>(s, -1)); }, "0.000000", "a float, actual"},
        {"{}", [&](lua_State* s) { return text(fromLua<double>(s, -1)); }, "0.000000", "a double, actual"},
        {"true", [&](lua_State* s) { return text(fromLua<bool>(s, -1)); }, "1", nullptr},
        {"0", [&](lua_State* s) { return text(fromLua<bool>(s, -1)); }, "1",
         "a boolean, actual return type is [number]"},
        {"nil", [&](lua_State* s) { return text(fromLua<bool>(s, -1)); }, "0",
         "a boolean, actual return type is [nil]"},
        {"'abc'", [&](lua_State* s) { return std::string(fromLua<const char*>(s, -1)); }, "abc", nullptr},
        {"{}", [&](lua_State* s) { return std::string(fromLua<const char*>(s, -1) ? "text" : "null"); },
         "null", "a const char*, actual return type is [table]"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        push(c.value);
        EXPECT_EQ(c.read(L), c.expected) << c.value;
        if (c.warning) {
            EXPECT_TRUE(log.contains(std::string("function must return ") + c.warning))
                << c.value << log.text();
            EXPECT_TRUE(log.contains("Callstack:\n")) << c.value;
        } else {
            EXPECT_EQ(log.text(), "") << c.value;
        }
        lua_settop(L, 0);
    }
}

TEST_F(ConvertersTest, StringFromNumberConvertsTheSlotInPlace) {
    lua_pushnumber(L, 12);
    EXPECT_STREQ(fromLua<const char*>(L, -1), "12");
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
    lua_settop(L, 0);
}

TEST_F(ConvertersTest, Vec2FromTable) {
    struct Case {
        const char* value;
        float x, y;
        bool warns;
    };
    for (const Case& c : {Case{"{x = 1.5, y = -2}", 1.5f, -2.0f, false}, Case{"{x = 3}", 3.0f, 0.0f, false},
                          Case{"{x = 'no', y = '4'}", 0.0f, 4.0f, false}, Case{"7", 0.0f, 0.0f, true}}) {
        test::LogCapture log;
        push(c.value);
        const glm::vec2 v = fromLua<glm::vec2>(L, -1);
        EXPECT_EQ(v.x, c.x) << c.value;
        EXPECT_EQ(v.y, c.y) << c.value;
        EXPECT_EQ(log.contains("function must return a vec2, actual return type is [number]"), c.warns)
            << c.value;
        lua_settop(L, 0);
    }
}

TEST_F(ConvertersTest, PushesOneValueEach) {
    struct Case {
        std::function<int(lua_State*)> push;
        const char* expected; // tostring of the pushed value
    };
    const Case cases[] = {
        {[](lua_State* s) { return toLua(s, true); }, "true"},
        {[](lua_State* s) { return toLua(s, short(-5)); }, "-5"},
        {[](lua_State* s) { return toLua(s, (unsigned short)65535); }, "65535"},
        {[](lua_State* s) { return toLua(s, -7); }, "-7"},
        {[](lua_State* s) { return toLua(s, 4294967295u); }, "4294967295"},
        {[](lua_State* s) { return toLua(s, 1.5f); }, "1.5"},
        {[](lua_State* s) { return toLua(s, int64_t(1) << 40); }, "1099511627776"},
        {[](lua_State* s) { return toLua(s, uint64_t(1) << 63); }, "9.2233720368548e+18"},
        {[](lua_State* s) { return toLua(s, "text"); }, "text"},
        {[](lua_State* s) { return toLua(s, static_cast<const char*>(nullptr)); }, "nil"},
        {[](lua_State* s) { return toLua(s, std::string("abc")); }, "abc"},
        {[](lua_State* s) { return toLua(s, LuaRef{}); }, "nil"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].push(L), 1) << i;
        ASSERT_EQ(lua_gettop(L), 1) << i;
        lua_getglobal(L, "tostring");
        lua_insert(L, 1);
        lua_call(L, 1, 1);
        EXPECT_STREQ(lua_tostring(L, -1), cases[i].expected) << i;
        lua_settop(L, 0);
    }
}

TEST_F(ConvertersTest, Vec2IsMadeByTheScriptsConstructor) {
    test::LogCapture log;
    EXPECT_EQ(toLua(L, glm::vec2(1, 2)), 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_TRUE(log.contains("Something went wrong during execution: "));
    EXPECT_EQ(sErrors.size(), 1u);
    lua_settop(L, 0);
    ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y, kind = 'vec'} end"));
    toLua(L, glm::vec2(3, 4));
    lua_setglobal(L, "v");
    EXPECT_EQ(eval("v.kind .. v.x .. v.y"), "vec34");
}

TEST_F(ConvertersTest, EachReferenceIsANewSlotOfItsOwn) {
    ASSERT_TRUE(run("a = {}; b = {}"));
    const int before = luaKiv::getReferenceCount();
    lua_getglobal(L, "a");
    LuaRef a1 = fromLua<LuaRef>(L, -1);
    LuaRef a2 = fromLua<LuaRef>(L, -1);
    lua_getglobal(L, "b");
    LuaRef b = fromLua<LuaRef>(L, -1);
    lua_settop(L, 0);
    EXPECT_NE(a1, a2); // the same value twice: two owners, two slots
    EXPECT_NE(a1, b);
    EXPECT_EQ(luaKiv::getReferenceCount(), before + 3);

    // One owner's unref leaves the value to the other.
    luaKiv::unref(a1);
    EXPECT_EQ(a1.ref, -1);
    toLua(L, a2);
    lua_getglobal(L, "a");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);

    // With freed slots on the free list, nil and none still refer to nothing, and a number that
    // equals a free-list entry gets a slot of its own.
    luaKiv::unref(a2);
    luaKiv::unref(b);
    struct Case {
        const char* value; // pushed; null: no value at all
        bool valid;
    };
    for (const Case& c : {Case{"nil", false}, Case{nullptr, false}, Case{"0", true}, Case{"1", true},
                          Case{"false", true}, Case{"'text'", true}}) {
        SCOPED_TRACE(c.value ? c.value : "none");
        if (c.value) {
            ASSERT_TRUE(run(std::string("v = ") + c.value));
        }
        lua_getglobal(L, "v");
        LuaRef ref = fromLua<LuaRef>(L, c.value ? -1 : 5);
        EXPECT_EQ(ref.isValid(), c.valid);
        toLua(L, ref);
        if (c.valid) {
            EXPECT_TRUE(lua_rawequal(L, -1, -2));
        } else {
            EXPECT_TRUE(lua_isnil(L, -1));
        }
        lua_settop(L, 0);
        luaKiv::unref(ref);
    }
    EXPECT_EQ(luaKiv::getReferenceCount(), before);
}

// A reference kept across a new state names a slot of the old one: it pushes nil, and giving it
// back frees nothing of the new state, whose own reference likely took the same slot number.
TEST_F(ConvertersTest, AReferenceOfAClosedStateIsNeverUsedInTheNextOne) {
    ASSERT_TRUE(run("kept = {name = 'old'}"));
    lua_getglobal(L, "kept");
    LuaRef old = fromLua<LuaRef>(L, -1);
    LuaRef oldCopy = old;
    lua_settop(L, 0);
    luaKiv::destroy();
    createState();
    L = luaKiv::getLuaState();
    ASSERT_TRUE(run("fresh = {name = 'new'}"));
    lua_getglobal(L, "fresh");
    LuaRef fresh = fromLua<LuaRef>(L, -1);
    lua_settop(L, 0);
    ASSERT_EQ(fresh.ref, old.ref); // the same slot number in the new registry
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(luaKiv::isCurrent(old));
    EXPECT_TRUE(luaKiv::isCurrent(fresh));

    test::LogCapture log;
    toLua(L, old);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_TRUE(log.contains("of a closed Lua state is not used"));
    lua_settop(L, 0);
    const int count = luaKiv::getReferenceCount();
    luaKiv::unref(old);
    EXPECT_EQ(old.ref, -1);
    EXPECT_EQ(luaKiv::getReferenceCount(), count);
    luaKiv::unref(oldCopy);
    toLua(L, fresh);
    lua_getfield(L, -1, "name");
    EXPECT_STREQ(lua_tostring(L, -1), "new");
    lua_settop(L, 0);
    luaKiv::unref(fresh);
}

} // namespace

} // namespace converters_test
