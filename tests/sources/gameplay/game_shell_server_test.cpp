// The game shell with the real model, map, camera and scripts against the game-server stand-in:
// a star base arrives (event 130), the scripts load (event 76), the scene is announced (event 131),
// the profiles are saved and uploaded, and the game side stops again.
#include "sources/gameplay/shell/shell.h"
#include "sources/tools/game_random.h"

#include "native/core/app_state.h"
#include "native/core/memory.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/core/call_gate.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/resources/localization.h"
#include "native/tools/tools.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/heropad_update_logic.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/fake_battle.h"
#include "tests/support/fake_hero_model.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <map>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace game_shell_server_test {

namespace pd = game_logic::profile_data;

constexpr const char* kUploadPath = "/proto_gs_api/star_base/owner/set_key_value";
// The exit's wait for an upload the server answers: long enough that only a hang reaches it, so a
// slow machine still sees the upload end (the program's exit waits kExitWait).
constexpr float kUploadEndsWithin = 30.0f;

bool gActive = true;
std::vector<std::string> gChat;

bool fakeActive() {
    return gActive;
}

// Restarts the shell with the program's routine that makes the scene's map objects.
void restartWithMapObjects() {
    game::stop();
    game::ShellServices services;
    services.isAppActive = &fakeActive;
    services.createMapObjects = game::programServices().createMapObjects;
    ASSERT_TRUE(game::start(services));
}

void fakeChatStart(const char* id, const char* name, const char* country) {
    gChat.push_back(std::string("start ") + id + " " + name + " " + country);
}

std::vector<std::string> gPlatform; // funnel steps, custom parameters and message boxes
bool fakeTrack(const char* category, const char* action, const char* label, const char* value) {
    gPlatform.push_back(std::string(category) + "/" + action + "/" + label + "/" + value);
    return true;
}
bool fakeCustomParam(const char* key, const char* value) {
    gPlatform.push_back(std::string(key) + "=" + value);
    return true;
}
void fakeMessageBox(const char* title, const char* text, platform::MessageBoxCallback) {
    gPlatform.push_back(std::string("box ") + title + " / " + text);
}
void fakeReopenPage() {
    gPlatform.push_back("reopen");
}
// The static content download as the performance manager reports it.
bool gNeedDownload = false;
int gContentState = 0;
std::vector<std::string> gContent;
bool fakeNeedDownload() {
    return gNeedDownload;
}
void fakeQuery() {
    gContent.push_back("query");
}
int fakeState() {
    return gContentState;
}
int fakeSize() {
    return 4096;
}
int fakeProgress() {
    return 30;
}
void fakeStartDownload() {
    gContent.push_back("download");
}

// The scene services in the order the shell calls them.
std::vector<std::string> gScene;
void fakeMapObjects() {
    gScene.push_back("map objects");
}
void fakeResetInactiveTime() {
    gScene.push_back("reset inactive time");
}

// The shell's engine events as texts: "scene", "shutdown".
class ShellEvents : public event::Listener {
public:
    void onEvent(uint8_t id, void* data) override {
        if (id == game::EVENT_GAME_SCENE_READY)
            events.push_back(data == gameAPI::profile::getStarBase() ? "scene" : "scene without the base");
        if (id == game::EVENT_GAME_SHUTDOWN) events.push_back("shutdown");
    }
    std::vector<std::string> events;
};

std::string binaryDict(const char* key, int value) {
    return test::plistBytes(key, value);
}

std::string md5(const std::string& bytes) {
    return test::md5Hex(bytes);
}

class GameShellServerTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        gActive = true;
        gChat.clear();
        gPlatform.clear();
        gNeedDownload = false;
        gContentState = 0;
        gContent.clear();
        platform::setTrackEventCallback(&fakeTrack);
        platform::setSetCustomParamCallback(&fakeCustomParam);
        platform::setShowMessageBoxCallback(&fakeMessageBox);
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        for (int k = 0; k < 6; ++k) {
            const std::string name = "map_tile_" + std::to_string(k);
            Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 4, 0xFFFFFFFFu, name.c_str());
            ASSERT_NE(Material::create(texture, name.c_str(), nullptr), nullptr);
        }
        const std::string script = test::luaScriptFile("tests/sources/gameplay/lua/game_logic.lua");
        ASSERT_FALSE(script.empty());
        writeData("scripts/GameLogic.lua", script);
        writeData(
            "configs/map.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>idles</key><array/></dict></plist>");
        game::ShellServices services;
        services.isAppActive = &fakeActive;
        services.chatStart = &fakeChatStart;
        services.reopenPage = &fakeReopenPage;
        services.contentNeedDownload = &fakeNeedDownload;
        services.contentQuery = &fakeQuery;
        services.contentState = &fakeState;
        services.contentDownloadSize = &fakeSize;
        services.contentProgress = &fakeProgress;
        services.contentStartDownload = &fakeStartDownload;
        ASSERT_TRUE(game::start(services));
        event::registerListener(game::EVENT_GAME_SCENE_READY, &mShell);
        event::registerListener(game::EVENT_GAME_SHUTDOWN, &mShell);
    }
    void TearDown() override {
        event::unregisterListener(game::EVENT_GAME_SCENE_READY, &mShell);
        event::unregisterListener(game::EVENT_GAME_SHUTDOWN, &mShell);
        game::stop();
        Render::shutdown();
        app::setRunState(0, false);
        dx9::recorder::reset();
        ProfileServerFixture::TearDown();
    }

    // The own base of the profile, its buildings placed in a row 6 cells apart, loaded as the
    // current base and the shell's deferred start run, which loads the scripts.
    gameAPI::StarBase* loadOwnInARow(pd::ProfileData profile) {
        for (int i = 0; i < profile.star_base().builds_size(); ++i) {
            auto* position = profile.mutable_star_base()->mutable_builds(i)->mutable_position();
            position->set_x(36 + 6 * i);
            position->set_y(40);
        }
        event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
        gameAPI::StarBase* base = loadOwn(profile);
        if (base) vary::update(0.016f);
        return base;
    }
    // The own base with a saved server profile, answered by the stand-in; the shell waits for it.
    gameAPI::StarBase* enterOwnBase(const std::string& serverProfile, pd::ModeType mode = pd::MODE_OWN) {
        pd::ProfileData profile = test::ProfileBuilder(mode).playerId("p1").modeRecords().build();
        profile.mutable_player_info()->set_name("Zed");
        auto* values = profile.mutable_key_value_storage();
        auto* digest = values->add_values();
        digest->set_key("profileServerMD5");
        digest->set_value(md5(serverProfile));
        auto* bytes = values->add_values();
        bytes->set_key("profileServer");
        bytes->set_value(serverProfile);
        event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
        return loadOwn(profile);
    }
    std::string journal(bool clear = true) {
        const std::string text = eval("table.concat(journal or {}, ';')");
        if (clear) run("journal = {}");
        return text;
    }
    std::vector<std::string> uploads() {
        std::vector<std::string> keys;
        for (const test::GameRequest& request : server().requests())
            if (request.path == kUploadPath)
                keys.push_back(request.param("key") + "=" + request.param("value"));
        return keys;
    }
    // The frames of a running game until the uploads counted have been answered.
    bool pumpUploads(size_t count) {
        return pumpUntil([&] {
            game::update(0.1f);
            return uploads().size() >= count && !GSProtocol::hasPendingRequests() &&
                   !game::getProfileDocuments()->isUploading();
        });
    }
    // Until every request made so far is answered.
    bool settle() {
        return pumpUntil([] { return !GSProtocol::hasPendingRequests(); });
    }
    // Starts the game on the base: the deferred start, the scripts' loading and event 76.
    void startGame() {
        vary::update(0.016f);
        ASSERT_TRUE(game::isInited());
        event::send(EVENT_RESOURCES_LOADED, nullptr);
    }

    ShellEvents mShell;
};

