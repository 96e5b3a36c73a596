// A seeded random script fuzzer over a live script host. Each step calls random global functions
// and methods with random arguments, mixes in destroying calls, star-base requests, frames and the
// test's own entries (native code that calls scripts with no script call on the stack), and answers
// every script callback (event handler, map-object scripts, global hooks, functions handed as
// arguments) with more such calls. It keeps its own call stack, so a callback can end the object
// whose method is running or ask for another star base. A fatal assertion fails the run; a crash
// or a sanitizer report stops the process with the last calls; a hang is caught by a bound on the
// work of one step and a wall bound on progress.
//
// Each run reseeds the engine's random streams from its seed, so one seed is one run wherever it
// runs. KIV_SCRIPT_FUZZ_TRACE=1 prints every call before it is made.
#pragma once

#include "tests/sources/script/script_api_manifest.h"

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test {

// Orders in which a script may hand a structure its keys, layers or positions: values 0 to
// count - 1, each once. Alternating takes them from both ends in turn (0, count - 1, 1, ...);
// Random is the shuffle the seed gives.
enum class ValueOrder { Ascending, Descending, Alternating, Random };
inline constexpr ValueOrder kValueOrders[] = {ValueOrder::Ascending, ValueOrder::Descending,
                                              ValueOrder::Alternating, ValueOrder::Random};
std::vector<int> orderedValues(ValueOrder order, int count, uint32_t seed);
const char* valueOrderName(ValueOrder order);

class FuzzWatchdog;

class ScriptFuzzer {
public:
    // What the fuzzer asks of its test.
    struct Hooks {
        // Keeps what an owning constructor returned, to free it as its script would.
        std::function<void(lua_State* L, const std::string& call, int first, int last)> keepOwned;
        std::function<void()> frame;     // one frame of the game
        std::function<void()> afterStep; // after every step (the test's log is cleared there)
        // Native entries that call scripts, each run at a step's start with no script call on the
        // stack, by name (for the trace).
        std::vector<std::pair<std::string, std::function<void()>>> entries;
    };
    // Answers of callbacks that the code under test must survive; each can be switched off.
    struct Answers {
        bool endWhatRuns = true;     // end the object whose method the current operation runs
        bool requestStarBase = true; // ask for another star base from inside a callback
        // Clear a queue of game sprites from inside a callback (the sprite whose listener runs
        // among them), or move a template's next sprites to another queue.
        bool clearSpriteQueue = true;
        // In a payment's handler ("onCrystalsChange", "onChangeResourcesCount"), run again the
        // method the current operation runs, on the same object with the same arguments.
        bool runAgainWhilePaying = true;
        // Release from inside a callback (a base request or gameShutdown), then call every method
        // that returns an object on objects held from before, and use what they return after the
        // safe point.
        bool askAfterRelease = true;
    };

    ScriptFuzzer(Hooks hooks, Answers answers);
    ~ScriptFuzzer();
    ScriptFuzzer(const ScriptFuzzer&) = delete;
    ScriptFuzzer& operator=(const ScriptFuzzer&) = delete;

    // The global fuzzCallback and the metatable fuzzAnswer, whose every field is fuzzCallback.
    void installCallback(lua_State* L);
    // Every hook the program looks up by name ("on...", "lua...", "Lua...", "GameLogicInit") and
    // the scripts did not define answers with calls; unhookGlobals takes that away again.
    static bool hookGlobals(lua_State* L);
    static void unhookGlobals(lua_State* L);

    // The functions and methods to call and the objects of the registry table `objects` (plus
    // those of the named globals, tables of objects included) as the start of the pool, grown by
    // what every getter hands out.
    void index(lua_State* L, int objects, const std::vector<std::string>& globals);

    // Runs a seed of `steps` steps; the faults it found (fatal assertions), empty when none.
    std::string run(uint32_t seed, int steps);
    // Runs body as one step of a run, under the run's bounds.
    void watch(const std::function<void()>& body);

    // The classes whose methods a call reached on a live object of theirs.
    const std::set<std::string>& reached() const { return mReached; }
    int calls() const { return mCalls; }
    long callbacks() const { return mCallbacks; }
    // A digest of every call, entry and frame of the last run, in their order: two runs with the
    // same digest made the same calls with the same arguments.
    uint64_t digest() const { return mDigest; }
    const LiveScriptApi& live() const { return mLive; }

    // While true (outside a run), callbacks answer nothing and draw nothing.
    bool idle() const { return mWatchdog == nullptr; }
    // Calls a global function by name, traced as the fuzzer's own call; false when it raised.
    bool callGlobal(lua_State* L, const std::string& name, const std::string& argument);
    uint32_t random(uint32_t count) { return count ? uint32_t(mRandom() % count) : 0; }
    bool chance(int percent) { return random(100) < uint32_t(percent); }
    void trace(const std::string& line);

    static uint32_t envNumber(const char* name, uint32_t fallback);

    // Processor seconds on the thread clock one call may take (what it called back into the
    // fuzzer not counted), unless an allowance names it; checked when KIV_SCRIPT_FUZZ_TIME_CHECK
    // is set (fuzz/run-script-fuzzer.sh sets it).
    static constexpr double kCallSeconds = 1.0;
    static const std::map<std::string, double>& timeAllowances();
    // Runs body, one call, entry or frame named `what`, under the time check.
    void timed(const std::string& what, const std::function<void()>& body);
    // Runs body, the harness's own work inside a timed one (the fuzzer's answers, a wait), which counts for
    // none of them (calls it makes are timed each on their own).
    void untimed(const std::function<void()>& body);

private:
    struct Running {
        std::string className;
        int self; // registry reference of the object the method runs on
        std::string method;
        int arguments = LUA_NOREF; // registry reference of a table of the other arguments
        int count = 0;             // of those arguments
        // The current base's crystals and first three resources when the method began (-1: no
        // base): what the method took or stored so far, for a run again with room for one more.
        int held[4] = {-1, -1, -1, -1};
    };

    void gather(lua_State* L);
    void addToPool(lua_State* L, int index, bool fixtures = false);
    std::string classOf(lua_State* L, int index);
    bool pushPoolObject(lua_State* L, const std::string& className, std::string* description);
    std::string pushArgument(lua_State* L);
    std::string pushArguments(lua_State* L, int* count);
    // keep: what the call returns also goes to mAsked, to be used after the safe point.
    void invoke(lua_State* L, const std::string& call, int count, const std::string& description,
                bool keep = false);
    bool mayEnd(const std::string& name) const;
    void callFunction(lua_State* L, const std::string& name);
    void callMethod(lua_State* L, const std::string& className, const std::string& method);
    void endWhatRuns(lua_State* L);
    void requestStarBase(lua_State* L);
    void clearSpriteQueue(lua_State* L);
    void runAgain(lua_State* L);
    std::string pushKind(lua_State* L, const std::string& kind);
    void askAfterRelease(lua_State* L);
    void useAsked(lua_State* L);
    void leaveRoomForOneMore(const Running& running); // resources or room for one more action
    std::string pickClass();
    void operate(bool nested);
    static int onCallback(lua_State* L);
    void release(lua_State* L, const Running& running);

    // Large values (script_fuzz_large_values.cpp): texts of 10^5 code points full of tags and
    // markup, counts and sizes of 10^5, a composite effect as wide as it may be, an element with
    // as many children as it may hold. Pushes one and describes it.
    std::string pushLargeValue(lua_State* L);

    Hooks mHooks;
    Answers mAnswers;
    std::mt19937 mRandom;
    FuzzWatchdog* mWatchdog = nullptr;
    LiveScriptApi mLive;
    int mPool = LUA_NOREF;
    std::vector<std::string> mPoolClass; // the class of each pool slot
    std::map<std::string, std::vector<int>> mSlotsOf;
    std::vector<double> mUids; // of the pool's objects at the start
    std::map<const void*, std::string> mClassOf;
    std::vector<std::string> mClassNames;
    std::vector<std::string> mFunctions;
    std::map<std::string, std::vector<std::string>> mMethods;
    std::map<std::string, std::vector<std::string>> mEnding;
    // By class, the instance methods that return an object (the manifest's rows), with the kinds
    // of their arguments.
    std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> mObjectGetters;
    int mAsked = LUA_NOREF; // what askAfterRelease's calls returned, used at the next step's start
    int mAskedCount = 0;
    std::set<std::string> mReached;
    std::vector<Running> mRunning; // the methods the fuzzer's operations are running, innermost last
    int mSteps = 0;
    int mStep = 0;
    int mStepCalls = 0;
    long mStepCallbacks = 0;
    int mDepth = 0;
    int mCalls = 0;
    long mCallbacks = 0; // script callbacks answered
    static constexpr uint64_t kDigestStart = 0xcbf29ce484222325ull;
    uint64_t mDigest = kDigestStart;

    // The time check: whether it is on, the seconds the calls within the running ones took, and
    // the calls that took too long.
    uint32_t mSeed = 0;
    bool mTimeCheck = false;
    std::vector<double> mNestedSeconds;
    std::string mSlowCalls;
    std::pair<std::string, double> mSlowest; // the call that took the most, and its seconds
    int mManyChildren = LUA_NOREF;           // the element of many children, made once a run
    int mLongList = LUA_NOREF;               // the table of 10^5 numbers
};

} // namespace test
