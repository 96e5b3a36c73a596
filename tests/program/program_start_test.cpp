// The program's own start in this process: main's settings pointed at the sample's stand-in
// server, the platform's start with the root's modules, and frames run by the platform's own
// message loop until the own base's scene stands. Every seam of the registry is held to that
// start, and what the player buys, is given or places meets the scene the program built. The
// suite starts the program once; its cases run in order on the same run.
#include "native/app/app.h"
#include "native/core/call_gate.h"
#include "native/core/assert.h"
#include "native/core/disk_ledger.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/ledger.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/core/vary.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"
#include "native/lua/call_clock.h"
#include "native/lua/luakivprivate.h"
#include "native/media/sound/soundbuffer.h"
#include "native/media/sound/soundloader.h"
#include "native/media/sound/soundmanager.h"
#include "native/lua/script_libraries.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/common/config.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/plist.h"
#include "native/ui/elems/uielement.h"
#include "native/ui/page_manager/page_manager.h"
#include "native/ui/pageprerequisites/pageprerequisites.h"
#include "platform/kiv_win32.h"
#include "platform/kiv_window.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"
#include "proto/profile_data.pb.h"
#include "proto/special_offers.pb.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/image_loader.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/pages/gui_page.h"
#include "sources/pages/popup_page.h"
#include "sources/root/program_settings.h"
#include "sources/root/root.h"
#include "tests/native/graphics/image_files.h"
#include "tests/program/program_driver.h"
#include "tests/program/sample_run.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"
#include "tests/support/assert_capture.h"
#include "tests/support/https_server.h"
#include "tests/support/ledger_walk.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_clock.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace program_start_test {
namespace {

using namespace program_driver;

namespace so = game_logic::special_offers;
using gameAPI::Building;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
// What a script in downloaded content would add: a record of every map object the map asks the
// scripts for (kept over the game logic's reloads), and of the events the base's handler hears.
// Log lines: "made <kind> <uid>", "heard <event> <uid>".
constexpr const char* kRecorder = R"(
Log = {}
Bound = {} -- map objects bound, by uid
local function note(line) Log[#Log + 1] = line end
function logText() return table.concat(Log, "\n") end
local real = rawget(_G, "LuaCreateGameObject")
rawset(_G, "LuaCreateGameObject", nil)
local function recorded(typeName, native)
    local object = real(typeName, native)
    if type(object) ~= "table" then return object end
    local bind, establish = object.setStarbaseObjectAPI, object.establishHere
    local uid = nil
    object.setStarbaseObjectAPI = function(self, api)
        uid = api and api:getUID()
        if uid then Bound[uid] = (Bound[uid] or 0) + 1 end
        return bind(self, api)
    end
    object.establishHere = function(self, ...)
        note("made " .. typeName .. " " .. tostring(uid))
        local result = establish(self, ...)
        if OnEstablished then OnEstablished(typeName, uid) end
        return result
    end
    return object
end
setmetatable(_G, {
    __index = function(_, key) if key == "LuaCreateGameObject" then return recorded end end,
    __newindex = function(t, key, value)
        if key == "LuaCreateGameObject" then real = value else rawset(t, key, value) end
    end,
})
local handler = luaCreateGameAPIEventHandler()
function handler:onBuildingCreated(uid) note("heard onBuildingCreated " .. tostring(uid)) end
)";

// An offer's answer that gives a gattling tower of level 1 at the client cell.
so::SyncActions givenTower(uint32_t uid, int x, int y) {
    so::SyncActions given;
    so::SyncAction* action = given.add_actions();
    action->set_action_type(so::BUILD_ADD);
    game_logic::builds::Build* build = action->mutable_build();
    build->set_uid(uid);
    build->set_type(game_logic::builds::BuildType(Building::typeToProto(Building::btGattlingTower)));
    build->set_level(1);
    build->set_value_4(0);
    build->mutable_position()->set_x(x - map::kServerOffset);
    build->mutable_position()->set_y(y - map::kServerOffset);
    return given;
}

// Uids and cells of the objects the walk's rows add to the own base (server cells).
constexpr uint32_t kAsteroidUid = 30, kStarPortUid = 31;
void addWalkedObjects(game_logic::profile_data::ProfileData* profile) {
    namespace gl = game_logic;
    auto* base = profile->mutable_star_base();
    base->set_last_uid(std::max(base->last_uid(), kStarPortUid));
    gl::garbage::Garbage asteroid = records::garbage(kAsteroidUid, gl::garbage::ASTEROID1);
    *asteroid.mutable_position() = records::position(50, 28);
    *base->add_garbages() = asteroid;
    gl::builds::Build port = records::build(kStarPortUid, gl::builds::BUILD_TYPE_STAR_PORT);
    *port.mutable_position() = records::position(24, 50);
    port.set_mercenaries_end_time(uint32_t(std::time(nullptr) + 86400)); // cooling down a day
    *base->add_builds() = port;
}

// Whether a page stands on a script state made after the one of the given generation. Each game
// page makes its own state and ends it as it closes, so this is a page made since; a page's address
// would not tell, as a new page may take a closed one's memory.
bool aNewPageStands(uint32_t generation) {
    const Page* page = page_manager::getPage();
    return page && !page->isClosed() && luaKiv::getStateGeneration() != generation;
}

// How many lines of text are exactly line.
size_t countLines(const std::string& text, const std::string& line) {
    size_t n = 0;
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);)
        n += each == line;
    return n;
}

// How many lines of text hold both parts.
size_t linesWithBoth(const std::string& text, const std::string& one, const std::string& other) {
    size_t n = 0;
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);)
        n += each.find(one) != std::string::npos && each.find(other) != std::string::npos;
    return n;
}

// Temporary files a crash of the program leaves in the documents, and script saves of other shapes.
constexpr const char* kTemporaries[] = {"x.tmp", "slot.plist.tmp123_4", "a.tmp.plist.tmp1234_5"};
constexpr const char* kEarlierSaves[] = {"slot.tmp", "mysave.new", "pack.zip.abcdef"};
// Nine folders below the persistent storage's root, one past a pack's deepest.
constexpr const char* kDeepPackFolder = "storage/downloadable_content/a/b/c/d/e/f/g/h";

class ProgramStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sRun = std::make_unique<Run>();
        Run& run = *sRun;
        // The sample's answers, its target's attack under the battle timer.
        // The sample's own base, with objects the walk reaches after the buildings: an asteroid and
        // a star port whose mercenaries' cooldown the walk finishes.
        game_logic::profile_data::ProfileData own;
        ASSERT_TRUE(own.ParseFromString(readAll(std::string(KIV_SAMPLE_ANSWERS) + "/profile.pb")));
        addWalkedObjects(&own);
        run.answers.write("profile.pb", own.SerializeAsString());
        game_logic::profile_data::ProfileData target;
        ASSERT_TRUE(target.ParseFromString(readAll(std::string(KIV_SAMPLE_ANSWERS) + "/target.pb")));
        target.mutable_attack_mode_data()->set_timer_enabled(true);
        run.answers.write("target.pb", target.SerializeAsString());
        // What an earlier run left: answers the index does not list and a crash's temporary files.
        for (const char* folder : {"documents", "storage", "storage/downloadable_content"})
            ASSERT_EQ(mkdir(run.dir.file(folder).c_str(), 0755), 0) << folder;
        for (int i = 0; i < 40; ++i)
            run.dir.write("documents/big_req_left" + std::to_string(i) + ".plist", "left");
        for (const char* name : kTemporaries)
            run.dir.write(std::string("documents/") + name, "left");
        // An earlier version's script saves of names the program once took for its own, and a
        // pack it installed deeper than a pack's folder may be now.
        for (const char* name : kEarlierSaves)
            run.dir.write(std::string("documents/") + name, test::plistBytes("runs", 3));
        std::filesystem::create_directories(run.dir.file(kDeepPackFolder));
        run.dir.write(std::string(kDeepPackFolder) + "/deep.zip", "an earlier pack");
        ASSERT_TRUE(run.server.start()) << run.server.error();
        ASSERT_TRUE(run.pictures.running());
        run.certs.write("bundle.pem", readAll(run.server.caFile()) + readAll(run.pictures.caFile()));
        // The settings main reads, pointed at the stand-in; the certificate bundle also holds the
        // picture server's.
        setenv("ORLQ_DEFINE_URL", run.server.defineURL().c_str(), 1);
        setenv("ORLQ_SERVER_URL", run.server.serverURL().c_str(), 1);
        setenv("ORLQ_CA_FILE", run.certs.file("bundle.pem").c_str(), 1);
        event::registerListener(game::EVENT_GAME_SCENE_READY, &run.events);
        ASSERT_TRUE(startProgram(kWidth, kHeight));
        ASSERT_TRUE(runUntil([] { return sRun->events.scenes >= 1; }))
            << "the own base's scene was not built";
        ASSERT_EQ(runLua(kRecorder), "");
    }
    static void TearDownTestSuite() {
        if (!sRun) return;
        sRun->stop();
        sRun.reset();
    }
    void SetUp() override {
        if (!sRun || !gameAPI::profile::getStarBase()) GTEST_SKIP() << "the program did not start";
        ASSERT_EQ(runLua("Log = {}"), "");
    }

    static gameAPI::StarBase* base() { return gameAPI::profile::getStarBase(); }
    // Configs the test adds, as downloaded content would: the root dict of a config.
    static plist::Elem install(const char* name) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        EXPECT_TRUE(config::set(config::getIndexByName(name), root, ""));
        return plist::Elem(root);
    }
    // Gattling towers and flags may stand: ten of each from headquarters level 1, a flag free.
    static void allowPurchases() {
        plist::Elem towers = install("building_limits").addArray("gattling_tower");
        for (int count : {0, 10, 10, 10})
            towers.addInt(nullptr, count);
        plist::Elem flags = install("decoration_limit").addArray("flag_rus");
        for (int count : {0, 5, 5, 5})
            flags.addInt(nullptr, count);
        install("decorations").addDict("flag_rus").addInt("cost_crystals", 0);
    }
    static std::string log() { return luaText("logText()"); }
    // A space switch and back: the scene is torn down and built again for each state; between runs
    // what the test hands in while no scene stands.
    static void switchToSpaceAndBack(const std::function<void()>& whileNoScene) {
        const int scenes = sRun->events.scenes;
        ASSERT_TRUE(game::requestSpaceStarBase(nullptr));
        if (whileNoScene) whileNoScene();
        ASSERT_TRUE(runUntil([scenes] { return sRun->events.scenes >= scenes + 1; })) << "no space scene";
        ASSERT_EQ(base()->getState(), gameAPI::StarBase::stateSpace);
        ASSERT_TRUE(game::requestSpaceStarBase(nullptr));
        ASSERT_TRUE(runUntil([scenes] { return sRun->events.scenes >= scenes + 2; })) << "no ground scene";
        ASSERT_EQ(base()->getState(), gameAPI::StarBase::stateOwn);
    }

    // The sample's run with a picture server beside it, started by this suite's own steps.
    struct Run : program_driver::SampleRun {
        test::TempDir certs;
        test::HttpsServer pictures;
    };
    static inline std::unique_ptr<Run> sRun;
};

