// A seeded random script fuzzer. From a star base current for scripts (its records and a building
// of every kind) and a battle on the map (map objects with their logics, an entity, sprites, UI
// elements, a popup page and a game sound), each seed calls random global functions and methods
// with random arguments, mixes in destroying calls, star-base and scene requests and battle steps,
// and answers every script callback (event handler, map-object scripts, global hooks, functions
// handed as arguments) with more such calls. A crash, a sanitizer report or a fatal assertion
// fails the seed; a hang is caught by a bound on the work of one step and a wall bound on progress.
//
// `make test` runs the fixed seeds below. ScriptFuzzTest.NewSeed runs the seed in
// KIV_SCRIPT_FUZZ_SEED for KIV_SCRIPT_FUZZ_STEPS steps; `make fuzz` runs it on new seeds
// (fuzz/run-script-fuzzer.sh). KIV_SCRIPT_FUZZ_TRACE=1 prints every call before it is made: the
// repro of a failing seed. Every class with instance methods must be reached on a live
// object of its own, except those the fixture lists as unable to exist here.
#include "tests/sources/script/script_objects_fixture.h"

#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/profile/profile.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace script_fuzz_test {

// The seeds `make test` runs, each of kFixedSteps steps.
constexpr uint32_t kFixedSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int kFixedSteps = 3000;

// Work bounds: the calls one step (with the callbacks it causes) may make, the callback entries
// after which a step counts as hung, and the seconds without progress after which the run is
// stopped (no step comes near it, also on a loaded machine).
constexpr int kCallsPerStep = 40;
constexpr long kCallbacksPerStep = 100000;
constexpr int kCallbackDepth = 3;
constexpr int kWallBoundSeconds = 240;
constexpr size_t kPerClass = 6; // objects the pool keeps of one class; a newer one replaces one
constexpr size_t kTraceLength = 48;

