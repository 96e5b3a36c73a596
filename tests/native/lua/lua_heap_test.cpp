#include "native/core/ledger.h"
#include "native/lua/binding.h"
#include "native/lua/call_clock.h"
#include "native/lua/lua515_layout.h"
#include "native/lua/lua_heap.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/heap_bytes.h"

#include <chrono>
#include <string>

namespace lua_heap_test {

// A result with a destructor, counting the copies alive.
struct Tracked {
    static inline int alive = 0;
    std::string text;
    explicit Tracked(size_t length) : text(length, 't') { ++alive; }
    Tracked(const Tracked& other) : text(other.text) { ++alive; }
    ~Tracked() { --alive; }
};

Tracked trackedText(int length) {
    return Tracked(size_t(length));
}
std::string longText(int length) {
    return std::string(size_t(length), 's');
}
double luaHeapCharged() {
    return double(ledger::charged(ledger::Kept::luaHeap));
}

} // namespace lua_heap_test

template <> struct luaKiv::ToLua<lua_heap_test::Tracked> {
    static int push(lua_State* L, const lua_heap_test::Tracked& tracked) {
        lua_pushlstring(L, tracked.text.data(), tracked.text.size());
        return 1;
    }
};
template <> struct luaKiv::LuaKind<lua_heap_test::Tracked> { static constexpr const char* kKind = "s"; };

KIV_LUA_FUNCTION(test_trackedText, &lua_heap_test::trackedText);
KIV_LUA_FUNCTION(test_longText, &lua_heap_test::longText);
KIV_LUA_FUNCTION(test_luaHeapCharged, &lua_heap_test::luaHeapCharged);

