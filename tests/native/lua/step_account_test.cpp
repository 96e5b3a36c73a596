// The account of C steps: the host's copies of Lua's functions give Lua 5.1.5's results and
// messages (Debian's liblua5.1 is the reference), C functions called by C functions end at the
// call's bound, the clock is read once a kLookSteps of steps and not once a call, and no unit of
// a loop's work between two looks takes longer than the stated worst look.
#include "native/lua/call_clock.h"
#include "native/lua/host_functions.h"
#include "native/lua/script_libraries.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/native/lua/lua_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <pthread.h>
#include <string>

namespace step_account_test {
namespace {

void openHost(lua_State* L) {
    luaKiv::scriptLibraries::open(L);
    luaKiv::hostFunctions::install(L);
}

// Lua's own libraries, or the script's libraries with the host's copies over them.
class State : public test::RowState {
public:
    explicit State(bool host) : RowState(host ? openHost : luaL_openlibs) {}
};

// table.foreach, table.foreachi, string.rep, load with its reader and loadstring, against Lua's.
TEST(StepAccountCopies, GiveLuasResultsAndMessages) {
    State lua(false), host(true);
    const char* rows[] = {
        // table.foreachi: in order, up to #t, stopping at the first value that is not nil.
        "(function() local r = {} table.foreachi({10, 20, 30}, function(i, v) r[#r + 1] = i .. '=' .. v end) "
        "return table.concat(r, ' ') end)()",
        "table.foreachi({1, 2, 3}, function(i, v) if v == 2 then return 'stop', 'more' end end)",
        "table.foreachi({1, 2, 3}, function(i, v) if v == 3 then return false end end)",
        "table.foreachi({}, error)",
        "(function() local n = 0 table.foreachi({1, nil, 3}, function() n = n + 1 end) return n end)()",
        "table.foreachi({'a'}, rawequal)",
        "table.foreachi({'a', 'b'}, string.rep)",
        "table.foreachi(setmetatable({}, {__index = function() return 1 end}), print)",
        "table.foreachi({1}, function() error('boom') end)",
        "table.foreachi({1}, function() error({}) end)",
        "table.foreachi()",
        "table.foreachi(nil, print)",
        "table.foreachi({})",
        "table.foreachi({}, 1)",
        "table.foreachi('abc', print)",
        // table.foreach: every pair, stopping at the first value that is not nil.
        "(function() local n = 0 table.foreach({a = 1, b = 2, 3}, function(k, v) n = n + v end) return n "
        "end)()",
        "table.foreach({a = 1}, function(k, v) return k, v end)",
        "table.foreach({x = 'y'}, rawequal)",
        "table.foreach({}, error)",
        "table.foreach({1}, function(k) error('boom ' .. k) end)",
        "table.foreach()",
        "table.foreach(1, print)",
        "table.foreach({}, nil)",
        "table.foreach({}, {})",
        // string.rep: n read as Lua reads an int.
        "string.rep('ab', 3)",
        "('x'):rep(0)",
        "('x'):rep(-5)",
        "string.rep('', 2^31 - 1)",
        "string.rep('', -1)",
        "string.rep('a', 2.9)",
        "string.rep('a', '3')",
        "string.rep('a', 2^32 + 2)",
        "string.rep(12, 2)",
        "#string.rep('abc', 5000)",
        "string.rep(string.rep('xy', 3000), 3) == string.rep('xy', 9000)",
        "string.rep('a\\0b', 2)",
        "string.rep()",
        "string.rep('a')",
        "string.rep('a', 'x')",
        "string.rep({}, 1)",
        "string.rep('a', nil)",
        // load with a reader: pieces of any size, an empty piece ending the chunk, and its errors.
        "load(pieces('return ', '1 +', ' 2'))()",
        "load(pieces('return 1', '', ' + 2'))()",
        "load(pieces('return ' .. string.rep('1 + ', 3000) .. '1'))()",
        "load(pieces(string.rep('\\n', 5000) .. 'x = = 1'))",
        "load(pieces(string.rep('-', 9000) .. '\\nreturn 1'))",
        "load(pieces('return \"' .. string.rep('a', 10000), '\"'))()",
        "load(pieces('return 1 +', ' + 2'), '=name')",
        "load(pieces('return ', 42))()",
        "load(pieces('return ', {}))",
        "load(function() error('reader') end)",
        "load(pieces())",
        "load(1)",
        "load()",
        // loadstring: a long text reads as one.
        "loadstring('return ' .. string.rep('2 * ', 4000) .. '1')() > 0",
        "loadstring(string.rep('\\n', 5000) .. 'x = = 1')",
        "loadstring('x = = 1', 'chunk')",
        "loadstring('return \"' .. string.rep('\\\\n', 6000) .. '\"')():len()",
        "loadstring('')",
        "loadstring()",
    };
    for (const char* row : rows) {
        const std::string expected = lua.run(row);
        EXPECT_EQ(host.run(row), expected) << row;
    }
}

// The host's tables hold the copies, not Lua's own: a check that the rows above did not compare
// Lua's function with itself.
TEST(StepAccountCopies, TheHostStateHoldsTheCopies) {
    State lua(false), host(true);
    for (const char* f : {"table.foreach", "table.foreachi", "string.rep", "load", "loadstring"}) {
        const std::string expression = std::string("tostring(") + f + ")";
        EXPECT_NE(host.run(expression), lua.run(expression)) << f;
    }
}

std::atomic<int64_t> gNow{0};
std::atomic<int64_t> gStep{0};
std::atomic<int> gReads{0};
pthread_t gMainThread;

int64_t steppingClock() {
    if (pthread_equal(pthread_self(), gMainThread)) gReads.fetch_add(1);
    return gNow.fetch_add(gStep.load());
}

class StepAccount : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        gMainThread = pthread_self();
        gNow = 0;
        gStep = 0;
        callClock::setClock(&steppingClock);
        createState();
    }
    void TearDown() override {
        LuaFixture::TearDown();
        callClock::setClock(nullptr);
    }
};

