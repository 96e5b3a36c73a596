// The program ended at a fixed moment of a game's start, before the scripts loaded the profiles:
// the exit writes no profile and uploads none. The program runs in this process against the
// sample's stand-in server, whose stored server profile holds the offer record with the mine's
// countdown 777, beside a local profile the program wrote; a new player's first start (the offline
// tutorial) runs before, as the program itself. Each moment is held where the program waits: the
// deferred game start in its queue, a resource on the loader's worker, or a script of the game
// logic that ends the game. The exit is the platform's, as a termination ends the run loop. Each
// suite starts the program once, in its own process.
#include "native/app/app.h"
#include "native/common/config.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/lua/luakivprivate.h"
#include "native/resources/resource_loader.h"
#include "platform/kiv_win32.h"
#include "platform/kiv_window.h"
#include "platform/window_messages.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/game_shell.h"
#include "sources/gameplay/profile_documents.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/root/program_settings.h"
#include "sources/root/root.h"
#include "tests/platform/child_environment.h"
#include "tests/program/program_driver.h"
#include "tests/program/standin_process.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/temp_dir.h"
#include "tools/standin/sample_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace early_exit_test {
namespace {

using namespace program_driver;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr const char* kLoadLine = "The profiles are loaded for the game";
constexpr const char* kNotSavedLine = "The profiles are not saved: the game has not loaded them";
constexpr const char* kUploadPath = "/proto_gs_api/star_base/owner/set_key_value";
constexpr const char* kScriptSaved = "The game logic saves:";

// The offer record as the program writes it; kinds 1 writes the mine's countdown alone.
void addOfferRecord(plist::Elem doc, int kinds, int countdown) {
    plist::Elem record = doc.addDict("offer_for_advisor");
    if (kinds == 1) {
        record.addDict("oatMine").addInt("countdown", countdown);
        return;
    }
    for (const char* kind : {"oatUnits", "oatDron", "oatResouces", "oatMine"}) {
        plist::Elem entry = record.addDict(kind);
        entry.addInt("countdown", std::string(kind) == "oatMine" ? countdown : 0);
        entry.addInt("delayIndex", 0);
    }
}

// The mine's countdown in a server profile's bytes; -1 when it has none.
int mineCountdown(const std::string& bytes) {
    plist::Element* root = plist::load(bytes.data(), uint32_t(bytes.size()));
    const int countdown =
        plist::Elem(root).getElementByPath("offer_for_advisor.oatMine.countdown").getInt(-1);
    plist::Element::release(root);
    return countdown;
}

// The bytes with the arena field an older writer gave them (names not rounded to 8): the program's
// own save of the same tree differs from them, so any save uploads.
std::string olderWritersBytes(std::string bytes) {
    uint32_t field = 0;
    for (int i = 0; i < 4; ++i)
        field |= uint32_t(uint8_t(bytes[8 + i])) << (8 * i);
    field -= 4 * 2000;
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = char(uint8_t(field >> (8 * i)));
    return bytes;
}

size_t countOf(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

// A resource of a kind the sample never loads, held on the loader's worker until opened; opened,
// it fails, as a resource whose file cannot be read.
struct HeldResource {
    static inline std::mutex sMutex;
    static inline std::condition_variable sChanged;
    static inline bool sEntered = false;
    static inline bool sOpen = false;

    static bool load(const char*, const char*, int, void**) {
        std::unique_lock<std::mutex> lock(sMutex);
        sEntered = true;
        sChanged.notify_all();
        sChanged.wait(lock, [] { return sOpen; });
        return false;
    }
    static bool entered() {
        const std::lock_guard<std::mutex> lock(sMutex);
        return sEntered;
    }
    static void open() {
        const std::lock_guard<std::mutex> lock(sMutex);
        sOpen = true;
        sChanged.notify_all();
    }
    // Called by the game logic's load of resources: the held resource joins what it asks for.
    static int ask(lua_State*) {
        resource_loader::setTypeHandlers(resource_loader::rtModel, {&HeldResource::load, nullptr});
        resource_loader::wantLoaded(resource_loader::rtModel, "held", "models", file::stData);
        return 0;
    }
};

// The events of the program's start the test holds or waits for.
class StartEvents : public event::Listener {
public:
    void onEvent(uint8_t id, void* data) override {
        ++heard[id];
        if (id == EVENT_RESOURCES_LOADED) loadedData = data;
        if (onHeard) onHeard(id);
    }
    int heard[256] = {};
    void* loadedData = nullptr;
    std::function<void(uint8_t)> onHeard;
};

// Lua that replaces the game logic's entry points of the given names as the game logic defines
// them, in the state the game's next start loads it into: EarlyExit[name] is given the definition
// and returns what stands instead.
constexpr const char* kTrapScript = R"(
local traps = EarlyExit
for name in pairs(traps) do rawset(_G, name, nil) end
local old = getmetatable(_G)
setmetatable(_G, {
    __index = old and old.__index,
    __newindex = function(t, key, value)
        local trap = traps[key]
        if trap then traps[key] = nil value = trap(value) end
        if old and old.__newindex then old.__newindex(t, key, value) else rawset(t, key, value) end
    end,
})
)";

class EarlyExit : public ::testing::Test {
protected:
    void SetUp() override {
        game_logic::profile_data::ProfileData target;
        ASSERT_TRUE(target.ParseFromString(readAll(std::string(KIV_SAMPLE_ANSWERS) + "/target.pb")));
        target.mutable_attack_mode_data()->set_timer_enabled(true);
        mAnswers.write("target.pb", target.SerializeAsString());
        mAnswers.write("profile.pb", readAll(std::string(KIV_SAMPLE_ANSWERS) + "/profile.pb"));
        ASSERT_TRUE(mServer.start()) << mServer.error();
        mSettings = {{"ORLQ_DEFINE_URL", mServer.defineURL()},
                     {"ORLQ_SERVER_URL", mServer.serverURL()},
                     {"ORLQ_CA_FILE", mServer.caFile()}};
        firstStart();
        std::filesystem::remove(mDir.file("documents/om"));
        std::filesystem::remove(mDir.file("log.txt"));
        std::filesystem::remove(mState.file("state/requests.log"));
        // What the server and the disk hold before the start judged.
        mStored =
            olderWritersBytes(test::profileBytes(2000, [](plist::Elem doc) { addOfferRecord(doc, 1, 777); }));
        mState.write("state/values/profileServer", mStored);
        std::filesystem::remove(mState.file("state/values/profileServerMD5"));
        mLocal = localBytes();
        mDir.write("documents/profile.plist", mLocal);
    }
    void TearDown() override {
        if (mRunning) terminate();
        for (const auto& [name, value] : mSettings)
            unsetenv(name.c_str());
        unsetenv("ORLQ_SWAP_INTERVAL");
    }