namespace lua_heap_test {
namespace {

constexpr uint64_t kMiB = ledger::kMiB;

uint64_t charged() {
    return ledger::charged(ledger::Kept::luaHeap);
}

class LuaHeapTest : public test::LuaFixture {
protected:
    void TearDown() override {
        ledger::_setShare(ledger::Kept::luaHeap, 0);
        LuaFixture::TearDown();
    }
    // The bytes Lua counts in the state.
    static uint64_t counted() {
        lua_State* L = luaKiv::getLuaState();
        return uint64_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + uint64_t(lua_gc(L, LUA_GCCOUNTB, 0));
    }
    // The share set to what is held now and `room` more.
    static void leaveRoom(uint64_t room) { ledger::_setShare(ledger::Kept::luaHeap, charged() + room); }
};

// Every block the state takes is charged by what the C heap holds for it, so never less than Lua
// counts: in the optimised build the allocator's own bytes in use grow by the charge. Blocks made,
// grown, shrunk and freed (a long string, tables filled, emptied and rehashed smaller, strings)
// give back what they took, and the close gives back all of it.
TEST_F(LuaHeapTest, TheHeapIsChargedAsTheCHeapHoldsItAndGivenBackAtTheClose) {
    const uint64_t before = charged();
    createState();
    EXPECT_GE(charged() - before, counted());
    ASSERT_TRUE(run("Big = string.rep('x', 4 * 2^20)"));
    EXPECT_GE(charged() - before, counted());
    EXPECT_GT(charged() - before, 4 * kMiB);
    ASSERT_TRUE(run("collectgarbage() collectgarbage()"));
    const uint64_t chargedBefore = charged();
    const size_t heapBefore = test::heapInUse();
    ASSERT_TRUE(run("Small = {} for i = 1, 100000 do Small[i] = {i, x = tostring(i)} end"));
    const uint64_t grown = charged() - chargedBefore;
    EXPECT_GE(charged() - before, counted());
#ifndef KIV_SANITIZER_HEAP
    // Lua counts some 20-30% less for blocks this small.
    const double heapGrown = double(test::heapInUse() - heapBefore);
    EXPECT_NEAR(double(grown), heapGrown, 0.01 * heapGrown) << grown << " charged";
#else
    (void)heapBefore;
#endif
    // A new key rehashes the emptied table: its array shrinks.
    ASSERT_TRUE(run("for i = 1, 100000 do if i % 100 ~= 0 then Small[i] = nil end end\n"
                    "Small.rehashed = true collectgarbage() collectgarbage()"));
    EXPECT_LT(charged() - chargedBefore, grown / 10) << charged() - chargedBefore;
    ASSERT_TRUE(run("Big = nil Small = nil collectgarbage() collectgarbage()"));
    EXPECT_LT(charged() - before, 4 * kMiB);
    luaKiv::destroy();
    EXPECT_EQ(charged(), before);
}

// A fill of small tables until the share refuses grows the process's resident memory by no more
// than its charge and 5%: what malloc holds beside each block is in the charge (Lua's own count
// of these tables is a fifth less than the memory they hold).
TEST_F(LuaHeapTest, ASmallTablesFillGrowsResidentMemoryWithinItsCharge) {
#ifdef KIV_SANITIZER_HEAP
    GTEST_SKIP() << "the sanitizer's allocator keeps redzones and shadow memory beside each block";
#endif
    createState();
    ASSERT_TRUE(run("collectgarbage() collectgarbage()"));
    leaveRoom(64 * kMiB);
    const uint64_t chargedBefore = charged();
    malloc_trim(0); // the free pages given back: the fill's blocks take new ones
    const size_t residentBefore = test::residentBytes();
    ASSERT_GT(residentBefore, 0u);
    EXPECT_FALSE(run("Kept = {} local n = 0 while true do n = n + 1 Kept[n] = {} end"));
    EXPECT_NE(mLastError.find("not enough memory"), std::string::npos) << mLastError;
    const uint64_t grown = charged() - chargedBefore;
    const double resident = double(test::residentBytes()) - double(residentBefore);
    EXPECT_GT(grown, 48 * kMiB); // the tables' array doubled last at 16 MiB
    EXPECT_LE(resident, 1.05 * double(grown)) << "charged " << grown << ", Lua counts " << counted();
    ledger::_setShare(ledger::Kept::luaHeap, 0);
    ASSERT_TRUE(run("Kept = nil collectgarbage() collectgarbage()"));
}

// Past the share a block is refused inside a call, which ends with Lua's memory error that the
// script's pcall sees; Lua's count stays within the share. At a spent share every host entry
// outside a call gets its blocks, and the process goes on.
TEST_F(LuaHeapTest, APastTheShareBlockIsRefusedInsideACallAndNeverOutsideOne) {
    writeData("scripts/init.lua", "Init = string.rep('i', 2^20)");
    createState();
    ASSERT_TRUE(run("function grow() Grown = string.rep('g', 2^20) end"));
    leaveRoom(4 * kMiB);
    const uint64_t refusals = luaKiv::heap::getRefusals();
    ASSERT_TRUE(run("ok, err = pcall(string.rep, 'x', 8 * 2^20)"));
    EXPECT_EQ(eval("tostring(ok) .. ' ' .. err"), "false not enough memory");
    EXPECT_GT(luaKiv::heap::getRefusals(), refusals);
    EXPECT_LE(charged(), ledger::shareOf(ledger::Kept::luaHeap));
    ASSERT_TRUE(run("Kept = string.rep('k', 2^20)")) << mLastError; // what fits is taken

    // The share spent: the host's entries.
    ledger::_setShare(ledger::Kept::luaHeap, charged());
    lua_State* L = luaKiv::getLuaState();
    EXPECT_FALSE(run("Grown = string.rep('g', 2^20)"));
    EXPECT_NE(mLastError.find("not enough memory"), std::string::npos) << mLastError;
    EXPECT_TRUE(luaKiv::isFunctionExists("string", "rep"));
    EXPECT_FALSE(luaKiv::isFunctionExists("no_such_table", "no_such_name"));
    luaKiv::callLuaProc(nullptr, "grow");
    EXPECT_EQ(eval("tostring(Grown)"), "nil");
    lua_newtable(L);
    for (int i = 0; i < 64; ++i)
        lua_pushstring(L, ("a new string " + std::to_string(i)).c_str());
    lua_settop(L, -65);
    luaKiv::LuaRef ref = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    EXPECT_TRUE(ref.isValid());
    luaKiv::unref(ref);
    // A new state at the spent share: its libraries and bindings stand, its init script is refused.
    luaKiv::destroy();
    ledger::_setShare(ledger::Kept::luaHeap, charged() + 1);
    createState();
    EXPECT_EQ(eval("type(string.rep) .. type(Vec2 or print)"), "<error>"); // nothing runs
    ledger::_setShare(ledger::Kept::luaHeap, 0);
    EXPECT_EQ(eval("type(string.rep) .. tostring(Init)"), "functionnil");
    ASSERT_TRUE(run("Grown = string.rep('g', 2^20)"));
}

// A stopped collector or a large pause fills the share with garbage and fails the call; the host
// then collects, so the next call runs.
TEST_F(LuaHeapTest, AStoppedCollectorOrALargePauseDoesNotWedgeTheState) {
    createState();
    leaveRoom(16 * kMiB);
    for (const char* stop : {"collectgarbage('stop')", "collectgarbage('setpause', 10000)"}) {
        SCOPED_TRACE(stop);
        EXPECT_FALSE(run(std::string(stop) + " for i = 1, 1000 do local s = string.rep('x', 2^20) .. i end"))
            << charged() << " " << ledger::shareOf(ledger::Kept::luaHeap) << " " << counted();
        EXPECT_NE(mLastError.find("not enough memory"), std::string::npos) << mLastError;
        EXPECT_TRUE(run("for i = 1, 100 do local s = string.rep('x', 2^20) .. i end")) << mLastError;
    }
}

// A live set of half the share as charged and garbage many times the share: never refused.
TEST_F(LuaHeapTest, ALiveSetOfHalfTheShareIsNeverRefused) {
    createState();
    leaveRoom(32 * kMiB);
    const uint64_t refusals = luaKiv::heap::getRefusals();
    ASSERT_TRUE(run("local base = test_luaHeapCharged()\n"
                    "Live = {}\n"
                    "local i = 0\n"
                    "while test_luaHeapCharged() - base < 16 * 2^20 do i = i + 1 Live[i] = {i} end"))
        << mLastError;
    // The garbage in calls of their own, each far within the bound of one call's processor time
    // under the sanitizers: every cycle walks the live set.
    for (int call = 0; call < 10; ++call) {
        ASSERT_TRUE(run("for i = 1, 100000 do local t = {i, tostring(i)} end")) << mLastError;
        ASSERT_TRUE(run("for i = 1, 10 do local s = string.rep('x', 2^20) .. i end")) << mLastError;
    }
    EXPECT_EQ(luaKiv::heap::getRefusals(), refusals);
}

// A bound call whose result is refused at its push leaves no native copy behind.
TEST_F(LuaHeapTest, AResultRefusedAtItsPushLeavesNothing) {
    createState();
    ASSERT_TRUE(run("assert(#test_trackedText(100) == 100 and #test_longText(100) == 100)"));
    EXPECT_EQ(Tracked::alive, 0);
    leaveRoom(48 * 1024); // the loop's own blocks, not a result's
    const size_t heap = test::heapInUse();
    ASSERT_TRUE(run("for i = 1, 1000 do\n"
                    "  assert(not pcall(test_trackedText, 65536))\n"
                    "  local ok, err = pcall(test_longText, 65536)\n"
                    "  assert(not ok and err == 'not enough memory', err)\n"
                    "end"))
        << mLastError;
    EXPECT_EQ(Tracked::alive, 0);
    // 2,000 lost copies would hold 128 MiB.
    EXPECT_LT(test::heapInUse(), heap + 8 * kMiB);
    // A binding's warning builds its traceback under a call of its own: refused there, the report
    // and the log go on.
    test::LogCapture lines;
    ASSERT_TRUE(run("for i = 1, 200 do pcall(test_longText, {}) end")) << mLastError;
    EXPECT_TRUE(lines.contains("function must return a int")) << lines.text();
    ledger::_setShare(ledger::Kept::luaHeap, 0);
    ASSERT_TRUE(run("assert(#test_longText(100) == 100)")) << mLastError;
}

// The collection after a refusal runs inside the call's entry, on the quick path too: a finaliser
// that spins there is ended with the call's one line, one that keeps blocks past the share is
// refused them, and calls refused again and again say so in the heap's one line a second.
TEST_F(LuaHeapTest, TheCollectionAfterARefusalIsTheCallsOwn) {
    createState();
    ASSERT_TRUE(
        run("function fill() local t = {} for i = 1, 1000 do t[i] = string.rep('x', 2^20) .. i end end\n"
            "function nothing() end"));
    luaKiv::callLuaProc(nullptr, "fill"); // the names kept: the next calls take the quick path
    luaKiv::callLuaProc(nullptr, "nothing");
    ASSERT_TRUE(run("collectgarbage() collectgarbage()"));
    leaveRoom(16 * kMiB);
    {
        SCOPED_TRACE("a finaliser keeping blocks");
        ASSERT_TRUE(run("Kept = {}\n"
                        "local p = newproxy(true)\n"
                        "getmetatable(p).__gc = function() for i = 1, 24 do Kept[i] = string.rep('k', 2^20) "
                        ".. i end end"));
        const uint64_t full = luaKiv::getFullFrameCalls();
        callClock::beginTurn();
        luaKiv::callLuaProc(nullptr, "fill");
        EXPECT_EQ(luaKiv::getFullFrameCalls(), full);
        EXPECT_LE(charged(), ledger::shareOf(ledger::Kept::luaHeap));
        EXPECT_NE(eval("#Kept"), "24");
    }
    {
        SCOPED_TRACE("a finaliser that spins");
        ASSERT_TRUE(run(
            "Kept = nil local p = newproxy(true) getmetatable(p).__gc = function() while true do end end"));
        const uint64_t full = luaKiv::getFullFrameCalls();
        const uint64_t ended = callClock::getEndedCalls();
        test::LogCapture log;
        callClock::beginTurn();
        luaKiv::callLuaProc(nullptr, "fill");
        EXPECT_EQ(luaKiv::getFullFrameCalls(), full);
        EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
        EXPECT_EQ(log.countOf(callClock::endedMessage()), 1u) << log.text();
        EXPECT_TRUE(run("x = 1"));
    }
    {
        SCOPED_TRACE("refused again and again");
        test::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 40; ++i) {
            callClock::beginTurn();
            luaKiv::callLuaProc(nullptr, "fill");
        }
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LE(log.countOf("memory: the Lua heap's share is spent"), size_t(seconds.count()) + 1)
            << log.text();
        EXPECT_EQ(log.countOf("not enough memory"), 0u) << log.text();
    }
}

// A canary finaliser, made again each time it runs, in a state whose collector runs a whole cycle
// at every allocation: the host's own uses of the state (lookups, pushes of texts, results read,
// a script's load) each run it, and it never runs outside a host entry and a catch point.
int gCanaryRuns = 0;
int gCanaryOutside = 0;
void makeCanary(lua_State* L) {
    lua_newuserdata(L, 1);
    luaL_getmetatable(L, "test.canary");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}
int canary(lua_State* L) {
    ++gCanaryRuns;
    const void* catchPoint = reinterpret_cast<const luaKiv::lua515::State*>(L)->errorJmp;
    if (callClock::detail::gEntryDepth == 0 || !catchPoint) ++gCanaryOutside;
    makeCanary(L);
    return 0;
}

TEST_F(LuaHeapTest, NoFinaliserRunsOutsideAnEntryAndACatchPoint) {
    writeData("scripts/loaded.lua", "Loaded = (Loaded or 0) + 1 local t = {} for i = 1, 20 do t[i] = {} end");
    createState();
    lua_State* L = luaKiv::getLuaState();
    ASSERT_TRUE(run("T = setmetatable({}, {__index = function(t, k) return nil end})\n"
                    "function T.f(text) T.last = text .. '!' end\n"
                    "function T.name() return 'name ' .. tostring(12.5) end\n"
                    "function T.number() return 12.5 end\n"
                    "Obj = {} function Obj:m(text) self.last = text end"));
    lua_getglobal(L, "Obj");
    const luaKiv::LuaRef object = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
    lua_pop(L, 1);
    luaL_newmetatable(L, "test.canary");
    lua_pushcfunction(L, canary);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    gCanaryRuns = gCanaryOutside = 0;
    makeCanary(L);
    lua_gc(L, LUA_GCSETPAUSE, 0); // every allocation's check runs a whole cycle
    for (int round = 0; round < 20; ++round) {
        EXPECT_TRUE(luaKiv::isFunctionExists("T", "f"));
        EXPECT_FALSE(luaKiv::isFunctionExists("T", "missing"));
        EXPECT_FALSE(luaKiv::isFunctionExists(nullptr, "missing global"));
        luaKiv::callLuaProc("T", "f", "a text made at the push");
        EXPECT_EQ(luaKiv::callLuaFunc<std::string>("T", "name"), "name 12.5");
        EXPECT_EQ(luaKiv::callLuaFunc<std::string>("T", "number"), "12.5");
        luaKiv::callLuaObjProc(object, "m", "another text");
        EXPECT_TRUE(luaKiv::loadScript("scripts/loaded.lua", file::stData));
    }
    lua_gc(L, LUA_GCSETPAUSE, luaKiv::heap::kPause);
    EXPECT_GT(gCanaryRuns, 100);
    EXPECT_EQ(gCanaryOutside, 0) << gCanaryRuns << " runs";
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(eval("Loaded"), "20");
}

} // namespace
} // namespace lua_heap_test
