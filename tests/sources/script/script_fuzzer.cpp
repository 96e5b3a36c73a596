#include "tests/sources/script/script_fuzzer.h"

#include "native/lua/binding.h"
#include "native/lua/luakiv.h"
#include "native/math/random.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/script/script_objects_fixture.h"
#include "tests/support/assert_capture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace test {

namespace {

// Work bounds: the calls one step (with the callbacks it causes) may make, the callback entries
// after which a step counts as hung, and the seconds without progress after which the run is
// stopped (no step comes near it, also on a loaded machine).
constexpr int kCallsPerStep = 40;
constexpr long kCallbacksPerStep = 100000;
constexpr int kCallbackDepth = 3;
constexpr int kWallBoundSeconds = 240;
constexpr size_t kPerClass = 6; // objects the pool keeps of one class; a newer one replaces one
constexpr size_t kTraceLength = 48;
constexpr int kEntryPercent = 8;           // steps that start with one of the test's native entries
constexpr int kEndWhatRunsPercent = 10;    // callbacks that end the object whose method runs
constexpr int kRequestPercent = 3;         // callbacks that ask for another star base
constexpr int kClearSpritesPercent = 4;    // callbacks that clear a queue of game sprites
constexpr int kRunAgainPercent = 80;       // payments' handlers that run the paying method again
constexpr int kAskAfterReleasePercent = 1; // callbacks that release, then ask held objects
constexpr int kUsesOfAsked = 3;            // methods called on each object they handed out

// Global functions the fuzzer calls only as requests: they end the star base or the scene.
const std::set<std::string> kRequests = [] {
    std::set<std::string> names = kEndTheStarBase;
    names.insert({"requestSpaceStarBase", "gameShutdown"});
    return names;
}();

// Calls the fuzzer leaves alone, beyond the fixture's, each with its reason.
const std::map<std::string, const char*> kNotFuzzed = {
    {"Sprite.init", "starts the engine's sprite module, which the renderer owns"},
    {"Sprite.shutdown", "stops the engine's sprite module under the renderer that owns it"},
    {"AnimSprite.init", "starts the engine's animated-sprite module, which the renderer owns"},
    {"AnimSprite.shutdown", "stops the engine's animated-sprite module under the renderer that owns it"},
};

// Method and function names that end their object (or one it owns).
const char* const kEndingWords[] = {"destroy", "remove", "release",  "sell",       "leave",
                                    "kill",    "cancel", "finish",   "clear",      "end",
                                    "die",     "abort",  "shutdown", "closepopup", "closeconcretepopup"};

bool isEnding(const std::string& method) {
    std::string lower = method;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : kEndingWords)
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

bool skipped(const std::string& call) {
    return kNotFuzzed.count(call) != 0;
}

// The last calls of the run, for the report of a failing seed and the sanitizer's death callback.
std::deque<std::string> sTrace;
uint32_t sSeed = 0;
bool sPrintTrace = false;

void dumpTrace() {
    std::fprintf(stderr, "script fuzzer: seed %u, the last calls:\n", sSeed);
    for (const std::string& line : sTrace)
        std::fprintf(stderr, "  %s\n", line.c_str());
}

} // namespace

// Stops the process when the run makes no progress for the wall bound.
class FuzzWatchdog {
public:
    FuzzWatchdog() : mThread([this] { watch(); }) {}
    ~FuzzWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDone = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    void progress() { mProgress.fetch_add(1, std::memory_order_relaxed); }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mMutex);
        uint64_t seen = mProgress.load();
        auto last = std::chrono::steady_clock::now();
        while (!mDone) {
            mWake.wait_for(lock, std::chrono::seconds(1));
            const uint64_t now = mProgress.load();
            if (now != seen) {
                seen = now;
                last = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(kWallBoundSeconds)) {
                std::fprintf(stderr, "script fuzzer: no progress for %d s: a hang\n", kWallBoundSeconds);
                dumpTrace();
                std::abort();
            }
        }
    }
    std::atomic<uint64_t> mProgress{0};
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mDone = false;
    std::thread mThread;
};

uint32_t ScriptFuzzer::envNumber(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
}

ScriptFuzzer::ScriptFuzzer(Hooks hooks, Answers answers) : mHooks(std::move(hooks)), mAnswers(answers) {
    sPrintTrace = envNumber("KIV_SCRIPT_FUZZ_TRACE", 0) != 0;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(&dumpTrace);
#endif
}

ScriptFuzzer::~ScriptFuzzer() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr);
#endif
    sTrace.clear();
    if (lua_State* L = luaKiv::getLuaState()) {
        for (const Running& running : mRunning)
            release(L, running);
        luaL_unref(L, LUA_REGISTRYINDEX, mPool);
        luaL_unref(L, LUA_REGISTRYINDEX, mManyChildren);
        luaL_unref(L, LUA_REGISTRYINDEX, mLongList);
        luaL_unref(L, LUA_REGISTRYINDEX, mAsked);
    }
}

