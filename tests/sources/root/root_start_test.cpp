// The root's own start-up steps: the first-run marker, the device and storage statistics, the
// assertion display, the Lua error display and the second stage's once-only steps.
#include "sources/root/root_start.h"

#include "native/common/config.h"
#include "native/app/app.h"
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/assert.h"
#include "native/core/platform.h"
#include "native/graphics/textureloader.h"
#include "native/network/analytics/game_analytics.h"
#include "native/tools/performance_tester.h"
#include "native/tools/profiler.h"
#include "native/tools/texture_cache.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/pages/base_page.h"
#include "sources/root/perf_manager.h"
#include "sources/root/restart_checker.h"
#include "sources/root/root_events.h"
#include "tests/native/common/content_harness.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace root_start_test {
namespace {

// What the platform was asked and what it answers.
struct Box {
    std::string title, text;
    platform::MessageBoxCallback onClose;
};
struct Platform {
    std::vector<Box> boxes;
    std::vector<std::string> params; // "key=value" of the report parameters, in order
    std::vector<std::string> funnel; // "category/action/label/value"
    int cpuMHz = 0;
    int64_t memoryKiB = 0;
    int networkType = 0;
    int64_t storageFree = 0, documentsFree = 0;
};
Platform gPlatform;

void fakeBox(const char* title, const char* text, platform::MessageBoxCallback onClose) {
    gPlatform.boxes.push_back({title, text, onClose});
}

void installPlatform() {
    gPlatform = Platform();
    platform::setShowMessageBoxCallback(&fakeBox);
    platform::setSetCustomParamCallback([](const char* key, const char* value) {
        gPlatform.params.push_back(std::string(key) + "=" + value);
        return true;
    });
    platform::setTrackEventCallback(
        [](const char* category, const char* action, const char* label, const char* value) {
            gPlatform.funnel.push_back(std::string(category) + "/" + action + "/" + label + "/" + value);
            return true;
        });
    platform::setGetCpuFrequencyCallback([](int* mhz) {
        *mhz = gPlatform.cpuMHz;
        return true;
    });
    platform::setGetTotalMemoryCallback([] { return gPlatform.memoryKiB; });
    platform::setGetNetworkTypeCallback([] { return gPlatform.networkType; });
    platform::setGetFreeSpaceCallback([](const char* path) {
        const std::string folder = path;
        return folder.find("documents") != std::string::npos ? gPlatform.documentsFree
                                                             : gPlatform.storageFree;
    });
}

// Storages in a temporary folder, the texture cache and the configs.
class RootStartTest : public content_test::StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        config::init();
        texture_cache::init();
        content::init();
        installPlatform();
        root::_resetStartState();
    }
    void TearDown() override {
        root::_resetStartState();
        platform::reset();
        content::shutdown();
        texture_cache::shutdown();
        config::shutdown();
        StorageFixture::TearDown();
    }

    // A file of the texture cache as an earlier run left it.
    void leaveCachedTexture() const {
        std::filesystem::create_directories(storage + "/texcache/4.0.1");
        root.write("storage/texcache/4.0.1/old.tex", "pixels");
    }
    bool cachedTextureExists() const { return std::filesystem::exists(storage + "/texcache/4.0.1/old.tex"); }
    std::string marker() const { return root.read("documents/4.0.1.installed"); }
    bool markerExists() const { return std::filesystem::exists(documents + "/4.0.1.installed"); }
};

// The first start writes exactly "yay!" and drops the cache; later starts leave both alone, even
// a marker with other content.
TEST_F(RootStartTest, FirstRunWritesTheMarkerAndResetsTheCacheOnce) {
    test::AssertCapture asserts;
    leaveCachedTexture();
    root::checkFirstRun();
    EXPECT_EQ(marker(), "yay!");
    EXPECT_EQ(std::filesystem::file_size(documents + "/4.0.1.installed"), 4u);
    EXPECT_FALSE(cachedTextureExists());

    leaveCachedTexture();
    root::checkFirstRun();
    EXPECT_TRUE(cachedTextureExists());
    EXPECT_EQ(marker(), "yay!");

    root.write("documents/4.0.1.installed", "");
    root::checkFirstRun();
    EXPECT_TRUE(cachedTextureExists());
    EXPECT_EQ(marker(), "");
    EXPECT_EQ(asserts.count(), 0u);
}

