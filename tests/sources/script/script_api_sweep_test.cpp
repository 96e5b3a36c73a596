// Calls every registered method and global function with arguments a script may pass by mistake:
// none, nils, wrong types, negative, out-of-range, NaN and odd texts; on no object, on the class
// table, on an object of another class and on a live object. No call may crash, raise a fatal
// assertion or raise a Lua error other than the self check.
#include "tests/sources/script/script_objects_fixture.h"

#include "native/core/vary.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/units/unit.h"
#include "native/common/content.h"
#include "native/graphics/2d/sprite.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/root/gs_async.h"
#include "sources/root/perf_manager.h"
#include "sources/tools/popup_queue.h"
#include "tests/sources/script/script_fuzzer.h"
#include "tests/support/assert_capture.h"
#include "tests/support/work_time.h"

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
    const char* call;      // Lua function(self, key, v) making one call; null: the sweep's kinds
    const char* prepare;   // Lua function(self, keys) filling the structure first (removing rows)
    const char* reset;     // Lua function(self, made, keys) freeing what the calls left
    void (*resetNative)(); // or native code doing so
    int largest;           // the largest structure the row may hold (its cap), or 0
    bool frame;            // the frame's sprite sort follows the calls, as in every frame
    // The entries the structure holds after the calls, to see that they reached it; null where
    // the structure is not to be counted from outside.
    size_t (*held)();
    size_t capacity = 0; // the structure's cap, which the calls past it are refused at; 0 for none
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
size_t sprites() {
    size_t count = 0;
    for (Sprite* sprite = Sprite::getRoot(); sprite; sprite = sprite->getNext())
        ++count;
    return count;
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
    {"createGameSpriteTemplate", nullptr, nullptr, "function() GameSpriteTemplate_removeAll() end", nullptr,
     int(kMaxTemplates), false, &templates},
    {"createGameSpriteTemplateForParticle", nullptr, nullptr, "function() GameSpriteTemplate_removeAll() end",
     nullptr, int(kMaxTemplates), false, &templates},
    {"popupQueue_add", nullptr, nullptr, nullptr, &clearPopupQueue, 0, false, &popupEntries,
     gameAPI::popupQueue::kMaxEntries},
    {"popupQueue_remove", nullptr,
     "function(self, keys) local info = plist_createNewDict() for i = 1, #keys do popupQueue_add(keys[i], "
     "info) end end",
     nullptr, &clearPopupQueue, 0, false, nullptr},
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
};
// Rows that set the layer of their tower's own sprite, and return at once without one: the kept
// towers have none (createSprites needs the tower's sprite names). The sprite list's cost is the
// frame's sort, driven through the rows that make sprites.
const char* const kTowerLayerRow = "updateSpritePosition";

class ScriptApiGrowthTest : public ScriptApiSweepTest {
protected:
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
        }
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string& name = rows[i % rows.size()].first;
            const test::ManifestRow& row = *rows[i % rows.size()].second;
            const int order = row.effect.argument;
            std::snprintf(key, sizeof(key), "k%07d", values[i]);
            int count = 0;
            if (call != LUA_NOREF) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, call);
                pushRow(L, name, &owner);
                lua_remove(L, -2);
                lua_pushstring(L, key);
                lua_pushinteger(L, values[i]);
                count = 3;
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
        mLog.clear();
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
// The protocol's action queue and the request's arguments, a few microseconds a call: at 2,000
// entries a walk of them costs less than the call itself, at 8,000 it costs several times more.
constexpr int kLongEntries = 8000;

enum class GrowthFixture { StarBase, Battle };

// An object whose call-order rows are driven together: a class (its kept object, or its class
// table for a helper) or a global function. Its structures are emptied after each build.
struct CallOrderDrive {
    const char* member; // a class name, or a global function's
    GrowthFixture fixture;
    const char* reset = nullptr;     // Lua function(self, made, keys) freeing what the calls left
    void (*resetNative)() = nullptr; // or native code doing so
    size_t (*held)() = nullptr;      // the entries the structure holds after the calls, or null
    int entries = kCallOrderEntries; // the larger build's calls
};