void ScriptFuzzer::trace(const std::string& line) {
    for (const char c : line) // FNV-1a over every line, each ended by a newline
        mDigest = (mDigest ^ uint8_t(c)) * 0x100000001b3ull;
    mDigest = (mDigest ^ uint8_t('\n')) * 0x100000001b3ull;
    if (sTrace.size() == kTraceLength) sTrace.pop_front();
    sTrace.push_back(line);
    if (sPrintTrace) std::fprintf(stderr, "fuzz %u: %s\n", sSeed, line.c_str());
}

void ScriptFuzzer::release(lua_State* L, const Running& running) {
    luaL_unref(L, LUA_REGISTRYINDEX, running.self);
    luaL_unref(L, LUA_REGISTRYINDEX, running.arguments);
}

void ScriptFuzzer::installCallback(lua_State* L) {
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, &ScriptFuzzer::onCallback, 1);
    lua_setglobal(L, "fuzzCallback");
    // A payment's handlers answer through their own closure, which knows it runs in a payment.
    lua_pushlightuserdata(L, this);
    lua_pushboolean(L, 1);
    lua_pushcclosure(L, &ScriptFuzzer::onCallback, 2);
    lua_setglobal(L, "fuzzPaymentCallback");
    luaL_dostring(L, R"(
        fuzzAnswer = {__index = function(_, name)
            if name == 'onCrystalsChange' or name == 'onChangeResourcesCount' then
                return fuzzPaymentCallback
            end
            return fuzzCallback
        end})");
}

bool ScriptFuzzer::hookGlobals(lua_State* L) {
    return luaL_dostring(L, R"(
        setmetatable(_G, {__index = function(_, name)
            if type(name) == 'string' and (name:find('^on') or name:find('^[Ll]ua') or name == 'GameLogicInit') then
                return fuzzCallback
            end
        end})
    )") == 0;
}

void ScriptFuzzer::unhookGlobals(lua_State* L) {
    if (!L) return;
    lua_pushnil(L); // the hooks go before the objects they would be called for
    lua_setmetatable(L, LUA_GLOBALSINDEX);
}

void ScriptFuzzer::index(lua_State* L, int objects, const std::vector<std::string>& globals) {
    mLive = readLiveScriptApi(L);
    for (const std::string& name : mLive.functions) {
        lua_getglobal(L, name.c_str());
        const bool native = lua_iscfunction(L, -1);
        lua_pop(L, 1);
        if (native && !kSkipped.count(name) && !kSwitchThePage.count(name) && !kRequests.count(name) &&
            !skipped(name))
            mFunctions.push_back(name);
    }
    for (const auto& [className, methods] : mLive.classes) {
        luaL_getmetatable(L, ("luaL_" + className).c_str());
        mClassOf[lua_topointer(L, -1)] = className;
        lua_pop(L, 1);
        mClassNames.push_back(className);
        for (const std::string& method : methods) {
            if (method == "__index" || kSkipped.count(className + "." + method) ||
                skipped(className + "." + method))
                continue;
            mMethods[className].push_back(method);
            if (isEnding(method)) mEnding[className].push_back(method);
        }
    }
    for (const auto& [className, rows] : loadScriptApiManifest().classes) {
        const auto methods = mMethods.find(className);
        if (methods == mMethods.end()) continue;
        for (const ManifestRow& row : rows) {
            if (row.classLevel || row.result.rfind("o:", 0) != 0 ||
                std::find(methods->second.begin(), methods->second.end(), row.name) == methods->second.end())
                continue;
            std::vector<std::string> kinds;
            std::stringstream args(row.args == "-" ? std::string() : row.args);
            for (std::string kind; std::getline(args, kind, ',');)
                kinds.push_back(kind);
            mObjectGetters[className].push_back({row.name, kinds});
        }
    }
    lua_newtable(L);
    mPool = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    mAsked = luaL_ref(L, LUA_REGISTRYINDEX);
    if (objects != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, objects);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            addToPool(L, lua_gettop(L), true);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    for (const std::string& name : globals) {
        lua_getglobal(L, name.c_str());
        if (lua_istable(L, -1)) {
            for (int i = 1; i <= int(lua_objlen(L, -1)); ++i) {
                lua_rawgeti(L, -1, i);
                addToPool(L, lua_gettop(L));
                lua_pop(L, 1);
            }
        } else {
            addToPool(L, lua_gettop(L));
        }
        lua_pop(L, 1);
    }
    gather(L);
    // The uids of the objects that have one, as arguments that name a live object.
    for (size_t slot = 1; slot <= mPoolClass.size(); ++slot) {
        const auto methods = mMethods.find(mPoolClass[slot - 1]);
        if (methods == mMethods.end() ||
            std::find(methods->second.begin(), methods->second.end(), "getUID") == methods->second.end())
            continue;
        lua_getglobal(L, mPoolClass[slot - 1].c_str());
        lua_getfield(L, -1, "getUID");
        lua_rawgeti(L, LUA_REGISTRYINDEX, mPool);
        lua_rawgeti(L, -1, int(slot));
        lua_remove(L, -2);
        if (lua_pcall(L, 1, 1, 0) == 0 && lua_isnumber(L, -1)) mUids.push_back(lua_tonumber(L, -1));
        lua_pop(L, 2);
    }
}

