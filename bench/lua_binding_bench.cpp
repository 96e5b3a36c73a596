// The binding frame's costs, each bound wrapper against a hand-written lua_CFunction doing the same
// work (self check, arguments, the call, the result) from the same Lua loop on the same object:
// a one-argument method, a three-argument method with a vec2 table, an object result. Besides: the
// full registration of the engine's and the game's script API into a fresh state, and
// callLuaObjProc once per object per frame against a hand-written protected call, a loop of plain
// Lua under the host's count hook (the call's time bound) against the same loop without it, the
// host's pattern functions against Lua's own (a plain state's string library) on typical patterns,
// the Lua heap on the memory ledger against a plain state's, and the host's table.sort against Lua's.
#include "native/core/file.h"
#include "native/lua/binding.h"
#include "native/lua/call_clock.h"
#include "native/lua/lua_heap.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/registrator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include "bench/targets.h"

struct BenchCounter {
    double total = 0;
    double add(double v) { return total += v; }
    float place(float scale, glm::vec2 at, int layer) {
        return float(total += scale * (at.x + at.y) + float(layer));
    }
    BenchCounter* self() { return this; }
};

KIV_LUA_CLASS(BenchCounter, "BenchCounter");

namespace {

BenchCounter* checkCounter(lua_State* L) {
    auto* container = static_cast<luaKiv::LuaPtrContainer*>(luaL_checkudata(L, 1, "luaL_BenchCounter"));
    return static_cast<BenchCounter*>(container->object);
}

// The references: what bindings written by hand cost.
int bareAdd(lua_State* L) {
    BenchCounter* counter = checkCounter(L);
    const double value = luaL_checknumber(L, 2);
    lua_pushnumber(L, counter->add(value));
    return 1;
}
int barePlace(lua_State* L) {
    BenchCounter* counter = checkCounter(L);
    const int layer = int(luaL_checknumber(L, 4));
    luaL_checktype(L, 3, LUA_TTABLE);
    lua_getfield(L, 3, "x");
    lua_getfield(L, 3, "y");
    const glm::vec2 at(float(lua_tonumber(L, -2)), float(lua_tonumber(L, -1)));
    lua_pop(L, 2);
    const float scale = float(luaL_checknumber(L, 2));
    lua_pushnumber(L, counter->place(scale, at, layer));
    return 1;
}
int bareSelf(lua_State* L) {
    BenchCounter* counter = checkCounter(L);
    auto* container = new (lua_newuserdata(L, sizeof(luaKiv::LuaPtrContainer))) luaKiv::LuaPtrContainer();
    container->type = luaKiv::classInfo<BenchCounter>();
    container->object = counter->self();
    luaL_getmetatable(L, "luaL_BenchCounter");
    lua_setmetatable(L, -2);
    return 1;
}

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(BenchCounter, memberOwned);
KIV_LUA_METHOD(BenchCounter, add, &BenchCounter::add);
KIV_LUA_METHOD(BenchCounter, place, &BenchCounter::place);
KIV_LUA_METHOD(BenchCounter, self, &BenchCounter::self);
const luaKiv::MethodRegistrar<BenchCounter> kBareAdd(luaKiv::handWrittenRow<BenchCounter>("bareAdd",
                                                                                          &bareAdd));
const luaKiv::MethodRegistrar<BenchCounter> kBarePlace(luaKiv::handWrittenRow<BenchCounter>("barePlace",
                                                                                            &barePlace));
const luaKiv::MethodRegistrar<BenchCounter> kBareSelf(luaKiv::handWrittenRow<BenchCounter>("bareSelf",
                                                                                           &bareSelf));

constexpr int kCallsPerRun = 1000;
constexpr int kObjects = 200; // scripted map objects updated per frame
BenchCounter gCounter;
std::vector<luaKiv::LuaRef> gObjects;
lua_State* gLuaPatterns = nullptr; // a plain state: Lua's own string library

// A line of a config or a chat text: trim and split, collapse spaces, words, a balance, a number,
// a plain find; 100 times a call.
const char* kPatternLoop = "local line = '  key_12 = value with spaces, 3.25 and (nested (parens)) end  '\n"
                           "function patternLoop()\n"
                           "    for i = 1, 100 do\n"
                           "        local k, v = line:match('^%s*([%w_]+)%s*=%s*(.-)%s*$')\n"
                           "        local t = line:gsub('%s+', ' ')\n"
                           "        for w in line:gmatch('%a+') do end\n"
                           "        local a, b = line:find('%b()')\n"
                           "        local n = string.match(line, '%d+%.%d+')\n"
                           "        local p = line:find('with', 1, true)\n"
                           "    end\n"
                           "end\n";

void runLoop(benchmark::State& state, const char* function) {
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, function);
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    }
    lua_settop(L, 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCallsPerRun);
}