size_t pendingActions() {
    return size_t(gameAPI::protocol::getPendingActions().values_size());
}
// The protocol sends what the calls queued and starts again in the base's mode.
void resetActions() {
    gameAPI::protocol::reset();
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
}
void clearRequestArgs() {
    GSAsync::clearArgs();
}
const char* const kDestroyMadeAffectors =
    "function(self, made) for i = 1, #made do destroyAffector(made[i]) end end";

#define KIV_BASE_ACTIONS(Member)                                                                             \
    { Member, GrowthFixture::StarBase, nullptr, &resetActions, &pendingActions }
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
    { Member, GrowthFixture::Battle, kDestroyMadeAffectors, nullptr, nullptr }
const CallOrderDrive kCallOrderDrives[] = {
    // The star base's records: their rows queue the protocol's actions.
    KIV_BASE_ACTIONS("Academy"),
    KIV_BASE_ACTIONS("AmplifyingTower"),
    KIV_BASE_ACTIONS("AntiAircraftTower"),
    KIV_BASE_ACTIONS("AntimatterStorage"),
    KIV_BASE_ACTIONS("AtomicCavalry"),
    KIV_BASE_ACTIONS("CommandCenter"),
    KIV_BASE_ACTIONS("CorporateHQ"),
    KIV_BASE_ACTIONS("DronPod"),
    KIV_BASE_ACTIONS("EnergyGenerator"),
    KIV_BASE_ACTIONS("EnergyStorage"),
    KIV_BASE_ACTIONS("GattlingTower"),
    KIV_BASE_ACTIONS("Headquarters"),
    KIV_BASE_ACTIONS("HeavyVehicleFactory"),
    KIV_BASE_ACTIONS("HelicopterPlatform"),
    KIV_BASE("HeroPad"),
    KIV_BASE_ACTIONS("MachineShop"),
    KIV_BASE_ACTIONS("MultiRocket"),
    KIV_BASE_ACTIONS("PlasmaTower"),
    KIV_BASE_ACTIONS("RocketLauncher"),
    KIV_BASE_ACTIONS("ShellSquadron"),
    KIV_BASE_ACTIONS("SpaceAcademy"),
    KIV_BASE_ACTIONS("SpaceAmplifyingTower"),
    KIV_BASE_ACTIONS("SpaceAntiAircraftTower"),
    KIV_BASE_ACTIONS("SpaceAntimatterEnergyGenerator"),
    KIV_BASE_ACTIONS("SpaceAntimatterTitanGenerator"),
    KIV_BASE_ACTIONS("SpaceCommandCenter"),
    KIV_BASE_ACTIONS("SpaceDronPod"),
    KIV_BASE_ACTIONS("SpaceGattlingTower"),
    KIV_BASE_ACTIONS("SpaceHeadquarters"),
    KIV_BASE_ACTIONS("SpaceHeavyVehicleFactory"),
    KIV_BASE("SpaceHeroPad"),
    KIV_BASE_ACTIONS("SpaceMachineShop"),
    KIV_BASE_ACTIONS("SpaceMultiRocket"),
    KIV_BASE_ACTIONS("SpacePlasmaTower"),
    KIV_BASE_ACTIONS("SpacePlatform"),
    KIV_BASE_ACTIONS("SpaceRocketLauncher"),
    KIV_BASE_ACTIONS("SpaceTechCenter"),
    KIV_BASE_ACTIONS("SpaceTeslaTower"),
    KIV_BASE_ACTIONS("SpaceWall"),
    KIV_BASE_ACTIONS("StarPort"),
    KIV_BASE_ACTIONS("TechCenter"),
    KIV_BASE_ACTIONS("TechForceZeta"),
    KIV_BASE_ACTIONS("TeslaTower"),
    KIV_BASE_ACTIONS("TitanMine"),
    KIV_BASE_ACTIONS("TitanStorage"),
    KIV_BASE_ACTIONS("Wall"),
    KIV_BASE("AttackInfo"),
    KIV_BASE_ACTIONS("Inventory"),
    KIV_BASE_ACTIONS("Quest"),
    KIV_BASE_ACTIONS("Garbage"),
    KIV_BASE_ACTIONS("Decoration"),
    KIV_BASE("PlayerInfo"),
    KIV_BASE("SpecialOffers"),
    KIV_BASE_ACTIONS("Building"),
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
    // Its one row sends the actions at once, some milliseconds a call: a smaller build.
    {"PeriodicalEvent", GrowthFixture::StarBase, nullptr, &resetActions, nullptr, 40},
    KIV_BASE("DailyRewards"),
    KIV_BASE("UnlocksHelper"),
    KIV_BASE_ACTIONS("MiniBoostsHelper"),
    KIV_BASE_ACTIONS("TutorialModuleHelper"),
    KIV_BASE_ACTIONS("Authorization"),
    KIV_BASE("ResourcesShop"),
    KIV_BASE("CorporationCrystalsShop"),
    KIV_BASE("EditorHelper"),
    KIV_BASE("ratings_clear"),
    KIV_BASE("ratings_tutorShown"),
    KIV_BASE("recruiting_tutorial1stComplete"),
    KIV_BASE("recruiting_tutorial2ndComplete"),
    // The battle's logics, entity and the protocol's script action.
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
    {"protocol_Action", GrowthFixture::Battle, nullptr, &resetActions, &pendingActions, kLongEntries},
    {"GSAsync_addArgInt", GrowthFixture::Battle, nullptr, &clearRequestArgs, nullptr, kLongEntries},
    {"GSAsync_addArgString", GrowthFixture::Battle, nullptr, &clearRequestArgs, nullptr, kLongEntries},
    {"GSAsync_clearArgs", GrowthFixture::Battle, nullptr, &clearRequestArgs, nullptr},
    // The effect pool: what the calls made is destroyed again.
    KIV_EFFECT("createAdvancedRocketTrajectoryAffector"),
    KIV_EFFECT("createAlphaAffector"),
    KIV_EFFECT("createAlphaAffectorSineStyle"),
    KIV_EFFECT("createBlinkAffector"),
    KIV_EFFECT("createBrightnessAffector"),
    KIV_EFFECT("createEmitterAffector"),
    KIV_EFFECT("createFloatAffector"),
    KIV_EFFECT("createFloatVecAffector"),
    KIV_EFFECT("createFollowLayerAffector"),
    KIV_EFFECT("createFollowPositionAffector"),
    KIV_EFFECT("createFollowPositionAndLayerAffector"),
    KIV_EFFECT("createFollowShadeAffector"),
    KIV_EFFECT("createFollowSpriteAffector"),
    KIV_EFFECT("createFollowSpriteAffectorWithRotate"),
    KIV_EFFECT("createFollowSpriteLayerAffector"),
    KIV_EFFECT("createFollowedRectEmitterAffector"),
    KIV_EFFECT("createFollowedSpriteEmitterAffector"),
    KIV_EFFECT("createGrenadeTrajectoryAffector"),
    KIV_EFFECT("createLoopAnotherAffector"),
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
    KIV_EFFECT("createRectEmitterAffector"),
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
    {"createPath", GrowthFixture::Battle,
     "function(self, made) for i = 1, #made do made[i]:destroy() end end", nullptr, nullptr},
};
#undef KIV_BASE_ACTIONS
#undef KIV_BATTLE
#undef KIV_BASE
#undef KIV_EFFECT
#undef KIV_SPRITES

