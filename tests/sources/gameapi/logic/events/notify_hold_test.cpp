// Settle, then notify: while a call into the model runs (a script's bound call, an answer's
// receivers, the base's tick), the base's notifications wait and reach the script when that call
// returns, after the action has applied, sent and charged.
#include "native/core/call_gate.h"
#include "native/core/plist/plist.h"
#include "native/lua/host_raw.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_libraries.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "tests/support/star_base_support.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace notify_hold_test {

using gameAPI::Building;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;

class NotifyHoldTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::installCrystalsPerTenUnits();
    }
    // An own base with 1000 crystals and a headquarters that stores titan.
    StarBase* base() {
        StarBase* made = make(test::ProfileBuilder(pd::MODE_OWN)
                                  .crystals(1000)
                                  .storage(1, Building::btHeadquarters, {.capacity = 1000})
                                  .build());
        clearCalls();
        takeAsserts();
        return made;
    }
};

// The payment's handler hears of a purchase once its call has returned: the purchase has been
// sent and its crystals and titan are both in the state the handler reads.
TEST_F(NotifyHoldTest, APaymentsHandlerHearsOfItAfterTheActionIsSentAndSettled) {
    StarBase* b = base();
    ASSERT_GE(b->getFreeSpaceForResource(0), 100);
    std::string seen;
    hookOn("onCrystalsChange", [&] {
        seen = std::to_string(b->getCrystals()) + " crystals, " + std::to_string(b->getResource(0)) +
               " titan, sent: " + actions();
    });
    {
        const luaKiv::NotifyHold call; // the script's bound call
        ASSERT_TRUE(b->buyResource(0, 100));
        EXPECT_EQ(calls(), "") << "nothing is told while the call runs";
    }
    EXPECT_EQ(seen, "990 crystals, 100 titan, sent: resource_buy_v2(resource_type=1,resource_count=100,"
                    "crystals_count=10)");
    EXPECT_EQ(calls(), "onCrystalsChange -10 buy titan;onChangeResourcesCount");
    hookOn("onCrystalsChange", [] {});
}

// A call made inside another (a handler's bound call, an answer's receivers) delivers what it
// raised at its own return; what the outer call raised waits for the outer return.
TEST_F(NotifyHoldTest, ANestedCallDeliversItsOwnEventsAtItsReturn) {
    StarBase* b = base();
    {
        const luaKiv::NotifyHold outer;
        EXPECT_TRUE(b->creditCrystals(1, "outer"));
        {
            const luaKiv::NotifyHold inner;
            EXPECT_TRUE(b->creditCrystals(2, "inner"));
            EXPECT_EQ(luaKiv::getHoldDepth(), 2);
        }
        EXPECT_EQ(calls(), "onCrystalsChange 2 inner");
    }
    EXPECT_EQ(calls(), "onCrystalsChange 2 inner;onCrystalsChange 1 outer");
    EXPECT_EQ(luaKiv::getHoldDepth(), 0);
    // With no call open an event reaches the script at once.
    clearCalls();
    EXPECT_TRUE(b->creditCrystals(3, "alone"));
    EXPECT_EQ(calls(), "onCrystalsChange 3 alone");
}