TEST_F(GameShellServerTest, StartsSavesUploadsAndStops) {
    const std::string saved = binaryDict("coins", 40);
    // Installed at the shell's start: the model hands the saved profile over and asks for the game.
    ASSERT_NE(gameAPI::profile::detail::gGameHooks->setProfile, nullptr);
    ASSERT_NE(gameAPI::profile::detail::gGameHooks->isGameInited, nullptr);

    gActive = false;
    {
        test::LogCapture log;
        ASSERT_NE(enterOwnBase(saved), nullptr);
        vary::update(0.016f);
        EXPECT_TRUE(log.contains("wait"));
    }
    EXPECT_FALSE(game::isInited());
    EXPECT_EQ(journal(), "");
    EXPECT_EQ(game::getProfileDocuments()->getServerDigest(), md5(saved));

    gActive = true;
    vary::update(0.016f);
    ASSERT_TRUE(game::isInited());
    EXPECT_EQ(journal(), "init;check;finish downloading;load");
    EXPECT_EQ(gChat, std::vector<std::string>{"start p1 Zed "});
    EXPECT_TRUE(map::getLoadedInfo().isValid());
    EXPECT_EQ(pathfinder::getWidth(), 84);

    // The resource loader sends the percent as the pointer's value.
    event::send(EVENT_RESOURCES_LOADING_PROGRESS, reinterpret_cast<void*>(intptr_t(40)));
    event::send(EVENT_RESOURCES_LOADED, nullptr);
    EXPECT_EQ(journal(), "progress 40;loaded;local 0;server 40;handler;scene");
    EXPECT_EQ(mShell.events, std::vector<std::string>{"scene"});
    EXPECT_EQ(map::getTileCount(), 6);
    EXPECT_TRUE(gameAPI::profile::getStarBase()->isStarted());
    EXPECT_NE(gameAPI::profile::getStarBase()->getEventHandler(), nullptr);

    // A save arms the upload; the frames send it a second later.
    game::saveProfile();
    EXPECT_EQ(journal(), "save local;save server");
    ASSERT_TRUE(pumpUploads(2));
    const std::vector<std::string> sent = uploads();
    ASSERT_EQ(sent.size(), 2u);
    const std::string uploaded = sent[0].substr(std::string("profileServer=").size());
    EXPECT_EQ(sent[1], "profileServerMD5=" + md5(uploaded));
    EXPECT_EQ(game::getProfileDocuments()->getServerDigest(), md5(uploaded));
    EXPECT_EQ(game::getProfileDocuments()->getServer().getElement("coins").getInt(0), 45);
    game::getProfileDocuments()->waitForLocalFile();
    uint32_t size = 0;
    void* file = file::readData(file::stDocuments, "profile.plist", file::Reader::Document, &size);
    ASSERT_NE(file, nullptr);
    plist::Element* local = plist::load(file, size);
    kiv_free(file);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(plist::Elem(local).getElement("launches").getInt(0), 1);
    plist::Element::release(local);

    // Shutdown saves again; the unchanged server profile is not sent twice.
    game::shutdown();
    EXPECT_EQ(journal(), "before shutdown;save local;save server;shutdown");
    EXPECT_FALSE(game::isInited());
    EXPECT_EQ(mShell.events, (std::vector<std::string>{"scene", "shutdown"}));
    EXPECT_EQ(uploads().size(), 2u);
    EXPECT_EQ(pathfinder::getWidth(), 0);
    EXPECT_EQ(map::getTileCount(), 0);
    // The server document outlives the game side that filled it.
    EXPECT_EQ(game::getProfileDocuments()->getServer().getElement("coins").getInt(0), 45);
    EXPECT_TRUE(mAsserts->expressions().empty());
}

TEST_F(GameShellServerTest, AStoppedLoadIsToldToTheScriptsAndBuildsNothing) {
    ASSERT_NE(enterOwnBase(binaryDict("coins", 1)), nullptr);
    vary::update(0.016f);
    ASSERT_TRUE(game::isInited());
    journal();
    int stopped = 1;
    event::send(EVENT_RESOURCES_LOADED, &stopped);
    EXPECT_EQ(journal(), "load failed");
    EXPECT_TRUE(mShell.events.empty());
    EXPECT_EQ(map::getTileCount(), 0);
    // No longer registered: a late completion builds nothing either.
    event::send(EVENT_RESOURCES_LOADED, nullptr);
    EXPECT_EQ(journal(), "");
    EXPECT_TRUE(mShell.events.empty());
}

TEST_F(GameShellServerTest, AFailedUploadIsSentAgainAndADamagedDownloadChangesNothing) {
    const std::string saved = binaryDict("coins", 10);
    ASSERT_NE(enterOwnBase(saved), nullptr);
    startGame();
    server().setHandler(kUploadPath, [](const test::GameRequest&) {
        return test::GameAnswer::refused(500, "INTERNAL", "down");
    });
    game::saveProfile();
    ASSERT_TRUE(pumpUploads(2));
    EXPECT_STREQ(game::getProfileDocuments()->getServerDigest(), "");
    EXPECT_NEAR(game::getProfileDocuments()->getSubmitTimer(), game::ProfileDocuments::kRetryDelay, 1.0f);

    // The server is back: the retry goes out and is recorded.
    server().setHandler(kUploadPath, [](const test::GameRequest&) { return test::GameAnswer::served(); });
    ASSERT_TRUE(pumpUploads(4));
    const std::vector<std::string> sent = uploads();
    EXPECT_EQ(sent[2], sent[0]);
    const std::string uploaded = sent[2].substr(std::string("profileServer=").size());
    EXPECT_EQ(game::getProfileDocuments()->getServerDigest(), md5(uploaded));

    // A download whose digest does not match its bytes is taken when they parse, with no digest,
    // so the next submit sends it with its own; one that does not parse lets the document go.
    const std::string other = binaryDict("coins", 99);
    game::setProfile(other.data(), uint32_t(other.size()), md5(saved).c_str());
    EXPECT_EQ(game::getProfileDocuments()->getServer().getElement("coins").getInt(0), 99);
    EXPECT_STREQ(game::getProfileDocuments()->getServerDigest(), "");
    const std::string damaged = other.substr(0, other.size() - 3);
    game::setProfile(damaged.data(), uint32_t(damaged.size()), md5(saved).c_str());
    EXPECT_FALSE(game::getProfileDocuments()->getServer().isValid());
}

