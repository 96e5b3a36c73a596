// The time bound of one outermost script call, on a test clock that moves on at every look: the
// hook's, the watchdog's and the catches'.
#include "native/lua/call_clock.h"
#include "native/lua/lua_heap.h"
#include "tests/native/lua/lua_fixture.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <string>
#include <vector>

namespace {

using test::LuaFixture;

std::atomic<int64_t> gNow{0};
std::atomic<int64_t> gStep{0};
std::atomic<int> gReads{0};

int64_t steppingClock() {
    gReads.fetch_add(1);
    return gNow.fetch_add(gStep.load());
}

// A thread's processor time, for the row on the real clock.
int64_t threadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// clearHook(): a script's clearing of its thread's hook, through the C API as a debug library
// would. finalised(f): a userdata whose finaliser is f.
int clearHook(lua_State* L) {
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}
// advance(ms): the test clock moves on by that many milliseconds.
int advance(lua_State* L) {
    gNow.fetch_add(int64_t(luaL_checknumber(L, 1) * 1e6));
    return 0;
}
// counted(): a userdata of the registry's metatable "test.counted", whose host finaliser counts.
int gCountedFinalised = 0;
int countFinalised(lua_State*) {
    ++gCountedFinalised;
    return 0;
}
int counted(lua_State* L) {
    lua_newuserdata(L, 1);
    luaL_getmetatable(L, "test.counted");
    lua_setmetatable(L, -2);
    return 1;
}
int finalised(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, 1);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    return 1;
}

class CallClock : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        gNow = 0;
        gStep = 300'000'000; // 0.3 s a look: a spin is past the bound within a few looks
        callClock::setClock(&steppingClock);
        createState();
        lua_State* L = luaKiv::getLuaState();
        lua_register(L, "clearHook", clearHook);
        lua_register(L, "finalised", finalised);
        lua_register(L, "advance", advance);
        lua_register(L, "counted", counted);
        luaL_newmetatable(L, "test.counted");
        lua_pushcfunction(L, countFinalised);
        lua_setfield(L, -2, "__gc");
        lua_pop(L, 1);
        callClock::keepHostFinalisers(L);
        // The debug library of a test, with the hook setter the host keeps its hook after.
        lua_pushcfunction(L, luaopen_debug);
        lua_call(L, 0, 0);
        lua_settop(L, 0);
        callClock::keepHookAfter(L, "debug", "sethook");
    }
    void TearDown() override {
        LuaFixture::TearDown();
        callClock::setClock(nullptr);
    }
};

// ThreadSanitizer holds a signal until the thread it is for calls into the C library, which a
// spinning script never does: there the cases only the watchdog's signal ends are left out (the
// watchdog thread runs beside every other case).
#ifdef __SANITIZE_THREAD__
constexpr bool kSignalsHeld = true;
#else
constexpr bool kSignalsHeld = false;
#endif
bool needsTheSignal(const std::string& code) {
    return code.find("sethook()") != std::string::npos || code.find("clearHook()") != std::string::npos ||
           code.find("finalised(function() while true") != std::string::npos;
}