// Objects of the classes that only calls hand out: every getter of the global functions, the
// class tables and the objects so far (twice, for what the first round's objects hand out),
// with no argument and with small indexes, and the accessors of the UI elements.
void ScriptFuzzer::gather(lua_State* L) {
    constexpr int kNone = std::numeric_limits<int>::min();
    static const int kArguments[][2] = {{kNone, kNone}, {0, kNone}, {1, kNone}, {-1, kNone}, {0, 0}};
    for (const std::string& name : mFunctions) {
        if (name.find("get") == std::string::npos && name.rfind("create", 0) != 0) continue;
        for (const auto& arguments : kArguments) {
            const int top = lua_gettop(L);
            lua_getglobal(L, name.c_str());
            int count = 0;
            for (int argument : arguments)
                if (argument != kNone) {
                    if (count == 0 && arguments[1] != kNone)
                        lua_pushstring(L, "fuzz");
                    else
                        lua_pushnumber(L, argument);
                    ++count;
                }
            if (lua_pcall(L, count, LUA_MULTRET, 0) == 0) {
                mHooks.keepOwned(L, name, top + 1, lua_gettop(L));
                for (int i = top + 1; i <= lua_gettop(L); ++i)
                    addToPool(L, i);
            }
            lua_settop(L, top);
        }
    }
    for (int round = 0; round < 2; ++round) {
        const size_t known = mPoolClass.size();
        std::vector<std::pair<int, std::string>> targets; // pool slot (0: the class table), class
        for (const std::string& className : mClassNames)
            targets.push_back({0, className});
        for (size_t slot = 1; slot <= known; ++slot)
            targets.push_back({int(slot), mPoolClass[slot - 1]});
        for (const auto& [slot, className] : targets) {
            // An element's accessors make its properties (image, bar, scroller ...).
            const bool element = className == "UIElement";
            const auto methods = mMethods.find(className);
            if (methods == mMethods.end()) continue;
            for (const std::string& method : methods->second) {
                const bool getter = method.rfind("get", 0) == 0 || method.rfind("unlock", 0) == 0;
                if (!getter && !(element && slot && !isEnding(method))) continue;
                for (const auto& arguments : kArguments) {
                    if (!getter && arguments[0] != kNone) break;
                    const int top = lua_gettop(L);
                    lua_getglobal(L, className.c_str());
                    lua_getfield(L, -1, method.c_str());
                    lua_remove(L, -2);
                    if (slot) {
                        lua_rawgeti(L, LUA_REGISTRYINDEX, mPool);
                        lua_rawgeti(L, -1, slot);
                        lua_remove(L, -2);
                    } else {
                        lua_getglobal(L, className.c_str());
                    }
                    int count = 1;
                    for (int argument : arguments)
                        if (argument != kNone) {
                            lua_pushnumber(L, argument);
                            ++count;
                        }
                    if (lua_pcall(L, count, LUA_MULTRET, 0) == 0) {
                        mHooks.keepOwned(L, className + "." + method, top + 1, lua_gettop(L));
                        for (int i = top + 1; i <= lua_gettop(L); ++i)
                            addToPool(L, i);
                    }
                    lua_settop(L, top);
                }
            }
        }
    }
}

// The class of a userdata of a bound class; empty for any other value.
std::string ScriptFuzzer::classOf(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return {};
    const auto found = mClassOf.find(lua_topointer(L, -1));
    lua_pop(L, 1);
    return found == mClassOf.end() ? std::string() : found->second;
}

// The fixture's own objects are always taken; of the classes it lists as not kept, nothing else.
void ScriptFuzzer::addToPool(lua_State* L, int index, bool fixtures) {
    const std::string className = classOf(L, index);
    if (className.empty() || (!fixtures && kNotKept.count(className))) return;
    std::vector<int>& slots = mSlotsOf[className];
    int slot;
    if (slots.size() >= kPerClass) {
        slot = slots[random(uint32_t(slots.size()))];
    } else {
        mPoolClass.push_back(className);
        slot = int(mPoolClass.size());
        slots.push_back(slot);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, mPool);
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, slot);
    lua_pop(L, 1);
}