// A documents folder that cannot take the marker: reported as "res", not fatal, the cache is reset
// all the same and the next start counts as a first run again.
TEST_F(RootStartTest, FailedMarkerWriteIsReportedAndTheStartGoesOn) {
    file::shutdown();
    root.write("blocked", "a file where the documents folder would be");
    file::Setup setup = {};
    const std::string blocked = root.file("blocked/documents");
    setup.roots[file::stDocuments] = blocked.c_str();
    setup.roots[file::stPersistentStorage] = storage.c_str();
    setup.roots[file::stNone] = "";
    setup.roots[file::stLocal] = "";
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);

    test::AssertCapture asserts;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        asserts.clear();
        leaveCachedTexture();
        root::checkFirstRun();
        ASSERT_EQ(asserts.count(), 1u);
        EXPECT_EQ(asserts.raised()[0].expression, "res");
        EXPECT_FALSE(asserts.raised()[0].fatal);
        EXPECT_FALSE(cachedTextureExists());
    }
    root::checkConfigCount(); // the next step runs
    EXPECT_EQ(asserts.count(), 1u);
}

// Every config registered passes; none registered stops the start.
TEST_F(RootStartTest, ConfigCountCheck) {
    for (const bool registered : {true, false}) {
        if (!registered) config::shutdown();
        test::AssertCapture asserts;
        root::checkConfigCount();
        EXPECT_EQ(asserts.expressions(), registered
                                             ? std::vector<std::string>{}
                                             : std::vector<std::string>{"config::getNum() == numConfigs"});
        EXPECT_EQ(asserts.count() == 1 && asserts.raised()[0].fatal, !registered);
    }
    config::init();
}

// The levels come from a rating of this start: never the "not rated" 3 of a stopped manager, and
// performance before memory.
TEST_F(RootStartTest, DeviceStatisticsInOrderWithRatedLevels) {
    plist::Element* main = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem tests = plist::Elem(main).addDict("performance_test");
    plist::Elem cpu = tests.addDict("cpu");
    cpu.addInt("freqMin", 1000);
    cpu.addInt("freqMax", 2000);
    plist::Elem memory = tests.addDict("memory");
    memory.addInt("limitLow", 1000);
    memory.addInt("limitHigh", 2000);
    ASSERT_TRUE(config::set(0, main, ""));
    performance_tester::Sources sources;
    sources.getConfig = &config::get;
    performance_tester::setSources(sources);
    const std::string extension = TextureLoader::getTextureExtension();
    TextureLoader::setTextureExtension(".pvr");

    const struct Case {
        int cpuMHz;
        int memoryMiB;
        int networkType;
        int performance, memory;
    } cases[] = {
        {1500, 1200, 0, 0, 0}, // weak
        {2000, 2000, 1, 1, 1}, // middle
        {3000, 3000, 4, 2, 2}, // strong
        {3000, 1200, 2, 2, 0}, // a strong processor with little memory
        {1500, 3000, 3, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpuMHz);
        SCOPED_TRACE(c.memoryMiB);
        gPlatform.params.clear();
        gPlatform.cpuMHz = c.cpuMHz;
        gPlatform.memoryKiB = int64_t(c.memoryMiB) * 1024 + 1023;
        gPlatform.networkType = c.networkType;
        perf_manager::shutdown(); // as after the rating round: the manager is stopped
        root::reportDeviceStatistics();
        EXPECT_EQ(gPlatform.params, (std::vector<std::string>{
                                        "performance=" + std::to_string(c.performance),
                                        "memory=" + std::to_string(c.memory),
                                        "memory_count=" + std::to_string(c.memoryMiB),
                                        "network_type=" + std::to_string(c.networkType),
                                        "max_texture_size=0", // no renderer
                                        "texture_format=.pvr",
                                    }));
        EXPECT_EQ(perf_manager::getMemLevel(), perf_manager::kNumLevels); // stopped again
    }
    TextureLoader::setTextureExtension(extension.c_str());
    performance_tester::setSources({});
    performance_tester::_reset();
}

