// Calls every registered method and global function with arguments a script may pass by mistake:
// none, nils, wrong types, negative, out-of-range, NaN and odd texts; on no object, on the class
// table, on an object of another class and on a live object. No call may crash, raise a fatal
// assertion or raise a Lua error other than the self check.
#include "tests/sources/script/script_objects_fixture.h"

#include "native/core/log.h"
#include "native/core/time.h"
#include "native/core/traceback_provider.h"
#include "native/core/vary.h"
#include "proto/news.pb.h"
#include "proto/player_info.pb.h"
#include "proto/quests.pb.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/starbase/star_base_lua.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameapi/logic/achievements/achievements.h"
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/logic/buildings/military/hero_pad.h"
#include "sources/gameapi/logic/buildings/defensive/walls_helper.h"
#include "sources/gameapi/logic/buildings/military/military_buildings.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/missions/event_missions.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/periodicalevent/periodical_event.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/protocol/rules/achievements_rules.h"
#include "sources/gameapi/logic/heroes/hero_lua.h"
#include "sources/gameapi/logic/heroes/heroes_inventory_lua.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameplay/techs_logic/tech_update_logic.h"
#include "sources/gameplay/techs_logic/techs_lua.h"
#include "sources/gameplay/towers_logic/towers_lua.h"
#include "sources/gameplay/update_logic/star_base_battle_model.h"
#include "sources/gameplay/update_logic/unit_update_logic_lua.h"
#include "tests/native/graphics/image_files.h"
#include "tests/samples/recorded_rows.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "native/common/content.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"
#include "sources/gameapi/protocol/big_request_loader.h"
#include "sources/gameapi/protocol/news.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/root/gs_async.h"
#include "sources/root/perf_manager.h"
#include "sources/tools/popup_queue.h"
#include "tests/sources/script/script_fuzzer.h"
#include "native/lua/script_effects.h"
#include "native/lua/script_sound.h"
#include "sources/gameapi/logic/modules/locked_box_lua.h"
#include "sources/gameapi/logic/modules/module_lua.h"
#include "native/game/gamesound/gamesound.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "tests/support/assert_capture.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/unreachable_heap.h"
#include "native/core/object_handles.h"
#include "native/core/plist/element.h"
#include "native/lua/script_elem.h"
#include "tests/support/text_rasteriser_stub.h"
#include "tests/sources/gameplay/hero3d/hero3d_resources.h"
#include "sources/gameplay/hero3d/hero3d.h"
#include "tests/support/work_time.h"
#include "native/common/content.h"
#include "sources/gameapi/protocol/protocol_action.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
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
            const bool game = owner.empty()
                                  ? isGameFunction(name)
                                  : mManifest.classes.count(owner) > 0 && !mManifest.other.count(owner);
            if (!selfRefused && game)
                mFaults << where << ": Lua error " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?")
                        << "\n";
        } else {
            keepOwned(L, owner.empty() ? name : owner + "." + name, top + 1, lua_gettop(L));
            harvest(L, top + 1, lua_gettop(L));
        }
        lua_settop(L, top);
        forgetReports();
    }

    bool isGameFunction(const std::string& name) const {
        if (mManifest.other.count(name)) return false;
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

    // An attack in its battle state on a base of the attack's mode: the attacker's two marines,
    // one of them spawned, an attack log that records, and the base's records beside it.
    // `edit` adds to the attack's profile before it loads; without `fight` the attack waits for its
    // start (sGoingToBattle), its base loaded and its loot offered.
    void seedAttackInBattle(
        gameAPI::AttackInfo** attack,
        const std::function<void(test::ProfileBuilder&)>& edit = [](test::ProfileBuilder&) {},
        bool fight = true) {
        vary::QueueInfo log = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        ASSERT_TRUE(vary::createQueue(gameAPI::AttackLog::kQueue, log));
        plist::Elem attackConfig = install(config::getIndexByName("attack"));
        attackConfig.addString("battle_time", "3m");
        attackConfig.addString("preview_time", "30s");
        plist::Elem unitsConfig = install(gameAPI::units::kUnitsConfig);
        for (int type = 0; type < gameAPI::units::numUnitTypes; ++type)
            unitsConfig.addArray(gameAPI::units::getUnitTypeName(type))
                .addDict(nullptr)
                .addInt("health", 100);
        gameAPI::AttackInfo::resetLastStarPort();
        test::ProfileBuilder profile(pd::MODE_ATTACK);
        profile.modeRecords();
        auto* marines = profile.edit().mutable_attack_mode_data()->add_units();
        marines->set_type(game_logic::units::SPACE_MARINE);
        marines->set_count(2);
        marines->set_level(0);
        marines->set_star_port_uid(11);
        edit(profile);
        gameAPI::StarBase* base = make(profile.build());
        ASSERT_NE(base, nullptr);
        gameAPI::profile::setStarBase(base);
        *attack = base->getAttackInfo();
        ASSERT_TRUE((*attack)->startPreview());
        (*attack)->setStatus(gameAPI::AttackInfo::sGoingToBattle);
        if (fight) {
            ASSERT_TRUE((*attack)->startBattle());
            ASSERT_TRUE((*attack)->spawnUnit(gameAPI::AttackInfo::atOwn, 0, {3.0f, 4.0f}, false));
            ASSERT_TRUE((*attack)->inBattle());
        }
        seed("AttackInfo", *attack);
        seed("PlayerInfo", base->getPlayerInfo());
        seed("WarGames", base->getWarGames());
        seed("CorporateWars", base->getCorporateWars());
    }

    // Forgets what the calls logged, the script errors the host collected, the request paths the
    // recorder saw and the lines the recording device kept of its calls (a texture made and released
    // leaves its own): kept, they would grow with the calls and read as the calls' own growth.
    void forgetReports() {
        mLog.clear();
        sErrors.clear();
        test::ActionRecorder::forgetRequestsInstalled();
        dx9::recorder::clearCalls();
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
    gameAPI::AttackInfo* attack = nullptr;
    ASSERT_NO_FATAL_FAILURE(seedAttackInBattle(&attack));
    sweep();
    EXPECT_TRUE(attack->inBattle()); // no call ended it
    gameAPI::profile::setStarBase(nullptr);
    for (const char* className : {"AttackInfo", "PlayerInfo", "WarGames", "CorporateWars", "StarBase"})
        EXPECT_TRUE(reached(className)) << className;
    EXPECT_GT(mCalls, 1000);
    EXPECT_EQ(report(), "");
}

// Every row called while the attack waits for its start: the attacked base is its battle's record
// from its load, so no building loses health or leaves, and the loot it offers stays.
TEST_F(ScriptApiSweepTest, WithAnAttackBeforeTheFight) {
    mWithBase = true;
    mKeepBattle = true;
    gameAPI::AttackInfo* attack = nullptr;
    installBuildingLevels(3, 400);
    ASSERT_NO_FATAL_FAILURE(seedAttackInBattle(
        &attack,
        [](test::ProfileBuilder& profile) {
            profile.building(21, gameAPI::Building::btHeadquarters)
                .building(22, gameAPI::Building::btTitanStorage)
                .building(23, gameAPI::Building::btWall)
                .building(24, gameAPI::Building::btHeroPad);
        },
        false));
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    ASSERT_NE(base, nullptr);
    const auto buildings = [base] {
        std::map<int, int> health; // uid: whole percents
        for (int type = 0; type < gameAPI::Building::numBuildingTypes; ++type)
            if (const gameAPI::StarBase::BuildingList* list = base->getBuildings(type))
                for (const gameAPI::Building* building : *list)
                    health[building->getUID()] = building->getHealthPercent();
        return health;
    };
    const std::map<int, int> before = buildings();
    const int offered = attack->getAvailableResource(0);
    ASSERT_EQ(before.size(), 4u);
    for (const auto& [uid, percent] : before)
        ASSERT_EQ(percent, 100) << uid;
    const test::LogCapture lines;
    sweep();
    EXPECT_EQ(buildings(), before);
    // A recorded row does nothing yet: each one held so is a case of the recorded rows' sweep in
    // the fight, and each case there but the map objects' (open before the fight) was held here.
    const std::string kHeld = " does nothing before the battle starts";
    std::set<std::string> cases;
    for (const recorded_rows::RecordedRow& row : recorded_rows::kRecordedRows) {
        std::string name = row.row;
        const size_t colon = name.find(':');
        if (name.rfind("GameLuaObject:", 0) != 0 &&
            !skippedMethod(name.substr(0, colon) + "." + name.substr(colon + 1)))
            cases.insert(name);
    }
    // A row every building class holds names the class it was called on: one case covers them.
    std::set<std::string> held;
    for (const auto& [className, methods] : mLive.classes)
        for (const std::string& method : methods)
            if (lines.countOf(className + ":" + method + kHeld) > 0)
                held.insert(cases.count("Building:" + method) ? "Building:" + method
                                                              : className + ":" + method);
    EXPECT_EQ(held, cases);
    EXPECT_EQ(attack->getAvailableResource(0), offered);
    EXPECT_FALSE(attack->isBattleHeld());
    gameAPI::profile::setStarBase(nullptr);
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

// What scripts grow, in every order: each row whose manifest column says it grows, removes or
// reorders what scripts fill, with the order an argument carries, is called with that argument
// taking the values of a structure of n and of 4n entries in ascending, descending, alternating and
// random order; its other arguments are the sweep's own (its kinds at zero, the kept objects). The
// cost of a call at 4n is held against its cost at n: a structure that walks its entries (a list
// searched by key, a sprite list walked for each placed sprite) costs about 4 times as much a call
// at 4n, a balanced or indexed one about log(4n) / log(n), some 1.2 times; the bound sits between.
constexpr double kGrowthBound = 2.0;
constexpr int kGrowthEntries = 8000; // the larger structure's entries, unless a drive's cap is lower

// How a row is driven where the sweep's own arguments would not reach the structure, and how what
// the calls made is freed; `made` is the table of what the calls returned, `values` the order.
struct GrowthDrive {
    const char* row;
    const char* call;      // Lua function(self, key, v, row) making one call; null: the sweep's kinds
    const char* prepare;   // Lua function(self, keys) filling the structure first (removing rows)
    const char* reset;     // Lua function(self, made, keys) freeing what the calls left
    void (*resetNative)(); // or native code doing so
    int largest;           // the largest structure the row may hold (its cap), or 0
    bool frame;            // the frame's sprite sort follows the calls, as in every frame
    // The entries the structure holds after the calls, to see that they reached it; null where
    // the structure is not to be counted from outside.
    size_t (*held)();
    size_t capacity = 0; // the structure's cap, which the calls past it are refused at; 0 for none
    // For a removing row, the entries its prepare made: one for each call, so that each call
    // removes an entry and none times a miss.
    size_t (*prepared)() = nullptr;
};

void clearPopupQueue() {
    gameAPI::popupQueue::clear();
}
size_t popupEntries() {
    return gameAPI::popupQueue::size();
}
size_t templates() {
    return size_t(GameSpriteTemplate::getCount());
}
size_t materials() {
    return size_t(Material::getMaterialsCount());
}
size_t sprites() {
    size_t count = 0;
    for (Sprite* sprite = Sprite::getRoot(); sprite; sprite = sprite->getNext())
        ++count;
    return count;
}
size_t mapObjects() {
    return size_t(vary::getNumObjects(map::kQueue));
}
// The grid's cells that hold a map object.
size_t filledCells() {
    size_t count = 0;
    for (int y = 0; y < pathfinder::getHeight(); ++y)
        for (int x = 0; x < pathfinder::getWidth(); ++x)
            count += pathfinder::getObjectAt(x, y) != nullptr;
    return count;
}
size_t teleports() {
    return size_t(map::getTeleportCount());
}
size_t contentRecords() {
    return content::getContents().size();
}
void clearContentRecords() {
    content::shutdown();
    content::init();
}

// Sprites for a removing row, one a layer, in the order of their layers.
#define KIV_GROWTH_SPRITES                                                                                   \
    "growthPrepared = {} for i = 1, #keys do "                                                               \
    "growthPrepared[i] = tools_createSprite('script_white', i, {x = 0, y = 0}) "
const char* const kMakeSprites = "function(self, keys) " KIV_GROWTH_SPRITES "end end";
#undef KIV_GROWTH_SPRITES

const GrowthDrive kGrowthDrives[] = {
    {"tools_createSprite",
     "function(self, key, v) return tools_createSprite('script_white', v, {x = 0, y = 0}) end", nullptr,
     "function(self, made) for i = 1, #made do tools_destroySprite(made[i]) end end", nullptr, 0, true,
     &sprites},
    {"createAnimSprite",
     "function(self, key, v) return createAnimSprite(growthFrames, v, {x = 0, y = 0}) end", nullptr,
     "function(self, made) for i = 1, #made do AnimSprite:remove(made[i]) end end", nullptr, 0, true,
     &sprites},
    // A material a name, given back by the name; each has a texture of its own, and half the
    // textures' cap leaves room for the fixture's.
    {"Material_createWithColor", nullptr, nullptr,
     "function(self, made, keys) for i = 1, #keys do Material_release(keys[i]) end end", nullptr,
     int(kMaxTextures / 2), false, &materials},
    {"createGameSpriteTemplate", nullptr, nullptr, "function() GameSpriteTemplate_removeAll() end", nullptr,
     int(kMaxTemplates), false, &templates},
    {"createGameSpriteTemplateForParticle", nullptr, nullptr, "function() GameSpriteTemplate_removeAll() end",
     nullptr, int(kMaxTemplates), false, &templates},
    {"popupQueue_add", nullptr, nullptr, nullptr, &clearPopupQueue, 0, false, &popupEntries,
     gameAPI::popupQueue::kMaxEntries},
    // As many removes as the queue holds entries, so that each finds its own.
    {"popupQueue_remove", nullptr,
     "function(self, keys) local info = plist_createNewDict() for i = 1, #keys do popupQueue_add(keys[i], "
     "info) end end",
     nullptr, &clearPopupQueue, int(gameAPI::popupQueue::kMaxEntries), false, nullptr, 0, &popupEntries},
    {"GameLuaObject.regEvent", nullptr, nullptr,
     "function(self, made, keys, values) for i = 1, #values do self:unregEvent(values[i]) end end", nullptr,
     256, false, nullptr},
    {"GameLuaObject.unregEvent", nullptr,
     "function(self, keys, values) for i = 1, #values do self:regEvent(values[i]) end end", nullptr, nullptr,
     256, false, nullptr},
    // The content register, which a pack's name asked of adds to.
    {"perf_manager_hasZip", nullptr, nullptr, nullptr, &clearContentRecords, 0, false, &contentRecords,
     size_t(content::ENGINE_CONTENT_MAX_NUM)},
    {"perf_manager_openZipIfNotOpen", nullptr, nullptr, nullptr, &clearContentRecords, 0, false,
     &contentRecords, size_t(content::ENGINE_CONTENT_MAX_NUM)},
    {"perf_manager_wantZip", nullptr, nullptr, nullptr, &clearContentRecords, 0, false, &contentRecords,
     size_t(content::ENGINE_CONTENT_MAX_NUM)},
    {"perf_manager_wantZipSize", nullptr, nullptr, nullptr, &clearContentRecords, 0, false, &contentRecords,
     size_t(content::ENGINE_CONTENT_MAX_NUM)},
    // Removing rows whose object argument picks the entry: the order is the one the entries go in.
    {"tools_destroySprite", "function(self, key, v) tools_destroySprite(growthPrepared[v + 1]) end",
     kMakeSprites, nullptr, nullptr, 0, true, nullptr},
    {"destroyAffector", "function(self, key, v) destroyAffector(growthPrepared[v + 1]) end",
     "function(self, keys) growthPrepared = {} for i = 1, #keys do "
     "growthPrepared[i] = createAlphaAffector(0, 1, 0, 1) end end",
     nullptr, nullptr, 0, false, nullptr},
};

// Reasons of rows that add an entry of their name, each up to its structure's cap.
const char* const kMaterialByName =
    "registers a material a call under its name (a generated one for an empty name), up to "
    "kMaxMaterials (24,576) materials, in the registry by name that Material_createWithColor's drive "
    "fills (that row is this one's call at 16 x 16)";
const char* const kDocumentMember =
    "adds a member of its name to the document it is called on, which outlives the call; the members "
    "go into the dictionary's balanced tree, whose orders plist's own cost tests drive";
const char* const kBigRequestByName =
    "adds a request of its name, up to big_request_loader::kMaxRequests (1,024) names, found by name "
    "through a map, as the big request loader's own cost test drives";

// Rows whose order an argument carries that are not driven, each with its reason.
const std::map<std::string, const char*> kGrowthNotDriven = {
    {"tools_createTextSprite", "renders its text with a font, and the fixture starts no font: every call "
                               "is refused; the sprite it makes enters the list as tools_createSprite's do"},
    {"Inventory.removeLockedBox", "the inventory's boxes come with the server's answers; the battle fixture "
                                  "holds no star base"},
    {"Inventory.removeModule", "the inventory's modules come with the server's answers; the battle fixture "
                               "holds no star base"},
    {"StarBase.dev_buildingRemove",
     "the battle fixture holds no star base, and the drive needs one of thousands "
     "of records"},
    {"StarBase.dev_decorationRemove", "the battle fixture holds no star base, and the drive needs one of "
                                      "thousands of records"},
    {"StarBase.dev_garbageRemove",
     "the battle fixture holds no star base, and the drive needs one of thousands "
     "of records"},
    {"StarBase.editorBuildingRemove", "the battle fixture holds no star base, and the drive needs one of "
                                      "thousands of records"},
    {"StarBase.editorDecorationRemove", "the battle fixture holds no star base, and the drive needs one of "
                                        "thousands of records"},
    {"closeConcretePopup",
     "closes a popup of the page manager, which opens one a call of showPopupFromLUA; the "
     "battle fixture runs no pages"},
    {"createAnimFramesGroup", "each call loads the frames of files its name gives; the fixture holds none"},
    {"news_createNewsImage",
     "finds a news entry of the server's news answer by name; the fixture holds none"},
    {"TutorialManagerHelper.addNewTheme",
     "at most Tutorial::kMaxThemes (128) themes, each looked up by name"},
    {"UnitUpdateLogic.removeSpriteFromUpdateList",
     "a fixed array of UnitUpdateLogic::kMaxSprites (24) sprites"},
    {"BuildingUpdateLogic.removeSpriteFromUpdateList",
     "a fixed array of BuildingUpdateLogic::kMaxListedSprites (24) sprites"},
    // Rows that add an entry under the name they are given to a structure driven elsewhere.
    {"Material.clone", kMaterialByName},
    {"Material_createWithSizeAndColor", kMaterialByName},
    {"Elem.addArray", kDocumentMember},
    {"Elem.addBool", kDocumentMember},
    {"Elem.addDict", kDocumentMember},
    {"Elem.addFloat", kDocumentMember},
    {"Elem.addInt", kDocumentMember},
    {"Elem.addString", kDocumentMember},
    {"big_request_loader_query", kBigRequestByName},
    {"big_request_loader_refresh", kBigRequestByName},
    {"big_request_loader_setUrl", kBigRequestByName},
};
// Rows that set the layer of their tower's own sprite, and return at once without one: the kept
// towers have none (createSprites needs the tower's sprite names). The sprite list's cost is the
// frame's sort, driven through the rows that make sprites.
const char* const kTowerLayerRow = "updateSpritePosition";

class ScriptApiGrowthTest : public ScriptApiSweepTest {
protected:
    // Keeps the objects the helpers' getters return, as a script gets them (`getters` is a Lua
    // expression list), and checks that each class named was among them.
    void harvestGetters(const char* getters, std::initializer_list<const char*> classNames) {
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_loadstring(L, (std::string("return ") + getters).c_str()), 0) << getters;
        ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
        harvest(L, top + 1, lua_gettop(L));
        lua_settop(L, top);
        for (const char* className : classNames)
            ASSERT_TRUE(reached(className)) << className;
    }
    // The hero tests' config for `levels` levels, with a hundred health a grade and ten heroes in
    // a battle.
    void installHeroesConfig(int levels) {
        plist::Elem heroes = install(config::getIndexByName("heroes"));
        test::fillHeroesConfig(heroes, levels);
        for (int type = 0; type < gameAPI::Hero::numTypes; ++type) {
            const plist::Elem grades =
                heroes.getElement("grade_info").getElement(gameAPI::Hero::getTypeName(type));
            for (uint32_t grade = 0; grade < grades.getNumElems(); ++grade)
                grades.getElementAt(grade).addInt("hp", 100);
        }
        heroes.addInt("max_heroes_in_battle", 10);
    }
    // An own base stocked with what the heroes', the modules' and the mines' rows act on: at the
    // headquarters a tank and a killer, the killer's second clone in repair, the tank shown a new
    // level; cards for the tank's next grade and for a healer to unlock; a hero pad of each kind; a
    // module for the tank and one for a tower, neither active; a mine of each kind holding what it
    // mined, with room in the storages; a corporation join reward not yet received. Each hero
    // type's first grade goes to `levels` / 2, its second to `levels`.
    struct StockedBase {
        gameAPI::Hero* tank = nullptr;
        gameAPI::Hero* killer = nullptr;
        gameAPI::Hero* repairing = nullptr;
        gameAPI::HeroPad* pad = nullptr;
        gameAPI::SpaceHeroPad* spacePad = nullptr;
        gameAPI::Module* heroModule = nullptr;
        gameAPI::Module* towerModule = nullptr;
    };
    static constexpr uint32_t kHeroesHQ = 1, kHeroPad = 3, kSpaceHeroPad = 4, kHeroModule = 7,
                              kTowerModule = 8;
    template <class Mine> void seedMine(const char* className, gameAPI::StarBase* base, uint32_t uid) {
        gameAPI::Building* mine = base->getBuildingByUID(int(uid));
        ASSERT_NE(mine, nullptr) << className;
        seed(className, static_cast<Mine*>(mine));
    }
    StockedBase seedStockedBase(int levels) {
        namespace gh = game_logic::heroes;
        installHeroesConfig(levels);
        // The space generators take their capacity from the configuration, the other mines from
        // the test kinds' figures.
        plist::Elem mining = config::get(config::getIndexByName("mining"));
        for (int type : {gameAPI::Building::btGenerator_TE_am, gameAPI::Building::btGenerator_TT_am}) {
            const plist::Elem entries = mining.getElement(gameAPI::builds::buildingTypeName(type));
            for (uint32_t level = 0; level < entries.getNumElems(); ++level) {
                plist::Elem entry = entries.getElementAt(level);
                entry.removeElement("capacity");
                entry.addInt("capacity", 1000);
            }
        }
        test::ProfileBuilder builder(pd::MODE_OWN);
        // The headquarters is the one store of antimatter.
        builder.storage(kHeroesHQ, gameAPI::Building::btHeadquarters, {0, 0, 0, 0, 1000000, 2})
            .storage(2, gameAPI::Building::btTitanStorage, {1000000000, 500000000})
            .building(kHeroPad, gameAPI::Building::btHeroPad, 1)
            .building(kSpaceHeroPad, gameAPI::Building::btSpaceHeroPad, 1)
            .storage(5, gameAPI::Building::btEnergyStorage, {1000000})
            .storage(10, gameAPI::Building::btTitanMine, {1000, 500})
            .storage(11, gameAPI::Building::btEnergyGenerator, {1000, 0, 500})
            .storage(12, gameAPI::Building::btGenerator_TE_am, {0, 0, 0, 500, 1000})
            .storage(13, gameAPI::Building::btGenerator_TT_am, {0, 0, 0, 500, 1000})
            .crystals(1000000);
        builder.edit().mutable_player_info()->set_corporation_join_crystals_received(false);
        builder.edit().mutable_player_info()->set_corporation_join_crystals(10);
        for (uint32_t drone = 60; drone < 64; ++drone)
            builder.drone(drone);
        gh::Hero tank = records::hero(gh::HERO_TYPE_TANK, 1, 1);
        tank.add_clones()->set_clone_uid(1);
        tank.set_show_new_level(true);
        gh::Hero killer = records::hero(gh::HERO_TYPE_KILLER, 1, 1);
        killer.add_clones()->set_clone_uid(1);
        gh::HeroClones* repair = killer.add_clones();
        repair->set_clone_uid(2);
        repair->set_received_damage(10);
        repair->set_repair_start_time(uint32_t(kServerNow - 100));
        repair->set_repair_finish_time(uint32_t(kServerNow + 100000));
        auto* hq = builder.edit().mutable_star_base()->mutable_builds(0);
        *hq->add_heroes() = tank;
        *hq->add_heroes() = killer;
        *builder.edit().mutable_star_base()->mutable_player_modules() = test::playerModules(
            4, {test::moduleRecord(kHeroModule, gameAPI::Module::getTypeForHero(gameAPI::Hero::tank, 0),
                                   gameAPI::Module::tSimple, 1, false),
                test::moduleRecord(kTowerModule, gameAPI::Module::tTowerGatling, gameAPI::Module::tSimple, 1,
                                   false)});
        gameAPI::StarBase* base = make(builder.build());
        gameAPI::profile::switchOwnBaseUrl();
        takeAsserts();
        StockedBase made;
        gameAPI::HeroesInventory* inventory = base->getHeroesInventory();
        inventory->addHeroCards(gameAPI::Hero::tank,
                                gameAPI::Hero::getInfo_upgradePrice(gameAPI::Hero::tank, 2));
        inventory->addHeroCards(gameAPI::Hero::healer,
                                gameAPI::Hero::getInfo_upgradePrice(gameAPI::Hero::healer, 1));
        made.tank = inventory->getHeroByType(gameAPI::Hero::tank);
        made.killer = inventory->getFirstAvailableHero(gameAPI::Hero::killer);
        made.repairing = inventory->getFirstHeroInRepair(gameAPI::Hero::killer);
        made.pad = static_cast<gameAPI::HeroPad*>(base->getBuildingByUID(int(kHeroPad)));
        made.spacePad = static_cast<gameAPI::SpaceHeroPad*>(base->getBuildingByUID(int(kSpaceHeroPad)));
        made.heroModule = base->getInventory()->getModuleByUID(int(kHeroModule));
        made.towerModule = base->getInventory()->getModuleByUID(int(kTowerModule));
        gameAPI::profile::setStarBase(base);
        seed("HeroesInventory", inventory);
        seed("Inventory", base->getInventory());
        seed("PlayerInfo", base->getPlayerInfo());
        seedMine<gameAPI::TitanMine>("TitanMine", base, 10);
        seedMine<gameAPI::EnergyGenerator>("EnergyGenerator", base, 11);
        seedMine<gameAPI::SpaceAntimatterEnergyGenerator>("SpaceAntimatterEnergyGenerator", base, 12);
        seedMine<gameAPI::SpaceAntimatterTitanGenerator>("SpaceAntimatterTitanGenerator", base, 13);
        return made;
    }
    // The kept object the row is called on (nil for a function), and the row's function.
    bool pushRow(lua_State* L, const std::string& row, std::string* owner) {
        const size_t dot = row.find('.');
        *owner = dot == std::string::npos ? "" : row.substr(0, dot);
        const std::string name = dot == std::string::npos ? row : row.substr(dot + 1);
        if (owner->empty()) {
            lua_getglobal(L, name.c_str());
            lua_pushnil(L);
        } else {
            lua_getglobal(L, owner->c_str());
            lua_getfield(L, -1, name.c_str());
            lua_remove(L, -2);
            // A class-level row (a helper) is called on its class table.
            if (!pushSelf(L, *owner, Self::Object)) pushSelf(L, *owner, Self::ClassTable);
        }
        return lua_isfunction(L, -2);
    }

    const test::ManifestRow* manifestRow(const std::string& row) const {
        const size_t dot = row.find('.');
        if (dot == std::string::npos) {
            for (const test::ManifestRow& r : mManifest.functions)
                if (r.name == row) return &r;
            return nullptr;
        }
        const auto rows = mManifest.classes.find(row.substr(0, dot));
        if (rows == mManifest.classes.end()) return nullptr;
        for (const test::ManifestRow& r : rows->second)
            if (r.name == row.substr(dot + 1)) return &r;
        return nullptr;
    }

    // A Lua function from its text, as a registry reference (LUA_NOREF for none).
    int function(const char* text) {
        if (!text) return LUA_NOREF;
        lua_State* L = luaKiv::getLuaState();
        const std::string chunk = std::string("return ") + text;
        EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << text;
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << text;
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // One structure: the row called once for each value in order, then freed. Faults (a Lua
    // error the row raised) go to the report.
    void build(const GrowthDrive& drive, const test::ManifestRow& row, const std::vector<int>& values,
               int call, int prepare, int reset) {
        build(drive, {{drive.row, &row}}, values, call, prepare, reset);
    }
    // The same with rows sharing one structure, called in turn: call i is made by row i mod count.
    void build(const GrowthDrive& drive,
               const std::vector<std::pair<std::string, const test::ManifestRow*>>& rows,
               const std::vector<int>& values, int call, int prepare, int reset) {
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        lua_createtable(L, int(values.size()), 0); // keys
        lua_createtable(L, int(values.size()), 0); // values
        char key[16];
        for (size_t i = 0; i < values.size(); ++i) {
            std::snprintf(key, sizeof(key), "k%07d", values[i]);
            lua_pushstring(L, key);
            lua_rawseti(L, top + 1, int(i) + 1);
            lua_pushinteger(L, values[i]);
            lua_rawseti(L, top + 2, int(i) + 1);
        }
        lua_newtable(L); // made
        std::string owner;
        if (prepare != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, prepare);
            pushRow(L, rows.front().first, &owner);
            lua_remove(L, -2);
            lua_pushvalue(L, top + 1);
            lua_pushvalue(L, top + 2);
            if (lua_pcall(L, 3, 0, 0) != 0)
                mFaults << drive.row << " prepare: " << lua_tostring(L, -1) << "\n";
            lua_settop(L, top + 3);
            if (drive.prepared && drive.prepared() < values.size() && mFaulted.insert(drive.row).second)
                mFaults << drive.row << ": its prepare made " << drive.prepared() << " entries for "
                        << values.size() << " calls\n";
        }
        if (mProbeHeap) mHeapBefore = test::heapInUse();
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string& name = rows[i % rows.size()].first;
            const test::ManifestRow& row = *rows[i % rows.size()].second;
            const int order = row.effect.argument;
            std::snprintf(key, sizeof(key), "k%07d", values[i]);
            int count = 0;
            if (call != LUA_NOREF) {
                // call(self, key, v, row): the row's function goes last.
                lua_rawgeti(L, LUA_REGISTRYINDEX, call);
                pushRow(L, name, &owner);
                lua_pushstring(L, key);
                lua_pushinteger(L, values[i]);
                lua_pushvalue(L, -4);
                lua_remove(L, -5);
                count = 4;
            } else {
                pushRow(L, name, &owner);
                if (owner.empty()) lua_pop(L, 1);
                const int first = lua_gettop(L);
                count = pushKinds(L, row.args, 1) + (owner.empty() ? 0 : 1);
                // The order's argument takes the value: its key for a text, else the number. A
                // row of call order has none: its calls differ only in when they come.
                if (order > 0) {
                    if (row.args.substr(size_t(2 * (order - 1)), 1) == "s")
                        lua_pushstring(L, key);
                    else
                        lua_pushinteger(L, values[i]);
                    lua_replace(L, first + order);
                }
            }
            if (lua_pcall(L, count, 1, 0) != 0) {
                if (mFaulted.insert(name).second) mFaults << name << ": " << lua_tostring(L, -1) << "\n";
                lua_pop(L, 1);
            } else if (lua_isuserdata(L, -1)) {
                lua_rawseti(L, top + 3, int(lua_objlen(L, top + 3)) + 1);
            } else {
                lua_pop(L, 1);
            }
        }
        if (drive.frame) Sprite::sortLayers();
        if (drive.held) mHeld = std::max(mHeld, drive.held());
        if (mProbeHeap) mHeapRise = test::heapInUse() > mHeapBefore ? test::heapInUse() - mHeapBefore : 0;
        if (reset != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, reset);
            pushRow(L, rows.front().first, &owner);
            lua_remove(L, -2);
            lua_pushvalue(L, top + 3);
            lua_pushvalue(L, top + 1);
            lua_pushvalue(L, top + 2);
            if (lua_pcall(L, 4, 0, 0) != 0) mFaults << drive.row << " reset: " << lua_tostring(L, -1) << "\n";
        }
        if (drive.resetNative) drive.resetNative();
        lua_settop(L, top);
        forgetReports();
    }

    // Drives every row of the table; the rows and orders over the bound go to mSlow.
    void drive() {
        for (const GrowthDrive& drive : kGrowthDrives) {
            const test::ManifestRow* row = manifestRow(drive.row);
            ASSERT_NE(row, nullptr) << drive.row;
            ASSERT_TRUE(row->effect.changes() && row->effect.argument > 0)
                << drive.row << " " << row->effect.text;
            const int large = drive.largest ? std::min(drive.largest, kGrowthEntries) : kGrowthEntries;
            const int call = function(drive.call), prepare = function(drive.prepare),
                      reset = function(drive.reset);
            for (test::ValueOrder order : test::kValueOrders) {
                mHeld = 0;
                const std::vector<int> small = test::orderedValues(order, large / 4, 7);
                const std::vector<int> big = test::orderedValues(order, large, 7);
                const auto result = test::costRatioBelow(
                    kGrowthBound,
                    {[&] { build(drive, *row, small, call, prepare, reset); }, double(small.size())},
                    {[&] { build(drive, *row, big, call, prepare, reset); }, double(big.size())});
                ++mDriven;
                // The calls reached the structure: it held the larger structure's entries.
                const size_t reached = drive.capacity ? std::min(big.size(), drive.capacity) : big.size();
                if (drive.held && mHeld < reached)
                    mFaults << drive.row << ": the structure held " << mHeld << " entries after "
                            << big.size() << " calls\n";
                if (!result)
                    mSlow << drive.row << " (" << row->effect.text << ") in " << test::valueOrderName(order)
                          << " order: " << result.message() << "\n";
            }
            for (int ref : {call, prepare, reset})
                luaL_unref(luaKiv::getLuaState(), LUA_REGISTRYINDEX, ref);
        }
    }

    int mDriven = 0;
    // In a probing build, the live heap before the calls and its rise after them (what they
    // made that outlives them).
    bool mProbeHeap = false;
    size_t mHeapBefore = 0;
    size_t mHeapRise = 0;
    std::set<std::string> mFaulted; // the rows whose fault is reported, once each
    size_t mHeld = 0;               // the most entries a structure held in the current row's builds
    std::ostringstream mSlow;
};