// Pushes a pool entry, preferring one of the class (any class for an empty name); false when the
// pool has none.
bool ScriptFuzzer::pushPoolObject(lua_State* L, const std::string& className, std::string* description) {
    if (mPoolClass.empty()) return false;
    int slot;
    if (!className.empty()) {
        const auto slots = mSlotsOf.find(className);
        if (slots == mSlotsOf.end() || slots->second.empty()) return false;
        slot = slots->second[random(uint32_t(slots->second.size()))];
    } else {
        slot = int(random(uint32_t(mPoolClass.size()))) + 1;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, mPool);
    lua_rawgeti(L, -1, slot);
    lua_remove(L, -2);
    if (description) *description = "pool[" + std::to_string(slot) + "]:" + mPoolClass[size_t(slot - 1)];
    return true;
}

// Pushes one random argument and describes it.
std::string ScriptFuzzer::pushArgument(lua_State* L) {
    static const std::string kLong(5000, 'x');
    static const char* const kTexts[] = {"a", "energy", "titan", "Wall", "idle", "fuzz1", "scripts/none.lua"};
    // The edge numbers: picks 3 to 9, and 20.
    static const struct {
        double value;
        const char* text;
    } kNumbers[] = {{0, "0"},
                    {-1, "-1"},
                    {2147483648.0, "2^31"},
                    {9007199254740992.0, "2^53"},
                    {std::numeric_limits<double>::quiet_NaN(), "0/0"},
                    {HUGE_VAL, "1/0"},
                    {-HUGE_VAL, "-1/0"},
                    {-2147483649.0, "-2^31-1"}};
    const uint32_t pick = random(27);
    if (pick == 26) return pushLargeValue(L);
    if ((pick >= 3 && pick <= 9) || pick == 20) {
        const auto& number = kNumbers[pick == 20 ? 7 : pick - 3];
        lua_pushnumber(L, number.value);
        return number.text;
    }
    switch (pick) {
    case 0:
        lua_pushnil(L);
        return "nil";
    case 1:
        lua_pushboolean(L, 1);
        return "true";
    case 2:
        lua_pushboolean(L, 0);
        return "false";
    case 10: {
        const int value = int(random(21));
        lua_pushnumber(L, value);
        return std::to_string(value);
    }
    case 11: {
        const double value = double(random(10000)) / 100.0;
        lua_pushnumber(L, value);
        return std::to_string(value);
    }
    case 12:
        lua_pushstring(L, "");
        return "''";
    case 13:
        lua_pushlstring(L, kLong.data(), kLong.size());
        return "string.rep('x', 5000)";
    case 14:
        lua_pushstring(L, "\xff\xfe\xc3\x28\xa0\xe2\x82");
        return "'\\255\\254\\195\\040\\160\\226\\130'";
    case 15: {
        const char* text = kTexts[random(std::size(kTexts))];
        lua_pushstring(L, text);
        return std::string("'") + text + "'";
    }
    case 16:
        lua_newtable(L);
        return "{}";
    case 17: {
        const double x = double(random(90)) - 3, y = double(random(90)) - 3;
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, x);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, y);
        lua_setfield(L, -2, "y");
        return "{x = " + std::to_string(x) + ", y = " + std::to_string(y) + "}";
    }
    case 18:
    case 19:
        lua_getglobal(L, "fuzzCallback");
        return "fuzzCallback";
    case 24:
        if (!mUids.empty()) {
            const double uid = mUids[random(uint32_t(mUids.size()))];
            lua_pushnumber(L, uid);
            return std::to_string(int64_t(uid));
        }
        [[fallthrough]];
    case 25: {
        const int value = int(random(4));
        lua_pushnumber(L, value);
        return std::to_string(value);
    }
    case 21: {
        const std::string& className = mClassNames[random(uint32_t(mClassNames.size()))];
        lua_getglobal(L, className.c_str());
        return className;
    }
    default: {
        std::string description;
        if (pushPoolObject(L, "", &description)) return description;
        lua_pushnil(L);
        return "nil";
    }
    }
}

std::string ScriptFuzzer::pushArguments(lua_State* L, int* count) {
    static const int kCounts[] = {0, 1, 1, 2, 2, 2, 3, 3, 4, 6};
    *count = kCounts[random(std::size(kCounts))];
    std::string text;
    for (int i = 0; i < *count; ++i)
        text += (i ? ", " : "") + pushArgument(L);
    return text;
}

