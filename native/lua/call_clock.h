// The time bound of one outermost script call. The host's count hook, set on the main thread
// before any script runs (a new coroutine copies it from the thread that makes it), looks at the
// main thread's processor time every kHookInstructions instructions; a call past kBoundNanoseconds
// is ended: from then on the hook raises the message kept in the registry at every instruction of
// any thread it fires in, and the catches a script has (pcall, xpcall, coroutine.resume, load with
// a reader) raise it again as they return, so nothing but the host's own protected call sees the
// call end. Where no hook can fire (a finaliser, a hook handler or a thread whose hook was
// cleared), a watchdog thread that sees the call still running past the bound signals the main
// thread, which puts the hook back on the threads it knows to run (the main thread, the
// coroutines resumed through coroutine.resume or a coroutine.wrap function, which resumes through
// it) and lets it fire there. Where no hook fires, in C, the host's C functions (its copies of
// Lua's, host_functions.h, and the bindings) spend steps on one account (countSteps), which reads
// the clock every kLookSteps of them. What Lua's own C functions do between two instructions is
// not bounded here (table.concat, a whole collection cycle): the Lua heap's share holds those.
// A turn's outermost calls share a bound of their own (beginTurn): their times, each from its
// first look to its last, are summed without a clock read of their own, and a call that begins
// once the turn is spent is refused before it runs. Main thread only, except the watchdog.
#pragma once

#include <atomic>
#include <cstdint>

struct lua_State;