// Every row whose order an argument carries is driven or named with its reason.
TEST_F(ScriptApiGrowthTest, EveryOrderedRowIsDrivenOrHasItsReason) {
    std::set<std::string> driven;
    for (const GrowthDrive& drive : kGrowthDrives)
        driven.insert(drive.row);
    std::ostringstream faults;
    const auto check = [&](const std::string& where, const test::ManifestRow& row) {
        if (!row.effect.changes() || row.effect.argument == 0) return;
        const bool named = driven.count(where) || kGrowthNotDriven.count(where) || row.name == kTowerLayerRow;
        if (!named) faults << where << " (" << row.effect.text << ") is neither driven nor excused\n";
    };
    for (const test::ManifestRow& row : mManifest.functions)
        check(row.name, row);
    for (const auto& [className, rows] : mManifest.classes)
        for (const test::ManifestRow& row : rows)
            check(className + "." + row.name, row);
    for (const auto& [row, reason] : kGrowthNotDriven) {
        (void)reason;
        const test::ManifestRow* found = manifestRow(row);
        if (!found || found->effect.argument == 0) faults << row << " is excused but carries no order\n";
    }
    EXPECT_EQ(faults.str(), "");
}

#if defined(__SANITIZE_ADDRESS__)
#define KIV_GROWTH_SANITIZED 1
#else
#define KIV_GROWTH_SANITIZED 0
#endif