// Calls the function below `count` arguments already pushed (self included), protected; keeps
// what it returns.
void ScriptFuzzer::invoke(lua_State* L, const std::string& call, int count, const std::string& description,
                          bool keep) {
    trace(description);
    const int base = lua_gettop(L) - count - 1;
    ++mStepCalls;
    ++mCalls;
    mWatchdog->progress();
    int status = 0;
    timed(call, [&] { status = lua_pcall(L, count, LUA_MULTRET, 0); });
    if (status == 0) {
        mHooks.keepOwned(L, call, base + 1, lua_gettop(L));
        for (int i = base + 1; i <= lua_gettop(L); ++i) {
            addToPool(L, i);
            if (keep && !classOf(L, i).empty()) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, mAsked);
                lua_pushvalue(L, i);
                lua_rawseti(L, -2, ++mAskedCount);
                lua_pop(L, 1);
            }
        }
    }
    lua_settop(L, base);
}

bool ScriptFuzzer::callGlobal(lua_State* L, const std::string& name, const std::string& argument) {
    const int top = lua_gettop(L);
    trace(name + "(" + (argument.empty() ? "" : "'" + argument + "'") + ")");
    lua_getglobal(L, name.c_str());
    if (!argument.empty()) lua_pushstring(L, argument.c_str());
    const bool ok = lua_pcall(L, argument.empty() ? 0 : 1, 0, 0) == 0;
    lua_settop(L, top);
    return ok;
}

// In the first third of a run nothing is ended on purpose, so that every class is reached.
bool ScriptFuzzer::mayEnd(const std::string& name) const {
    return mStep > mSteps / 3 || !isEnding(name);
}

void ScriptFuzzer::callFunction(lua_State* L, const std::string& name) {
    if (!mayEnd(name)) return;
    lua_getglobal(L, name.c_str());
    int count = 0;
    const std::string args = pushArguments(L, &count);
    invoke(L, name, count, name + "(" + args + ")");
}

// A method of the class on self: mostly an object of the class, sometimes another class's object,
// the class table or nil. While it runs, its object is on the fuzzer's call stack.
void ScriptFuzzer::callMethod(lua_State* L, const std::string& className, const std::string& method) {
    if (!mayEnd(method)) return;
    const int top = lua_gettop(L);
    lua_getglobal(L, className.c_str());
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_getfield(L, -1, method.c_str());
    lua_remove(L, -2);
    std::string self;
    const uint32_t pick = random(100);
    if (pick < 80 && pushPoolObject(L, className, &self)) {
        if (luaKiv::LuaPtrContainer* container = luaKiv::toContainer(L, -1))
            if (container->get()) mReached.insert(className);
    } else if (pick < 88 && pushPoolObject(L, "", &self)) {
    } else if (pick < 94) {
        lua_getglobal(L, className.c_str());
        self = className;
    } else {
        lua_pushnil(L);
        self = "nil";
    }
    const std::string selfClass = classOf(L, -1);
    const bool running = !selfClass.empty();
    if (running) {
        lua_pushvalue(L, -1);
        mRunning.push_back({selfClass, luaL_ref(L, LUA_REGISTRYINDEX), className + "." + method});
        if (const gameAPI::StarBase* base = gameAPI::profile::getStarBase()) {
            mRunning.back().held[0] = base->getCrystals();
            for (int type = 0; type < 3; ++type)
                mRunning.back().held[type + 1] = base->getResource(type);
        }
    }
    int count = 0;
    const std::string args = pushArguments(L, &count);
    if (running) { // the arguments, for a payment's handler that runs the method again
        lua_createtable(L, count, 0);
        for (int i = 1; i <= count; ++i) {
            lua_pushvalue(L, -1 - count + i - 1);
            lua_rawseti(L, -2, i);
        }
        mRunning.back().arguments = luaL_ref(L, LUA_REGISTRYINDEX);
        mRunning.back().count = count;
    }
    invoke(L, className + "." + method, count + 1,
           className + "." + method + "(" + self + (count ? ", " + args : "") + ")");
    if (running) {
        release(L, mRunning.back());
        mRunning.pop_back();
    }
    lua_settop(L, top);
}

// Ends an object whose method the fuzzer's operations are running, mostly the innermost, with an
// ending method of its class.
void ScriptFuzzer::endWhatRuns(lua_State* L) {
    if (mRunning.empty()) return;
    const size_t at = chance(70) ? mRunning.size() - 1 : random(uint32_t(mRunning.size()));
    const Running running = mRunning[at];
    const auto ending = mEnding.find(running.className);
    if (ending == mEnding.end() || ending->second.empty()) return;
    const std::string& method = ending->second[random(uint32_t(ending->second.size()))];
    const int top = lua_gettop(L);
    lua_getglobal(L, running.className.c_str());
    lua_getfield(L, -1, method.c_str());
    lua_remove(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, running.self);
    invoke(L, running.className + "." + method, 1,
           running.className + "." + method + "(the running " + running.className + ")");
    lua_settop(L, top);
}