// The upload rides the default queue: the restart, which removes the game API's queue, does not
// lose it. The exit gives an upload in flight a bounded time to reach the server.
TEST_F(GameShellServerTest, AnUploadOutlivesARestartAndTheExitWaitsForIt) {
    ASSERT_NE(enterOwnBase(binaryDict("coins", 10)), nullptr);
    startGame();
    server().setHandler(kUploadPath,
                        [](const test::GameRequest&) { return test::GameAnswer::served().after(200); });
    game::ProfileDocuments* documents = game::getProfileDocuments();
    const auto lastUploaded = [this] {
        const std::vector<std::string> sent = uploads();
        return sent.size() < 2 ? std::string()
                               : sent[sent.size() - 2].substr(std::string("profileServer=").size());
    };
    // The scripts shut the game side down, which uploads; then the root restarts the game side.
    game::shutdown();
    ASSERT_TRUE(documents->isUploading());
    gameAPI::profile::shutdown();
    gameAPI::profile::init();
    ASSERT_TRUE(pumpUploads(2));
    EXPECT_EQ(documents->getServerDigest(), md5(lastUploaded()));

    // The next game, then the exit as the root runs it, with a changed document.
    ASSERT_NE(enterOwnBase(binaryDict("coins", 20)), nullptr);
    startGame();
    game::shutdown();
    game::submitProfile();
    ASSERT_TRUE(documents->isUploading());
    documents->finishUpload(kUploadEndsWithin);
    EXPECT_FALSE(documents->isUploading());
    ASSERT_EQ(uploads().size(), 4u);
    EXPECT_EQ(documents->getServer().getElement("coins").getInt(0), 25);
    EXPECT_EQ(documents->getServerDigest(), md5(lastUploaded()));

    // A server too slow for the wait: the exit goes on. The answer is held until the wait is over.
    auto answer = std::make_shared<std::atomic<bool>>(false); // outlives a failed wait
    server().setHandler(kUploadPath, [answer](const test::GameRequest&) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!*answer && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return test::GameAnswer::served();
    });
    ASSERT_TRUE(run("coinsSeen = 70"));
    game::saveProfile();
    game::submitProfile();
    ASSERT_TRUE(documents->isUploading());
    documents->finishUpload(0.1f);
    EXPECT_TRUE(documents->isUploading());
    *answer = true;
    // With nothing in flight there is nothing to wait for.
    ASSERT_TRUE(pumpUploads(6));
    documents->finishUpload(game::ProfileDocuments::kExitWait);
    EXPECT_EQ(uploads().size(), 6u);
}

// An upload is the document, then its digest once the server took the document, so the server
// never pairs a document with the digest of another. A half the server refuses is sent again: at
// play the whole upload after the retry delay, at the exit that half within the exit's wait.
TEST_F(GameShellServerTest, AHalfFailedUploadIsSentAgainAtPlayAndAtTheExit) {
    const struct {
        const char* name;
        const char* refusedKey; // the server refuses its first request
        bool atExit;
        std::vector<std::string> keys; // the upload's requests in the order sent
    } cases[] = {
        {"document refused at play",
         "profileServer",
         false,
         {"profileServer", "profileServer", "profileServerMD5"}},
        {"digest refused at play",
         "profileServerMD5",
         false,
         {"profileServer", "profileServerMD5", "profileServer", "profileServerMD5"}},
        {"document refused at the exit",
         "profileServer",
         true,
         {"profileServer", "profileServer", "profileServerMD5"}},
        {"digest refused at the exit",
         "profileServerMD5",
         true,
         {"profileServer", "profileServerMD5", "profileServerMD5"}},
    };
    int row = 0;
    for (const auto& c : cases) {
        if (!game::isInited()) {
            ASSERT_NE(enterOwnBase(binaryDict("coins", 1)), nullptr) << c.name;
            startGame();
        }
        auto refused = std::make_shared<std::atomic<bool>>(false);
        server().setHandler(kUploadPath,
                            [refused, key = std::string(c.refusedKey)](const test::GameRequest& r) {
                                if (r.param("key") == key && !refused->exchange(true))
                                    return test::GameAnswer::refused(500, "INTERNAL", "down");
                                return test::GameAnswer::served();
                            });
        game::ProfileDocuments* documents = game::getProfileDocuments();
        const size_t before = uploads().size();
        ASSERT_TRUE(run("coinsSeen = " + std::to_string(100 + 10 * row++))) << mLastError;
        if (c.atExit) { // as the root's exit runs it
            game::shutdown();
            game::submitProfile();
            documents->finishUpload(kUploadEndsWithin);
        } else {
            game::saveProfile();
            ASSERT_TRUE(pumpUploads(before + c.keys.size())) << c.name;
        }
        EXPECT_FALSE(documents->isUploading()) << c.name;
        const std::vector<std::string> sent = uploads();
        std::vector<std::string> keys;
        std::string document;
        for (size_t i = before; i < sent.size(); ++i) {
            const size_t equals = sent[i].find('=');
            keys.push_back(sent[i].substr(0, equals));
            if (keys.back() == "profileServer") document = sent[i].substr(equals + 1);
        }
        EXPECT_EQ(keys, c.keys) << c.name;
        ASSERT_FALSE(document.empty()) << c.name;
        EXPECT_EQ(sent.back(), "profileServerMD5=" + md5(document)) << c.name;
        EXPECT_EQ(documents->getServerDigest(), md5(document)) << c.name;
    }
}

TEST_F(GameShellServerTest, TheShellsHooksGoWithIt) {
    game::stop();
    EXPECT_EQ(gameAPI::profile::detail::gGameHooks->setProfile, nullptr);
    EXPECT_EQ(gameAPI::profile::detail::gGameHooks->isGameInited, nullptr);
    EXPECT_FALSE(game::isInited());
    EXPECT_EQ(game::getProfileDocuments(), nullptr);
    // A base that arrives now starts nothing.
    event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
    ASSERT_NE(loadOwn(test::ProfileBuilder(pd::MODE_OWN).build()), nullptr);
    vary::update(0.016f);
    EXPECT_FALSE(game::isInited());
    event::unregisterCallback(EVENT_STAR_BASE_READY, &game::onEvent);
    game::ShellServices services;
    ASSERT_TRUE(game::start(services));
}

// The scripts' game-control functions reach the running shell, and nothing once it stopped.
TEST_F(GameShellServerTest, ScriptsControlTheGameThroughTheRunningShell) {
    GameRandom::advance(7.0);
    ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
    startGame();
    EXPECT_EQ(GameRandom::clock(), 0.0) << "the game clock starts with the game";
    journal();
    ASSERT_TRUE(run("game_saveProfile()")) << mLastError;
    EXPECT_EQ(journal(), "save local;save server");
    ASSERT_TRUE(run("gameShutdown()")) << mLastError;
    EXPECT_FALSE(game::isInited());
    EXPECT_EQ(journal(), "before shutdown;save local;save server;shutdown");
    game::stop();
    ASSERT_TRUE(run("game_saveProfile(); gameShutdown()")) << mLastError;
    EXPECT_EQ(journal(), "");
    game::ShellServices services;
    ASSERT_TRUE(game::start(services));
}