// The optimised build judges the costs: under the sanitizers each call costs so much more that the
// drive would take minutes, and their checks do not change what a structure costs an entry.
TEST_F(ScriptApiGrowthTest, InABattleEveryOrderCostsAboutTheSameACall) {
    if (KIV_GROWTH_SANITIZED) GTEST_SKIP() << "the optimised build's suite judges the costs";
    seedEntity();
    seedBattle();
    seedSprites();
    lua_State* L = luaKiv::getLuaState();
    lua_pushinteger(L, mFrames);
    lua_setglobal(L, "growthFrames");
    ASSERT_EQ(luaL_loadstring(L, "return plist_createNewDict()"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    harvest(L, lua_gettop(L), lua_gettop(L)); // the document a popup entry copies
    lua_pop(L, 1);
    ASSERT_TRUE(reached("Elem"));
    content::init();
    perf_manager::init();
    drive();
    perf_manager::shutdown();
    content::shutdown();
    EXPECT_GT(mDriven, 0);
    EXPECT_EQ(report(), "");
    EXPECT_EQ(mSlow.str(), "");
    map::shutdown();
    pathfinder::shutdown();
}

// Rows of call order (a bare verb: they work at the end of their structure or on the whole of it)
// have no argument to order: each is driven in call order at n and 4n calls, and its cost a call
// at 4n held against its cost at n by the bound above. Rows that share one object's structures
// (a building's rows, which queue the protocol's actions; the effects a function makes) are called
// in turn, row i mod their count making call i, and judged together under the object's name.
constexpr int kCallOrderEntries = 2000;
// A build is some thousands of calls of a few microseconds, with the Lua collector's steps among
// them: each figure spans several builds, so that one step, or a busy neighbour's burst, weighs
// little against the calls.
constexpr test::WorkTimeOptions kCallOrderTiming = {.callSeconds = 0.02};
// The buildings' priced levels: a build raises one by a few hundred before it goes back.
constexpr int kPricedLevels = 600;
// The protocol's action queue and the request's arguments, a few microseconds a call: at 2,000
// entries a walk of them costs less than the call itself, at 8,000 it costs several times more.
constexpr int kLongEntries = 8000;
// The map's objects stop at its cap: the builds stay below it with the battle's own objects.
constexpr int kMapObjectEntries = 800;
static_assert(kMapObjectEntries + 200 < map::kQueueCapacity);

enum class GrowthFixture { StarBase, Battle, Heroes, Developer };

// The document the owned row that loads one reads, in the data folder.
const char* const kOwnedDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                                   "<dict><key>owned</key><integer>1</integer></dict></plist>\n";

// An object whose call-order rows are driven together: a class (its kept object, or its class
// table for a helper) or a global function. Its structures are emptied after each build.
struct CallOrderDrive {
    const char* member; // a class name, or a global function's
    GrowthFixture fixture;
    const char* reset = nullptr;     // Lua function(self, made, keys) freeing what the calls left
    void (*resetNative)() = nullptr; // or native code doing so
    size_t (*held)() = nullptr;      // the entries the structure holds after the calls, or null
    int entries = kCallOrderEntries; // the larger build's calls
    // Lua function(self, key, v, row) making call i by its row (the row's function) with
    // arguments, or on a record, that reach the structure; null: the sweep's kinds at zero on the
    // kept object
    const char* call = nullptr;
};

size_t pendingActions() {
    return size_t(gameAPI::protocol::getPendingActions().values_size());
}
// The protocol sends what the calls queued and starts again in the base's mode; the fixture's
// recorder forgets what was sent.
void resetActions() {
    // In the current base's mode, as the profile's load starts it: a developer's actions are
    // queued only in the developer's mode.
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    gameAPI::protocol::reset();
    gameAPI::protocol::init(base ? base->getMode() : gameAPI::profile::modeOwn, false, "apply_actions", 1000,
                            1);
    test::ActionRecorder::clearInstalled();
}
void clearRequestArgs() {
    GSAsync::clearArgs();
}
size_t requestArgs() {
    return GSAsync::getNumArgs();
}
// The hero the heroes' drive calls on: after each build it has no level-up running and is back at
// level 1, so that the next build's level-ups find levels to reach.
gameAPI::Hero* gDrivenHero = nullptr;
void resetDrivenHero() {
    if (gDrivenHero->isLevelUpInProgress()) gDrivenHero->cancelLevelUp();
    gDrivenHero->setLevel(1);
    resetActions();
}
int updateBase(lua_State*) {
    if (gameAPI::StarBase* base = gameAPI::profile::getStarBase()) base->update(0.0f);
    return 0;
}
const char* const kDestroyMadeAffectors =
    "function(self, made) for i = 1, #made do destroyAffector(made[i]) end end";

#define KIV_BASE_ACTIONS(Member)                                                                             \
    { Member, GrowthFixture::StarBase, nullptr, &resetActions, &pendingActions }
// A building's calls start, finish and raise its steps: it goes back to level 1 with none running.
const char* const kBuildingBack =
    "function(self) "
    "if self:isUpgrading() then self:cancelUpgrade() end "
    "if self.isUnitUpgrading and self:isUnitUpgrading() then self:cancelUnitUpgrade() end "
    "if self.isTechUpgrading and self:isTechUpgrading() then self:cancelTechUpgrade() end "
    "self:setLevel(1) end";
#define KIV_BUILDING(Member)                                                                                 \
    { Member, GrowthFixture::StarBase, kBuildingBack, &resetActions, &pendingActions }
// Members whose calls leave no pending action to count: they send at once, grow a structure of
// their own, or are refused in the fixture's state (an attack's rows outside an attack).
#define KIV_BASE(Member)                                                                                     \
    { Member, GrowthFixture::StarBase, nullptr, &resetActions, nullptr }
#define KIV_BATTLE(Member)                                                                                   \
    { Member, GrowthFixture::Battle, nullptr, &resetActions, nullptr }
// Logics whose calls make and end their tower's sprites, some hundred microseconds a call: smaller builds.
#define KIV_SPRITES(Member)                                                                                  \
    { Member, GrowthFixture::Battle, nullptr, &resetActions, nullptr, 240 }
#define KIV_EFFECT(Member)                                                                                   \
    { Member, GrowthFixture::Battle, kDestroyMadeAffectors, nullptr, &luaKiv::liveScriptSpriteEffects }
// Effects made of what their arguments name: a template, a sprite, an object, another effect.
#define KIV_EFFECT_OF(Member, Call)                                                                          \
    {                                                                                                        \
        Member, GrowthFixture::Battle, kDestroyMadeAffectors, nullptr, &luaKiv::liveScriptSpriteEffects,     \
            kCallOrderEntries, "function() return " Call " end"                                              \
    }
const CallOrderDrive kCallOrderDrives[] = {
    // The star base's records: their rows queue the protocol's actions.
    KIV_BUILDING("Academy"),
    KIV_BUILDING("AmplifyingTower"),
    KIV_BUILDING("AntiAircraftTower"),
    KIV_BUILDING("AntimatterStorage"),
    KIV_BUILDING("AtomicCavalry"),
    KIV_BUILDING("CommandCenter"),
    KIV_BUILDING("CorporateHQ"),
    KIV_BUILDING("DronPod"),
    KIV_BUILDING("EnergyGenerator"),
    KIV_BUILDING("EnergyStorage"),
    KIV_BUILDING("GattlingTower"),
    KIV_BUILDING("Headquarters"),
    KIV_BUILDING("HeavyVehicleFactory"),
    KIV_BUILDING("HelicopterPlatform"),
    KIV_BASE("HeroPad"),
    KIV_BUILDING("MachineShop"),
    KIV_BUILDING("MultiRocket"),
    KIV_BUILDING("PlasmaTower"),
    KIV_BUILDING("RocketLauncher"),
    KIV_BUILDING("ShellSquadron"),
    KIV_BUILDING("SpaceAcademy"),
    KIV_BUILDING("SpaceAmplifyingTower"),
    KIV_BUILDING("SpaceAntiAircraftTower"),
    KIV_BUILDING("SpaceAntimatterEnergyGenerator"),
    KIV_BUILDING("SpaceAntimatterTitanGenerator"),
    KIV_BUILDING("SpaceCommandCenter"),
    KIV_BUILDING("SpaceDronPod"),
    KIV_BUILDING("SpaceGattlingTower"),
    KIV_BUILDING("SpaceHeadquarters"),
    KIV_BUILDING("SpaceHeavyVehicleFactory"),
    KIV_BASE("SpaceHeroPad"),
    KIV_BUILDING("SpaceMachineShop"),
    KIV_BUILDING("SpaceMultiRocket"),
    KIV_BUILDING("SpacePlasmaTower"),
    KIV_BUILDING("SpacePlatform"),
    KIV_BUILDING("SpaceRocketLauncher"),
    KIV_BUILDING("SpaceTechCenter"),
    KIV_BUILDING("SpaceTeslaTower"),
    KIV_BUILDING("SpaceWall"),
    KIV_BUILDING("StarPort"),
    KIV_BUILDING("TechCenter"),
    KIV_BUILDING("TechForceZeta"),
    KIV_BUILDING("TeslaTower"),
    KIV_BUILDING("TitanMine"),
    KIV_BUILDING("TitanStorage"),
    KIV_BUILDING("Wall"),
    KIV_BASE("AttackInfo"),
    // The developer's settings of the base, each a developer's action.
    {"StarBase.dev_setCrystals", GrowthFixture::Developer, nullptr, &resetActions, &pendingActions,
     kCallOrderEntries, "function(self, key, v, row) return row(self, v) end"},
    {"StarBase.dev_setAntimatter", GrowthFixture::Developer, nullptr, &resetActions, &pendingActions,
     kCallOrderEntries, "function(self, key, v, row) return row(self, v) end"},
    {"StarBase.dev_setResource", GrowthFixture::Developer, nullptr, &resetActions, &pendingActions,
     kCallOrderEntries, "function(self, key, v, row) return row(self, resources.rtTitan, v) end"},
    // A hero's rows in turn, each given the state it acts in: a level-up running to cancel or
    // finish and none to start; the clone in repair is finished once. The base's update first lets
    // the headquarters drop the level-up the last call ended, as a frame does.
    {"Hero", GrowthFixture::Heroes, nullptr, &resetDrivenHero, &test::ActionRecorder::countInstalled,
     kCallOrderEntries,
     "function(self, key, v, row) local H = Hero growthUpdateBase() "
     "if row == H.cancelLevelUp or row == H.finishLevelUp then "
     "if not self:isLevelUpInProgress() then self:startLevelUp() end "
     "elseif row == H.startLevelUp and self:isLevelUpInProgress() then self:cancelLevelUp() end "
     "if row == H.finishRepair then return row(growthRepairing) end "
     "if row == H.setToAttack then return row(self, not self:isEnabledForAttack(), 0) end "
     "return row(self) end"},
    // Turn t of its five rows takes module and locked box t of the fixture's hundreds, each
    // marked unseen again after the build.
    {"Inventory", GrowthFixture::StarBase,
     "function(self, made, keys) for i = 1, math.floor(#keys / 5) + 1 do "
     "self:setModulePlayerSeen(growthModules[i], false) self:setModulePlayerSeenSetup(growthModules[i], "
     "false) "
     "self:setLockedBoxPlayerSeen(growthBoxes[i], false) end end",
     &resetActions, &pendingActions, kCallOrderEntries,
     "function(self, key, v, row) local t = math.floor(v / 5) + 1 "
     "if row == Inventory.buyNewSlot then return row(self, 0) end "
     "if row == Inventory.activateModuleToHero then return row(self, growthModules[t], 0, 0) end "
     "if row == Inventory.setLockedBoxPlayerSeen then return row(self, growthBoxes[t], true) end "
     "return row(self, growthModules[t], true) end"},
    // A manual quest of the fixture's thousands a call, made new after each build.
    {"Quest", GrowthFixture::StarBase, "function(self, made, keys) growthRenewQuests(#keys) end",
     &resetActions, &pendingActions, kCallOrderEntries,
     "function(self, key, v, row) return row(growthQuests[v + 1], v + 1) end"},
    KIV_BASE_ACTIONS("Garbage"),
    // A cell of its own a call.
    {"Decoration", GrowthFixture::StarBase, nullptr, &resetActions, &pendingActions, kCallOrderEntries,
     "function(self, key, v, row) return row(self, {x = 8 + v % 32, y = 8 + math.floor(v / 32) % 32}) end"},
    KIV_BASE("PlayerInfo"),
    KIV_BASE("SpecialOffers"),
    KIV_BUILDING("Building"),
    // Helpers, called on their class tables.
    KIV_BASE_ACTIONS("StarBaseHelper"),
    KIV_BASE("WallsHelper"),
    KIV_BASE("TutorialHelper"),
    KIV_BASE("MatchLogsHelper"),
    KIV_BASE("PlayerRewardsHelper"),
    KIV_BASE("AchievementsHelper"),
    KIV_BASE("QuestsHelper"),
    KIV_BASE_ACTIONS("PlayerLeague"),
    KIV_BASE("ArtifactsHelper"),
    KIV_BASE("Missions"),
    KIV_BASE_ACTIONS("EventMissions"),
    // Its theme rows set the fixture's theme (one parameter, its completion turned each turn), the
    // rest take the zero kinds.
    {"TutorialManagerHelper", GrowthFixture::StarBase, nullptr, &resetActions, &pendingActions,
     kCallOrderEntries,
     "function(self, key, v, row) local M = TutorialManagerHelper "
     "if row == M.setThemeComplete then return row(self, growthTheme, math.floor(v / 7) % 2 == 0) end "
     "if row == M.setThemeParamBool then return row(self, growthTheme, 'growth', true) end "
     "if row == M.setThemeParamInt then return row(self, growthTheme, 'growth', v) end "
     "if row == M.setThemeParamString then return row(self, growthTheme, 'growth', key) end "
     "return row(self, 0) end"},
    // Its one row sends the actions at once, some milliseconds a call: a smaller build.
    {"PeriodicalEvent", GrowthFixture::StarBase, nullptr, &resetActions, nullptr, 40},
    KIV_BASE("DailyRewards"),
    // The unlock the fixture keeps locked, opened again each call.
    {"UnlocksHelper", GrowthFixture::StarBase, nullptr, &resetActions, &pendingActions, kCallOrderEntries,
     "function(self, key, v, row) return row(self, UnlockType.ANTIMATTER) end"},
    KIV_BASE_ACTIONS("MiniBoostsHelper"),
    KIV_BASE_ACTIONS("TutorialModuleHelper"),
    KIV_BASE_ACTIONS("Authorization"),
    KIV_BASE("ResourcesShop"),
    KIV_BASE("CorporationCrystalsShop"),
    KIV_BASE("EditorHelper"),
    KIV_BASE("ratings_clear"),
    KIV_BASE("ratings_tutorShown"),
    KIV_BASE_ACTIONS("recruiting_tutorial1stComplete"),
    KIV_BASE_ACTIONS("recruiting_tutorial2ndComplete"),
    KIV_BASE("accMigration_checkKeyOnServer"),
    // The battle's logics, entity and the protocol's script action.
    // First of the battle's: the drives after it leave the map fuller, which a path's search pays for.
    {"createPath", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do made[i]:destroy() end end", nullptr, nullptr},
    KIV_BATTLE("BuildingUpdateLogic"),
    KIV_SPRITES("GatlingUpdateLogic"),
    KIV_SPRITES("PlasmaUpdateLogic"),
    KIV_SPRITES("TeslaUpdateLogic"),
    KIV_SPRITES("RocketLauncherUpdateLogic"),
    KIV_SPRITES("MultiRocketUpdateLogic"),
    KIV_SPRITES("AntiAirUpdateLogic"),
    KIV_BATTLE("KineticArmorUpdateLogic"),
    KIV_BATTLE("AirStrikeUpdateLogic"),
    KIV_BATTLE("EarthquakeUpdateLogic"),
    KIV_BATTLE("FuryUpdateLogic"),
    KIV_BATTLE("EmpStrikeUpdateLogic"),
    KIV_BATTLE("NanoHealUpdateLogic"),
    KIV_SPRITES("TeleportUpdateLogic"),
    KIV_BATTLE("EnergyShieldUpdateLogic"),
    KIV_BATTLE("DurtyBombUpdateLogic"),
    KIV_BATTLE("HackingUpdateLogic"),
    KIV_BATTLE("HeroUpdateLogic"),
    KIV_BATTLE("Entity"),
    KIV_BATTLE("removeAllParticles"),
    // Map objects, removed again after each build.
    {"createGameObject", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do made[i]:removeSelf() end end", nullptr, &mapObjects,
     kMapObjectEntries},
    // A cell of its own a call, in rows the battle's objects leave free; released after each build.
    {"fillCellsWithObject", GrowthFixture::Battle,
     "function(self, made, keys) for i = 1, #keys do "
     "releaseCellsWithObject(growthCell(tonumber(keys[i]:sub(2))), 1) end end",
     nullptr, &filledCells, kCallOrderEntries,
     "function(self, key, v) fillCellsWithObject(growthCell(v), 1, growthObject) end"},
    // The selection moves between two objects whose scripts answer it.
    {"input_selectObject", GrowthFixture::Battle, nullptr, nullptr, nullptr, kCallOrderEntries,
     "function(self, key, v) input_selectObject(growthSelectable[v % 2 + 1]) end"},
    {"protocol_Action", GrowthFixture::Battle, nullptr, &resetActions, &pendingActions, kLongEntries},
    // A key a call: the zero kinds' one key would set the same argument again.
    {"GSAsync_addArgInt", GrowthFixture::Battle, nullptr, &clearRequestArgs, &requestArgs, kLongEntries,
     "function(self, key, v) GSAsync_addArgInt(key, v) end"},
    {"GSAsync_addArgString", GrowthFixture::Battle, nullptr, &clearRequestArgs, &requestArgs, kLongEntries,
     "function(self, key, v) GSAsync_addArgString(key, key) end"},
    {"GSAsync_clearArgs", GrowthFixture::Battle, nullptr, &clearRequestArgs, nullptr},
    // The effect pool: what the calls made is destroyed again.
    KIV_EFFECT("createAdvancedRocketTrajectoryAffector"),
    KIV_EFFECT("createAlphaAffector"),
    KIV_EFFECT("createAlphaAffectorSineStyle"),
    KIV_EFFECT("createBlinkAffector"),
    KIV_EFFECT("createBrightnessAffector"),
    KIV_EFFECT_OF("createEmitterAffector", "createEmitterAffector(0, 1, growthTemplate, 0.1, 0, 0)"),
    KIV_EFFECT("createFloatAffector"),
    KIV_EFFECT("createFloatVecAffector"),
    KIV_EFFECT("createFollowLayerAffector"),
    KIV_EFFECT("createFollowPositionAffector"),
    KIV_EFFECT("createFollowPositionAndLayerAffector"),
    KIV_EFFECT_OF("createFollowShadeAffector",
                  "createFollowShadeAffector(0, 1, growthAnim, {x = 1, y = 1}, growthUnit, {x = 0, y = 0})"),
    KIV_EFFECT("createFollowSpriteAffector"),
    KIV_EFFECT("createFollowSpriteAffectorWithRotate"),
    KIV_EFFECT("createFollowSpriteLayerAffector"),
    KIV_EFFECT_OF("createFollowedRectEmitterAffector",
                  "createFollowedRectEmitterAffector(0, 1, growthTemplate, 0.1, 0, {x = 0, y = 0}, {x = 1, y "
                  "= 1}, 0, growthObject, 0, 1)"),
    KIV_EFFECT_OF("createFollowedSpriteEmitterAffector",
                  "createFollowedSpriteEmitterAffector(0, 1, growthTemplate, 0.1, 0, 0, 0, 1)"),
    KIV_EFFECT("createGrenadeTrajectoryAffector"),
    KIV_EFFECT_OF("createLoopAnotherAffector",
                  "createLoopAnotherAffector(1, 0.1, 0, createAlphaAffector(0, 1, 0, 1))"),
    KIV_EFFECT("createMoveFromObjectToObjectAffector"),
    KIV_EFFECT("createMoveFromObjectToObjectWithAccelAffector"),
    KIV_EFFECT("createMultiRocketTrajectoryAffector"),
    KIV_EFFECT("createPositionAffector"),
    KIV_EFFECT("createRandomPositionAffector"),
    KIV_EFFECT("createRandomPositionOffsetAffector"),
    KIV_EFFECT("createRandomProportionScaleAffector"),
    KIV_EFFECT("createRandomRotateAffector"),
    KIV_EFFECT("createRandomScaleAffector"),
    KIV_EFFECT("createRandomVelocityAffector"),
    KIV_EFFECT_OF("createRectEmitterAffector", "createRectEmitterAffector(0, 1, growthTemplate, 0.1, 0, {x = "
                                               "0, y = 0}, {x = 1, y = 1}, 0, 0, 0, 0)"),
    KIV_EFFECT("createRotateAffector"),
    KIV_EFFECT("createRotateOnTrajectoryAffector"),
    KIV_EFFECT("createScaleAffector"),
    KIV_EFFECT("createScalePulseAffector"),
    KIV_EFFECT("createSequenceAffector"),
    KIV_EFFECT("createSetColorAffector"),
    KIV_EFFECT("createSetFrameAffector"),
    KIV_EFFECT("createSetHueAffector"),
    KIV_EFFECT("createSetVisibleAffector"),
    KIV_EFFECT("createStretchSpriteBetweenObjectAndSpritesAffector"),
    KIV_EFFECT("createStretchSpriteBetweenPointsWithOverlapAffector"),
    KIV_EFFECT("createStretchSpriteBetweenSpritesAffector"),
    KIV_EFFECT("createUpdateLayerAffector"),
    KIV_EFFECT("createVelocityAffector"),
    // The map object's moves call its script's handlers, which the fixture's object has none of.
    KIV_BATTLE("GameLuaObject"),
    // The engine's constructors: what the calls made is removed again.
    {"Sprite", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do Sprite:remove(made[i]) end end", nullptr, &sprites},
    {"AnimSprite", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do AnimSprite:remove(made[i]) end end", nullptr, &sprites},
    {"UIElement", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do UIElement:remove(made[i]) end end", &UIElement::flushRemoved},
    {"UIElement_create", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do UIElement:remove(made[i]) end end", &UIElement::flushRemoved},
    // An effect's clones, of one effect the drive makes.
    {"GameSpriteAffector", GrowthFixture::Battle, kDestroyMadeAffectors, nullptr,
     &luaKiv::liveScriptSpriteEffects, kCallOrderEntries,
     "function(self, key, v, row) growthEffect = growthEffect or createAlphaAffector(0, 1, 0, 1) "
     "return row(growthEffect) end"},
    // The documents and sounds a script owns, freed by their calls: the state's tables of them grow.
    {"plist_createNewDict", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do made[i]:clear() end end"},
    {"plist_loadFromFile", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do made[i]:clear() end end", nullptr, nullptr, kCallOrderEntries,
     "function(self, key, v) return plist_loadFromFile('growth_owned.plist', 0) end"},
};
#undef KIV_BASE_ACTIONS
#undef KIV_BUILDING
#undef KIV_BATTLE
#undef KIV_BASE
#undef KIV_EFFECT
#undef KIV_EFFECT_OF
#undef KIV_SPRITES

// Call-order rows that are not driven, each with its reason.
const char* const kEndsItsObject = "ends the one object the fixture keeps of its class: the calls after the "
                                   "first would all be refused";
const char* const kNeedsDeveloperBase =
    "makes a building of the type and on a free cell that its arguments name, on a base in the developer's "
    "mode: the developer's base drives only its settings, with the zero kinds";
const char* const kDecorationsFull =
    "makes a decoration of the type and on a free cell that its arguments name, and a base holds at most "
    "StarBase::kMaxDecorations (64): no build of the drives' size fits under it";
const std::map<std::string, const char*> kCallOrderNotDriven = {
    {"GameSound_create", "makes a sound of a loaded template, and this fixture loads no sounds: the growth "
                         "column's battle, with its sounds loaded, makes k and 4k and frees them by "
                         "GameSound_remove"},
    {"GameLuaObject.removeSelf", kEndsItsObject},
    {"Building.onDelete", kEndsItsObject},
    {"Building.removeSelf", kEndsItsObject},
    {"Headquarters.onDelete", kEndsItsObject},
    {"Headquarters.removeSelf", kEndsItsObject},
    {"DronPod.onDelete", kEndsItsObject},
    {"DronPod.removeSelf", kEndsItsObject},
    {"TitanMine.onDelete", kEndsItsObject},
    {"TitanMine.removeSelf", kEndsItsObject},
    {"EnergyGenerator.onDelete", kEndsItsObject},
    {"EnergyGenerator.removeSelf", kEndsItsObject},
    {"TitanStorage.onDelete", kEndsItsObject},
    {"TitanStorage.removeSelf", kEndsItsObject},
    {"EnergyStorage.onDelete", kEndsItsObject},
    {"EnergyStorage.removeSelf", kEndsItsObject},
    {"CommandCenter.onDelete", kEndsItsObject},
    {"CommandCenter.removeSelf", kEndsItsObject},
    {"HeroPad.onDelete", kEndsItsObject},
    {"HeroPad.removeSelf", kEndsItsObject},
    {"TechCenter.onDelete", kEndsItsObject},
    {"TechCenter.removeSelf", kEndsItsObject},
    {"StarPort.onDelete", kEndsItsObject},
    {"StarPort.removeSelf", kEndsItsObject},
    {"Academy.onDelete", kEndsItsObject},
    {"Academy.removeSelf", kEndsItsObject},
    {"HeavyVehicleFactory.onDelete", kEndsItsObject},
    {"HeavyVehicleFactory.removeSelf", kEndsItsObject},
    {"GattlingTower.onDelete", kEndsItsObject},
    {"GattlingTower.removeSelf", kEndsItsObject},
    {"RocketLauncher.onDelete", kEndsItsObject},
    {"RocketLauncher.removeSelf", kEndsItsObject},
    {"AntiAircraftTower.onDelete", kEndsItsObject},
    {"AntiAircraftTower.removeSelf", kEndsItsObject},
    {"PlasmaTower.onDelete", kEndsItsObject},
    {"PlasmaTower.removeSelf", kEndsItsObject},
    {"MachineShop.onDelete", kEndsItsObject},
    {"MachineShop.removeSelf", kEndsItsObject},
    {"TeslaTower.onDelete", kEndsItsObject},
    {"TeslaTower.removeSelf", kEndsItsObject},
    {"MultiRocket.onDelete", kEndsItsObject},
    {"MultiRocket.removeSelf", kEndsItsObject},
    {"Wall.onDelete", kEndsItsObject},
    {"Wall.removeSelf", kEndsItsObject},
    {"ShellSquadron.onDelete", kEndsItsObject},
    {"ShellSquadron.removeSelf", kEndsItsObject},
    {"AtomicCavalry.onDelete", kEndsItsObject},
    {"AtomicCavalry.removeSelf", kEndsItsObject},
    {"TechForceZeta.onDelete", kEndsItsObject},
    {"TechForceZeta.removeSelf", kEndsItsObject},
    {"AmplifyingTower.onDelete", kEndsItsObject},
    {"AmplifyingTower.removeSelf", kEndsItsObject},
    {"HelicopterPlatform.onDelete", kEndsItsObject},
    {"HelicopterPlatform.removeSelf", kEndsItsObject},
    {"SpacePlatform.onDelete", kEndsItsObject},
    {"SpacePlatform.removeSelf", kEndsItsObject},
    {"SpaceHeadquarters.onDelete", kEndsItsObject},
    {"SpaceHeadquarters.removeSelf", kEndsItsObject},
    {"SpaceDronPod.onDelete", kEndsItsObject},
    {"SpaceDronPod.removeSelf", kEndsItsObject},
    {"SpaceAntimatterEnergyGenerator.onDelete", kEndsItsObject},
    {"SpaceAntimatterEnergyGenerator.removeSelf", kEndsItsObject},
    {"SpaceAntimatterTitanGenerator.onDelete", kEndsItsObject},
    {"SpaceAntimatterTitanGenerator.removeSelf", kEndsItsObject},
    {"SpaceHeroPad.onDelete", kEndsItsObject},
    {"SpaceHeroPad.removeSelf", kEndsItsObject},
    {"SpaceWall.onDelete", kEndsItsObject},
    {"SpaceWall.removeSelf", kEndsItsObject},
    {"SpaceTechCenter.onDelete", kEndsItsObject},
    {"SpaceTechCenter.removeSelf", kEndsItsObject},
    {"SpaceAcademy.onDelete", kEndsItsObject},
    {"SpaceAcademy.removeSelf", kEndsItsObject},
    {"SpaceMachineShop.onDelete", kEndsItsObject},
    {"SpaceMachineShop.removeSelf", kEndsItsObject},
    {"SpaceHeavyVehicleFactory.onDelete", kEndsItsObject},
    {"SpaceHeavyVehicleFactory.removeSelf", kEndsItsObject},
    {"SpaceCommandCenter.onDelete", kEndsItsObject},
    {"SpaceCommandCenter.removeSelf", kEndsItsObject},
    {"SpaceTeslaTower.onDelete", kEndsItsObject},
    {"SpaceTeslaTower.removeSelf", kEndsItsObject},
    {"SpacePlasmaTower.onDelete", kEndsItsObject},
    {"SpacePlasmaTower.removeSelf", kEndsItsObject},
    {"SpaceRocketLauncher.onDelete", kEndsItsObject},
    {"SpaceRocketLauncher.removeSelf", kEndsItsObject},
    {"AntimatterStorage.onDelete", kEndsItsObject},
    {"AntimatterStorage.removeSelf", kEndsItsObject},
    {"SpaceMultiRocket.onDelete", kEndsItsObject},
    {"SpaceMultiRocket.removeSelf", kEndsItsObject},
    {"SpaceAntiAircraftTower.onDelete", kEndsItsObject},
    {"SpaceAntiAircraftTower.removeSelf", kEndsItsObject},
    {"SpaceGattlingTower.onDelete", kEndsItsObject},
    {"SpaceGattlingTower.removeSelf", kEndsItsObject},
    {"SpaceAmplifyingTower.onDelete", kEndsItsObject},
    {"SpaceAmplifyingTower.removeSelf", kEndsItsObject},
    {"CorporateHQ.onDelete", kEndsItsObject},
    {"CorporateHQ.removeSelf", kEndsItsObject},
    {"Garbage.removeInstantly", kEndsItsObject},
    {"Decoration.sell", kEndsItsObject},
    {"Decoration.tutor_sell", kEndsItsObject},
    {"Path.destroy", kEndsItsObject},
    {"GameLuaObject.destroyUpdateLogic", kEndsItsObject},
    {"Path.gotoPos", "moves a spawned unit's path: the battle fixture's path belongs to no unit"},
    {"Path.gotoTarget", "moves a spawned unit's path: the battle fixture's path belongs to no unit"},
    {"TechUpdateLogic.start", "an abstract base: every object is of a tech's own class"},
    {"GameSound_play", "a call plays into the playing sounds, which hold at most GameSound::kMaxPlaying "
                       "(128) until the sounds' update: no build of the drives' size fits under it"},
    {"StarBase.createDecoration", kDecorationsFull},
    {"StarBase.createGarbage", "makes a garbage of the type and on a free cell that its arguments name, and "
                               "a base holds at most StarBase::kMaxGarbages (64): no build of the drives' "
                               "size fits under it"},
    {"StarBase.dev_buildingCreate", kNeedsDeveloperBase},
    {"StarBase.dev_decorationCreate", kDecorationsFull},
    {"StarBase.dev_garbageCreate", "the base holds at most StarBase::kMaxGarbages (64) garbages: past them "
                                   "every call is refused"},
    {"StarBase.tutor_createDecoration", kDecorationsFull},
    {"StarBase.dev_dropEpicState", "drops the epic state of an epic base that was attacked, once: the "
                                   "developer's base is no epic base"},
    {"HeroesInventory.unlockHero",
     "unlocks a type the inventory holds no hero of, once: past the three types "
     "every call is refused"},
    {"PremiumAdvisor.exchangeResource",
     "exchanges an amount above zero at an active advisor: the zero kinds give no amount"},
    {"UnitUpdateLogic.addSpriteToUpdateList", "a fixed array of UnitUpdateLogic::kMaxSprites (24) sprites"},
    {"DronUpdateLogic.addSpriteToUpdateList", "a fixed array of UnitUpdateLogic::kMaxSprites (24) sprites"},
    {"BuildingUpdateLogic.addSpriteToUpdateList",
     "a fixed array of BuildingUpdateLogic::kMaxListedSprites (24) sprites"},
    {"HeroUpdateLogic.addHeroEntity", "each call puts a new 3-D entity of the hero's model, with its "
                                      "attachments, in the place of the logic's one: the renderer holds one "
                                      "hero's at a time"},
    {"protocol_Action.addParamBool", "at most protocol::kMaxActionParams (6) parameters an action"},
    {"protocol_Action.addParamInt", "at most protocol::kMaxActionParams (6) parameters an action"},
    {"protocol_Action.addParamString", "at most protocol::kMaxActionParams (6) parameters an action"},
    {"GSAsync_makeRequest", "each call starts a request of the network's queue, answered by no server here"},
    {"news_popPrivateMessage", "pops a private message of the server's news answer; the fixture holds none"},
    {"news_openPrivateMessageForumAndPop", "opens a web page"},
    {"news_openPrivateMessageSupportAndPop", "opens a web page"},
    {"GameSprite_createFromAnimSprite", "takes over the sprite it is given; the fixture keeps one"},
    {"GameSprite_createFromAnimSpriteAndWaitFinish",
     "takes over the sprite it is given; the fixture keeps one"},
    {"GameSprite_createFromExternallyManagedAnimSprite",
     "takes over the sprite it is given; the fixture keeps one"},
    {"GameSprite_createFromExternallyManagedSprite",
     "takes over the sprite it is given; the fixture keeps one"},
    {"GameSprite_createFromExternallyManagedUpdatableAnimSprite",
     "takes over the sprite it is given; the fixture keeps one"},
    {"gamesprite_setGameLuaObjectAsListener", "sets the one listener of the game sprite it is given"},
    {"showPopupFromLUA", "opens a popup of the page manager; the battle fixture runs no pages"},
    {"Surfaces.purchase", "a method of the surfaces' object, which a call hands out in the battle; the "
                          "star-base fixture keeps none"},
    {"Surfaces.setCurrentSurfaceType",
     "a method of the surfaces' object, which a call hands out in the battle; "
     "the star-base fixture keeps none"},
    {"closePopupFromLUA", "closes a popup of the page manager; the battle fixture runs no pages"},
};

// Drives whose calls leave fewer entries than half their count, each with its reason.
const char* const kBuildingRowsRefused =
    "of its rows called in turn on its one building, the developer's (dev_*) are refused outside the "
    "developer's mode, makeDamage outside an attack and setPosition once the building stands at the zero "
    "kinds' cell, and the unit, tech and production rows take the zero kinds' type 0 and count 0, which "
    "name none of a building's own: on the priced levels only the upgrade's start and the instant upgrade "
    "act (and a mine's or generator's fillResources), at most three calls of a turn of nine to nineteen "
    "(Wall: 444, TechCenter: 210 of 2,000)";
const char* const kServerRecords =
    "its rows mark or claim a record of the server's answers that the zero kinds "
    "name none of";
const char* const kNothingInRange =
    "its rows act on a target in its range or on a running effect, which the battle's logics do not reach";
const std::map<std::string, const char*> kDriveNotFilled = {
    {"input_selectObject", "the input holds one selection, which each call moves: nothing is left to count"},
    {"Academy", kBuildingRowsRefused},
    {"AmplifyingTower", kBuildingRowsRefused},
    {"AntiAircraftTower", kBuildingRowsRefused},
    {"AntimatterStorage", kBuildingRowsRefused},
    {"AtomicCavalry", kBuildingRowsRefused},
    {"CommandCenter", kBuildingRowsRefused},
    {"CorporateHQ", kBuildingRowsRefused},
    {"DronPod", kBuildingRowsRefused},
    {"EnergyGenerator", kBuildingRowsRefused},
    {"EnergyStorage", kBuildingRowsRefused},
    {"GattlingTower", kBuildingRowsRefused},
    {"Headquarters", kBuildingRowsRefused},
    {"HeavyVehicleFactory", kBuildingRowsRefused},
    {"HelicopterPlatform", kBuildingRowsRefused},
    {"MachineShop", kBuildingRowsRefused},
    {"MultiRocket", kBuildingRowsRefused},
    {"PlasmaTower", kBuildingRowsRefused},
    {"RocketLauncher", kBuildingRowsRefused},
    {"ShellSquadron", kBuildingRowsRefused},
    {"SpaceAcademy", kBuildingRowsRefused},
    {"SpaceAmplifyingTower", kBuildingRowsRefused},
    {"SpaceAntiAircraftTower", kBuildingRowsRefused},
    {"SpaceAntimatterEnergyGenerator", kBuildingRowsRefused},
    {"SpaceAntimatterTitanGenerator", kBuildingRowsRefused},
    {"SpaceCommandCenter", kBuildingRowsRefused},
    {"SpaceDronPod", kBuildingRowsRefused},
    {"SpaceGattlingTower", kBuildingRowsRefused},
    {"SpaceHeadquarters", kBuildingRowsRefused},
    {"SpaceHeavyVehicleFactory", kBuildingRowsRefused},
    {"SpaceMachineShop", kBuildingRowsRefused},
    {"SpaceMultiRocket", kBuildingRowsRefused},
    {"SpacePlasmaTower", kBuildingRowsRefused},
    {"SpacePlatform", "a space platform has one level: its upgrade rows have no step to take, and its other "
                      "rows are refused as a building's"},
    {"SpaceRocketLauncher", kBuildingRowsRefused},
    {"SpaceTechCenter", kBuildingRowsRefused},
    {"SpaceTeslaTower", kBuildingRowsRefused},
    {"SpaceWall", kBuildingRowsRefused},
    {"StarPort", kBuildingRowsRefused},
    {"TechCenter", kBuildingRowsRefused},
    {"TechForceZeta", kBuildingRowsRefused},
    {"TeslaTower", kBuildingRowsRefused},
    {"TitanMine", kBuildingRowsRefused},
    {"TitanStorage", kBuildingRowsRefused},
    {"Wall", kBuildingRowsRefused},
    {"Building", kBuildingRowsRefused},
    {"Garbage", "setFallen marks a garbage once and startRemove takes one of the base's drones (at most "
                "Drones::kMaxDrones, 32) for the whole removal, and dev_setPosition acts only in the "
                "developer's mode: even on a fresh garbage a call, a turn of three queues one action once "
                "the drones are taken (about 700 of 2,000 calls)"},
    {"TutorialModuleHelper", "its two rows add the module tutorial's theme the first time either is asked "
                             "and only read it after: one action whatever the records"},
    {"StarBaseHelper",
     "of its 40 rows called in turn, fewer than half act on every call: createBuilding takes the zero kinds' "
     "type 0, the headquarters, which no call builds; its attack rows (defenderSpawn, durabilityTower, "
     "healEffect, hitHero, setUnitShield, spawnHero, spawnMercs, spawnUnitAll, unitTarget, and the units' "
     "absorbDamageUnit, anabiosisUnit, durabilityUnit, hitUnit, onDefenderStartBattle, reactivityUnit, "
     "respawnUnit, reversibilityUnit) act only in an attack; the five dev_conf rows act only in the "
     "developer's mode; buyResource, "
     "removeReinforcementsFromStarport and startLevelUp need an amount, a port's units or a hero the zero "
     "kinds do not give; setLanguage sends only once the base has started; and createDecoration, "
     "createGarbage and tutor_createDecoration act until the base's decorations or garbage are at their "
     "limit (64 each)"},
    {"SpecialOffers", kServerRecords},
    {"MatchLogsHelper", kServerRecords},
    {"PlayerRewardsHelper", kServerRecords},
    {"Missions", kServerRecords},
    {"CorporationCrystalsShop", kServerRecords},
    {"ratings_clear", kServerRecords},
    {"BuildingUpdateLogic", kNothingInRange},
    {"KineticArmorUpdateLogic", kNothingInRange},
    {"FuryUpdateLogic", kNothingInRange},
    {"NanoHealUpdateLogic", kNothingInRange},
    {"EnergyShieldUpdateLogic", kNothingInRange},
    {"HeroUpdateLogic", kNothingInRange},
    {"Entity", "plays a clip its argument names, and the fixture's model has none of the zero kinds' name"},
    {"removeAllParticles", "ends the particles of the battle, which the fixture runs none of: it empties"},
    {"GSAsync_clearArgs", "empties the request's arguments"},
};

class ScriptApiGrowthCallOrderTest : public ScriptApiGrowthTest {
protected:
    void TearDown() override {
        sQuests = nullptr;
        ScriptApiGrowthTest::TearDown();
    }

    // Manual quests of one config entry, as the server's answer lists a base's quests, in the
    // global growthQuests; growthRenewQuests(n) loads the first n again, not yet completed.
    void seedQuests(int count) {
        plist::Elem entry = install(config::getIndexByName("quests")).addArray("growth").addDict(nullptr);
        entry.addString("name", "growth");
        entry.addString("action", "client_manual");
        entry.addInt("amount", INT32_MAX);
        lua_State* L = luaKiv::getLuaState();
        lua_createtable(L, count, 0);
        for (int i = 0; i < count; ++i) {
            luaKiv::toLua(L, &mQuests.emplace_back());
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "growthQuests");
        sQuests = &mQuests;
        lua_register(L, "growthRenewQuests", &renewQuests);
        lua_pushinteger(L, count);
        renewQuests(L);
        lua_pop(L, 1);
    }
    static int renewQuests(lua_State* L) {
        game_logic::quests::Quest record;
        record.set_name("growth");
        record.set_group("growth");
        const size_t count = std::min(size_t(std::max(lua_tointeger(L, 1), lua_Integer(0))), sQuests->size());
        for (size_t i = 0; i < count; ++i)
            EXPECT_TRUE((*sQuests)[i].load(&record, gameAPI::profile::getStarBase()));
        // What the quests' completions told the base's recording handler.
        lua_newtable(L);
        lua_setglobal(L, "calls");
        return 0;
    }
    // The inventory holds `count` unseen modules and locked boxes, in the globals growthModules
    // and growthBoxes.
    void seedInventory(gameAPI::Inventory* inventory, int count) {
        test::gm::PlayerModules record = test::playerModules(uint32_t(count));
        for (int i = 0; i < count; ++i) {
            *record.add_modules() = test::moduleRecord(uint32_t(10000 + i), gameAPI::Module::tUnitMarine,
                                                       gameAPI::Module::tRare, 1, false);
            *record.add_locked_boxes() = test::boxRecord(uint32_t(20000 + i), gameAPI::Module::tSimple);
        }
        ASSERT_TRUE(inventory->load(&record));
        ASSERT_EQ(inventory->getNumModules(), count);
        lua_State* L = luaKiv::getLuaState();
        for (const bool boxes : {false, true}) {
            lua_createtable(L, count, 0);
            for (int i = 0; i < count; ++i) {
                if (boxes)
                    luaKiv::toLua(L, inventory->getLockedBox(unsigned(i)));
                else
                    luaKiv::toLua(L, inventory->getModule(unsigned(i)));
                lua_rawseti(L, -2, i + 1);
            }
            lua_setglobal(L, boxes ? "growthBoxes" : "growthModules");
        }
    }
    std::deque<gameAPI::Quest> mQuests;
    static inline std::deque<gameAPI::Quest>* sQuests = nullptr;

    // The call-order rows of a drive's member that are not listed as not driven.
    std::vector<std::pair<std::string, const test::ManifestRow*>>
    callOrderRows(const std::string& member) const {
        std::vector<std::pair<std::string, const test::ManifestRow*>> rows;
        const auto add = [&](const std::string& name, const test::ManifestRow& row) {
            if (row.effect.changes() && row.effect.argument == 0 && !kCallOrderNotDriven.count(name))
                rows.emplace_back(name, &row);
        };
        const auto found = mManifest.classes.find(member);
        if (found != mManifest.classes.end()) {
            for (const test::ManifestRow& row : found->second)
                add(member + "." + row.name, row);
        } else if (const test::ManifestRow* row = manifestRow(member)) {
            add(member, *row);
        }
        return rows;
    }

    // Drives the members of one fixture; the members over the bound go to mSlow.
    void driveCallOrder(GrowthFixture fixture) {
        lua_State* L = luaKiv::getLuaState();
        for (const CallOrderDrive& drive : kCallOrderDrives) {
            if (drive.fixture != fixture) continue;
            const auto rows = callOrderRows(drive.member);
            if (rows.empty()) {
                mFaults << drive.member << " has no call-order row to drive\n";
                continue;
            }
            const GrowthDrive growth = {rows.front().first.c_str(), nullptr, nullptr, drive.reset,
                                        drive.resetNative,          0,       false,   drive.held};
            const int reset = function(drive.reset);
            const int call = function(drive.call);
            mHeld = 0;
            const std::vector<int> small =
                test::orderedValues(test::ValueOrder::Ascending, drive.entries / 4, 7);
            const std::vector<int> big = test::orderedValues(test::ValueOrder::Ascending, drive.entries, 7);
            // Under the sanitizers one large build fills the structure, and the costs go unjudged.
            const auto result =
                KIV_GROWTH_SANITIZED
                    ? (build(growth, rows, big, call, LUA_NOREF, reset), ::testing::AssertionSuccess())
                    : test::costRatioBelow(
                          kGrowthBound,
                          {[&] { build(growth, rows, small, call, LUA_NOREF, reset); }, double(small.size())},
                          {[&] { build(growth, rows, big, call, LUA_NOREF, reset); }, double(big.size())},
                          kCallOrderTiming);
            mDriven += int(rows.size());
            probeFilled(drive, growth, rows, big, call, reset);
            if (!result)
                mSlow << drive.member << " (" << rows.size() << " call-order rows from " << rows.front().first
                      << ") in call order: " << result.message() << "\n";
            luaL_unref(L, LUA_REGISTRYINDEX, reset);
            luaL_unref(L, LUA_REGISTRYINDEX, call);
        }
    }

    // The calls reached the structure: at the larger build it held at least half of them (rows
    // called in turn may be refused once their object's state has moved on). Where no size is
    // kept, one more build outside the timed ones reads the live heap around the calls, each
    // entry at least a pointer's bytes.
    void probeFilled(const CallOrderDrive& drive, const GrowthDrive& growth,
                     const std::vector<std::pair<std::string, const test::ManifestRow*>>& rows,
                     const std::vector<int>& big, int call, int reset) {
        if (kDriveNotFilled.count(drive.member)) return;
        if (drive.held) {
            if (mHeld < big.size() / 2)
                mFaults << drive.member << ": the structure held " << mHeld << " entries after " << big.size()
                        << " calls\n";
            return;
        }
        // The heap may serve a build from blocks freed before it that it still counts as in use
        // (glibc's per-thread cache): the highest of at most three readings is kept.
        lua_State* L = luaKiv::getLuaState();
        const size_t filled = big.size() / 2 * sizeof(void*);
        size_t rise = 0;
        for (int reading = 0; reading < 3 && rise < filled; ++reading) {
            lua_gc(L, LUA_GCCOLLECT, 0);
            mProbeHeap = true;
            build(growth, rows, big, call, LUA_NOREF, reset);
            mProbeHeap = false;
            rise = std::max(rise, mHeapRise);
        }
        if (rise < filled)
            mFaults << drive.member << ": the live heap rose " << rise << " bytes over " << big.size()
                    << " calls\n";
    }
};

// Every row of call order is driven or named with its reason.
TEST_F(ScriptApiGrowthCallOrderTest, EveryCallOrderRowIsDrivenOrHasItsReason) {
    std::set<std::string> driven;
    for (const CallOrderDrive& drive : kCallOrderDrives) {
        const auto rows = callOrderRows(drive.member);
        EXPECT_FALSE(rows.empty()) << drive.member << " has no call-order row to drive";
        for (const auto& [name, row] : rows) {
            (void)row;
            driven.insert(name);
        }
    }
    std::ostringstream faults;
    const auto check = [&](const std::string& where, const test::ManifestRow& row) {
        if (!row.effect.changes() || row.effect.argument != 0) return;
        if (!driven.count(where) && !kCallOrderNotDriven.count(where))
            faults << where << " (" << row.effect.text << ") is neither driven nor excused\n";
    };
    for (const test::ManifestRow& row : mManifest.functions)
        check(row.name, row);
    for (const auto& [className, rows] : mManifest.classes)
        for (const test::ManifestRow& row : rows)
            check(className + "." + row.name, row);
    for (const auto& [row, reason] : kCallOrderNotDriven) {
        (void)reason;
        const test::ManifestRow* found = manifestRow(row);
        if (!found || !found->effect.changes() || found->effect.argument != 0)
            faults << row << " is excused but is no call-order row\n";
    }
    EXPECT_EQ(faults.str(), "");
}

// Under the sanitizers the drives check only what they filled.
TEST_F(ScriptApiGrowthCallOrderTest, WithAStarBaseEveryCallCostsAboutTheSame) {
    seedPricedLevelTables(kPricedLevels);
    gameAPI::StarBase* base = seedStarBase();
    ASSERT_NE(base, nullptr);
    seedPricedStock(base);
    seedBuilding<gameAPI::Building>("Building", gameAPI::Building::btWall);
    seedQuests(kCallOrderEntries);
    seedInventory(base->getInventory(), kCallOrderEntries / 4);
    // Unlocks still locked, which the unlocks', the ratings' and the recruiting's rows open.
    game_logic::player_info::PlayerInfo unlocks;
    for (auto type : {game_logic::unlocks::ANTIMATTER, game_logic::unlocks::RATING,
                      game_logic::unlocks::CORPORATION, game_logic::unlocks::CORPORATION_PART2}) {
        game_logic::unlocks::Unlock* unlock = unlocks.add_unlocks();
        unlock->set_type(type);
        unlock->set_state(game_logic::unlocks::LOCKED);
    }
    ASSERT_TRUE(base->getPlayerInfo()->getUnlocks()->load(&unlocks));
    ASSERT_TRUE(run("growthTheme = TutorialManagerHelper:addNewTheme('growth')"));
    ASSERT_EQ(eval("tostring(growthTheme >= 0)"), "true");
    // The records the helpers hand out, as a script gets them.
    ASSERT_NO_FATAL_FAILURE(harvestGetters(
        "StarBaseHelper:getPlayerLeague(), MissionsHelper:getMissionsHelper(), "
        "EventMissionsHelper:getEventMissionsHelper(), PeriodicalEventHelper:getPeriodicalEvent(), "
        "DailyRewardsHelper:getDailyRewardsHelper(), StarBaseHelper:getAuthorization()",
        {"PlayerLeague", "Missions", "EventMissions", "PeriodicalEvent", "DailyRewards", "Authorization"}));
    driveCallOrder(GrowthFixture::StarBase);
    gameAPI::profile::setStarBase(nullptr);
    EXPECT_GT(mDriven, 0);
    EXPECT_EQ(report(), "");
    EXPECT_EQ(mSlow.str(), "");
}

// The heroes' levels reach past what the builds raise them to.
TEST_F(ScriptApiGrowthCallOrderTest, WithHeroesEveryCallCostsAboutTheSame) {
    const StockedBase heroes = seedStockedBase(4 * kCallOrderEntries);
    ASSERT_TRUE(heroes.tank && heroes.repairing);
    seed("Hero", heroes.tank);
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, heroes.repairing);
    lua_setglobal(L, "growthRepairing");
    gDrivenHero = heroes.tank;
    lua_register(L, "growthUpdateBase", &updateBase);
    driveCallOrder(GrowthFixture::Heroes);
    gDrivenHero = nullptr;
    gameAPI::profile::setStarBase(nullptr);
    EXPECT_GT(mDriven, 0);
    EXPECT_EQ(report(), "");
    EXPECT_EQ(mSlow.str(), "");
}

// The developer's actions are queued only on a base in the developer's mode.
TEST_F(ScriptApiGrowthCallOrderTest, WithADevelopersBaseEveryCallCostsAboutTheSame) {
    gameAPI::StarBase* developer = seedStarBase(pd::MODE_DEVELOPER);
    ASSERT_NE(developer, nullptr);
    seed("StarBase", developer);
    resetActions();
    driveCallOrder(GrowthFixture::Developer);
    gameAPI::profile::setStarBase(nullptr);
    EXPECT_GT(mDriven, 0);
    EXPECT_EQ(report(), "");
    EXPECT_EQ(mSlow.str(), "");
}

// Under the sanitizers, as with a star base, the drives check only what they filled.
TEST_F(ScriptApiGrowthCallOrderTest, InABattleEveryCallCostsAboutTheSame) {
    seedEntity();
    seedBattle();
    seedSprites();
    // What the effects of others are made of, as a script's effects take them.
    writeData("growth_owned.plist", kOwnedDocument);
    ASSERT_TRUE(run("growthTemplate = createGameSpriteTemplate('growth', 0) growthAnim = scriptSprites[3] "
                    "growthObject = createGameObject('object') growthUnit = createGameObject('unit') "
                    "growthPath = createPath(Vec2(40, 40), 1, 1, pathFinder.kDefaulWalker, nil) "
                    "growthUnit:createUnitUpdateLogic(growthPath, true) "
                    "function growthCell(v) return {x = v % 80, y = 50 + math.floor(v / 80) % 30} end"));
    // Two objects whose scripts answer a selection, as the map's objects do.
    ASSERT_TRUE(run("local make = LuaCreateGameObject "
                    "LuaCreateGameObject = function(typeName, native) local o = make(typeName, native) "
                    "function o:canDrag() return false end "
                    "function o:setSelected(selected) self.selected = selected end return o end "
                    "growthSelectable = {createGameObject('selectable'), createGameObject('selectable')} "
                    "LuaCreateGameObject = make"));
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "growthPath");
    keepOwned(L, "createPath", lua_gettop(L), lua_gettop(L));
    lua_pop(L, 1);
    driveCallOrder(GrowthFixture::Battle);
    EXPECT_GT(mDriven, 0);
    EXPECT_EQ(report(), "");
    EXPECT_EQ(mSlow.str(), "");
    map::shutdown();
    pathfinder::shutdown();
}

// What each row grows, from running it: every row of the manifest is called k and 4k times with
// its kinds at zero, on its kept object (a class-level row on its class table), on each fixture in
// turn. Before its calls, after k and after 4k, with a full collection of the Lua heap first, the
// live heap and the sizes of what scripts grow are read. A row marked none whose heap rises more
// than kHeapPerCall bytes a call between k and 4k, or that leaves any of those sizes larger, grows.
// k: above the capacity any of the structures reserves; the sanitizers count the heap to the byte,
// and their build makes fewer calls.
constexpr int kColumnCalls = KIV_GROWTH_SANITIZED ? 50 : 200;
constexpr size_t kHeapPerCall = 64;
// The classes whose objects a script frees and its state's close ends: a row that hands out a new
// one is owned, and an owned row hands out one of them.
const char* const kEndedWithTheState[] = {"Path", "UIElement",         "Sprite", "AnimSprite", "GameSound",
                                          "Elem", "GameSpriteAffector"};
// Owned rows whose objects keep part of the heap once freed by their call, each with what it keeps:
// faults of the program this column found, whose excuse fails once they are mended.
const std::map<std::string, const char*> kOwnedKeepsAfterItsFree = {};
// What the heap may keep of an owned row's k and 4k objects once they are freed. The sanitizers
// count to the byte; the optimised build's count takes the blocks glibc's per-thread cache keeps of
// each size (freed, and counted as in use) for held, tens of kilobytes over a row's sizes: there
// the structures alone are judged.
constexpr size_t kOwnedHeapRise = KIV_GROWTH_SANITIZED ? 256 : SIZE_MAX / 2;
// A row slower than this for its first k calls makes its 4k in proportion to what it made.
constexpr double kColumnRowSeconds = KIV_GROWTH_SANITIZED ? 0.25 : 0.1;

gameAPI::StarBase* currentBase() {
    return gameAPI::profile::getStarBase();
}
size_t attackLogBytes() {
    gameAPI::StarBase* base = currentBase();
    if (!base || !base->getAttackInfo()) return 0;
    const gameAPI::AttackLog& log = base->getAttackInfo()->getAttackLog();
    return size_t(log.getDataSize()) + log.getSentBytes();
}
template <int (gameAPI::StarBase::*Count)() const> size_t baseCount() {
    gameAPI::StarBase* base = currentBase();
    return base ? size_t((base->*Count)()) : 0;
}
size_t spawnedUnits() {
    gameAPI::StarBase* base = currentBase();
    return base && base->getAttackInfo() ? size_t(base->getAttackInfo()->getNumSpawnedUnits()) : 0;
}
// The id the battle's next unit takes, which a defender registered at the start names.
int nextUnitId(lua_State* L) {
    lua_pushinteger(L, lua_Integer(gameAPI::AttackInfo::kFirstUnitId) + lua_Integer(spawnedUnits()));
    return 1;
}
size_t unitGroups() {
    gameAPI::StarBase* base = currentBase();
    if (!base || !base->getAttackInfo()) return 0;
    size_t groups = 0;
    for (int army = 0; army < gameAPI::AttackInfo::numArmyTypes; ++army)
        groups += size_t(std::max(0, base->getAttackInfo()->getNumUnitGroups(army)));
    return groups;
}
size_t techTargets() {
    using techs_logic::TechUpdateLogic;
    size_t targets = 0;
    for (int i = 0; i < TechUpdateLogic::getTechsCount(); ++i)
        if (const auto* strike =
                dynamic_cast<const techs_logic::TechUpdateLogicForDefensers*>(TechUpdateLogic::getTech(i)))
            targets += strike->getTargets().size();
    return targets;
}
size_t heroes() {
    gameAPI::StarBase* base = currentBase();
    return base ? size_t(base->getHeroesInventory()->getHeroesCount()) : 0;
}
size_t pendingRequests() {
    return GSAsync::getNumPending();
}
size_t soundTemplates() {
    return GameSoundTemplate::getNumTemplates();
}
// The records of the units the base's corporate headquarters hold, one a unit kind and level.
size_t reinforcements() {
    gameAPI::StarBase* base = currentBase();
    const gameAPI::StarBase::BuildingList* held =
        base ? base->getBuildings(gameAPI::Building::btCorporateHQ) : nullptr;
    size_t records = 0;
    if (held)
        for (gameAPI::Building* building : *held)
            if (const gameAPI::CorporateHQ* hq = building->getCorporateHQ())
                records += size_t(hq->getReinforcementsCount());
    return records;
}

// The game sprites of the scripts' queue, and of them those that tell a listener.
Vary** gameSpriteObjects(int* count) {
    *count = 0;
    const int queue = GameSprite::getDefaultQueue();
    return vary::hasQueue(queue) ? vary::getObjects(queue, count) : nullptr;
}
size_t gameSprites() {
    int count = 0;
    Vary** objects = gameSpriteObjects(&count);
    return size_t(std::count_if(objects, objects + count,
                                [](const Vary* object) { return dynamic_cast<const GameSprite*>(object); }));
}
size_t heardGameSprites() {
    int count = 0;
    Vary** objects = gameSpriteObjects(&count);
    size_t heard = 0;
    for (int i = 0; objects && i < count; ++i)
        if (const auto* sprite = dynamic_cast<const GameSprite*>(objects[i]); sprite && sprite->getListener())
            ++heard;
    return heard;
}
// The frame storages before the lowest free one, which the next storage takes.
size_t frameStorages() {
    int id = 0;
    while (id < kMaxFrameStorages && AnimSprite::getStorageNumFrames(id) > 0)
        ++id;
    return size_t(id);
}
// Summed over the map's objects: the sprites their logics move along, their event registrations.
template <size_t (*Of)(const GameLuaObject&)> size_t overMapObjects() {
    unsigned count = 0;
    Vary** objects = map::getGameObjects(&count);
    size_t sum = 0;
    for (unsigned i = 0; objects && i < count; ++i)
        if (const auto* object = dynamic_cast<const GameLuaObject*>(objects[i])) sum += Of(*object);
    return sum;
}
size_t listedSpritesOf(const GameLuaObject& object) {
    const UpdateLogic* logic = object.getUpdateLogic();
    if (const auto* unit = dynamic_cast<const UnitUpdateLogic*>(logic)) return size_t(unit->getSpriteCount());
    if (const auto* building = dynamic_cast<const BuildingUpdateLogic*>(logic))
        return size_t(building->getListedSpritesCount());
    return 0;
}
size_t eventsOf(const GameLuaObject& object) {
    return size_t(object.getNumRegs());
}
// The entities of the renderer's two lists.
size_t entities() {
    const Render* render = Render::getInstance();
    size_t count = 0;
    for (int list = 0; render && list < 2; ++list)
        for (unsigned index = 0; render->getEntity(list, index); ++index)
            ++count;
    return count;
}
size_t popups() {
    return size_t(page_manager::getPopupCount());
}
size_t bigRequests() {
    return size_t(gameAPI::big_request_loader::getNumRequests());
}
// The members of the document the fixture keeps as an Elem, which the Elem rows are called on.
int gKeptObjects = LUA_NOREF;
size_t keptDocumentMembers() {
    lua_State* L = luaKiv::getLuaState();
    if (!L || gKeptObjects == LUA_NOREF) return 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, gKeptObjects);
    lua_getfield(L, -1, "Elem");
    bool isElem = lua_getmetatable(L, -1);
    if (isElem) {
        luaL_getmetatable(L, luaKiv::LuaClass<luaKiv::ScriptElem>::kMetatable);
        isElem = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
    }
    const plist::Elem kept = isElem ? luaKiv::FromLua<plist::Elem>::get(L, -1) : plist::Elem();
    lua_pop(L, 2);
    return kept.isValid() ? kept.getNumElems() : 0;
}
// The parameters of the action the scripts' global growthAction holds.
size_t growthActionParams() {
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "growthAction");
    const gameAPI::protocol::Action* action =
        lua_isuserdata(L, -1) ? luaKiv::FromLua<gameAPI::protocol::Action*>::get(L, -1) : nullptr;
    lua_pop(L, 1);
    return action ? size_t(action->getNumParams()) : 0;
}
size_t playingSounds() {
    return GameSound::getNumPlaying();
}

// What scripts grow that the program keeps a size of.
const struct GrownStructure {
    const char* name;
    size_t (*size)();
} kGrownStructures[] = {
    {"the actions queued or sent", &test::ActionRecorder::countInstalled},
    {"the attack log", &attackLogBytes},
    {"the base's buildings", &baseCount<&gameAPI::StarBase::getHeldBuildingsCount>},
    {"the base's decorations", &baseCount<&gameAPI::StarBase::getDecorationsCount>},
    {"the base's garbage", &baseCount<&gameAPI::StarBase::getGarbageCount>},
    {"the base's processes", &baseCount<&gameAPI::StarBase::getProcessesCount>},
    {"the developer's attack groups", &baseCount<&gameAPI::StarBase::getDevAttackGroupsCount>},
    {"the base's heroes", &heroes},
    {"the spawned units", &spawnedUnits},
    {"the attack's unit groups", &unitGroups},
    {"the technologies' targets", &techTargets},
    {"the map's filled cells", &filledCells},
    {"the map's teleports", &teleports},
    {"the sprites", &sprites},
    {"the script effects", &luaKiv::liveScriptSpriteEffects},
    {"the popup queue", &popupEntries},
    {"the game sprite templates", &templates},
    {"the sound templates", &soundTemplates},
    {"the playing sounds", &playingSounds},
    {"the protocol's building hits", &gameAPI::protocol::getNumBuildingHits},
    {"the materials", &materials},
    {"the big requests", &bigRequests},
    {"the kept document's members", &keptDocumentMembers},
    {"the content register", &contentRecords},
    {"the pending requests", &pendingRequests},
    {"the request's arguments", &requestArgs},
    {"the corporate headquarters' reinforcements", &reinforcements},
    {"the game sprites", &gameSprites},
    {"the game sprites a listener hears", &heardGameSprites},
    {"the frame storages before the lowest free one", &frameStorages},
    {"the sprites the map's logics move", &overMapObjects<&listedSpritesOf>},
    {"the renderer's entities", &entities},
    {"the map objects' event registrations", &overMapObjects<&eventsOf>},
    {"the popups", &popups},
    {"the parameters of growthAction", &growthActionParams},
};
constexpr size_t kNumGrownStructures = std::size(kGrownStructures);

struct GrowthReading {
    size_t heap = 0;
    size_t lua = 0; // of it, the Lua state's
    size_t sizes[kNumGrownStructures] = {};
};

// What one row did on one fixture.
struct RowGrowth {
    bool called = false;
    std::string grew; // what rose, empty for nothing
    int made = 0;     // the objects an owned row handed out to be freed
    int handsOut = 0; // of another row's first k calls, those that handed out such an object
};

// A hit past any building's health, which the level tables make 100.
const char* const kPastAnyHealth = "function(i) return 1000 end";

// A cell of its own for call i, away from the recorded buildings' cell.
#define KIV_GROWTH_FREE_CELL "{x = 10 + i % 60, y = 10 + math.floor(i / 60) % 60}"

// Rows whose kinds at zero the fixtures refuse, with the arguments a script passes: a Lua
// function(i) giving the arguments after self of call i.
const std::map<std::string, const char*> kColumnArguments = [] {
    std::map<std::string, const char*> rows = {
        // Composites adopt the effects they are given and destroyAffector ends its own: each call
        // gets new ones, and the kept effect stays for the class's rows.
        {"destroyAffector", "function(i) return createAlphaAffector(0, 1, 0, 1) end"},
        {"createLoopAnotherAffector", "function(i) return 1, 0.1, 0, createAlphaAffector(0, 1, 0, 1) end"},
        {"createSequenceAffector",
         "function(i) return 0, createAlphaAffector(0, 1, 0, 1), 1, createAlphaAffector(0, 1, 0, 1) end"},
        {"StarBaseHelper.createBuilding",
         "function(i) return Building.btWall, {x = 4 + i % 60, y = 4 + math.floor(i / 60) % 60}, true end"},
        {"StarBaseHelper.spawnUnitAll", "function(i) return growthMarine, {x = 3, y = 4}, true end"},
        {"Path.gotoPos", "function(i) return {x = 40 + i % 8, y = 44} end"},
        {"Path.gotoTarget", "function(i) return growthTarget end"},
        {"Hero.setToAttack", "function(i) return i % 2 == 0, 0 end"},
        {"StarBaseHelper.dev_confHeroesSetup", "function(i) return 0, 0, 1 + i % 2, 1, 1 end"},
        {"StarBaseHelper.dev_confTechsSetup", "function(i) return 0, 0, 1 + i % 2, 1 end"},
        {"StarBaseHelper.dev_confUnitsSetup", "function(i) return 0, 0, 1 + i % 2, 1 end"},
        {"HeroesInventory.unlockHero", "function(i) return growthHealer end"},
        {"AttackInfo.unitAttack", "function(i) return growthUnit end"},
        {"AttackInfo.unitMove", "function(i) return growthUnit, {x = 3, y = 4}, {x = 4, y = 4}, 1, 0 end"},
        {"AttackInfo.unitStartBerserkEffect", "function(i) return growthUnit end"},
        {"StarBaseHelper.hitHero", "function(i) return 0, growthHeroUnit, 50 + i % 2 end"},
        {"AttackInfo.addUnitGroupTutorial", "function(i) return 0, growthMarine, 0, 1 end"},
        {"StarBaseHelper.addUnitGroupTutorial", "function(i) return 0, growthMarine, 0, 1 end"},
        {"StarBaseHelper.unitAttack", "function(i) return growthUnit end"},
        {"fillCellsWithObject",
         "function(i) return {x = i % 80, y = 50 + math.floor(i / 80) % 30}, 1, growthTarget end"},
        {"AirStrikeUpdateLogic.addTarget", "function(i) return growthBuilding end"},
        {"DurtyBombUpdateLogic.addTarget", "function(i) return growthBuilding end"},
        {"EarthquakeUpdateLogic.addTarget", "function(i) return growthBuilding end"},
        {"EmpStrikeUpdateLogic.addTarget", "function(i) return growthGatling end"},
        {"HackingUpdateLogic.addTarget", "function(i) return growthTesla end"},
        {"Building.makeDamage", kPastAnyHealth},
        // The priced base's research and production rows take the type its step found.
        {"*.startUnitUpgrade", "function(i) return growthResearchType or 0 end"},
        {"*.upgradeUnitInstantly", "function(i) return growthResearchType or 0 end"},
        {"*.startTechUpgrade", "function(i) return growthResearchType or 0 end"},
        {"*.upgradeTechInstantly", "function(i) return growthResearchType or 0 end"},
        {"*.addTechToProduction", "function(i) return growthResearchType or 0, 1 end"},
        {"*.addUnitToProduction", "function(i) return growthResearchType or 0, 1 end"},
        {"*.speedUpTechProduction", "function(i) return 1 end"},
        // The records base's rows name its records.
        {"DailyRewards.claimReward", "function(i) return 1 end"},
        {"DailyRewards.onBuildBuilding", "function(i) return Building.btWall end"},
        {"Missions.abortMission", "function(i) return 1 end"},
        {"Quest.setProgressForManual", "function(i) return i + 1 end"},
        {"QuestsHelper.failedAllIncompleteQuests", "function(i) return recordsGroup end"},
        {"UnlocksHelper.openState", "function(i) return UnlockType.ANTIMATTER end"},
        {"PlayerInfo.selectCountry", "function(i) return 'de' end"},
        {"MatchLogsHelper.makeMatchLogsRequest", "function(i) return 'attack', 'growthLogs', 'onLogs' end"},
        {"StarBaseHelper.buyResource", "function(i) return resources.rtTitan, 10 end"},
        {"PremiumAdvisor.exchangeResource",
         "function(i) return resources.rtTitan, 10, resources.rtEnergy end"},
        {"StarBaseHelper.removeReinforcementsFromStarport", "function(i) return recordsPort, 0, 1 end"},
        {"Surfaces.purchase", "function(i) return 1 end"},
        {"GameSound_play", "function(i) return 'tech_area_loop' end"},
        // The priced base's fuse joins the donor its step adds to the kept artifact.
        {"ArtifactsHelper.upgradeArtifact", "function(i) return growthArtifact, growthDonor end"},
        // The recorded bases' creations and moves take a free cell a call, and the language
        // chosen is the one in use.
        {"StarBase.dev_buildingCreate", "function(i) return Building.btWall, " KIV_GROWTH_FREE_CELL " end"},
        {"StarBase.dev_decorationCreate",
         "function(i) return Decoration.dtFlagRus, " KIV_GROWTH_FREE_CELL " end"},
        {"StarBase.createDecoration",
         "function(i) return Decoration.dtFlagRus, " KIV_GROWTH_FREE_CELL " end"},
        {"StarBase.tutor_createDecoration",
         "function(i) return Decoration.dtFlagRus, " KIV_GROWTH_FREE_CELL " end"},
        {"StarBaseHelper.createDecoration",
         "function(i) return Decoration.dtFlagRus, " KIV_GROWTH_FREE_CELL " end"},
        {"Building.dev_setPosition", "function(i) return " KIV_GROWTH_FREE_CELL " end"},
        {"StarBaseHelper.setLanguage", "function(i) return growthLanguage or 0 end"},
        // The shop's and the editor's rows name what their fixtures hold; the reinforcements take a
        // unit kind and level of the priced tables, 32 in turn (the headquarters' records).
        {"ResourcesShop.buyResource", "function(i) return 'growth_titan' end"},
        {"CorporationCrystalsShop.buyPack", "function(i) return 'growth_pack' end"},
        {"CorporateHQ.addReinforcement", "function(i) local types, k = growthUnitTypes or 1, i % 32 return k "
                                         "% types, math.floor(k / types), 1 end"},
        {"TutorialHelper.addNecessaryResources", "function(i) return 1, 1, 1 end"},
        {"WallsHelper.addWall",
         "function(i) return growthWallPosition, growthWallSprite, {x = i % 8, y = 0} end"},
        {"EditorHelper.build",
         "function(i) return false, (growthEditorWall or 0) + i % (growthEditorWalls or 1) end"},
        // The news fixture's items in turn.
        {"news_createNewsImage", "function(i) return 'growth_news_' .. i % (growthNewsItems or 1) end"},
        // The battle's unit rows name its spawned marine (hits of 0 keep it alive); a defender at the
        // start takes the next id, for the tank of the base under attack.
        {"StarBaseHelper.absorbDamageUnit", "function(i) return growthUnit end"},
        {"StarBaseHelper.anabiosisUnit", "function(i) return growthUnit end"},
        {"StarBaseHelper.durabilityUnit", "function(i) return growthUnit, i % 2 == 0 end"},
        {"StarBaseHelper.hitUnit", "function(i) return growthUnit, 0 end"},
        {"StarBaseHelper.onDefenderStartBattle",
         "function(i) return growthDefender or 0, growthNextUnit and growthNextUnit() or 0 end"},
        {"StarBaseHelper.reactivityUnit", "function(i) return growthUnit, 0.5 end"},
        {"StarBaseHelper.respawnUnit", "function(i) return growthUnit end"},
        {"StarBaseHelper.reversibilityUnit", "function(i) return growthUnit end"},
        // The rows that add an entry under the name they are given take a name of their own a
        // call (the zero kinds' one name adds one entry, or is refused); the sized material a side
        // above zero, the request's address an address (an empty one is refused). What they made
        // goes after each row (emptyCappedStructures).
        {"Material.clone", "function(i) return 'growth_clone_' .. i end"},
        {"Material_createWithSizeAndColor",
         "function(i) return 'growth_sized_' .. i, {x = 4, y = 4}, 0xff00ff00 end"},
        {"Elem.addArray", "function(i) return 'growth_array_' .. i end"},
        {"Elem.addBool", "function(i) return 'growth_bool_' .. i, true end"},
        {"Elem.addDict", "function(i) return 'growth_dict_' .. i end"},
        {"Elem.addFloat", "function(i) return 'growth_float_' .. i, 0.5 end"},
        {"Elem.addInt", "function(i) return 'growth_int_' .. i, i end"},
        {"Elem.addString", "function(i) return 'growth_string_' .. i, 'growth' end"},
        {"big_request_loader_query", "function(i) return 'growth_' .. i, '', '', true end"},
        {"big_request_loader_refresh", "function(i) return 'growth_' .. i, 0 end"},
        {"big_request_loader_setUrl", "function(i) return 'growth_' .. i, 'http://127.0.0.1/growth' end"},
    };
    // The owned rows make what they hand out from what the fixtures hold: the battle's material
    // and frame storage (growthFrames), its map and sounds, a document on disk (kOwnedDocument).
    const std::map<std::string, const char*> owned = {
        {"createPath", "function(i) return {x = 40, y = 40}, 1, 1, pathFinder.kDefaulWalker, nil end"},
        {"UIElement_create", "function(i) return 'growthOwned', true end"},
        {"UIElement.create", "function(i) return 'growthOwned', true end"},
        {"Sprite.create", "function(i) return Material:get('script_white'), 0 end"},
        {"AnimSprite.create", "function(i) return growthFrames or -1, 0 end"},
        {"createAnimSprite", "function(i) return growthFrames or -1, 1 + i % 50, {x = 0, y = 0} end"},
        {"tools_createSprite", "function(i) return 'script_white', 1 + i % 50, {x = 0, y = 0} end"},
        {"GameSound_create", "function(i) return 'tech_emp_hit' end"},
        {"plist_loadFromFile", "function(i) return 'growth_owned.plist', 0 end"},
    };
    rows.insert(owned.begin(), owned.end());
    for (const test::ScriptBuildingClass& building : test::kScriptBuildingClasses)
        rows[std::string(building.name) + ".makeDamage"] = kPastAnyHealth;
    return rows;
}();

const char* const kGrowsInSomeOrders =
    "a document's strings fill an arena whose next block comes after some hundreds of calls, which the "
    "k and 4k calls pass in some orders of the fixtures' rows and not in others";
// Rows marked grows that grow on none of the fixtures, by the state they need; "*.name" stands for
// the row of that name in every class (the buildings' own rows).
const struct {
    const char* state;
    std::vector<const char*> rows;
} kGrowsNeedsState[] = {
    {"nothing of its own to send: it ends the research for an offer, whose answer tells the server, and "
     "the research's end (the level set, the experience it adds; a technology's level moves no quest) "
     "grows nothing the column reads on the priced base",
     {"*.finishTechUpgradeByOffer"}},
    {"a space platform below its one level with no construction running: its only step is its "
     "construction, which its creation starts; a record without one loads it at its level, and a "
     "cancelled construction removes it",
     {"SpacePlatform.startUpgrade"}},
    {"a space platform whose level can be lowered: its one level is 1, and the developer's setting "
     "refuses a level below 1",
     {"SpacePlatform.dev_decLevel"}},
    {"a start of its own: the air strike and the earthquake keep the technologies' start, which does "
     "nothing (the air strike strikes at its end, the earthquake in its steps and at its end), and no "
     "object is of the base class alone",
     {"AirStrikeUpdateLogic.start", "EarthquakeUpdateLogic.start", "TechUpdateLogic.start"}},
    {"a list its start could lengthen: the dirty bomb's start only sets, for each hero kind, the one slot "
     "that marks the defending hero of that kind among its targets; it names no target and plays no sound",
     {"DurtyBombUpdateLogic.start"}},
    {"a reading of the game protocol's own requests: past the offer's seen mark, which the records base's "
     "offer takes at the first call, it sends one request through the protocol, which the test's recorder "
     "takes and holds unanswered; the pending requests read are the scripts' (GSAsync) only, which it "
     "does not make",
     {"SpecialOffers.setPlayerSee"}},
    {"a reading of the game protocol's own requests: it sends one request through the protocol a call, "
     "which the test's recorder takes and holds unanswered; the pending requests read are the scripts' "
     "(GSAsync) only, which it does not make",
     {"accMigration_checkKeyOnServer"}},
    {"a reading of the game protocol's own requests: it sends one request for each log type through the "
     "protocol, which the test's recorder takes and holds unanswered, and refuses the type while that "
     "request is out; its callback's names are kept in fixed strings; the pending requests read are the "
     "scripts' (GSAsync) only, which it does not make",
     {"MatchLogsHelper.makeMatchLogsRequest"}},
    {"a reward of the day that fills a structure the column reads: the first call pays the current day "
     "once the building the day rewards stands (the records base holds such a day, claimed) and takes it, "
     "so that later calls pay nothing; a building's day queues no action, and what else a day pays goes "
     "to nothing read (credits and resources, a mini boost in the boosts' fixed slots, a module or "
     "calendar request through the protocol, one pending module reward)",
     {"DailyRewards.onBuildBuilding"}},
    {"an object whose script keeps what it is told: the call only runs the object's script method of its "
     "name (the selection's: canDrag, setPosition, establishHere, setSelected on the one selection), and "
     "the fixtures' objects have none",
     {"GameLuaObject.setPosition", "GameLuaObject.setPosFromCenter", "GameLuaObject.setSize",
      "input_selectObject"}},
    {"a clip that adds to what the entity holds: a play sets the clip into one of the entity's two "
     "channels in the place of the tracks there, so that however often it plays the entity holds no more",
     {"Entity.play"}},
};

// Rows of classes a "*.name" above stands for, whose state a fixture gives.
const std::set<std::string> kGivenDespiteWildcard = {};

// The state a row marked grows needs to grow, or null when the fixtures hold it.
const char* growsNeedsState(const std::string& where) {
    const std::string any =
        kGivenDespiteWildcard.count(where)
            ? std::string()
            : "*" + where.substr(where.find('.') == std::string::npos ? where.size() : where.find('.'));
    for (const auto& entry : kGrowsNeedsState)
        for (const char* row : entry.rows)
            if (where == row || any == row) return entry.state;
    return nullptr;
}

// Rows no fixture can call k times, each with its reason.
const std::map<std::string, const char*> kColumnNotRun = {};

// Rows that grow what scripts fill by reading their code ("*.name": that row of every class): each
// is marked grows, and is seen growing on a fixture or needs a state named above.
const char* const kGrowByReading[] = {
    "ArtifactsHelper.setArtifactPlayerSeen",
    "ArtifactsHelper.setArtifactPlayerSeenSetup",
    "TitanMine.fillResources",
    "EnergyGenerator.fillResources",
    "SpaceAntimatterEnergyGenerator.fillResources",
    "SpaceAntimatterTitanGenerator.fillResources",
    "Garbage.startRemove",
    "StarBaseHelper.blamePlayerInChat",
    "StarBaseHelper.ignorePlayerInChat",
    "StarBaseHelper.purchase",
    "StarBaseHelper.rateOnPopupCloseWithoutAction",
    "StarBaseHelper.setPlayerSeeDiscountV2",
    "StarBaseHelper.setPlayerSeeHeroesUnlockWindow",
    "StarBaseHelper.setPlayerSeeTemporaryDroneWindow",
    "StarBaseHelper.tutor_createDecoration",
    "TutorialManagerHelper.resetBaseToDefault",
    "TutorialManagerHelper.setTutorialComplete",
    "TutorialManagerHelper.tutorialRemoveBuilding",
    "StarBaseHelper.createBuilding",
    "StarBaseHelper.createDecoration",
    "StarBaseHelper.createGarbage",
    "StarBaseHelper.spawnUnitAll",
    "Path.gotoPos",
    "Path.gotoTarget",
    "*.cancelUpgrade",
    "TitanMine.collectResources",
    "EnergyGenerator.collectResources",
    "SpaceAntimatterEnergyGenerator.collectResources",
    "SpaceAntimatterTitanGenerator.collectResources",
    "Garbage.cancelRemove",
    "StarPort.startShipUpgrade",
    "StarPort.cancelShipUpgrade",
    "StarPort.dev_setUnits",
    "Hero.startLevelUp",
    "Hero.cancelLevelUp",
    "Hero.upgrade",
    "HeroesInventory.unlockHero",
    "Inventory.activateModule",
    "Inventory.deactivateModule",
    "Missions.claimReward",
    "EventMissions.useSavedPoints",
    "PeriodicalEvent.doManualAutoAttack",
    "PlayerInfo.receiveCrystalsForCorporationJoin",
    "PremiumAdvisor.exchangeResource",
    "StarBase.dev_setResource",
    "StarBaseHelper.buyResource",
    "StarBaseHelper.setLanguage",
    "StarBaseHelper.spawnHero",
    "StarBaseHelper.spawnMercs",
    "StarBaseHelper.dev_confAttackAddGroup",
    "StarBaseHelper.dev_confAttackRemoveGroup",
    "StarBaseHelper.dev_confHeroesSetup",
    "StarBaseHelper.dev_confTechsSetup",
    "StarBaseHelper.dev_confUnitsSetup",
    "StarBaseHelper.removeReinforcementsFromStarport",
    "StarBaseHelper.startLevelUp",
    "Surfaces.purchase",
};

// Rows whose heap rises a little over the bound a call in the optimised build and not at all in
// the sanitizers' exact count: there the optimised build does not judge their heap.
const std::map<std::string, const char*> kAllocatorRise = {
    {"createSpeedAffector",
     "a sound effect the state keeps in its list until it closes (its cap is the effects'): some 75 bytes a "
     "call with the allocator's overhead, under the bound in the sanitizers' count"},
    {"createVolumeAffector",
     "a sound effect the state keeps in its list until it closes (its cap is the effects'): some 67 bytes a "
     "call with the allocator's overhead, under the bound in the sanitizers' count"},
    {"GameSoundAffector.clone",
     "a sound effect the state keeps in its list until it closes (its cap is the effects'): some 75 bytes a "
     "call with the allocator's overhead, under the bound in the sanitizers' count"},
};

// While the column's rows run, the reports their refused calls raise (millions, each with a script
// traceback) are neither traced nor written: the rows' cost, not the log's, is what is read.
class QuietReports {
public:
    QuietReports() : mProvider(luaKiv::getTracebackProvider()) {
        luaKiv::setTracebackProvider(nullptr);
        kiv_log_setThreshold(elInfo);
    }
    ~QuietReports() {
        kiv_log_setThreshold(numLogLevels);
        luaKiv::setTracebackProvider(mProvider);
    }
    QuietReports(const QuietReports&) = delete;
    QuietReports& operator=(const QuietReports&) = delete;

private:
    luaKiv::TracebackProvider mProvider;
};

// The priced bases' levels, and the state their rows start from (pricedState): an upgrade
// running or none, and at the level given.
constexpr int kPricedBaseLevels = 4;
const char* const kPricedState = R"(
    -- A research or production row: what runs already (ended first), the check that finds a type
    -- whose level can rise or that can be made, and for a row that ends a research, the start it
    -- needs.
    local function unit(start)
        return {runs = 'isUnitUpgrading', stop = 'cancelUnitUpgrade', can = 'canUnitUpgrade',
                start = start, types = growthUnitTypes}
    end
    local function tech(start)
        return {runs = 'isTechUpgrading', stop = 'cancelTechUpgrade', can = 'canTechUpgrade',
                start = start, types = growthTechTypes}
    end
    local research = {
        startUnitUpgrade = unit(),
        upgradeUnitInstantly = unit(),
        cancelUnitUpgrade = unit('startUnitUpgrade'),
        finishUnitUpgrade = unit('startUnitUpgrade'),
        startTechUpgrade = tech(),
        upgradeTechInstantly = tech(),
        cancelTechUpgrade = tech('startTechUpgrade'),
        finishTechUpgrade = tech('startTechUpgrade'),
        finishTechUpgradeByOffer = tech('startTechUpgrade'),
        addTechToProduction = {runs = 'hasProduction', stop = 'cancelTechProduction',
                               can = 'canAddTechToProduction', types = growthTechTypes},
        addUnitToProduction = {runs = 'hasProduction', stop = 'cancelUnitProduction',
                               can = 'canAddUnitToProduction', types = growthUnitTypes},
        speedUpTechProduction = {runs = 'hasProduction', stop = 'cancelTechProduction',
                                 can = 'canAddTechToProduction', start = 'addTechToProduction',
                                 types = growthTechTypes},
    }
    function growthPricedState(object, method, level)
        if method == 'cancelRemove' then
            if not object:isRemoving() then object:startRemove() end
            return
        end
        if object:isUpgrading() then object:cancelUpgrade() end
        object:setLevel(level)
        if method == 'finishUpgrade' or method == 'cancelUpgrade' then object:startUpgrade() end
        growthResearchType = nil
        local row = research[method]
        if not row then return end
        if object[row.runs](object) then object[row.stop](object) end
        for type = 0, row.types - 1 do
            if object[row.can](object, type, 1) then
                growthResearchType = type
                break
            end
        end
        if row.start and growthResearchType then object[row.start](object, growthResearchType, 1) end
    end
)";

// Rows whose calls take what their fixture prepares, each run on a fixture of its own: `state`, a
// Lua chunk run before the row's first call, makes what its calls take (growthPrepare fills
// growthPrepared, which they take in turn through growthNext()), `arguments` are as in
// kColumnArguments, and `object` names the global that the state leaves the row's object in.
struct PreparedRow {
    const char* row;
    const char* state;
    const char* arguments;
    const char* object = nullptr;
};
// The most calls measureRow makes of a row: k, 3k more, and as many again when the heap rose.
constexpr int kColumnMostCalls = 7 * kColumnCalls;
const char* const kPreparedHelpers = R"(
    function growthPrepare(count, make)
        growthPrepared, growthTaken = {}, 0
        for k = 1, count do growthPrepared[k] = make() end
    end
    function growthNext()
        growthTaken = growthTaken + 1
        return growthPrepared[growthTaken]
    end
    -- A name that no call of the row took before.
    function growthNewName(prefix)
        growthTaken = growthTaken + 1
        return prefix .. growthTaken
    end
    function growthAlpha() return createAlphaAffector(0, 1, 0, 1) end
    function growthAnimSprite() return AnimSprite:create(growthFrames, 0) end
    function growthPlainSprite() return Sprite:create(growthMaterial, 0) end
    function growthGameSprite() return GameSprite_createFromSprite(growthPlainSprite()) end
)";
const char* const kTakeNext = "function(i) return growthNext() end";
// A sprite of the row's own for a logic to move along.
const char* const kNewListed = "growthListed = growthPlainSprite()";
const char* const kListed = "function(i) return growthListed, {x = 0, y = 0}, 0, false, false end";
// A game sprite takes one sprite of its own: as many as the game sprites' queue has room for.
#define KIV_GAME_SPRITE_ROW(Row, Make, Arguments)                                                            \
    { Row, "growthPrepare(growthRoom, " Make ")", Arguments }
// On the battle's map and sprites: the effects take the fixture's template, animated sprite and
// map objects (growthTemplate, growthAnim, growthTarget, the unit growthWalker), the composites a
// new effect for each part; the logics' rows are called on the battle's logics, the hero's with
// its model's resources loaded.
const PreparedRow kSpriteRows[] = {
    {"tools_createSprite", nullptr, "function(i) return 'script_white', 1 + i % 50, {x = 0, y = 0} end"},
    {"tools_createTextSprite", nullptr,
     "function(i) return 'growth', 8, 1 + i % 50, {x = 0, y = 0}, 0, 'growthFont', 12, 16777215, 0, 4, false "
     "end"},
    {"createAnimFramesGroup", nullptr, "function(i) return 'growth_frame_%d', 1, 2, i % 2 == 0 end"},
    {"createGameSpriteTemplateForParticle", "growthTaken = 0",
     "function(i) return growthNewName('growthParticle'), 0 end"},
    {"createEmitterAffector", nullptr, "function(i) return 0, 1, growthTemplate, 0.1, 0, 0 end"},
    {"createFollowShadeAffector", nullptr,
     "function(i) return 0, 1, growthAnim, {x = 1, y = 1}, growthWalker, {x = 0, y = 0} end"},
    {"createFollowedRectEmitterAffector", nullptr,
     "function(i) return 0, 1, growthTemplate, 0.1, 0, {x = 0, y = 0}, {x = 1, y = 1}, 0, growthTarget, 0, 1 "
     "end"},
    {"createFollowedSpriteEmitterAffector", nullptr,
     "function(i) return 0, 1, growthTemplate, 0.1, 0, 0, 0, 1 end"},
    {"createRectEmitterAffector", nullptr,
     "function(i) return 0, 1, growthTemplate, 0.1, 0, {x = 0, y = 0}, {x = 1, y = 1}, 0, 0, 0, 0 end"},
    {"createLoopAnotherAffector", "growthPrepare(growthCalls, growthAlpha)",
     "function(i) return 1, 0.1, 0, growthNext() end"},
    {"createSequenceAffector", "growthPrepare(2 * growthCalls, growthAlpha)",
     "function(i) return 0, growthNext(), 0, growthNext() end"},
    KIV_GAME_SPRITE_ROW("GameSprite_createFromAnimSprite", "growthAnimSprite", kTakeNext),
    KIV_GAME_SPRITE_ROW("GameSprite_createFromAnimSpriteAndWaitFinish", "growthAnimSprite", kTakeNext),
    KIV_GAME_SPRITE_ROW("GameSprite_createFromExternallyManagedAnimSprite", "growthAnimSprite", kTakeNext),
    KIV_GAME_SPRITE_ROW("GameSprite_createFromExternallyManagedSprite", "growthPlainSprite", kTakeNext),
    KIV_GAME_SPRITE_ROW("GameSprite_createFromExternallyManagedUpdatableAnimSprite", "growthAnimSprite",
                        "function(i) return growthNext(), i % 2 == 0 end"),
    KIV_GAME_SPRITE_ROW("gamesprite_setGameLuaObjectAsListener", "growthGameSprite",
                        "function(i) return growthNext(), growthTarget end"),
    {"UnitUpdateLogic.addSpriteToUpdateList", kNewListed, kListed},
    {"DronUpdateLogic.addSpriteToUpdateList", kNewListed, kListed},
    {"BuildingUpdateLogic.addSpriteToUpdateList", kNewListed, kListed},
    {"HeroUpdateLogic.addHeroEntity", nullptr, "function(i) return {x = 0, y = 0}, 1 end"},
};
#undef KIV_GAME_SPRITE_ROW
const char* const kNewPack = "function(i) return growthNewName('growthPack') end";
const char* const kNewAction = "growthAction = createProtocolAction('growth')";
// On the services started as the program starts them; each action row on an action of its own.
const PreparedRow kServiceRows[] = {
    {"showPopupFromLUA", nullptr, "function(i) return 'scripts/ui/ScriptPopup.lua', 20000 + i, false end"},
    {"perf_manager_hasZip", "growthTaken = 0", kNewPack},
    {"perf_manager_openZipIfNotOpen", "growthTaken = 0", kNewPack},
    {"perf_manager_wantZip", "growthTaken = 0", kNewPack},
    {"perf_manager_wantZipSize", "growthTaken = 0", kNewPack},
    {"protocol_Action.addParamBool", kNewAction, "function(i) return 'flag', i % 2 == 0 end", "growthAction"},
    {"protocol_Action.addParamInt", kNewAction, "function(i) return 'count', i end", "growthAction"},
    {"protocol_Action.addParamString", kNewAction, "function(i) return 'name', 'growth' end", "growthAction"},
};

class ScriptApiGrowthColumnTest : public ScriptApiGrowthTest {
protected:
    // The sizes, and after a full collection the heaps: two, since the objects whose finalisers
    // the first runs are freed by the second.
    GrowthReading read(bool collect) {
        lua_State* L = luaKiv::getLuaState();
        if (collect) {
            lua_gc(L, LUA_GCCOLLECT, 0);
            lua_gc(L, LUA_GCCOLLECT, 0);
        }
        GrowthReading reading;
        gKeptObjects = mObjects;
        for (size_t i = 0; i < kNumGrownStructures; ++i)
            reading.sizes[i] = kGrownStructures[i].size();
        reading.heap = test::heapInUse();
        reading.lua = size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0));
        return reading;
    }

    // The row's function and self (none for a function) on the stack; false without them.
    bool pushCallee(lua_State* L, const std::string& owner, const test::ManifestRow& row) {
        if (owner.empty()) {
            lua_getglobal(L, row.name.c_str());
            return lua_iscfunction(L, -1);
        }
        lua_getglobal(L, owner.c_str());
        lua_getfield(L, -1, row.name.c_str());
        lua_remove(L, -2);
        if (!lua_iscfunction(L, -1)) return false;
        return pushSelf(L, owner, Self::Object) || (row.classLevel && pushSelf(L, owner, Self::ClassTable));
    }

    // Calls the row up to `count` times, or until `seconds` pass; gives the calls made, -1 when
    // it cannot be called here.
    int callRow(const std::string& owner, const test::ManifestRow& row, int count, double seconds) {
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        const auto start = std::chrono::steady_clock::now();
        int made = 0;
        for (; made < count; ++made) {
            if (!pushCallee(L, owner, row)) {
                lua_settop(L, top);
                return made == 0 ? -1 : made;
            }
            const std::map<std::string, const char*>& arguments =
                mRowArguments ? *mRowArguments : kColumnArguments;
            auto given = arguments.find(owner.empty() ? row.name : owner + "." + row.name);
            if (given == arguments.end() && !owner.empty()) given = arguments.find("*." + row.name);
            int args = owner.empty() ? 0 : 1;
            if (given == arguments.end()) {
                args += pushKinds(L, row.args, 1);
            } else {
                const int before = lua_gettop(L);
                const std::string chunk = std::string("return ") + given->second;
                if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
                    ADD_FAILURE() << given->first << ": " << lua_tostring(L, -1);
                    lua_settop(L, top);
                    return -1;
                }
                lua_pushinteger(L, made);
                if (lua_pcall(L, 1, LUA_MULTRET, 0) != 0) {
                    ADD_FAILURE() << given->first << ": " << lua_tostring(L, -1);
                    lua_settop(L, top);
                    return -1;
                }
                args += lua_gettop(L) - before;
            }
            test::AssertCapture asserts;
            const int attached = luaKiv::getAttachedObjectCount();
            // What the first call hands out is kept for the rows after it, as the sweep keeps it,
            // and what belongs to the calling script is freed at the end as its script would.
            if (lua_pcall(L, args, LUA_MULTRET, 0) == 0) {
                if (luaKiv::getAttachedObjectCount() > attached &&
                    handsOutOwnedClass(L, top + 1, lua_gettop(L)))
                    ++mHandedOut;
                keepOwned(L, owner.empty() ? row.name : owner + "." + row.name, top + 1, lua_gettop(L));
                if (made == 0) harvest(L, top + 1, lua_gettop(L));
            }
            lua_settop(L, top);
            forgetReports();
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
                return made + 1;
        }
        return made;
    }

    // Empties the structures the calls fill that have a cap, so that the next row starts below it.
    void emptyCappedStructures() {
        endDroppedSoundEffects();
        if (currentBase()) resetActions();
        GameSound::removeAll();
        gameAPI::popupQueue::clear();
        GSAsync::clearArgs();
        if (gameAPI::big_request_loader::getNumRequests() > 0) gameAPI::big_request_loader::shutdown();
        // The materials the named rows registered, each holding the script's reference.
        if (Material::get("growth_clone_0") || Material::get("growth_sized_0")) {
            const std::string names = "for i = 0, " + std::to_string(kColumnMostCalls) +
                                      " do Material_release('growth_clone_' .. i) "
                                      "Material_release('growth_sized_' .. i) end";
            EXPECT_TRUE(run(names.c_str()));
        }
    }

    // The sound effects the rows made and dropped: only their state's close ends them, and the
    // column's rows in one state would fill the effects' cap. The kept objects' own stay.
    void endDroppedSoundEffects() {
        lua_State* L = luaKiv::getLuaState();
        std::set<const void*> kept;
        lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                GameSound::Affector* affector = nullptr;
                if (const luaKiv::LuaPtrContainer* container = luaKiv::toContainer(L, -1))
                    if (luaKiv::castObject(container, &affector) && affector) kept.insert(affector);
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        luaKiv::endLooseScriptSoundEffects(
            [](const GameSound::Affector* affector, void* set) {
                return static_cast<std::set<const void*>*>(set)->count(affector) > 0;
            },
            &kept);
    }

    RowGrowth runRow(const std::string& owner, const test::ManifestRow& row) {
        const auto start = std::chrono::steady_clock::now();
        // An Elem row is called on a document of its own, freed after it: the Elem a fixture keeps
        // may be an element of a tree that an earlier row freed, on which every call does nothing.
        const bool ownDocument = owner == "Elem";
        if (ownDocument) {
            const char* const swap =
                "local kept = ... growthKeptElem = kept.Elem growthDocument = plist_createNewDict() "
                "kept.Elem = growthDocument";
            EXPECT_TRUE(withKeptObjects(swap));
        }
        RowGrowth result = measureRow(owner, row);
        if (ownDocument) {
            EXPECT_TRUE(withKeptObjects("local kept = ... growthDocument:clear() kept.Elem = growthKeptElem "
                                        "growthDocument, growthKeptElem = nil"));
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mSlowest.emplace_back(seconds, owner + "." + row.name);
        return result;
    }
    // Runs the chunk with the table of the kept objects as its argument.
    bool withKeptObjects(const char* chunk) {
        lua_State* L = luaKiv::getLuaState();
        if (luaL_loadstring(L, chunk) != 0) return false;
        lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
        if (lua_pcall(L, 1, 0, 0) == 0) return true;
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return false;
    }
    // Whether one of the values is an object of a class whose objects the state's close ends.
    bool handsOutOwnedClass(lua_State* L, int first, int last) {
        for (int i = first; i <= last; ++i) {
            if (lua_type(L, i) != LUA_TUSERDATA || !lua_getmetatable(L, i)) continue;
            for (const char* className : kEndedWithTheState) {
                luaL_getmetatable(L, (std::string("luaL_") + className).c_str());
                const bool same = lua_rawequal(L, -1, -2);
                lua_pop(L, 1);
                if (same) {
                    lua_pop(L, 1);
                    return true;
                }
            }
            lua_pop(L, 1);
        }
        return false;
    }
    int mHandedOut = 0; // calls of the row measured that attached an object of those classes

    // The objects an owned row's calls handed out, kept to be freed.
    int ownedCount() {
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, mOwned);
        const int count = int(lua_objlen(L, -1));
        lua_pop(L, 1);
        return count;
    }
    // An owned row makes k and 4k objects, each run freed by the call its effect names: the heap
    // and what scripts grow come back to where they stood. A first run of 4k reserves what holds
    // them at once (the handle table's slots, the list of what the calls returned) before the
    // readings.
    RowGrowth measureOwnedRow(const std::string& owner, const test::ManifestRow& row) {
        RowGrowth result;
        const auto run = [&](int count) {
            const int kept = ownedCount();
            const int calls = callRow(owner, row, count, 4 * kColumnRowSeconds * 4);
            result.made += ownedCount() - kept;
            freeRowOwned();
            return calls;
        };
        const int reserve = run(4 * kColumnCalls);
        if (reserve <= 0) return result;
        result.called = true;
        // The measured runs once before the reading, so the lists that keep what was handed (the
        // state's, the handle table's) have reached the room the same history gives them.
        run(std::max(1, reserve / 4));
        run(reserve);
        const GrowthReading before = read(true);
        const int calls = run(std::max(1, reserve / 4)) + run(reserve);
        const GrowthReading after = read(true);
        std::ostringstream grew;
        for (size_t i = 0; i < kNumGrownStructures; ++i)
            if (after.sizes[i] > before.sizes[i])
                grew << (grew.tellp() > 0 ? ", " : "") << kGrownStructures[i].name << " +"
                     << after.sizes[i] - before.sizes[i];
        if (after.heap > before.heap + kOwnedHeapRise)
            grew << (grew.tellp() > 0 ? ", " : "") << "the heap +" << after.heap - before.heap
                 << " bytes over " << calls << " calls (Lua's "
                 << (long long)after.lua - (long long)before.lua << ")";
        result.grew = grew.str();
        emptyCappedStructures();
        return result;
    }
    RowGrowth measureRow(const std::string& owner, const test::ManifestRow& row) {
        if (!row.effect.freeCall.empty()) return measureOwnedRow(owner, row);
        RowGrowth result;
        const GrowthReading before = read(false);
        mHandedOut = 0;
        const int first = callRow(owner, row, kColumnCalls, kColumnRowSeconds);
        if (first <= 0) return result;
        result.called = true;
        // A new object of a class the state ends on most calls: the row makes what its script frees.
        if (mHandedOut * 2 > first) result.handsOut = mHandedOut;
        const GrowthReading small = read(true);
        const int more = callRow(owner, row, 3 * first, 3 * kColumnRowSeconds * 4);
        const GrowthReading large = read(true);
        std::ostringstream grew;
        for (size_t i = 0; i < kNumGrownStructures; ++i)
            if (large.sizes[i] > before.sizes[i])
                grew << (grew.tellp() > 0 ? ", " : "") << kGrownStructures[i].name << " +"
                     << large.sizes[i] - before.sizes[i];
        const auto perCall = [](const GrowthReading& from, const GrowthReading& to, int calls) {
            return calls > 0 && to.heap > from.heap ? (to.heap - from.heap) / size_t(calls) : size_t(0);
        };
        const bool judgeHeap =
            KIV_GROWTH_SANITIZED || !kAllocatorRise.count(owner.empty() ? row.name : owner + "." + row.name);
        if (judgeHeap && perCall(small, large, more) > kHeapPerCall) {
            // A step of the allocator's own (an arena or a list of blocks it keeps) comes once: as
            // many calls again must rise as much for the heap to count as grown.
            const int again = callRow(owner, row, more, 3 * kColumnRowSeconds * 4);
            const GrowthReading larger = read(true);
            if (perCall(large, larger, again) > kHeapPerCall)
                grew << (grew.tellp() > 0 ? ", " : "") << "the heap +" << perCall(small, large, more)
                     << " bytes a call (Lua's " << (large.lua - small.lua) / size_t(more) << ")";
        }
        result.grew = grew.str();
        emptyCappedStructures();
        freeRowOwned();
        return result;
    }

    // Frees what the row's calls handed to the calling script, but for the objects kept for the
    // rows after it: each row starts without the last one's, and the collections that read the
    // heap walk only what the fixture keeps.
    void freeRowOwned() { test::freeOwnedIn(luaKiv::getLuaState(), mOwned, mObjects); }

    // Rows that end their object, and removing rows, go after the others of their class.
    static bool endsItsObject(const std::string& where, const test::ManifestRow& row) {
        const auto excused = kCallOrderNotDriven.find(where);
        return row.effect.verb == test::GrowthEffect::Removes ||
               (excused != kCallOrderNotDriven.end() && excused->second == kEndsItsObject);
    }

    using RowStep = std::function<void(const std::string& where)>;
    using RowFilter = std::function<bool(const std::string& where)>;
    // Runs every row that this fixture can call and `takes`; the results go to mColumn under the
    // fixture's name. `rebuild` puts back, before each row, what an earlier row of the fixture
    // removed, or the state that row needs.
    void runFixture(
        const char* fixture, const RowStep& rebuild = [](const std::string&) {},
        const RowFilter& takes = [](const std::string&) { return true; }) {
        mLive = test::readLiveScriptApi(luaKiv::getLuaState());
        const auto run = [&](const std::string& owner, const test::ManifestRow& row) {
            const std::string where = owner.empty() ? row.name : owner + "." + row.name;
            if (owner.empty() ? skipped(row.name) || !mLive.functions.count(row.name)
                              : skippedMethod(where) || !mLive.classes[owner].count(row.name))
                return;
            if (!takes(where)) return;
            rebuild(where);
            const RowGrowth growth = runRow(owner, row);
            if (growth.called) mColumn[where][fixture] = growth.grew;
            if (growth.made > 0) mMadeOwned.insert(where);
            if (growth.handsOut > 0) mHandsOut[where] = fixture;
        };
        for (const test::ManifestRow& row : mManifest.functions)
            run("", row);
        for (bool ending : {false, true})
            for (const auto& [className, rows] : mManifest.classes)
                if (mLive.classes.count(className))
                    for (const test::ManifestRow& row : rows)
                        if (endsItsObject(className + "." + row.name, row) == ending) run(className, row);
    }

    // The faults of the column against what the rows did.
    std::string columnFaults() {
        std::ostringstream faults;
        const auto check = [&](const std::string& where, const test::ManifestRow& row) {
            const auto found = mColumn.find(where);
            if (found == mColumn.end()) {
                if (!kColumnNotRun.count(where) && row.effect.verb == test::GrowthEffect::Grows &&
                    !growsNeedsState(where))
                    faults << where << " (" << row.effect.text << ") was called on no fixture\n";
                return;
            }
            bool grew = false;
            for (const auto& [fixture, what] : found->second) {
                if (what.empty()) continue;
                grew = true;
                if (row.effect.verb == test::GrowthEffect::None)
                    faults << where << " (none) grows on the " << fixture << ": " << what << "\n";
                if (!row.effect.freeCall.empty() && !kOwnedKeepsAfterItsFree.count(where))
                    faults << where << " (" << row.effect.text << ") grows on the " << fixture
                           << " with what it made freed by " << row.effect.freeCall << ": " << what << "\n";
            }
            // Only the sanitizers' count judges an owned row's heap.
            if (KIV_GROWTH_SANITIZED && !grew && kOwnedKeepsAfterItsFree.count(where))
                faults << where << " no longer keeps anything once freed, but is excused as "
                       << kOwnedKeepsAfterItsFree.at(where) << "\n";
            if (mHandsOut.count(where))
                faults << where << " (" << row.effect.text
                       << ") hands its script a new object to free on the " << mHandsOut[where]
                       << ", but its effect names no call that frees it\n";
            if (!row.effect.freeCall.empty()) {
                if (std::none_of(
                        std::begin(kEndedWithTheState), std::end(kEndedWithTheState),
                        [&](const char* className) { return row.result == std::string("o:") + className; }))
                    faults << where << " (" << row.effect.text << ") hands out " << row.result
                           << ", which its state's close does not end\n";
                if (!mMadeOwned.count(where))
                    faults << where << " (" << row.effect.text
                           << ") handed out nothing to free on any fixture\n";
                return;
            }
            // The sanitizers' build makes too few calls to pass the next block of an arena (a
            // document's strings fill one): the optimised build's run judges what did not grow.
            if (!grew && !KIV_GROWTH_SANITIZED && row.effect.verb == test::GrowthEffect::Grows &&
                !growsNeedsState(where))
                faults << where << " (grows) grows on no fixture\n";
            // An excuse holds only while no fixture gives the state it names.
            if (grew && row.effect.verb == test::GrowthEffect::Grows && growsNeedsState(where) &&
                growsNeedsState(where) != kGrowsInSomeOrders)
                faults << where << " grows on a fixture, but is excused as needing " << growsNeedsState(where)
                       << "\n";
        };
        for (const test::ManifestRow& row : mManifest.functions)
            check(row.name, row);
        for (const auto& [className, rows] : mManifest.classes)
            for (const test::ManifestRow& row : rows)
                check(className + "." + row.name, row);
        std::vector<std::string> byReading;
        for (const std::string listed : kGrowByReading) {
            if (listed.compare(0, 2, "*.") != 0) {
                byReading.push_back(listed);
                continue;
            }
            for (const auto& [className, rows] : mManifest.classes)
                for (const test::ManifestRow& row : rows)
                    if (row.name == listed.substr(2)) byReading.push_back(className + "." + row.name);
        }
        for (const std::string& where : byReading) {
            const test::ManifestRow* row = manifestRow(where);
            if (!row || row->effect.verb != test::GrowthEffect::Grows) {
                faults << where << " grows by reading but is not marked grows\n";
                continue;
            }
            const auto found = mColumn.find(where);
            const bool seen = found != mColumn.end() &&
                              std::any_of(found->second.begin(), found->second.end(),
                                          [](const auto& fixture) { return !fixture.second.empty(); });
            if (!seen && !growsNeedsState(where))
                faults << where << " grows by reading and was not seen growing\n";
        }
        return faults.str();
    }

    // Forgets the kept objects of the fixture before the next one is built.
    void forgetObjects() {
        lua_State* L = luaKiv::getLuaState();
        luaL_unref(L, LUA_REGISTRYINDEX, mObjects);
        lua_newtable(L);
        mObjects = luaL_ref(L, LUA_REGISTRYINDEX);
        SetUpForeignObject();
    }
    void SetUpForeignObject() {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, "sweepAction");
        harvest(L, lua_gettop(L), lua_gettop(L));
        lua_pop(L, 1);
    }

    // The stocked base's rows, and the state each needs before it runs: a level-up in progress to
    // cancel or finish and none to start (the tank reaches its grade's last level before the
    // killer's start), the clone in repair to finish, a hero on the pad to take off or send to
    // defence, the module of the kind the row activates, and active to deactivate.
    static bool stockedRow(const std::string& where) {
        static const std::set<std::string> kRows = {"Inventory.activateModule",
                                                    "Inventory.activateModuleToHero",
                                                    "Inventory.deactivateModule",
                                                    "HeroPad.setHero",
                                                    "HeroPad.removeHero",
                                                    "HeroPad.setHeroToDefence",
                                                    "SpaceHeroPad.setHero",
                                                    "SpaceHeroPad.removeHero",
                                                    "SpaceHeroPad.setHeroToDefence",
                                                    "StarBaseHelper.startLevelUp",
                                                    "TitanMine.collectResources",
                                                    "EnergyGenerator.collectResources",
                                                    "SpaceAntimatterEnergyGenerator.collectResources",
                                                    "SpaceAntimatterTitanGenerator.collectResources",
                                                    "PlayerInfo.receiveCrystalsForCorporationJoin"};
        return where.rfind("Hero.", 0) == 0 || where.rfind("HeroesInventory.", 0) == 0 || kRows.count(where);
    }
    void stockedState(const StockedBase& heroes, const std::string& where) {
        const bool levelingUp = where == "Hero.cancelLevelUp" || where == "Hero.finishLevelUp";
        if (heroes.tank->isLevelUpInProgress() != levelingUp)
            levelingUp ? (void)heroes.tank->startLevelUp() : (void)heroes.tank->cancelLevelUp();
        seed("Hero", where == "Hero.finishRepair"   ? heroes.repairing
                     : where == "Hero.startLevelUp" ? heroes.killer
                                                    : heroes.tank);
        seed("HeroPad", heroes.pad);
        seed("SpaceHeroPad", heroes.spacePad);
        for (gameAPI::HeroPad* pad : {heroes.pad, static_cast<gameAPI::HeroPad*>(heroes.spacePad)})
            if (!pad->getHero()) pad->setHero(gameAPI::Hero::tank);
        const bool hero = where == "Inventory.activateModuleToHero";
        seed("Module", hero ? heroes.heroModule : heroes.towerModule);
        if (where == "Inventory.deactivateModule" && !heroes.towerModule->isActive()) {
            ASSERT_TRUE(currentBase()->getInventory()->activateModule(heroes.towerModule));
        }
    }

    // The priced bases' rows: on the own base those its level tables price and those that end
    // what they start, on the developer's the row that lowers a level.
    static bool pricedRow(const std::string& where, bool developer) {
        static const std::set<std::string> kOwn = {"startUpgrade",
                                                   "finishUpgrade",
                                                   "cancelUpgrade",
                                                   "upgradeInstantly",
                                                   "startUnitUpgrade",
                                                   "upgradeUnitInstantly",
                                                   "cancelUnitUpgrade",
                                                   "finishUnitUpgrade",
                                                   "startTechUpgrade",
                                                   "upgradeTechInstantly",
                                                   "cancelTechUpgrade",
                                                   "finishTechUpgrade",
                                                   "finishTechUpgradeByOffer",
                                                   "addTechToProduction",
                                                   "addUnitToProduction",
                                                   "speedUpTechProduction",
                                                   "cancelRemove"};
        static const std::set<std::string> kDeveloper = {"dev_decLevel"};
        const size_t dot = where.find('.');
        return dot != std::string::npos && (developer ? kDeveloper : kOwn).count(where.substr(dot + 1));
    }
    // The state the row starts from (growthPricedState): its object at level 1, or 2 for the row
    // that lowers it, with what the row ends running.
    void pricedState(const std::string& where) {
        const size_t dot = where.find('.');
        const std::string method = where.substr(dot + 1);
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        lua_getglobal(L, "growthPricedState");
        if (!pushSelf(L, where.substr(0, dot), Self::Object)) {
            lua_settop(L, top);
            return;
        }
        lua_pushstring(L, method.c_str());
        lua_pushinteger(L, method == "dev_decLevel" ? 2 : 1);
        if (lua_pcall(L, 3, 0, 0) != 0) ADD_FAILURE() << where << ": " << lua_tostring(L, -1);
        lua_settop(L, top);
    }
    // Units and techs of `levels` levels with a hundred health. Priced, each is researched from the
    // first level of its building (the units' buildings in turn) and produced, for a titan in ten
    // seconds, taking one place.
    void seedResearchLevels(int levels, bool priced) {
        constexpr int kResearchers[] = {gameAPI::Building::btAcademy, gameAPI::Building::btMachineShop,
                                        gameAPI::Building::btHeavyVehicleFactory};
        const struct {
            int config;
            int types;
            const char* (*name)(int);
        } kinds[] = {
            {gameAPI::units::kUnitsConfig, gameAPI::units::numUnitTypes, &gameAPI::units::getUnitTypeName},
            {gameAPI::techs::kTechnologiesConfig, gameAPI::techs::numTechTypes,
             &gameAPI::techs::getTechTypeName}};
        for (const auto& kind : kinds) {
            plist::Elem config = install(kind.config);
            for (int type = 0; type < kind.types; ++type) {
                plist::Elem entries = config.addArray(kind.name(type));
                for (int level = 0; level < levels; ++level) {
                    plist::Elem entry = entries.addDict(nullptr);
                    entry.addInt("health", 100);
                    if (!priced) continue;
                    if (kind.config == gameAPI::units::kUnitsConfig)
                        entry.addString("researcher",
                                        gameAPI::builds::buildingTypeName(kResearchers[type % 3]));
                    entry.addInt("researcher_level", 0);
                    entry.addInt("places_count", 1);
                    for (const char* step : {"research", "prod"}) {
                        entry.addInt((std::string(step) + "_cost").c_str(), 1);
                        entry.addString((std::string(step) + "_cost_resource").c_str(), "titan");
                        entry.addString((std::string(step) + "_time").c_str(), "10s");
                    }
                }
            }
        }
    }
    // The prices of the own priced base's paid steps on its levels: a boost of every kind (a
    // crystal, an hour, twice the mining), a port of one ship and ships raised for a titan in ten
    // seconds, and the hero kind the kept artifact can be set on.
    void seedPaidStepTables(int levels) {
        plist::Elem boosts = install(config::getIndexByName("production_boosts"));
        for (int type = 0; type < gameAPI::builds::numBuildingTypes; ++type) {
            const plist::Elem entries = boosts.addArray(gameAPI::builds::buildingTypeName(type));
            for (int level = 0; level < levels; ++level) {
                plist::Elem entry = entries.addDict(nullptr);
                entry.addFloat("coef", 2.0f);
                entry.addInt("crystal_cost", 1);
                entry.addString("time", "1h");
            }
        }
        const plist::Elem ports =
            install(config::getIndexByName("star_port"))
                .addArray(gameAPI::Building::getTypeName(gameAPI::Building::btStarPort));
        const plist::Elem ships =
            install(config::getIndexByName("star_port_ship")).addArray("star_port_ship");
        for (int level = 0; level < levels; ++level) {
            ports.addDict(nullptr).addInt("ships_max_count", 1);
            plist::Elem ship = ships.addDict(nullptr);
            ship.addInt("places_count", 10);
            ship.addInt("star_port_level", 0);
            ship.addInt("cost", 1);
            ship.addString("cost_resource", "titan");
            ship.addString("build_time", "10s");
        }
        plist::Elem modules = config::get(config::getIndexByName("modules"));
        plist::Elem artifacts = modules.getElement("artifacts");
        if (!artifacts.isValid()) artifacts = modules.addDict("artifacts");
        artifacts.addDict(gameAPI::Artifact::getArtifactTypeName(gameAPI::Artifact::tHeroesBerserk));
    }
    // The rows of the paid steps: the mines' boosts, the ships' upgrades, the artifacts' fuse and
    // removal from their owner.
    static bool paidStepRow(const std::string& where) {
        static const std::set<std::string> kRows = {
            "StarPort.startShipUpgrade", "StarPort.finishShipUpgrade", "StarPort.cancelShipUpgrade",
            "ArtifactsHelper.upgradeArtifact", "ArtifactsHelper.deactivateArtifact"};
        const size_t dot = where.find('.');
        return kRows.count(where) || (dot != std::string::npos && where.substr(dot + 1) == "boost");
    }
    // The fixture's kept object of the class, null without one.
    template <class T> T* keptObject(const std::string& className) {
        lua_State* L = luaKiv::getLuaState();
        if (!pushSelf(L, className, Self::Object)) return nullptr;
        T* object = luaKiv::fromLua<T*>(L, -1);
        lua_pop(L, 1);
        return object;
    }
    // After pricedState: the mine mining and not boosted; the port's one ship at level 1, raised
    // for the rows that finish or cancel its upgrade; a donor beside the kept artifact for the
    // fuse (growthArtifact and growthDonor name them), the kept artifact set on a hero to be taken
    // off.
    void paidStepState(const std::string& where) {
        const size_t dot = where.find('.');
        const std::string owner = where.substr(0, dot);
        const std::string method = where.substr(dot + 1);
        if (method == "boost") {
            gameAPI::Building* building = keptObject<gameAPI::Building>(owner);
            gameAPI::BaseMine* mine = building ? building->getMine() : nullptr;
            ASSERT_TRUE(mine && mine->getMiningProcess()) << where;
            if (mine->isBoosting()) mine->onBoostFinished();
        } else if (owner == "StarPort") {
            gameAPI::Building* building = keptObject<gameAPI::Building>(owner);
            gameAPI::StarPort* port = building ? building->getStarPort() : nullptr;
            ASSERT_NE(port, nullptr);
            if (port->getNumShips() == 0) {
                ASSERT_TRUE(port->addShip());
            }
            if (const int index = port->getUpgradingShipIndex(); index >= 0) {
                ASSERT_TRUE(port->cancelShipUpgrade(index));
            }
            ASSERT_TRUE(port->setShipLevel(0, 1));
            if (method != "startShipUpgrade") {
                ASSERT_TRUE(port->startShipUpgrade(0)) << where;
            }
        } else {
            gameAPI::ArtifactList* list = currentBase()->getArtifactList();
            gameAPI::Artifact* kept = keptObject<gameAPI::Artifact>("Artifact");
            ASSERT_TRUE(kept && list->contains(kept));
            if (method == "deactivateArtifact") {
                if (!kept->isActive()) {
                    ASSERT_TRUE(kept->activateForHero(0));
                }
                return;
            }
            ASSERT_TRUE(list->addArtifact(gameAPI::Artifact::tHeroesBerserk, 0));
            lua_State* L = luaKiv::getLuaState();
            lua_pushinteger(L, kept->getUID());
            lua_setglobal(L, "growthArtifact");
            lua_pushinteger(L, list->getArtifactByIndex(list->getArtifactsCount() - 1)->getUID());
            lua_setglobal(L, "growthDonor");
        }
    }
    // A started base of the mode on the priced levels, with the kept buildings and a wall as
    // "Building": a started base's upgrades take their time, an unstarted one's finish as they
    // start.
    void runPricedBase(pd::ModeType mode, const char* fixture) {
        forgetObjects();
        gameAPI::StarBase* priced = seedStarBase(mode);
        ASSERT_NE(priced, nullptr);
        seedPricedStock(priced);
        seedBuilding<gameAPI::Building>("Building", gameAPI::Building::btWall);
        ASSERT_TRUE(priced->start());
        const bool developer = mode == pd::MODE_DEVELOPER;
        runFixture(
            fixture,
            [&](const std::string& where) {
                pricedState(where);
                if (developer) return;
                if (paidStepRow(where)) paidStepState(where);
                shopState(where);
            },
            [&](const std::string& where) {
                return pricedRow(where, developer) || (!developer && (paidStepRow(where) || shopRow(where)));
            });
        gameAPI::profile::setStarBase(nullptr);
    }

    // The shop's, the reinforcements' and the tutorial's payout rows, on the own priced base.
    static bool shopRow(const std::string& where) {
        static const std::set<std::string> kRows = {
            "ResourcesShop.buyResource", "CorporationCrystalsShop.buyPack", "CorporateHQ.addReinforcement",
            "TutorialHelper.addNecessaryResources"};
        return kRows.count(where) > 0;
    }
    // A titan pack of a hundredth of the storages' capacity, a corporation pack of a crystal, and room
    // for a million places of reinforcements at every level of the headquarters. Called before the
    // base is made, whose headquarters read their room.
    void seedShopPrices() {
        const auto loaded = [&](int index) {
            const plist::Elem root = config::get(index);
            return root.isValid() ? root : install(index);
        };
        plist::Elem pack = loaded(gameAPI::resources::kResourcePackShopConfig).addDict("growth_titan");
        pack.addString("resource", "titan");
        pack.addInt("size", 1);
        if (!loaded(gameAPI::resources::kResourceCrystalsConfig).getElement("resource_crystals").isValid())
            test::installCrystalsPerTenUnits();
        plist::Elem corporation = loaded(config::getIndexByName("corporations"))
                                      .addDict("corp_crystals_pack")
                                      .addDict("growth_pack");
        for (const char* key : {"corp_crystals", "crystals_cost"})
            corporation.addInt(key, 1);
        corporation.addInt("corp_crystals_free", 0);
        plist::Elem room = loaded(config::getIndexByName("corporateHQ"))
                               .addArray(gameAPI::builds::buildingTypeName(gameAPI::Building::btCorporateHQ));
        for (int level = 0; level < kPricedBaseLevels; ++level)
            room.addDict(nullptr).addInt("reinf_capacity", 1000000);
    }
    // Before a shop row the base holds a million crystals, and its tutorial runs.
    void shopState(const std::string& where) {
        if (!shopRow(where)) return;
        gameAPI::StarBase* base = currentBase();
        base->getPlayerInfo()->setCrystals(1000000);
        if (where == "TutorialHelper.addNecessaryResources") {
            const pd::ProfileData running = test::ProfileBuilder(pd::MODE_OWN).tutorial(true).build();
            EXPECT_TRUE(base->getTutorial()->load(&running));
        }
        takeAsserts();
    }

    // A base in the editor's mode: the headquarters placed by its preset and kEditorWalls walls of
    // its stock from kFirstEditorWall (the scripts' growthEditorWall and growthEditorWalls), on a map
    // whose every cell is free.
    static constexpr int kEditorWalls = 32;
    static constexpr uint32_t kFirstEditorWall = 100;
    static bool editorRow(const std::string& where) {
        return where == "EditorHelper.build" || where == "EditorHelper.removeAll";
    }
    void seedEditorBase() {
        static const gameAPI::EditorMapQueries kEveryCellFree = {
            [] { return false; }, [] { return math::Vec2(0, 0); }, [] { return math::Vec2(0, 0); },
            [](const math::Vec2&, int) { return true; }};
        test::ProfileBuilder builder(pd::MODE_EDITOR);
        builder.building(1, gameAPI::Building::btHeadquarters);
        for (int wall = 0; wall < kEditorWalls; ++wall)
            builder.building(kFirstEditorWall + uint32_t(wall), gameAPI::Building::btWall);
        pd::ProfileData profile = builder.build();
        *profile.add_star_base_presets()->add_builds() = records::buildPreset(1);
        gameAPI::StarBase* base = make(profile);
        ASSERT_EQ(base->getMode(), gameAPI::StarBase::modeEditor);
        gameAPI::profile::setStarBase(base);
        takeAsserts();
        gameAPI::StarBaseEditor::setMapQueries(&kEveryCellFree);
        lua_State* L = luaKiv::getLuaState();
        lua_pushinteger(L, kFirstEditorWall);
        lua_setglobal(L, "growthEditorWall");
        lua_pushinteger(L, kEditorWalls);
        lua_setglobal(L, "growthEditorWalls");
    }

    // An own base holding the records of the server's answers that the progress and offer rows
    // act on: a discount offer to be seen again, an achievement whose stars are earned, a manual
    // quest, a complete and an active mission, the first of them new, a new event mission, a
    // calendar whose current day pays for a wall and whose next day can be taken, the quests',
    // missions' and rewards' unlocks open and four others locked, an active premium advisor of a
    // level that exchanges, an auto attack to come, a star port, storages with room, crystals, and
    // the prices of titan and of a surface. The scripts' globals recordsGroup and recordsPort name
    // the quest group and the port.
    struct RecordsBase {
        pd::ProfileData profile;
        gameAPI::StarBase* base = nullptr;
        gameAPI::Quest* quest = nullptr;
        gameAPI::StarPort* port = nullptr;
        game_logic::periodic_event::EventAttackInfo autoAttack;
    };
    static constexpr const char* kRecordsGroup = "records";
    static constexpr uint32_t kRecordsPort = 5;
    void seedRecordsBase(RecordsBase* made) {
        namespace gm = game_logic::missions;
        namespace gu = game_logic::unlocks;
        plist::Elem stars = install(config::getIndexByName("achievements")).addArray(kRecordsGroup);
        for (uint32_t star = 0; star < gameAPI::achievements::kMaxStars; ++star) {
            plist::Elem entry = stars.addDict(nullptr);
            for (const char* key : {"target", "crystals", "exp"})
                entry.addInt(key, 1);
        }
        plist::Elem quest =
            install(config::getIndexByName("quests")).addArray(kRecordsGroup).addDict(nullptr);
        quest.addString("name", kRecordsGroup);
        quest.addString("action", "client_manual");
        quest.addInt("amount", INT32_MAX);
        plist::Elem level = install(config::getIndexByName("advisor_premium")).addDict("level_1");
        level.addBool("exchange_resources", true);
        level.addFloat("exchange_ratio", 2.0f);
        level.addFloat("mining_ratio", 1.0f);
        for (const char* key :
             {"decrease_upgrade_time_coeff", "units_build_time_speedup_percent", "loot_increase_coeff"})
            level.addFloat(key, 0.0f);
        level.addString("time_for_extend", "30d");
        for (const char* key : {"daily_crystals", "daily_antimatter"})
            level.addInt(key, 0);
        install(config::getIndexByName("backgrounds")).addDict("moon").addInt("cost", 10);
        install(config::getIndexByName("daily_rewards")).addString("update_time", "22h");
        test::installCrystalsPerTenUnits();

        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.building(1, gameAPI::Building::btHeadquarters, 1)
            .storage(2, gameAPI::Building::btTitanStorage, {1000000000, 100000000})
            .storage(3, gameAPI::Building::btEnergyStorage, {1000000000})
            .building(kRecordsPort, gameAPI::Building::btStarPort, 1)
            .crystals(1000000)
            .tutorial(false);
        for (gu::UnlockType type : {gu::QUESTS, gu::MISSIONS, gu::DAILY_REWARDS})
            builder.unlock(type, gu::OPENED);
        for (gu::UnlockType type : {gu::ANTIMATTER, gu::RATING, gu::CORPORATION, gu::CORPORATION_PART2})
            builder.unlock(type, gu::LOCKED);
        pd::ProfileData& profile = builder.edit();
        auto* offer = profile.mutable_special_offer_discount();
        offer->set_type(game_logic::special_offers::CRYSTALS_DISCOUNT);
        offer->set_name(kRecordsGroup);
        offer->set_duration(86400);
        offer->set_finish_timestamp(uint32_t(kServerNow + 86400));
        offer->set_player_see(false);
        offer->set_need_player_repeat_see(true);
        auto* achievement = profile.add_achievements();
        achievement->set_name(kRecordsGroup);
        achievement->set_num_stars(0);
        achievement->set_progress(1000);
        auto* quested = profile.add_quests();
        quested->set_name(kRecordsGroup);
        quested->set_group(kRecordsGroup);
        for (const gm::MissionLevelType type :
             {gm::MISSION_LEVEL_TYPE_SIMPLE, gm::MISSION_LEVEL_TYPE_MIDDLE}) {
            gm::MissionLevel* mission = profile.add_mission_levels();
            mission->set_type(type);
            mission->set_reward_crystals(5);
            mission->set_is_new(type == gm::MISSION_LEVEL_TYPE_SIMPLE);
            mission->mutable_mission()->set_required(3);
            mission->mutable_mission()->set_counter(type == gm::MISSION_LEVEL_TYPE_SIMPLE ? 3 : 0);
        }
        gm::EventMission* event = profile.add_event_missions();
        event->set_type(gm::MISSION_TYPE_COLLECT_TITAN);
        event->set_required(100);
        event->set_reward_points(1);
        event->set_is_new(true);
        for (bool building : {true, false}) {
            game_logic::daily_rewards::DailyReward* day = profile.add_daily_rewards();
            day->set_can_take(true);
            day->set_crystals(10);
            if (building)
                day->add_build_rewards()->set_type(game_logic::builds::BuildType(
                    gameAPI::builds::buildingTypeToWire(gameAPI::Building::btWall)));
        }
        profile.set_daily_reward_day(0);
        profile.set_daily_rewards_reset_time(uint32_t(kServerNow + 3600));
        auto* advisor = profile.mutable_profile_advisers()->mutable_premium_adviser();
        advisor->set_active(true);
        advisor->set_value_2(0);
        advisor->set_end_time(0);
        advisor->set_value_4(0);
        advisor->set_level(1);
        made->autoAttack.set_next_attack_bonus(10);
        made->autoAttack.set_next_attack_delay(3600);
        made->autoAttack.set_next_attack_timestamp(uint32_t(kServerNow));
        made->profile = profile;
        gameAPI::StarBase* base = make(profile);
        gameAPI::profile::switchOwnBaseUrl();
        gameAPI::profile::setStarBase(base);
        takeAsserts();
        made->base = base;
        made->quest = base->getQuests()->getQuestByName(kRecordsGroup);
        ASSERT_NE(made->quest, nullptr);
        gameAPI::Building* port = base->getBuildingByUID(int(kRecordsPort));
        ASSERT_TRUE(port && port->getStarPort());
        made->port = port->getStarPort();
        seed("PlayerInfo", base->getPlayerInfo());
        seed("SpecialOffers", base->getSpecialOffers(gameAPI::SpecialOffers::SOT_CRYSTALS_DISCOUNT));
        seed("Quest", made->quest);
        ASSERT_NO_FATAL_FAILURE(harvestGetters(
            "MissionsHelper:getMissionsHelper(), EventMissionsHelper:getEventMissionsHelper(), "
            "PeriodicalEventHelper:getPeriodicalEvent(), DailyRewardsHelper:getDailyRewardsHelper(), "
            "StarBaseHelper:getAuthorization(), StarBaseHelper:getPremiumAdvisor(), "
            "StarBaseHelper:getSurfacesPtr()",
            {"Missions", "EventMissions", "PeriodicalEvent", "DailyRewards", "Authorization",
             "PremiumAdvisor", "Surfaces"}));
        lua_State* L = luaKiv::getLuaState();
        lua_pushstring(L, kRecordsGroup);
        lua_setglobal(L, "recordsGroup");
        lua_pushinteger(L, kRecordsPort);
        lua_setglobal(L, "recordsPort");
    }
    // The records base's rows: those of the classes whose records it holds, and the helpers' rows
    // that act on its unlocks, storages, port and country. The module tutorial's first row is left
    // out: the theme both rows read is added by the first of them to run.
    static bool recordsRow(const std::string& where) {
        static const std::set<std::string> kClasses = {
            "SpecialOffers",  "AchievementsHelper", "Authorization",  "DailyRewards", "EventMissions",
            "Missions",       "PeriodicalEvent",    "Quest",          "QuestsHelper", "UnlocksHelper",
            "PremiumAdvisor", "Surfaces",           "MatchLogsHelper"};
        static const std::set<std::string> kRows = {"TutorialModuleHelper.needTutor2",
                                                    "PlayerInfo.selectCountry",
                                                    "ratings_tutorShown",
                                                    "recruiting_tutorial1stComplete",
                                                    "recruiting_tutorial2ndComplete",
                                                    "StarBaseHelper.buyResource",
                                                    "StarBaseHelper.removeReinforcementsFromStarport"};
        const size_t dot = where.find('.');
        return kRows.count(where) || (dot != std::string::npos && kClasses.count(where.substr(0, dot)));
    }
    // Before each row the records are loaded again as the profile holds them (an earlier row may
    // have claimed, seen or completed them; the offer, without a picture, is set up anew), the
    // port stocked, the storages back to a million titan and room (the auto attack fills them),
    // and the calendar's wall day claimed for the row that pays it once the wall stands.
    void recordsState(const RecordsBase& records, const std::string& where) {
        gameAPI::StarBase* base = records.base;
        const pd::ProfileData& profile = records.profile;
        base->getSpecialOffers(gameAPI::SpecialOffers::SOT_CRYSTALS_DISCOUNT)->load(&profile);
        base->getAchievements()->load(&profile);
        base->getMissions()->load(&profile);
        base->getEventMissions()->load(&profile);
        base->getDailyRewards()->load(&profile);
        base->getPremiumAdvisor()->load(profile.profile_advisers().premium_adviser());
        base->getPeriodicalEvent()->loadAutoAttackInfo(records.autoAttack);
        EXPECT_TRUE(records.quest->load(&profile.quests(0), base));
        const int stored = records.port->getStoredUnitIndex(0);
        if (stored < 0 || records.port->getStoredUnitCount(stored) < 10000)
            records.port->addUnitToStore(0, 10000);
        for (int type :
             {gameAPI::resources::rtTitan, gameAPI::resources::rtEnergy, gameAPI::resources::rtAntimatter})
            if (const int held = base->getResource(type); held > 0) {
                EXPECT_TRUE(base->spendResource(type, held));
            }
        base->creditResource(gameAPI::resources::rtTitan, 1000000);
        if (where == "DailyRewards.onBuildBuilding") base->getDailyRewards()->claimReward(0);
        takeAsserts();
    }

    // The recorded bases: a space base's record in which a building of every class, and a command
    // centre kept as "Building", is an hour from the end of an upgrade and a platform as far from
    // the end of its construction, with crystals and an epic player's attack. Each row starts on
    // the record loaded anew: in the developer's mode, which starts no process, for the developer's
    // rows (the loaded upgrades are the only ones to finish), then started in the own mode for the
    // creations, the language's choice and the platform's construction. The decoration of the
    // arguments has a price and room, the platforms a price.
    static constexpr uint32_t kRecordedBuildingUid = 90;
    static bool recordedRow(const std::string& where, bool developer) {
        static const std::set<std::string> kDeveloper = {
            "SpacePlatform.dev_incLevel", "StarBase.dev_buildingCreate", "StarBase.dev_decorationCreate",
            "StarBase.dev_dropEpicState", "Building.dev_setPosition"};
        static const std::set<std::string> kOwn = {
            "SpacePlatform.finishUpgrade",     "SpacePlatform.cancelUpgrade",
            "StarBase.createDecoration",       "StarBase.createGarbage",
            "StarBase.tutor_createDecoration", "StarBaseHelper.createDecoration",
            "StarBaseHelper.setLanguage"};
        const size_t dot = where.find('.');
        if (developer && dot != std::string::npos && where.substr(dot + 1) == "dev_finishUpgrade")
            return true;
        return (developer ? kDeveloper : kOwn).count(where) > 0;
    }
    void recordedState(const pd::ProfileData& record, bool developer) {
        gameAPI::profile::setStarBase(nullptr);
        forgetObjects();
        pd::ProfileData profile = record;
        profile.set_mode(developer ? pd::MODE_DEVELOPER : pd::MODE_OWN);
        gameAPI::StarBase* base = make(profile);
        gameAPI::profile::setStarBase(base);
        if (!developer) {
            ASSERT_TRUE(base->start());
        }
        seed("StarBase", base);
        EXPECT_EQ(seedBuildingsOf(base), "");
        seed("Building", base->getBuildingByUID(int(kRecordedBuildingUid)));
        lua_pushinteger(luaKiv::getLuaState(), base->getSettings()->getLanguage());
        lua_setglobal(luaKiv::getLuaState(), "growthLanguage");
        takeAsserts();
    }
    void runRecordedBases() {
        const char* decoration = gameAPI::Decoration::getTypeName(gameAPI::decorations::dtFlagRus);
        install(config::getIndexByName("decorations")).addDict(decoration).addInt("cost_crystals", 1);
        plist::Elem decorationLimits =
            install(config::getIndexByName("decoration_limit")).addArray(decoration);
        plist::Elem space = install(config::getIndexByName("space_star_base"));
        plist::Elem tiles = space.addArray("tile_build_info");
        plist::Elem tileLimits = space.addArray("tile_build_limit");
        for (int level = 0; level < 10; ++level) {
            decorationLimits.addInt(nullptr, 1000);
            tileLimits.addInt(nullptr, 1000);
            plist::Elem tile = tiles.addDict(nullptr);
            tile.addString("resource_type", "titan");
            tile.addInt("resource_count", 1);
            tile.addString("build_duration", "1h");
        }
        constexpr uint32_t kHour = 3600;
        test::ProfileBuilder builder(pd::MODE_DEVELOPER);
        uint32_t uid = 1;
        for (const test::ScriptBuildingClass& building : test::kScriptBuildingClasses)
            if (building.type != gameAPI::Building::btSpacePlatform)
                builder.building(uid++, building.type).upgrading(0, kHour);
        builder.building(kRecordedBuildingUid, gameAPI::Building::btCommandCenter)
            .upgrading(0, kHour)
            .tile(uid, 20, 20, 0, kHour)
            .crystals(1000000)
            .playerId("EpicBase recorded");
        pd::ProfileData record = builder.build();
        record.mutable_star_base()->set_is_space_base(true);
        record.set_total_epic_attack(1);
        for (bool developer : {true, false})
            runFixture(
                developer ? "recorded developer's base" : "recorded own base",
                [&](const std::string&) { recordedState(record, developer); },
                [&](const std::string& where) { return recordedRow(where, developer); });
        gameAPI::profile::setStarBase(nullptr);
    }

    // Runs the rows on a fixture of their own: before each, `clear` takes away what the row before
    // left, then the row's state is made.
    template <size_t N>
    void runPreparedRows(const char* fixture, const PreparedRow (&rows)[N],
                         const std::function<void()>& clear) {
        std::map<std::string, const PreparedRow*> byName;
        std::map<std::string, const char*> arguments;
        for (const PreparedRow& row : rows) {
            byName[row.row] = &row;
            arguments[row.row] = row.arguments;
        }
        lua_State* L = luaKiv::getLuaState();
        ASSERT_TRUE(run(kPreparedHelpers));
        mRowArguments = &arguments;
        runFixture(
            fixture,
            [&](const std::string& where) {
                clear();
                const int queue = GameSprite::getDefaultQueue();
                lua_pushinteger(L, kColumnMostCalls);
                lua_setglobal(L, "growthCalls");
                lua_pushinteger(
                    L, vary::hasRoom(queue) ? vary::getCapacity(queue) - vary::getNumObjects(queue) : 0);
                lua_setglobal(L, "growthRoom");
                const PreparedRow& row = *byName.at(where);
                if (row.state) {
                    EXPECT_TRUE(run(row.state)) << where;
                }
                if (!row.object) return;
                lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
                lua_getglobal(L, row.object);
                lua_setfield(L, -2, where.substr(0, where.find('.')).c_str());
                lua_pop(L, 1);
            },
            [&](const std::string& where) { return byName.count(where) > 0; });
        mRowArguments = nullptr;
        clear();
    }

    // The sprite and effect rows on the battle's map and sprites, text rendered by the stand-in
    // rasteriser: each row starts from the sprites, game sprites, frame storages and templates
    // held before the first.
    void runSpriteRows() {
        ASSERT_TRUE(run("Material_createWithColor('growth_frame_1', 0xffffffff) "
                        "Material_createWithColor('growth_frame_2', 0xffffffff) "
                        "growthMaterial = Material:get('growth_frame_1')"));
        Material* frame = Material::get("growth_frame_1");
        const int frames = AnimSprite::addFramesStorage(&frame, 1);
        ASSERT_GE(frames, 0);
        lua_State* L = luaKiv::getLuaState();
        lua_pushinteger(L, frames);
        lua_setglobal(L, "growthFrames");
        test::writeHeroResources(
            [this](const std::string& name, const std::string& bytes) { writeData(name, bytes); },
            test::kHeroJoints[0], test::kHeroJoints[1]);
        ASSERT_TRUE(hero3d::init());
        ASSERT_TRUE(run(kPreparedHelpers));
        ASSERT_TRUE(run(
            "growthTemplate = createGameSpriteTemplate('growthEffects', 0) growthAnim = growthAnimSprite() "
            "growthWalker = growthScriptObjects.unit.native"));
        std::set<const void*> held;
        for (Sprite* sprite = Sprite::getRoot(); sprite; sprite = sprite->getNext())
            held.insert(sprite);
        int count = 0;
        Vary** objects = gameSpriteObjects(&count);
        held.insert(objects, objects + count);
        std::vector<bool> storages(kMaxFrameStorages);
        for (int id = 0; id < kMaxFrameStorages; ++id)
            storages[size_t(id)] = AnimSprite::getStorageNumFrames(id) > 0;
        const int templates = GameSpriteTemplate::getCount();
        const test::ScopedStubRasteriser text;
        runPreparedRows("battle's sprites", kSpriteRows, [&] {
            // The game sprites first: those that own their sprites take them along.
            int made = 0;
            Vary** queued = gameSpriteObjects(&made);
            std::vector<Vary*> left;
            std::copy_if(queued, queued + made, std::back_inserter(left),
                         [&](Vary* o) { return !held.count(o); });
            for (Vary* gameSprite : left)
                gameSprite->destroy();
            // On from the last sprite that stays after each: a removal may take others with it.
            const Sprite* stays = nullptr;
            for (Sprite* sprite = Sprite::getRoot(); sprite;) {
                if (held.count(sprite) || sprite->isOwned()) {
                    stays = sprite;
                    sprite = sprite->getNext();
                    continue;
                }
                Sprite::remove(sprite);
                sprite = stays ? stays->getNext() : Sprite::getRoot();
            }
            for (int id = 0; id < kMaxFrameStorages; ++id)
                if (!storages[size_t(id)]) AnimSprite::removeFramesStorage(id);
            for (int n = 1; GameSpriteTemplate::getCount() > templates && n <= kColumnMostCalls; ++n)
                GameSpriteTemplate::removeByName(("growthParticle" + std::to_string(n)).c_str());
        });
        EXPECT_TRUE(run("AnimSprite:remove(growthAnim) growthAnim = nil "
                        "GameSpriteTemplate_remove(growthTemplate) growthTemplate = nil"));
        AnimSprite::removeFramesStorage(frames);
        EXPECT_TRUE(run("growthMaterial = nil"));
        for (const char* name : {"growth_frame_1", "growth_frame_2"})
            if (Material* material = Material::get(name)) material->release();
    }

    // The services' rows, on the services started as the program starts them: the pages with a
    // popup open, the content register with the performance manager.
    void runServiceRows() {
        ASSERT_NO_FATAL_FAILURE(seedPopup());
        content::init();
        perf_manager::init();
        runPreparedRows("services", kServiceRows, [] {
            page_manager::closePopups(true);
            perf_manager::cancelDownload();
            clearContentRecords();
        });
        perf_manager::shutdown();
        content::shutdown();
        EXPECT_TRUE(run("growthAction = nil"));
    }

    // The arguments of the rows of the fixture that runs, in place of kColumnArguments.
    const std::map<std::string, const char*>* mRowArguments = nullptr;
    // The sounds the battle's technologies play, on no device: a played sound waits in the playing
    // list until the next update of the sounds.
    void startTechnologySounds() {
        ASSERT_NO_FATAL_FAILURE(makeAppQueue());
        GameSound::init();
        mTechnologySounds = true;
        using namespace gamesound_test;
        std::string templates;
        for (const char* name : {"tech_kinetic_armor_drop", "tech_area_loop", "tech_emp_hit", "tech_emp_drop",
                                 "tech_emp_loop", "tech_hacking_hit", "tech_hacking_loop"})
            templates += key(name) + dict(key("single") + str(name));
        const SoundsDocument sounds(key("sounds") + dict(templates));
        ASSERT_TRUE(GameSound::loadAll(sounds.sounds(), sounds.groups()));
    }
    void TearDown() override {
        battle::installModel(nullptr);
        if (mTechnologySounds) {
            GameSound::shutdown();
            GameSoundTemplate::unregisterAll();
            mTechnologySounds = false;
        }
        ScriptApiGrowthTest::TearDown();
    }
    // The battle's state for the technologies' starts, set before the row that needs it and taken
    // back before the next: for the kinetic armour's, the fixture's unit fights for the attacker
    // under the armour's circle; for the hacking's, the tesla's logic stands for the base's tesla
    // tower (it was made for none).
    void technologyStartState(const std::string& where) {
        auto* unit = keptObject<UnitUpdateLogic>("UnitUpdateLogic");
        auto* tesla = keptObject<towers_logic::TeslaUpdateLogic>("TeslaUpdateLogic");
        const gameAPI::StarBase::BuildingList* towers =
            currentBase()->getBuildings(gameAPI::Building::btTeslaTower);
        ASSERT_TRUE(unit && tesla && towers && !towers->empty());
        const bool armour = where == "KineticArmorUpdateLogic.start";
        if (armour || unit->isEnemy()) unit->setIsEnemy(armour);
        if (armour) {
            auto* tech = keptObject<techs_logic::KineticArmorUpdateLogic>("KineticArmorUpdateLogic");
            ASSERT_NE(tech, nullptr);
            const math::Vec2 centre = unit->getCenterPosition();
            tech->setPosition(centre);
            tech->setPosition(centre * 2.0f - tech->getCenterPosition());
            tech->setRange(1.0f);
        }
        const bool hacking = where == "HackingUpdateLogic.start";
        if (hacking) {
            mTeslaUid = tesla->getBuildingUID();
            tesla->setBuildingUID(towers->front()->getUID());
        } else if (mTeslaUid >= 0) {
            tesla->setBuildingUID(unsigned(mTeslaUid));
            mTeslaUid = -1;
            ASSERT_FALSE(tesla->hasGameAPIBuilding());
        }
    }

    // An answer of active news items whose pictures are on disk, as their downloads leave them: the
    // picture row makes a material of an item's picture the first time it names the item.
    void runNews() {
        constexpr int kNewsItems = 4;
        const test::Bytes png = test::makeRgbaPng(2, 2, test::Bytes(16, 0x80));
        const std::string picture(png.begin(), png.end());
        game_logic::news::NewsServiceResponse answer;
        const int64_t now = kiv_time::getSecondsSince1970();
        std::vector<std::string> pictures;
        for (int i = 0; i < kNewsItems; ++i) {
            game_logic::news::News* item = answer.add_news();
            item->set_news_id("growth_news_" + std::to_string(i));
            item->set_publish_time(uint32_t(now - 60));
            item->set_expire_time(uint32_t(now + 3600));
            item->mutable_title()->set_text("title");
            item->mutable_message()->set_text("text");
            item->set_player_see(true);
            writeFile("documents/" + gameAPI::news::picturePath(item->news_id()), picture);
            pictures.push_back(item->news_id() + ".png");
        }
        const std::string bytes = answer.SerializeAsString();
        ASSERT_TRUE(gameAPI::news::load(bytes.data(), uint32_t(bytes.size())));
        ASSERT_EQ(gameAPI::news::getNumNews(), kNewsItems);
        lua_pushinteger(luaKiv::getLuaState(), kNewsItems);
        lua_setglobal(luaKiv::getLuaState(), "growthNewsItems");
        runFixture(
            "news", [](const std::string&) {},
            [](const std::string& where) { return where == "news_createNewsImage"; });
        // The calls' references to the pictures' materials are given back.
        forgetObjects();
        for (const std::string& name : pictures) {
            int held = 0;
            for (Material* material; (material = Material::get(name.c_str())) && held < 100000; ++held)
                material->release();
            EXPECT_GT(held, 0) << name;
        }
        gameAPI::news::shutdown();
    }

    std::map<std::string, std::map<std::string, std::string>> mColumn; // row -> fixture -> what grew
    std::set<std::string> mMadeOwned;             // the owned rows that handed out objects to free
    std::map<std::string, std::string> mHandsOut; // other rows that did, with a fixture where they did
    std::vector<std::pair<double, std::string>> mSlowest;
    bool mTechnologySounds = false; // the game sounds are started without a device
    battle::StarBaseBattleModel mBattleModel;
    int mTeslaUid = -1; // the tesla logic's own building UID while it stands for the tower, else -1
};