// Leaves the current base, as a script could, the crystals and resources the running method has
// taken so far, and for what it stored the room for as much again: enough for one more action
// only, so a run again that is not priced on the settled state shows.
void ScriptFuzzer::leaveRoomForOneMore(const Running& running) {
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!base || running.held[0] < 0) return;
    const int64_t taken = int64_t(running.held[0]) - base->getCrystals();
    if (taken > 0 && taken != base->getCrystals())
        base->addCrystals(int(taken - base->getCrystals()), "fuzz: one more");
    for (int type = 0; type < 3; ++type) {
        if (gameAPI::profile::getStarBase() != base) return; // a handler released it
        const int now = base->getResource(type);
        const int64_t change = int64_t(now) - running.held[type + 1];
        if (change < 0) {
            // What it took, once more; storages that cannot give it are left as they are.
            if (!base->addResource(type, int(-change - now))) continue;
        } else if (change > 0) {
            const int room = base->getFreeSpaceForResource(type);
            if (room > change) base->creditResource(type, int(room - change)); // room for as much again
        }
    }
}

// Runs again, from a payment's handler, the method the innermost operation runs: on the same
// object, with the same arguments; at times with room or resources for one more action only.
void ScriptFuzzer::runAgain(lua_State* L) {
    if (mRunning.empty()) return;
    const Running running = mRunning.back();
    if (chance(50)) leaveRoomForOneMore(running);
    const size_t dot = running.method.find('.');
    const int top = lua_gettop(L);
    lua_getglobal(L, running.method.substr(0, dot).c_str());
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_getfield(L, -1, running.method.substr(dot + 1).c_str());
    lua_remove(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, running.self);
    lua_rawgeti(L, LUA_REGISTRYINDEX, running.arguments);
    for (int i = 1; i <= running.count; ++i)
        lua_rawgeti(L, top + 3, i);
    lua_remove(L, top + 3);
    invoke(L, running.method, running.count + 1,
           running.method + "(the running " + running.className + ", its arguments again)");
    lua_settop(L, top);
}

// A plain argument of a manifest kind: a small number, a flag, a text, a position, a table, or an
// object of the class from the pool (nil without one).
std::string ScriptFuzzer::pushKind(lua_State* L, const std::string& kind) {
    if (kind.rfind("o:", 0) == 0) {
        std::string description;
        if (pushPoolObject(L, kind.substr(2), &description)) return description;
        lua_pushnil(L);
        return "nil";
    }
    switch (kind.empty() ? 't' : kind[0]) {
    case 'i':
    case 'u':
    case 'n': {
        const int value = int(random(3));
        lua_pushinteger(L, value);
        return std::to_string(value);
    }
    case 'b':
        lua_pushboolean(L, 1);
        return "true";
    case 's':
        lua_pushstring(L, "fuzz");
        return "'fuzz'";
    case 'v':
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, 5);
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, 5);
        lua_setfield(L, -2, "y");
        return "{x = 5, y = 5}";
    default:
        lua_newtable(L);
        return "{}";
    }
}

// From inside a callback: releases what scripts hold (another base, or the game's shutdown), then
// calls every method that returns an object on an object of each class held from before. What
// they return is kept and used at the next step's start, after the safe point (useAsked): none of
// it may name an object freed there.
void ScriptFuzzer::askAfterRelease(lua_State* L) {
    const int top = lua_gettop(L);
    std::vector<std::pair<std::string, int>> held; // class, registry reference
    for (const auto& [className, getters] : mObjectGetters) {
        (void)getters;
        if (pushPoolObject(L, className, nullptr))
            held.push_back({className, luaL_ref(L, LUA_REGISTRYINDEX)});
    }
    if (chance(50)) {
        requestStarBase(L);
    } else {
        lua_getglobal(L, "gameShutdown");
        invoke(L, "gameShutdown", 0, "gameShutdown()");
    }
    lua_settop(L, top);
    for (const auto& [className, self] : held) {
        for (const auto& [method, kinds] : mObjectGetters[className]) {
            lua_getglobal(L, className.c_str());
            lua_getfield(L, -1, method.c_str());
            lua_remove(L, -2);
            lua_rawgeti(L, LUA_REGISTRYINDEX, self);
            std::string args;
            for (const std::string& kind : kinds)
                args += ", " + pushKind(L, kind);
            invoke(L, className + "." + method, int(kinds.size()) + 1,
                   className + "." + method + "(a " + className + " held from before the release" + args +
                       ")",
                   true);
            lua_settop(L, top);
        }
        luaL_unref(L, LUA_REGISTRYINDEX, self);
    }
}