void boundMethodCall(benchmark::State& state) {
    runLoop(state, "boundLoop");
}
// The step every bound call spends on the call clock's account, as many times as boundLoop calls.
void accountSteps(benchmark::State& state) {
    lua_State* L = luaKiv::getLuaState();
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) {
            callClock::countSteps(L, 1);
            benchmark::ClobberMemory();
        }
}
void bareFunctionCall(benchmark::State& state) {
    runLoop(state, "bareLoop");
}
void boundVec2Call(benchmark::State& state) {
    runLoop(state, "boundPlaceLoop");
}
void bareVec2Call(benchmark::State& state) {
    runLoop(state, "barePlaceLoop");
}
void boundObjectResult(benchmark::State& state) {
    runLoop(state, "boundSelfLoop");
}
void bareObjectResult(benchmark::State& state) {
    runLoop(state, "bareSelfLoop");
}

// The host's hook as the state's start set it, for the hooked loop to put back.
struct {
    lua_Hook hook = nullptr;
    int mask = 0, count = 0;
} gHostHook;

void luaLoop(benchmark::State& state, bool hooked) {
    lua_State* L = luaKiv::getLuaState();
    lua_sethook(L, hooked ? gHostHook.hook : nullptr, hooked ? gHostHook.mask : 0, gHostHook.count);
    lua_getglobal(L, "plainLoop");
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    }
    lua_settop(L, 0);
    lua_sethook(L, gHostHook.hook, gHostHook.mask, gHostHook.count);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
void hookedLoop(benchmark::State& state) {
    luaLoop(state, true);
}
void unhookedLoop(benchmark::State& state) {
    luaLoop(state, false);
}

// A loop of the named function in L without any hook, which the host's state gets back after it.
void runUnhooked(benchmark::State& state, lua_State* L, const char* name) {
    lua_sethook(L, nullptr, 0, 0);
    lua_getglobal(L, name);
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    }
    lua_settop(L, 0);
    if (L == luaKiv::getLuaState()) lua_sethook(L, gHostHook.hook, gHostHook.mask, gHostHook.count);
}
// Tables and strings made and dropped: the host's heap on the ledger (its allocator and collector
// settings) against a plain state's on the C heap.
void ledgerHeap(benchmark::State& state) {
    runUnhooked(state, luaKiv::getLuaState(), "churnLoop");
}
void plainHeap(benchmark::State& state) {
    runUnhooked(state, gLuaPatterns, "churnLoop");
}
// Sorts of 1,000 numbers: the host's table.sort, which looks at the clock, against Lua's.
void hostSort(benchmark::State& state) {
    runUnhooked(state, luaKiv::getLuaState(), "sortLoop");
}
void luaSort(benchmark::State& state) {
    runUnhooked(state, gLuaPatterns, "sortLoop");
}

void runPatternLoop(benchmark::State& state, lua_State* L) {
    lua_getglobal(L, "patternLoop");
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, loop);
        lua_call(L, 0, 0);
    }
    lua_settop(L, 0);
}
void hostPatterns(benchmark::State& state) {
    runPatternLoop(state, luaKiv::getLuaState());
}
void luaPatterns(benchmark::State& state) {
    runPatternLoop(state, gLuaPatterns);
}

