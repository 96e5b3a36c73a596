#include "native/core/call_gate.h"
#include "native/core/object_handles.h"
#include "native/lua/registrator.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"

#include <functional>
#include <string>
#include <thread>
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

TEST_F(CallGateTest, AScriptErrorInsideABoundCallLeavesTheDepthAsItWas) {
    // The error longjmps past the scope the bound call holds: the protected call puts it back.
    lua_register(luaKiv::getLuaState(), "holdAndRaise", [](lua_State* L) -> int {
        new (lua_newuserdata(L, sizeof(luaKiv::CallScope))) luaKiv::CallScope; // never ended
        return luaL_error(L, "raised under a held scope");
    });
    ASSERT_TRUE(run("function raising() holdAndRaise() end\n"
                    "function ending() endLaterForTest(0) end"));
    {
        test::AssertCapture capture; // the script error is reported
        luaKiv::callLuaProc(nullptr, "raising");
    }
    EXPECT_EQ(luaKiv::getCallDepth(), 0);
    luaKiv::callLuaProc(nullptr, "ending");
    EXPECT_EQ(gEnded, std::vector<std::string>{"first"});
}

// A script's own protected call catches an error that longjmped past a bound call's scope: after
// it returns, the depth is what it was before it, so the end of the outer call is the safe point.
TEST_F(CallGateTest, AScriptsOwnProtectedCallPutsTheDepthBack) {
    lua_State* L = luaKiv::getLuaState();
    lua_register(L, "holdAndRaise", [](lua_State* L) -> int {
        new (lua_newuserdata(L, sizeof(luaKiv::CallScope))) luaKiv::CallScope; // never ended
        return luaL_error(L, "raised under a held scope");
    });
    lua_register(L, "callDepth", [](lua_State* L) -> int {
        lua_pushinteger(L, luaKiv::getCallDepth());
        return 1;
    });
    const struct Case {
        const char* name;
        const char* call; // answers false: the error was caught
    } cases[] = {
        {"pcall", "pcall(holdAndRaise)"},
        {"xpcall", "xpcall(holdAndRaise, function(e) return e end)"},
        {"coroutine.resume", "coroutine.resume(coroutine.create(function() holdAndRaise() end))"},
    };
    for (const Case& c : cases) {
        gEnded.clear();
        ASSERT_TRUE(run(std::string("local before = callDepth()\n"
                                    "local ok = ") +
                        c.call +
                        "\n"
                        "assert(not ok, 'caught')\n"
                        "raisedBy = callDepth() - before\n"
                        "assert(endLaterForTest(0), 'waits for the outer call')"))
            << c.name << ": " << mLastError;
        EXPECT_EQ(eval("raisedBy"), "0") << c.name;
        EXPECT_EQ(luaKiv::getCallDepth(), 0) << c.name;
        EXPECT_EQ(gEnded, std::vector<std::string>{"first"}) << c.name << ": ended at the outer call's end";
    }
}

struct Owned {
    static int freed;

private:
    friend class luaKiv::SafeDelete;
    ~Owned() { ++freed; }
};
int Owned::freed = 0;

TEST_F(CallGateTest, AnOwnersFreeUnderACallIsReportedAndPutOff) {
    Owned::freed = 0;
    luaKiv::freeOwned(new Owned, "owned"); // nothing on the stack: now
    EXPECT_EQ(Owned::freed, 1);
    {
        luaKiv::CallScope hold;
        test::AssertCapture capture;
        luaKiv::freeOwned(new Owned, "owned");
        EXPECT_EQ(Owned::freed, 1);
#ifndef NDEBUG
        EXPECT_EQ(capture.count(), 1u);
#endif
    }
    EXPECT_EQ(Owned::freed, 2);
    {
        // Inside the walk an owner frees what it owns at once, unreported.
        luaKiv::CallScope hold;
        luaKiv::deleteLater(new Owned);
        luaKiv::endLater(
            [](void*) {
                test::AssertCapture capture;
                luaKiv::freeOwned(new Owned, "owned");
                EXPECT_EQ(capture.count(), 0u);
                EXPECT_EQ(Owned::freed, 4);
            },
            gFirst);
    }
    EXPECT_EQ(Owned::freed, 4);
}

// Members a script may hold inside an object freed through the gate.
struct Member {
    int value = 0;
};
struct WithMembers {
    virtual ~WithMembers() = default;
    Member first;
    Member second;
};
struct MoreMembers : WithMembers {
    Member own[4];
};

// A free through the gate is checked over the freed object's bytes: a slot or an end mark its
// destructor left anywhere in them is reported (Debug builds), not only one of its own address.
// A member of a derived type freed through its base is inside the allocator's block.
TEST_F(CallGateTest, AGateFreeLeavingASlotInTheFreedBytesIsReported) {
    const struct {
        const char* name;
        bool derived;
        std::function<void*(WithMembers*)> leave; // what the destructor misses; null: nothing
        bool reported;
    } cases[] = {
        {"nothing left", false, nullptr, false},
        {"the object itself attached", false, [](WithMembers* o) -> void* { return o; }, true},
        {"a member attached", false, [](WithMembers* o) -> void* { return &o->second; }, true},
        {"a member ended", false,
         [](WithMembers* o) -> void* {
             luaKiv::endObject(&o->second);
             return nullptr;
         },
         true},
        {"a derived member, freed through the base", true,
         [](WithMembers* o) -> void* { return &static_cast<MoreMembers*>(o)->own[3]; }, true},
    };
    const int attachedBefore = luaKiv::getAttachedObjectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithMembers* object = c.derived ? new MoreMembers : new WithMembers;
        [[maybe_unused]] const bool knowsBlocks = luaKiv::heapBlockBytes(object, 0) >= sizeof(MoreMembers);
        void* attached = c.leave ? c.leave(object) : nullptr;
        if (attached) {
            ASSERT_TRUE(luaKiv::attachObject(attached).isSet());
        }
        const void* second = &object->second;
        {
            test::AssertCapture capture;
            luaKiv::SafeDelete::now(object);
#ifndef NDEBUG
            // Without an allocator that tells its blocks' bytes the static type's are checked.
            const bool seen = c.reported && (!c.derived || knowsBlocks);
            EXPECT_EQ(capture.count(), seen ? 1u : 0u);
#endif
        }
        // The freed addresses leave the table for the next case.
        if (attached) luaKiv::detachObject(attached);
        luaKiv::detachObject(const_cast<void*>(second));
        EXPECT_EQ(luaKiv::getAttachedObjectCount(), attachedBefore);
    }
}

TEST_F(CallGateTest, OffTheMainThreadScopesDoNothingAndEndsAreAtOnce) {
    luaKiv::CallScope mainHold; // a hold on the main thread does not reach the worker
    std::thread worker([] {
        luaKiv::CallScope hold;
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        EXPECT_FALSE(luaKiv::endLater(endNamed, gSecond));
    });
    worker.join();
    EXPECT_EQ(gEnded, std::vector<std::string>{"second"});
    EXPECT_EQ(luaKiv::getCallDepth(), 1);
}

} // namespace

} // namespace call_gate_test