TEST_F(RootStartTest, FreeSpaceInWholeMegabytes) {
    constexpr int64_t kMb = 1048576;
    const struct Case {
        int64_t storage, documents;
        const char* line;
    } cases[] = {
        {kMb - 1, 5 * kMb + 7, "Stats: storage_size_mb: 0, docs_size_mb: 5\n"},
        {kMb, 0, "Stats: storage_size_mb: 1, docs_size_mb: 0\n"},
        {3 * 1024 * kMb, -1, "Stats: storage_size_mb: 3072, docs_size_mb: 0\n"}, // beyond 32 bits; no answer
        {int64_t(1) << 62, 2 * kMb - 1, "Stats: storage_size_mb: 2147483647, docs_size_mb: 1\n"},
    };
    for (const Case& c : cases) {
        gPlatform.storageFree = c.storage;
        gPlatform.documentsFree = c.documents;
        test::LogCapture log;
        root::logStorageStatistics();
        EXPECT_TRUE(log.contains(c.line)) << c.line << log.text();
    }
}

TEST_F(RootStartTest, AssertionTextIsBoundedAndTakenAsData) {
    root::setErrorBoxes(true);
    const std::string longTrace(5000, 'L');
    const std::string prefix = "file a.cpp at line 12 with expresion 'x < n'...\n Lua: '";
    const struct Case {
        const char* file;
        int line;
        const char* expression;
        const char* traceback;
        std::string text;
    } cases[] = {
        {"a.cpp", 12, "x < n", "stack", prefix + "stack'.\n"},
        {"%s.cpp", -1, "%n%d", "%x", "file %s.cpp at line -1 with expresion '%n%d'...\n Lua: '%x'.\n"},
        {nullptr, 0, nullptr, nullptr, "file  at line 0 with expresion ''...\n Lua: ''.\n"},
        {"a.cpp", 12, "x < n", longTrace.c_str(), (prefix + longTrace).substr(0, 4095)},
    };
    for (const Case& c : cases) {
        gPlatform.boxes.clear();
        root::showAssertion(c.file, c.line, c.expression, c.traceback);
        ASSERT_EQ(gPlatform.boxes.size(), 1u) << c.text;
        EXPECT_EQ(gPlatform.boxes[0].title, "Assertion fault");
        EXPECT_EQ(gPlatform.boxes[0].text, c.text);
        EXPECT_EQ(gPlatform.boxes[0].onClose, nullptr);
    }
}

// Installed, an engine assertion reaches the box; off the main thread only the log has it;
// removed, nothing is shown.
TEST_F(RootStartTest, AssertionHookInstalledAndRemoved) {
    root::setErrorBoxes(true);
    root::installHooks();
    {
        test::AssertCapture asserts;
        KIV_REPORT(1 + 1 == 3);
        std::thread worker([] { KIV_REPORT(2 + 2 == 5); });
        worker.join();
        EXPECT_EQ(asserts.count(), 2u);
    }
    ASSERT_EQ(gPlatform.boxes.size(), 1u);
    EXPECT_EQ(gPlatform.boxes[0].title, "Assertion fault");
    EXPECT_EQ(gPlatform.boxes[0].text.rfind("file root_start_test.cpp at line ", 0), 0u)
        << gPlatform.boxes[0].text;
    EXPECT_NE(gPlatform.boxes[0].text.find(" with expresion '1 + 1 == 3'...\n Lua: '"), std::string::npos);

    root::removeHooks();
    test::AssertCapture asserts;
    KIV_REPORT(1 + 1 == 3);
    EXPECT_EQ(gPlatform.boxes.size(), 1u);
    EXPECT_EQ(pages::getLuaErrorCallback(), nullptr);
}

