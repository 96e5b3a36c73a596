// Calls every registered method and global function with arguments a script may pass by mistake:
// none, nils, wrong types, negative, out-of-range, NaN and odd texts; on no object, on the class
// table, on an object of another class and on a live object. No call may crash, raise a fatal
// assertion or raise a Lua error other than the self check.
#include "tests/sources/script/script_objects_fixture.h"

#include "native/core/vary.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/support/assert_capture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace script_api_sweep_test {

namespace pd = game_logic::profile_data;

// Methods swept only outside a battle: they end the battle the battle sweep keeps running.
const std::set<std::string> kEndTheBattle = {"StarBaseHelper.finishBattle"};

// One set of arguments after self: pushes them and gives their count.
struct ArgumentSet {
    const char* name;
    int (*push)(lua_State* L);
};

// A userdata of a bound class (a star-base action) for arguments of other kinds or classes.
int sForeignObject = LUA_NOREF;

int pushRepeated(lua_State* L, void (*one)(lua_State*)) {
    for (int i = 0; i < 8; ++i)
        one(L);
    return 8;
}

const ArgumentSet kArgumentSets[] = {
    {"()", [](lua_State*) { return 0; }},
    {"nil x 8", [](lua_State* L) { return pushRepeated(L, [](lua_State* S) { lua_pushnil(S); }); }},
    {"wrong types",
     [](lua_State* L) {
         for (int i = 0; i < 2; ++i) {
             lua_newtable(L);
             lua_pushboolean(L, 1);
             lua_pushcfunction(L, [](lua_State*) { return 0; });
             lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(&test::kSkipped)));
         }
         return 8;
     }},
    {"-1 x 8", [](lua_State* L) { return pushRepeated(L, [](lua_State* S) { lua_pushnumber(S, -1); }); }},
    {"2^31 x 8",
     [](lua_State* L) { return pushRepeated(L, [](lua_State* S) { lua_pushnumber(S, 2147483648.0); }); }},
    {"NaN x 8", [](lua_State* L) { return pushRepeated(L, [](lua_State* S) { lua_pushnumber(S, NAN); }); }},
    {"\"\" x 8", [](lua_State* L) { return pushRepeated(L, [](lua_State* S) { lua_pushstring(S, ""); }); }},
    {"40 characters x 8",
     [](lua_State* L) {
         return pushRepeated(
             L, [](lua_State* S) { lua_pushstring(S, "0123456789abcdefghij0123456789ABCDEFGHIJ"); });
     }},
    {"an object of a class x 8",
     [](lua_State* L) {
         return pushRepeated(L, [](lua_State* S) { lua_rawgeti(S, LUA_REGISTRYINDEX, sForeignObject); });
     }},
};

enum class Self { None, ClassTable, OtherClass, Object };
const char* selfName(Self self) {
    switch (self) {
    case Self::None:
        return "without self";
    case Self::ClassTable:
        return "on the class table";
    case Self::OtherClass:
        return "on another class's object";
    case Self::Object:
        return "on its object";
    }
    return "";
}

class ScriptApiSweepTest : public test::ScriptObjectsFixture {
protected:
    void SetUp() override {
        ScriptObjectsFixture::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& [className, rows] : mManifest.classes)
            for (const test::ManifestRow& row : rows)
                if (row.classLevel) mClassLevel.insert(className + "." + row.name);
        lua_State* L = luaKiv::getLuaState();
        ASSERT_TRUE(run("sweepAction = createProtocolAction('sweep')"));
        lua_getglobal(L, "sweepAction");
        harvest(L, lua_gettop(L), lua_gettop(L));
        sForeignObject = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void TearDown() override {
        sForeignObject = LUA_NOREF;
        ScriptObjectsFixture::TearDown();
    }