// The program's scene building: one map object per building, bound to it as its own class and
// established at its cell, in the order of the building kinds.
TEST_F(GameShellServerTest, TheSceneGetsAMapObjectForEachBuilding) {
    ASSERT_NO_FATAL_FAILURE(restartWithMapObjects());
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN)
                                  .playerId("p1")
                                  .building(7, gameAPI::Building::btTitanStorage, 1)
                                  .building(1, gameAPI::Building::btHeadquarters, 1)
                                  .modeRecords()
                                  .build();
    for (int i = 0; i < 2; ++i) {
        auto* position = profile.mutable_star_base()->mutable_builds(i)->mutable_position();
        position->set_x(40 + 4 * i);
        position->set_y(40);
    }
    event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
    ASSERT_NE(loadOwn(profile), nullptr);
    startGame();
    EXPECT_EQ(eval("table.concat(mapObjects, ';')"),
              "headquarters Headquarters;headquarters here;titan_storage TitanStorage;titan_storage here");
    unsigned count = 0;
    map::getGameObjects(&count);
    EXPECT_EQ(count, 2u);
}

// The hook that makes a building's map object may ask for another base (which releases this one)
// or remove its own building once established: a release stops the build, nothing is read of the
// released base and no scene is announced; a removal leaves every other building its object.
TEST_F(GameShellServerTest, ASceneBuildHookMayReleaseTheBaseOrRemoveItsBuilding) {
    const struct {
        const char* name;
        int hooked; // the map object whose hook acts, from 1, in build order
        bool release;
        const char* objects; // what the scripts saw established
    } cases[] = {
        {"the first building asks for another base", 1, true, ""},
        {"a middle building asks for another base", 2, true, "headquarters Headquarters;headquarters here"},
        {"the last building asks for another base", 3, true,
         "headquarters Headquarters;headquarters here;titan_storage TitanStorage;titan_storage here"},
        {"the first building removes itself", 1, false, nullptr},
        {"a middle building removes itself", 2, false, nullptr},
        {"the last building removes itself", 3, false, nullptr},
    };
    const char* const everyObject = "headquarters Headquarters;headquarters here;titan_storage TitanStorage;"
                                    "titan_storage here;titan_storage TitanStorage;titan_storage here";
    ASSERT_NO_FATAL_FAILURE(restartWithMapObjects());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN)
                                      .playerId("p1")
                                      .building(7, gameAPI::Building::btTitanStorage, 1)
                                      .building(8, gameAPI::Building::btTitanStorage, 1)
                                      .building(1, gameAPI::Building::btHeadquarters, 1)
                                      .modeRecords()
                                      .build();
        gameAPI::StarBase* base = loadOwnInARow(profile);
        ASSERT_NE(base, nullptr);
        ASSERT_TRUE(game::isInited());
        ASSERT_TRUE(run("plainCreate = plainCreate or LuaCreateGameObject\n"
                        "LuaCreateGameObject = function(typeName, object)\n"
                        "  local script = plainCreate(typeName, object)\n"
                        "  created = created + 1\n"
                        "  if created ~= hooked then return script end\n"
                        "  if release then requestGuestStarBase('p2') return script end\n"
                        "  local bind, here = script.setStarbaseObjectAPI, script.establishHere\n"
                        "  function script:setStarbaseObjectAPI(api) self.api = api; bind(self, api) end\n"
                        "  function script:establishHere() here(self); self.api:removeSelf() end\n"
                        "  return script\n"
                        "end"))
            << mLastError;
        ASSERT_TRUE(run("mapObjects = {}; created = 0; hooked = " + std::to_string(c.hooked) +
                        "; release = " + (c.release ? "true" : "false")));
        mShell.events.clear();
        event::send(EVENT_RESOURCES_LOADED, nullptr);
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        EXPECT_EQ(eval("created"), std::to_string(c.release ? c.hooked : 3));
        unsigned count = 0;
        if (c.release) {
            EXPECT_EQ(eval("table.concat(mapObjects, ';')"), c.objects);
            EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
            EXPECT_EQ(mShell.events, std::vector<std::string>{});
        } else {
            EXPECT_EQ(eval("table.concat(mapObjects, ';')"), everyObject);
            ASSERT_EQ(gameAPI::profile::getStarBase(), base);
            EXPECT_EQ(base->getBuildingsCount(gameAPI::Building::btHeadquarters) +
                          base->getBuildingsCount(gameAPI::Building::btTitanStorage),
                      2);
            EXPECT_EQ(mShell.events, std::vector<std::string>{"scene"});
            map::getGameObjects(&count);
            EXPECT_GE(count, 2u);
        }
        ASSERT_TRUE(settle());
        game::shutdown();
        ASSERT_TRUE(settle());
        gameAPI::profile::releaseStarBase();
    }
}

// The handler told that a mine's boost runs removes that mine: the next boosting mine, which takes
// its place in the list, is still built and told of.
TEST_F(GameShellServerTest, AMineRemovedByItsBoostHandlerLeavesTheNextMineBuilt) {
    ASSERT_NO_FATAL_FAILURE(restartWithMapObjects());
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN)
                                  .playerId("p1")
                                  .crystals(100)
                                  .building(1, gameAPI::Building::btHeadquarters, 1)
                                  .building(7, gameAPI::Building::btTitanMine, 1)
                                  .building(8, gameAPI::Building::btTitanMine, 1)
                                  .modeRecords()
                                  .build();
    static gameAPI::StarBase* base;
    base = loadOwnInARow(profile);
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(game::isInited());
    plist::Elem boosts = install(config::getIndexByName("production_boosts")).addArray("titan_mine");
    for (int level = 0; level < 2; ++level) {
        plist::Elem entry = boosts.addDict(nullptr);
        entry.addFloat("coef", 1.5f);
        entry.addInt("crystal_cost", 10);
        entry.addString("time", "1h");
    }
    for (int uid : {7, 8})
        ASSERT_TRUE(base->getBuildingByUID(uid)->getMine()->boost()) << uid;
    lua_register(luaKiv::getLuaState(), "removeMine", [](lua_State* L) {
        gameAPI::Building::destroy(base->getBuildingByUID(int(lua_tointeger(L, 1))));
        return 0;
    });
    ASSERT_TRUE(run("boosted = {}\n"
                    "mineHandler = {onMineBoostStarted = function(self, uid)\n"
                    "  boosted[#boosted + 1] = uid\n"
                    "  if #boosted == 1 then removeMine(uid) end\n"
                    "end}\n"
                    "luaCreateGameAPIEventHandler = function() return mineHandler end"));
    event::send(EVENT_RESOURCES_LOADED, nullptr);
    EXPECT_EQ(eval("table.concat(boosted, ';')"), "7;8");
    EXPECT_EQ(base->getBuildingsCount(gameAPI::Building::btTitanMine), 1);
    ASSERT_TRUE(settle());
    game::shutdown();
    ASSERT_TRUE(settle());
    gameAPI::profile::releaseStarBase();
}

// The restart checker counts the time the window is inactive from the moment the scene objects
// of a base exist, not from when the player left.
TEST_F(GameShellServerTest, TheInactiveTimeStartsOnceTheSceneObjectsExist) {
    game::stop();
    game::ShellServices services;
    services.isAppActive = &fakeActive;
    services.createMapObjects = &fakeMapObjects;
    services.resetInactiveTime = &fakeResetInactiveTime;
    ASSERT_TRUE(game::start(services));
    gScene.clear();
    ASSERT_NE(enterOwnBase(binaryDict("coins", 1)), nullptr);
    vary::update(0.016f);
    ASSERT_TRUE(game::isInited());
    EXPECT_TRUE(gScene.empty());
    event::send(EVENT_RESOURCES_LOADED, nullptr);
    EXPECT_EQ(gScene, (std::vector<std::string>{"map objects", "reset inactive time"}));
    EXPECT_EQ(mShell.events, std::vector<std::string>{"scene"});
}

