// Calls every registered method and global function with arguments a script may pass by mistake:
// none, nils, wrong types, negative, out-of-range, NaN and odd texts; on no object, on the class
// table, on an object of another class and on a live object. No call may crash, raise a fatal
// assertion or raise a Lua error other than the self check.
#include "native/ui/elems/uielement.h"
#include "native/core/vary.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/lua/script_chat.h"
#include "native/lua/script_response.h"
#include "sources/gameapi/logic/playerrewards/player_reward_item_lua.h"
#include "sources/tools/lua_support/editor_helpers.h"
#include "sources/tools/lua_support/progress_helpers.h"
#include "sources/gameapi/logic/advisors/advisor_lua.h"
#include "sources/gameapi/logic/artifact/artifact_lua.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/corporatewars/corporate_wars_lua.h"
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "sources/gameapi/logic/modules/inventory_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/specialoffers/special_offers_lua.h"
#include "sources/gameapi/logic/wargames/war_games_lua.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "sources/gameapi/services/coupons.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "tests/sources/script/script_api_manifest.h"
#include "native/core/memory.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/lua/script_entity.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/support/star_base_support.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace script_api_sweep_test {

namespace pd = game_logic::profile_data;

// Registrations the sweep leaves alone, each with its reason.
const std::map<std::string, const char*> kSkipped = {
    {"doCrash", "stops the process on purpose"},
    {"setFullScreen", "switches the program's window"},
    {"GameCenter_showAchievemntsUI", "opens the platform's window"},
    {"news_openNewsForum", "opens a web page"},
    {"news_openPrivateMessageForumAndPop", "opens a web page"},
    {"news_openPrivateMessageSupportAndPop", "opens a web page"},
};

// Functions swept only without a star base: a star-base request ends the current base, which the
// sweep's fixture owns.
const std::set<std::string> kEndTheStarBase = {
    "requestOwnStarBase",          "requestEventStarBase",
    "requestGuestStarBase",        "requestMission",
    "requestStarBaseForAttack",    "requestStarBaseForPVPAttack",
    "requestStarBaseForPVPReplay", "requestStarBaseForReplay",
    "requestStarBaseForRevenge",   "requestStarBaseForTutorialAttack",
    "requestStarBaseForWarAttack", "dev_requestMission",
    "dev_requestStarBase",         "dev_requestStarBaseForAttack",
};

// Methods swept only outside a battle: they end the battle the battle sweep keeps running.
const std::set<std::string> kEndTheBattle = {"StarBaseHelper.finishBattle"};

// Classes whose objects the sweep calls no methods on, each with its reason.
const std::map<std::string, const char*> kNotKept = {
    {"OfferForAdvisor", "the program's own offer outlives the test: its changes would reach later tests"},
};

// The classes whose objects the battle sweep holds, with the engine's that need its renderer; the
// star-base sweep holds every other class with instance methods.
const std::set<std::string> kBattleClasses = {
    "GameLuaObject",
    "GamePosition",
    "Path",
    "BuildingUpdateLogic",
    "GatlingUpdateLogic",
    "RocketLauncherUpdateLogic",
    "PlasmaUpdateLogic",
    "AntiAirUpdateLogic",
    "MultiRocketUpdateLogic",
    "TeslaUpdateLogic",
    "HeropadUpdateLogic",
    "AirStrikeUpdateLogic",
    "DurtyBombUpdateLogic",
    "EarthquakeUpdateLogic",
    "EmpStrikeUpdateLogic",
    "HackingUpdateLogic",
    "EnergyShieldUpdateLogic",
    "FuryUpdateLogic",
    "KineticArmorUpdateLogic",
    "NanoHealUpdateLogic",
    "TeleportUpdateLogic",
    "UnitUpdateLogic",
    "DronUpdateLogic",
    "HeroUpdateLogic",
    "Entity",
    "Sprite",
    "AnimSprite",
    "GameSprite",
    "Material",
};

