// A script host with objects of every script class a test can hold: a star base with its records
// and a building of every kind, a battle on the map with a logic of every kind, an entity and
// sprites over the recording renderer, a popup page on the page manager and a game sound on the
// sound device. The API sweep and the script fuzzer call into them.
#pragma once

#include "native/ui/elems/uielement.h"
#include "native/ui/page_manager/page_manager.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "sources/pages/popup_page.h"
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
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/specialoffers/special_offers_lua.h"
#include "sources/gameapi/logic/wargames/war_games_lua.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "sources/gameapi/services/coupons.h"
#include "sources/tools/popup_queue.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "native/core/memory.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/lua/script_entity.h"
#include "tests/native/game/gamesound/gamesound_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/support/star_base_support.h"
#include "tests/sources/script/script_api_manifest.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test {

// The script classes of the buildings, each with the kind of its objects: X(class, kind).
#define KIV_SCRIPT_BUILDING_CLASSES(X)                                                                       \
    X(Academy, btAcademy)                                                                                    \
    X(AmplifyingTower, btAmplifyingTower)                                                                    \
    X(AntiAircraftTower, btAntiAircraftTower)                                                                \
    X(AntimatterStorage, btAntimatterStorage)                                                                \
    X(AtomicCavalry, btAtomicCavalry)                                                                        \
    X(CommandCenter, btCommandCenter)                                                                        \
    X(CorporateHQ, btCorporateHQ)                                                                            \
    X(DronPod, btDronPod)                                                                                    \
    X(EnergyGenerator, btEnergyGenerator)                                                                    \
    X(EnergyStorage, btEnergyStorage)                                                                        \
    X(GattlingTower, btGattlingTower)                                                                        \
    X(Headquarters, btHeadquarters)                                                                          \
    X(HeavyVehicleFactory, btHeavyVehicleFactory)                                                            \
    X(HelicopterPlatform, btHelicopterPlatform)                                                              \
    X(HeroPad, btHeroPad)                                                                                    \
    X(MachineShop, btMachineShop)                                                                            \
    X(MultiRocket, btMultiRocket)                                                                            \
    X(PlasmaTower, btPlasmaTower)                                                                            \
    X(RocketLauncher, btRocketLauncher)                                                                      \
    X(ShellSquadron, btShellSquadron)                                                                        \
    X(SpaceAcademy, btSpaceAcademy)                                                                          \
    X(SpaceAmplifyingTower, btSpaceAmplifyingTower)                                                          \
    X(SpaceAntiAircraftTower, btSpaceAntiAircraftTower)                                                      \
    X(SpaceCommandCenter, btSpaceCommandCenter)                                                              \
    X(SpaceDronPod, btSpaceDronPod)                                                                          \
    X(SpaceGattlingTower, btSpaceGattlingTower)                                                              \
    X(SpaceHeadquarters, btSpaceHeadquarters)                                                                \
    X(SpaceHeavyVehicleFactory, btSpaceHeavyVehicleFactory)                                                  \
    X(SpaceHeroPad, btSpaceHeroPad)                                                                          \
    X(SpaceMachineShop, btSpaceMachineShop)                                                                  \
    X(SpaceMultiRocket, btSpaceMultiRocket)                                                                  \
    X(SpacePlasmaTower, btSpacePlasmaTower)                                                                  \
    X(SpacePlatform, btSpacePlatform)                                                                        \
    X(SpaceRocketLauncher, btSpaceRocketLauncher)                                                            \
    X(SpaceTechCenter, btSpaceTechCenter)                                                                    \
    X(SpaceTeslaTower, btSpaceTeslaTower)                                                                    \
    X(SpaceWall, btSpaceWall)                                                                                \
    X(StarPort, btStarPort)                                                                                  \
    X(TechCenter, btTechCenter)                                                                              \
    X(TechForceZeta, btTechForceZeta)                                                                        \
    X(TeslaTower, btTeslaTower)                                                                              \
    X(TitanMine, btTitanMine)                                                                                \
    X(TitanStorage, btTitanStorage)                                                                          \
    X(Wall, btWall)                                                                                          \
    X(SpaceAntimatterEnergyGenerator, btGenerator_TE_am)                                                     \
    X(SpaceAntimatterTitanGenerator, btGenerator_TT_am)

