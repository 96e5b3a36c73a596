// The texture test tool from its start to the final report: the performance manager is a recording
// stand-in, the downloaded archives are written where the download would put them, and the
// script tables record what the tool tells them.
#include "sources/tools/texture_test.h"

#include "native/common/content.h"
#include "native/core/app_state.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/textureloader.h"
#include "tests/native/graphics/image_files.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace texture_test_test {

// The performance manager as the tool sees it: its memory level and what was asked of it.
struct Perf {
    // The table below holds functions without captures, so the state they share is static, and
    // SetUp resets it for each test.
    static inline int level = 2;
    static inline std::string calls;
    // In order: read the level, set it, query, cancel. Setting really changes the level, so a
    // later read returns what the tool last set. The table is static and outlives the tool that is
    // given its address.
    static constexpr texture_test::PerfManagerCalls kCalls = {
        [] { return level; },
        [](int l) {
            level = l;
            calls += "level " + std::to_string(l) + ";";
        },
        [] { calls += "query;"; },
        [] { calls += "cancel;"; },
    };
};

// Brings up what a run touches, from events and content to the renderer and the script tables, and
// starts the tool last. Tests play the download by sending its events and read the outcome from
// hud() and Perf::calls.
class TextureTestTool : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        plist::init();
        event::init();
        vary::init();
        task::init();
        content::init();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        createState();
        // record(name) makes a function that appends its name and arguments joined by spaces, so
        // updateDownload(0, 1) becomes 'download 0 1'. updateTime leaves out the milliseconds,
        // which differ from run to run.
        ASSERT_TRUE(
            run("hud = {}\n"
                "local function record(name) return function(...) "
                "local parts = {name} for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, "
                "...)) end "
                "hud[#hud + 1] = table.concat(parts, ' ') end end\n"
                "TestToolsHUD = {updateDownload = record('download'), updateTexturesSize = record('size'),\n"
                "  updateTime = function(level, ms) hud[#hud + 1] = 'time ' .. level end,\n"
                "  addError = record('error'), onTexturesTestFinished = record('finished')}\n"
                "lua_resource_loader = {queueAllResourcesForDownload = record('queue')}"))
            << mLastError;
        // Starting at 2 makes both the switch to the tested level and the return to the old one
        // visible.
        Perf::level = 2;
        Perf::calls.clear();
        texture_test::setPerfManagerCalls(&Perf::kCalls);
        ASSERT_TRUE(texture_test::init());
    }
    void TearDown() override {
        // The tool stops first, while the events, the renderer and the performance table it was
        // given still exist.
        texture_test::shutdown();
        texture_test::setPerfManagerCalls(nullptr);
        Render::shutdown();
        app::setRunState(0, false);
        dx9::recorder::reset();
        content::shutdown();
        task::shutdown();
        vary::shutdown();
        event::shutdown();
        LuaFixture::TearDown();
        TextureLoader::shutdown();
    }
    // What the HUD was told since the last look, separated by "; ".
    std::string hud() {
        const std::string text = eval("table.concat(hud, '; ')");
        run("hud = {}");
        return text;
    }
    // A downloaded archive of the entries (name, bytes) in the content folder.
    std::string storagePath(const std::string& name) {
        // The folder lies under the root of the storage that content has chosen, and is created on
        // demand, so files can be placed before any download has begun.
        const std::string folder = mRoots[content::getStorage()] + "/downloadable_content";
        std::filesystem::create_directories(folder);
        return folder + "/" + name;
    }
    // Returns void because the ASSERT macros need it; a failed one leaves this helper but not the
    // calling test.
    void writeArchive(const std::string& name,
                      const std::vector<std::pair<std::string, test::Bytes>>& entries) {
        int error = 0;
        // Truncating drops the entries of an earlier archive with the same name.
        zip_t* archive = zip_open(storagePath(name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        for (const auto& [entry, bytes] : entries) {
            // The final 0 leaves the bytes with the caller. libzip reads them only when the
            // archive is closed, so entries must stay alive until then.
            zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            ASSERT_GE(zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE), 0);
        }
        // Closing is what writes the archive to disk.
        ASSERT_EQ(zip_close(archive), 0);
    }
};