// Classes with instance methods that no sweep can hold an object of, each with its reason.
const std::map<std::string, const char*> kNoObject = {
    {"BaseUnitResearch", "an abstract base: every object is of a research building's own class"},
    {"TechUpdateLogic", "an abstract base: every object is of a tech's own class"},
    {"OfferForAdvisor", "the program's own offer outlives the test: its changes would reach later tests"},
    {"ProbeLogic", "a class of another test in this program"},
    {"BasePage",
     "a page is loaded only by the page manager over the UI root, which these sweeps do not start"},
    {"GameSound", "needs the sound device and a sounds document, which this test program does not start"},
};

// Classes bound outside the game's manifest whose functions are all class-level.
const std::set<std::string> kClassLevelOnly = {"Texture", "RenderHelper", "UIListener"};

// Constructors whose results belong to the calling script, with the call that frees one.
const std::map<std::string, const char*> kOwnedResults = {
    {"createPath", "local p = ... p:destroy()"},
    {"UIElement_create", "UIElement:remove(...)"},
    {"UIElement.create", "UIElement:remove(...)"},
};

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
             lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(&kSkipped)));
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

class ScriptApiSweepTest : public test::ModulesFixture {
protected:
    void SetUp() override {
        ModulesFixture::SetUp();
        // The services whose requests the sweep starts run as in the program, and are stopped
        // again, so that no request outlives the test.
        gameAPI::coupons::init();
        mManifest = test::loadScriptApiManifest();
        ASSERT_TRUE(mManifest.errors.empty()) << mManifest.errors.front();
        for (const auto& [className, rows] : mManifest.classes)
            for (const test::ManifestRow& row : rows)
                if (row.classLevel) mClassLevel.insert(className + "." + row.name);
        lua_State* L = luaKiv::getLuaState();
        lua_newtable(L);
        mObjects = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_newtable(L);
        mOwned = luaL_ref(L, LUA_REGISTRYINDEX);
        mLive = test::readLiveScriptApi(L);
        ASSERT_TRUE(run("sweepAction = createProtocolAction('sweep')"));
        lua_getglobal(L, "sweepAction");
        harvest(L, lua_gettop(L), lua_gettop(L));
        sForeignObject = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void TearDown() override {
        freeOwned();
        sForeignObject = LUA_NOREF;
        GameSpriteTemplate::removeAll(); // the templates the calls registered
        freeSprites();
        mLent.clear();
        if (mModel) { // the renderer goes after the elements and sprites the calls made
            Entity::remove(mEntity);
            mModel->release();
            Render::shutdown();
            dx9::recorder::reset();
        }
        // The buildings' damage rule the tutorial's row switched is global: later tests start without it.
        gameAPI::Building::setIgnoreDamageRestrictions(false);
        gameAPI::coupons::shutdown();
        ModulesFixture::TearDown();
    }

    // Keeps what an owning constructor returned, to free it as its script would.
    void keepOwned(lua_State* L, const std::string& call, int first, int last) {
        const auto owned = kOwnedResults.find(call);
        if (owned == kOwnedResults.end()) return;
        lua_rawgeti(L, LUA_REGISTRYINDEX, mOwned);
        for (int i = first; i <= last; ++i) {
            if (lua_type(L, i) != LUA_TUSERDATA) continue;
            lua_createtable(L, 2, 0);
            lua_pushvalue(L, i);
            lua_rawseti(L, -2, 1);
            lua_pushstring(L, owned->second);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, int(lua_objlen(L, -2)) + 1);
        }
        lua_pop(L, 1);
    }