// The kinds of KIV_SCRIPT_BUILDING_CLASSES, each with its class's name.
struct ScriptBuildingClass {
    const char* name;
    int type;
};
#define KIV_SCRIPT_BUILDING_CLASS_ROW(Name, kind) {#Name, gameAPI::Building::kind},
inline constexpr ScriptBuildingClass kScriptBuildingClasses[] = {
    KIV_SCRIPT_BUILDING_CLASSES(KIV_SCRIPT_BUILDING_CLASS_ROW)};
#undef KIV_SCRIPT_BUILDING_CLASS_ROW

// Registrations no test calls, each with its reason.
inline const std::map<std::string, const char*> kSkipped = {
    {"doCrash", "stops the process on purpose"},
    {"setFullScreen", "switches the program's window"},
    {"GameCenter_showAchievemntsUI", "opens the platform's window"},
    {"news_openNewsForum", "opens a web page"},
    {"news_openPrivateMessageForumAndPop", "opens a web page"},
    {"news_openPrivateMessageSupportAndPop", "opens a web page"},
};

// Functions that end the current star base: the sweep calls them only without one, since its base
// is the fixture's; the fuzzer calls them as requests.
inline const std::set<std::string> kEndTheStarBase = {
    "requestOwnStarBase",          "requestEventStarBase",
    "requestGuestStarBase",        "requestMission",
    "requestStarBaseForAttack",    "requestStarBaseForPVPAttack",
    "requestStarBaseForPVPReplay", "requestStarBaseForReplay",
    "requestStarBaseForRevenge",   "requestStarBaseForTutorialAttack",
    "requestStarBaseForWarAttack", "dev_requestMission",
    "dev_requestStarBase",         "dev_requestStarBaseForAttack",
};

// Functions that switch to a full-screen page: a started page manager carries the switch out, and
// the page the switch ends takes the scripts' state with it. No test calls them while the pages run.
inline const std::set<std::string> kSwitchThePage = {"gotoPageFromLUA", "gotoPageFromLUAWithParam",
                                                     "gotoPageFromLUAWithParamWithPhantomArmy"};

// Classes whose objects the calls hand out are never kept, each with its reason; the fixture holds
// one of its own instead.
inline const std::map<std::string, const char*> kNotKept = {
    {"OfferForAdvisor", "the program's own offer outlives the test: its changes would reach later tests"},
};

// The classes whose objects the battle holds, with the engine's that need its renderer; the star
// base holds every other class with instance methods.
inline const std::set<std::string> kBattleClasses = {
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

// Classes with instance methods that no test here can hold an object of, each with its reason.
inline const std::map<std::string, const char*> kNoObject = {
    {"BaseUnitResearch", "an abstract base: every object is of a research building's own class"},
    {"TechUpdateLogic", "an abstract base: every object is of a tech's own class"},
    {"ProbeLogic", "a class of another test in this program"},
};

// Classes bound outside the game's manifest whose functions are all class-level.
inline const std::set<std::string> kClassLevelOnly = {"Texture", "RenderHelper", "UIListener"};

// The code that frees one object an owned row hands the calling script (`...`, after the call its
// manifest effect names), null for a row that hands out nothing to free.
inline const char* ownedFreeCode(const std::string& where) {
    static const std::map<std::string, std::string> kCodes = [] {
        std::map<std::string, std::string> codes;
        const ScriptApiManifest manifest = loadScriptApiManifest();
        const auto code = [&](const std::string& call) {
            const size_t dot = call.find('.');
            if (dot == std::string::npos) return call + "((...))";
            const std::string owner = call.substr(0, dot), method = call.substr(dot + 1);
            const auto rows = manifest.classes.find(owner);
            const bool classLevel =
                rows != manifest.classes.end() &&
                std::any_of(rows->second.begin(), rows->second.end(),
                            [&](const ManifestRow& row) { return row.name == method && row.classLevel; });
            return classLevel ? owner + ":" + method + "((...))" : "local o = ... o:" + method + "()";
        };
        for (const ManifestRow& row : manifest.functions)
            if (!row.effect.freeCall.empty()) codes[row.name] = code(row.effect.freeCall);
        for (const auto& [className, rows] : manifest.classes)
            for (const ManifestRow& row : rows)
                if (!row.effect.freeCall.empty())
                    codes[className + "." + row.name] = code(row.effect.freeCall);
        return codes;
    }();
    const auto found = kCodes.find(where);
    return found == kCodes.end() ? nullptr : found->second.c_str();
}

// Results of any call that belong to the calling script by their class, with the call that frees
// one: a sprite effect no one took is the script's to destroy (and its state holds a capped number).
inline const std::map<std::string, const char*> kOwnedClasses = {
    {"luaL_GameSpriteAffector", "destroyAffector(...)"},
};

// The freeing call of the result at the index: its constructor's, else its class's; null for none.
inline const char* ownedResultFree(lua_State* L, const std::string& call, int index) {
    if (const char* free = ownedFreeCode(call)) return free;
    for (const auto& [metatable, free] : kOwnedClasses) {
        if (!lua_getmetatable(L, index)) return nullptr;
        luaL_getmetatable(L, metatable.c_str());
        const bool same = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
        if (same) return free;
    }
    return nullptr;
}

// Keeps in the registry table `owned` what an owning constructor returned, to free it as its script
// would.
inline void keepOwnedIn(lua_State* L, int owned, const std::string& call, int first, int last) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, owned);
    for (int i = first; i <= last; ++i) {
        if (lua_type(L, i) != LUA_TUSERDATA) continue;
        const char* free = ownedResultFree(L, call, i);
        if (!free) continue;
        lua_createtable(L, 2, 0);
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, free);
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, int(lua_objlen(L, -2)) + 1);
    }
    lua_pop(L, 1);
}