namespace callClock {

// The processor time one outermost call may take: the sample's longest call, played round after
// round, takes 3.2 ms in the optimised build and 9.9 ms under the sanitizers.
constexpr int64_t kBoundNanoseconds = 2'000'000'000;
// Instructions between two of the hook's looks at the clock (some 30 microseconds of a plain loop).
constexpr int kHookInstructions = 10000;
// The processor time one turn's outermost calls may take together, their collections and
// finalisers included. A turn is a frame with the events delivered since the frame before it (the
// loop's idle wait also ends one); the program's start, a state's making with its page's load and a
// state's close are turns of their own. The sample's dearest turn, its soak's rounds, takes 5.6 to
// 7.5 ms in the optimised build and 19.6 ms under the sanitizers: the call's bound is the figure
// here too, so no call the call's bound lets run is ended by a turn of its own. A turn ends at most
// one look past its bound; the dearest gap between two looks is a whole collection cycle of a full
// share (some 1.2 s for 250 MiB of small strings in Lua 5.1.5, 0.11 s for small tables).
constexpr int64_t kTurnBoundNanoseconds = 2'000'000'000;
// Steps of C work between two looks at the clock from the step account (countSteps).
constexpr int64_t kLookSteps = 1 << 15;
// The longest a host C function works between two looks at the clock, measured on the dearest
// unit of each loop (the step account's test, strings of 8 MB): at most 8 ms optimised, 17 ms
// under the sanitizers. A call ends at most this long past its bound. What no loop of the host's
// splits is Lua's own copy of one string (a result built, a concatenation), some 1 to 2 ms a MB.
constexpr int64_t kWorstLookNanoseconds = 25'000'000;
// The watchdog steps in once a call has run this long past the bound without ending.
constexpr int64_t kWatchdogGraceNanoseconds = 250'000'000;

// Sets the hook on L (the state's main thread), keeps the message, wraps pcall, xpcall,
// coroutine.resume, load and debug.sethook where they exist, and starts the watchdog. Called by
// create before any script runs, before the host's copies of Lua's functions are set.
void install(lua_State* L);
// Stops the watchdog and forgets the state: destroy, after lua_close.
void uninstall();

namespace detail {
extern int gEntryDepth;                    // the host's entries on the stack
extern int64_t gStepsToLook;               // steps left before the account looks at the clock
extern std::atomic<uint64_t> gCallSerial;  // moves on as each outermost call begins and ends
extern std::atomic<uint64_t> gSpentSerial; // the serial of the call whose bound is spent
void lookFromSteps(lua_State* L);          // the account's look: past the bound, raises
// The turn's bound is spent (a look or the watchdog's signal sets it), and the host's count hook
// with the thread's hook fields where Lua 5.1.5 lays them out (null when the layout is not
// known): read inline on the quick path.
inline std::atomic<bool> gTurnSpent{false};
inline const void* gHostHook = nullptr; // the count hook's address, compared only
bool refuse();                          // the refusal's count and its turn's line
void beginCall(bool closes);            // the outermost entry begins
void endCall();                         // the outermost entry ends
} // namespace detail

// An entry of the host into the state: each protected call it makes, and the close (`closes`:
// it reports an ended finaliser itself, as nothing else does). The outermost one is a call the
// bound holds. The close is one call: once its bound is spent no finaliser runs script code any
// more (the metatables a script reaches lose their script finalisers: the class tables get the
// host's back, newproxy's lose theirs), and the host's own C finalisers still run.
class Entry {
public:
    explicit Entry(bool closes = false) {
        if (detail::gEntryDepth++ == 0) detail::beginCall(closes);
    }
    ~Entry() {
        if (--detail::gEntryDepth == 0) detail::endCall();
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
};

// Whether the running outermost call's bound is spent: a flag the watchdog or a look sets once
// the bound has passed, cleared as a new outermost call begins. Reads no clock.
inline bool isSpent() {
    return detail::gSpentSerial.load(std::memory_order_relaxed) ==
           detail::gCallSerial.load(std::memory_order_relaxed);
}
// The state-wide account of C steps: every host C function spends one as it starts, and each of
// its loops spends for its work before it does it (a set walk its length, a class test one, a
// string compared or copied its length, a callback one besides what it spends itself). Once the
// account has crossed kLookSteps since its last look it reads the clock as the hook's look does, and
// a spent call raises at the next step; within a call and past its bound, raises the ended
// message in L. Outside an outermost call it only counts.
inline void countSteps(lua_State* L, int64_t steps) {
    if ((detail::gStepsToLook -= steps) <= 0 || isSpent()) detail::lookFromSteps(L);
}
// What a callback's work is worth when the account cannot know it: a C function that is not the
// host's spends nothing itself, so the account looks at least every kLookSteps / kCCallbackSteps
// of them.
constexpr int64_t kCCallbackSteps = kLookSteps / 32;
// Spends for a callback about to be called, the function at index: one step, and
// kCCallbackSteps more for a C function.
void countCallback(lua_State* L, int index);
// Raises the ended call's message in L, with the hook set to fire at every instruction there.
[[noreturn]] void raiseEnded(lua_State* L);

// The turn before ends and a new one begins: its account is empty and the collector's pause and
// step go back to the host's (a script's collectgarbage setting holds within its turn). Between
// host entries only.
void beginTurn();
// Before an outermost call: true when the turn's time is spent, and the call is then refused
// before it runs (the first refusal of a turn says one line).
inline bool refusesCall() {
    return detail::gEntryDepth == 0 && detail::gTurnSpent.load(std::memory_order_relaxed) && detail::refuse();
}
// The message a refused call fails with, pushed from the registry (allocates nothing).
void pushRefusal(lua_State* L);
// The script time charged to the turn so far, in nanoseconds, and whether it is spent.
int64_t getTurnNanoseconds();
bool isTurnSpent();
// The most script time any turn ended since the last take charged, and a new count from now.
int64_t takeDearestTurnNanoseconds();
// Outermost calls refused in a spent turn since the program started.
uint64_t getRefusedCalls();
// Keeps the host's finalisers of the registry's metatables (each class's table), which a close
// whose bound is spent puts back before it ends: called once the bindings are registered.
void keepHostFinalisers(lua_State* L);

// True when the thread's hook is the host's count hook alone.
bool isHostHook(lua_State* L);
// Replaces table[name], a C function that sets a thread's hook (debug.sethook, or a test's), with
// one that puts the host's count hook back on a thread it left without any hook.
void keepHookAfter(lua_State* L, const char* table, const char* name);

// Outermost calls ended at their bound, or their turn's, since the program started.
uint64_t getEndedCalls();
// The message a call ended at its own bound raises, and one ended at its turn's.
const char* endedMessage();
const char* turnEndedMessage();

// Tests: the clock the bound is read on, in nanoseconds (any thread may read it); nullptr, the
// main thread's processor time.
void setClock(int64_t (*clock)());

} // namespace callClock