    // A new player's first start plays the offline tutorial: the program itself, until it asks for
    // the own base, ended by a termination.
    void firstStart() {
        const std::string program = (standin_process::buildDir() / "sources" / "root" / "orlq").string();
        const pid_t pid = platform_test::spawnChild(program, {}, platform_test::programSettings(mSettings),
                                                    mDir.path(), mDir.file("output.txt"));
        ASSERT_NE(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
        const auto asked = [&] {
            return mDir.read("log.txt").find("Request star base with action ") != std::string::npos;
        };
        while (!asked() && std::chrono::steady_clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(asked()) << mDir.read("output.txt");
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mDir.read("output.txt");
    }

    // A local profile as the program's own writer gives it.
    static std::string localBytes() {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        plist::Elem(root).addInt("runs", 41);
        plist::Elem(root).addDict("settings").addString("language", "eng");
        uint32_t size = 0;
        void* bytes = plist::save(root, false, &size);
        std::string out(static_cast<const char*>(bytes), size);
        kiv_free(bytes);
        plist::Element::release(root);
        return out;
    }

    // The program's start in this process, its frames run by the platform's loop from here on.
    void start() {
        for (const auto& [name, value] : mSettings)
            setenv(name.c_str(), value.c_str(), 1);
        for (uint8_t id : {EVENT_STAR_BASE_READY, EVENT_RESOURCES_LOADED, game::EVENT_GAME_SHUTDOWN,
                           game::EVENT_GAME_SCENE_READY})
            event::registerListener(id, &mEvents);
        ASSERT_TRUE(startProgram(kWidth, kHeight, &mRunning));
    }

    // The platform's exit, as a termination ends the run loop: the root's stop, then the engine's.
    void terminate() {
        mRunning = false;
        HeldResource::open(); // the loader's stop waits for its worker
        vary::removeVaryHandler(&watchFrame);
        for (uint8_t id : {EVENT_STAR_BASE_READY, EVENT_RESOURCES_LOADED, game::EVENT_GAME_SHUTDOWN,
                           game::EVENT_GAME_SCENE_READY})
            event::unregisterListener(id, &mEvents);
        app::setRunLoopEnded(true);
        root::shutdown();
        app::shutdown();
        app::setRunLoopEnded(false);
        kiv_window::destroy();
        kiv_win32::_setStarted(false);
    }

    // Installs the traps of kTrapScript for the game's next start, in the current script state;
    // each row is a name and a Lua function of the definition that returns its replacement.
    static void trap(const std::vector<std::pair<std::string, std::string>>& traps) {
        lua_register(luaKiv::getLuaState(), "earlyExitHold", &HeldResource::ask);
        std::string script = "EarlyExit = {}\n";
        for (const auto& [name, replace] : traps)
            script += "EarlyExit['" + name + "'] = " + replace + "\n";
        ASSERT_EQ(runLua(script + kTrapScript), "");
    }
    // Traps installed as the given base of the run arrives, before its game starts; the game
    // logic's save callbacks say in the log when they run.
    void trapAtTheBase(std::vector<std::pair<std::string, std::string>> traps, int base = 1) {
        for (const char* save : {"onSaveProfile", "onSaveProfileServer"})
            traps.emplace_back(save, std::string("function(save) return function(...) print('") +
                                         kScriptSaved + " " + save + "') return save(...) end end");
        mEvents.onHeard = [this, traps, base](uint8_t id) {
            if (id != EVENT_STAR_BASE_READY || mEvents.heard[id] < base) return;
            const auto installed = traps; // clearing the handler ends this lambda
            mEvents.onHeard = nullptr;
            trap(installed);
        };
    }

    std::string log() const { return mDir.read("log.txt"); }
    std::string requests() const { return mState.read("state/requests.log"); }
    std::string stored() const { return mState.read("state/values/profileServer"); }

    // What an exit before the load leaves: no load, the exit's refusal said once, nothing
    // uploaded, the server's bytes and the local file as they were.
    void expectNothingSaved(size_t loads = 0) {
        const std::string text = log();
        EXPECT_EQ(countOf(text, kLoadLine), loads) << text;
        EXPECT_EQ(countOf(text, kNotSavedLine), 1u) << text;
        EXPECT_EQ(text.find(kScriptSaved), std::string::npos) << text;
        EXPECT_EQ(requests().find(kUploadPath), std::string::npos) << requests();
        EXPECT_EQ(stored().size(), mStored.size());
        EXPECT_TRUE(stored() == mStored) << "the countdown is " << mineCountdown(stored());
        EXPECT_FALSE(std::filesystem::exists(mState.file("state/values/profileServerMD5")));
        EXPECT_EQ(test::md5Hex(mDir.read("documents/profile.plist")), test::md5Hex(mLocal));
    }

    test::TempDir mDir;
    test::ScopedChdir mInDir{mDir.path()};
    test::TempDir mAnswers;
    test::TempDir mState;
    standin::SampleServer mServer{mAnswers.path(), mState.file("state")};
    platform_test::Settings mSettings;
    StartEvents mEvents;
    std::string mStored; // the server profile the stand-in holds before the start
    std::string mLocal;  // profile.plist before the start
    bool mRunning = false;
};

// The own base and its server profile are taken; the game's start waits in its queue.
class BeforeTheGameStartTest : public EarlyExit {};
TEST_F(BeforeTheGameStartTest, TheExitSavesNothing) {
    mEvents.onHeard = [](uint8_t id) {
        if (id == EVENT_STAR_BASE_READY) vary::setPaused(game::kRootQueue, true);
    };
    start();
    ASSERT_TRUE(runUntil([this] { return mEvents.heard[EVENT_STAR_BASE_READY] > 0; })) << log();
    ASSERT_NE(log().find("The server profile of "), std::string::npos) << log();
    ASSERT_FALSE(game::isInited());
    terminate();
    expectNothingSaved();
}

// The game has started; its scripts wait for the player to confirm a download of resources.
class TheSceneStartedTest : public EarlyExit {};
TEST_F(TheSceneStartedTest, TheExitSavesNothing) {
    trapAtTheBase({{"luaCheckNeedDownloadResources", "function() return function() return true end end"}});
    start();
    ASSERT_TRUE(runUntil([] { return game::isInited(); })) << log();
    EXPECT_EQ(mEvents.heard[EVENT_RESOURCES_LOADED], 0);
    terminate();
    expectNothingSaved();
}

// The game's resources are loading: one of them is held on the loader's worker.
class ResourcesLoadingTest : public EarlyExit {};
TEST_F(ResourcesLoadingTest, TheExitSavesNothing) {
    trapAtTheBase({{"luaUnloadUnneededAndLoad",
                    "function(load) return function(...) earlyExitHold() return load(...) end end"}});
    start();
    ASSERT_TRUE(runUntil([] { return HeldResource::entered(); })) << log();
    ASSERT_TRUE(game::isInited());
    terminate();
    EXPECT_EQ(mEvents.heard[EVENT_RESOURCES_LOADED], 0);
    expectNothingSaved();
}

// The load of the game's resources was cancelled: the scripts are told it failed.
class ResourcesFailedTest : public EarlyExit {};
TEST_F(ResourcesFailedTest, TheExitSavesNothing) {
    trapAtTheBase({{"luaUnloadUnneededAndLoad",
                    "function(load) return function(...) earlyExitHold() return load(...) end end"}});
    start();
    ASSERT_TRUE(runUntil([] { return HeldResource::entered(); })) << log();
    ASSERT_TRUE(resource_loader::cancelAsyncProcess());
    HeldResource::open();
    ASSERT_TRUE(runUntil([this] { return mEvents.heard[EVENT_RESOURCES_LOADED] > 0; })) << log();
    EXPECT_NE(mEvents.loadedData, nullptr) << "the load was not reported as failed";
    EXPECT_NE(log().find("The sample atlas could not be loaded"), std::string::npos) << log();
    terminate();
    expectNothingSaved();
}

// The game logic's start and its resources' end each ask for a save; the latter then ends the game.
class ASaveFromTheScriptsStartTest : public EarlyExit {};
TEST_F(ASaveFromTheScriptsStartTest, SavesNothing) {
    trapAtTheBase(
        {{"GameLogicInit", "function(init) return function(...) game_saveProfile() return init(...) end end"},
         {"onResourcesLoaded", "function() return function() game_saveProfile() gameShutdown() end end"}});
    start();
    ASSERT_TRUE(runUntil([this] { return mEvents.heard[game::EVENT_GAME_SHUTDOWN] > 0; })) << log();
    EXPECT_EQ(mEvents.heard[game::EVENT_GAME_SCENE_READY], 0);
    terminate();
    expectNothingSaved();
}

// The own base's game loaded the profiles and went on to an attack, whose load took longer than
// the config allows: its scene is not built and its scripts load no profile. The own game's exit
// saved what it loaded (the record with the countdown 777); the attack's exit saves nothing.
class TheAttackLoadedTooLongTest : public EarlyExit {};
TEST_F(TheAttackLoadedTooLongTest, TheExitSavesNothingMore) {
    trapAtTheBase({}, 2);
    start();
    ASSERT_TRUE(runUntil([this] { return mEvents.heard[game::EVENT_GAME_SCENE_READY] > 0; })) << log();
    ASSERT_EQ(countOf(log(), kLoadLine), 1u) << log();
    const int index = config::getIndexByName("config");
    plist::Elem engine = config::get(index);
    if (!engine.isValid()) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        ASSERT_TRUE(config::set(index, root, ""));
        engine = plist::Elem(root);
    }
    plist::Elem game = engine.getElement("game");
    if (!game.isValid()) game = engine.addDict("game");
    game.removeElement("max_loading_time");
    game.addInt("max_loading_time", -1);
    ASSERT_EQ(runLua("gotoPageFromLUA('scripts/ui/Battle.lua', 10000)"), "");
    ASSERT_TRUE(runUntil([] { return game::isLoadingTimeExceeded(); })) << log();
    ASSERT_EQ(gameAPI::profile::getStarBase()->getMode(), gameAPI::StarBase::modeAttack);
    // The own game's save has reached the server.
    ASSERT_TRUE(runUntil([] {
        const game::ProfileDocuments* documents = game::getProfileDocuments();
        return documents && !documents->isUploading() &&
               documents->getFailedHalf() == game::ProfileDocuments::uhNone;
    }));
    mStored = stored();
    mLocal = mDir.read("documents/profile.plist");
    ASSERT_EQ(mineCountdown(mStored), 777);
    const size_t uploads = countOf(requests(), kUploadPath);
    terminate();
    EXPECT_EQ(countOf(requests(), kUploadPath), uploads) << requests();
    EXPECT_EQ(countOf(log(), kLoadLine), 1u) << log();
    EXPECT_EQ(log().find(kScriptSaved), std::string::npos) << log();
    EXPECT_TRUE(stored() == mStored) << "the countdown is " << mineCountdown(stored());
    EXPECT_EQ(test::md5Hex(mDir.read("documents/profile.plist")), test::md5Hex(mLocal));
}

// The own base's game loaded the profiles; the scripts then ask for the own base again, whose
// answer carries a new server profile. The first game's end saves the local profile it loaded and
// not the server one it never saw; the second game ends as its resources have loaded, before its
// load.
class ASecondSceneWithANewServerProfileTest : public EarlyExit {};
TEST_F(ASecondSceneWithANewServerProfileTest, TheExitSavesNothingOfIt) {
    start();
    ASSERT_TRUE(runUntil([this] { return mEvents.heard[game::EVENT_GAME_SCENE_READY] > 0; })) << log();
    ASSERT_EQ(countOf(log(), kLoadLine), 1u) << log();
    mStored = test::profileBytes(2000, [](plist::Elem doc) {
        doc.addInt("another_device", 1);
        addOfferRecord(doc, 4, 555);
    });
    mState.write("state/values/profileServer", mStored);
    trap({{"onResourcesLoaded", "function() return function() gameShutdown() end end"}});
    ASSERT_EQ(runLua("assert(requestOwnStarBase(0), 'not asked')"), "");
    ASSERT_TRUE(runUntil([this] { return mEvents.heard[game::EVENT_GAME_SHUTDOWN] >= 2; })) << log();
    ASSERT_NE(log().find("The server profile of " + std::to_string(mStored.size()) + " bytes is taken"),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("The server profile is not saved: the game has not loaded it"), std::string::npos)
        << log();
    EXPECT_EQ(mEvents.heard[game::EVENT_GAME_SCENE_READY], 1);
    terminate();
    expectNothingSaved(1);
}

} // namespace
} // namespace early_exit_test
