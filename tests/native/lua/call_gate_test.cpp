#include "native/lua/call_gate.h"
#include "native/lua/registrator.h"
#include "tests/native/lua/lua_fixture.h"

#include <string>
#include <vector>

namespace call_gate_test {

namespace {

using test::LuaFixture;

std::vector<std::string> gEnded;
int gDepthAtEnd = -1;

void endNamed(void* object) {
    gEnded.emplace_back(static_cast<const char*>(object));
    gDepthAtEnd = luaKiv::getCallDepth();
}

char gFirst[] = "first";
char gSecond[] = "second";

// Script function: puts the named object on the end-later list and says whether it waited.
int endLaterFromScript(lua_State* L) {
    lua_pushboolean(L, luaKiv::endLater(endNamed, lua_tointeger(L, 1) == 0 ? gFirst : gSecond));
    return 1;
}

class CallGateTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        lua_register(luaKiv::getLuaState(), "endLaterForTest", endLaterFromScript);
        gEnded.clear();
        gDepthAtEnd = -1;
    }
};

TEST_F(CallGateTest, EndWaitsForTheOutermostCall) {
    ASSERT_EQ(luaKiv::getCallDepth(), 0);
    // A nested protected call (a callback raised by a binding) ends nothing when it returns.
    ASSERT_TRUE(run("function inner() assert(endLaterForTest(0)) end\n"
                    "function outer() callInner(); assert(endLaterForTest(1)) end"));
    lua_register(luaKiv::getLuaState(), "callInner", [](lua_State*) -> int {
        luaKiv::callLuaProc(nullptr, "inner");
        EXPECT_TRUE(gEnded.empty());
        return 0;
    });
    luaKiv::callLuaProc(nullptr, "outer");
    EXPECT_EQ(gEnded, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(gDepthAtEnd, 0);
    EXPECT_EQ(luaKiv::getCallDepth(), 0);
}

TEST_F(CallGateTest, ANativeHolderKeepsTheObjectAcrossItsCalls) {
    ASSERT_TRUE(run("function ending() endLaterForTest(0) end"));
    {
        luaKiv::CallScope hold;
        luaKiv::callLuaProc(nullptr, "ending");
        EXPECT_TRUE(gEnded.empty());
        EXPECT_TRUE(luaKiv::isEndPending(gFirst));
    }
    EXPECT_EQ(gEnded, std::vector<std::string>{"first"});
    // With nothing on the stack the end is at once.
    gEnded.clear();
    EXPECT_FALSE(luaKiv::endLater(endNamed, const_cast<char*>("now")));
    EXPECT_EQ(gEnded, std::vector<std::string>{"now"});
}

TEST_F(CallGateTest, AnEndThatCallsScriptsEndsWhatTheyQueueInTheSameWalk) {
    // The first end calls a script that queues a second one: both run, in order, once.
    ASSERT_TRUE(run("function chained() endLaterForTest(1) end"));
    {
        luaKiv::CallScope hold;
        luaKiv::endLater(
            [](void* object) {
                endNamed(object);
                luaKiv::callLuaProc(nullptr, "chained");
                EXPECT_EQ(gEnded.size(), 1u); // the second waits for this end to return
            },
            gFirst);
    }
    EXPECT_EQ(gEnded, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(luaKiv::getCallDepth(), 0);
}

} // namespace

} // namespace call_gate_test