// Frees what keepOwnedIn kept, as its script would. With `keptRef` (a registry table whose values
// are objects kept for later calls), those objects stay owned and listed; the rest are freed.
inline void freeOwnedIn(lua_State* L, int ownedRef, int keptRef = LUA_NOREF) {
    const int top = lua_gettop(L);
    lua_newtable(L); // the kept objects, as keys
    const int kept = top + 1;
    if (keptRef != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, keptRef);
        lua_pushnil(L);
        while (lua_next(L, kept + 1)) {
            lua_pushboolean(L, 1);
            lua_rawset(L, kept);
        }
        lua_pop(L, 1);
    }
    lua_newtable(L); // what stays owned
    const int staying = top + 2;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ownedRef);
    const int owned = top + 3;
    for (int i = 1, count = int(lua_objlen(L, owned)); i <= count; ++i) {
        lua_rawgeti(L, owned, i);
        const int entry = lua_gettop(L);
        lua_rawgeti(L, entry, 1);
        lua_rawget(L, kept);
        const bool keep = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (keep) {
            lua_rawseti(L, staying, int(lua_objlen(L, staying)) + 1);
            continue;
        }
        lua_rawgeti(L, entry, 2);
        const char* code = lua_tostring(L, -1);
        const bool loaded = luaL_loadbuffer(L, code, strlen(code), "free") == 0;
        EXPECT_TRUE(loaded) << code;
        if (loaded) {
            lua_rawgeti(L, entry, 1);
            EXPECT_EQ(lua_pcall(L, 1, 0, 0), 0) << code << ": " << lua_tostring(L, -1);
        }
        lua_settop(L, owned);
    }
    lua_pushvalue(L, staying);
    lua_rawseti(L, LUA_REGISTRYINDEX, ownedRef);
    lua_settop(L, top);
    UIElement::flushRemoved();
}

class ScriptObjectsFixture : public ModulesFixture {
protected:
    void SetUp() override {
        ModulesFixture::SetUp();
        // The services whose requests the calls start run as in the program, and are stopped
        // again, so that no request outlives the test.
        gameAPI::coupons::init();
        mManifest = loadScriptApiManifest();
        ASSERT_TRUE(mManifest.errors.empty()) << mManifest.errors.front();
        lua_State* L = luaKiv::getLuaState();
        lua_newtable(L);
        mObjects = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_newtable(L);
        mOwned = luaL_ref(L, LUA_REGISTRYINDEX);
        mLive = readLiveScriptApi(L);
    }
    void TearDown() override {
        freeOwned();
        if (mPages) { // the popups' scripts run as they close
            page_manager::shutdown();
            pages::shutdown();
            UIElement::shutdownUI();
            mPages = false;
        }
        if (mSound) {
            GameSound::shutdown();
            GameSoundTemplate::unregisterAll();
            SoundManager::shutdown();
            SoundLoader::shutdown();
            mSound = false;
        }
        GameSpriteTemplate::removeAll(); // the templates the calls registered
        freeSprites();
        AnimSprite::removeAllFramesStorages(); // the storages the calls made hold materials
        mLent.clear();
        mOffer.reset();
        if (mModel) { // the renderer goes after the elements and sprites the calls made
            removeLeftSprites();
            Entity::remove(mEntity);
            mModel->release();
            mModel = nullptr;
            mEntity = nullptr;
            Render::shutdown();
            dx9::recorder::reset();
        }
        // The buildings' damage rule the tutorial's row switched is global: later tests start without it.
        gameAPI::Building::setIgnoreDamageRestrictions(false);
        gameAPI::coupons::shutdown();
        gameAPI::popupQueue::clear(); // the program's stop clears the queue the calls filled
        ModulesFixture::TearDown();
    }