// Each spin is ended with the message at the host's protected call, whatever catch, thread or
// hook of the script's lies between; the state then runs the next call to its end.
TEST_F(CallClock, ASpinIsEndedPastEveryCatchAThreadAndAClearedHook) {
    const struct {
        const char* what;
        const char* code;
    } cases[] = {
        {"a loop", "while true do end"},
        {"a loop under pcall in a loop", "while true do pcall(function() while true do end end) end"},
        {"under xpcall in a loop", "local function spin() while true do end end\n"
                                   "while true do xpcall(spin, function(e) return e end) end"},
        {"under xpcall whose handler spins",
         "local function spin() while true do end end\n"
         "while true do xpcall(spin, function() while true do end end) end"},
        {"in a coroutine resumed in a loop",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"in a wrapped coroutine under pcall",
         "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"in load's reader, in a loop", "while true do load(function() while true do end end) end"},
        {"after debug.sethook()", "debug.sethook() while true do end"},
        {"after debug.sethook() in a coroutine",
         "local co = coroutine.create(function() debug.sethook() while true do end end)\n"
         "while true do pcall(coroutine.resume, co) end"},
        {"under a script's own line hook",
         "local lines = 0 debug.sethook(function() lines = lines + 1 end, 'l') while true do end"},
        {"after the hook was cleared through the C API", "clearHook() while true do end"},
        {"in a finaliser of a collection step", "local kept = finalised(function() while true do end end)\n"
                                                "kept = nil\n"
                                                "while true do pcall(collectgarbage, 'collect') end"},
        {"in a finaliser, after a resume that raised once its coroutine ran",
         "local big = {} for i = 1, 7999 do big[i] = i end\n"
         "local co = coroutine.create(function() coroutine.yield(unpack(big)) end)\n"
         "local ok, e = pcall(coroutine.resume, co)\n"
         "assert(not ok and e:find('too many results to resume'), e)\n"
         "co = nil collectgarbage('collect')\n"
         "local kept = finalised(function() while true do end end) kept = nil\n"
         "while true do pcall(collectgarbage, 'collect') end"},
        {"in a finaliser of a collection step in a wrapped coroutine",
         "local kept = finalised(function() while true do end end)\n"
         "kept = nil\n"
         "while true do pcall(coroutine.wrap(function() collectgarbage('collect') end)) end"},
    };
    lua_State* L = luaKiv::getLuaState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (kSignalsHeld && needsTheSignal(c.code)) continue;
        const uint64_t ended = callClock::getEndedCalls();
        EXPECT_FALSE(run(c.code));
        EXPECT_NE(mLastError.find(callClock::endedMessage()), std::string::npos) << mLastError;
        EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
        EXPECT_TRUE(run("local n = 0 for i = 1, 1000 do n = n + i end done = n"));
        EXPECT_EQ(eval("done"), "500500");
        EXPECT_TRUE(callClock::isHostHook(L));
        EXPECT_EQ(lua_gethookcount(L), callClock::kHookInstructions);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

// A random walk of coroutines made, resumed (some raising past their resume, with too many
// results), errored, dropped and collected, each walk's call ended by the watchdog while two
// resumes are live: the watchdog touches only threads that live (the sanitizers hold it).
TEST_F(CallClock, TheWatchdogTouchesOnlyLiveCoroutines) {
    if (kSignalsHeld) GTEST_SKIP() << "only the watchdog's signal ends a finaliser";
    gStep = 0; // the walk on a clock that stands; the spinning finaliser moves it on
    ASSERT_TRUE(run("Big = {} for i = 1, 7999 do Big[i] = i end\n"
                    "function body(n)\n"
                    "    if n == 1 then coroutine.yield(unpack(Big))\n"
                    "    elseif n == 2 then error('boom')\n"
                    "    else coroutine.yield(1) coroutine.yield(unpack(Big, 1, 100)) end\n"
                    "end\n"
                    "function walk(seed)\n"
                    "    math.randomseed(seed)\n"
                    "    local pool = {}\n"
                    "    for step = 1, 300 do\n"
                    "        local op = math.random(4)\n"
                    "        if op == 1 then pool[#pool + 1] = coroutine.create(body)\n"
                    "        elseif op == 2 and #pool > 0 then\n"
                    "            pcall(coroutine.resume, pool[math.random(#pool)], math.random(3))\n"
                    "        elseif op == 3 and #pool > 0 then table.remove(pool, math.random(#pool))\n"
                    "        else collectgarbage('collect') end\n"
                    "    end\n"
                    "    pool = nil\n"
                    "    local kept = finalised(function() while true do advance(1) end end) kept = nil\n"
                    "    coroutine.resume(coroutine.create(function()\n"
                    "        coroutine.resume(coroutine.create(function()\n"
                    "            while true do collectgarbage('collect') end\n"
                    "        end))\n"
                    "    end))\n"
                    "end"));
    for (int seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        const uint64_t ended = callClock::getEndedCalls();
        callClock::beginTurn();
        luaKiv::callLuaProc(nullptr, "walk", seed);
        EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
    }
    EXPECT_TRUE(run("x = 1"));
}

// A sort's comparisons run in C, where no hook fires: one sort past the bound is ended inside it,
// with Lua's order or a C comparator, and a sort under it runs to its end.
TEST_F(CallClock, ASortPastTheBoundIsEndedInsideIt) {
    // 100,000 values: over a million comparisons, far more looks than the bound's seven. Made on a
    // clock that stands.
    gStep = 0;
    ASSERT_TRUE(run("Values = {} for i = 1, 100000 do Values[i] = (i * 7919) % 100003 end"));
    gStep = 300'000'000;
    for (const char* sort : {"table.sort(Values)", "table.sort(Values, rawequal)"}) {
        SCOPED_TRACE(sort);
        const uint64_t ended = callClock::getEndedCalls();
        EXPECT_FALSE(run(sort));
        EXPECT_NE(mLastError.find(callClock::endedMessage()), std::string::npos) << mLastError;
        EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
    }
    gStep = 100'000; // 0.1 ms a look: some 200 looks
    ASSERT_TRUE(run("table.sort(Values) for i = 2, #Values do assert(Values[i - 1] <= Values[i]) end"))
        << mLastError;
}

// The host's table.sort orders and fails as Lua's own does.
TEST(CallClockSort, SortsAsLuasOwn) {
    const char* calls[] = {
        "local t = {5, 3, 9, 1, 3} table.sort(t) return table.concat(t, ' ')",
        "local t = {5, 3, 9, 1, 3} table.sort(t, function(a, b) return a > b end) return table.concat(t, ' "
        "')",
        "local t = {'b', 'a', 'c', 'B'} table.sort(t) return table.concat(t, ' ')",
        "local t = {} for i = 1, 300 do t[i] = (i * 37) % 101 end table.sort(t) return table.concat(t, ' ')",
        "local t = {3, 1, 2} table.sort(t, nil) return table.concat(t, ' ')",
        // Numbers alone sort in an array of the host's: zeros of both signs keep Lua's moves, a NaN
        // takes Lua's own way (here off the range's end), as do a table past the array's size
        // and one with a hole.
        "local t = {0, -0, 1, -0, 0, -0, 0.5, -0, 0} table.sort(t) return table.concat(t, ' ')",
        "local t = {3, 0/0, 1, 2, 0/0, 5} table.sort(t) return table.concat(t, ' ')",
        "local t = {3, 1, 0/0} table.sort(t) return table.concat(t, ' ')",
        "local t = {} for i = 1, 70000 do t[i] = (i * 7919) % 65521 end table.sort(t)\n"
        "for i = 2, #t do assert(t[i - 1] <= t[i]) end return t[1] .. ' ' .. t[#t]",
        "local t = {5, 4, 3, 2, 1} t[3] = nil table.sort(t) return table.concat(t, ' ')",
        "local t = {2, 1, '3'} table.sort(t)",
        "local t = {} table.sort(t) return #t",
        // Stable results for the ties of a comparator that sees keys only.
        "local t = {} for i = 1, 50 do t[i] = {k = i % 5, i = i} end\n"
        "table.sort(t, function(a, b) return a.k < b.k end)\n"
        "local s = {} for i = 1, 50 do s[i] = t[i].k .. ':' .. t[i].i end return table.concat(s, ' ')",
        "local t = {1, 'a', 2} table.sort(t)",
        "local t = {{}, {}} table.sort(t)",
        "local t = {3, 1, 2} table.sort(t, function(a, b) error('boom') end)",
        "local t = {} for i = 1, 20 do t[i] = i end table.sort(t, function() return true end)",
        "table.sort()",
        "table.sort(1)",
        "table.sort({}, 1)",
        "local mt = {__lt = function(a, b) return a.v < b.v end}\n"
        "local t = {} for i = 1, 9 do t[i] = setmetatable({v = (i * 5) % 9}, mt) end table.sort(t)\n"
        "local s = {} for i = 1, 9 do s[i] = t[i].v end return table.concat(s, ' ')",
    };
    auto results = [&calls](lua_State* L) {
        std::vector<std::string> out;
        for (const char* call : calls) {
            if (luaL_loadstring(L, call) != 0 || lua_pcall(L, 0, 1, 0) != 0)
                out.push_back(std::string("error ") + lua_tostring(L, -1));
            else
                out.push_back(lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1));
            lua_settop(L, 0);
        }
        return out;
    };
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    const std::vector<std::string> expected = results(plain);
    lua_close(plain);
    test::TempDir dirs;
    file::Setup setup{};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = i == 4 ? "" : dirs.path().c_str();
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
    luaKiv::create(nullptr);
    const std::vector<std::string> host = results(luaKiv::getLuaState());
    luaKiv::destroy();
    file::shutdown();
    ASSERT_EQ(host.size(), expected.size());
    for (size_t i = 0; i < host.size(); ++i)
        EXPECT_EQ(host[i], expected[i]) << calls[i];
}

// A call under its bound runs to its end however many looks it takes; the next call starts anew.
TEST_F(CallClock, CallsUnderTheBoundRunToTheirEnd) {
    gStep = 1'000'000; // 1 ms a look
    const int64_t before = gReads.load();
    const uint64_t ended = callClock::getEndedCalls();
    for (int i = 0; i < 3; ++i) {
        // About 100 looks each: 0.1 s, and 0.3 s in all, under the bound.
        ASSERT_TRUE(run("local n = 0 for i = 1, 500000 do n = n + 1 end done = n"));
        EXPECT_EQ(eval("done"), "500000");
    }
    EXPECT_GE(gReads.load() - before, 300);
    EXPECT_EQ(callClock::getEndedCalls(), ended);
    gStep = 30'000'000; // 30 ms a look: about 70 looks take the bound
    EXPECT_FALSE(run("local n = 0 for i = 1, 1000000 do n = n + 1 end done = n"));
    EXPECT_NE(mLastError.find(callClock::endedMessage()), std::string::npos);
}

// A coroutine.wrap function behaves as Lua's: it hands values both ways, and raises the error that
// ended its thread where it was called, with that position.
TEST_F(CallClock, AWrappedCoroutineBehavesAsLuas) {
    EXPECT_TRUE(
        run("local f = coroutine.wrap(function(a, b) local c = coroutine.yield(a + b) return c * 2 end)\n"
            "assert(f(1, 2) == 3)\n"
            "assert(f(5) == 10)\n"
            "local ok, e = pcall(f)\n"
            "assert(not ok and e == 'cannot resume dead coroutine', e)\n"
            "local g = coroutine.wrap(function() error('boom') end)\n"
            "ok, e = pcall(g)\n"
            "assert(not ok and e:find(':6: boom$') and not e:find(':%d+:.*:%d+:'), e)\n"
            "local t = {}\n"
            "ok, e = pcall(coroutine.wrap(function() error(t) end))\n"
            "assert(not ok and e == t)\n"
            "ok, e = pcall(coroutine.wrap, print)\n"
            "assert(not ok and e:find('Lua function expected'), e)"))
        << mLastError;
}

// Coroutines copy the host's hook from the thread that makes them, and a quick call keeps its
// path with the host's hook set.
TEST_F(CallClock, CoroutinesCopyTheHookAndQuickCallsStayQuick) {
    lua_State* L = luaKiv::getLuaState();
    ASSERT_TRUE(
        run("co = coroutine.create(function() end)\n"
            "inner = nil\n"
            "coroutine.resume(coroutine.create(function() inner = coroutine.create(function() end) end))\n"
            "function quick(x) last = x end"));
    for (const char* name : {"co", "inner"}) {
        SCOPED_TRACE(name);
        lua_getglobal(L, name);
        ASSERT_TRUE(lua_isthread(L, -1));
        EXPECT_TRUE(callClock::isHostHook(lua_tothread(L, -1)));
        lua_pop(L, 1);
    }
    luaKiv::callLuaProc(nullptr, "quick", 1); // keeps the name
    const uint64_t fullFrames = luaKiv::getFullFrameCalls();
    luaKiv::callLuaProc(nullptr, "quick", 2);
    EXPECT_EQ(luaKiv::getFullFrameCalls(), fullFrames);
    EXPECT_EQ(eval("last"), "2");
    // Another hook takes the full frame.
    ASSERT_TRUE(run("debug.sethook(function() end, 'c')"));
    luaKiv::callLuaProc(nullptr, "quick", 3);
    EXPECT_EQ(luaKiv::getFullFrameCalls(), fullFrames + 1);
    ASSERT_TRUE(run("debug.sethook()"));
    EXPECT_TRUE(callClock::isHostHook(L));
}

// A close is one bound: the finaliser that spends it is ended with one line, and from then on no
// finaliser runs script code (what newproxy made loses its own, a class table a script gave one
// gets the host's back), so thousands of spinning finalisers end at once; the host's own run.
TEST_F(CallClock, AClosesFinalisersEndWithinOneBound) {
    if (kSignalsHeld) GTEST_SKIP() << "only the watchdog's signal ends a finaliser";
    gCountedFinalised = 0;
    gStep = 0; // the making stands on the clock
    ASSERT_TRUE(run("hosts = {counted(), counted(), counted()}\n"
                    "getmetatable(hosts[1]).__gc = function() print('@@script of a class') end\n"
                    "first = newproxy(true) getmetatable(first).__gc = function() print('@@first') end\n"
                    "spinning = {}\n"
                    "for i = 1, 10000 do\n"
                    "    local p = newproxy(true)\n"
                    "    getmetatable(p).__gc = function() while true do end end\n"
                    "    spinning[i] = p\n"
                    "end"))
        << mLastError;
    gStep = 300'000'000;
    const uint64_t ended = callClock::getEndedCalls();
    test::LogCapture log;
    luaKiv::destroy();
    EXPECT_EQ(luaKiv::getLuaState(), nullptr);
    EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
    EXPECT_EQ(log.countOf("ran past the time bound"), 1u) << log.text();
    EXPECT_EQ(log.countOf("@@"), 0u) << log.text();
    EXPECT_EQ(gCountedFinalised, 3);
    createState(); // a new state runs
    EXPECT_TRUE(run("x = 1"));
}

// A turn's calls share one bound, summed from the looks of each: a call that passes the turn's is
// ended with the turn's message, and the calls the turn begins after it are refused before they
// run, with one line for the turn; the next turn runs again.
TEST_F(CallClock, ATurnsCallsShareItsBound) {
    gStep = 0; // the clock moves only as the script says
    ASSERT_TRUE(run("calls = 0\n"
                    "function work(ms)\n"
                    "    local n = 0\n"
                    "    for i = 1, 30000 do n = n + 1 end\n"
                    "    advance(ms)\n"
                    "    for i = 1, 30000 do n = n + 1 end\n"
                    "    calls = calls + 1\n"
                    "end"));
    const struct {
        const char* what;
        std::vector<int> milliseconds;
        int ran;
        const char* endedBy; // the message of the call ended, or null
        uint64_t refused;
    } cases[] = {
        {"four calls of 1.9 s", {1900, 1900, 1900, 1900}, 1, callClock::turnEndedMessage(), 2},
        {"three calls of 0.6 s", {600, 600, 600}, 3, nullptr, 0},
        {"1.0 s, 0.99 s, then 0.1 s", {1000, 990, 100}, 2, callClock::turnEndedMessage(), 0},
        {"one past its own bound, then two", {2100, 10, 10}, 0, callClock::endedMessage(), 2},
        {"a turn of many short calls", std::vector<int>(40, 40), 40, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run("calls = 0"));
        const uint64_t ended = callClock::getEndedCalls();
        const uint64_t refused = callClock::getRefusedCalls();
        sErrors.clear();
        test::LogCapture log;
        callClock::beginTurn();
        for (const int ms : c.milliseconds)
            luaKiv::callLuaProc(nullptr, "work", ms);
        EXPECT_EQ(callClock::getRefusedCalls() - refused, c.refused);
        EXPECT_EQ(log.countOf("the calls it begins are refused"), c.refused ? 1u : 0u) << log.text();
        EXPECT_EQ(callClock::getEndedCalls() - ended, c.endedBy ? 1u : 0u);
        if (c.endedBy) {
            ASSERT_EQ(sErrors.size(), 1u);
            EXPECT_NE(sErrors[0].find(c.endedBy), std::string::npos) << sErrors[0];
        } else {
            EXPECT_TRUE(sErrors.empty());
        }
        // Past the bound by at most the last look's step (here the script's own advance).
        EXPECT_LT(callClock::getTurnNanoseconds(),
                  callClock::kTurnBoundNanoseconds +
                      int64_t(*std::max_element(c.milliseconds.begin(), c.milliseconds.end())) * 1'000'000);
        EXPECT_EQ(eval("calls"), std::to_string(c.ran));
        // The next turn runs.
        callClock::beginTurn();
        luaKiv::callLuaProc(nullptr, "work", 10);
        EXPECT_FALSE(callClock::isTurnSpent());
        EXPECT_EQ(eval("calls"), std::to_string(c.ran + 1));
    }
}

// A script's setting of the collector's pause and step holds within its turn; each turn begins
// with the host's.
TEST_F(CallClock, TheCollectorsPaceGoesBackToTheHostsAtEachTurn) {
    ASSERT_TRUE(
        run("collectgarbage('setpause', 0) collectgarbage('setstepmul', 400)\n"
            "assert(collectgarbage('setpause', 0) == 0 and collectgarbage('setstepmul', 400) == 400)"))
        << mLastError;
    EXPECT_EQ(eval("collectgarbage('setpause', 0)"), std::to_string(luaKiv::heap::kPause));
    EXPECT_EQ(eval("collectgarbage('setstepmul', 400)"), std::to_string(luaKiv::heap::kStepMul));
}

// On the real clock: a spin ends once the bound of processor time is spent, not much later.
TEST(CallClockRealTime, ASpinEndsAtTheBoundOfProcessorTime) {
    test::TempDir dirs;
    file::Setup setup{};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = i == 4 ? "" : dirs.path().c_str();
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
    luaKiv::create(nullptr);
    lua_State* L = luaKiv::getLuaState();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_loadstring(L, "while true do end"), 0);
    const int64_t start = threadNanoseconds();
    EXPECT_NE(luaKiv::luaProtectedCall(L, 0, 0), 0);
    const int64_t spent = threadNanoseconds() - start;
    EXPECT_NE(std::string(lua_tostring(L, -1)).find(callClock::endedMessage()), std::string::npos);
    EXPECT_GE(spent, callClock::kBoundNanoseconds);
    EXPECT_LT(spent, callClock::kBoundNanoseconds + callClock::kWatchdogGraceNanoseconds);
    luaKiv::destroy();
    file::shutdown();
}

} // namespace