// The event ship comes only to the own base, strictly inside its period or when forced.
TEST_F(GameShellServerTest, TheEventShipVisitsTheOwnBaseInsideItsPeriod) {
    const struct {
        const char* name;
        pd::ModeType mode;
        int start, end; // seconds from the server's now
        bool forced;
        bool ship;
    } cases[] = {
        {"inside", pd::MODE_OWN, -100, 100, false, true},
        {"not yet", pd::MODE_OWN, 100, 200, false, false},
        {"over", pd::MODE_OWN, -200, -100, false, false},
        {"at its start", pd::MODE_OWN, 0, 100, false, false},
        {"forced outside", pd::MODE_OWN, 100, 200, true, true},
        {"a guest's view", pd::MODE_GUEST, -100, 100, true, false},
    };
    ASSERT_NO_FATAL_FAILURE(restartWithMapObjects());
    for (const auto& c : cases) {
        event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
        gameAPI::StarBase* base = loadOwn(test::ProfileBuilder(c.mode).playerId("p1").modeRecords().build());
        ASSERT_NE(base, nullptr) << c.name;
        const int now = int(GSProtocol::getServerTimeCurrent());
        base->setEventShipPeriod({now + c.start, now + c.end, c.forced});
        run("mapObjects = {}");
        startGame();
        EXPECT_EQ(eval("table.concat(mapObjects, ';')"), c.ship ? "event_ship" : "") << c.name;
        game::shutdown();
        ASSERT_TRUE(settle()) << c.name;
    }
}

TEST_F(GameShellServerTest, OnlyTheOwnBaseStartsTheChatAndLoadsTheProfiles) {
    const struct {
        const char* name;
        pd::ModeType mode;
        bool chat;
        const char* scene; // the scripts' calls when the resources are loaded
    } cases[] = {
        {"own", pd::MODE_OWN, true, "loaded;local 0;server 3;handler;scene"},
        {"guest", pd::MODE_GUEST, false, "loaded;handler;scene"},
        {"replay", pd::MODE_REPLAY, false, "loaded;handler;scene"},
    };
    for (const auto& c : cases) {
        gChat.clear();
        ASSERT_NE(enterOwnBase(binaryDict("coins", 3), c.mode), nullptr) << c.name;
        startGame();
        EXPECT_EQ(gChat.size(), c.chat ? 1u : 0u) << c.name;
        EXPECT_EQ(journal(), std::string("init;check;finish downloading;load;") + c.scene) << c.name;
        game::shutdown();
        journal();
        ASSERT_TRUE(settle()) << c.name;
    }
}

// The local profile's language is the interface's from the shell's start, and again when the own
// base loads the profiles; a guest's visit leaves the language the player has.
TEST_F(GameShellServerTest, TheLocalProfilesLanguageIsAppliedAtTheStartAndAtTheProfileLoad) {
    const int german = localization::getLanguageByName("german");
    const int french = localization::getLanguageByName("french");
    localization::setLanguageSupported(german, true);
    localization::setLanguageSupported(french, true);
    const std::string local = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>settings</key>"
                              "<dict><key>language</key><string>german</string></dict></dict></plist>";
    ASSERT_TRUE(file::writeData(file::stDocuments, "profile.plist", file::Reader::Document, local.data(),
                                uint32_t(local.size()), true, false));
    localization::setLanguage(french, false);
    restartWithMapObjects();
    EXPECT_EQ(localization::getLanguage(), german);

    const struct {
        const char* name;
        pd::ModeType mode;
        int language; // after the scene is built, the language having been set to French first
    } cases[] = {
        {"own", pd::MODE_OWN, german},
        {"guest", pd::MODE_GUEST, french},
    };
    for (const auto& c : cases) {
        localization::setLanguage(french, false);
        ASSERT_NE(enterOwnBase(binaryDict("coins", 3), c.mode), nullptr) << c.name;
        startGame();
        EXPECT_EQ(localization::getLanguage(), c.language) << c.name;
        game::shutdown();
        journal();
        ASSERT_TRUE(settle()) << c.name;
    }
    localization::setLanguage(localization::getLanguageByName("english"), false);
}

TEST_F(GameShellServerTest, FunnelStepsGoOutOncePerRun) {
    for (int start = 0; start < 2; ++start) {
        ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
        startGame();
        EXPECT_EQ(mShell.events.back(), "scene") << start;
        game::shutdown();
        ASSERT_TRUE(settle()); // the shutdown's upload is answered before the next base
    }
    // The shell's own steps; the profile module's funnel steps go out once per process too.
    std::vector<std::string> shellSteps;
    for (const std::string& entry : gPlatform)
        if (entry.find("resources_loaded") != std::string::npos ||
            entry.find("game_objects_created") != std::string::npos || entry.rfind("num_lua_errors", 0) == 0)
            shellSteps.push_back(entry);
    EXPECT_EQ(shellSteps,
              (std::vector<std::string>{"start_game/orl_start/resources_loaded/", "num_lua_errors=0",
                                        "start_game/orl_start/game_objects_created/"}));
    EXPECT_EQ(mShell.events, (std::vector<std::string>{"scene", "shutdown", "scene", "shutdown"}));
}

TEST_F(GameShellServerTest, AShutdownBeforeTheStartOnlyForgetsTheLoad) {
    event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
    game::shutdown();
    EXPECT_TRUE(mShell.events.empty());
    // No longer registered: the base that arrives starts nothing.
    ASSERT_NE(loadOwn(test::ProfileBuilder(pd::MODE_OWN).build()), nullptr);
    vary::update(0.016f);
    EXPECT_FALSE(game::isInited());
    EXPECT_EQ(journal(), "");
}

TEST_F(GameShellServerTest, MinimisingARunningGameSavesAndUploads) {
    ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
    startGame();
    journal();
    event::send(EVENT_APP_DEACTIVATED, nullptr);
    EXPECT_EQ(journal(), "save local;save server");
    ASSERT_TRUE(pumpUploads(2));
    EXPECT_EQ(uploads().size(), 2u);
    game::getProfileDocuments()->waitForLocalFile();
    EXPECT_TRUE(file::isExists(file::stDocuments, "profile.plist"));
}

TEST_F(GameShellServerTest, TheSpaceSwitchRebuildsTheSceneForTheOtherState) {
    gameAPI::StarBase* base = enterOwnBase(binaryDict("coins", 3));
    ASSERT_NE(base, nullptr);
    startGame();
    journal();
    for (const bool space : {true, false}) {
        ASSERT_TRUE(game::requestSpaceStarBase(""));
        EXPECT_EQ(base->getState(), space ? 1 : 0);
        EXPECT_FALSE(base->isStarted());
        EXPECT_EQ(pathfinder::getWidth(), 0);
        EXPECT_STREQ(gameAPI::profile::getRequestBaseUrl(),
                     space ? "proto_gs_api/star_base/space_sb_owner" : "proto_gs_api/star_base/owner");
        vary::update(0.016f);
        EXPECT_EQ(pathfinder::isSpaceMap(), space);
        event::send(EVENT_RESOURCES_LOADED, nullptr);
        EXPECT_TRUE(base->isStarted());
        // Neither the shutdown's notices nor a save: the scene comes back with the same documents.
        EXPECT_EQ(journal(), "init;check;finish downloading;load;loaded;local 0;server 3;handler;scene");
    }
    EXPECT_EQ(mShell.events, (std::vector<std::string>{"scene", "scene", "scene"}));
}

