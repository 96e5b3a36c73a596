// One call of a bound method with one argument: through the binding layer's generated wrapper
// against a hand-written lua_CFunction doing the same work (self check, one number, the call, one
// result), both called from the same Lua loop on the same object.
#include "native/core/file.h"
#include "native/lua/binding.h"
#include "native/lua/luakiv.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include "bench/recording_reporter.h"

struct BenchCounter {
    double total = 0;
    double add(double v) { return total += v; }
};

KIV_LUA_CLASS(BenchCounter, "BenchCounter");

namespace {

// The reference: what a binding written by hand costs.
int bareAdd(lua_State* L) {
    auto* container = static_cast<luaKiv::LuaPtrContainer*>(luaL_checkudata(L, 1, "luaL_BenchCounter"));
    const double value = luaL_checknumber(L, 2);
    lua_pushnumber(L, static_cast<BenchCounter*>(container->object)->add(value));
    return 1;
}

KIV_LUA_REGISTER_CLASS(BenchCounter);
KIV_LUA_METHOD(BenchCounter, add, &BenchCounter::add);
const luaKiv::MethodRegistrar<BenchCounter> kBare("bareAdd", &bareAdd);

constexpr int kCallsPerRun = 1000;
BenchCounter gCounter;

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
void bareFunctionCall(benchmark::State& state) {
    runLoop(state, "bareLoop");
}

constexpr int kRepetitions = 5;
BENCHMARK(boundMethodCall)->MinTime(0.5)->Repetitions(kRepetitions);
BENCHMARK(bareFunctionCall)->MinTime(0.5)->Repetitions(kRepetitions);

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
    luaKiv::create(nullptr);
    lua_State* L = luaKiv::getLuaState();
    luaKiv::ScopedScriptObject lent(&gCounter);
    luaKiv::toLua(L, &gCounter);
    lua_setglobal(L, "counter");
    const char* loops = "function boundLoop() local c = counter for i = 1, 1000 do c:add(i) end end\n"
                        "function bareLoop() local c = counter for i = 1, 1000 do c:bareAdd(i) end end\n";
    if (luaL_dostring(L, loops) != 0) {
        printf("script error: %s\n", lua_tostring(L, -1));
        return 1;
    }

    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bound = reporter.seconds("boundMethodCall") / kCallsPerRun;
    const double bare = reporter.seconds("bareFunctionCall") / kCallsPerRun;
    printf("fastest repetitions per call: bound %.1f ns, bare %.1f ns\n", bound * 1e9, bare * 1e9);
    if (bound > 0 && bare > 0) {
        const double ratio = bound / bare;
        printf("bound method / bare lua_CFunction: %.3f (target <= 1.5): %s\n", ratio,
               ratio <= 1.5 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    luaKiv::destroy();
    file::shutdown();
    return 0;
}