// After the safe point: a few methods of each object that askAfterRelease's calls returned.
void ScriptFuzzer::useAsked(lua_State* L) {
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, mAsked);
    const int asked = lua_gettop(L);
    for (int i = 1; i <= mAskedCount; ++i) {
        lua_rawgeti(L, asked, i);
        const std::string className = classOf(L, -1);
        const auto methods = mMethods.find(className);
        if (methods != mMethods.end() && !methods->second.empty())
            for (int use = 0; use < kUsesOfAsked; ++use) {
                const std::string& method = methods->second[random(uint32_t(methods->second.size()))];
                lua_getglobal(L, className.c_str());
                lua_getfield(L, -1, method.c_str());
                lua_remove(L, -2);
                lua_pushvalue(L, asked + 1);
                int count = 0;
                const std::string args = pushArguments(L, &count);
                invoke(L, className + "." + method, count + 1,
                       className + "." + method + "(asked[" + std::to_string(i) + "]" +
                           (count ? ", " + args : "") + ")");
            }
        lua_settop(L, asked);
    }
    lua_settop(L, top);
    luaL_unref(L, LUA_REGISTRYINDEX, mAsked);
    lua_newtable(L);
    mAsked = luaL_ref(L, LUA_REGISTRYINDEX);
    mAskedCount = 0;
}

// Asks for another star base, which releases the current one.
void ScriptFuzzer::requestStarBase(lua_State* L) {
    auto request = kEndTheStarBase.begin();
    std::advance(request, random(uint32_t(kEndTheStarBase.size())));
    lua_getglobal(L, request->c_str());
    lua_pushstring(L, "p2");
    int count = 0;
    const std::string args = pushArguments(L, &count);
    invoke(L, *request, count + 1, *request + "('p2'" + (count ? ", " + args : "") + ")");
}

// Ends game sprites from inside a callback, the one whose listener runs among them: clears the
// particles' queue, or shuts the game down (its teardown clears the effects' and the map's), or
// sends a template's next sprites to another queue (the map's, the effects', the particles' or the
// tools').
void ScriptFuzzer::clearSpriteQueue(lua_State* L) {
    const int top = lua_gettop(L);
    const uint32_t pick = random(3);
    if (pick < 2) {
        const char* clear = pick == 0 ? "removeAllParticles" : "gameShutdown";
        lua_getglobal(L, clear);
        invoke(L, clear, 0, std::string(clear) + "()");
        lua_settop(L, top);
        return;
    }
    lua_getglobal(L, "GameSpriteTemplate");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_getfield(L, -1, "setQueue");
    lua_remove(L, -2);
    std::string self;
    if (!pushPoolObject(L, "GameSpriteTemplate", &self)) {
        lua_settop(L, top);
        return;
    }
    static const int kQueues[] = {11, 12, 15, 16};
    const int queue = kQueues[random(uint32_t(std::size(kQueues)))];
    lua_pushinteger(L, queue);
    invoke(L, "GameSpriteTemplate.setQueue", 2,
           "GameSpriteTemplate.setQueue(" + self + ", " + std::to_string(queue) + ")");
    lua_settop(L, top);
}

// A class that has methods and an object in the pool, mostly one not reached yet.
std::string ScriptFuzzer::pickClass() {
    std::vector<std::string> candidates;
    for (const auto& [className, slots] : mSlotsOf)
        if (mMethods.count(className) && !mReached.count(className)) candidates.push_back(className);
    if (!candidates.empty() && chance(70)) return candidates[random(uint32_t(candidates.size()))];
    const std::string& className = mPoolClass[random(uint32_t(mPoolClass.size()))];
    return mMethods.count(className) ? className : mClassNames[random(uint32_t(mClassNames.size()))];
}

// One random operation; `nested` inside a script callback.
void ScriptFuzzer::operate(bool nested) {
    lua_State* L = luaKiv::getLuaState();
    const uint32_t pick = random(100);
    if (pick < 30) {
        callFunction(L, mFunctions[random(uint32_t(mFunctions.size()))]);
    } else if (pick < 80) {
        if (mPoolClass.empty()) return;
        const std::string className = pickClass();
        const auto methods = mMethods.find(className);
        if (methods != mMethods.end() && !methods->second.empty())
            callMethod(L, className, methods->second[random(uint32_t(methods->second.size()))]);
    } else if (pick < 92 && mStep > mSteps / 3) {
        std::string className =
            mPoolClass.empty() ? std::string() : mPoolClass[random(uint32_t(mPoolClass.size()))];
        const auto ending = mEnding.find(className);
        if (ending != mEnding.end())
            callMethod(L, className, ending->second[random(uint32_t(ending->second.size()))]);
    } else if (pick < 96 && mStep > mSteps / 2) {
        auto request = kRequests.begin();
        std::advance(request, random(uint32_t(kRequests.size())));
        callFunction(L, *request);
    } else if (!nested) {
        // A frame of the game: the logics and sprites run, and removed elements go.
        trace("-- a frame");
        timed("a frame", mHooks.frame);
    }
}

