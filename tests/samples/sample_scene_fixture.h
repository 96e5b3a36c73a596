// The sample's scene for tests: the real script host, pages, game shell, map and model with the
// sample's scripts against the game-server stand-in, and the battle's attack log played back.
#pragma once

#include "sources/gameplay/shell/scene_objects.h"
#include "sources/gameplay/shell/shell.h"

#include "native/core/app_state.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/material_resources.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/math/random.h"
#include "native/resources/localization.h"
#include "native/resources/resource_loader.h"
#include "native/ui/elems/props/uipbutton.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/uielement.h"
#include "native/ui/page_manager/page_manager.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/attack/attack_log.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "sources/pages/gui_page.h"
#include "sources/root/attack_listener.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/support/log_capture.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/lua_script_file.h"
#include "tests/support/text_rasteriser_stub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sample_scripts_test {

namespace pd = game_logic::profile_data;
using gameAPI::Building;

constexpr float kWidth = 960.0f;
constexpr float kHeight = 640.0f;
constexpr const char* kScripts[] = {"init.lua", "GameLogic.lua", "ui/HUD.lua", "ui/Battle.lua"};
constexpr const char* kSearchPath = "/proto_gs_api/star_base/attack/search";
constexpr const char* kStartPath = "/proto_gs_api/star_base/attack/enter";
constexpr const char* kFinishPath = "/proto_gs_api/star_base/attack/finish";
constexpr const char* kOwnPath = "/proto_gs_api/star_base/owner/enter";
constexpr const char* kReplayPath = "/proto_gs_api/star_base/attack/replay";

// The frames of the sample atlas the scripts draw, at their sizes in the atlas.
struct Frame {
    const char* name;
    int width, height;
};
constexpr Frame kFrames[] = {{"tile_a", 64, 32},       {"tile_b", 64, 32},  {"hq", 96, 96},
                             {"mine", 64, 64},         {"storage", 64, 64}, {"tower", 48, 64},
                             {"wall", 32, 32},         {"unit", 16, 16},    {"button", 128, 48},
                             {"button_down", 128, 48}, {"panel", 64, 64}};

constexpr const char* kStrings =
    "IDS_SAMPLE_GOLD;Gold\nIDS_SAMPLE_ENERGY;Energy\nIDS_SAMPLE_ATTACK;Attack\n"
    "IDS_SAMPLE_LEVEL;Level %d\nIDS_SAMPLE_VICTORY;Victory\nIDS_SAMPLE_DEFEAT;Defeat\n"
    "IDS_SAMPLE_HOME;Home\nIDS_SAMPLE_HQ;Headquarters\nIDS_SAMPLE_MINE;Mine\n"
    "IDS_SAMPLE_STORAGE;Storage\nIDS_SAMPLE_TOWER;Tower\nIDS_SAMPLE_WALL;Wall\n";

// A building of the sample base: its kind, its client corner cell, level, frame and shown name.
struct Placed {
    uint32_t uid;
    int type;
    int x, y;
    int level;
    const char* frame;
    const char* name;
};
// The own base: the headquarters in the middle of the grid, mines, storages, towers and walls.
const Placed kOwnBase[] = {
    {1, Building::btHeadquarters, 40, 40, 1, "hq", "Headquarters"},
    {2, Building::btTitanMine, 34, 40, 2, "mine", "Mine"},
    {3, Building::btEnergyGenerator, 46, 40, 1, "mine", "Mine"},
    {4, Building::btTitanStorage, 40, 34, 3, "storage", "Storage"},
    {5, Building::btEnergyStorage, 40, 46, 1, "storage", "Storage"},
    {6, Building::btGattlingTower, 34, 34, 4, "tower", "Tower"},
    {7, Building::btGattlingTower, 46, 46, 1, "tower", "Tower"},
    {8, Building::btRocketLauncher, 46, 34, 2, "tower", "Tower"},
    {9, Building::btWall, 36, 45, 1, "wall", "Wall"},
    {10, Building::btWall, 37, 45, 1, "wall", "Wall"},
    {11, Building::btWall, 38, 45, 1, "wall", "Wall"},
};
// The target: a smaller base of the same kinds.
const Placed kTargetBase[] = {
    {21, Building::btHeadquarters, 40, 40, 1, "hq", "Headquarters"},
    {22, Building::btTitanMine, 45, 40, 1, "mine", "Mine"},
    {23, Building::btTitanStorage, 40, 45, 1, "storage", "Storage"},
    {24, Building::btGattlingTower, 45, 45, 1, "tower", "Tower"},
    {25, Building::btWall, 39, 38, 1, "wall", "Wall"},
};
constexpr int kFootprints[][2] = {{Building::btHeadquarters, 4}, {Building::btWall, 1}};
inline int footprint(int type) {
    for (const auto& entry : kFootprints)
        if (entry[0] == type) return entry[1];
    return 3;
}