// The restart checker's lifetime in the background: "network.starbase_lifetime_in_bg" of the main
// config, 5 seconds when absent.
TEST_F(RootStartTest, ConfiguredBackgroundLifetime) {
    const struct Case {
        const char* name;
        bool network;
        int seconds; // < 0: no key
        int timeout;
    } cases[] = {
        {"no network section", false, -1, 5},
        {"no key", true, -1, 5},
        {"configured", true, 30, 30},
        {"zero", true, 0, 0},
    };
    for (const Case& c : cases) {
        plist::Element* main = plist::Element::create(plist::tDict, nullptr, nullptr);
        if (c.network) {
            plist::Elem network = plist::Elem(main).addDict("network");
            network.addInt("run_in_bg", 99);
            if (c.seconds >= 0) network.addInt("starbase_lifetime_in_bg", c.seconds);
        }
        ASSERT_TRUE(config::set(0, main, ""));
        EXPECT_EQ(GameRestartChecker::configuredTimeout(), c.timeout) << c.name;
    }
}

// The funnel event goes out once per process; the update content, when downloaded, opens once
// and closes at exit.
TEST_F(RootStartTest, SecondStageOnceOnlySteps) {
    const struct Case {
        bool downloaded;
        int openWhileRunning;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downloaded);
        root::_resetStartState();
        gPlatform.funnel.clear();
        const std::string zip = std::string(content::getContentDir()) + "/update_4.0.1.zip";
        if (c.downloaded) root.write("storage/" + zip, content_test::makeZip(root, {{"a.txt", "a"}}));
        root::initialLoadingComplete();
        root::initialLoadingComplete();
        EXPECT_EQ(gPlatform.funnel, std::vector<std::string>{"start_game/orl_init/start_game/"});
        const content::ContentData* pack = content::find(root::kUpdateContent);
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->openCount, c.openWhileRunning);
        root::closeUpdateContent();
        root::closeUpdateContent();
        EXPECT_EQ(pack->openCount, 0);
    }
}

// The overlay's table stands at (3, 120) with the statistics below it, and of the statistics the
// drawn sprites are selected.
TEST_F(RootStartTest, ProfilerOverlayShowsTheSpritesStatisticBelowItsTable) {
    struct Shown {
        int display;
        float x, y;
    };
    static std::vector<Shown> shown;
    shown.clear();
    profiler::_reset();
    profiler::setShowStats(false);
    profiler::setTextDisplay([](int display, const char* text, const math::Vec2& at) {
        if (*text) shown.push_back({display, at.x, at.y});
        return 30.0f;
    });
    root::setupProfilerOverlay();
    EXPECT_TRUE(profiler::isShowingStats());
    const int16_t sprites = profiler::registerStat(root::kSpritesStat);
    const int16_t other = profiler::registerStat("textures");
    EXPECT_TRUE(profiler::isStatSelected(sprites));
    EXPECT_FALSE(profiler::isStatSelected(other));
    for (int frame = 0; frame < 32; ++frame) { // the table's first refresh
        profiler::beginFrame();
        profiler::printStat("numSprites =", int32_t(7));
        profiler::_endFrame(16.0);
    }
    ASSERT_FALSE(shown.empty());
    const auto last = [](int display) {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->display == display) return *it;
        return Shown{-1, 0.0f, 0.0f};
    };
    EXPECT_EQ(last(0).display, 0);
    EXPECT_FLOAT_EQ(last(0).x, 3.0f);
    EXPECT_FLOAT_EQ(last(0).y, 120.0f);
    EXPECT_EQ(last(1).display, 1);
    EXPECT_FLOAT_EQ(last(1).x, 3.0f);
    EXPECT_FLOAT_EQ(last(1).y, 150.0f);
    profiler::setTextDisplay(nullptr);
    profiler::_reset();
}