    // The game sprites and sprites the calls made and left: a later test in this process walks the
    // sprite list and must not meet them. Sprites a property or a game sprite holds go with it.
    static void removeLeftSprites() {
        if (vary::hasQueue(GameSprite::getDefaultQueue())) vary::clearQueue(GameSprite::getDefaultQueue());
        // From the root again after each: a removal may take others with it.
        for (int bound = 0; bound < 100000; ++bound) {
            Sprite* left = Sprite::getRoot();
            while (left && left->isOwned())
                left = left->getNext();
            if (!left) break;
            Sprite::remove(left);
        }
    }

    void keepOwned(lua_State* L, const std::string& call, int first, int last) {
        keepOwnedIn(L, mOwned, call, first, last);
    }
    void freeOwned() { freeOwnedIn(luaKiv::getLuaState(), mOwned); }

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
            ASSERT_TRUE(vary::createQueue(GameSprite::getDefaultQueue(), {64, 0.0f, 1.0f, "SCRIPT_SPRITES"}));
        }
        ASSERT_TRUE(run("Material_createWithColor('script_white', 0xffffffff)"));
        Material* frame = Material::get("script_white");
        ASSERT_NE(frame, nullptr);
        mFrames = AnimSprite::addFramesStorage(&frame, 1);
        ASSERT_GE(mFrames, 0);
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_loadstring(L, R"(
            local material = Material:get('script_white')
            -- The game sprite has no effects: paused, it stays until it is ended.
            local gameSprite = GameSprite_createFromSprite(Sprite:create(material, 0))
            gameSprite:setFlag(8, true)
            scriptSprites = {material, gameSprite, AnimSprite:create(..., 0)}
            for i = 1, 3 do scriptSprites[#scriptSprites + 1] = Sprite:create(material, 0) end
            return unpack(scriptSprites)
        )"),
                  0);
        lua_pushinteger(L, mFrames);
        ASSERT_EQ(lua_pcall(L, 1, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
        harvest(L, top + 1, lua_gettop(L));
        lua_settop(L, top);
    }
    // What the calls left of them; a removed one is refused with a warning.
    void freeSprites() {
        if (mFrames < 0) return;
        EXPECT_TRUE(
            run("local m, g, a = unpack(scriptSprites) GameSprite_remove(g) AnimSprite:remove(a) "
                "for i = 4, #scriptSprites do Sprite:remove(scriptSprites[i]) end scriptSprites = nil"));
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
#define KIV_SWEEP_BUILDING(Name, kind) seedBuilding<gameAPI::Name>(#Name, gameAPI::Building::kind);
        KIV_SCRIPT_BUILDING_CLASSES(KIV_SWEEP_BUILDING)
#undef KIV_SWEEP_BUILDING
    }
    // The base's first building of each class's kind, kept as a value of that class; gives the
    // classes whose kind the base holds none of, each followed by a space.
    std::string seedBuildingsOf(const gameAPI::StarBase* base) {
        std::string missing;
#define KIV_SWEEP_HELD_BUILDING(Name, kind)                                                                  \
    if (!seedHeldBuilding<gameAPI::Name>(#Name, base, gameAPI::Building::kind)) missing += #Name " ";
        KIV_SCRIPT_BUILDING_CLASSES(KIV_SWEEP_HELD_BUILDING)
#undef KIV_SWEEP_HELD_BUILDING
        return missing;
    }
    template <class T> bool seedHeldBuilding(const char* className, const gameAPI::StarBase* base, int type) {
        const gameAPI::StarBase::BuildingList* held = base->getBuildings(type);
        if (!held || held->empty()) return false;
        seed(className, static_cast<T*>(held->front()));
        return true;
    }

    // Level tables in which the buildings' rows act: every kind gets `levels` priced levels (a
    // titan each, ten seconds, no headquarters level asked), limits of a thousand, and the storages
    // and the headquarters hold a billion. Called before seedStarBase(), whose buildings read them;
    // seedPricedStock() then fills the base.
    void seedPricedLevelTables(int levels) {
        plist::Elem buildings = installBuildingLevels(levels, 1000);
        plist::Elem limits = install(config::getIndexByName("building_limits"));
        plist::Elem mining = config::get(config::getIndexByName("mining"));
        for (int type = 0; type < gameAPI::builds::numBuildingTypes; ++type) {
            const char* name = gameAPI::builds::buildingTypeName(type);
            const plist::Elem entries = buildings.getElement(name);
            for (int level = 0; level < levels; ++level) {
                plist::Elem entry = entries.getElementAt(uint32_t(level));
                entry.addInt("cost", 1);
                entry.addString("cost_resource", "titan");
                entry.addString("build_time", "10s");
                entry.addInt("hq_level", 0);
            }
            plist::Elem byHq = limits.addArray(name);
            for (int hq = 0; hq < 3; ++hq)
                byHq.addInt(nullptr, 1000);
        }
        for (const char* kind : {"headquarters", "titan_storage", "energy_storage"}) {
            const plist::Elem entries = mining.getElement(kind);
            for (int level = 0; level < levels; ++level) {
                plist::Elem entry = entries.getElementAt(uint32_t(level));
                entry.removeElement("capacity");
                entry.addInt("capacity", 1000000000);
            }
        }
    }
    // The base's drones (Drones::kMaxDrones) and its storages full.
    void seedPricedStock(gameAPI::StarBase* base) {
        for (int uid = 0; uid < gameAPI::Drones::kMaxDrones; ++uid)
            base->getDrones()->addDrone(900000 + uid);
        for (int resource : {gameAPI::resources::rtTitan, gameAPI::resources::rtEnergy})
            base->creditResource(resource, 900000000);
    }

    // The star base, current for scripts, with records of every class it hands out: two modules and
    // a locked box in the inventory, an artifact, garbage, a decoration and a building of every kind.
    gameAPI::StarBase* seedStarBase(pd::ModeType mode = pd::MODE_OWN) {
        gameAPI::Inventory* inventory = ownInventory(
            playerModules(
                4,
                {moduleRecord(1, gameAPI::Module::tUnitMarine, gameAPI::Module::tRare, 2, true),
                 moduleRecord(2, gameAPI::Module::tTowerGatling, gameAPI::Module::tSimple, 1, false)},
                {boxRecord(3, gameAPI::Module::tLegendary)}),
            1000, mode);
        gameAPI::StarBase* base = mBase.get();
        if (!inventory || !base->getArtifactList()->addArtifact(gameAPI::Artifact::tHeroesBerserk, 1))
            return nullptr;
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
        seed("ArtifactList", base->getArtifactList());
        seed("Artifact", base->getArtifactList()->getArtifactByIndex(0));
        seed("Garbage", gameAPI::Garbage::createNew(gameAPI::garbage::gtShip1, base, {5, 5}));
        seed("Decoration", gameAPI::Decoration::tutor_create(gameAPI::decorations::dtFlagRus, base, {7, 7}));
        seedBuildings();
        mOffer = std::make_unique<gameAPI::OfferForAdvisor>();
        seed("OfferForAdvisor", mOffer.get());
        seed("Quest", &mQuest);
        seed("PlayerRewardItem", &mRewardItem);
        seedLent("WarGames_AttackInfo", &mWarGamesAttack);
        seedCopy("StarBaseEditor_BuildInfo", mBuildInfo);
        seedLent("Response", &mResponse);
        seedLent("chat_AbstractMessageResponse", &mChatMessage);
        return base;
    }

    // The recording renderer and a 3-D entity of a one-joint model with one clip, as a hero's
    // model gives the scripts.
    void seedEntity() {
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
            LuaCreateGameObject = rawget(_G, 'LuaCreateGameObject') or
                function(typeName, native) return {typeName = typeName, native = native} end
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
        keepOwned(L, "createPath", top + 3, top + 3); // the script's path, unless a call destroys it
        lua_settop(L, top);
    }

    // The application's queue, as the engine's start makes it: the interface, the page manager and
    // the sound device run on it.
    static void makeAppQueue() {
        if (!vary::hasQueue(0)) {
            ASSERT_TRUE(vary::createQueue(0, {24, 0.0f, 1.0f, "app"}));
        }
    }

    // A popup on the page manager over the interface root, opened as showPopupFromLUA opens one;
    // scripts get its page by its root element.
    void seedPopup() {
        ASSERT_NO_FATAL_FAILURE(makeAppQueue());
        UIElement::initUI();
        page_manager::init();
        pages::init();
        mPages = true;
        writeData("scripts/ui/ScriptPopup.lua", R"(
            ScriptPopup = {}
            function ScriptPopup.onCreate() ScriptPopup.root = UIElement_create('ScriptPopupRoot', true) return ScriptPopup.root end
        )");
        PageDesc desc;
        PageDesc::setText(desc.scriptPath, "scripts/ui/ScriptPopup.lua");
        desc.layer = 20000;
        page_manager::pushPopup(PopupPage::kName, desc.toParams(), false, nullptr);
        ASSERT_EQ(page_manager::getPopupCount(), 1);
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_loadstring(L, "return BasePage_getPopupByRoot(ScriptPopup.root)"), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
        harvest(L, top + 1, top + 1);
        lua_settop(L, top);
    }

    // A sound of a loaded "sounds" document on the sound device, made as a script makes one.
    // OpenAL's null driver: nothing is listened to here.
    void seedSound() {
        setenv("ALSOFT_DRIVERS", "null", 0);
        ASSERT_NO_FATAL_FAILURE(makeAppQueue());
        SoundLoader::init();
        mSound = true;
        ASSERT_TRUE(SoundManager::init(SoundManager::apiOpenAL));
        event::send(EVENT_APP_ACTIVATED, nullptr);
        GameSound::init();
        writeData("click.wav", gamesound_test::toneFile(0.1f));
        using namespace gamesound_test;
        const SoundsDocument sounds(key("sounds") + dict(key("click") + dict(key("single") + str("click"))));
        ASSERT_TRUE(GameSound::loadAll(sounds.sounds(), sounds.groups()));
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_loadstring(L, "return GameSound_create('click')"), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
        keepOwned(L, "GameSound_create", top + 1, top + 1);
        harvest(L, top + 1, top + 1);
        lua_settop(L, top);
    }

    // Whether the fixture kept an object of the class to call its methods on.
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
                               [](const ManifestRow& row) { return !row.classLevel; });
        const auto live = mLive.classes.find(className);
        return !kClassLevelOnly.count(className) && live != mLive.classes.end() &&
               std::any_of(live->second.begin(), live->second.end(),
                           [](const std::string& method) { return method != "__index"; });
    }

    // The classes with instance methods, of the battle's or of the others, that the fixture holds
    // no object of.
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

    LogCapture mLog;
    ScriptApiManifest mManifest;
    LiveScriptApi mLive;
    int mObjects = LUA_NOREF;
    int mOwned = LUA_NOREF;
    // Records a script only ever gets handed during a call: lent for the whole test.
    gameAPI::Quest mQuest;
    std::unique_ptr<gameAPI::OfferForAdvisor> mOffer; // the test's own, in place of the program's
    gameAPI::PlayerRewardItem mRewardItem;
    gameAPI::WarGames::AttackInfo mWarGamesAttack;
    gameAPI::StarBaseEditor::BuildInfo mBuildInfo{};
    GSProtocol::Response mResponse{nullptr, nullptr, "script", 0, nullptr};
    chat::AbstractMessageResponse mChatMessage;
    std::vector<std::unique_ptr<luaKiv::ScopedScriptObject>> mLent;
    bool mPages = false;     // the interface root, the page manager and the pages are started
    bool mSound = false;     // the sound device and the game sounds are started
    int mFrames = -1;        // the frame storage of the animated sprite
    Model* mModel = nullptr; // the battle's 3-D entity and its model, with the renderer
    Entity* mEntity = nullptr;
};

} // namespace test