// Every object's update(dt) once, as the frame tick calls it.
void objProcPerFrame(benchmark::State& state) {
    for (auto _ : state)
        for (luaKiv::LuaRef object : gObjects)
            luaKiv::callLuaObjProc(object, "update", 0.033f);
}
// The reference keeps its message handler in the registry, as the host does: a C function pushed
// per call would make a closure for the collector each time.
// The hand-written call with one of the parts the host's quick path adds to it (`QuickStep`): what each
// costs alone.
enum class QuickStep { none, hookCheck, entry, recovery, turnCheck };
template <QuickStep P> void bareObjProcWith(benchmark::State& state) {
    lua_State* L = luaKiv::getLuaState();
    lua_pushcfunction(L, luaKiv::luaErrorHandler);
    const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        for (luaKiv::LuaRef object : gObjects) {
            if constexpr (P == QuickStep::turnCheck)
                if (callClock::refusesCall()) printf("refused\n");
            if constexpr (P == QuickStep::hookCheck)
                if (!callClock::isHostHook(L)) printf("another hook\n");
            const int top = lua_gettop(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
            lua_rawgeti(L, LUA_REGISTRYINDEX, object.ref);
            lua_getfield(L, -1, "update");
            lua_insert(L, -2);
            lua_pushnumber(L, 0.033f);
            int status;
            if constexpr (P == QuickStep::entry) {
                const callClock::Entry entry;
                status = lua_pcall(L, 2, 0, top + 1);
            } else {
                status = lua_pcall(L, 2, 0, top + 1);
            }
            if (status != 0) printf("update failed\n");
            if constexpr (P == QuickStep::recovery) luaKiv::heap::recover(L);
            lua_settop(L, top);
        }
    }
    luaL_unref(L, LUA_REGISTRYINDEX, handler);
}
void bareObjProcPerFrame(benchmark::State& state) {
    bareObjProcWith<QuickStep::none>(state);
}
void hookCheckObjProcPerFrame(benchmark::State& state) {
    bareObjProcWith<QuickStep::hookCheck>(state);
}
void entryObjProcPerFrame(benchmark::State& state) {
    bareObjProcWith<QuickStep::entry>(state);
}
void recoveryObjProcPerFrame(benchmark::State& state) {
    bareObjProcWith<QuickStep::recovery>(state);
}
void turnCheckObjProcPerFrame(benchmark::State& state) {
    bareObjProcWith<QuickStep::turnCheck>(state);
}

// The times of `runs` starts of the script host (a fresh state, its libraries and the full
// registration of everything linked in: the engine's and the game's API), in seconds; none when
// the host's output could not be put aside. The host logs every start; that output goes to
// /dev/null meanwhile.
bench::Samples startTimes(int runs) {
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved < 0 || null < 0) {
        if (saved >= 0) close(saved);
        if (null >= 0) close(null);
        return {};
    }
    dup2(null, STDOUT_FILENO);
    bench::Samples times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        luaKiv::create(nullptr);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        luaKiv::destroy();
    }
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    return times;
}