// No mini game runs here: the switches a host's mini game sets stay off, and the two calls a
// host makes go on with the content download and the second stage.
TEST_F(RootStartTest, WebMiniGameStepLeavesTheFasterDownloadOff) {
    test::LogCapture log;
    content::setSpeedUp(true);
    gameAPI::profile::setMiniGameMode(true);
    root::applyWebMiniGameMode();
    EXPECT_FALSE(root::isWebMiniGameRunning());
    EXPECT_FALSE(content::isSpeedUp());
    EXPECT_FALSE(gameAPI::profile::isMiniGameMode());
    EXPECT_FALSE(log.contains("Mini game detected"));

    app::setPauseBeforeContentDownload(true);
    root::_onWebMiniGameStarted();
    EXPECT_FALSE(app::isPauseBeforeContentDownload());
    EXPECT_TRUE(log.contains("Web mini game started, continue app initialization...\n"));
    EXPECT_TRUE(log.contains("Download complete with avg speed")); // nothing waited to download
}

// Unless the build asks for them, reports and script errors open no box: the report is logged
// with its traceback, the script error is logged, counted and reported, and play goes on.
TEST_F(RootStartTest, ErrorBoxesAreOffUnlessTheBuildAsksForThem) {
    EXPECT_FALSE(root::getErrorBoxes());
    root::installHooks();
    test::LogCapture log;
    {
        test::AssertCapture asserts;
        KIV_REPORT(1 + 1 == 3);
    }
    root::showAssertion("a.cpp", 12, "x < n", "stack");
    root::onLuaError("boom\nstack traceback:\n\tscripts/a.lua:3");
    EXPECT_TRUE(gPlatform.boxes.empty());
    EXPECT_TRUE(log.contains("with expresion '1 + 1 == 3'")) << log.text();
    EXPECT_TRUE(log.contains("Lua error: boom\nstack traceback:\n\tscripts/a.lua:3")) << log.text();
    EXPECT_EQ(root::getLuaErrorCount(), 1);
    root::removeHooks();
}

// A Lua error is reported and counted every time; a box shows only while none is open.
class RootLuaErrorTest : public gs_test::GSProtocolFixture {
protected:
    static test::GameServer& server() {
        static test::GameServer instance;
        return instance;
    }
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
        game_analytics::_reset();
        startClient(server().baseURL(), server().caFile());
        ASSERT_TRUE(game_analytics::init());
        game_analytics::setHandleErrors(true);
        installPlatform();
        root::_resetStartState();
        root::setErrorBoxes(true);
        root::installHooks();
    }
    void TearDown() override {
        root::removeHooks();
        root::_resetStartState();
        platform::reset();
        game_analytics::shutdown();
        game_analytics::_reset();
        GSProtocolFixture::TearDown();
    }
    size_t reports() {
        EXPECT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
        size_t count = 0;
        for (const test::GameRequest& request : server().requests())
            if (request.path == game_analytics::kTrackExceptionPath) ++count;
        return count;
    }
};

TEST_F(RootLuaErrorTest, OneBoxAtATimeEveryErrorCountedAndReported) {
    // The pages hand the script host's errors to the root.
    luaKiv::ErrorCallback onError = pages::getLuaErrorCallback();
    ASSERT_NE(onError, nullptr);
    const struct Step {
        const char* error; // null: close the open box
        int count;
        size_t boxes;
        size_t reports;
    } steps[] = {
        {"first", 1, 1, 1}, {"second", 2, 1, 2}, {"third", 3, 1, 3}, {nullptr, 3, 1, 3}, {"fourth", 4, 2, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.error ? step.error : "close");
        if (step.error)
            onError(step.error);
        else
            gPlatform.boxes.back().onClose();
        EXPECT_EQ(root::getLuaErrorCount(), step.count);
        EXPECT_EQ(gPlatform.boxes.size(), step.boxes);
        EXPECT_EQ(reports(), step.reports);
    }
    EXPECT_EQ(gPlatform.boxes[0].title, "Lua error");
    EXPECT_EQ(gPlatform.boxes[0].text, "first");
    EXPECT_EQ(gPlatform.boxes[1].text, "fourth");
    EXPECT_NE(gPlatform.boxes[1].onClose, nullptr);
}

} // namespace
} // namespace root_start_test