// Every seam the program fills is filled once its start has built the own base's scene; every
// seam nothing fills says why.
TEST_F(ProgramStartTest, EverySeamTheProgramFillsIsFilled) {
    ASSERT_GT(seams::count(), 0);
    for (int i = 0; i < seams::count(); ++i) {
        const seams::Row* row = seams::at(i);
        ASSERT_NE(row, nullptr);
        const seams::Seam& seam = row->seam();
        ASSERT_NE(seam.by, nullptr) << seam.name;
        EXPECT_STRNE(seam.by, "") << seam.name;
        if (seam.filler == seams::kProgram) {
            EXPECT_TRUE(row->filled())
                << "the seam " << seam.name << " is empty; " << seam.by << " should fill it";
        }
    }
    EXPECT_TRUE(seams::isStanding(seams::kStart));
    EXPECT_TRUE(seams::isStanding(seams::kShell));
    EXPECT_TRUE(seams::isStanding(seams::kScene));
    // Each page creator the program registers has its own row, so a missing one is named.
    ASSERT_GT(pageprerequisites::getCount(), 0);
    for (int i = 0; i < pageprerequisites::getCount(); ++i) {
        const std::string& page = pageprerequisites::getAt(i)->getName();
        EXPECT_NE(seams::find(("pageprerequisites::registerCreator(" + page + ")").c_str()), nullptr)
            << "the page creator " << page << " has no row of its own";
    }
}

// A building and a decoration bought through the scripts' helper, and a building an offer gives,
// each get one map object of their kind, bound and established, before the scripts hear of them.
TEST_F(ProgramStartTest, WhatThePlayerBuysOrIsGivenGetsItsMapObjectAtOnce) {
    allowPurchases();
    const int towers = base()->getBuildingsCount(Building::btGattlingTower);
    ASSERT_EQ(runLua("local b = StarBaseHelper:createBuilding(" + std::to_string(Building::btGattlingTower) +
                     ", Vec2(52, 52), false)\n"
                     "assert(b, 'not bought')\n"
                     "Log[#Log + 1] = 'returned ' .. b:getUID()\n"
                     "local d = StarBaseHelper:createDecoration(0, Vec2(30, 52))\n"
                     "assert(d, 'decoration not bought')\n"
                     "Log[#Log + 1] = 'returned ' .. d:getUID()\n"),
              "");
    ASSERT_EQ(base()->getBuildingsCount(Building::btGattlingTower), towers + 1);
    ASSERT_GT(base()->getDecorationsCount(), 0);
    const std::string tower =
        std::to_string(base()->getBuildingOfType(Building::btGattlingTower, towers)->getUID());
    const std::string flag =
        std::to_string(base()->getDecoration(base()->getDecorationsCount() - 1)->getUID());
    // The scripts hear of the building as the purchase returns, after its map object stands.
    EXPECT_EQ(log(), "made gattling_tower " + tower + "\nheard onBuildingCreated " + tower + "\nreturned " +
                         tower + "\nmade flag_rus " + flag + "\nreturned " + flag);
    ASSERT_EQ(runLua("Log = {}"), "");
    gameAPI::SpecialOffers::applyActions(givenTower(901, 56, 56));
    ASSERT_NE(base()->getBuildingByUID(901), nullptr);
    EXPECT_EQ(log(), "made gattling_tower 901\nheard onBuildingCreated 901");
}

// What arrives while no scene stands (the space switch tears the own base's scene down) reaches no
// map: a building an offer gives then stands in the base and gets its map object when a ground
// scene is next built. A building a map-object script buys while that scene is built gets
// exactly one.
TEST_F(ProgramStartTest, WhatArrivesWhileNoSceneStandsWaitsForTheNextSceneOfItsKind) {
    allowPurchases();
    constexpr uint32_t kGivenUid = 900;
    const so::SyncActions given = givenTower(kGivenUid, 54, 28);
    // The headquarters' map object of the next ground scene buys a tower on the way.
    ASSERT_EQ(runLua("OnEstablished = function(kind)\n"
                     "    if kind ~= 'headquarters' or not BuyOnTheWay then return end\n"
                     "    BuyOnTheWay = false\n"
                     "    local b = StarBaseHelper:createBuilding(" +
                     std::to_string(Building::btGattlingTower) +
                     ", Vec2(26, 26), false)\n"
                     "    Bought = b and b:getUID() or -1\n"
                     "end\n"),
              "");
    test::AssertCapture asserts;
    switchToSpaceAndBack([&] {
        gameAPI::SpecialOffers::applyActions(given);
        EXPECT_NE(base()->getBuildingByUID(int(kGivenUid)), nullptr);
        EXPECT_EQ(runLua("BuyOnTheWay = (StarBaseHelper:getStarBase():getState() ~= nil)"), "");
    });
    ASSERT_NE(base()->getBuildingByUID(int(kGivenUid)), nullptr) << "the given building is lost";
    EXPECT_FALSE(asserts.has("GameAPIEventHandler::setMapObjectHooks")) << "no scene stood: nothing to tell";
    const std::string bought = luaText("Bought");
    ASSERT_NE(bought, "nil");
    ASSERT_NE(bought, "-1");
    const std::string text = log();
    EXPECT_EQ(countLines(text, "made gattling_tower " + std::to_string(kGivenUid)), 1u) << text;
    EXPECT_EQ(countLines(text, "made gattling_tower " + bought), 1u) << text;
    // A second map object would find the first on its cells, and its failure would end the building.
    EXPECT_EQ(luaText("Bound[" + bought + "]"), "1");
    EXPECT_NE(base()->getBuildingByUID(std::stoi(bought)), nullptr) << "the bought building is lost";
    EXPECT_EQ(runLua("OnEstablished = nil"), "");
}

// Whatever a map-object script or a handler buys while the scene's walk runs gets exactly one map
// object, whatever its buyer's place in the walk: a kind walked after the tower's, garbage, and the
// mercenaries' finish after every map object.
TEST_F(ProgramStartTest, WhatTheWalksScriptsBuyGetsExactlyOneMapObject) {
    allowPurchases();
    // How the row's scene comes: the own base asked for again (the program's first base is its
    // offline answer, the stand-in's has the objects the rows need and a star port cooling down),
    // or the ground scene after a visit to space.
    enum Scene { kOwnBaseAgain, kGroundAgain };
    const struct {
        const char* name;
        const char* buyer; // the kind whose map object's establishment buys; "mercenaries": the handler
        Scene scene;
        int x, y; // the tower's cell
    } rows[] = {
        {"the handler told of the mercenaries' finish", "mercenaries", kOwnBaseAgain, 60, 60},
        {"a wall's script", "wall", kGroundAgain, 26, 30},
        {"a garbage script", "asteroid1", kGroundAgain, 30, 26},
    };
    ASSERT_EQ(runLua("local function buy()\n"
                     "    if not BuyOnTheWay then return end\n"
                     "    BuyOnTheWay = false\n"
                     "    local b = StarBaseHelper:createBuilding(" +
                     std::to_string(Building::btGattlingTower) +
                     ", BuyAt, false)\n"
                     "    Bought = b and b:getUID() or -1\n"
                     "end\n"
                     "OnEstablished = function(kind) if kind == Buyer then buy() end end\n"
                     // Each game logic's handler (the game logic runs anew with each base) buys when
                     // the mercenaries' cooldown ends.
                     "local make = rawget(_G, 'luaCreateGameAPIEventHandler')\n"
                     "rawset(_G, 'luaCreateGameAPIEventHandler', nil)\n"
                     "local function buying(...)\n"
                     "    local handler = make(...)\n"
                     "    if type(handler) == 'table' then\n"
                     "        rawset(handler, 'onMercenariesCooldownExpired', function()\n"
                     "            if Buyer == 'mercenaries' then buy() end\n"
                     "        end)\n"
                     "    end\n"
                     "    return handler\n"
                     "end\n"
                     "local globals = getmetatable(_G)\n"
                     "local index, newindex = globals.__index, globals.__newindex\n"
                     "globals.__index = function(t, key)\n"
                     "    if key == 'luaCreateGameAPIEventHandler' then return buying end\n"
                     "    return index(t, key)\n"
                     "end\n"
                     "globals.__newindex = function(t, key, value)\n"
                     "    if key == 'luaCreateGameAPIEventHandler' then make = value else newindex(t, key, "
                     "value) end\n"
                     "end\n"),
              "");
    // In the scene where it was bought: one map object made and bound, the building in the base.
    const auto check = [] {
        const std::string bought = luaText("Bought");
        ASSERT_NE(bought, "nil") << "nothing was bought on the way:\n" << log();
        ASSERT_NE(bought, "-1") << "the purchase was refused";
        const std::string text = log();
        EXPECT_EQ(countLines(text, "made gattling_tower " + bought), 1u) << text;
        EXPECT_EQ(luaText("Bound[" + bought + "]"), "1");
        EXPECT_NE(base()->getBuildingByUID(std::stoi(bought)), nullptr) << "the bought building is lost";
    };
    const auto buyOnTheWay = [] { EXPECT_EQ(runLua("Log = {}; BuyOnTheWay = true"), ""); };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(runLua("Buyer = '" + std::string(row.buyer) + "'; BuyAt = Vec2(" + std::to_string(row.x) +
                         ", " + std::to_string(row.y) + "); Bought = nil; BuyOnTheWay = false"),
                  "");
        if (row.scene == kOwnBaseAgain) {
            const int scenes = sRun->events.scenes;
            buyOnTheWay();
            ASSERT_EQ(runLua("requestOwnStarBase(0)"), "");
            ASSERT_TRUE(runUntil([scenes] { return sRun->events.scenes > scenes; })) << "no own base";
            ASSERT_NE(base()->getBuildingByUID(int(kStarPortUid)), nullptr) << "not the stand-in's base";
            ASSERT_EQ(base()->getGarbageCount(), 1);
        } else {
            switchToSpaceAndBack(buyOnTheWay);
        }
        if (HasFatalFailure()) return;
        check();
    }
    EXPECT_EQ(runLua("OnEstablished = nil; Buyer = nil"), "");
}