// Every script callback: while the step's budget lasts, maybe an end of what runs, a request for
// another base or a clear of a sprites' queue, then a few more operations; then an answer of a
// random kind.
int ScriptFuzzer::onCallback(lua_State* L) {
    auto* self = static_cast<ScriptFuzzer*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (self->idle()) return 0; // outside the run: setting up or tearing down
    ++self->mCallbacks;
    if (++self->mStepCallbacks > kCallbacksPerStep) {
        std::fprintf(stderr, "script fuzzer: more than %ld script callbacks in one step: a hang\n",
                     kCallbacksPerStep);
        dumpTrace();
        std::abort();
    }
    self->mWatchdog->progress();
    // The answer is the fuzzer's work, not the calling code's: its operations are timed each on
    // its own, and the rest (their arguments, the value handed back) counts for no call.
    self->untimed([self, L] {
        const int top = lua_gettop(L);
        if (self->mDepth < kCallbackDepth && self->mStepCalls < kCallsPerStep) {
            ++self->mDepth;
            const bool late = self->mStep > self->mSteps / 3;
            if (self->mAnswers.endWhatRuns && late && self->chance(kEndWhatRunsPercent)) self->endWhatRuns(L);
            if (self->mAnswers.requestStarBase && late && self->chance(kRequestPercent))
                self->requestStarBase(L);
            if (self->mAnswers.clearSpriteQueue && late && self->chance(kClearSpritesPercent))
                self->clearSpriteQueue(L);
            if (self->mAnswers.askAfterRelease && late && self->chance(kAskAfterReleasePercent))
                self->askAfterRelease(L);
            const bool paying = lua_toboolean(L, lua_upvalueindex(2));
            if (self->mAnswers.runAgainWhilePaying && paying && self->chance(kRunAgainPercent))
                self->runAgain(L);
            for (int i = 0, n = int(self->random(3)) + 1; i < n; ++i)
                self->operate(true);
            --self->mDepth;
        }
        lua_settop(L, top);
        self->pushArgument(L);
    });
    return 1;
}

std::string ScriptFuzzer::run(uint32_t seed, int steps) {
    sSeed = seed;
    mSeed = seed;
    mTimeCheck = envNumber("KIV_SCRIPT_FUZZ_TIME_CHECK", 0) != 0;
    mSlowCalls.clear();
    mSlowest = {};
    if (mTimeCheck) {
        std::printf("script fuzzer: seed %u: every call is bound to %.1f s of processor time", seed,
                    kCallSeconds);
        for (const auto& [call, seconds] : timeAllowances())
            std::printf("; %s to %.1f s", call.c_str(), seconds);
        std::printf("\n");
    }
    mDigest = kDigestStart;
    mCalls = 0;
    mCallbacks = 0;
    mRandom.seed(seed);
    // The engine's streams too: a seed makes the same run in any process, after any other run.
    math::seedRandom(seed);
    math::logicRandom().seed(seed);
    mSteps = steps;
    FuzzWatchdog watchdog;
    mWatchdog = &watchdog;
    AssertCapture asserts;
    for (mStep = 0; mStep < steps; ++mStep) {
        mStepCalls = 0;
        mStepCallbacks = 0;
        if (mAskedCount > 0) {
            trace("-- what the objects held past a release handed out, after the safe point");
            useAsked(luaKiv::getLuaState());
        }
        if (!mHooks.entries.empty() && chance(kEntryPercent)) {
            const auto& entry = mHooks.entries[random(uint32_t(mHooks.entries.size()))];
            trace("-- " + entry.first);
            watchdog.progress();
            timed("the entry " + entry.first, entry.second);
        } else {
            operate(false);
        }
        if (mHooks.afterStep) mHooks.afterStep();
    }
    mWatchdog = nullptr;
    if (mTimeCheck)
        std::printf("script fuzzer: seed %u: the slowest call was %s, %.2f s of processor time\n", seed,
                    mSlowest.first.c_str(), mSlowest.second);
    std::ostringstream faults;
    for (const RaisedAssert& raised : asserts.raised())
        if (raised.fatal) faults << "fatal assertion " << raised.expression << "\n";
    faults << mSlowCalls;
    if (!faults.str().empty()) {
        faults << "seed " << seed << ", the last calls:\n";
        for (const std::string& line : sTrace)
            faults << "  " << line << "\n";
    }
    return faults.str();
}

void ScriptFuzzer::watch(const std::function<void()>& body) {
    FuzzWatchdog watchdog;
    mWatchdog = &watchdog;
    mStepCalls = 0;
    mStepCallbacks = 0;
    body();
    mWatchdog = nullptr;
}

} // namespace test