// A held event keeps its own copy of its texts (a finish passes a buffer of its own), goes to the
// handler the base holds when it is delivered, and is dropped quietly when the base was released
// meanwhile. An element, valid during the call only, is handed over at once.
TEST_F(NotifyHoldTest, HeldEventsKeepTheirTextsFollowTheHandlerAndGoWithTheirBase) {
    StarBase* b = base();
    {
        const luaKiv::NotifyHold call;
        char reason[32];
        std::strcpy(reason, "finish upgrade");
        b->getEventHandler()->onCrystalsChange(-5, reason);
        std::strcpy(reason, "overwritten");
        plist::Element* rating = plist::Element::create(plist::tDict, nullptr, nullptr);
        b->getEventHandler()->onWarRatingLoaded(plist::Elem(rating));
        plist::Element::release(rating);
        EXPECT_EQ(calls().rfind("onWarRatingLoaded", 0), 0u) << "raised at once: " << calls();
    }
    EXPECT_NE(calls().find("onCrystalsChange -5 finish upgrade"), std::string::npos) << calls();

    // Replaced before delivery: the new handler hears it.
    clearCalls();
    {
        const luaKiv::NotifyHold call;
        b->getEventHandler()->onExpChanged();
        ASSERT_TRUE(run("second = setmetatable({}, {__index = function(t, name)"
                        "  return function(self, ...) record('second ' .. name, ...) end end})"));
        b->setEventHandler(test::makeScriptHandler("second"));
    }
    EXPECT_EQ(calls(), "second onExpChanged");

    // Released before delivery: nothing is told and nothing reported.
    clearCalls();
    b->start();
    gameAPI::profile::setStarBase(mBase.release());
    {
        const luaKiv::NotifyHold call;
        EXPECT_TRUE(b->creditCrystals(7, "gone"));
        gameAPI::profile::releaseStarBase();
    }
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

// A Lua error that longjmps past a bound call skips its hold's end: the script's pcall puts the
// holds back and, with none left open, delivers what the skipped call held.
TEST_F(NotifyHoldTest, APcallPutsTheHoldsBackAfterAnErrorSkippedThem) {
    StarBase* b = base();
    static StarBase* sBase;
    sBase = b;
    lua_register(luaKiv::getLuaState(), "creditThenFail", [](lua_State* L) -> int {
        // A bound call's frame: its hold is never ended, as when an error longjmps past it.
        alignas(luaKiv::NotifyHold) static unsigned char frame[sizeof(luaKiv::NotifyHold)];
        new (frame) luaKiv::NotifyHold();
        if (!sBase->creditCrystals(4, "skipped")) return 0;
        return luaL_error(L, "failed after the credit");
    });
    ASSERT_TRUE(run("ok = pcall(creditThenFail)"));
    EXPECT_EQ(eval("tostring(ok)"), "false");
    EXPECT_EQ(luaKiv::getHoldDepth(), 0);
    EXPECT_EQ(calls(), "onCrystalsChange 4 skipped");
    clearCalls();
    EXPECT_TRUE(b->creditCrystals(1, "after"));
    EXPECT_EQ(calls(), "onCrystalsChange 1 after") << "no hold is left open";
    takeAsserts();
}

// A Lua error during a hold's delivery, caught by a protected call further out, leaves every held
// notification delivered exactly once: the protected call that caught it delivers the rest. A
// delivery that raises itself is delivered and not repeated; a script's __gc that raises at an
// allocation while a handler's call is made ready, before the handler ran, has the call made
// again, and the script that called the action goes on. A handler's own method called with
// numbers only is made ready without allocating, so the __gc runs after it, inside its call; with
// a text the call is made ready in the full frame, and made again. So is a call whose collection
// could run before the method's first instruction: of a vararg method that never names `...`, or
// while a hook is set.
TEST_F(NotifyHoldTest, AnErrorDuringADeliveryLosesAndRepeatsNoNotification) {
    StarBase* b = base();
    static StarBase* sBase;
    static int sDelivered[3];
    sBase = b;
    lua_State* L = luaKiv::getLuaState();
    luaKiv::scriptLibraries::openTestLibraries(L); // debug.sethook
    // Three held notifications counting their deliveries; the second raises a Lua error.
    lua_register(L, "holdThreeRaising", [](lua_State* L) -> int {
        const luaKiv::NotifyHold hold;
        for (int i = 0; i < 3; ++i)
            luaKiv::holdNotification([L, i] {
                ++sDelivered[i];
                if (i == 1) luaL_error(L, "the second delivery fails");
            });
        return 0;
    });
    // Three credits for the recording handler, delivered with the collector due at the first
    // allocation: one step runs the whole cycle (a step multiplier of 0 sets no limit), whose
    // garbage has a __gc that raises.
    lua_register(L, "creditThreeCollecting", [](lua_State* L) -> int {
        const luaKiv::NotifyHold hold;
        sBase->creditCrystals(1, "first");
        sBase->creditCrystals(2, "second");
        sBase->creditCrystals(3, "third");
        lua_gc(L, LUA_GCSETSTEPMUL, 0);
        lua_gc(L, LUA_GCRESTART, 0);
        return 0;
    });
    // A delivery of a handler's own method counts its number.
    lua_register(L, "countDelivery", [](lua_State* L) -> int {
        const int i = int(luaL_checkinteger(L, 1));
        if (i >= 0 && i < 3) ++sDelivered[i];
        return 0;
    });
    // Three held events for the handler's own method, with numbers only or with a text too, after
    // one made at once (-1, counted nowhere) that leaves the method's name kept; delivered with the
    // collector due at the first allocation.
    lua_register(L, "ownThreeCollecting", [](lua_State* L) -> int {
        const bool text = lua_toboolean(L, 1) != 0;
        const GameAPIEventHandler* handler = sBase->getEventHandler();
        const auto raise = [&](int n) {
            if (text)
                handler->onSecretKeyObtained("key", n);
            else
                handler->onChangeOffer(n);
        };
        raise(-1);
        const luaKiv::NotifyHold hold;
        for (int i = 0; i < 3; ++i)
            raise(i);
        lua_gc(L, LUA_GCSETSTEPMUL, 0);
        lua_gc(L, LUA_GCRESTART, 0);
        return 0;
    });
    const char* const raisingGarbage = "collectgarbage('collect')\n"
                                       "collectgarbage('stop')\n"
                                       "local garbage = newproxy(true)\n"
                                       "getmetatable(garbage).__gc = function() error('collected') end\n"
                                       "garbage = nil\n";
    const std::string credits = std::string(raisingGarbage) + "ok = pcall(creditThreeCollecting)";
    const std::string ownNumbers =
        std::string("function handler:onChangeOffer(n) if n >= 0 then countDelivery(n) end end\n") +
        raisingGarbage + "ok = pcall(ownThreeCollecting, false)";
    const std::string ownText =
        std::string(
            "function handler:onSecretKeyObtained(key, n) if n >= 0 then countDelivery(n) end end\n") +
        raisingGarbage + "ok = pcall(ownThreeCollecting, true)";
    // Lua makes the `arg` table of a vararg method that never names `...` before its first
    // instruction; a hook runs there too (ldblib's pushes the event's name).
    const std::string ownVararg =
        std::string("function handler:onChangeOffer(n, ...) if n >= 0 then countDelivery(n) end end\n") +
        raisingGarbage + "ok = pcall(ownThreeCollecting, false)";
    const auto hooked = [&](const char* mask) {
        return std::string("function handler:onChangeOffer(n) if n >= 0 then countDelivery(n) end end\n") +
               "debug.sethook(function() end, '" + mask + "')\n" + raisingGarbage +
               "ok = pcall(ownThreeCollecting, false)\ndebug.sethook()";
    };
    const std::string callHook = hooked("c"), lineHook = hooked("l");
    // A method that allocates before it records: the step due runs at its first allocation unless
    // the call runs it before.
    const std::string concatNumbers =
        std::string(
            "function handler:onChangeOffer(n) local s = 'n' .. n if n >= 0 then countDelivery(n) end "
            "end\n") +
        raisingGarbage + "ok = pcall(ownThreeCollecting, false)";
    const std::string concatText =
        std::string("function handler:onSecretKeyObtained(key, n) local s = key .. n "
                    "if n >= 0 then countDelivery(n) end end\n") +
        raisingGarbage + "ok = pcall(ownThreeCollecting, true)";
    // A coroutine's error ends it: every later delivery would fail.
    const std::string wrapped = std::string("handler.onChangeOffer = coroutine.wrap(function(self, n)\n"
                                            "    while true do\n"
                                            "        local s = 'n' .. n\n"
                                            "        if n >= 0 then countDelivery(n) end\n"
                                            "        self, n = coroutine.yield()\n"
                                            "    end\n"
                                            "end)\n") +
                                raisingGarbage + "ok = pcall(ownThreeCollecting, false)";
    const struct {
        const char* name;
        const char* script; // sets ok to what the frame that caught the error answered
        bool callsInC;      // the frame is a protected call from native code, not the script's pcall
        const char* calls;  // what the recording handler heard
        bool ok;
        std::vector<int> delivered;
    } cases[] = {
        {"a delivery raising, caught by the script's pcall",
         "ok = pcall(holdThreeRaising)",
         false,
         "",
         false,
         {1, 1, 1}},
        {"a delivery raising, caught by a protected call", "holdThreeRaising", true, "", false, {1, 1, 1}},
        {"a __gc raising while a handler's call is made ready",
         credits.c_str(),
         false,
         "onCrystalsChange 1 first;onCrystalsChange 2 second;onCrystalsChange 3 third",
         true,
         {0, 0, 0}},
        {"a __gc raising after a handler's own method was made ready with numbers",
         ownNumbers.c_str(),
         false,
         "",
         true,
         {1, 1, 1}},
        {"a __gc raising while a handler's own method is made ready with a text",
         ownText.c_str(),
         false,
         "",
         true,
         {1, 1, 1}},
        {"a __gc raising while a vararg method makes its arg table",
         ownVararg.c_str(),
         false,
         "",
         true,
         {1, 1, 1}},
        {"a __gc raising in a call hook before the method's first instruction",
         callHook.c_str(),
         false,
         "",
         true,
         {1, 1, 1}},
        {"a __gc raising in a line hook before the method's first instruction",
         lineHook.c_str(),
         false,
         "",
         true,
         {1, 1, 1}},
        {"a __gc raising where a method called with numbers concatenates before it records",
         concatNumbers.c_str(),
         false,
         "",
         true,
         {1, 1, 1}},
        {"a __gc raising where a method called with a text concatenates before it records",
         concatText.c_str(),
         false,
         "",
         true,
         {1, 1, 1}},
        {"a __gc raising where a coroutine.wrap method concatenates before it records",
         wrapped.c_str(),
         false,
         "",
         true,
         {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(sDelivered), std::end(sDelivered), 0);
        clearCalls();
        if (c.callsInC) {
            lua_getglobal(L, c.script);
            const int status = luaKiv::luaProtectedCall(L, 0, 0);
            if (status != 0) lua_pop(L, 1);
            EXPECT_EQ(status == 0, c.ok);
        } else {
            ASSERT_TRUE(run(c.script));
            EXPECT_EQ(eval("tostring(ok)"), c.ok ? "true" : "false");
        }
        lua_gc(L, LUA_GCSETSTEPMUL, 200);
        lua_gc(L, LUA_GCRESTART, 0);
        EXPECT_EQ(std::vector<int>(std::begin(sDelivered), std::end(sDelivered)), c.delivered);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(luaKiv::getHoldDepth(), 0);
        EXPECT_EQ(luaKiv::getDeliveryDepth(), 0);
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        // Nothing is left held: a credit now reaches the handler at once.
        clearCalls();
        EXPECT_TRUE(b->creditCrystals(5, "after"));
        EXPECT_EQ(calls(), "onCrystalsChange 5 after");
    }
    takeAsserts();
}

} // namespace notify_hold_test