TEST_F(TextureTestTool, ChecksEveryDownloadedTextureAndRestoresTheLevel) {
    test::AssertCapture asserts;
    // Left from an earlier download: removed at the start.
    const std::string old = storagePath("old.zip");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool starts.
    std::ofstream(old) << "x";
    ASSERT_TRUE(texture_test::start(0));
    EXPECT_FALSE(std::filesystem::exists(old));
    // The level is switched before the query goes out.
    EXPECT_EQ(Perf::calls, "level 0;query;");
    EXPECT_EQ(hud(), "queue");

    event::send(texture_test::kEventStaticContentInfo, nullptr);
    // These two events have no check of their own; anything they told the HUD would turn up in the
    // first progress check below.
    event::send(texture_test::kEventStaticContentInfo, nullptr); // heard once
    // Progress comes in hundredths of a percent and is told in whole percents when that number
    // changes: 150 gives 1, 199 is still 1 and tells nothing, 200 gives 2 and 10000 gives 100.
    const struct {
        intptr_t progress;
        const char* hud;
    } progress[] = {{150, "download 0 1"}, {199, ""}, {200, "download 0 2"}, {10000, "download 0 100"}};
    for (const auto& p : progress) {
        // The number itself travels in the pointer argument; there is no object behind it.
        event::send(EVENT_CONTENT_DOWNLOADING_PROGRESS, reinterpret_cast<void*>(p.progress));
        EXPECT_EQ(hud(), p.hud) << p.progress;
    }

    // 4 by 2 pixels of 4 bytes make 32 bytes, the size the report must show.
    const test::Bytes pixels(4 * 2 * 4, 0x80);
    // One good texture, one entry that is no texture and one broken image: counted, passed over
    // and reported as an error.
    writeArchive("a.zip", {{"tex/a.png", test::makeRgbaPng(4, 2, pixels)},
                           {"snd/x.ogg", test::Bytes{1, 2, 3}},
                           {"tex/broken.png", test::Bytes{1, 2, 3, 4}}});
    // The .zip name gets this file opened and reported as a failed archive, while notes.txt is
    // passed over.
    std::ofstream(storagePath("b.zip")) << "no zip";
    std::ofstream(storagePath("notes.txt")) << "-";
    test::LogCapture log;
    // The whole check runs inside this send, so the report can be read right after it.
    event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, nullptr);
    EXPECT_TRUE(log.contains("Downoaded\n"));
    const std::string report = hud();
    // The text up to the first error holds just the starting totals, all zero.
    EXPECT_EQ(report.substr(0, report.find("; error")), "size 0 0; time 0");
    // The errors and the new size are searched for anywhere in the report, so these checks fix no
    // order among them.
    EXPECT_NE(report.find("error (low)Texture load error:\n tex/broken.png\n "), std::string::npos) << report;
    EXPECT_NE(report.find("size 0 32; time 0"), std::string::npos) << report;
    EXPECT_NE(report.find("error (low)Zip load error:\n downloadable_content/b.zip"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("x.ogg"), std::string::npos) << report;
    EXPECT_EQ(report.find("notes"), std::string::npos) << report;
    // The last entry begins two characters after the last separator; nothing may follow the
    // finish.
    EXPECT_EQ(report.substr(report.rfind("; ") + 2), "finished true");
    // The query is cancelled before the level goes back to the 2 that was set before the start.
    EXPECT_EQ(Perf::calls, "level 0;query;cancel;level 2;");
    EXPECT_EQ(Perf::level, 2);

    // The run is over: download events reach the tool no more.
    event::send(EVENT_CONTENT_DOWNLOADING_COMPLETE, nullptr);
    // If the tool were still listening, 5000 would show up as 50 percent.
    event::send(EVENT_CONTENT_DOWNLOADING_PROGRESS, reinterpret_cast<void*>(intptr_t(5000)));
    EXPECT_EQ(hud(), "");
    for (const test::RaisedAssert& raised : asserts.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

// Levels -1 and 3 lie just outside the accepted range, and 2147483647 is the largest int, where a
// check that adds one would overflow. The row that starts comes last, so no other row meets a run
// in progress.
TEST_F(TextureTestTool, StartsOnlyForAKnownLevelWithThePerformanceManager) {
    const struct {
        int level;
        bool perf;
        bool started;
    } cases[] = {
        {-1, true, false}, {3, true, false}, {2147483647, true, false}, {1, false, false}, {1, true, true}};
    for (const auto& c : cases) {
        Perf::calls.clear();
        // Without the table even the valid level 1 is refused.
        texture_test::setPerfManagerCalls(c.perf ? &Perf::kCalls : nullptr);
        EXPECT_EQ(texture_test::start(c.level), c.started) << c.level;
        // A refused start leaves no trace, neither a queued download nor a call to the performance
        // manager.
        EXPECT_EQ(hud(), c.started ? "queue" : "") << c.level;
        EXPECT_EQ(Perf::calls, c.started ? "level 1;query;" : "") << c.level;
    }
}

// The mode functions must follow the loader's two flags. The last row counts returned values:
// texture_test_start gives the script none, here for level 7, which is out of range.
TEST_F(TextureTestTool, ScriptGlobals) {
    const struct {
        bool half, doubled;
        const char* expression;
        const char* result;
    } cases[] = {
        {false, false, "TextureMode_canUse05x()", "false"},
        {true, false, "TextureMode_canUse05x()", "true"},
        {false, false, "TextureMode_need2xUI()", "false"},
        {false, true, "TextureMode_need2xUI()", "true"},
        {false, false, "select('#', texture_test_start(7))", "0"},
    };
    for (const auto& c : cases) {
        // Both flags are set for each row, so nothing carries over from the row before.
        TextureLoader::setUse05xTextures(c.half);
        TextureLoader::setUse2xTextures(c.doubled);
        EXPECT_EQ(eval(c.expression), c.result) << c.expression;
    }
    // The flags belong to the loader, not to the fixture, so they are put back for the tests that
    // follow.
    TextureLoader::setUse05xTextures(false);
    TextureLoader::setUse2xTextures(false);
}

} // namespace texture_test_test