// Call-order rows that are not driven, each with its reason.
const char* const kEndsItsObject = "ends the one object the fixture keeps of its class: the calls after the "
                                   "first would all be refused";
const char* const kNeedsDeveloperBase =
    "makes a record of the star base in the developer's or the tutorial's "
    "mode, which the fixture's base is not in";
const char* const kNoHero =
    "the fixture's base holds no hero, and a hero comes only with the server's answers";
const std::map<std::string, const char*> kCallOrderNotDriven = {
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
    {"StarBase.createDecoration", kNeedsDeveloperBase},
    {"StarBase.createGarbage", kNeedsDeveloperBase},
    {"StarBase.dev_buildingCreate", kNeedsDeveloperBase},
    {"StarBase.dev_decorationCreate", kNeedsDeveloperBase},
    {"StarBase.dev_garbageCreate", kNeedsDeveloperBase},
    {"StarBase.tutor_createDecoration", kNeedsDeveloperBase},
    {"StarBase.dev_dropEpicState", "a developer's action: the fixture's base is in the player's own mode"},
    {"StarBase.dev_setAntimatter", "a developer's action: the fixture's base is in the player's own mode"},
    {"StarBase.dev_setCrystals", "a developer's action: the fixture's base is in the player's own mode"},
    {"Hero.finishLevelUp", kNoHero},
    {"Hero.finishRepair", kNoHero},
    {"Hero.levelUpInstantly", kNoHero},
    {"Hero.newLevelShowed", kNoHero},
    {"Hero.setToAttack", kNoHero},
    {"UnitUpdateLogic.addSpriteToUpdateList", "a fixed array of UnitUpdateLogic::kMaxSprites (24) sprites"},
    {"DronUpdateLogic.addSpriteToUpdateList", "a fixed array of UnitUpdateLogic::kMaxSprites (24) sprites"},
    {"BuildingUpdateLogic.addSpriteToUpdateList",
     "a fixed array of BuildingUpdateLogic::kMaxListedSprites (24) sprites"},
    {"HeroUpdateLogic.addHeroEntity", "each call makes a 3-D entity of the hero's model, which the fixture's "
                                      "renderer holds until its end"},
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
    {"closePopupFromLUA", "closes a popup of the page manager; the battle fixture runs no pages"},
};