TEST_F(ScriptApiGrowthColumnTest, EveryRowGrowsWhatItsColumnSays) {
    const auto start = std::chrono::steady_clock::now();
    const QuietReports quiet;
    // The globals every script state has, which the wrappers push positions with.
    ASSERT_TRUE(run("Vec2 = Vec2 or function(x, y) return {x = x, y = y} end"));
    mWithBase = true;
    // Room for walls at every level of the headquarters, as the bases of the game have.
    plist::Elem wallLimits = install(config::getIndexByName("building_limits")).addArray("wall");
    for (int hqLevel = 0; hqLevel < 10; ++hqLevel)
        wallLimits.addInt(nullptr, 5000);
    // A wall is bought for nothing and stands at once.
    const plist::Elem wallLevels =
        config::get(config::getIndexByName("buildings"))
            .getElement(gameAPI::builds::buildingTypeName(gameAPI::Building::btWall));
    for (uint32_t level = 0; level < wallLevels.getNumElems(); ++level) {
        plist::Elem entry = wallLevels.getElementAt(level);
        entry.addInt("cost", 0);
        entry.addString("cost_resource", "titan");
        entry.addString("build_time", "0s");
        entry.addInt("hq_level", 1);
    }
    writeData("growth_owned.plist", kOwnedDocument);
    ASSERT_NE(seedStarBase(), nullptr);
    seedBuilding<gameAPI::Building>("Building", gameAPI::Building::btWall);
    runFixture("own base");
    gameAPI::profile::setStarBase(nullptr);
    forgetObjects();
    // The developer's attack groups take units, techs and heroes of a level the configs hold.
    installHeroesConfig(6);
    seedResearchLevels(2, false);
    gameAPI::StarBase* developer = seedStarBase(pd::MODE_DEVELOPER);
    ASSERT_NE(developer, nullptr);
    seed("StarBase", developer);
    // The groups' rows set up group 0, which the removing row may take.
    runFixture("developer's base", [&](const std::string&) {
        if (developer->getDevAttackGroupsCount() == 0) developer->dev_confAttackAddGroup();
    });
    gameAPI::profile::setStarBase(nullptr);
    forgetObjects();
    const StockedBase heroes = seedStockedBase(6);
    lua_pushinteger(luaKiv::getLuaState(), gameAPI::Hero::healer);
    lua_setglobal(luaKiv::getLuaState(), "growthHealer");
    ASSERT_TRUE(heroes.tank && heroes.killer && heroes.repairing && heroes.pad && heroes.spacePad &&
                heroes.heroModule && heroes.towerModule);
    runFixture(
        "stocked base", [&](const std::string& where) { stockedState(heroes, where); }, stockedRow);
    gameAPI::profile::setStarBase(nullptr);
    forgetObjects();
    RecordsBase records;
    ASSERT_NO_FATAL_FAILURE(seedRecordsBase(&records));
    runFixture(
        "records base", [&](const std::string& where) { recordsState(records, where); }, recordsRow);
    gameAPI::profile::setStarBase(nullptr);
    forgetObjects();
    mKeepBattle = true;
    gameAPI::AttackInfo* attack = nullptr;
    // The attacker brings two tanks (one the hits take, one to spawn), a group of technologies and
    // two mercenaries; the base under attack holds a building of each class (the platform on a tile
    // of its space base), and one more kept as a Building.
    constexpr uint32_t kFirstBuildingUid = 100;
    constexpr uint32_t kBuildingUid = kFirstBuildingUid + std::size(test::kScriptBuildingClasses);
    ASSERT_NO_FATAL_FAILURE(seedAttackInBattle(&attack, [&](test::ProfileBuilder& profile) {
        pd::AttackModeData* attacker = profile.edit().mutable_attack_mode_data();
        game_logic::heroes::Hero* tank = attacker->add_heroes();
        *tank = records::hero(game_logic::heroes::HERO_TYPE_TANK, 1, 1);
        tank->add_clones()->set_clone_uid(3);
        tank->add_clones()->set_clone_uid(4);
        game_logic::technology::TechnologyAttack* techs = attacker->add_technologies();
        techs->set_type(game_logic::technology::FURY);
        techs->set_count(2);
        techs->set_level(0);
        game_logic::units::UnitAttack* mercenaries = attacker->add_mercenaries();
        mercenaries->set_type(game_logic::units::SPACE_MARINE);
        mercenaries->set_count(2);
        mercenaries->set_level(0);
        uint32_t uid = kFirstBuildingUid;
        for (const test::ScriptBuildingClass& building : test::kScriptBuildingClasses)
            if (building.type != gameAPI::Building::btSpacePlatform) profile.building(uid++, building.type);
        // The base under attack holds a tank in its headquarters, a defender for the start's row.
        for (game_logic::builds::Build& build : *profile.edit().mutable_star_base()->mutable_builds())
            if (build.type() == game_logic::builds::BUILD_TYPE_HEADQUARTERS)
                *build.add_heroes() = records::hero(game_logic::heroes::HERO_TYPE_TANK, 1, 1);
        profile.building(kBuildingUid, gameAPI::Building::btCommandCenter);
        profile.edit().mutable_space_star_base()->add_space_tiles()->set_uid(kBuildingUid + 1);
    }));
    EXPECT_EQ(seedBuildingsOf(currentBase()), "");
    seed("Building", currentBase()->getBuildingByUID(int(kBuildingUid)));
    // The script objects of the battle's map objects by name, for the rows that name one.
    ASSERT_TRUE(run("growthScriptObjects = {} "
                    "function LuaCreateGameObject(typeName, native) "
                    "local o = {typeName = typeName, native = native} growthScriptObjects[typeName] = o "
                    "return o end"));
    seedEntity();
    seedBattle();
    seedSprites();
    ASSERT_NO_FATAL_FAILURE(startTechnologySounds());
    // The battle's model over the base under attack, as the battle's scene installs it.
    battle::installModel(&mBattleModel);
    lua_State* L = luaKiv::getLuaState();
    lua_pushinteger(L, gameAPI::units::typeFromProto(game_logic::units::SPACE_MARINE));
    lua_setglobal(L, "growthMarine");
    // The strikes' targets: a building, and towers for the EMP and the hacking, one each, since the
    // EMP's start blocks its tower, which a hacking then does not take.
    ASSERT_TRUE(run("growthTarget = createGameObject('object') "
                    "growthBuilding = growthScriptObjects.createBuildingUpdateLogic "
                    "growthGatling = growthScriptObjects.createGatlingUpdateLogic "
                    "growthTesla = growthScriptObjects.createTeslaUpdateLogic"));
    // The battle scripts' handlers that the starts call: the unit hears its armour, the tesla its
    // hacking.
    ASSERT_TRUE(run("function growthScriptObjects.unit.onAddBuff() end "
                    "function growthScriptObjects.createTeslaUpdateLogic.addHacking() end"));
    // The owned rows' animated sprites take the battle's frames.
    lua_pushinteger(L, mFrames);
    lua_setglobal(L, "growthFrames");
    // The kept path walks the spawned marine, so that its moves are the attack's to record.
    lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
    lua_getfield(L, -1, "Path");
    lua_setglobal(L, "growthPath");
    lua_pop(L, 1);
    ASSERT_TRUE(run("growthPath:setUnitID(" + std::to_string(gameAPI::AttackInfo::kFirstUnitId) + ")"));
    lua_pushinteger(L, gameAPI::AttackInfo::kFirstUnitId);
    lua_setglobal(L, "growthUnit");
    // The defenders' row: the tank of the base under attack, at the next unit id.
    lua_pushinteger(L, gameAPI::Hero::tank);
    lua_setglobal(L, "growthDefender");
    lua_register(L, "growthNextUnit", &nextUnitId);
    // The walls' row places a map object of its own, made while the map has room (the rows before it
    // fill it), and a sprite made just before the row (those rows may end one made earlier), over
    // the ground materials the base's scene loads.
    ASSERT_TRUE(
        run("growthWall = createGameObject('object') growthWallPosition = growthWall:getGamePosition()"));
    const char* const kWallState = "Material_createWithColor('ground_rect_green', 0xff00ff00) "
                                   "Material_createWithColor('ground_rect_red', 0xffff0000) "
                                   "growthWallSprite = Sprite:create(Material:get('ground_rect_green'), 0)";
    // The tutorial's row clears the armies: the marines' group the spawns take from comes back.
    const int marine = gameAPI::units::typeFromProto(game_logic::units::SPACE_MARINE);
    // The hero's hits need a tank in the battle: their row's step spawns one, the spawn's row the other.
    // The buildings' rows are the own base's: here only their hits are called.
    std::set<std::string> buildingClasses = {"Building"};
    for (const test::ScriptBuildingClass& building : test::kScriptBuildingClasses)
        buildingClasses.insert(building.name);
    const char* const kZeroText = "a"; // pushKinds' text at the zero edge
    runFixture(
        "battle",
        [&](const std::string& where) {
            if (attack->getNumUnitGroups(gameAPI::AttackInfo::atOwn) == 0) {
                ASSERT_TRUE(attack->addUnitGroup(gameAPI::AttackInfo::atOwn, marine, 0, 2, -1));
            }
            // A technology's action and buff are recorded once a technology was used.
            if ((where == "AttackInfo.techAction" || where == "AttackInfo.techUpdateBuff") &&
                !attack->isAnyTechUsed(gameAPI::AttackInfo::atOwn)) {
                ASSERT_TRUE(attack->techUse(gameAPI::AttackInfo::atOwn, 0, {3.0f, 5.0f}));
            }
            if (where == "StarBaseHelper.hitHero" && attack->canSpawnHero(gameAPI::Hero::tank)) {
                ASSERT_TRUE(attack->spawnHero(gameAPI::Hero::tank, {3.0f, 5.0f}));
                lua_pushinteger(L, gameAPI::AttackInfo::kFirstUnitId + attack->getNumSpawnedUnits() - 1);
                lua_setglobal(L, "growthHeroUnit");
            }
            // The towers' sprite name is the zero kinds' text, whose frames are the material of
            // that name the material rows made: it is made again if a release row took it.
            if (where.size() > 14 && where.compare(where.size() - 14, 14, ".createSprites") == 0 &&
                !Material::get(kZeroText)) {
                ASSERT_TRUE(run(std::string("Material_createWithColor('") + kZeroText + "', 0xffffffff)"));
            }
            if (where == "WallsHelper.addWall") {
                ASSERT_TRUE(run(kWallState)) << mLastError;
            }
            technologyStartState(where);
        },
        [&](const std::string& where) {
            const size_t dot = where.find('.');
            return dot == std::string::npos || !buildingClasses.count(where.substr(0, dot)) ||
                   where.substr(dot + 1) == "makeDamage";
        });
    gameAPI::WallsHelper::getInstance()->clearAll();
    ASSERT_TRUE(run("Sprite:remove(growthWallSprite) growthWall, growthWallPosition, growthWallSprite = nil "
                    "Material_release('ground_rect_green') Material_release('ground_rect_red')"));
    ASSERT_NO_FATAL_FAILURE(runSpriteRows());
    gameAPI::profile::setStarBase(nullptr);
    map::shutdown();
    pathfinder::shutdown();
    battle::installModel(nullptr);
    hero3d::shutdown(); // after the map's heroes, whose entities are of its models
    mKeepBattle = false;
    seedPricedLevelTables(kPricedBaseLevels);
    seedResearchLevels(kPricedBaseLevels, true);
    seedPaidStepTables(kPricedBaseLevels);
    lua_pushinteger(L, gameAPI::units::numUnitTypes);
    lua_setglobal(L, "growthUnitTypes");
    lua_pushinteger(L, gameAPI::techs::numTechTypes);
    lua_setglobal(L, "growthTechTypes");
    ASSERT_TRUE(run(kPricedState));
    seedShopPrices();
    ASSERT_NO_FATAL_FAILURE(runPricedBase(pd::MODE_OWN, "priced base"));
    ASSERT_NO_FATAL_FAILURE(runPricedBase(pd::MODE_DEVELOPER, "priced developer's base"));
    ASSERT_NO_FATAL_FAILURE(runRecordedBases());
    forgetObjects();
    ASSERT_NO_FATAL_FAILURE(seedEditorBase());
    runFixture(
        "editor's base", [](const std::string&) {}, editorRow);
    gameAPI::StarBaseEditor::setMapQueries(nullptr);
    gameAPI::profile::setStarBase(nullptr);
    ASSERT_NO_FATAL_FAILURE(runServiceRows());
    forgetObjects();
    ASSERT_NO_FATAL_FAILURE(runNews());
    std::printf("the column's run: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::sort(mSlowest.rbegin(), mSlowest.rend());
    for (size_t i = 0; i < std::min<size_t>(25, mSlowest.size()); ++i)
        std::printf("slow row %s %.3f\n", mSlowest[i].second.c_str(), mSlowest[i].first);
    std::string faults = columnFaults();
    if (faults.size() > 60000) faults = faults.substr(0, 60000) + "\n...";
    EXPECT_EQ(faults, "");
}

} // namespace script_api_sweep_test

