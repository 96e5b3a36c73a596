#include "native/lua/call_clock.h"

#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/lua/lua515_layout.h"
#include "native/lua/lua_aux.h"
#include "native/lua/lua_heap.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace callClock {

namespace detail {
int gEntryDepth = 0;
int64_t gStepsToLook = kLookSteps;
// The call now: its serial, moved on as each outermost call begins and ends, and the serial of
// the call whose bound is spent (its signal or the watchdog sets it). A mark of an earlier serial
// reads as not spent.
std::atomic<uint64_t> gCallSerial{0};
std::atomic<uint64_t> gSpentSerial{UINT64_MAX}; // no call
} // namespace detail

namespace {

namespace lua515 = luaKiv::lua515;

constexpr const char* kMessage = "the script call ran past its time bound and is ended";
constexpr const char* kTurnMessage = "the script turn ran past its time bound and its call is ended";
constexpr const char* kRefusal = "the turn's script time is spent: the call is refused";
// The watchdog's signal: a real-time one nothing else in the program takes.
const int kSignal = SIGRTMIN + 4;
// How often the watchdog looks while a call runs, and how often once it has stepped in.
constexpr auto kWatchPeriod = std::chrono::milliseconds(100);
constexpr auto kInterveningPeriod = std::chrono::milliseconds(1);

seams::Slot<int64_t (*)()> gClock({"callClock::setClock", seams::kNone, seams::kStart,
                                   "a test clock: the default is the main thread's processor time"});

std::atomic<lua_State*> gMain{nullptr}; // the state's main thread, until its close frees it
int gMessageRef = LUA_NOREF;
int gTurnMessageRef = LUA_NOREF;
int gRefusalRef = LUA_NOREF;
int gProxyMetatablesRef = LUA_NOREF; // newproxy's own table of the metatables it made
int gHostFinalisersRef = LUA_NOREF;  // each registry metatable's host __gc, by metatable
int gFinaliserKeyRef = LUA_NOREF;    // the string "__gc"
bool gAllowHookKnown = false;        // the layout's allowhook reads as Lua keeps it
clockid_t gMainClock = CLOCK_THREAD_CPUTIME_ID;
pthread_t gMainThread;
uint64_t gEnded = 0;

using detail::gCallSerial;
using detail::gSpentSerial;
constexpr uint64_t kNoneSpent = UINT64_MAX; // the spent mark of no call
// Whether an outermost call runs; the watchdog reads it.
std::atomic<bool> gCallOpen{false};
std::atomic<uint64_t> gSignalSerial{0}; // the call the watchdog's signal is for
bool gEndCounted = false;
bool gEndedByTurn = false;     // the spent bound is the turn's, not the call's own
bool gClosing = false;         // the outermost entry is the state's close, which reports itself
bool gFinalisersTaken = false; // the close's bound is spent: the script finalisers are gone
uint64_t gSeenSerial = 0;      // the call the hook last read the clock in
int64_t gStart = 0;            // when a look first read the clock in it
int64_t gLastLook = 0;         // when a look last read it there

// The turn: what its calls spent before the one that runs (from the first to the last look of
// each, no clock read of its own), whether it is spent, and whether its refusals were said.
std::atomic<int64_t> gTurnCharged{0};
bool gTurnSaid = false;
uint64_t gRefused = 0;
int64_t gDearestTurn = 0;

// The coroutines resumed through coroutine.resume and running now, innermost last.
constexpr int kMaxRunning = 256;
lua_State* gRunning[kMaxRunning];
std::atomic<int> gRunningCount{0};

// The watchdog and what it waits on, made by install and freed by uninstall: a program that ends
// with its state open ends the thread with the process, and no destructor runs under it.
struct Watchdog {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ready; // the thread runs its loop
    bool started = false;
    bool stop = false;
    std::thread thread;
};
Watchdog* gWatchdog = nullptr;

int64_t readClock() {
    if (int64_t(*clock)() = gClock.get()) return clock();
    timespec now{};
    clock_gettime(gMainClock, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool spent() {
    return isSpent();
}
void markSpent() {
    gSpentSerial.store(gCallSerial.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
// A new bound: the serial moves on, so no mark holds for it.
void nextSerial() {
    gCallSerial.store(gCallSerial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

uint8_t* allowHookOf(lua_State* L) {
    return reinterpret_cast<uint8_t*>(L) + offsetof(lua515::State, allowhook);
}

// Lets the hook fire in what runs next on the thread, as Lua does when a hook returns.
void allowHooks(lua_State* L) {
    if (gAllowHookKnown) *allowHookOf(L) = 1;
}

void countHook(lua_State* L, lua_Debug*);

void takeScriptFinalisers(lua_State* L);

// The call's end is counted once; at the close, which nothing else reports, it is said, and the
// finalisers left lose their script code.
void countEnd() {
    if (gEndCounted) return;
    gEndCounted = true;
    ++gEnded;
    if (!gClosing) return;
    KIV_LOG_ERROR("a finaliser ran past the time bound of a script call while the state closed and was "
                  "ended; the finalisers left run the host's code only\n");
    if (lua_State* main = gMain.load(std::memory_order_relaxed)) takeScriptFinalisers(main);
}

int hookMask(lua_State* L) {
    return detail::gHostHook ? reinterpret_cast<const lua515::State*>(L)->hookmask : lua_gethookmask(L);
}

void setHook(lua_State* L, int count) {
    lua_sethook(L, countHook, LUA_MASKCOUNT, count);
}

// Within an open call: reads the clock, and whether the call's bound or its turn's is spent.
bool pastBound() {
    if (spent()) return true;
    const int64_t now = readClock();
    const uint64_t serial = gCallSerial.load(std::memory_order_relaxed);
    if (gSeenSerial != serial) {
        gSeenSerial = serial;
        gStart = gLastLook = now;
        return false;
    }
    gLastLook = now;
    const int64_t call = now - gStart;
    const bool turn = gTurnCharged.load(std::memory_order_relaxed) + call >= kTurnBoundNanoseconds;
    if (call < kBoundNanoseconds && !turn) return false;
    gEndedByTurn = call < kBoundNanoseconds;
    if (turn) detail::gTurnSpent.store(true, std::memory_order_relaxed);
    markSpent();
    return true;
}

// Allocates nothing: reads the clock, and past the bound raises the kept message.
void countHook(lua_State* L, lua_Debug*) {
    if (!gCallOpen.load(std::memory_order_relaxed) || !pastBound()) {
        if (lua_gethookcount(L) != kHookInstructions) setHook(L, kHookInstructions);
        return;
    }
    countEnd();
    raiseEnded(L);
}

// Once the bound is spent, what a catch returns is raised again.
void raiseIfSpent(lua_State* L) {
    if (!gCallOpen.load(std::memory_order_relaxed)) return;
    if (spent()) {
        countEnd();
        raiseEnded(L);
    }
}

// pcall, xpcall and load around the function in upvalue 1.
int catchingCall(lua_State* L) {
    countSteps(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    raiseIfSpent(L);
    return lua_gettop(L);
}

// coroutine.resume around the function in upvalue 1: the coroutine is known to the watchdog's
// signal while its resume frame is live, and only then. The resume runs under a protected call
// (Lua's raises after the coroutine ran too: "too many results to resume"), and this frame keeps
// the coroutine on its stack, so it is taken off the list before any error goes on and is never
// freed while listed.
int resumingCall(lua_State* L) {
    countSteps(L, 1);
    lua_State* co = lua_tothread(L, 1);
    const int running = gRunningCount.load(std::memory_order_relaxed);
    const bool tracked = co && co != L && running < kMaxRunning;
    lua_pushvalue(L, 1); // the coroutine, kept below the call
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    if (tracked) {
        gRunning[running] = co;
        std::atomic_signal_fence(std::memory_order_release);
        gRunningCount.store(running + 1, std::memory_order_relaxed);
    }
    const int status = lua_pcall(L, lua_gettop(L) - 2, LUA_MULTRET, 0);
    if (tracked) gRunningCount.store(running, std::memory_order_relaxed);
    if (status != 0) lua_error(L); // the resume's own error, on top
    raiseIfSpent(L);
    lua_remove(L, 1);
    return lua_gettop(L);
}

// A hook setter around the function in upvalue 1: a thread left without a hook gets the host's.
int hookSettingCall(lua_State* L) {
    lua_State* target = lua_isthread(L, 1) ? lua_tothread(L, 1) : L;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (lua_gethookmask(target) == 0) setHook(target, spent() ? 1 : kHookInstructions);
    return lua_gettop(L);
}

void wrap(lua_State* L, const char* table, const char* name, lua_CFunction around) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        if (lua_isfunction(L, -1)) {
            lua_pushcclosure(L, around, 1);
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

// The layout check: allowhook reads 0 while a hook runs and 1 otherwise, and the fields around it
// read as the API tells them.
uint8_t gAllowHookInHook = 2;
void probeHook(lua_State* L, lua_Debug*) {
    gAllowHookInHook = *allowHookOf(L);
}
int checkLayout(lua_State* L) {
    const auto* thread = reinterpret_cast<const lua515::State*>(L);
    bool sound = *allowHookOf(L) == 1;
    lua_sethook(L, probeHook, LUA_MASKCOUNT, 1);
    sound = sound && thread->hook == lua_gethook(L) && thread->hookmask == lua_gethookmask(L) &&
            thread->basehookcount == lua_gethookcount(L);
    gAllowHookInHook = 2;
    if (luaL_loadstring(L, "local a = 1 return a") == 0) lua_call(L, 0, 0);
    *static_cast<bool*>(lua_touserdata(L, 1)) = sound && gAllowHookInHook == 0 && *allowHookOf(L) == 1;
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}

// Once a close's bound is spent: the registry's metatables get their host finalisers back and
// newproxy's metatables lose theirs, so what the close still finalises runs no script code. Only
// lookups and stores of fields that exist: nothing is allocated.
void takeScriptFinalisers(lua_State* L) {
    if (gFinalisersTaken || gFinaliserKeyRef == LUA_NOREF || !lua_checkstack(L, 8)) return;
    gFinalisersTaken = true;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, gFinaliserKeyRef);
    const int key = lua_gettop(L);
    // kept: metatable -> the host's __gc; proxies: metatable -> true.
    const int tables[] = {gHostFinalisersRef, gProxyMetatablesRef};
    for (const int ref : tables) {
        if (ref == LUA_NOREF) continue;
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        const bool host = ref == gHostFinalisersRef;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_istable(L, -2)) {
                lua_pushvalue(L, key);
                lua_rawget(L, -3);
                const bool kept = lua_isnil(L, -1) || (host && lua_rawequal(L, -1, -2));
                lua_pop(L, 1);
                if (!kept) { // the field exists: setting it makes no slot
                    lua_pushvalue(L, key);
                    if (host)
                        lua_pushvalue(L, -2);
                    else
                        lua_pushnil(L);
                    lua_rawset(L, -4);
                }
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

// On the main thread, at the watchdog's word: the hook goes back on the threads that may run the
// call, with hooks allowed there, and the call's bound is spent. Only stores.
void onWatchdogSignal(int) {
    lua_State* main = gMain.load(std::memory_order_relaxed);
    if (!main || !gCallOpen.load(std::memory_order_relaxed) ||
        gSignalSerial.load(std::memory_order_relaxed) != gCallSerial.load(std::memory_order_relaxed))
        return;
    markSpent();
    detail::gTurnSpent.store(true, std::memory_order_relaxed);
    setHook(main, 1);
    allowHooks(main);
    const int running = gRunningCount.load(std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_acquire);
    for (int i = 0; i < running; ++i) {
        setHook(gRunning[i], 1);
        allowHooks(gRunning[i]);
    }
}

void watch(Watchdog* watchdog) {
    uint64_t seen = 0;
    int64_t start = 0;
    bool intervening = false;
    std::unique_lock<std::mutex> lock(watchdog->lock);
    watchdog->started = true;
    watchdog->ready.notify_all();
    while (!watchdog->stop) {
        watchdog->wake.wait_for(lock, intervening ? kInterveningPeriod : kWatchPeriod);
        if (watchdog->stop) break;
        const uint64_t serial = gCallSerial.load(std::memory_order_relaxed);
        if (!gCallOpen.load(std::memory_order_relaxed)) {
            seen = 0;
            intervening = false;
            continue;
        }
        const int64_t now = readClock();
        if (serial != seen) {
            seen = serial;
            start = now;
            intervening = false;
        } else if (const int64_t turn = now - start + gTurnCharged.load(std::memory_order_relaxed);
                   now - start >= kBoundNanoseconds + kWatchdogGraceNanoseconds ||
                   turn >= kTurnBoundNanoseconds + kWatchdogGraceNanoseconds) {
            gSpentSerial.store(serial, std::memory_order_relaxed);
            detail::gTurnSpent.store(true, std::memory_order_relaxed);
            gSignalSerial.store(serial, std::memory_order_relaxed);
            pthread_kill(gMainThread, kSignal);
            intervening = true;
        } else if (now - start >= kBoundNanoseconds || turn >= kTurnBoundNanoseconds) {
            // Every step of the account reads the mark; the hook's look finds it too.
            gSpentSerial.store(serial, std::memory_order_relaxed);
            detail::gTurnSpent.store(true, std::memory_order_relaxed);
        }
    }
}

// The close runs the finalisers newest first: this one, made before any script, runs last, and
// from then on the state's memory goes, so the signal touches none of it.
int closeSentinel(lua_State*) {
    gMain.store(nullptr, std::memory_order_relaxed);
    gRunningCount.store(0, std::memory_order_relaxed);
    return 0;
}

} // namespace

namespace detail {

void beginCall(bool closes) {
    gClosing = closes;
    gFinalisersTaken = false;
    gEndedByTurn = false;
    nextSerial();
    gEndCounted = false;
    gRunningCount.store(0, std::memory_order_relaxed);
    gCallOpen.store(true, std::memory_order_relaxed);
    // A thread left without a hook (a test's lua_sethook) gets the host's back.
    lua_State* main = gMain.load(std::memory_order_relaxed);
    if (main && hookMask(main) == 0) setHook(main, kHookInstructions);
}

void lookFromSteps(lua_State* L) {
    gStepsToLook = kLookSteps;
    if (!gCallOpen.load(std::memory_order_relaxed)) return;
    if (pastBound()) {
        countEnd();
        raiseEnded(L);
    }
}

void endCall() {
    gCallOpen.store(false, std::memory_order_relaxed);
    // The call's time from its first look to its last is the turn's.
    if (gSeenSerial == gCallSerial.load(std::memory_order_relaxed))
        gTurnCharged.store(gTurnCharged.load(std::memory_order_relaxed) + (gLastLook - gStart),
                           std::memory_order_relaxed);
    gClosing = false;
    gRunningCount.store(0, std::memory_order_relaxed);
    const bool wasSpent = spent();
    nextSerial();
    if (!wasSpent) return;
    lua_State* main = gMain.load(std::memory_order_relaxed);
    if (main && isHostHook(main)) setHook(main, kHookInstructions);
}

} // namespace detail

void install(lua_State* L) {
    static bool sHandled = false;
    if (!sHandled) {
        struct sigaction action {};
        action.sa_handler = onWatchdogSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sHandled = sigaction(kSignal, &action, nullptr) == 0;
    }
    uninstall();
    bool sound = false;
    gAllowHookKnown = lua_cpcall(L, checkLayout, &sound) == 0 && sound;
    // The hook fields read as the API's.
    detail::gHostHook = gAllowHookKnown ? reinterpret_cast<const void*>(&countHook) : nullptr;
    if (!gAllowHookKnown)
        KIV_LOG_WARNING("Lua threads do not read as Lua 5.1.5 lays them out: a finaliser that spins is not "
                        "ended\n");
    lua_pushstring(L, kMessage);
    gMessageRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, kTurnMessage);
    gTurnMessageRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, kRefusal);
    gRefusalRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "__gc");
    gFinaliserKeyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // newproxy keeps every metatable it made as a key of the weak table in its upvalue.
    lua_getglobal(L, "newproxy");
    gProxyMetatablesRef = LUA_NOREF;
    if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
        if (lua_istable(L, -1))
            gProxyMetatablesRef = luaL_ref(L, LUA_REGISTRYINDEX);
        else
            lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, closeSentinel);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    luaL_ref(L, LUA_REGISTRYINDEX);
    wrap(L, "_G", "pcall", catchingCall);
    wrap(L, "_G", "xpcall", catchingCall);
    wrap(L, "_G", "load", catchingCall);
    wrap(L, "coroutine", "resume", resumingCall);
    keepHookAfter(L, "debug", "sethook");
    gMainThread = pthread_self();
    if (pthread_getcpuclockid(gMainThread, &gMainClock) != 0) gMainClock = CLOCK_THREAD_CPUTIME_ID;
    gMain = L;
    setHook(L, kHookInstructions);
    if (!sHandled) {
        KIV_LOG_WARNING("the script call watchdog has no signal: a call without its hook is not ended\n");
        return;
    }
    gWatchdog = new Watchdog;
    gWatchdog->thread = std::thread(watch, gWatchdog);
    // Its start done before the first script runs: a fork meanwhile (a test's leak check) finds no
    // lock of the thread's start held.
    std::unique_lock<std::mutex> lock(gWatchdog->lock);
    gWatchdog->ready.wait(lock, [] { return gWatchdog->started; });
}

void uninstall() {
    if (gWatchdog) {
        {
            std::lock_guard<std::mutex> lock(gWatchdog->lock);
            gWatchdog->stop = true;
        }
        gWatchdog->wake.notify_all();
        gWatchdog->thread.join();
        delete gWatchdog;
        gWatchdog = nullptr;
    }
    gMain.store(nullptr);
    gMessageRef = gTurnMessageRef = gRefusalRef = gFinaliserKeyRef = LUA_NOREF;
    gProxyMetatablesRef = gHostFinalisersRef = LUA_NOREF;
    gCallOpen.store(false);
    gSpentSerial.store(kNoneSpent);
    gRunningCount.store(0);
}

void keepHookAfter(lua_State* L, const char* table, const char* name) {
    wrap(L, table, name, hookSettingCall);
}

void raiseEnded(lua_State* L) {
    setHook(L, 1);
    allowHooks(L); // an xpcall handler or a finaliser run from here is ended too
    lua_rawgeti(L, LUA_REGISTRYINDEX, gEndedByTurn ? gTurnMessageRef : gMessageRef);
    lua_error(L);
    __builtin_unreachable();
}

void countCallback(lua_State* L, int index) {
    countSteps(L, lua_iscfunction(L, index) ? 1 + kCCallbackSteps : 1);
}

bool isHostHook(lua_State* L) {
    if (detail::gHostHook) {
        const auto* thread = reinterpret_cast<const lua515::State*>(L);
        return reinterpret_cast<const void*>(thread->hook) == detail::gHostHook &&
               thread->hookmask == LUA_MASKCOUNT;
    }
    return lua_gethook(L) == countHook && lua_gethookmask(L) == LUA_MASKCOUNT;
}

uint64_t getEndedCalls() {
    return gEnded;
}

const char* endedMessage() {
    return kMessage;
}

const char* turnEndedMessage() {
    return kTurnMessage;
}

void beginTurn() {
    if (detail::gEntryDepth != 0) return;
    gDearestTurn = std::max(gDearestTurn, gTurnCharged.load(std::memory_order_relaxed));
    gTurnCharged.store(0, std::memory_order_relaxed);
    detail::gTurnSpent.store(false, std::memory_order_relaxed);
    gTurnSaid = false;
    if (lua_State* main = gMain.load(std::memory_order_relaxed)) {
        // Setting them allocates nothing and runs no collection.
        lua_gc(main, LUA_GCSETPAUSE, luaKiv::heap::kPause);
        lua_gc(main, LUA_GCSETSTEPMUL, luaKiv::heap::kStepMul);
    }
}

bool detail::refuse() {
    ++gRefused;
    if (!gTurnSaid) {
        gTurnSaid = true;
        KIV_LOG_ERROR("the turn's script time passed its bound: the calls it begins are refused until it "
                      "ends\n");
    }
    return true;
}

void pushRefusal(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, gRefusalRef);
}

int64_t getTurnNanoseconds() {
    return gTurnCharged.load(std::memory_order_relaxed);
}

int64_t takeDearestTurnNanoseconds() {
    const int64_t dearest = std::max(gDearestTurn, gTurnCharged.load(std::memory_order_relaxed));
    gDearestTurn = 0;
    return dearest;
}

bool isTurnSpent() {
    return detail::gTurnSpent.load(std::memory_order_relaxed);
}

uint64_t getRefusedCalls() {
    return gRefused;
}

void keepHostFinalisers(lua_State* L) {
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_getfield(L, -1, "__gc");
            if (lua_iscfunction(L, -1)) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -5); // kept[metatable] = its __gc
            } else {
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    if (gHostFinalisersRef != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, gHostFinalisersRef);
    gHostFinalisersRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void setClock(int64_t (*clock)()) {
    gClock = clock;
}

} // namespace callClock