// Global functions the fuzzer calls only as requests: they end the star base or the scene.
const std::set<std::string> kRequests = [] {
    std::set<std::string> names = test::kEndTheStarBase;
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

uint32_t envNumber(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? uint32_t(std::strtoul(text, nullptr, 10)) : fallback;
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

// Stops the process when the run makes no progress for the wall bound.
class Watchdog {
public:
    Watchdog() : mThread([this] { watch(); }) {}
    ~Watchdog() {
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

class ScriptFuzzTest : public test::ScriptObjectsFixture {
protected:
    void SetUp() override {
        ScriptObjectsFixture::SetUp();
        if (HasFatalFailure()) return;
        sPrintTrace = envNumber("KIV_SCRIPT_FUZZ_TRACE", 0) != 0;
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(&dumpTrace);
#endif
    }
    void TearDown() override {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(nullptr);
#endif
        lua_State* L = luaKiv::getLuaState();
        if (L) {
            lua_pushnil(L); // the hooks go before the objects they would be called for
            lua_setmetatable(L, LUA_GLOBALSINDEX);
        }
        map::shutdown();
        pathfinder::shutdown();
        // The base went to the profile, as a loaded one does; what the calls left of it goes there.
        gameAPI::profile::releaseStarBase();
        ScriptObjectsFixture::TearDown();
        sTrace.clear();
    }

    // The scene of one seed, with every callback answered by the fuzzer.
    void buildScene() {
        lua_State* L = luaKiv::getLuaState();
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &ScriptFuzzTest::onCallback, 1);
        lua_setglobal(L, "fuzzCallback");
        // Every map object gets a script whose every method makes calls.
        ASSERT_TRUE(run(R"(
            fuzzAnswer = {__index = function() return fuzzCallback end}
            function LuaCreateGameObject(typeName, native)
                fuzzCallback(typeName, native)
                return setmetatable({typeName = typeName, native = native}, fuzzAnswer)
            end
        )"));
        gameAPI::StarBase* base = seedStarBase();
        ASSERT_NE(base, nullptr);
        mBase.release(); // the profile owns the current base: a request ends it as in the program
        seedEntity();
        seedBattle();
        seedSprites();
        seedPopup();
        seedSound();
        ASSERT_TRUE(run(R"(
            fuzzHandler = setmetatable({}, fuzzAnswer)
            local elements = {}
            for i = 1, 3 do
                elements[i] = UIElement_create('fuzz' .. i, i ~= 2)
                if i > 1 then elements[i - 1]:addChild(elements[i]) end
            end
            fuzzElements = elements
            -- Every hook the program looks up by name answers with calls.
            setmetatable(_G, {__index = function(_, name)
                if type(name) == 'string' and (name:find('^on') or name:find('^[Ll]ua') or name == 'GameLogicInit') then
                    return fuzzCallback
                end
            end})
        )"));
        lua_getglobal(L, "fuzzElements");
        const int elements = lua_gettop(L);
        for (int i = 1; i <= 3; ++i) {
            lua_rawgeti(L, elements, i);
            keepOwned(L, "UIElement_create", lua_gettop(L), lua_gettop(L));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // The base's event handler, which the base owns; the base runs, so its processes go on.
        auto* handler = new GameAPIEventHandler();
        lua_getglobal(L, "fuzzHandler");
        handler->setHandlerRef(luaKiv::fromLua<luaKiv::LuaRef>(L, -1));
        lua_pop(L, 1);
        base->setEventHandler(handler);
        ASSERT_TRUE(base->start());
        indexTargets();
    }

    // The functions and methods to call, and every kept object as the start of the pool.
    void indexTargets() {
        lua_State* L = luaKiv::getLuaState();
        mLive = test::readLiveScriptApi(L);
        for (const std::string& name : mLive.functions) {
            lua_getglobal(L, name.c_str());
            const bool native = lua_iscfunction(L, -1);
            lua_pop(L, 1);
            if (native && !test::kSkipped.count(name) && !test::kSwitchThePage.count(name) &&
                !kRequests.count(name) && !skipped(name))
                mFunctions.push_back(name);
        }
        for (const auto& [className, methods] : mLive.classes) {
            luaL_getmetatable(L, ("luaL_" + className).c_str());
            mClassOf[lua_topointer(L, -1)] = className;
            lua_pop(L, 1);
            mClassNames.push_back(className);
            for (const std::string& method : methods) {
                if (method == "__index" || test::kSkipped.count(className + "." + method) ||
                    skipped(className + "." + method))
                    continue;
                mMethods[className].push_back(method);
                if (isEnding(method)) mEnding[className].push_back(method);
            }
        }
        lua_newtable(L);
        mPool = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            addToPool(L, lua_gettop(L), true);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        ASSERT_TRUE(run("fuzzAction = createProtocolAction('fuzz')"));
        lua_getglobal(L, "fuzzAction");
        addToPool(L, lua_gettop(L));
        lua_pop(L, 1);
        lua_getglobal(L, "fuzzElements");
        for (int i = 1; i <= int(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            addToPool(L, lua_gettop(L));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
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
    void gather(lua_State* L) {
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
                    keepOwned(L, name, top + 1, lua_gettop(L));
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
                            keepOwned(L, className + "." + method, top + 1, lua_gettop(L));
                            for (int i = top + 1; i <= lua_gettop(L); ++i)
                                addToPool(L, i);
                        }
                        lua_settop(L, top);
                    }
                }
            }
        }
    }

    static bool isEnding(const std::string& method) {
        std::string lower = method;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* word : kEndingWords)
            if (lower.find(word) != std::string::npos) return true;
        return false;
    }

    bool skipped(const std::string& call) const {
        return kNotFuzzed.count(call) != 0;
    }

    // The class of a userdata of a bound class; empty for any other value.
    std::string classOf(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return {};
        const auto found = mClassOf.find(lua_topointer(L, -1));
        lua_pop(L, 1);
        return found == mClassOf.end() ? std::string() : found->second;
    }

    // The fixture's own objects are always taken; of the classes it lists as not kept, nothing else.
    void addToPool(lua_State* L, int index, bool fixtures = false) {
        const std::string className = classOf(L, index);
        if (className.empty() || (!fixtures && test::kNotKept.count(className))) return;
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

    uint32_t random(uint32_t count) {
        return count ? uint32_t(mRandom() % count) : 0;
    }
    bool chance(int percent) {
        return random(100) < uint32_t(percent);
    }

    // Pushes a pool entry, preferring one of the class (any class for an empty name); false when
    // the pool has none.
    bool pushPoolObject(lua_State* L, const std::string& className, std::string* description) {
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
    std::string pushArgument(lua_State* L) {
        static const std::string kLong(5000, 'x');
        static const char* const kTexts[] = {"a",    "energy", "titan",           "Wall",
                                             "idle", "fuzz1",  "scripts/none.lua"};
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
        const uint32_t pick = random(26);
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

    // Calls the function below `count` arguments already pushed (self included), protected;
    // keeps what it returns.
    void invoke(lua_State* L, const std::string& call, int count, const std::string& description) {
        if (sTrace.size() == kTraceLength) sTrace.pop_front();
        sTrace.push_back(description);
        if (sPrintTrace) std::fprintf(stderr, "fuzz %u: %s\n", sSeed, description.c_str());
        const int base = lua_gettop(L) - count - 1;
        ++mStepCalls;
        ++mCalls;
        mWatchdog->progress();
        if (lua_pcall(L, count, LUA_MULTRET, 0) == 0) {
            keepOwned(L, call, base + 1, lua_gettop(L));
            for (int i = base + 1; i <= lua_gettop(L); ++i)
                addToPool(L, i);
        }
        lua_settop(L, base);
    }

    std::string pushArguments(lua_State* L, int* count) {
        static const int kCounts[] = {0, 1, 1, 2, 2, 2, 3, 3, 4, 6};
        *count = kCounts[random(std::size(kCounts))];
        std::string text;
        for (int i = 0; i < *count; ++i)
            text += (i ? ", " : "") + pushArgument(L);
        return text;
    }

    // In the first third of a run nothing is ended on purpose, so that every class is reached.
    bool mayEnd(const std::string& name) const {
        return mStep > mSteps / 3 || !isEnding(name);
    }

    void callFunction(lua_State* L, const std::string& name) {
        if (!mayEnd(name)) return;
        lua_getglobal(L, name.c_str());
        int count = 0;
        const std::string args = pushArguments(L, &count);
        invoke(L, name, count, name + "(" + args + ")");
    }

    // A method of the class on self: mostly an object of the class, sometimes another class's
    // object, the class table or nil.
    void callMethod(lua_State* L, const std::string className, const std::string method) {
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
        int count = 0;
        const std::string args = pushArguments(L, &count);
        invoke(L, className + "." + method, count + 1,
               className + "." + method + "(" + self + (count ? ", " + args : "") + ")");
        lua_settop(L, top);
    }

    // A class that has methods and an object in the pool, mostly one not reached yet.
    std::string pickClass() {
        std::vector<std::string> candidates;
        for (const auto& [className, slots] : mSlotsOf)
            if (mMethods.count(className) && !mReached.count(className)) candidates.push_back(className);
        if (!candidates.empty() && chance(70)) return candidates[random(uint32_t(candidates.size()))];
        const std::string& className = mPoolClass[random(uint32_t(mPoolClass.size()))];
        return mMethods.count(className) ? className : mClassNames[random(uint32_t(mClassNames.size()))];
    }

    // One random operation; `nested` inside a script callback.
    void operate(bool nested) {
        lua_State* L = luaKiv::getLuaState();
        const uint32_t pick = random(100);
        if (pick < 30) {
            callFunction(L, mFunctions[random(uint32_t(mFunctions.size()))]);
        } else if (pick < 80) {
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
            // A frame of the battle: the logics and sprites run, and removed elements go.
            if (sTrace.size() == kTraceLength) sTrace.pop_front();
            sTrace.push_back("-- a frame");
            if (sPrintTrace) std::fprintf(stderr, "fuzz %u: -- a frame\n", sSeed);
            vary::update(1.0f / 30.0f);
            UIElement::flushRemoved();
        }
    }

    // Every script callback: a few more operations while the step's budget lasts, then an answer
    // of a random kind.
    static int onCallback(lua_State* L) {
        auto* self = static_cast<ScriptFuzzTest*>(lua_touserdata(L, lua_upvalueindex(1)));
        if (!self->mWatchdog) return 0; // outside the run: setting up or tearing down
        ++self->mCallbacks;
        if (++self->mStepCallbacks > kCallbacksPerStep) {
            std::fprintf(stderr, "script fuzzer: more than %ld script callbacks in one step: a hang\n",
                         kCallbacksPerStep);
            dumpTrace();
            std::abort();
        }
        self->mWatchdog->progress();
        const int top = lua_gettop(L);
        if (self->mDepth < kCallbackDepth && self->mStepCalls < kCallsPerStep) {
            ++self->mDepth;
            for (int i = 0, n = int(self->random(3)) + 1; i < n; ++i)
                self->operate(true);
            --self->mDepth;
        }
        lua_settop(L, top);
        self->pushArgument(L);
        return 1;
    }

    // Runs one seed; the faults it found, empty when none.
    std::string runSeed(uint32_t seed, int steps) {
        sSeed = seed;
        mRandom.seed(seed);
        mSteps = steps;
        Watchdog watchdog;
        mWatchdog = &watchdog;
        test::AssertCapture asserts;
        for (mStep = 0; mStep < steps; ++mStep) {
            mStepCalls = 0;
            mStepCallbacks = 0;
            operate(false);
            mLog.clear();
        }
        mWatchdog = nullptr;
        std::ostringstream faults;
        for (const test::RaisedAssert& raised : asserts.raised())
            if (raised.fatal) faults << "fatal assertion " << raised.expression << "\n";
        if (!faults.str().empty()) {
            faults << "seed " << seed << ", the last calls:\n";
            for (const std::string& line : sTrace)
                faults << "  " << line << "\n";
        }
        return faults.str();
    }

    // The classes with instance methods that no call reached on a live object of theirs.
    std::string unreachedByCalls() {
        std::string text;
        for (const auto& [className, methods] : mLive.classes) {
            (void)methods;
            if (!test::kNoObject.count(className) && hasInstanceMethods(className) &&
                !mReached.count(className))
                text += (text.empty() ? "" : " ") + className;
        }
        return text;
    }

    void runAndCheck(uint32_t seed, int steps) {
        buildScene();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(runSeed(seed, steps), "") << "seed " << seed;
        const std::string unreached = unreachedByCalls();
        EXPECT_EQ(unreached, "") << "seed " << seed;
        std::string reached;
        for (const std::string& className : mReached)
            reached += " " + className;
        std::printf(
            "script fuzzer: seed %u, %d steps, %d calls, %ld callbacks; the %zu classes reached on a live "
            "object:%s\n",
            seed, steps, mCalls, mCallbacks, mReached.size(), reached.c_str());
    }

    std::mt19937 mRandom;
    Watchdog* mWatchdog = nullptr;
    int mPool = LUA_NOREF;
    std::vector<std::string> mPoolClass; // the class of each pool slot
    std::map<std::string, std::vector<int>> mSlotsOf;
    std::vector<double> mUids; // of the pool's objects at the start
    std::map<const void*, std::string> mClassOf;
    std::vector<std::string> mClassNames;
    std::vector<std::string> mFunctions;
    std::map<std::string, std::vector<std::string>> mMethods;
    std::map<std::string, std::vector<std::string>> mEnding;
    std::set<std::string> mReached;
    int mSteps = 0;
    int mStep = 0;
    int mStepCalls = 0;
    long mStepCallbacks = 0;
    int mDepth = 0;
    int mCalls = 0;
    long mCallbacks = 0; // script callbacks answered
};

class FixedSeed : public ScriptFuzzTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FixedSeed, RunsClean) {
    runAndCheck(GetParam(), kFixedSteps);
}

INSTANTIATE_TEST_SUITE_P(ScriptFuzz, FixedSeed, ::testing::ValuesIn(kFixedSeeds));

// Script callbacks that never end their step stop the run, with the last calls, instead of hanging.
TEST_F(ScriptFuzzTest, AStepWithoutEndIsStopped) {
    buildScene();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_DEATH(
        {
            Watchdog watchdog;
            mWatchdog = &watchdog;
            run("while true do fuzzCallback() end");
        },
        "script callbacks in one step: a hang");
}

// New seeds for `make fuzz`: skipped unless KIV_SCRIPT_FUZZ_SEEDS is set. Each seed is its own run
// of this test (one process per seed: a crash names its seed).
TEST_F(ScriptFuzzTest, NewSeed) {
    const char* seedText = std::getenv("KIV_SCRIPT_FUZZ_SEED");
    if (!seedText || !*seedText) GTEST_SKIP() << "KIV_SCRIPT_FUZZ_SEED is not set";
    runAndCheck(envNumber("KIV_SCRIPT_FUZZ_SEED", 1), int(envNumber("KIV_SCRIPT_FUZZ_STEPS", 20000)));
}

} // namespace script_fuzz_test
