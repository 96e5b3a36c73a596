#include "sources/gameplay/techs_logic/timed_events_updater.h"

#include "tests/native/lua/lua_fixture.h"
#include "tests/support/log_capture.h"

namespace timed_events_updater_test {

class TimedEventsUpdaterTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
    }
    // An updater whose script object is the global of that name.
    TimedEventsUpdater* makeUpdater(const char* global) {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, global);
        mUpdater.setLuaObject(luaKiv::fromLua<luaKiv::LuaRef>(L, -1));
        lua_pop(L, 1);
        return &mUpdater;
    }

    TimedEventsUpdater mUpdater;
};

TEST_F(TimedEventsUpdaterTest, TheScriptsAnswerKeepsOrEndsTheObject) {
    ASSERT_TRUE(run("calls = {}\n"
                    "function answer(value) return {update = function(self, dt) calls[#calls + 1] = dt\n"
                    "  return value end} end\n"
                    "yes = answer(true) no = answer(false) one = answer(1)\n"
                    "none = {update = function(self, dt) end}\n"
                    "broken = {update = function(self, dt) error('boom') end}\n"
                    "empty = {}\n"));
    struct Case {
        const char* object;
        bool answer;
        const char* logged; // "" when nothing
    };
    const Case cases[] = {
        {"yes", true, ""},
        {"no", false, ""},
        {"one", true, "function must return a boolean, actual return type is [number]"},
        {"none", false, "function must return a boolean, actual return type is [nil]"},
        {"broken", false, "callLuaObjFunc error: "},
        {"empty", false, "callLuaObjFunc error: "},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        EXPECT_EQ(makeUpdater(c.object)->update(0.25f), c.answer) << c.object;
        EXPECT_EQ(lua_gettop(L), top) << c.object;
        if (*c.logged)
            EXPECT_TRUE(log.contains(c.logged)) << c.object << ": " << log.text();
        else
            EXPECT_EQ(log.text(), "") << c.object;
    }
    EXPECT_EQ(mUpdater.getType(), UpdateLogic::ltOther);
    ASSERT_TRUE(run("assert(#calls == 3 and calls[1] == 0.25)"));
}

} // namespace timed_events_updater_test