// The animation frame groups the scripts made for a base go with the full shutdown only.
TEST_F(GameShellServerTest, AFullShutdownReleasesTheFrameGroupsTheSpaceSwitchKeeps) {
    ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
    startGame();
    Texture* texture = Texture::create(Texture::tfRGBA8888, 4, 4, 0xFFFFFFFFu, "frame_0");
    Material* frame = Material::create(texture, "frame_0", nullptr);
    ASSERT_NE(frame, nullptr);
    const int group = AnimSprite::addFramesStorage(&frame, 1);
    ASSERT_GE(group, 0);
    ASSERT_TRUE(game::requestSpaceStarBase(""));
    vary::update(0.016f);
    event::send(EVENT_RESOURCES_LOADED, nullptr);
    EXPECT_EQ(AnimSprite::getStorageNumFrames(group), 1);
    game::shutdown();
    EXPECT_TRUE(AnimSprite::areAllStoragesEmpty());
}

TEST_F(GameShellServerTest, StaticContentIsDownloadedBeforeTheResources) {
    gNeedDownload = true;
    ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
    vary::update(0.016f);
    ASSERT_TRUE(game::isInited());
    ASSERT_TRUE(
        run("function Loading.startDownloading(size) journal[#journal + 1] = 'downloading ' .. size end\n"
            "function Loading.setDownloadProgress(p) journal[#journal + 1] = 'progress ' .. p end"));
    EXPECT_EQ(gContent, std::vector<std::string>{"query"});
    EXPECT_EQ(journal(), "init");

    gContentState = game::csDownloadNeeded;
    event::send(game::EVENT_STATIC_CONTENT_INFO, nullptr);
    event::send(game::EVENT_STATIC_CONTENT_PROGRESS, nullptr);
    gContentState = game::csDownloaded;
    bool starter = false;
    event::send(game::EVENT_STATIC_CONTENT_DOWNLOADED, &starter);
    EXPECT_EQ(gContent, (std::vector<std::string>{"query", "download"}));
    EXPECT_EQ(journal(), "downloading 4096;progress 30");
    vary::update(0.016f);
    EXPECT_EQ(journal(), "check;finish downloading;load");

    // Failures show their message box.
    gContentState = game::csQueryFailed;
    event::send(game::EVENT_STATIC_CONTENT_INFO, nullptr);
    EXPECT_EQ(gPlatform.back(), "box Error has occurred while requesting content info! / Error");
}

TEST_F(GameShellServerTest, AnAttackThatLoadedTooLongReopensThePage) {
    const struct {
        const char* name;
        int maxLoadingTime; // seconds; the load takes 0
        bool exceeded;
    } cases[] = {{"in time", 60, false}, {"too long", -1, true}};
    for (const auto& c : cases) {
        install(config::getIndexByName("config"))
            .addDict("game")
            .addInt("max_loading_time", c.maxLoadingTime);
        gPlatform.clear();
        mShell.events.clear();
        ASSERT_NE(enterOwnBase(binaryDict("coins", 3), pd::MODE_ATTACK), nullptr) << c.name;
        ASSERT_TRUE(gameAPI::profile::getStarBase()->getAttackInfo()->getTimerEnabled()) << c.name;
        startGame();
        EXPECT_EQ(game::isLoadingTimeExceeded(), c.exceeded) << c.name;
        EXPECT_EQ(std::count(gPlatform.begin(), gPlatform.end(), "reopen"), c.exceeded ? 1 : 0) << c.name;
        EXPECT_EQ(mShell.events, c.exceeded ? std::vector<std::string>{} : std::vector<std::string>{"scene"})
            << c.name;
        game::setLoadingTimeExceeded(false);
        game::shutdown();
        journal();
        ASSERT_TRUE(settle()) << c.name;
    }
}