// C functions that call C functions, where no hook fires between them, and loops of the host's
// copies: each is ended at the bound by the account's looks. Each look moves the clock on by a
// tenth of the bound, so a case ends within a few dozen looks of kLookSteps steps.
TEST_F(StepAccount, CFunctionsCallingCFunctionsEndAtTheBound) {
    // A subject and pattern whose find takes some nine million steps and finds nothing.
    ASSERT_TRUE(run("Big = string.rep('a', 3000) Slow = 'a-b'\n"
                    "Chain = string.rep(Big .. ' ' .. Slow .. '\\n', 200)\n"
                    "Keys = {} for i = 1, 200 do Keys[Big .. i] = Slow end\n"
                    "Values = {} for i = 1, 200 do Values[i] = Big .. i .. '-b' end\n"
                    "Many = {} for i = 1, 2e6 do Many[i] = 'x' end"));
    gStep = callClock::kBoundNanoseconds / 10;
    const struct {
        const char* what;
        const char* code;
    } cases[] = {
        {"a set walked at each position", "('x'):rep(40000):find('[' .. ('b'):rep(1e6) .. ']')"},
        {"a set of class tests", "('x'):rep(40000):find('[' .. ('%d'):rep(1e5) .. ']')"},
        {"gsub with string.find as its replacement", "Chain:gsub('(%a+) ([^\\n]+)\\n', string.find)"},
        {"table.foreach with string.find", "table.foreach(Keys, string.find)"},
        {"table.sort with string.find", "table.sort(Values, string.find)"},
        {"a gmatch iterator as gsub's replacement", "('x'):rep(200):gsub('x', Big:gmatch(Slow))"},
        {"a gmatch iterator as a table's __index",
         "('x'):rep(200):gsub('x', setmetatable({}, {__index = Big:gmatch(Slow)}))"},
        {"a gmatch iterator as load's reader", "load(Big:gmatch(Slow))"},
        {"table.foreachi with a cheap C callback", "table.foreachi(Many, string.find)"},
        {"string.rep of a long string", "string.rep(('x'):rep(1e6), 2e8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t ended = callClock::getEndedCalls();
        EXPECT_FALSE(run(c.code));
        EXPECT_NE(mLastError.find(callClock::endedMessage()), std::string::npos) << mLastError;
        EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
        EXPECT_TRUE(run("Done = 1 + 1"));
        EXPECT_EQ(eval("Done"), "2") << "the next call runs";
    }
}

// The account reads the clock once every kLookSteps steps, not once a call: a string of 2^25
// bytes built a chunk at a time reads it 2^25 / kLookSteps times; a million callbacks of a C
// function, each worth kCCallbackSteps and the few steps of its own, about once every 32 of them.
// The empty string repeated is empty at once, as Lua's result.
TEST_F(StepAccount, TheClockIsReadOnceAKLookStepsNotOnceACall) {
    ASSERT_TRUE(run("T = {} for i = 1, 1e6 do T[i] = 'x' end"));
    gReads = 0;
    ASSERT_TRUE(run("assert(#string.rep('x', 2^25) == 2^25)")) << mLastError;
    const int looks = (1 << 25) / int(callClock::kLookSteps);
    EXPECT_GE(gReads.load(), looks - 1);
    EXPECT_LE(gReads.load(), looks + 4);
    gReads = 0;
    ASSERT_TRUE(run("assert(table.foreachi(T, string.find) == nil)")) << mLastError;
    const int callbacks = 1'000'000 / int(callClock::kLookSteps / callClock::kCCallbackSteps);
    EXPECT_GE(gReads.load(), callbacks);
    EXPECT_LE(gReads.load(), callbacks * 11 / 10 + 4);
    gReads = 0;
    ASSERT_TRUE(run("Empty = string.rep('', 2^31 - 1)")) << mLastError;
    EXPECT_EQ(eval("#Empty"), "0");
    EXPECT_LE(gReads.load(), 4);
}

// The longest gap between two of the main thread's clock reads while a case runs, on its
// processor time.
std::atomic<bool> gRecording{false};
int64_t gLast = 0;
int64_t gLongestGap = 0;

int64_t threadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t gapClock() {
    const int64_t now = threadNanoseconds();
    if (!pthread_equal(pthread_self(), gMainThread)) return 0; // the watchdog never steps in
    if (gRecording.load()) {
        gLongestGap = std::max(gLongestGap, now - gLast);
        gLast = now;
    }
    return now;
}

// The dearest unit of each loop: its longest piece of work between two looks, at the largest
// sizes a test can make quickly, stays within the stated worst look (kWorstLookNanoseconds).
TEST_F(StepAccount, TheDearestUnitOfEachLoopIsWithinTheWorstLook) {
    ASSERT_TRUE(
        run("S = string.rep('a', 8e6)\n"
            "function pieces(...) local l, i = {...}, 0 return function() i = i + 1 return l[i] end end"));
    const struct {
        const char* loop;
        const char* setup; // made before the clock is watched
        const char* code;
    } cases[] = {
        {"a set's end found (classEnd)", "P = '[' .. S:gsub('a', 'b') .. ']'", "('x'):rep(4):find(P)"},
        {"a set walked (matchSet)", "P = '[' .. S:gsub('a', 'b') .. ']y'", "('x'):rep(4):find(P)"},
        {"a set's class tests", "P = '[' .. string.rep('%d', 4e6) .. ']'", "('x'):rep(4):find(P)"},
        {"a repetition's scan", "", "S:find('^a*b')"},
        {"a set's repetition", "", "S:find('^[%a]*b')"},
        {"a balance's scan", "P = string.rep('(', 8e6)", "P:find('^%b()')"},
        {"a back-reference's compare", "P = S .. S", "P:match('^(.*)%1$')"},
        {"a plain find of a long text", "Q = S:sub(1, 4e6) .. 'b' P = string.rep('c', 4e6) .. Q",
         "assert(P:find(Q, 1, true) == 4e6 + 1)"},
        {"a plain find of a window's text met often", "P = S:sub(1, 1e6) .. 'b' Q = S:sub(1, 6e4) .. 'b'",
         "P:find(Q, 1, true)"},
        {"gsub's replacement", "P = string.rep('%0', 4e6)", "('a'):gsub('a', P)"},
        {"gsub's copy of the rest", "", "S:gsub('^a', '')"},
        {"table.sort of strings compared in C",
         "P = {} for i = 1, 20 do P[i] = S:sub(1, 1e6) .. string.char(64 + (i * 7) % 20) end",
         "table.sort(P)"},
        {"table.foreach and foreachi", "P = {} for i = 1, 1e5 do P[i] = 'x' end",
         "table.foreach(P, math.randomseed) table.foreachi(P, math.randomseed)"},
        {"string.rep of a long string", "P = S:sub(1, 2e6)", "string.rep(P, 4)"},
        {"load of a long piece", "P = string.rep('a = 1 ', 1e6)", "load(pieces(P))"},
        {"loadstring of a long text", "P = string.rep('a = 1 ', 1e6)", "loadstring(P)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        ASSERT_TRUE(run(c.setup)) << mLastError;
        callClock::setClock(&gapClock);
        gLongestGap = 0;
        gLast = threadNanoseconds();
        gRecording = true;
        const bool ran = run(std::string("local r = ") + c.code);
        gRecording = false;
        callClock::setClock(&steppingClock);
        EXPECT_TRUE(ran) << mLastError;
        EXPECT_LE(gLongestGap, callClock::kWorstLookNanoseconds);
        printf("%-40s longest gap between two looks: %.3f ms\n", c.loop, double(gLongestGap) / 1e6);
        ASSERT_TRUE(run("P = nil Q = nil collectgarbage()"));
    }
}

} // namespace
} // namespace step_account_test