namespace script_api_sweep_test {

// What an owned row hands out and its script drops ends with the script's state: each owned row
// makes kColumnCalls objects in a state of its own from what the fixture holds (the renderer, a
// material and its frames, the map with its grid, a sound of a loaded document, the interface,
// a document on disk), drops them, and the state closes. LeakSanitizer then finds no more
// unreachable than before they were made, with the addresses the handle table, the documents'
// slot table and the sprite list hold hidden (in a copy of the process).
class ScriptApiOwnedCloseTest : public test::ScriptObjectsFixture {
protected:
    void TearDown() override {
        UIElement::shutdownUI();
        map::shutdown();
        pathfinder::shutdown();
        ScriptObjectsFixture::TearDown();
    }
    static test::UnreachableHeap unreachable() {
        return test::unreachableHeap(
            {&luaKiv::runWithObjectsHidden, &plist::Element::runWithRefsHidden, &Sprite::runWithListHidden});
    }
    // A state of its own, with the globals the rows' arguments read.
    void freshState(int frames) {
        luaKiv::destroy();
        createState();
        lua_State* L = luaKiv::getLuaState();
        lua_newtable(L);
        mObjects = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_newtable(L);
        mOwned = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushinteger(L, frames);
        lua_setglobal(L, "growthFrames");
    }
};

TEST_F(ScriptApiOwnedCloseTest, WhatAnOwnedRowMakesEndsWithItsState) {
#ifndef KIV_UNREACHABLE_HEAP
    GTEST_SKIP() << "LeakSanitizer reads what is unreachable";
#else
    ASSERT_NO_FATAL_FAILURE(seedEntity());
    ASSERT_TRUE(run("Material_createWithColor('script_white', 0xffffffff)"));
    Material* frame = Material::get("script_white");
    ASSERT_NE(frame, nullptr);
    const int frames = AnimSprite::addFramesStorage(&frame, 1);
    ASSERT_GE(frames, 0);
    map::init();
    pathfinder::init(84, 84, false);
    UIElement::initUI();
    writeData("growth_owned.plist", kOwnedDocument);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_NO_FATAL_FAILURE(makeAppQueue());
    SoundLoader::init();
    mSound = true;
    ASSERT_TRUE(SoundManager::init(SoundManager::apiOpenAL));
    event::send(EVENT_APP_ACTIVATED, nullptr);
    GameSound::init();
    writeData("tech_emp_hit.wav", gamesound_test::toneFile(0.1f));
    {
        using namespace gamesound_test;
        const SoundsDocument sounds(key("sounds") +
                                    dict(key("tech_emp_hit") + dict(key("single") + str("tech_emp_hit"))));
        ASSERT_TRUE(GameSound::loadAll(sounds.sounds(), sounds.groups()));
    }
    const test::ScopedStubRasteriser text;
    std::map<std::string, const char*> arguments = kColumnArguments;
    for (const PreparedRow& row : kSpriteRows)
        if (std::string(row.row) == "tools_createTextSprite") arguments[row.row] = row.arguments;
    // The effects take what each state makes in closeEffectTargets: a map object and its position,
    // a sprite, an animated sprite, a template and an effect, as globals close<Class>; an emitter
    // needs an interval it can emit at, a shade a time to run and a walking unit to follow.
    ASSERT_TRUE(run("closeTemplate = createGameSpriteTemplate('closeEffects', 0) "
                    "closeTemplate:addMaterial(Material:get('script_white'))"));
    const char* const closeEffectTargets =
        "LuaCreateGameObject = LuaCreateGameObject or function() return {destroy = function() end} end "
        "closeGameLuaObject = createGameObject('closeObject') "
        "closeGamePosition = closeGameLuaObject:getGamePosition() "
        "closeSprite = Sprite:create(Material:get('script_white'), 1) "
        "closeAnimSprite = AnimSprite:create(growthFrames, 1) "
        "closeGameSpriteTemplate = GameSpriteTemplate:get('closeEffects') "
        "closeGameSpriteAffector = createAlphaAffector(0, 1, 0, 1) "
        "closeUnit = createGameObject('closeUnit') "
        "closeUnit:createUnitUpdateLogic(createPath({x = 40, y = 40}, 1, 1, pathFinder.kDefaulWalker, nil), "
        "true)";
    const std::map<std::string, std::string> emitters = {
        // and the shade
        {"createEmitterAffector", "function(i) return 0, 1, closeGameSpriteTemplate, 0.1, 0, 0 end"},
        {"createFollowShadeAffector",
         "function(i) return 0, 1, closeAnimSprite, {x = 1, y = 1}, closeUnit, {x = 0, y = 0} end"},
        {"createFollowedRectEmitterAffector",
         "function(i) return 0, 1, closeGameSpriteTemplate, 0.1, 0, {x = 0, y = 0}, {x = 1, y = 1}, 0, "
         "closeGameLuaObject, 0, 1 end"},
        {"createFollowedSpriteEmitterAffector",
         "function(i) return 0, 1, closeGameSpriteTemplate, 0.1, 0, 0, 0, 1 end"},
        {"createRectEmitterAffector",
         "function(i) return 0, 1, closeGameSpriteTemplate, 0.1, 0, {x = 0, y = 0}, {x = 1, y = 1}, 0, 0, 0, "
         "0 end"},
    };
    std::map<std::string, std::string> effectArguments; // the others: zeros and the targets
    for (const test::ManifestRow& row : mManifest.functions) {
        if (row.result != "o:GameSpriteAffector" || arguments.count(row.name)) continue;
        if (const auto emitter = emitters.find(row.name); emitter != emitters.end()) {
            effectArguments[row.name] = emitter->second;
            continue;
        }
        std::string values;
        for (size_t at = 0; row.args != "-" && at <= row.args.size();) {
            const size_t comma = std::min(row.args.find(',', at), row.args.size());
            const std::string kind = row.args.substr(at, comma - at);
            at = comma + 1;
            values += (values.empty() ? "" : ", ") + (kind == "v" ? std::string("{x = 0, y = 0}")
                                                      : kind.rfind("o:", 0) == 0 ? "close" + kind.substr(2)
                                                      : kind == "b"              ? std::string("false")
                                                                                 : std::string("0"));
        }
        effectArguments[row.name] = "function(i) return " + values + " end";
    }
    for (const auto& [row, given] : effectArguments)
        arguments[row] = given.c_str();
    std::vector<std::pair<std::string, const test::ManifestRow*>> owned;
    for (const test::ManifestRow& row : mManifest.functions)
        if (!row.effect.freeCall.empty()) owned.emplace_back(row.name, &row);
    for (const auto& [className, rows] : mManifest.classes)
        for (const test::ManifestRow& row : rows)
            if (!row.effect.freeCall.empty()) owned.emplace_back(className + "." + row.name, &row);
    ASSERT_FALSE(owned.empty());
    std::ostringstream faults;
    for (const auto& [where, row] : owned) {
        freshState(frames);
        const bool effect = row->result == "o:GameSpriteAffector";
        if (effect) {
            ASSERT_TRUE(run(closeEffectTargets)) << where << ": " << mLastError;
        }
        const auto given = arguments.find(where);
        const std::string callee = row->className.empty() ? row->name : row->className + "." + row->name;
        // A method's self is its class's target; a class-level row's, the class table.
        const std::string self = row->className.empty()
                                     ? ""
                                     : (row->classLevel ? row->className : "close" + row->className) +
                                           (given == arguments.end() ? "" : ", ");
        const std::string chunk = "Vec2 = function(x, y) return {x = x, y = y} end local args = " +
                                  std::string(given == arguments.end() ? "function(i) end" : given->second) +
                                  " local made = 0 for i = 0, " + std::to_string(kColumnCalls - 1) +
                                  " do if type(" + callee + "(" + self +
                                  (given == arguments.end() ? "" : "args(i)") +
                                  ")) == 'userdata' then made = made + 1 end end return made";
        const test::UnreachableHeap before = unreachable();
        ASSERT_TRUE(before.read) << "LeakSanitizer's reading failed";
        const std::string made = eval("(function() " + chunk + " end)()");
        luaKiv::destroy();
        UIElement::flushRemoved();
        const test::UnreachableHeap after = unreachable();
        ASSERT_TRUE(after.read) << "LeakSanitizer's reading failed";
        if (made == "<error>" || made == "0")
            faults << where << " made nothing to drop: " << made << " " << mLastError << "\n";
        else if (after.bytes > before.bytes)
            faults << where << " (" << row->effect.text << "): of " << made
                   << " made and dropped, its state's close leaves " << after.bytes - before.bytes
                   << " bytes unreachable\n";
    }
    freshState(frames);
    AnimSprite::removeFramesStorage(frames);
    EXPECT_EQ(faults.str(), "");
#endif
}

} // namespace script_api_sweep_test