    void freeOwned() {
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, mOwned);
        const int owned = lua_gettop(L);
        for (int i = 1, count = int(lua_objlen(L, owned)); i <= count; ++i) {
            lua_rawgeti(L, owned, i);
            lua_rawgeti(L, -1, 2);
            const char* code = lua_tostring(L, -1);
            const bool loaded = luaL_loadbuffer(L, code, strlen(code), "free") == 0;
            EXPECT_TRUE(loaded) << code;
            if (loaded) {
                lua_rawgeti(L, owned + 1, 1);
                EXPECT_EQ(lua_pcall(L, 1, 0, 0), 0) << code << ": " << lua_tostring(L, -1);
            }
            lua_settop(L, owned);
        }
        lua_settop(L, owned - 1);
        UIElement::flushRemoved();
    }

    // Keeps one userdata per class from what the calls return, to call that class's methods on.
    void harvest(lua_State* L, int first, int last) {
        for (int i = first; i <= last; ++i) {
            if (lua_type(L, i) != LUA_TUSERDATA || !lua_getmetatable(L, i)) continue;
            lua_pop(L, 1);
            for (const auto& [className, methods] : mLive.classes) {
                (void)methods;
                if (kNotKept.count(className)) continue;
                luaL_getmetatable(L, ("luaL_" + className).c_str());
                lua_getmetatable(L, i);
                const bool same = lua_rawequal(L, -1, -2);
                lua_pop(L, 2);
                if (!same) continue;
                lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
                lua_getfield(L, -1, className.c_str());
                if (lua_isnil(L, -1)) {
                    lua_pushvalue(L, i);
                    lua_setfield(L, -3, className.c_str());
                }
                lua_pop(L, 2);
                break;
            }
        }
    }

    // A copy of a value that scripts get as copies.
    template <class T> void seedCopy(const char* className, const T& value) {
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
        luaKiv::toLua(L, value);
        lua_setfield(L, -2, className);
        lua_pop(L, 1);
    }

    // Sprites of every script class on one material, as a script makes them.
    void seedSprites() {
        // The game sprites' queue, as the engine's start makes it.
        if (!vary::hasQueue(GameSprite::getDefaultQueue())) {
            ASSERT_TRUE(vary::createQueue(GameSprite::getDefaultQueue(), {64, 0.0f, 1.0f, "SWEEP_SPRITES"}));
        }
        ASSERT_TRUE(run("Material_createWithColor('sweep_white', 0xffffffff)"));
        Material* frame = Material::get("sweep_white");
        ASSERT_NE(frame, nullptr);
        mFrames = AnimSprite::addFramesStorage(&frame, 1);
        ASSERT_GE(mFrames, 0);
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_loadstring(L, R"(
            local material = Material:get('sweep_white')
            sweepSprites = {material, Sprite:create(material, 0),
                            GameSprite_createFromSprite(Sprite:create(material, 0)), AnimSprite:create(..., 0)}
            return unpack(sweepSprites)
        )"),
                  0);
        lua_pushinteger(L, mFrames);
        ASSERT_EQ(lua_pcall(L, 1, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
        harvest(L, top + 1, lua_gettop(L));
        lua_settop(L, top);
    }
    // What the sweep left of them; a removed one is refused with a warning.
    void freeSprites() {
        if (mFrames < 0) return;
        EXPECT_TRUE(run("local m, s, g, a = unpack(sweepSprites) Sprite:remove(s) GameSprite_remove(g) "
                        "AnimSprite:remove(a) sweepSprites = nil"));
        AnimSprite::removeFramesStorage(mFrames);
        mFrames = -1;
    }

    // A record the program lends to scripts only during a callback, lent for the whole test.
    template <class T> void seedLent(const char* className, T* object) {
        mLent.emplace_back(std::make_unique<luaKiv::ScopedScriptObject>(object));
        seed(className, object);
    }

    template <class T> void seed(const char* className, T* object) {
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
        luaKiv::toLua(L, object);
        lua_setfield(L, -2, className);
        lua_pop(L, 1);
    }

    // One building of the class's kind, at level 1, kept as a value of that class.
    template <class T> void seedBuilding(const char* className, int type) {
        gameAPI::Building* building = gameAPI::Building::createByType(type, 0, mBase.get());
        ASSERT_NE(building, nullptr) << className;
        building->setLevel(1);
        seed(className, static_cast<T*>(building));
    }
    void seedBuildings() {
#define KIV_SWEEP_BUILDING(Name) seedBuilding<gameAPI::Name>(#Name, gameAPI::Building::bt##Name)
        KIV_SWEEP_BUILDING(Academy);
        KIV_SWEEP_BUILDING(AmplifyingTower);
        KIV_SWEEP_BUILDING(AntiAircraftTower);
        KIV_SWEEP_BUILDING(AntimatterStorage);
        KIV_SWEEP_BUILDING(AtomicCavalry);
        KIV_SWEEP_BUILDING(CommandCenter);
        KIV_SWEEP_BUILDING(CorporateHQ);
        KIV_SWEEP_BUILDING(DronPod);
        KIV_SWEEP_BUILDING(EnergyGenerator);
        KIV_SWEEP_BUILDING(EnergyStorage);
        KIV_SWEEP_BUILDING(GattlingTower);
        KIV_SWEEP_BUILDING(Headquarters);
        KIV_SWEEP_BUILDING(HeavyVehicleFactory);
        KIV_SWEEP_BUILDING(HelicopterPlatform);
        KIV_SWEEP_BUILDING(HeroPad);
        KIV_SWEEP_BUILDING(MachineShop);
        KIV_SWEEP_BUILDING(MultiRocket);
        KIV_SWEEP_BUILDING(PlasmaTower);
        KIV_SWEEP_BUILDING(RocketLauncher);
        KIV_SWEEP_BUILDING(ShellSquadron);
        KIV_SWEEP_BUILDING(SpaceAcademy);
        KIV_SWEEP_BUILDING(SpaceAmplifyingTower);
        KIV_SWEEP_BUILDING(SpaceAntiAircraftTower);
        KIV_SWEEP_BUILDING(SpaceCommandCenter);
        KIV_SWEEP_BUILDING(SpaceDronPod);
        KIV_SWEEP_BUILDING(SpaceGattlingTower);
        KIV_SWEEP_BUILDING(SpaceHeadquarters);
        KIV_SWEEP_BUILDING(SpaceHeavyVehicleFactory);
        KIV_SWEEP_BUILDING(SpaceHeroPad);
        KIV_SWEEP_BUILDING(SpaceMachineShop);
        KIV_SWEEP_BUILDING(SpaceMultiRocket);
        KIV_SWEEP_BUILDING(SpacePlasmaTower);
        KIV_SWEEP_BUILDING(SpacePlatform);
        KIV_SWEEP_BUILDING(SpaceRocketLauncher);
        KIV_SWEEP_BUILDING(SpaceTechCenter);
        KIV_SWEEP_BUILDING(SpaceTeslaTower);
        KIV_SWEEP_BUILDING(SpaceWall);
        KIV_SWEEP_BUILDING(StarPort);
        KIV_SWEEP_BUILDING(TechCenter);
        KIV_SWEEP_BUILDING(TechForceZeta);
        KIV_SWEEP_BUILDING(TeslaTower);
        KIV_SWEEP_BUILDING(TitanMine);
        KIV_SWEEP_BUILDING(TitanStorage);
        KIV_SWEEP_BUILDING(Wall);
#undef KIV_SWEEP_BUILDING
        seedBuilding<gameAPI::SpaceAntimatterEnergyGenerator>("SpaceAntimatterEnergyGenerator",
                                                              gameAPI::Building::btGenerator_TE_am);
        seedBuilding<gameAPI::SpaceAntimatterTitanGenerator>("SpaceAntimatterTitanGenerator",
                                                             gameAPI::Building::btGenerator_TT_am);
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
        return kSkipped.count(function) || (mWithBase && kEndTheStarBase.count(function));
    }

    bool skippedMethod(const std::string& row) const {
        return kSkipped.count(row) || (mKeepBattle && kEndTheBattle.count(row));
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

    // A battle scene on the map: map objects with a logic of every kind, a path and a walker on it,
    // all kept as live objects of their classes.
    void seedBattle() {
        map::init();
        pathfinder::init(84, 84, false);
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_loadstring(L, R"(
            Vec2 = Vec2 or function(x, y) return {x = x, y = y} end
            function LuaCreateGameObject(typeName, native) return {typeName = typeName, native = native} end
            local n = 0
            local function at(name)
                n = n + 1
                local o = createGameObject(name)
                o:getGamePosition():setSize(2)
                o:getGamePosition():setPosFromCenter(Vec2(4 + 4 * (n % 16), 4 + 4 * math.floor(n / 16)))
                return o
            end
            local path = createPath(Vec2(40, 40), 1, 1, pathFinder.kDefaulWalker, nil)
            local kept = {at("object"), at("object"):getGamePosition(), path}
            for _, factory in ipairs({"createBuildingUpdateLogic", "createGatlingUpdateLogic",
                    "createRocketLauncherUpdateLogic", "createPlasmaUpdateLogic", "createAntiAirUpdateLogic",
                    "createMultiRocketUpdateLogic", "createTeslaUpdateLogic", "createHeropadUpdateLogic",
                    "createAirStrikeUpdateLogic", "createDurtyBombUpdateLogic", "createEarthquakeUpdateLogic",
                    "createEmpStrikeUpdateLogic", "createHackingUpdateLogic", "createEnergyShieldUpdateLogic",
                    "createFuryUpdateLogic", "createKineticArmorUpdateLogic", "createNanoHealUpdateLogic",
                    "createTeleportUpdateLogic", "createTimedEventsUpdater"}) do
                local o = at(factory)
                kept[#kept + 1] = o[factory](o)
            end
            kept[#kept + 1] = at("unit"):createUnitUpdateLogic(path, true)
            kept[#kept + 1] = at("drone"):createDronUpdateLogic(path)
            kept[#kept + 1] = at("hero"):createHeroUpdateLogic(path)
            return unpack(kept)
        )"),
                  0);
        ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
        harvest(L, top + 1, lua_gettop(L));
        lua_settop(L, top);
    }

    // Whether the sweep kept an object of the class to call its methods on.
    bool reached(const char* className) {
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, mObjects);
        lua_getfield(L, -1, className);
        const bool found = !lua_isnil(L, -1);
        lua_pop(L, 2);
        return found;
    }

    // Whether a script can call a method of the class on one of its objects.
    bool hasInstanceMethods(const std::string& className) {
        const auto rows = mManifest.classes.find(className);
        if (rows != mManifest.classes.end())
            return std::any_of(rows->second.begin(), rows->second.end(),
                               [](const test::ManifestRow& row) { return !row.classLevel; });
        const auto live = mLive.classes.find(className);
        return !kClassLevelOnly.count(className) && live != mLive.classes.end() &&
               std::any_of(live->second.begin(), live->second.end(),
                           [](const std::string& method) { return method != "__index"; });
    }

    // The classes with instance methods, of the battle's or of the others, that the sweep holds no
    // object of.
    std::string unreached(bool battle) {
        std::string text;
        for (const auto& [className, methods] : mLive.classes) {
            (void)methods;
            if (kBattleClasses.count(className) == battle && !kNoObject.count(className) &&
                hasInstanceMethods(className) && !reached(className.c_str()))
                text += (text.empty() ? "" : " ") + className;
        }
        return text;
    }

    std::string report() {
        std::string text = mFaults.str();
        if (text.size() > 20000) text = text.substr(0, 20000) + "\n...";
        return text;
    }

    test::LogCapture mLog;
    test::ScriptApiManifest mManifest;
    std::set<std::string> mClassLevel;
    test::LiveScriptApi mLive;
    int mObjects = LUA_NOREF;
    int mOwned = LUA_NOREF;
    int mCalls = 0;
    bool mWithBase = false;
    bool mKeepBattle = false;
    // Records a script only ever gets handed during a call: kept here for the sweep's calls.
    gameAPI::Quest mQuest;
    gameAPI::PlayerRewardItem mRewardItem;
    gameAPI::WarGames::AttackInfo mWarGamesAttack;
    gameAPI::StarBaseEditor::BuildInfo mBuildInfo{};
    GSProtocol::Response mResponse{nullptr, nullptr, "sweep", 0, nullptr};
    chat::AbstractMessageResponse mChatMessage;
    std::vector<std::unique_ptr<luaKiv::ScopedScriptObject>> mLent;
    int mFrames = -1;        // the frame storage of the sweep's animated sprite
    Model* mModel = nullptr; // the battle's 3-D entity and its model, with the renderer
    Entity* mEntity = nullptr;
    std::ostringstream mFaults;
};

TEST_F(ScriptApiSweepTest, NoStarBase) {
    sweep();
    EXPECT_GT(mCalls, 1000);
    EXPECT_EQ(report(), "");
}

TEST_F(ScriptApiSweepTest, WithStarBase) {
    mWithBase = true;
    // Two modules and a locked box, so that the inventory hands out objects of their classes.
    gameAPI::Inventory* inventory = ownInventory(test::playerModules(
        4,
        {test::moduleRecord(1, gameAPI::Module::tUnitMarine, gameAPI::Module::tRare, 2, true),
         test::moduleRecord(2, gameAPI::Module::tTowerGatling, gameAPI::Module::tSimple, 1, false)},
        {test::boxRecord(3, gameAPI::Module::tLegendary)}));
    ASSERT_NE(inventory, nullptr);
    gameAPI::StarBase* base = mBase.get();
    gameAPI::profile::setStarBase(base);
    seed("PlayerInfo", base->getPlayerInfo());
    seed("PlayerRank", base->getPlayerInfo()->getPlayerRank());
    seed("AttackInfo", base->getAttackInfo());
    seed("Inventory", inventory);
    seed("SpecialOffers", base->getSpecialOffers(0));
    seed("WarGames", base->getWarGames());
    seed("CorporateWars", base->getCorporateWars());
    seed("PremiumAdvisor", base->getPremiumAdvisor());
    // An artifact, garbage and a decoration, whose rows may destroy them.
    ASSERT_TRUE(base->getArtifactList()->addArtifact(gameAPI::Artifact::tHeroesBerserk, 1));
    seed("ArtifactList", base->getArtifactList());
    seed("Artifact", base->getArtifactList()->getArtifactByIndex(0));
    seed("Garbage", gameAPI::Garbage::createNew(gameAPI::garbage::gtShip1, base, {5, 5}));
    seed("Decoration", gameAPI::Decoration::tutor_create(gameAPI::decorations::dtFlagRus, base, {7, 7}));
    seedBuildings();
    seed("Quest", &mQuest);
    seed("PlayerRewardItem", &mRewardItem);
    seedLent("WarGames_AttackInfo", &mWarGamesAttack);
    seedCopy("StarBaseEditor_BuildInfo", mBuildInfo);
    seedLent("Response", &mResponse);
    seedLent("chat_AbstractMessageResponse", &mChatMessage);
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
    // A 3-D entity of a one-joint model with one clip, as a hero's model gives the scripts.
    ASSERT_TRUE(Render::init(raDirectX9));
    Joint joint;
    mModel = Model::create("hero", nullptr, &joint, 1);
    auto* frames = static_cast<JointPose*>(kiv_malloc(sizeof(JointPose)));
    frames[0] = JointPose{};
    Anim* anim = Anim::create("idle", 1, 1, frames, 24);
    mModel->addAnim(anim);
    anim->release();
    mEntity = Entity::create(mModel, "hero", kNoRenderList);
    seed("Entity", mEntity);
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