// The texts the HUD's and the battle page's elements asked the rasteriser for.
inline std::mutex gMutex;
inline std::vector<std::string> gTexts;
inline std::vector<std::string> gAtlases;

inline bool recordText(const kiv_freetype::TextRenderParams& params, uint32_t* buffer, uint32_t capacity,
                       kiv_freetype::TextRenderResult* result) {
    if (!params.isWide && params.text) {
        std::lock_guard<std::mutex> lock(gMutex);
        gTexts.emplace_back(static_cast<const char*>(params.text));
    }
    return test::stubRenderText(params, buffer, capacity, result);
}

// The materials come from the test; the atlas loads are recorded and answered as done.
inline bool recordAtlas(const char* name, const char* folder, int storage, bool loading) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (loading)
        gAtlases.push_back(std::string(name ? name : "") + " " + (folder ? folder : "") + " " +
                           std::to_string(storage));
    return true;
}

inline bool active() {
    return true;
}

inline std::vector<std::string> scriptErrors;
inline void collectScriptError(const char* message) {
    scriptErrors.emplace_back(message ? message : "");
}

inline pd::ProfileData baseProfile(pd::ModeType mode, const char* playerId, const Placed* placed,
                                   size_t count) {
    test::ProfileBuilder builder(mode);
    builder.playerId(playerId);
    for (size_t i = 0; i < count; ++i) {
        const Placed& p = placed[i];
        if (p.type == Building::btTitanStorage)
            builder.storage(p.uid, p.type, test::Stock{5000, 1000, 0, 0, 0, p.level});
        else if (p.type == Building::btEnergyStorage)
            builder.storage(p.uid, p.type, test::Stock{5000, 0, 500, 0, 0, p.level});
        else
            builder.building(p.uid, p.type, uint32_t(p.level));
        // The server's cells are the client's minus 2.
        auto* build =
            builder.edit().mutable_star_base()->mutable_builds(builder.edit().star_base().builds_size() - 1);
        build->mutable_position()->set_x(p.x - 2);
        build->mutable_position()->set_y(p.y - 2);
    }
    return builder.modeRecords().build();
}

class SampleScriptsTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        if (HasFatalFailure()) return;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            gTexts.clear();
            gAtlases.clear();
        }
        scriptErrors.clear();
        app::setRunState(1, true);
        // The renderer's shaders from the source tree.
        std::filesystem::create_directory_symlink(std::string(KIV_SOURCE_DIR) + "/resources.src/shaders",
                                                  mDirs.file("data/shaders"));
        ASSERT_TRUE(Render::init(raDirectX9));
        Render::getInstance()->setViewport(int(kWidth), int(kHeight));
        Texture::_setTextRasteriser(&recordText);
        for (const Frame& frame : kFrames) {
            Texture* texture =
                Texture::create(Texture::tfRGBA8888, frame.width, frame.height, 0xFFFFFFFFu, frame.name);
            Material* material = Material::create(texture, frame.name, nullptr);
            ASSERT_NE(material, nullptr);
            mTextures.push_back(texture);
            mMaterials.push_back(material);
        }
        Material::setAtlasHook(&recordAtlas);
        material_resources::registerHandlers();
        resource_loader::init();
        writeData("strings/strings_eng.txt", kStrings);
        localization::init();
        ASSERT_TRUE(localization::reloadStrings());
        for (const char* script : kScripts) {
            const std::string text = test::luaScriptFile(std::string("samples/resources/scripts/") + script);
            ASSERT_FALSE(text.empty()) << script;
            writeData(std::string("scripts/") + script, text);
        }
        writeData(
            "configs/map.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>idles</key><array/></dict></plist>");
        // The attacker's marines and the battle's length.
        installUnits(100);
        // The towers' levels: no favourite unit.
        plist::Elem towersConfig = install(config::getIndexByName("towers"));
        plist::Elem gattling = towersConfig.addArray("gattling_tower");
        for (int level = 0; level <= 4; ++level)
            gattling.addDict(nullptr).addString("favorite_unit", "none");
        installAttack("3m");
        gameAPI::AttackInfo::resetLastStarPort();

        // The game clock's queue and the attack log's, as the root makes them.
        ASSERT_TRUE(
            vary::createQueue(game::kGameToolsQueue, vary::QueueInfo{16, 0.0f, 1.0f, "GAME_TOOLS_QUEUE"}));
        ASSERT_TRUE(vary::createQueue(gameAPI::AttackLog::kQueue,
                                      vary::QueueInfo{1, 0.01f, 0.25f, "GAME_ATTACK_LOG_QUEUE"}));
        // The heads-up display makes the script state, as in the program, and so runs init.lua.
        luaKiv::destroy();
        UIElement::initUI();
        page_manager::init();
        pages::init();
        pages::setLuaErrorCallback(&collectScriptError);
        game::ShellServices services;
        services.isAppActive = &active;
        services.createMapObjects = &game::createStarBaseMapObjects;
        ASSERT_TRUE(game::start(services));
        server().setHandler(kOwnPath, [](const test::GameRequest&) {
            return profileAnswer(baseProfile(pd::MODE_OWN, "p1", kOwnBase, std::size(kOwnBase)));
        });
    }
    void TearDown() override {
        page_manager::shutdown();
        pages::setLuaErrorCallback(nullptr);
        pages::shutdown();
        game::stop();
        resource_loader::shutdown();
        resource_loader::setTypeHandlers(resource_loader::rtAtlas, {});
        resource_loader::setTypeHandlers(resource_loader::rtMaterial, {});
        Material::setAtlasHook(nullptr);
        luaKiv::destroy();
        UIElement::shutdownUI();
        localization::shutdown();
        Texture::_setTextRasteriser(nullptr);
        for (Material* material : mMaterials)
            material->release();
        for (Texture* texture : mTextures)
            texture->release();
        Render::shutdown();
        app::setRunState(0, false);
        dx9::recorder::reset();
        ProfileServerFixture::TearDown();
    }

    // Every unit kind with the health at every level; with places, levels 0 and 1 (the drops
    // count places at level 1) with the places a unit takes.
    void installUnits(int health, int places = 0) {
        plist::Elem unitsConfig = install(gameAPI::units::kUnitsConfig);
        for (int type = 0; type < gameAPI::units::numUnitTypes; ++type) {
            plist::Elem levels = unitsConfig.addArray(gameAPI::units::getUnitTypeName(type));
            for (int level = 0; level <= (places > 0 ? 1 : 0); ++level) {
                plist::Elem entry = levels.addDict(nullptr);
                entry.addInt("health", health);
                if (places > 0) entry.addInt("places_count", places);
            }
        }
    }

    // The attack's length and loot.
    void installAttack(const char* battleTime) {
        plist::Elem attackConfig = install(config::getIndexByName("attack"));
        attackConfig.addString("battle_time", battleTime);
        attackConfig.addString("preview_time", "30s");
        plist::Elem loot = attackConfig.addDict("resource_loot_percent");
        for (const char* kind : {"titan_mine", "titan_storage", "headquarters"})
            loot.addInt(kind, 10);
    }

    // One frame of the program's loop: its queues, which run the pages, whose scripts run the
    // game's step; the cosmetic draws of the frame's effects, sprites and sounds on the engine's
    // source.
    void frame() {
        for (int i = 0; i < mCosmeticDraws; ++i)
            math::random15();
        vary::update(mFrame);
    }
    // Frames until pred holds.
    bool frames(const std::function<bool()>& pred, int seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (pred()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    void frameFor(float seconds) {
        for (float t = 0.0f; t < seconds; t += mFrame)
            frame();
    }
    float mFrame = 0.05f;
    int mCosmeticDraws = 0;

    // What the root's start does: the heads-up display as the first page.
    void openHud() {
        PageDesc desc;
        PageDesc::setText(desc.scriptPath, "scripts/ui/HUD.lua");
        desc.layer = 10000;
        page_manager::setPageToGo(GUIPage::kName, desc.toParams());
        page_manager::update(0.0f);
    }
    // The HUD, the own base's scene built and the page's fade over.
    void enterHome() {
        openHud();
        ASSERT_TRUE(frames([] { return game::isInited(); })) << "no star base arrived";
        ASSERT_TRUE(frames([this] { return eval("Scene and Scene.ready") == "true"; })) << "no scene";
        frameFor(0.5f);
    }

    std::vector<Texture*> mTextures;
    std::vector<Material*> mMaterials;

    std::string currentScript() {
        BasePage* page = pages::getCurrentBasePage();
        return page ? page->getScriptName() : "";
    }
    UIElement* element(const char* path) {
        BasePage* page = pages::getCurrentBasePage();
        UIElement* root = page ? page->getRootElement() : nullptr;
        return root ? root->getChildByPath(path) : nullptr;
    }
    bool textShown(const std::string& text) {
        std::lock_guard<std::mutex> lock(gMutex);
        return std::find(gTexts.begin(), gTexts.end(), text) != gTexts.end();
    }
    void forgetTexts() {
        std::lock_guard<std::mutex> lock(gMutex);
        gTexts.clear();
    }

    // A touch at a window pixel, as the platform layer hands it to the current page.
    void tap(math::Vec2 pixel) {
        BasePage* page = pages::getCurrentBasePage();
        ASSERT_NE(page, nullptr);
        for (int type : {app::ieTouchBegan, app::ieTouchEnded}) {
            app::InputEvent event;
            event.type = type;
            event.touches[0] = event.changedTouches[0] = event.prevTouches[0] = event.prevChangedTouches[0] =
                pixel;
            event.numTouches = 1;
            event.numChangedTouches = 1;
            page->onTouch(event);
        }
    }
    math::Vec2 centreOf(UIElement* e) {
        const math::Vec2 lt = e->getGlobalPositionLT();
        return lt + e->getSize() * 0.5f;
    }

    // The map point and window pixel of a building's footprint centre.
    static math::Vec2 pointOf(const Placed& p) {
        const float half = float(footprint(p.type) - 1) / 2.0f;
        return map::cellToPos(math::Vec2(float(p.x) + half, float(p.y) + half));
    }

    // The sprites of a frame whose centre lies at the point.
    static int spritesAt(const char* frame, math::Vec2 point) {
        int count = 0;
        for (Sprite* s = Sprite::getRoot(); s; s = s->getNext()) {
            const Material* m = s->getMaterial();
            const glm::vec2 c = s->getCenterPosition();
            if (m && std::string(m->getName()) == frame && std::fabs(c.x - point.x) < 0.5f &&
                std::fabs(c.y - point.y) < 0.5f)
                ++count;
        }
        return count;
    }
    static std::string materialOf(const Sprite* sprite) {
        return sprite && sprite->getMaterial() ? sprite->getMaterial()->getName() : "";
    }
    static std::map<std::string, int> spritesByFrame() {
        std::map<std::string, int> counts;
        for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            if (const Material* m = s->getMaterial()) ++counts[m->getName()];
        return counts;
    }
    static test::GameRequest requestTo(const char* path) {
        test::GameRequest last;
        for (const test::GameRequest& request : server().requests())
            if (request.path == path) last = request;
        return last;
    }
    static size_t requestsTo(const char* path) {
        size_t n = 0;
        for (const test::GameRequest& request : server().requests())
            n += request.path == path ? 1 : 0;
        return n;
    }
};

struct LogSummary {
    std::map<std::string, int> records;
    std::map<int, int> buildingDamage;
    std::set<int> movedUnits;
    std::set<int> shootingTowers;
    std::vector<int> unitDamage; // the percents added up per unit
};
inline LogSummary playBack(const std::vector<uint8_t>& bytes) {
    LogSummary summary;
    gameAPI::AttackLog player;
    test::RecordingReplayListener listener(&player);
    EXPECT_TRUE(player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    EXPECT_TRUE(player.startReplay(180));
    player.setReplayListener(&listener);
    for (int step = 0; step < 30 * 200 && player.getStatus() == gameAPI::AttackLog::sPlaying; ++step)
        player.update(1.0f / 30.0f);
    for (const std::string& call : listener.calls) {
        std::istringstream in(call);
        std::string name;
        int id = 0, percent = 0;
        in >> name >> id >> percent;
        ++summary.records[name];
        if (name == "onBuildingDamage") summary.buildingDamage[id] += percent;
        if (name == "onUnitDamage") {
            const size_t index = size_t(id - UnitUpdateLogic::getFirstUID());
            if (summary.unitDamage.size() <= index) summary.unitDamage.resize(index + 1);
            summary.unitDamage[index] += percent;
        }
        if (name == "onUnitMove") summary.movedUnits.insert(id);
        if (name == "onTowerShoot") summary.shootingTowers.insert(id);
    }
    return summary;
}
inline LogSummary playBack(gameAPI::AttackLog& recorded) {
    return playBack(std::vector<uint8_t>(recorded.getData(), recorded.getData() + recorded.getDataSize()));
}

// A log's records in order, each with the step of 1/30 s it was played in.
inline std::vector<std::string> recordsOf(const std::vector<uint8_t>& bytes) {
    gameAPI::AttackLog player;
    test::RecordingReplayListener listener(&player);
    EXPECT_TRUE(player.initPlayer(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    EXPECT_TRUE(player.startReplay(180));
    player.setReplayListener(&listener);
    for (int step = 0; step < 30 * 200 && player.getStatus() == gameAPI::AttackLog::sPlaying; ++step) {
        listener.now = step;
        player.update(1.0f / 30.0f);
    }
    std::vector<std::string> records;
    for (size_t i = 0; i < listener.calls.size(); ++i)
        records.push_back(std::to_string(int(listener.times[i])) + " " + listener.calls[i]);
    return records;
}

// What a battle left on the target: each building's health in whole percents, the destroyed
// share, the headquarters, the marines killed and the result shown.
struct Outcome {
    std::map<int, int> healthPercent;
    int destroyedPercent = -1;
    bool hqDestroyed = false;
    int killed = -1;
    bool victory = false;
    bool operator==(const Outcome&) const = default;
};
inline void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "destroyed " << o.destroyedPercent << "% hq " << o.hqDestroyed << " killed " << o.killed
        << (o.victory ? " victory" : " defeat") << " health";
    for (const auto& [uid, percent] : o.healthPercent)
        *os << " " << uid << ":" << percent;
}
// The actions of that name the stand-in received.
inline size_t sentActionsNamed(const std::vector<test::GameRequest>& requests, const std::string& name) {
    size_t count = 0;
    for (const test::GameRequest& request : requests)
        for (const auto& [key, value] : request.params) {
            game_logic::user_actions::StarBaseUserAction action;
            count += key == "action" && action.ParseFromString(value) && action.name() == name ? 1 : 0;
        }
    return count;
}

// The values one argument of the actions of that name the stand-in received carried, in order.
inline std::vector<double> sentArgs(const std::vector<test::GameRequest>& requests, const std::string& name,
                                    const std::string& arg) {
    std::vector<double> values;
    for (const test::GameRequest& request : requests)
        for (const auto& [key, value] : request.params) {
            game_logic::user_actions::StarBaseUserAction action;
            if (key != "action" || !action.ParseFromString(value) || action.name() != name) continue;
            for (const auto& a : action.args())
                if (a.name() == arg) values.push_back(a.has_float_value() ? a.float_value() : a.int_value());
        }
    return values;
}

class SampleBattleFixture : public SampleScriptsTest {
protected:
    // What the server and a model hold of the battle's army and loot.
    struct Held {
        int spawned = -1, units = -1, techs = -1, loot = -1, destroyed = -1;
        bool hq = false; // the headquarters destroyed
        bool operator==(const Held&) const = default;
        friend void PrintTo(const Held& h, std::ostream* os) {
            *os << "spawned " << h.spawned << " units " << h.units << " techs " << h.techs << " loot "
                << h.loot << " destroyed " << h.destroyed << "% hq " << h.hq;
        }
    };
    static Held heldBy(gameAPI::AttackInfo& attack) {
        using gameAPI::AttackInfo;
        // An army a script cleared before the start has no groups: none spawned.
        return {attack.getNumUnitGroups(AttackInfo::atOwn) > 0
                    ? attack.getUnitGroupNumSpawned(AttackInfo::atOwn, 0)
                    : 0,
                attack.getNumSpawnedUnits(),
                attack.getNumTechGroups(AttackInfo::atOwn) > 0
                    ? attack.getTechGroupNumUsed(AttackInfo::atOwn, 0)
                    : 0,
                attack.getLootedResource(0),
                attack.getDestroyedPercent(),
                attack.isHQDestroyed()};
    }
    static Held heldByServer(int units) {
        const auto& requests = server().requests();
        const std::vector<double> loot = sentArgs(requests, "building_hit", "titan_grab_count");
        const std::vector<double> destroyed =
            sentArgs(requests, "attack_progress", "total_destroyed_persent");
        const std::vector<double> hq = sentArgs(requests, "attack_progress", "hq_destroyed");
        double looted = 0.0;
        for (double amount : loot)
            looted += amount;
        // The spawned units' table is the model's alone: the server counts spawns by action.
        return {int(sentActionsNamed(requests, "unit_spawn")),       units,
                int(sentActionsNamed(requests, "technology_spawn")), int(looted),
                destroyed.empty() ? 0 : int(destroyed.back()),       !hq.empty() && hq.back() != 0.0};
    }

    void SetUp() override {
        SampleScriptsTest::SetUp();
        attack_listener::init(); // as the root's start does
    }
    void TearDown() override {
        attack_listener::shutdown();
        SampleScriptsTest::TearDown();
    }

    // From the own base's scene, the attack button's tap: the battle page stands.
    void openBattlePage() {
        enterHome();
        if (HasFatalFailure()) return;
        UIElement* button = element("attack");
        ASSERT_NE(button, nullptr);
        tap(centreOf(button));
        ASSERT_TRUE(frames([this] { return currentScript() == "Battle"; })) << "no battle page";
    }

    // The battle page opened, the attacked base once its battle is fighting; null (a failure) when
    // it does not start.
    gameAPI::StarBase* openFightingBattle() {
        openBattlePage();
        if (HasFatalFailure()) return nullptr;
        return openedBattle();
    }
    // The attacked base once the opened page's battle is fighting; null (a failure) when it does
    // not start.
    gameAPI::StarBase* openedBattle() {
        gameAPI::StarBase* base = nullptr;
        const bool fighting = frames([&] {
            base = gameAPI::profile::getStarBase();
            return base && base->getMode() == gameAPI::StarBase::modeAttack &&
                   base->getAttackInfo()->inBattle() && eval("Battle.phase") == "fighting";
        });
        EXPECT_TRUE(fighting) << "the battle did not start";
        return fighting ? base : nullptr;
    }

    // The battle page opened with `body` run once in its state at a moment of its attack before the
    // fight: "inited" (in the page's onSceneReady, before the preview offers the loot), "preview" or
    // "going" (the start asked), after `prelude`; the attacked base once its battle fights, having
    // called it at that status, or null (a failure).
    gameAPI::StarBase* openBattleCallingAt(const std::string& moment, const std::string& body,
                                           const std::string& prelude = "") {
        return openBattleCallingAt(moment, body, [&prelude] { return prelude; });
    }
    // The same with the prelude made once the page stands, in its state.
    gameAPI::StarBase* openBattleCallingAt(const std::string& moment, const std::string& body,
                                           const std::function<std::string()>& prelude) {
        openBattlePage();
        if (::testing::Test::HasFatalFailure()) return nullptr;
        const bool hooked = run(
            prelude() + " early = {moment = '" + moment + "', done = false} function early.call() " + body +
            " early.status = StarBaseHelper:getAttackInfoPtr():getStatus() end "
            "local function at(m) if early.moment == m and not early.done then early.done = true "
            "early.call() end end "
            "local startPreview, goToBattle = AttackInfo.startPreview, AttackInfo.goToBattle "
            "function AttackInfo.startPreview(self) at('inited') return startPreview(self) end "
            "function AttackInfo.goToBattle(self) at('preview') local r = goToBattle(self) at('going') "
            "return r end");
        EXPECT_TRUE(hooked) << mLastError;
        gameAPI::StarBase* base = hooked ? openedBattle() : nullptr;
        if (!base) return nullptr;
        EXPECT_EQ(eval("early.done"), "true");
        const int status = moment == "inited"    ? gameAPI::AttackInfo::sInited
                           : moment == "preview" ? gameAPI::AttackInfo::sPreview
                                                 : gameAPI::AttackInfo::sGoingToBattle;
        EXPECT_EQ(eval("early.status"), std::to_string(status));
        return base;
    }

    // The match's replay opened through the battle page, as the game opens one, with pageScript run
    // in the replay page's state first when given, and played to its result: the replayed base,
    // finished in replay mode, or null (a failure).
    gameAPI::StarBase* playReplay(const char* match, const char* pageScript = nullptr) {
        const std::string open = std::string("gotoPageFromLUAWithParam('scripts/ui/Battle.lua', "
                                             "InitPageType.tStarBaseForReplay, '") +
                                 match + "', 0, nil)";
        const auto failed = [](const std::string& why) -> gameAPI::StarBase* {
            ADD_FAILURE() << why;
            return nullptr;
        };
        if (!run(open)) return failed(mLastError);
        if (!frames([this] { return currentScript() == "Battle"; })) return failed("no replay page");
        if (pageScript && !run(pageScript)) return failed(mLastError);
        if (!frames([] { return requestsTo(kReplayPath) == 1; })) return failed("no replay asked");
        UIElement* result = element("result");
        if (!result || !frames([&] { return result->isVisible(); }, 60))
            return failed("the replay did not end");
        frameFor(0.5f);
        gameAPI::StarBase* replay = gameAPI::profile::getStarBase();
        if (!replay) return failed("no replayed base");
        EXPECT_EQ(replay->getMode(), gameAPI::StarBase::modeReplay);
        EXPECT_EQ(replay->getAttackInfo()->getStatus(), gameAPI::AttackInfo::sFinished);
        return replay;
    }

    // From the battle's result back to the own base's scene.
    void returnHome() {
        UIElement* home = element("result.home");
        ASSERT_NE(home, nullptr);
        tap(centreOf(home));
        ASSERT_TRUE(frames([this] { return currentScript() == "HUD"; })) << "not home";
        ASSERT_TRUE(frames([] {
            gameAPI::StarBase* own = gameAPI::profile::getStarBase();
            return own && own->getMode() == gameAPI::StarBase::modeOwn && game::isInited();
        })) << "the own base did not come back";
        ASSERT_TRUE(frames([this] { return eval("Scene and Scene.ready") == "true"; })) << "no scene";
        frameFor(0.5f);
    }

    Outcome outcomeOf(gameAPI::StarBase& base) {
        Outcome outcome;
        for (const Placed& p : kTargetBase)
            if (Building* building = base.getBuildingByUID(int(p.uid)))
                outcome.healthPercent[int(p.uid)] = building->getHealthPercent();
        gameAPI::AttackInfo* attack = base.getAttackInfo();
        outcome.destroyedPercent = attack->getDestroyedPercent();
        outcome.hqDestroyed = attack->isHQDestroyed();
        outcome.killed = attack->getNumUnitGroups(gameAPI::AttackInfo::atOwn) > 0
                             ? attack->getUnitGroupNumKilled(gameAPI::AttackInfo::atOwn, 0)
                             : 0;
        outcome.victory = textShown("Victory") && !textShown("Defeat");
        return outcome;
    }

    // The attack of `marines` marines against the target, fought for battleTime: the configs and the
    // stand-in's search answer; mTarget makes the target's profile.
    void prepareFight(const char* battleTime, int marines) {
        installAttack(battleTime);
        test::installBuildingLevels(10, 400);
        mMarines = marines;
        server().setHandler(kSearchPath, [this](const test::GameRequest&) {
            return profileAnswer(mTarget(mMarines, nullptr));
        });
    }

    // The battle's units by id from the first: each one's army and whole health percent.
    static std::vector<std::pair<int, int>> unitsBy(gameAPI::AttackInfo& attack) {
        constexpr int kFirstUnitId = 10000;
        std::vector<std::pair<int, int>> units;
        for (int i = 0; i < attack.getNumSpawnedUnits(); ++i) {
            const gameAPI::AttackInfo::SpawnedUnit* unit = attack.getSpawnedUnit(kFirstUnitId + i);
            units.emplace_back(unit ? unit->armyType : -1, unit && unit->maxHealth > 0
                                                               ? int(100.0f * unit->health / unit->maxHealth)
                                                               : -1);
        }
        return units;
    }

    // The battle fought until its result shows, home, and the log it wrote replayed as the program
    // replays a battle (pageScript run in the replay's page first): the server got the army, loot and
    // destruction the model holds, and the replay holds them too, unit by unit, with the same
    // outcome and no script error. The replayed base, or null (a failure).
    gameAPI::StarBase* fightOutAndReplay(gameAPI::StarBase& base, const char* match,
                                         const char* pageScript = nullptr) {
        gameAPI::AttackInfo& attack = *base.getAttackInfo();
        const auto failed = [](const char* why) -> gameAPI::StarBase* {
            ADD_FAILURE() << why;
            return nullptr;
        };
        if (!frames([] { return requestsTo(kFinishPath) == 1; })) return failed("the battle did not end");
        UIElement* result = element("result");
        if (!result || !frames([&] { return result->isVisible(); })) return failed("no result");
        frameFor(0.5f);
        EXPECT_EQ(attack.getStatus(), gameAPI::AttackInfo::sFinished);
        const Held held = heldBy(attack);
        EXPECT_EQ(heldByServer(held.units), held);
        const std::vector<std::pair<int, int>> units = unitsBy(attack);
        gameAPI::AttackLog& attackLog = attack.getAttackLog();
        const std::vector<uint8_t> recorded(attackLog.getData(),
                                            attackLog.getData() + attackLog.getDataSize());
        const Outcome attackOutcome = outcomeOf(base);
        forgetTexts();
        returnHome();
        if (::testing::Test::HasFatalFailure()) return nullptr;

        server().setHandler(kReplayPath, [this, &recorded](const test::GameRequest&) {
            return profileAnswer(mTarget(mMarines, &recorded));
        });
        // The replay finds what every record names: its listener raises no check.
        const test::LogCapture replayLines;
        gameAPI::StarBase* replay = playReplay(match, pageScript);
        if (!replay) return nullptr;
        if (mReplayFindsEveryRecord) {
            EXPECT_EQ(replayLines.countOf("assertion fault in file sources/root/attack_listener.cpp"), 0u)
                << replayLines.text();
            EXPECT_EQ(replayLines.countOf("Invalid hero pad"), 0u) << replayLines.text();
        }
        EXPECT_EQ(heldBy(*replay->getAttackInfo()), held);
        EXPECT_EQ(unitsBy(*replay->getAttackInfo()), units);
        EXPECT_EQ(outcomeOf(*replay), attackOutcome);
        EXPECT_EQ(scriptErrors, std::vector<std::string>{});
        return replay;
    }

    int mMarines = 0;
    bool mReplayFindsEveryRecord = true;
    std::function<pd::ProfileData(int marines, const std::vector<uint8_t>* replay)> mTarget =
        [](int marines, const std::vector<uint8_t>* replay) { return target(marines, replay); };

    // The target base with the attacker's marines; in a replay, with the recorded log.
    static pd::ProfileData target(int marines, const std::vector<uint8_t>* replay = nullptr) {
        pd::ProfileData profile = baseProfile(replay ? pd::MODE_REPLAY : pd::MODE_ATTACK, "target",
                                              kTargetBase, std::size(kTargetBase));
        if (replay) profile.mutable_replay_mode_data()->set_replay(replay->data(), replay->size());
        if (marines > 0) {
            auto* group = profile.mutable_attack_mode_data()->add_units();
            group->set_type(game_logic::units::SPACE_MARINE);
            group->set_count(uint32_t(marines));
            group->set_level(0);
            group->set_star_port_uid(11);
        }
        return profile;
    }
};

} // namespace sample_scripts_test