class ScriptApiGrowthCallOrderTest : public ScriptApiGrowthTest {
protected:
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
            mHeld = 0;
            const std::vector<int> small =
                test::orderedValues(test::ValueOrder::Ascending, drive.entries / 4, 7);
            const std::vector<int> big = test::orderedValues(test::ValueOrder::Ascending, drive.entries, 7);
            const auto result = test::costRatioBelow(
                kGrowthBound,
                {[&] { build(growth, rows, small, LUA_NOREF, LUA_NOREF, reset); }, double(small.size())},
                {[&] { build(growth, rows, big, LUA_NOREF, LUA_NOREF, reset); }, double(big.size())});
            mDriven += int(rows.size());
            // The calls reached the structure: some of them (rows called in turn may be refused
            // once their object's state has moved on) left entries in it.
            if (drive.held && mHeld == 0)
                mFaults << drive.member << ": the structure held no entry after " << big.size() << " calls\n";
            if (!result)
                mSlow << drive.member << " (" << rows.size() << " call-order rows from " << rows.front().first
                      << ") in call order: " << result.message() << "\n";
            luaL_unref(L, LUA_REGISTRYINDEX, reset);
        }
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

TEST_F(ScriptApiGrowthCallOrderTest, WithAStarBaseEveryCallCostsAboutTheSame) {
    if (KIV_GROWTH_SANITIZED) GTEST_SKIP() << "the optimised build's suite judges the costs";
    ASSERT_NE(seedStarBase(), nullptr);
    seedBuilding<gameAPI::Building>("Building", gameAPI::Building::btWall);
    // The records the helpers hand out, as a script gets them.
    lua_State* L = luaKiv::getLuaState();
    const int top = lua_gettop(L);
    ASSERT_EQ(
        luaL_loadstring(L, "return StarBaseHelper:getPlayerLeague(), MissionsHelper:getMissionsHelper(), "
                           "EventMissionsHelper:getEventMissionsHelper(), "
                           "PeriodicalEventHelper:getPeriodicalEvent(), "
                           "DailyRewardsHelper:getDailyRewardsHelper(), StarBaseHelper:getAuthorization()"),
        0);
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
    harvest(L, top + 1, lua_gettop(L));
    lua_settop(L, top);
    for (const char* className :
         {"PlayerLeague", "Missions", "EventMissions", "PeriodicalEvent", "DailyRewards", "Authorization"})
        EXPECT_TRUE(reached(className)) << className;
    driveCallOrder(GrowthFixture::StarBase);
    gameAPI::profile::setStarBase(nullptr);
    EXPECT_GT(mDriven, 0);
    EXPECT_EQ(report(), "");
    EXPECT_EQ(mSlow.str(), "");
}

TEST_F(ScriptApiGrowthCallOrderTest, InABattleEveryCallCostsAboutTheSame) {
    if (KIV_GROWTH_SANITIZED) GTEST_SKIP() << "the optimised build's suite judges the costs";
    seedEntity();
    seedBattle();
    seedSprites();
    driveCallOrder(GrowthFixture::Battle);
    EXPECT_GT(mDriven, 0);
    EXPECT_EQ(report(), "");
    EXPECT_EQ(mSlow.str(), "");
    map::shutdown();
    pathfinder::shutdown();
}

} // namespace script_api_sweep_test