// Each pass runs the bound and the hand-written loop of a pair one after the other.
BENCHMARK(boundMethodCall)->MinTime(0.3);
BENCHMARK(accountSteps)->MinTime(0.3);
BENCHMARK(bareFunctionCall)->MinTime(0.3);
BENCHMARK(boundVec2Call)->MinTime(0.3);
BENCHMARK(bareVec2Call)->MinTime(0.3);
BENCHMARK(boundObjectResult)->MinTime(0.3);
BENCHMARK(bareObjectResult)->MinTime(0.3);
BENCHMARK(objProcPerFrame)->MinTime(0.3);
BENCHMARK(bareObjProcPerFrame)->MinTime(0.3);
BENCHMARK(hookCheckObjProcPerFrame)->MinTime(0.3);
BENCHMARK(entryObjProcPerFrame)->MinTime(0.3);
BENCHMARK(recoveryObjProcPerFrame)->MinTime(0.3);
BENCHMARK(turnCheckObjProcPerFrame)->MinTime(0.3);
BENCHMARK(hookedLoop)->MinTime(0.3);
BENCHMARK(unhookedLoop)->MinTime(0.3);
BENCHMARK(hostPatterns)->MinTime(0.3);
BENCHMARK(luaPatterns)->MinTime(0.3);
BENCHMARK(ledgerHeap)->MinTime(0.3);
BENCHMARK(plainHeap)->MinTime(0.3);
BENCHMARK(hostSort)->MinTime(0.3);
BENCHMARK(luaSort)->MinTime(0.3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    file::Setup setup{};
    const char* roots[file::numStorageTypes] = {".", ".", ".", ".", "", ".", "."};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = roots[i];
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
    bench::Samples starts = startTimes(50);
    for (double& seconds : starts)
        seconds *= 1e3;
    luaKiv::create(nullptr);
    lua_State* L = luaKiv::getLuaState();
    luaKiv::ScopedScriptObject lent(&gCounter);
    luaKiv::toLua(L, &gCounter);
    lua_setglobal(L, "counter");
    const char* loops =
        "function boundLoop() local c = counter for i = 1, 1000 do c:add(i) end end\n"
        "function bareLoop() local c = counter for i = 1, 1000 do c:bareAdd(i) end end\n"
        "local at = {x = 1, y = 2}\n"
        "function boundPlaceLoop() local c = counter for i = 1, 1000 do c:place(0.5, at, i) end end\n"
        "function barePlaceLoop() local c = counter for i = 1, 1000 do c:barePlace(0.5, at, i) end end\n"
        "function boundSelfLoop() local c = counter for i = 1, 1000 do c:self() end end\n"
        "function bareSelfLoop() local c = counter for i = 1, 1000 do c:bareSelf() end end\n"
        "function plainLoop() local n = 0 for i = 1, 100000 do n = n + i end return n end\n"
        "objects = {}\n"
        "for i = 1, 200 do objects[i] = {t = 0, update = function(self, dt) self.t = self.t + dt end} end\n";
    gLuaPatterns = luaL_newstate();
    luaL_openlibs(gLuaPatterns);
    const char* shared =
        "function churnLoop() local keep = {} for i = 1, 2000 do\n"
        "    keep[i % 64 + 1] = {i, tostring(i) .. 'x', {}} end end\n"
        "local values = {} for i = 1, 1000 do values[i] = (i * 7919) % 1009 end\n"
        "function sortLoop() local t = {} for i = 1, #values do t[i] = values[i] end table.sort(t) end\n";
    if (luaL_dostring(L, shared) != 0 || luaL_dostring(gLuaPatterns, shared) != 0) {
        printf("shared loops failed\n");
        return 1;
    }
    if (luaL_dostring(L, kPatternLoop) != 0 || luaL_dostring(gLuaPatterns, kPatternLoop) != 0) {
        printf("pattern loop failed\n");
        return 1;
    }
    if (luaL_dostring(L, loops) != 0) {
        printf("script error: %s\n", lua_tostring(L, -1));
        return 1;
    }
    lua_getglobal(L, "objects");
    for (int i = 1; i <= kObjects; ++i) {
        lua_rawgeti(L, -1, i);
        gObjects.push_back(luaKiv::fromLua<luaKiv::LuaRef>(L, -1));
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    gHostHook = {lua_gethook(L), lua_gethookmask(L), lua_gethookcount(L)};

    bench::RecordingReporter reporter;
    bench::runPasses(reporter, 5);
    const struct {
        const char* what;
        const char* bound;
        const char* bare;
        double limit;
    } pairs[] = {
        {"one-argument method, bound over hand-written", "boundMethodCall", "bareFunctionCall", 0.8},
        // What the account of C steps costs a bound call: its one step, beside the whole call.
        {"a bound call's step on the call clock's account over the bound call", "accountSteps",
         "boundMethodCall", 0.05},
        {"three arguments with a vec2 table, bound over hand-written", "boundVec2Call", "bareVec2Call", 1.5},
        {"object result, bound over hand-written", "boundObjectResult", "bareObjectResult", 1.5},
        {"callLuaObjProc per object over a hand-written call", "objProcPerFrame", "bareObjProcPerFrame", 1.5},
        // Any count hook costs Lua 5.1's interpreter a decrement at every instruction, some 10% of
        // a loop of additions; the hook's own looks at the clock add about 1% more.
        {"a plain Lua loop under the host's count hook over the same loop without it", "hookedLoop",
         "unhookedLoop", 1.2},
        {"pattern functions, the host's over Lua's", "hostPatterns", "luaPatterns", 1.3},
        // Each block charged to the ledger's share, and whole collection cycles a third sooner.
        {"tables and strings made and dropped, the heap on the ledger over Lua's own", "ledgerHeap",
         "plainHeap", 1.3},
        {"table.sort of 1,000 numbers, the host's over Lua's", "hostSort", "luaSort", 1.2}};
    // What each part of the quick path costs alone, over the hand-written call (no target: the
    // call's own row holds the whole).
    for (const char* part : {"hookCheck", "entry", "recovery", "turnCheck"}) {
        const bench::Spread spread = bench::spreadOf(
            bench::pairedRatios(reporter, std::string(part) + "ObjProcPerFrame", "bareObjProcPerFrame"));
        printf("the quick path's %s alone over a hand-written call: median %.3g\n", part, spread.median);
    }
    bool met = true;
    for (const auto& pair : pairs)
        met =
            bench::checkAtMost(pair.what, bench::pairedRatios(reporter, pair.bound, pair.bare), pair.limit) &&
            met;
    printf("script host start with the full registration: %d funcs, %d classes, %d enums, %zu starts\n",
           luaKiv::Registrator::funcs().getCount(), luaKiv::Registrator::classes().getCount(),
           luaKiv::Registrator::enums().getCount(), starts.size());
    met = bench::checkAtMost("script host start, ms", starts, 5.0) && met;
    benchmark::Shutdown();
    lua_close(gLuaPatterns);
    for (luaKiv::LuaRef& object : gObjects)
        luaKiv::unref(object);
    luaKiv::destroy();
    file::shutdown();
    return bench::exitCode(reporter, met);
}