// An offer's picture that downloads becomes a material of the picture's own size through the
// texture loader, named by its file, and the offer becomes active.
TEST_F(ProgramStartTest, AnOfferWhosePictureDownloadsBecomesActiveAndShowsIt) {
    constexpr uint32_t kW = 100, kH = 60;
    const test::Bytes png = test::makeRgbaPng(kW, kH, test::Bytes(kW * kH * 4, 0xC0));
    sRun->pictures.setFile("back.png", std::string(png.begin(), png.end()));
    const std::string url = sRun->pictures.url("/files/back.png");
    so::SpecialOfferDiscount offer = profile_records::discount("spring", so::CRYSTALS_DISCOUNT);
    offer.set_duration(600);
    *offer.mutable_hud_icon_url() = profile_records::resourceUrl("png", url, url);
    for (int language = localisations::ENGLISH; language <= localisations::IRAN; ++language)
        *offer.add_localised_backgrounds() =
            profile_records::background(language, profile_records::resourceUrl("png", url, url));
    gameAPI::SpecialOffers* slot = base()->getSpecialOffers(gameAPI::SpecialOffers::SOT_CRYSTALS_DISCOUNT);
    ASSERT_NE(slot, nullptr);
    slot->setupOfferDiscount(offer);
    const std::string picture =
        "OffersBackgroundspring" + std::to_string(int(gameAPI::SpecialOffers::SOT_CRYSTALS_DISCOUNT));
    ASSERT_TRUE(runUntil([&] { return gameAPI::image_loader::isLoaded(picture.c_str()); })) << picture;
    int frames = 0;
    runUntil([&] { return slot->isOfferActive() || ++frames > 3; });
    EXPECT_TRUE(slot->isOfferActive());
    const char* name = slot->getBackgroundMaterial();
    ASSERT_NE(name, nullptr);
    const Material* material = Material::get(name);
    ASSERT_NE(material, nullptr) << name;
    EXPECT_EQ(material->getWidth(), kW);
    EXPECT_EQ(material->getHeight(), kH);
    ASSERT_NE(material->getTexture(), nullptr);
    EXPECT_FLOAT_EQ(material->getTexCoordX2(), float(kW) / float(material->getTexture()->getWidth()));
    EXPECT_FLOAT_EQ(material->getTexCoordY2(), float(kH) / float(material->getTexture()->getHeight()));
    slot->cancelOffer();
}

// With the camera over a cell, the editor starts its search at that cell made even, towards zero.
TEST_F(ProgramStartTest, TheEditorStartsWhereThePlayerLooks) {
    const struct {
        float x, y;
        float startX, startY;
    } rows[] = {{13.7f, -4.2f, 12.0f, -4.0f}, {-3.5f, 5.0f, -2.0f, 4.0f}, {41.0f, 40.9f, 40.0f, 40.0f}};
    Render* render = Render::getInstance();
    ASSERT_NE(render, nullptr);
    // A small screen: the camera may stand over cells near the map's corners.
    render->setViewport(64, 64);
    const math::Vec2 was = cameraorl::getPos();
    for (const auto& row : rows) {
        const math::Vec2 point = map::cellToPos(math::Vec2(row.x, row.y)) * cameraorl::getScale();
        cameraorl::setPos(point.x, point.y, cameraorl::aForce);
        const math::Vec2 start = base()->editorStartCell();
        EXPECT_EQ(start.x, row.startX) << row.x << ", " << row.y;
        EXPECT_EQ(start.y, row.startY) << row.x << ", " << row.y;
    }
    render->setViewport(kWidth, kHeight);
    cameraorl::setPos(was.x, was.y, cameraorl::aForce);
}

// A page's script that asks for a developer's base without the right is refused with the box, and
// the box's close restarts the game side once the script's call has returned to the page: the
// script hears its answer, the pages and their script state go at the frame's end, and the frames
// that follow run the new page on a new state until the own base's scene stands again.
TEST_F(ProgramStartTest, ARefusedDeveloperRequestRestartsTheGameOnceTheScriptsCallReturned) {
    if (!base()->isItMyBase()) { // the offline answer's: the stand-in's names the player
        const int scenes = sRun->events.scenes;
        ASSERT_EQ(runLua("requestOwnStarBase(0)"), "");
        ASSERT_TRUE(runUntil([scenes] { return sRun->events.scenes > scenes && base(); })) << "no own base";
    }
    ASSERT_TRUE(base()->isItMyBase());
    ASSERT_FALSE(base()->canManageOwnStarBase());
    static std::vector<std::string> sBoxes;
    sBoxes.clear();
    // Closed at once, as the platform's box is once it is answered.
    platform::setShowMessageBoxCallback(
        [](const char* title, const char* text, platform::MessageBoxCallback onClose) {
            sBoxes.push_back(std::string(title) + ": " + text);
            if (onClose) onClose();
        });
    test::AssertCapture asserts;
    test::LogCapture lines;
    const uint32_t generation = luaKiv::getStateGeneration();
    const int scenes = sRun->events.scenes;
    // The page's next frame asks; the rest of that frame's call runs after the answer.
    ASSERT_EQ(runLua("local update = HUD.onUpdate\n"
                     "function HUD.onUpdate(dt)\n"
                     "    HUD.onUpdate = update\n"
                     "    print('@@answer ' .. tostring(dev_requestStarBase('', false, false)))\n"
                     "    update(dt)\n"
                     "    print('@@after the answer')\n"
                     "end\n"
                     "local destroy = HUD.onDestroy\n"
                     "function HUD.onDestroy(...)\n"
                     "    print('@@page closed')\n"
                     "    return destroy(...)\n"
                     "end\n"),
              "");
    ASSERT_TRUE(runUntil([generation] { return aNewPageStands(generation); })) << "no restart";
    EXPECT_EQ(sBoxes, std::vector<std::string>{"error: You have not permission for this action!"});
    const std::string text = lines.text();
    // The printed lines, not the chunk's own text the log shows with them.
    const size_t answer = text.find("@@answer false\n"), after = text.find("@@after the answer\n"),
                 closed = text.find("@@page closed\n");
    ASSERT_NE(answer, std::string::npos) << text;
    ASSERT_NE(after, std::string::npos) << text;
    ASSERT_NE(closed, std::string::npos) << "the page asking stays";
    EXPECT_LT(answer, after);
    EXPECT_LT(after, closed) << "the page closed under its script's call";
    EXPECT_NE(dynamic_cast<const GUIPage*>(page_manager::getPage()), nullptr);
    // Frames on the new page, its own scripts' onUpdate among them, up to the own base's scene.
    ASSERT_EQ(runLua("Frames = 0\n"
                     "local update = HUD.onUpdate\n"
                     "function HUD.onUpdate(dt) Frames = Frames + 1 update(dt) end\n"),
              "");
    ASSERT_TRUE(runUntil([scenes] { return sRun->events.scenes > scenes && base(); })) << "no own base again";
    ASSERT_TRUE(runUntil([] { return luaText("Frames >= 3") == "true"; })) << luaText("Frames");
    // The stand-in's base reports one record of its own at each load; nothing else is reported.
    for (const std::string& raised : asserts.expressions())
        EXPECT_EQ(raised, "level >= 0 && level <= maxLevel");
    EXPECT_EQ(sBoxes.size(), 1u);
    platform::setShowMessageBoxCallback(&kiv_win32::showMessageBox);
    // The later cases read what the recorder notes.
    EXPECT_EQ(runLua(kRecorder), "");
}

// A request sent again after a network error tells the scripts the connection's state, as the
// transport does on each retry (EVENT_GS_CONNECTION_STATE with the request's address under the
// base's): the sample's scripts answer the call without a Lua error.
TEST_F(ProgramStartTest, ARetriedRequestTellsTheScriptsTheConnectionsState) {
    ASSERT_EQ(runLua("local answer = onInternetConnectionStateChanged\n"
                     "function onInternetConnectionStateChanged(state)\n"
                     "    Log[#Log + 1] = 'connection ' .. tostring(state)\n"
                     "    return answer(state)\n"
                     "end"),
              "");
    test::LogCapture lines;
    const std::string url = sRun->server.serverURL() + "proto_gs_api/star_base/owner/apply_actions";
    GSProtocol::ConnectionState state = {0, url.c_str()};
    event::send(EVENT_GS_CONNECTION_STATE, &state);
    EXPECT_EQ(log(), "connection 0");
    EXPECT_EQ(lines.countOf("onInternetConnectionStateChanged"), 0u) << lines.text();
    EXPECT_EQ(lines.countOf("attempt to call"), 0u) << lines.text();
}

} // namespace
} // namespace program_start_test