// The hero spawn starts with the scene of an attacked base and goes with it; a defender's death
// that the attack state hears frees one place, once.
TEST_F(GameShellServerTest, TheHeroSpawnRunsWithTheSceneOfAnAttackedBase) {
    const struct {
        const char* name;
        pd::ModeType mode;
        bool spawns;
    } cases[] = {{"own", pd::MODE_OWN, false}, {"attack", pd::MODE_ATTACK, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(enterOwnBase(binaryDict("coins", 3), c.mode), nullptr);
        startGame();
        EXPECT_EQ(herospawn::isActive(), c.spawns);
        game::shutdown();
        EXPECT_FALSE(herospawn::isActive());
        journal();
        ASSERT_TRUE(settle());
    }

    // Defender heroes with health, so the attack state keeps them alive until a hit ends them.
    install(config::getIndexByName("heroes"))
        .addDict("heroes_params")
        .addArray("tank")
        .addDict(nullptr)
        .addInt("hp", 300);
    gameAPI::StarBase* base = enterOwnBase(binaryDict("coins", 3), pd::MODE_ATTACK);
    ASSERT_NE(base, nullptr);
    startGame();
    // A pad whose hero stands on it: the attack's start counts that hero as out.
    test::FakeHeroModel heroes;
    heroes.pads[1] = {true, 1, gameAPI::Hero::tank};
    const std::unique_ptr<GamePosition> position = test::makePosition({20.0f, 20.0f});
    HeropadUpdateLogic pad(position.get());
    pad.setBuildingUID(1);
    event::send(133, nullptr);
    ASSERT_EQ(herospawn::getSpawnedCount(), 1);

    gameAPI::AttackInfo* attack = base->getAttackInfo();
    ASSERT_TRUE(attack->startPreview());
    attack->setStatus(gameAPI::AttackInfo::sGoingToBattle);
    ASSERT_TRUE(attack->startBattle());
    ASSERT_TRUE(attack->defenderSpawn({20.0f, 20.0f}, gameAPI::Hero::tank, 1, 1));
    const int defender = gameAPI::AttackInfo::kFirstUnitId;
    // The pad's script brings out the defender's hero logic, which its health records name.
    auto hero = std::make_unique<HeroUpdateLogic>(position.get(), nullptr);
    ASSERT_EQ(hero->getUID(), defender);
    EXPECT_TRUE(attack->hitHero(gameAPI::Hero::tank, defender, 40));
    EXPECT_EQ(herospawn::getSpawnedCount(), 1);
    EXPECT_TRUE(attack->hitHero(gameAPI::Hero::tank, defender, 0));
    EXPECT_EQ(herospawn::getSpawnedCount(), 0);
    EXPECT_TRUE(attack->hitHero(gameAPI::Hero::tank, defender, 0)); // told again: no second place
    EXPECT_EQ(herospawn::getSpawnedCount(), 0);
    hero.reset();
    game::shutdown();
    EXPECT_FALSE(herospawn::isActive());
}

// The scene of an attack or a replay budgets the path search in expanded nodes, the own base in
// time; the shutdown gives the time budget back.
TEST_F(GameShellServerTest, ABattlesSceneBudgetsThePathSearchInNodes) {
    const struct {
        const char* name;
        pd::ModeType mode;
        pathfinder::SearchClock clock;
    } cases[] = {{"own", pd::MODE_OWN, nullptr},
                 {"attack", pd::MODE_ATTACK, &pathfinder::nodeCountClock},
                 {"replay", pd::MODE_REPLAY, &pathfinder::nodeCountClock}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(enterOwnBase(binaryDict("coins", 3), c.mode), nullptr);
        ASSERT_EQ(pathfinder::getSearchClock(), nullptr);
        startGame();
        EXPECT_EQ(pathfinder::getSearchClock(), c.clock);
        game::shutdown();
        EXPECT_EQ(pathfinder::getSearchClock(), nullptr);
        journal();
        ASSERT_TRUE(settle());
    }
}

// A script may ask for another base while a game runs, without shutting that game down: once the
// base arrives, the running game is shut down once, as the scripts' shutdown does it, and the new
// base's game starts a frame later, once, with no module made twice.
TEST_F(GameShellServerTest, ABaseThatArrivesWhileAGameRunsReplacesThatGame) {
    const struct {
        const char* name;
        pd::ModeType mode;
        int baseMode;
        const char* request;
        const char* shutdown; // the scripts' calls of the teardown (the new base's mode saves)
        const char* start;    // those of the new start and its scene
    } cases[] = {
        {"a guest visit", pd::MODE_GUEST, gameAPI::StarBase::modeGuest, "requestGuestStarBase('p2')",
         "before shutdown;shutdown", "init;check;finish downloading;load;loaded;handler;scene"},
        {"the own base again", pd::MODE_OWN, gameAPI::StarBase::modeOwn, "requestOwnStarBase(0)",
         "before shutdown;save local;save server;shutdown",
         "init;check;finish downloading;load;loaded;local 1;server 8;handler;scene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
        startGame();
        journal();
        mShell.events.clear();
        pd::ProfileData next = test::ProfileBuilder(c.mode).playerId("p2").modeRecords().build();
        server().queueAnswer(profileAnswer(next));
        ASSERT_TRUE(run(c.request)) << mLastError;
        gActive = false; // the start waits, so each of its frames is seen
        ASSERT_TRUE(pumpAnswered());
        EXPECT_TRUE(game::isInited());
        gActive = true;
        gameAPI::StarBase* base = gameAPI::profile::getStarBase();
        ASSERT_NE(base, nullptr);
        ASSERT_EQ(base->getMode(), c.baseMode);

        // The frame of the deferred start takes the running game down; the next one, after what
        // the teardown ended has been freed, starts the new game.
        vary::update(0.016f);
        EXPECT_FALSE(game::isInited());
        EXPECT_EQ(journal(), c.shutdown);
        EXPECT_EQ(mShell.events, std::vector<std::string>{"shutdown"});
        EXPECT_EQ(pathfinder::getWidth(), 0);
        vary::update(0.016f);
        ASSERT_TRUE(game::isInited());
        EXPECT_EQ(pathfinder::getWidth(), 84);
        event::send(EVENT_RESOURCES_LOADED, nullptr);
        EXPECT_EQ(journal(), c.start);
        EXPECT_EQ(mShell.events, (std::vector<std::string>{"shutdown", "scene"}));
        EXPECT_TRUE(base->isStarted());
        // Later frames start nothing more.
        vary::update(0.016f);
        EXPECT_EQ(journal(), "");
        EXPECT_TRUE(mAsserts->expressions().empty());
        game::shutdown();
        journal();
        ASSERT_TRUE(settle());
    }
}

// The scripts the shutdown tells may ask for the shutdown again or for the space switch: the game
// is shut down once, and no switch starts it again.
TEST_F(GameShellServerTest, TheShutdownsScriptsCannotShutItDownAgainOrSwitch) {
    const char* const hooks[] = {"onBeforeShutdownGame", "onShutdownGame"};
    const char* const calls[] = {"gameShutdown()", "requestSpaceStarBase('')"};
    for (const char* hook : hooks)
        for (const char* call : calls) {
            SCOPED_TRACE(std::string(hook) + " calls " + call);
            ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
            startGame();
            journal();
            mShell.events.clear();
            const std::string name = hook;
            ASSERT_TRUE(
                run("local f = " + name + "; " + name + " = function(...) " + call + "; return f(...) end"))
                << mLastError;
            game::shutdown();
            EXPECT_FALSE(game::isInited());
            EXPECT_EQ(journal(), "before shutdown;save local;save server;shutdown");
            EXPECT_EQ(mShell.events, std::vector<std::string>{"shutdown"});
            vary::update(0.016f);
            EXPECT_FALSE(game::isInited());
            EXPECT_EQ(gameAPI::profile::getStarBase()->getState(), 0);
            EXPECT_TRUE(mAsserts->expressions().empty());
            ASSERT_TRUE(settle());
        }
}

// An effect's finish listener that shuts the game down clears the effects queue the effect runs
// in: every effect ends at once and is freed once the queue's run is through.
TEST_F(GameShellServerTest, AnEffectsFinishListenerMayShutTheGameDown) {
    ASSERT_TRUE(vary::createQueue(game::kGameEffectsQueue, vary::QueueInfo{64, 0.0f, 1.0f, "effects"}));
    GameSprite::init(game::kGameEffectsQueue);
    ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
    startGame();
    journal();
    ASSERT_TRUE(run(R"(
        local t = createGameSpriteTemplate("burst", 1)
        t:addMaterial(Material:get("map_tile_0"))
        finished = 0
        local o = createGameObject("burst")
        o:getLuaObj().onGameSpriteFinish = function()
            finished = finished + 1
            gameShutdown()
        end
        for i = 1, 3 do gamesprite_setGameLuaObjectAsListener(t:obtain(), o) end
    )")) << mLastError;
    ASSERT_EQ(vary::getNumObjects(game::kGameEffectsQueue), 3);
    vary::update(0.016f);
    EXPECT_FALSE(game::isInited());
    EXPECT_EQ(eval("finished"), "1");
    EXPECT_EQ(journal(), "before shutdown;save local;save server;shutdown");
    EXPECT_EQ(vary::getNumObjects(game::kGameEffectsQueue), 0);
    // The shutdown gives up every sprite the game held, the map's and the three bursts'.
    EXPECT_EQ(Sprite::getNumObtained(), 0);
    EXPECT_TRUE(mAsserts->expressions().empty());
    ASSERT_TRUE(settle());
    GameSprite::shutdown();
    vary::destroyQueue(game::kGameEffectsQueue);
}

// Listening to the input again, or a space switch while the shell already waits for a base,
// keeps one registration of each event.
TEST_F(GameShellServerTest, ListeningAgainOrSwitchingWhileABaseIsAwaitedRegistersOnce) {
    ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
    startGame();
    ASSERT_TRUE(run("gameStartListenInput(); gameStartListenInput()")) << mLastError;
    event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent); // as a star-base request does
    ASSERT_TRUE(game::requestSpaceStarBase(""));
    vary::update(0.016f);
    EXPECT_TRUE(game::isInited());
    EXPECT_TRUE(mAsserts->expressions().empty());
}

// A script called while the scene is built may ask for another base, which releases this one:
// the scene of the released base is built no further and not announced.
TEST_F(GameShellServerTest, AStarBaseRequestWhileTheSceneIsBuiltStopsTheBuild) {
    const char* const globals[] = {"onResourcesLoaded", "luaCreateGameAPIEventHandler", "onAfterSceneLoaded"};
    for (const char* global : globals) {
        SCOPED_TRACE(global);
        ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
        vary::update(0.016f);
        ASSERT_TRUE(game::isInited());
        const std::string name = global;
        ASSERT_TRUE(run("local f = " + name + "; " + name +
                        " = function(...) requestGuestStarBase('p2'); return f(...) end"))
            << mLastError;
        mShell.events.clear();
        event::send(EVENT_RESOURCES_LOADED, nullptr);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(mShell.events, std::vector<std::string>{});
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        ASSERT_TRUE(settle());
        game::shutdown();
        ASSERT_TRUE(settle());
        gameAPI::profile::releaseStarBase();
    }
}

// A map object's script may shut the game down or switch to the space base from its own event:
// the scene's teardown frees every map object, that one only once its call is through.
TEST_F(GameShellServerTest, AMapObjectsCallbackMayTearTheSceneDown) {
    const char* const calls[] = {"gameShutdown()", "requestSpaceStarBase('')"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        if (gameAPI::StarBase* base = gameAPI::profile::getStarBase()) {
            event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
            event::send(EVENT_STAR_BASE_READY, base);
        } else {
            ASSERT_NE(enterOwnBase(binaryDict("coins", 3)), nullptr);
        }
        startGame();
        ASSERT_TRUE(run(std::string("local native = createGameObject('ender')\n"
                                    "local script = native:getLuaObj()\n"
                                    "function script:onEvent(id) ") +
                        call + " end\nnative:regEvent(220)"))
            << mLastError;
        unsigned count = 0;
        map::getGameObjects(&count);
        ASSERT_EQ(count, 1u);
        event::send(220, nullptr);
        EXPECT_EQ(luaKiv::getCallDepth(), 0);
        EXPECT_FALSE(map::getGameObjects(&count) && count > 0);
        ASSERT_TRUE(settle());
        game::shutdown();
    }
}

// The stand-in keeps what the program stores, start after start: what the server holds is read at
// each start and kept, and a value the program does not take, or could not read again, is never
// replaced by what the program holds.
class StoredProfileTest : public GameShellServerTest {
protected:
    void SetUp() override {
        GameShellServerTest::SetUp();
        server().setHandler(kUploadPath, [this](const test::GameRequest& request) {
            std::lock_guard<std::mutex> lock(mStoredLock);
            mStored[request.param("key")] = request.param("value");
            return test::GameAnswer::served();
        });
    }
    std::string stored() {
        std::lock_guard<std::mutex> lock(mStoredLock);
        return mStored["profileServer"];
    }
    void store(const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mStoredLock);
        mStored["profileServer"] = bytes;
    }
    // A start of the program on what the server stores, the scripts' play, and the exit as the
    // root runs it; the log's lines of the start.
    std::string startAndExit(const std::function<void()>& play = nullptr) {
        const test::LogCapture log;
        restartWithMapObjects();
        gameAPI::profile::shutdown();
        gameAPI::profile::init();
        EXPECT_NE(enterOwnBase(stored()), nullptr);
        startGame();
        mMembers = 0;
        if (const plist::Element* server = game::getProfileDocuments()->getServer().getElement())
            mMembers = static_cast<const plist::Array*>(server)->getNumElems();
        mHeld = game::getProfileDocuments()->getServer().isValid();
        if (play) play();
        game::shutdown();
        game::submitProfile();
        game::getProfileDocuments()->finishUpload(kUploadEndsWithin);
        return log.text();
    }
    std::mutex mStoredLock;
    std::map<std::string, std::string> mStored;
    uint32_t mMembers = 0;
    bool mHeld = false;
};

// 350,000 Bools with 3-byte names and the arena field an older writer gave (each name as the arena
// packs it): taken at each start; saved again with each name counted as align8(length + 2), its
// next load would refuse it, so it is not uploaded.
TEST_F(StoredProfileTest, A350000MemberProfileIsReadAtEachStartAndKeptWhole) {
    const std::string profile = test::worstDictBytes(2100017);
    store(profile);
    for (int start = 1; start <= 3; ++start) {
        const std::string log = startAndExit();
        EXPECT_EQ(log.find("Couldn't read profile plist data"), std::string::npos) << "start " << start;
        EXPECT_GE(mMembers, 350000u) << "start " << start;
        EXPECT_TRUE(stored() == profile)
            << "start " << start << ": the server holds " << stored().size() << " bytes";
    }
}

// A value that is no plist, a profile cut in half, and 345,000 members with the writer's own field
// (which a load refuses): the program holds no server profile, and the server's copy stays.
TEST_F(StoredProfileTest, AValueTheProgramDoesNotTakeStaysOnTheServerByteForByte) {
    const std::string whole = test::worstDictBytes(2100017);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"10 bytes of no plist", "0123456789"},
        {"a profile cut in half", whole.substr(0, whole.size() / 2)},
        {"345,000 members, the writer's field", test::worstDictBytes(2070017, false, 8 + 16 * 345000)},
    };
    for (const auto& c : cases) {
        store(c.bytes);
        for (int start = 1; start <= 2; ++start) {
            startAndExit();
            EXPECT_FALSE(mHeld) << c.name << ", start " << start;
            EXPECT_TRUE(stored() == c.bytes)
                << c.name << ", start " << start << ": the server holds " << stored().size() << " bytes";
        }
    }
}