    // Pushes a value for self; false when there is none of that kind for the class.
    bool pushSelf(lua_State* L, const std::string& className, Self self) {
        if (self == Self::None) return true;
        if (self == Self::ClassTable) {
            lua_getglobal(L, className.c_str());
            return true;
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
        if (self == Self::Object) {
            lua_getfield(L, -1, className.c_str());
        } else {
            // Any kept object of another class.
            lua_pushnil(L);
            bool found = false;
            while (lua_next(L, -2)) {
                if (className != lua_tostring(L, -2)) {
                    lua_remove(L, -2);
                    found = true;
                    break;
                }
                lua_pop(L, 1);
            }
            if (!found) lua_newuserdata(L, sizeof(void*)); // a userdata of no class
        }
        lua_remove(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        return true;
    }

    // One call; a fault is added to the report.
    void call(const std::string& owner, const std::string& name, Self self, const ArgumentSet& args) {
        call(owner, name, self, args.name, args.push);
    }

    // The arguments of the manifest's kinds with values at one edge: 0 lowest, 1 zero, 2 highest;
    // an object argument is a live object of its class when the sweep kept one.
    int pushKinds(lua_State* L, const std::string& kinds, int edge) {
        if (kinds == "-") return 0;
        int count = 0;
        size_t at = 0;
        while (at <= kinds.size()) {
            const size_t comma = std::min(kinds.find(',', at), kinds.size());
            const std::string kind = kinds.substr(at, comma - at);
            at = comma + 1;
            ++count;
            if (kind == "i" || kind == "u" || kind == "n") {
                const double values[3][3] = {{-1, 0, 2147483648.0}, {-1, 0, 4294967296.0}, {NAN, 0, 1e300}};
                lua_pushnumber(L, values[kind == "i" ? 0 : kind == "u" ? 1 : 2][edge]);
            } else if (kind == "b") {
                lua_pushboolean(L, edge != 0);
            } else if (kind == "s") {
                lua_pushstring(L, edge == 0   ? ""
                                  : edge == 1 ? "a"
                                              : "0123456789abcdefghij0123456789ABCDEFGHIJ");
            } else if (kind == "v") {
                const double values[3] = {-1, 0, NAN};
                lua_createtable(L, 0, 2);
                lua_pushnumber(L, values[edge]);
                lua_setfield(L, -2, "x");
                lua_pushnumber(L, edge == 2 ? 2147483648.0 : values[edge]);
                lua_setfield(L, -2, "y");
            } else if (kind == "t") {
                lua_newtable(L);
            } else if (kind.rfind("o:", 0) == 0) {
                if (!pushSelf(L, kind.substr(2), Self::Object)) lua_pushnil(L);
            } else {
                lua_pushnil(L);
            }
        }
        return count;
    }

    void callWithKinds(const std::string& owner, const test::ManifestRow& row, Self self) {
        static const char* const kEdges[] = {"its kinds at the low edge", "its kinds at zero",
                                             "its kinds at the high edge"};
        for (int edge = 0; edge < 3; ++edge)
            call(owner, row.name, self, kEdges[edge],
                 [this, &row, edge](lua_State* L) { return pushKinds(L, row.args, edge); });
    }

    void call(const std::string& owner, const std::string& name, Self self, const char* argsName,
              const std::function<int(lua_State*)>& push) {
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        if (owner.empty()) {
            lua_getglobal(L, name.c_str());
        } else {
            lua_getglobal(L, owner.c_str());
            lua_getfield(L, -1, name.c_str());
            lua_remove(L, -2);
        }
        // Only native functions: a fixture's script may have left Lua functions among the globals.
        if (!lua_iscfunction(L, -1) || !pushSelf(L, owner, self)) {
            lua_settop(L, top);
            return;
        }
        const int count = push(L) + (self == Self::None ? 0 : 1);
        test::AssertCapture asserts;
        const int status = lua_pcall(L, count, LUA_MULTRET, 0);
        ++mCalls;
        const std::string where = (owner.empty() ? name : owner + "." + name) + " " + selfName(self) +
                                  " with " + argsName + (mWithBase ? " (star base)" : " (no star base)");
        for (const test::RaisedAssert& raised : asserts.raised())
            if (raised.fatal) mFaults << where << ": fatal assertion " << raised.expression << "\n";
        if (status != 0) {
            // The self check may refuse anything but the class's own object; a class-level
            // function also takes its class table.
            const bool selfRefused = !owner.empty() && self != Self::Object &&
                                     !(self == Self::ClassTable && mClassLevel.count(owner + "." + name));
            // Registrations of other parts of the program (the engine's API) follow their own
            // argument rules; only the game's must not raise.
            const bool game = owner.empty() ? isGameFunction(name) : mManifest.classes.count(owner) > 0;
            if (!selfRefused && game)
                mFaults << where << ": Lua error " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?")
                        << "\n";
        } else {
            keepOwned(L, owner.empty() ? name : owner + "." + name, top + 1, lua_gettop(L));
            harvest(L, top + 1, lua_gettop(L));
        }
        lua_settop(L, top);
        mLog.clear();
    }

    bool isGameFunction(const std::string& name) const {
        for (const test::ManifestRow& row : mManifest.functions)
            if (row.name == name) return true;
        return false;
    }

    bool skipped(const std::string& function) const {
        return test::kSkipped.count(function) || (mWithBase && test::kEndTheStarBase.count(function)) ||
               (mPages && test::kSwitchThePage.count(function));
    }

    bool skippedMethod(const std::string& row) const {
        return test::kSkipped.count(row) || (mKeepBattle && kEndTheBattle.count(row));
    }

    void sweep() {
        mLive = test::readLiveScriptApi(luaKiv::getLuaState());
        // Two rounds: the second calls methods on the objects the first round returned.
        for (int round = 0; round < 2; ++round) {
            for (const std::string& name : mLive.functions)
                if (!skipped(name))
                    for (const ArgumentSet& args : kArgumentSets)
                        call("", name, Self::None, args);
            for (const test::ManifestRow& row : mManifest.functions)
                if (mLive.functions.count(row.name) && !skipped(row.name)) callWithKinds("", row, Self::None);
            for (const auto& [className, methods] : mLive.classes)
                for (const std::string& method : methods) {
                    if (method == "__index" || skippedMethod(className + "." + method)) continue;
                    for (Self self : {Self::None, Self::ClassTable, Self::OtherClass, Self::Object})
                        for (const ArgumentSet& args : kArgumentSets)
                            call(className, method, self, args);
                }
            for (const auto& [className, rows] : mManifest.classes)
                if (mLive.classes.count(className))
                    for (const test::ManifestRow& row : rows)
                        if (mLive.classes[className].count(row.name) &&
                            !skippedMethod(className + "." + row.name))
                            for (Self self : {Self::ClassTable, Self::Object})
                                callWithKinds(className, row, self);
        }
    }

    std::string report() {
        std::string text = mFaults.str();
        if (text.size() > 20000) text = text.substr(0, 20000) + "\n...";
        return text;
    }

    std::set<std::string> mClassLevel;
    int mCalls = 0;
    bool mWithBase = false;
    bool mKeepBattle = false;
    std::ostringstream mFaults;
};

TEST_F(ScriptApiSweepTest, NoStarBase) {
    sweep();
    EXPECT_GT(mCalls, 1000);
    EXPECT_EQ(report(), "");
}

TEST_F(ScriptApiSweepTest, WithStarBase) {
    mWithBase = true;
    ASSERT_NE(seedStarBase(), nullptr);
    seedPopup();
    seedSound();
    sweep();
    gameAPI::profile::setStarBase(nullptr);
    EXPECT_EQ(unreached(false), "");
    EXPECT_GT(mCalls, 1000);
    EXPECT_EQ(report(), "");
}

// The battle's methods on an attack in its battle state: the attacker's two marines, one of them
// spawned, an attack log that records, and the base's objects beside it.
TEST_F(ScriptApiSweepTest, WithAnAttackInBattle) {
    mWithBase = true;
    mKeepBattle = true;
    vary::QueueInfo log = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
    ASSERT_TRUE(vary::createQueue(gameAPI::AttackLog::kQueue, log));
    plist::Elem attackConfig = install(config::getIndexByName("attack"));
    attackConfig.addString("battle_time", "3m");
    attackConfig.addString("preview_time", "30s");
    plist::Elem unitsConfig = install(gameAPI::units::kUnitsConfig);
    for (int type = 0; type < gameAPI::units::numUnitTypes; ++type)
        unitsConfig.addArray(gameAPI::units::getUnitTypeName(type)).addDict(nullptr).addInt("health", 100);
    gameAPI::AttackInfo::resetLastStarPort();
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_ATTACK).modeRecords().build();
    auto* marines = profile.mutable_attack_mode_data()->add_units();
    marines->set_type(game_logic::units::SPACE_MARINE);
    marines->set_count(2);
    marines->set_level(0);
    marines->set_star_port_uid(11);
    gameAPI::StarBase* base = make(profile);
    ASSERT_NE(base, nullptr);
    gameAPI::profile::setStarBase(base);
    gameAPI::AttackInfo* attack = base->getAttackInfo();
    ASSERT_TRUE(attack->startPreview());
    attack->setStatus(gameAPI::AttackInfo::sGoingToBattle);
    ASSERT_TRUE(attack->startBattle());
    ASSERT_TRUE(attack->spawnUnit(gameAPI::AttackInfo::atOwn, 0, {3.0f, 4.0f}, false));
    ASSERT_TRUE(attack->inBattle());
    seed("AttackInfo", attack);
    seed("PlayerInfo", base->getPlayerInfo());
    seed("WarGames", base->getWarGames());
    seed("CorporateWars", base->getCorporateWars());
    sweep();
    EXPECT_TRUE(attack->inBattle()); // no call ended it
    gameAPI::profile::setStarBase(nullptr);
    for (const char* className : {"AttackInfo", "PlayerInfo", "WarGames", "CorporateWars", "StarBase"})
        EXPECT_TRUE(reached(className)) << className;
    EXPECT_GT(mCalls, 1000);
    EXPECT_EQ(report(), "");
}

TEST_F(ScriptApiSweepTest, InABattle) {
    seedEntity();
    seedBattle();
    seedSprites();
    // A step of the battle runs the logics in the states the calls left.
    sweep();
    EXPECT_EQ(unreached(true), "");
    vary::update(1.0f / 30.0f);
    EXPECT_GT(mCalls, 1000);
    EXPECT_EQ(report(), "");
    map::shutdown();
    pathfinder::shutdown();
}

} // namespace script_api_sweep_test