namespace program_start_test {
namespace {

// A popup that opens itself as it starts, and as it closes closes the top and opens itself again,
// opened once by the HUD page's frame and then closed once by the next: each frame's call ends
// with the stack full and no more popups made than one call may make; once every popup has closed
// and a frame has passed, no page, closed page or element of theirs is left. The script stops
// opening at 200 made: a chain without end shows as 200.
TEST_F(ProgramStartTest, APopupThatOpensItselfAgainEndsInsideTheFrameThatOpenedIt) {
    ASSERT_NE(dynamic_cast<const GUIPage*>(page_manager::getPage()), nullptr);
    ASSERT_EQ(page_manager::getPopupCount(), 0);
    ASSERT_EQ(
        runLua("Reopen = {made = 0}\n"
               "function Reopen.open()\n"
               "    if Reopen.made < 200 then showPopupFromLUA('scripts/ui/Reopen.lua', 20000, false) end\n"
               "end\n"
               "function Reopen.onCreate()\n"
               "    Reopen.made = Reopen.made + 1\n"
               "    Reopen.open()\n"
               "    return UIElement_create('ReopenRoot', true)\n"
               "end\n"
               "function Reopen.onUpdate(dt) end\n"
               "function Reopen.onDestroy() closePopupFromLUA(false) Reopen.open() end\n"
               "local update = HUD.onUpdate\n"
               "function HUD.onFrameOnce(act)\n"
               "    function HUD.onUpdate(dt)\n"
               "        HUD.onUpdate = update\n"
               "        Reopen.made = 0\n"
               "        act()\n"
               "        Reopen.frameMade = Reopen.made\n"
               "        update(dt)\n"
               "    end\n"
               "end\n"),
        "");
    test::AssertCapture asserts; // the stack's cap reached
    const struct Step {
        const char* name;
        const char* act;
    } steps[] = {{"opened once", "Reopen.open"}, {"closed once", "function() closePopupFromLUA(false) end"}};
    for (const Step& step : steps) {
        ASSERT_EQ(runLua(std::string("Reopen.frameMade = nil HUD.onFrameOnce(") + step.act + ")"), "");
        ASSERT_TRUE(runUntil([] { return luaText("Reopen.frameMade") != "nil"; })) << step.name;
        const int made = std::stoi(luaText("Reopen.frameMade"));
        EXPECT_GE(made, page_manager::kMaxPopups) << step.name;
        EXPECT_LE(made, page_manager::kMaxPopupsPerEntry) << step.name;
        EXPECT_EQ(page_manager::getPopupCount(), page_manager::kMaxPopups) << step.name;
        EXPECT_EQ(PopupPage::getNumPopups(), page_manager::kMaxPopups) << step.name;
    }
    EXPECT_TRUE(asserts.has("gPopups.canAdd()"));
    EXPECT_FALSE(asserts.has("a popup's place was kept while it was made"));
    ASSERT_EQ(runLua("closePopupFromLUA(true)"), "");
    int frames = 0;
    ASSERT_TRUE(runUntil([&frames] { return ++frames > 1; }));
    EXPECT_EQ(PopupPage::getNumPopups(), 0);
    EXPECT_EQ(page_manager::getPopupCount(), 0);
    EXPECT_EQ(page_manager::getNumClosedPages(), 0);
    EXPECT_EQ(UIElement::getNumRetired(), 0);
    EXPECT_EQ(UIElement::getRoot()->getChild("ReopenRoot"), nullptr);
    EXPECT_EQ(runLua("Reopen = nil HUD.onFrameOnce = nil"), "");
}

// Ten thousand print positions of a chunk printing once a frame, and a hundred of the program's
// classes' getters called with a table for each argument, through the program's print, its
// converters' warnings, its log lock and its frames' flush, leave the program's own sites their
// room: a native line from a new site in each of the last frames is in log.txt, and so is the count
// of the positions past the scripts' share.
TEST_F(ProgramStartTest, ScriptPrintPositionsLeaveTheProgramsOwnLinesTheirRoom) {
    constexpr int kPositions = 10000, kBindings = 100, kFrames = 90, kFromFrame = 60;
    std::string chunk = "function PrintFlood()\n";
    for (int i = 0; i < kPositions; ++i)
        chunk += "print('flood')\n";
    chunk += "end\n";
    // The classes' getters, by name: a getter asks for no change, whatever its arguments.
    chunk += "Getters = {}\n"
             "for class, t in pairs(_G) do\n"
             "    if type(t) == 'table' and type(class) == 'string' then\n"
             "        for name, f in pairs(t) do\n"
             "            if type(name) == 'string' and name:match('^get%u') and type(f) == 'function' and\n"
             "                debug.getinfo(f, 'S').what == 'C' then\n"
             "                Getters[#Getters + 1] = class .. '.' .. name\n"
             "            end\n"
             "        end\n"
             "    end\n"
             "end\n"
             "table.sort(Getters)\n"
             "for i = #Getters, " +
             std::to_string(kBindings + 1) +
             ", -1 do Getters[i] = nil end\n"
             "for i, name in ipairs(Getters) do\n"
             "    local class, method = name:match('^(.-)%.(.*)$')\n"
             "    Getters[i] = _G[class][method]\n"
             "end\n"
             "function CallGetters()\n"
             "    for _, f in ipairs(Getters) do pcall(f, {}, {}, {}) end\n"
             "end";
    luaKiv::scriptLibraries::openTestLibraries(luaKiv::getLuaState()); // debug.getinfo
    ASSERT_EQ(runLua(chunk), "");
    ASSERT_EQ(luaText("#Getters"), std::to_string(kBindings));
    test::gLogNow = test::kLogSecond;
    kiv_log_setClock(&test::drivenLogClock);
    int frames = 0, nativeLines = 0;
    const bool ran = runUntil([&frames, &nativeLines] {
        test::gLogNow += test::kLogSecond / 60;
        EXPECT_EQ(runLua("PrintFlood() CallGetters()"), "");
        if (frames >= kFromFrame) {
            const std::string site = "fresh/site" + std::to_string(frames) + ".cpp";
            kiv_log(elError, site.c_str(), "f", frames, "a native line after the prints\n");
            ++nativeLines;
        }
        return ++frames >= kFrames;
    });
    kiv_log_setClock(nullptr);
    ASSERT_TRUE(ran);
    const std::string text = readAll(sRun->dir.file("log.txt"));
    EXPECT_GE(nativeLines, kFrames - kFromFrame);
    EXPECT_EQ(test::occurrencesIn(text, "a native line after the prints\n"), size_t(nativeLines));
    EXPECT_NE(text.find("actual return type is [table]"), std::string::npos) << "the getters warned";
    EXPECT_NE(text.find(" more like this from other script positions)\n"), std::string::npos)
        << "the frames' flush writes the held count";
}

// A file's size; -1 when it is missing.
int64_t sizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? int64_t(info.st_size) : -1;
}

// A script printing two hundred positions of 16 KB lines every frame for twenty seconds of the
// log's driven clock, through the program's print, its log lock and its frames' flush, with
// log.txt already holding most of its size: the flood rolls the file, log.txt and log.1.txt each
// hold no more than the log's size, the program's own line of every frame is in the two together,
// and the script lines write no more than their bytes a second. A fatal report raised at the end,
// in a child, is in log.txt with the counts of what the log held.
TEST_F(ProgramStartTest, AScriptsPrintFloodKeepsTheLogWithinItsSizeAndItsBytesASecond) {
    // Thirty frames a second of the log's clock: each position prints below its site's rate.
    constexpr int kPositions = 200, kSeconds = 20, kPerSecond = 30, kFrames = kSeconds * kPerSecond;
    // A print's line of 16,400 bytes: two values, each within what a value shows.
    std::string chunk = "A, B = string.rep('a', 9999), string.rep('b', 6400)\nfunction Flood16()\n";
    for (int i = 0; i < kPositions; ++i)
        chunk += "print(A, B)\n";
    chunk += "end\n";
    ASSERT_EQ(runLua(chunk), "");
    const std::string current = sRun->dir.file("log.txt"), rolled = sRun->dir.file("log.1.txt");
    // All but a million and a half bytes of the file's room before it rolls.
    constexpr int64_t kFilled = kLogFileBytes - kLogReserveBytes - 1500000;
    kiv_log(elInfo, "flood_fill.cpp", "f", 1, "the file's room is taken\n");
    testing::internal::CaptureStdout();
    for (int i = 0; i < 1000 && sizeOf(current) < kFilled; ++i)
        kiv_log_append("%s\n", std::string(15999, 'f').c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_GE(sizeOf(current), kFilled);
    ASSERT_LT(sizeOf(current), kFilled + 16000);
    ASSERT_EQ(sizeOf(rolled), -1);

    test::gLogNow = 1000 * test::kLogSecond;
    kiv_log_setClock(&test::drivenLogClock);
    kiv_log_restartSites(); // every site's second on the driven clock
    int frames = 0;
    const bool ran = runUntil([&frames] {
        if (frames >= kFrames) return true;
        test::gLogNow += test::kLogSecond / kPerSecond;
        EXPECT_EQ(runLua("Flood16()"), "");
        kiv_log(elInfo, "flood_frames.cpp", "f", 1, "frame %d\n", frames);
        return ++frames >= kFrames;
    });
    ASSERT_TRUE(ran);
    EXPECT_LE(sizeOf(current), kLogFileBytes);
    EXPECT_LE(sizeOf(rolled), kLogFileBytes);
    const std::string text = readAll(rolled) + readAll(current);
    EXPECT_EQ(readAll(current).rfind("(the lines before are in log.1.txt", 0), 0u)
        << "the flood rolled the file";
    int64_t bytes[kSeconds] = {};
    int next = 0, held = 0;
    for (size_t at = text.find(" > A, B = "), end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(at, std::min<size_t>(end - at, 200));
        int frame = -1;
        if (line.rfind(" > A, B = ", 0) == 0) {
            ASSERT_LT(next, kFrames);
            bytes[next / kPerSecond] += int64_t(end - at + 1); // the frame's prints come before its line
        } else if (sscanf(line.c_str(), " * flood_frames.cpp > f() [1]:  frame %d", &frame) == 1) {
            EXPECT_EQ(frame, next) << "the program's line of each frame";
            next = frame + 1;
        } else if (line.rfind("(", 0) == 0 && line.find(" more script lines past") != std::string::npos) {
            ++held;
        }
    }
    EXPECT_EQ(next, kFrames) << "the program's lines of every frame, the last second's included";
    for (int second = 0; second < kSeconds; ++second) {
        EXPECT_LE(bytes[second], kLogScriptBytesPerSecond) << "second " << second;
        EXPECT_GE(bytes[second], 6 * 16400) << "second " << second;
    }
    EXPECT_GE(held, kSeconds - 1) << "a count of the lines past the share's bytes each second";

    // The end: a fatal report in a child, after another frame's prints in the same second.
    const int64_t before = sizeOf(current);
    fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(120);
        kiv_setAssertObserver(nullptr);
        runLua("Flood16()");
        __kiv_assert("flood_end.cpp", 1, "the flood's end", true);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    kiv_log_restartSites();
    kiv_log_setClock(nullptr);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    const std::string end = readAll(current).substr(size_t(before));
    EXPECT_LE(sizeOf(current), kLogFileBytes);
    const size_t report =
        end.find("assertion fault in file flood_end.cpp at line 1 with expresion 'the flood's end'");
    ASSERT_NE(report, std::string::npos) << end.substr(0, 2000);
    EXPECT_NE(end.find(" more script lines past the scripts' ", report), std::string::npos)
        << end.substr(report);
    EXPECT_NE(end.find(" more like this from other script positions)", report), std::string::npos)
        << end.substr(report);
}

// A page's frame that runs a pattern past its call's time bound, or one nesting past the matcher's
// depth, ends that call with its error in the log, and the page's later frames run.
TEST_F(ProgramStartTest, APatternPastTheMatchersBoundsEndsItsFrameCallAndThePageGoesOn) {
    test::LogCapture lines;
    ASSERT_EQ(
        runLua("Frames = 0\n"
               "local update = HUD.onUpdate\n"
               "function HUD.onUpdate(dt)\n"
               "    Frames = Frames + 1\n"
               "    if Frames == 1 then string.find(string.rep('a', 40), string.rep('a-', 10) .. 'b') end\n"
               "    if Frames == 2 then ('a'):rep(300000):find(('a?'):rep(150000)) end\n"
               "    if Frames >= 3 then HUD.onUpdate = update end\n"
               "    update(dt)\n"
               "end\n"),
        "");
    ASSERT_TRUE(runUntil([] { return luaText("Frames >= 3") == "true"; })) << luaText("Frames");
    ASSERT_EQ(runLua("Frames = 0\n"
                     "local update = HUD.onUpdate\n"
                     "function HUD.onUpdate(dt) Frames = Frames + 1 HUD.onUpdate = update update(dt) end\n"),
              "");
    ASSERT_TRUE(runUntil([] { return luaText("Frames >= 1") == "true"; })) << "no later frame";
    // Each call failed once: the host's line for the failed frame call.
    EXPECT_EQ(lines.countOf(std::string("onUpdate ") + callClock::endedMessage()), 1u) << lines.text();
    EXPECT_EQ(lines.countOf("onUpdate [string \"Frames = 0...\"]:6: pattern too complex"), 1u)
        << lines.text();
}

// The process's peak resident memory (VmHWM), in bytes.
int64_t peakResident() {
    std::istringstream status(readAll("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// The page's frames make full-size materials, eight a frame, until 200 were asked for: they stop at
// the textures' share, sixteen of 16 MiB at most, long before the registry's 2,048 textures, each
// refusal said by the ledger alone; the page's later frames run, and what the page made goes back
// to the share when it releases it.
TEST_F(ProgramStartTest, FullSizeMaterialsStopAtTheTexturesShareAndThePagePlaysOn) {
    const uint64_t share = ledger::shareOf(ledger::Kept::textures);
    const uint64_t before = ledger::charged(ledger::Kept::textures);
    const int textures = Texture::getTexturesCount();
    const int64_t peakBefore = peakResident();
    ASSERT_EQ(
        runLua("Big = {asked = 0, made = {}, frames = 0}\n"
               "local update = HUD.onUpdate\n"
               "function HUD.onUpdate(dt)\n"
               "    Big.frames = Big.frames + 1\n"
               "    for i = 1, 8 do\n"
               "        if Big.asked < 200 then\n"
               "            Big.asked = Big.asked + 1\n"
               "            local name = 'big' .. Big.asked\n"
               "            if Material_createWithSizeAndColor(name, Vec2(2048, 2048), 0xff204080) then\n"
               "                Big.made[#Big.made + 1] = name\n"
               "            elseif not Big.refusedAt then\n"
               "                Big.refusedAt = Big.asked\n"
               "            end\n"
               "        end\n"
               "    end\n"
               "    update(dt)\n"
               "end\n"
               "Big.update = update\n"),
        "");
    test::LogCapture log;
    test::AssertCapture asserts;
    ASSERT_TRUE(runUntil([] { return luaText("Big.asked") == "200"; }));
    const int framesAtEnd = std::stoi(luaText("Big.frames"));
    ASSERT_TRUE(runUntil([framesAtEnd] { return std::stoi(luaText("Big.frames")) >= framesAtEnd + 10; }))
        << "the page's later frames run";
    const int made = std::stoi(luaText("#Big.made"));
    const uint64_t fullSize = 16 * ledger::kMiB;
    // Each make asks room for its fill and its upload at once.
    const int room = int((share - before - fullSize) / fullSize);
    EXPECT_EQ(made, room) << "the first refusal comes within one make of the share";
    EXPECT_EQ(luaText("Big.refusedAt"), std::to_string(room + 1));
    EXPECT_LE(ledger::charged(ledger::Kept::textures), share);
    // The page's own textures (its texts) come and go meanwhile.
    EXPECT_LE(Texture::getTexturesCount(), textures + made + 4) << "long before the registry's 2,048";
    EXPECT_GE(
        log.countOf("memory: a texture of 33554432 bytes would pass what the program keeps (textures: "), 1u);
    EXPECT_EQ(log.countOf("Fail to create texture"), 0u);
    EXPECT_TRUE(asserts.raised().empty()) << "no report beside the ledger's line";
    const int64_t peak = peakResident();
    std::printf("textures: %d full-size materials made of 200 asked; VmHWM %lld MiB before, %lld MiB after\n",
                made, (long long)(peakBefore >> 20), (long long)(peak >> 20));
    RecordProperty("VmHWMBeforeMiB", int(peakBefore >> 20));
    RecordProperty("VmHWMAfterMiB", int(peak >> 20));
    // What the materials made resident is what the share held (their uploads and a fill at a
    // time); the sanitizers' quarantine keeps the freed fills resident on top.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int64_t kQuarantine = 256 << 20;
#else
    constexpr int64_t kQuarantine = 0;
#endif
    EXPECT_LE(peak - peakBefore, int64_t(share - before) + kQuarantine);

    ASSERT_EQ(runLua("HUD.onUpdate = Big.update\n"
                     "for _, name in ipairs(Big.made) do Material_release(name) end\n"
                     "Big = nil\n"),
              "");
    EXPECT_LT(ledger::charged(ledger::Kept::textures), before + fullSize);
    EXPECT_EQ(Material::get("big1"), nullptr);
    EXPECT_LT(Texture::getTexturesCount(), textures + 4);
}

// The page's frames make sounds of content templates, one a frame, each a WAV of 4 MiB of IMA
// ADPCM that decodes to four times its bytes: they stop at the sounds' share, each refusal said by
// the ledger alone, the sounds made play on with the page's later frames, and what the page made
// goes back to the share when it removes it.
TEST_F(ProgramStartTest, SoundsStopAtTheSoundsShareAndThePagePlaysOn) {
    SoundManager* manager = SoundManager::getInstance();
    ASSERT_TRUE(manager && SoundManager::isAvailable());
    constexpr int kSounds = 12;
    file::Path folder;
    ASSERT_TRUE(file::getFullPath(file::stData, "ledger_sounds", folder));
    struct Folder {
        std::string path;
        ~Folder() { std::filesystem::remove_all(path); }
    } made{folder.c_str()};
    std::filesystem::create_directories(made.path);
    std::string wav = "RIFF....WAVEfmt ";
    const auto put = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(char(value >> (8 * i)));
    };
    // Mono IMA ADPCM in blocks of 256 bytes, its 20-byte format chunk, a fact chunk, the data.
    const uint32_t dataBytes = 4u << 20;
    put(20, 4), put(17, 2), put(1, 2), put(22050, 4), put(11100, 4), put(256, 2), put(4, 2), put(2, 2),
        put(505, 2);
    wav += "fact", put(4, 4), put(dataBytes / 256 * 505, 4);
    wav += "data", put(dataBytes, 4);
    wav += std::string(dataBytes, '\0');
    const uint32_t riff = uint32_t(wav.size() - 8);
    for (int i = 0; i < 4; ++i)
        wav[4 + i] = char(riff >> (8 * i));
    for (int i = 1; i <= kSounds; ++i) {
        std::ofstream(made.path + "/big" + std::to_string(i) + ".wav", std::ios::binary) << wav;
        GameSoundTemplate* templ =
            GameSoundTemplate::create("single", ("ledger_big" + std::to_string(i)).c_str());
        ASSERT_NE(templ, nullptr);
        plist::Element* description = plist::Element::create(plist::tDict, nullptr, nullptr);
        plist::Elem(description)
            .addString("name", ("ledger_sounds/big" + std::to_string(i) + ".wav").c_str());
        ASSERT_TRUE(templ->load(plist::Elem(description)));
        plist::Element::release(description);
    }
    // What one load asks for (its decoded copy and the device's, as the header gives them) and
    // what its buffer then holds.
    SoundLoader* probe = SoundLoader::open("ledger_sounds/big1.wav", "", file::stData, false);
    ASSERT_EQ(probe->getError(), SoundLoader::eNoError);
    const uint64_t asked = 2 * probe->getChargedBytes(), kept = probe->getDataSize();
    probe->release();
    const uint64_t share = ledger::shareOf(ledger::Kept::sounds);
    const uint64_t before = ledger::charged(ledger::Kept::sounds);
    const int room = int((share - before - asked) / kept) + 1;
    ASSERT_LT(room, kSounds);
    const auto buffers = [manager] {
        int n = 0;
        for (uint32_t i = 0; i < manager->getNumBuffers(); ++i)
            n += std::strncmp(manager->getBufferAt(i)->getName(), "ledger_sounds/", 14) == 0;
        return n;
    };

    ASSERT_EQ(
        runLua("Snd = {asked = 0, made = {}, frames = 0}\n"
               "Snd.update = HUD.onUpdate\n"
               "function HUD.onUpdate(dt)\n"
               "    Snd.frames = Snd.frames + 1\n"
               "    if Snd.asked < " +
               std::to_string(kSounds) +
               " then\n"
               "        Snd.asked = Snd.asked + 1\n"
               "        local sound = GameSound_create('ledger_big' .. Snd.asked)\n"
               "        if sound then sound:setLoop(true) sound:play() Snd.made[#Snd.made + 1] = sound end\n"
               "    end\n"
               "    Snd.update(dt)\n"
               "end\n"),
        "");
    test::LogCapture log;
    test::AssertCapture asserts;
    ASSERT_TRUE(runUntil([] { return luaText("Snd.asked") == std::to_string(kSounds); }));
    const int framesAtEnd = std::stoi(luaText("Snd.frames"));
    ASSERT_TRUE(runUntil([framesAtEnd] { return std::stoi(luaText("Snd.frames")) >= framesAtEnd + 10; }))
        << "the page's later frames run";
    EXPECT_EQ(buffers(), room) << "the first refusal comes at the share";
    EXPECT_LE(ledger::charged(ledger::Kept::sounds), share);
    EXPECT_EQ(log.countOf("memory: a sound's samples and their buffer of " + std::to_string(asked)),
              size_t(kSounds - room));
    EXPECT_FALSE(log.contains("Fail to load sound")) << "no line beside the ledger's";
    EXPECT_FALSE(log.contains("Couldn't create SoundSource"));
    EXPECT_TRUE(asserts.raised().empty());
    EXPECT_EQ(luaText("Snd.made[1]:isPlaying()"), "true") << "what was made plays on";

    ASSERT_EQ(runLua("HUD.onUpdate = Snd.update\n"
                     "for _, sound in ipairs(Snd.made) do GameSound_remove(sound) end\n"
                     "Snd = nil\n"),
              "");
    manager->removeUnusedBuffers(false);
    EXPECT_EQ(buffers(), 0);
    EXPECT_EQ(ledger::charged(ledger::Kept::sounds), before);
    for (int i = 1; i <= kSounds; ++i)
        GameSoundTemplate::remove(("ledger_big" + std::to_string(i)).c_str());
}

// The start removed what the earlier run left: the program's temporary files and a pack folder
// past a pack's depth, and nothing a script saved; the ledger is what a walk of the folders finds,
// at the start and after the cases before this one played. The earlier script saves are the
// scripts' to read, save again and remove; a name of a temporary's shape is refused with one line.
TEST_F(ProgramStartTest, TheStartRemovedWhatWasLeftAndTheLedgerIsTheWalk) {
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(
            std::filesystem::exists(sRun->dir.file("documents/big_req_left" + std::to_string(i) + ".plist")));
    for (const char* name : kTemporaries)
        EXPECT_FALSE(std::filesystem::exists(sRun->dir.file(std::string("documents/") + name))) << name;
    EXPECT_FALSE(std::filesystem::exists(sRun->dir.file(kDeepPackFolder)));
    EXPECT_TRUE(disk::counted(disk::Kind::packs));
    EXPECT_TRUE(disk::counted(disk::Kind::scriptSaves));
    test::expectLedgerIsTheWalk();
    for (const char* name : kEarlierSaves) {
        SCOPED_TRACE(name);
        const std::string quoted = std::string("'") + name + "'";
        EXPECT_EQ(luaText("plist_loadFromFile(" + quoted + ", file.stDocuments):getElem('runs'):getInt()"),
                  "3");
        ASSERT_EQ(
            runLua("local saved = plist_createNewDict() saved:addInt('runs', 4) Saved = plist_saveToFile(" +
                   quoted + ", file.stDocuments, saved, true) saved:clear()"),
            "");
        EXPECT_EQ(luaText("Saved"), "true");
        EXPECT_EQ(luaText("plist_loadFromFile(" + quoted + ", file.stDocuments):getElem('runs'):getInt()"),
                  "4");
        EXPECT_EQ(luaText("tools_removeFile(file.stDocuments, " + quoted + ")"), "true");
        EXPECT_FALSE(std::filesystem::exists(sRun->dir.file(std::string("documents/") + name)));
    }
    test::LogCapture log;
    EXPECT_EQ(luaText("plist_saveToFile('a.tmp1_2', file.stDocuments, plist_createNewDict(), true)"),
              "false");
    EXPECT_EQ(log.countOf("refused 'a.tmp1_2'"), 1u) << log.text();
    EXPECT_FALSE(std::filesystem::exists(sRun->dir.file("documents/a.tmp1_2")));
    test::expectLedgerIsTheWalk();
}

// What a script saves is held on disk to its kind's share, in bytes (64 MiB: 4 MiB documents) and in
// files (1,024: empty documents), each refusal one line; a script neither saves over nor removes
// the program's own files.
TEST_F(ProgramStartTest, AScriptsSavesAreHeldToTheirShareAndNeverTakeTheProgramsFiles) {
    using disk::Kind;
    if (!file::isExists(file::stDocuments, "profile.plist")) {
        ASSERT_TRUE(file::writeData(file::stDocuments, "profile.plist", file::Reader::Document, "kept", 4,
                                    true, false));
    }
    const std::string profile = readAll("documents/profile.plist");
    ASSERT_FALSE(profile.empty());
    const uint64_t share = disk::shareBytes(Kind::scriptSaves);
    ASSERT_EQ(share, 64u << 20);
    {
        test::LogCapture log;
        ASSERT_EQ(runLua(R"(
            local big = plist_createNewDict()
            big:addString("s", string.rep("a", 4 * 1024 * 1024))
            Saved = 0
            for i = 1, 100 do
                if not plist_saveToFile("big_" .. i .. ".plist", file.stDocuments, big, true) then break end
                Saved = Saved + 1
            end
            big:clear()
        )"),
                  "");
        const int saved = std::stoi(luaText("Saved"));
        const uint64_t each = file::getFileSize(file::stDocuments, "big_1.plist");
        ASSERT_GT(each, 4u << 20);
        EXPECT_GT(saved, 0);
        EXPECT_LE(disk::bytesOf(Kind::scriptSaves), share);
        EXPECT_GT(disk::bytesOf(Kind::scriptSaves) + each, share) << saved << " saved";
        EXPECT_FALSE(
            file::isExists(file::stDocuments, ("big_" + std::to_string(saved + 1) + ".plist").c_str()));
        EXPECT_EQ(log.countOf("Disk: refused"), 1u) << log.text().substr(0, 2000);
        EXPECT_TRUE(log.contains("the script saves hold"));
    }
    {
        test::LogCapture log;
        const uint32_t before = disk::filesOf(Kind::scriptSaves) - uint32_t(std::stoi(luaText("Saved")));
        ASSERT_EQ(runLua(R"(
            for i = 1, 100 do tools_removeFile(file.stDocuments, "big_" .. i .. ".plist") end
            local empty = plist_createNewDict()
            Saved = 0
            for i = 1, 100000 do
                if plist_saveToFile("empty_" .. i .. ".plist", file.stDocuments, empty, true) then Saved = Saved + 1 end
            end
        )"),
                  "");
        EXPECT_EQ(disk::filesOf(Kind::scriptSaves), disk::shareFiles(Kind::scriptSaves));
        EXPECT_EQ(uint32_t(std::stoi(luaText("Saved"))) + before, disk::shareFiles(Kind::scriptSaves));
        EXPECT_GE(log.countOf("Disk: refused"), 1u);
    }
    {
        test::LogCapture log;
        EXPECT_EQ(luaText("plist_saveToFile('profile.plist', file.stDocuments, plist_createNewDict(), true)"),
                  "false");
        EXPECT_EQ(luaText("tools_removeFile(file.stDocuments, 'profile.plist')"), "false");
        EXPECT_EQ(log.countOf("a file of the player's documents"), 2u) << log.text();
    }
    EXPECT_EQ(readAll("documents/profile.plist"), profile);
    ASSERT_EQ(runLua("for i = 1, 1100 do tools_removeFile(file.stDocuments, 'empty_' .. i .. '.plist') end"),
              "");
    EXPECT_LT(disk::filesOf(Kind::scriptSaves), 64u);
}

// A page's frame call that spins is ended at the bound of one call, on the main thread's processor
// time, whatever catch, thread or reader of the script's lies between: each says one line and the
// page's later frames run. A script has no hook setter: the test's debug library gives one.
TEST_F(ProgramStartTest, ASpinningFrameCallEndsWithOneLineAndThePageGoesOn) {
    // The test's debug library, for the case of a hook setter: a script's state has none.
    luaKiv::scriptLibraries::openTestLibraries(luaKiv::getLuaState());
    ASSERT_EQ(runLua("Spin = {frames = 0, update = HUD.onUpdate}\n"
                     "local update = HUD.onUpdate\n"
                     "function HUD.onUpdate(dt)\n"
                     "    Spin.frames = Spin.frames + 1\n"
                     "    local code = Spin.code\n"
                     "    Spin.code = nil\n"
                     "    if code then Spin.at = Spin.frames code() end\n"
                     "    update(dt)\n"
                     "end\n"),
              "");
    const struct {
        const char* what;
        const char* code;
    } cases[] = {
        {"a loop", "while true do end"},
        {"under pcall in a loop", "while true do pcall(function() while true do end end) end"},
        {"under xpcall in a loop",
         "while true do xpcall(function() while true do end end, function(e) return e end) end"},
        {"in xpcall's handler", "xpcall(error, function() while true do end end)"},
        {"in a coroutine",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"in a wrapped coroutine",
         "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"in load's reader", "while true do load(function() while true do end end) end"},
        {"after debug.sethook() cleared the host's hook", "debug.sethook() while true do end"},
        {"in a finaliser the frame's collection runs",
         "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil\n"
         "while true do pcall(collectgarbage, 'collect') end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture lines;
        const uint64_t ended = callClock::getEndedCalls();
        ASSERT_EQ(runLua(std::string("Spin.at = nil Spin.code = assert(loadstring([[") + c.code + "]]))"),
                  "");
        ASSERT_TRUE(runUntil([] {
            return luaText("Spin.at ~= nil and Spin.frames >= Spin.at + 3") == "true";
        })) << luaText("Spin.frames");
        EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
        // The call's failure line, and the script error's report that every failed call makes.
        EXPECT_EQ(lines.countOf(std::string("onUpdate ") + callClock::endedMessage()), 1u) << lines.text();
        EXPECT_EQ(lines.countOf(callClock::endedMessage()), 2u) << lines.text();
    }
    ASSERT_EQ(runLua("HUD.onUpdate = Spin.update Spin = nil"), "");
}

// The four calls of a frame (the page's onUpdate, the two notifications', the popup check) share
// the turn's bound: each spending 1.9 s of processor time, the first runs to its end, the second
// is ended at the turn's bound, the other two are refused with one line, and the later frames run
// with a bound of their own.
TEST_F(ProgramStartTest, AFramesCallsShareOneTurnsBoundAndTheLaterFramesRun) {
    ASSERT_TRUE(base());
    ASSERT_EQ(runLua("Turn = {frames = 0, ran = 0, spin = false, kept = {}}\n"
                     "local function spinning(name)\n"
                     "    local original = _G[name] and _G[name][name == 'PopupManager' and "
                     "'checkNeededPopup' or 'onUpdate']\n"
                     "    Turn.kept[name] = original\n"
                     "    return function(...)\n"
                     "        if name == 'HUD' then\n"
                     "            Turn.frames = Turn.frames + 1\n"
                     "            if Turn.spin then Turn.spin, Turn.spinning = false, Turn.frames end\n"
                     "        end\n"
                     "        if Turn.spinning == Turn.frames then\n"
                     "            local t = os.clock() while os.clock() - t < 1.9 do end\n"
                     "            Turn.ran = Turn.ran + 1\n"
                     "        end\n"
                     "        if original then return original(...) end\n"
                     "    end\n"
                     "end\n"
                     "for _, name in ipairs({'HUD', 'Notification', 'NoInternetNotification'}) do\n"
                     "    _G[name] = _G[name] or {}\n"
                     "    _G[name].onUpdate = spinning(name)\n"
                     "end\n"
                     "PopupManager = PopupManager or {}\n"
                     "PopupManager.checkNeededPopup = spinning('PopupManager')\n"),
              "");
    test::LogCapture lines;
    const uint64_t ended = callClock::getEndedCalls();
    const uint64_t refused = callClock::getRefusedCalls();
    callClock::takeDearestTurnNanoseconds();
    ASSERT_EQ(runLua("Turn.spin = true Turn.at = Turn.frames"), "");
    ASSERT_TRUE(runUntil([] { return luaText("Turn.frames >= Turn.at + 4") == "true"; }))
        << luaText("Turn.frames");
    EXPECT_EQ(luaText("Turn.ran"), "1");
    EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
    EXPECT_GE(callClock::getRefusedCalls(), refused + 2); // and the test's own reads in that turn
    EXPECT_EQ(lines.countOf(callClock::turnEndedMessage()), 2u) << lines.text(); // its line and its report
    EXPECT_EQ(lines.countOf("the calls it begins are refused"), 1u) << lines.text();
    // The turn's script time: the bound and at most one look past it.
    const int64_t dearest = callClock::takeDearestTurnNanoseconds();
    EXPECT_GE(dearest, callClock::kTurnBoundNanoseconds);
    EXPECT_LT(dearest, callClock::kTurnBoundNanoseconds + 50'000'000);
    ASSERT_EQ(runLua("for name, f in pairs(Turn.kept) do\n"
                     "    if name == 'PopupManager' then PopupManager.checkNeededPopup = f else "
                     "_G[name].onUpdate = f end\n"
                     "end\n"
                     "Turn = nil"),
              "");
}

// A script's collector pace holds within its turn: the next frame begins with the host's, so a
// pause of 0 beside a large live set costs one turn, not every frame after it.
TEST_F(ProgramStartTest, AScriptsCollectorPaceLastsOneTurn) {
    ASSERT_EQ(runLua("Pace = {seen = {}, update = HUD.onUpdate, live = {}}\n"
                     "for i = 1, 64 do Pace.live[i] = string.rep(string.char(64 + i % 26), 1024 * 1024) end\n"
                     "function HUD.onUpdate(dt)\n"
                     "    Pace.seen[#Pace.seen + 1] = collectgarbage('setpause', 0)\n"
                     "    Pace.update(dt)\n"
                     "end\n"),
              "");
    ASSERT_TRUE(runUntil([] { return luaText("#Pace.seen >= 4") == "true"; }));
    // Each frame saw the host's pause, though the frame before set 0.
    EXPECT_EQ(luaText("Pace.seen[2] .. ' ' .. Pace.seen[3] .. ' ' .. Pace.seen[4]"), "150 150 150");
    ASSERT_EQ(runLua("HUD.onUpdate = Pace.update Pace = nil collectgarbage('setpause', 150)"), "");
}

// A finaliser that raises, and one that spins, at a collection that falls due in the program's own
// use of the state (a lookup, a battle's global call's pushes, a popup page's making): one line,
// and the page's later frames run. The script's pause of 0 and its large step multiplier make the
// first allocation of that use run a whole cycle; the canary finaliser leaves a new canary each
// time it runs unarmed, and the test arms it without running script code.
TEST_F(ProgramStartTest, AFinaliserAtACollectionInTheProgramsOwnUseEndsWithOneLine) {
    ASSERT_EQ(
        runLua(
            "Fin = {kind = false, fired = 0, frames = 0, update = HUD.onUpdate, kinds = {'raise', "
            "'spin'}}\n"
            "function Fin.leave() getmetatable(newproxy(true)).__gc = Fin.gc end\n"
            "function Fin.gc()\n"
            "    if not Fin then return end\n"
            "    if not Fin.kind then Fin.leave() return end\n"
            "    local kind = Fin.kind\n"
            "    Fin.kind = false\n"
            "    Fin.fired = Fin.fired + 1\n"
            "    if kind == 'raise' then error('the canary raised') end\n"
            "    while true do end\n"
            "end\n"
            "function FinTarget(at) Fin.at = at end\n"
            "FinPopup = {onCreate = function() end, onUpdate = function() end, onDestroy = function() end}\n"
            "function HUD.onUpdate(dt) Fin.frames = Fin.frames + 1 Fin.update(dt) end\n"),
        "");
    // The pushes' collection runs the unarmed canary, which leaves the next; the store allocates nothing.
    const auto arm = [](const char* kind) {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, "Fin");
        lua_pushstring(L, kind);
        lua_setfield(L, -2, "kind");
        lua_pop(L, 1);
    };
    uint32_t fresh = 0;
    // A use that makes ready a call of a script function says its name in the failure line.
    const struct {
        const char* site;
        const char* call;
        std::function<void()> use;
    } sites[] = {
        {"isFunctionExists", "",
         [&fresh] { luaKiv::isFunctionExists("HUD", ("absent" + std::to_string(++fresh)).c_str()); }},
        {"a battle's callGlobal", "FinTarget",
         [] {
             const battle::ScriptArg args[] = {battle::ScriptArg::pt(glm::vec2(1.0f, 2.0f))};
             battle::scripts().callGlobal("FinTarget", args, 1);
         }},
        {"a popup page's making, at its callForElement's pushes", "onCreate",
         [] {
             PageDesc desc;
             PageDesc::setText(desc.scriptPath, "scripts/ui/FinPopup.lua");
             desc.layer = 20000;
             page_manager::pushPopup(PopupPage::kName, desc.toParams(), false, nullptr);
             page_manager::closePopups(true);
         }},
    };
    const struct {
        const char* kind;
        const char* line;
    } kinds[] = {{"raise", "the canary raised"}, {"spin", callClock::endedMessage()}};
    for (const auto& site : sites) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(site.site) + ", a finaliser that does " + kind.kind);
            test::LogCapture lines;
            const uint64_t ended = callClock::getEndedCalls();
            const int fired = std::stoi(luaText("Fin.fired"));
            ASSERT_EQ(runLua("Fin.leave()\n"
                             "collectgarbage('setpause', 0) collectgarbage('setstepmul', 1e8)\n"
                             "collectgarbage('collect')"),
                      "");
            arm(kind.kind);
            site.use();
            EXPECT_EQ(luaText("Fin.fired"), std::to_string(fired + 1)) << lines.text();
            EXPECT_EQ(luaText("Fin.kind"), "false");
            // The call's failure line, and the script error's report that every failed call makes.
            EXPECT_EQ(lines.countOf(kind.line), 2u) << lines.text();
            if (*site.call) {
                EXPECT_EQ(linesWithBoth(lines.text(), std::string(site.call) + " ", kind.line), 1u);
            }
            EXPECT_EQ(callClock::getEndedCalls(), ended + (std::string(kind.kind) == "spin" ? 1 : 0));
            const std::string at = luaText("Fin.frames");
            ASSERT_TRUE(runUntil([&at] { return luaText("Fin.frames >= " + at + " + 3") == "true"; }))
                << luaText("Fin.frames");
        }
    }
    ASSERT_EQ(runLua("HUD.onUpdate = Fin.update Fin = nil FinTarget = nil FinPopup = nil"), "");
}

// A hundred thousand finalisers that spin as the page's state closes at a page switch end within
// the close's one bound, with one line (the first spends it; the others no longer run script
// code), and the next page opens on a new state and plays up to the own base's scene.
TEST_F(ProgramStartTest, AFinaliserThatSpinsAtThePagesCloseIsEndedAndTheNextPagePlays) {
    test::LogCapture lines;
    const uint64_t ended = callClock::getEndedCalls();
    const uint32_t generation = luaKiv::getStateGeneration();
    const int scenes = sRun->events.scenes;
    ASSERT_EQ(runLua("Spinning = {}\n"
                     "for i = 1, 100000 do\n"
                     "    Spinning[i] = newproxy(true)\n"
                     "    getmetatable(Spinning[i]).__gc = function() while true do end end\n"
                     "end\n"
                     "gameShutdown()\n"
                     "gotoPageFromLUA('scripts/ui/HUD.lua', 10000)"),
              "");
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    ASSERT_TRUE(runUntil([generation] { return aNewPageStands(generation); })) << "no page switch";
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    // The close's one bound and the watchdog's grace, with the page switch's own work beside them.
    const int64_t switched =
        int64_t(after.tv_sec - before.tv_sec) * 1'000'000'000 + (after.tv_nsec - before.tv_nsec);
    EXPECT_LT(switched, callClock::kBoundNanoseconds + callClock::kWatchdogGraceNanoseconds + 3'000'000'000);
    EXPECT_EQ(luaText("debug.sethook"), "nil") << "the new state has the test's library";
    EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
    EXPECT_EQ(lines.countOf("a finaliser ran past the time bound of a script call"), 1u) << lines.text();
    ASSERT_EQ(runLua("Frames = 0\n"
                     "local update = HUD.onUpdate\n"
                     "function HUD.onUpdate(dt) Frames = Frames + 1 update(dt) end\n"),
              "");
    ASSERT_TRUE(runUntil([scenes] { return sRun->events.scenes > scenes && base(); })) << "no own base again";
    ASSERT_TRUE(runUntil([] { return luaText("Frames >= 3") == "true"; })) << luaText("Frames");
    // The later cases read what the recorder notes.
    EXPECT_EQ(runLua(kRecorder), "");
}

// A page's frame call whose time runs in C functions that call C functions, or in one long C
// loop, where no hook fires, is ended at the bound of one call by the account of C steps, on the
// main thread's processor time: within the bound and twice the worst look past its first look,
// besides the page's own frames, with one line, and the page's later frames run. The empty string
// repeated any number of times is Lua's result at once.
TEST_F(ProgramStartTest, AFrameCallSpentInCFunctionsEndsAtItsBoundWithOneLine) {
    ASSERT_EQ(
        runLua(
            "Spin = {frames = 0, update = HUD.onUpdate}\n"
            "Spin.big = ('a'):rep(3000) Spin.huge = ('a'):rep(40000)\n"
            "Spin.chain = (Spin.big .. ' a-b\\n'):rep(200)\n"
            "Spin.keys = {} Spin.values = {}\n"
            "for i = 1, 200 do Spin.keys[Spin.big .. i] = 'a-b' Spin.values[i] = Spin.big .. i .. '-b' end\n"
            "local update = HUD.onUpdate\n"
            "function HUD.onUpdate(dt)\n"
            "    Spin.frames = Spin.frames + 1\n"
            "    local code = Spin.code\n"
            "    Spin.code = nil\n"
            "    if code then Spin.at = Spin.frames Spin.result = code() end\n"
            "    update(dt)\n"
            "end\n"),
        "");
    const auto threadSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    // The page's own frames, and the case's, until three more have run.
    const auto framesAfter = [&](const std::string& code) {
        const double start = threadSeconds();
        EXPECT_EQ(runLua("Spin.at = nil Spin.code = assert(loadstring([[" + code + "]]))"), "");
        EXPECT_TRUE(runUntil([] {
            return luaText("Spin.at ~= nil and Spin.frames >= Spin.at + 3") == "true";
        })) << luaText("Spin.frames");
        return threadSeconds() - start;
    };
    const double frames = framesAfter("return 0");
    const struct {
        const char* what;
        const char* code;
    } cases[] = {
        {"a set walked at each position", "('x'):rep(40000):find('[' .. ('b'):rep(1e6) .. ']')"},
        {"gsub with string.find as its replacement, 200 times",
         "Spin.chain:gsub('(%a+) ([^\\n]+)\\n', string.find)"},
        {"table.foreach with string.find", "table.foreach(Spin.keys, string.find)"},
        {"table.sort with string.find", "table.sort(Spin.values, string.find)"},
        {"a gmatch iterator as gsub's replacement", "('x'):rep(200):gsub('x', Spin.big:gmatch('a-b'))"},
        {"a gmatch iterator as a table's __index",
         "('x'):rep(200):gsub('x', setmetatable({}, {__index = Spin.big:gmatch('a-b')}))"},
        {"a gmatch iterator as load's reader", "load(Spin.huge:gmatch('a-b'))"},
    };
    const double most = double(callClock::kBoundNanoseconds + 2 * callClock::kWorstLookNanoseconds) * 1e-9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture lines;
        const uint64_t ended = callClock::getEndedCalls();
        const double spent = framesAfter(c.code);
        EXPECT_EQ(callClock::getEndedCalls(), ended + 1);
        EXPECT_LE(spent - frames, most) << spent << " s with the frames";
        printf("%-56s ended after %.3f s of the main thread\n", c.what, spent - frames);
        EXPECT_GE(spent, double(callClock::kBoundNanoseconds) * 1e-9) << "ended by the bound, not sooner";
        EXPECT_EQ(lines.countOf(std::string("onUpdate ") + callClock::endedMessage()), 1u) << lines.text();
        EXPECT_EQ(lines.countOf(callClock::endedMessage()), 2u) << lines.text();
    }
    {
        test::LogCapture lines;
        const double spent = framesAfter("return #string.rep('', 2^31 - 1)");
        EXPECT_EQ(luaText("Spin.result"), "0");
        EXPECT_LT(spent, 1.0);
        EXPECT_FALSE(lines.contains(callClock::endedMessage()));
    }
    ASSERT_EQ(runLua("HUD.onUpdate = Spin.update Spin = nil"), "");
}

// Big requests a script clears as they arrive leave no file behind: forty answers of 1 MiB against
// a share of 8 MiB keep the folder within it at every frame, and once cleared only the index is of
// their kind (before, 40 names cleared on arrival left 1 GB of unlisted files that stayed).
TEST_F(ProgramStartTest, BigRequestsClearedAsTheyArriveLeaveTheirFolderWithinItsShare) {
    using disk::Kind;
    constexpr uint64_t kShare = 8u << 20;
    disk::_setShare(Kind::bigRequests, kShare, 0);
    const std::string answer =
        test::plistBytes([](plist::Elem root) { root.addString("k", std::string(1u << 20, 'b').c_str()); });
    for (int i = 1; i <= 40; ++i)
        sRun->pictures.setFile("flood" + std::to_string(i), answer);
    ASSERT_EQ(runLua("FloodUrl = '" + sRun->pictures.url("/files/flood") + "'" + R"(
        Arrived = 0
        for i = 1, 40 do
            local name = "flood" .. i
            _G["Flood" .. i] = {onDoc = function(code, doc)
                Arrived = Arrived + 1
                big_request_loader_clear(name)
            end}
            big_request_loader_setUrl(name, FloodUrl .. i)
            big_request_loader_query(name, "Flood" .. i, "onDoc", false)
        end
    )"),
              "");
    uint64_t most = 0;
    EXPECT_TRUE(runUntil([&] {
        most = std::max(most, disk::bytesOf(Kind::bigRequests));
        return luaText("Arrived") == "40";
    })) << luaText("Arrived");
    EXPECT_LE(most, kShare);
    for (int i = 1; i <= 40; ++i)
        EXPECT_FALSE(
            file::isExists(file::stDocuments, ("big_req_flood" + std::to_string(i) + ".plist").c_str()))
            << i;
    EXPECT_LE(disk::filesOf(Kind::bigRequests), 1u) << "the index alone";
    test::expectLedgerIsTheWalk();
    ASSERT_EQ(runLua("for i = 1, 40 do _G['Flood' .. i] = nil end"), "");
    disk::_setShare(Kind::bigRequests, 0, 0);
}

// An attack whose load took longer than the config allows opens the game page again instead of
// building the scene. Last: the program stays in the attack.
TEST_F(ProgramStartTest, AnAttackThatLoadedTooLongOpensTheGamePageAgain) {
    const int index = config::getIndexByName("config");
    plist::Elem engine = config::get(index);
    if (!engine.isValid()) engine = install("config");
    plist::Elem game = engine.getElement("game");
    if (!game.isValid()) game = engine.addDict("game");
    game.removeElement("max_loading_time");
    game.addInt("max_loading_time", -1);
    const int scenes = sRun->events.scenes;
    ASSERT_EQ(runLua("gotoPageFromLUA('scripts/ui/Battle.lua', 10000)"), "");
    ASSERT_TRUE(runUntil([] { return game::isLoadingTimeExceeded(); })) << "no attack was loaded";
    ASSERT_EQ(base()->getMode(), gameAPI::StarBase::modeAttack);
    ASSERT_NE(page_manager::getPage(), nullptr);
    const uint32_t battle = luaKiv::getStateGeneration();
    ASSERT_TRUE(runUntil([battle] { return aNewPageStands(battle); })) << "the page stays as it was";
    EXPECT_NE(dynamic_cast<const GUIPage*>(page_manager::getPage()), nullptr);
    EXPECT_EQ(sRun->events.scenes, scenes) << "no scene is built for the attack";
}

} // namespace
} // namespace program_start_test