// The scripts grow the server profile towards what a load takes: each edit past the document's
// room is refused, the first with its line, so the exit's save meets a document its next load
// takes, and uploads it, the member the server held before with it.
TEST_F(StoredProfileTest, AProfileTheScriptsGrowIsHeldToItsRoomAndUploaded) {
    const std::string before = binaryDict("coins", 5);
    store(before);
    const std::string log = startAndExit([this] {
        ASSERT_TRUE(run(R"(
            function onSaveProfileServer(profile)
                for i = 0, 359999 do
                    local name = string.char(1 + math.floor(i / 65025), 1 + math.floor(i / 255) % 255, 1 + i % 255)
                    profile:addBool(name, true)
                end
            end)"));
    });
    EXPECT_TRUE(mHeld);
    EXPECT_NE(log.find("plist: an edit of the server profile is refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("Couldn't save profile."), std::string::npos) << log;
    const std::string held = stored();
    plist::Element* taken = plist::load(held.data(), uint32_t(held.size()), plist::Kept::profileDocuments);
    ASSERT_NE(taken, nullptr) << "the next load takes what went up";
    EXPECT_EQ(plist::Elem(taken).getElement("coins").getInt(0), 5);
    EXPECT_GT(plist::Elem(taken).getNumElems(), 100000u);
    EXPECT_LT(plist::Elem(taken).getNumElems(), 360001u);
    plist::Element::release(taken);
}

} // namespace game_shell_server_test
