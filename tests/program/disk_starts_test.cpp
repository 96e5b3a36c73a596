// The program started and ended again and again on one working folder against the stand-in server
// program, which serves content packs: what one start leaves on disk is what the next start's walk
// counts, removes or hands to the scripts; one case's last start is the program's own in this
// process, where its ledger is read. A new player's first start makes the account without asking
// the server (no start answer, so no packs): each case begins after it.
#include "native/app/app.h"
#include "native/core/disk_ledger.h"
#include "platform/window_messages.h"
#include "tests/native/common/content_harness.h"
#include "tests/platform/child_environment.h"
#include "tests/program/program_driver.h"
#include "tests/program/standin_process.h"
#include "tests/support/ledger_walk.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace disk_starts_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStepLimit = std::chrono::seconds(240); // only a hang reaches it

// The packs the stand-in serves: one in a folder of seven segments (the most a pack's folder has),
// one in a folder of eight.
constexpr const char* kSevenDir = "a/b/c/d/e/f/g";
constexpr const char* kEightDir = "a/b/c/d/e/f/g/h";
constexpr const char* kSevenPack = "storage/downloadable_content/a/b/c/d/e/f/g/deep7.zip";
const char* const kEightRefused = "Content 'deep8' has a folder 'a/b/c/d/e/f/g/h' of more than 7 segments!";
// What a walk that could not count the packs or the script saves says.
const char* const kWalkStopped = "the start's walk stops";
const char* const kNotCounted = "the start's walk did not count";

// Added to the game's script: an earlier version's script saves are read, saved once more, and
// removed at the start after; a name of a temporary's shape is tried; a probe document is saved.
// Each says its line; the last one ends the start.
const char* const kSaveScript = R"(
local function runsOf(name)
    if not file_isExists(file.stDocuments, name) then return 0 end
    local doc = plist_loadFromFile(name, file.stDocuments)
    local runs = doc and doc:isValid() and doc:getElem("runs")
    return runs and runs:isValid() and runs:getInt() or 0
end
for _, name in ipairs({"slot.tmp", "mysave.new", "pack.zip.abcdef"}) do
    local runs = runsOf(name)
    if runs == 3 then
        local saved = plist_createNewDict()
        saved:addInt("runs", 4)
        local ok = plist_saveToFile(name, file.stDocuments, saved, true)
        saved:clear()
        print("Earlier save " .. name .. ": read 3, saved " .. tostring(ok) .. ", reads " .. runsOf(name) .. ".")
    elseif runs == 4 then
        print("Earlier save " .. name .. ": read 4, removed " .. tostring(tools_removeFile(file.stDocuments, name)) .. ".")
    end
end
print("A temporary's name saved: " .. tostring(plist_saveToFile("a.tmp1_2", file.stDocuments, plist_createNewDict(), true)) .. ".")
local probe = plist_createNewDict()
probe:addInt("runs", 1)
print("A script's save taken: " .. tostring(plist_saveToFile("probe.plist", file.stDocuments, probe, true)) .. ".")
probe:clear()
)";
const char* const kSaveWord = "A script's save taken: ";

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class DiskStartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The packs' archives and their content digests, as the program computes them, and a patch
        // of the first.
        content_test::initStorages(mScratch);
        const std::string seven = content_test::makeZip(mScratch, {{"deep7.txt", "seven"}});
        const std::string eight = content_test::makeZip(mScratch, {{"deep8.txt", "eight"}});
        const std::string patch = content_test::makeZip(mScratch, {{"deep7.txt", "SEVEN"}});
        const std::string sevenDigest = content_test::contentDigest(mScratch, seven);
        const std::string eightDigest = content_test::contentDigest(mScratch, eight);
        mPatchedDigest = content_test::contentDigest(mScratch, patch); // the patched pack's entries
        file::shutdown();
        ASSERT_EQ(sevenDigest.size(), 32u);
        mScratch.write("deep7.zip", seven);
        mScratch.write("deep8.zip", eight);
        mScratch.write("patch.zip", patch);
        ASSERT_TRUE(serve({"--pack", "deep7", kSevenDir, mScratch.file("deep7.zip"), sevenDigest, "--pack",
                           "deep8", kEightDir, mScratch.file("deep8.zip"), eightDigest}));
        useScripts(kSaveScript);
        const std::string first = startAndEnd(said(kSaveWord));
        ASSERT_NE(first.find(kSaveWord), std::string::npos) << first;
        ASSERT_EQ(first.find("Content update request"), std::string::npos)
            << "a new account asks the server nothing at its first start";
        ASSERT_FALSE(std::filesystem::exists(mProgram.file(kSevenPack)));
    }

    // The stand-in (again) serving what the arguments name, its settings read anew.
    ::testing::AssertionResult serve(const std::vector<std::string>& packs) {
        mStandin.stop();
        std::filesystem::remove(mServer.file("env"));
        mSettings.clear();
        if (mStandin.start(mServer, &mSettings, packs)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << mServer.read("standin.txt");
    }

    // The start's log once its pack is downloaded and its script has saved.
    std::string startAndDownload() {
        return startAndEnd([this](const std::string& log) {
            return log.find(kSaveWord) != std::string::npos && exists(kSevenPack) &&
                   log.find("Download complete") != std::string::npos;
        });
    }

    static std::function<bool(const std::string&)> said(const std::string& word) {
        return [word](const std::string& log) { return log.find(word) != std::string::npos; };
    }

    // The program started in its folder with the extra settings; 0 when it could not start.
    pid_t spawn(const platform_test::Settings& extra = {}) {
        std::filesystem::remove(mProgram.file("log.txt"));
        platform_test::Settings settings = mSettings;
        settings.insert(settings.end(), extra.begin(), extra.end());
        int error = 0;
        const pid_t pid =
            platform_test::spawnChild(mProgramPath, {}, platform_test::programSettings(settings),
                                      mProgram.path(), mProgram.file("output.txt"), &error);
        if (pid == 0) ADD_FAILURE() << "cannot start the program: " << error;
        return pid;
    }

    // The program started until done holds of its log, then ended as a termination ends it; the
    // log of that start.
    std::string startAndEnd(const std::function<bool(const std::string&)>& done) {
        const pid_t pid = spawn();
        if (pid == 0) return "";
        const auto deadline = Clock::now() + kStepLimit;
        while (!done(mProgram.read("log.txt")) && Clock::now() < deadline &&
               waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(done(mProgram.read("log.txt"))) << mProgram.read("output.txt");
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mProgram.read("output.txt");
        const std::string log = mProgram.read("log.txt");
        EXPECT_EQ(platform_test::assertionReports(log), "");
        return log;
    }

    // The program started with the rename the kill names ending it; whether it was so ended. Under
    // the sanitizers their runtime is preloaded first, as it must come first.
    bool startKilledAt(const char* rename) {
        std::string preload = KIV_RENAME_KILL_PRELOAD;
        Dl_info runtime;
        if (void* init = dlsym(RTLD_DEFAULT, "__asan_init");
            init && dladdr(init, &runtime) && runtime.dli_fname)
            preload = std::string(runtime.dli_fname) + ":" + preload;
        const pid_t pid = spawn({{"KIV_KILL_AT_RENAME", rename}, {"LD_PRELOAD", preload}});
        if (pid == 0) return false;
        int status = 0;
        const auto deadline = Clock::now() + kStepLimit;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "no kill at the rename: " << mProgram.read("log.txt");
            return false;
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Every file below the documents and the persistent storage, as "documents/..." or "storage/...".
    std::vector<std::string> onDisk() const {
        std::vector<std::string> out;
        for (const char* folder : {"documents", "storage"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(mProgram.file(folder)))
                if (entry.is_regular_file())
                    out.push_back(entry.path().lexically_relative(mProgram.path()).string());
        return out;
    }

    // The starts run the program beside a copy of its resources whose game script ends with chunk:
    // the platform finds the resources beside the program it runs.
    void useScripts(const std::string& chunk) {
        mProgramPath = standin_process::programWithScript(mCopy, "scripts/GameLogic.lua", chunk);
    }

    void TearDown() override { stopHere(); }

    // The program started in this process on its folder, until its first scene stands.
    bool startHere() {
        mInProgram.emplace(mProgram.path());
        for (const auto& [name, value] : mSettings)
            setenv(name.c_str(), value.c_str(), 1);
        event::registerListener(game::EVENT_GAME_SCENE_READY, &mEvents);
        if (!program_driver::startProgram(960, 640, &mStarted)) return false;
        const bool scene = program_driver::runUntil([this] { return mEvents.scenes >= 1; });
        EXPECT_TRUE(scene) << mProgram.read("log.txt");
        return scene;
    }
    void stopHere() {
        if (!mStarted) return;
        mStarted = false;
        program_driver::stopProgram(&mEvents);
        for (const auto& [name, value] : mSettings)
            unsetenv(name.c_str());
        unsetenv("ORLQ_SWAP_INTERVAL");
        mInProgram.reset();
    }

    bool exists(const std::string& path) const { return std::filesystem::exists(mProgram.file(path)); }

    test::TempDir mServer;
    test::TempDir mProgram;
    test::TempDir mCopy;
    test::TempDir mScratch;
    std::string mProgramPath;
    std::string mPatchedDigest;
    platform_test::Settings mSettings;
    standin_process::Standin mStandin;
    std::optional<test::ScopedChdir> mInProgram; // while the program runs in this process
    program_driver::SceneEvents mEvents;
    bool mStarted = false;
};

// The stand-in's start answer names a pack in a folder of seven segments and one in a folder of
// eight: the first is downloaded into its folder, and the next start's walk counts it (no stop, no
// uncounted kind: the pack is checked and downloaded again, and a script's save is taken); the
// second is refused with one line each time a content list names it, and nothing lands in its
// folder. Before, a folder
// of eight took the pack one past the walk's depth, and every later start refused every pack
// download, texture-cache write and script save.
TEST_F(DiskStartsTest, APackFolderOfSevenSegmentsInstallsAndIsCountedAndOneOfEightIsRefused) {
    const struct {
        const char* name;
        const char* downloads; // what the start says of deep7
        size_t refusals;       // the content lists the start sets up: one line each
    } starts[] = {
        {"the start that installs it", "New content with name 'deep7'", 1},
        {"the next start: the cached list, then the answer's", "namesToCheck add from gContents: 'deep7'", 2},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        const std::string log = startAndDownload();
        EXPECT_NE(log.find(start.downloads), std::string::npos) << log;
        EXPECT_NE(log.find("Content update request was successfull"), std::string::npos) << log;
        EXPECT_EQ(countOf(log, kEightRefused), start.refusals) << log;
        EXPECT_EQ(log.find(kWalkStopped), std::string::npos) << log;
        EXPECT_EQ(log.find(kNotCounted), std::string::npos) << log;
        EXPECT_NE(log.find("A script's save taken: true."), std::string::npos) << log;
        EXPECT_TRUE(exists(kSevenPack));
        EXPECT_EQ(content_test::readZip(mProgram.file(kSevenPack)),
                  (content_test::Entries{{"deep7.txt", "seven"}}));
        EXPECT_FALSE(exists("storage/downloadable_content/a/b/c/d/e/f/g/h"));
    }
}

// A working folder an earlier version left with a pack nine folders deep (one past a pack's
// deepest): the start removes that folder whole with one line, counts the rest, saves the script's
// document and downloads the served pack.
TEST_F(DiskStartsTest, AnEarlierVersionsPackNineFoldersDeepGoesAndTheStartSavesAndDownloads) {
    const std::string deep = "storage/downloadable_content/old/b/c/d/e/f/g/h";
    std::filesystem::create_directories(mProgram.file(deep));
    mProgram.write(deep + "/deep.zip", "an earlier pack");
    const std::string log = startAndDownload();
    EXPECT_EQ(countOf(log, "Disk: removed the folder 'downloadable_content/old/b/c/d/e/f/g/h', deeper than a "
                           "pack's folder"),
              1u)
        << log;
    EXPECT_FALSE(exists(deep));
    EXPECT_EQ(log.find(kWalkStopped), std::string::npos) << log;
    EXPECT_EQ(log.find(kNotCounted), std::string::npos) << log;
    EXPECT_NE(log.find("A script's save taken: true."), std::string::npos) << log;
    EXPECT_TRUE(exists("documents/probe.plist"));
    EXPECT_TRUE(exists(kSevenPack));
}

// An earlier version's script saves of names the program once took for its own are the script's
// over two starts: read and saved again at the first, read and removed at the second. A name of a
// temporary's shape is refused with one line at each; the program's own temporaries in the
// documents go at the start, each with its line.
TEST_F(DiskStartsTest, EarlierScriptSavesAreReadSavedAndRemovedOverTwoStartsAndTemporariesGo) {
    const char* const saves[] = {"slot.tmp", "mysave.new", "pack.zip.abcdef"};
    const char* const temporaries[] = {"x.tmp", "slot.plist.tmp123_4", "a.tmp.plist.tmp1234_5"};
    for (const char* name : saves)
        mProgram.write(std::string("documents/") + name, test::plistBytes("runs", 3));
    for (const char* name : temporaries)
        mProgram.write(std::string("documents/") + name, "left");
    const struct {
        const char* name;
        const char* said; // what each earlier save's line says after its name
    } starts[] = {
        {"first", ": read 3, saved true, reads 4."},
        {"second", ": read 4, removed true."},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        const std::string log = startAndEnd(said(kSaveWord));
        for (const char* name : saves)
            EXPECT_EQ(countOf(log, std::string("Earlier save ") + name + start.said), 1u) << name << "\n"
                                                                                          << log;
        EXPECT_EQ(countOf(log, "A temporary's name saved: false."), 1u) << log;
        EXPECT_EQ(countOf(log, "refused 'a.tmp1_2'"), 1u) << log;
        EXPECT_FALSE(exists("documents/a.tmp1_2"));
        for (const char* name : temporaries)
            EXPECT_FALSE(exists(std::string("documents/") + name)) << name;
        if (start.name == std::string("first")) {
            for (const char* name : temporaries)
                EXPECT_EQ(countOf(log, std::string("Disk: removed the leftover '") + name + "'"), 1u)
                    << name << "\n"
                    << log;
        }
    }
    for (const char* name : saves)
        EXPECT_FALSE(exists(std::string("documents/") + name)) << name;
}

// A kill of the program at a rename of a temporary file it writes.
struct Kill {
    const char* name;
    const char* rename;            // what the preloaded rename kills at
    bool download;                 // through a patch's download of the installed pack
    std::vector<std::string> left; // what the kill leaves (the start of each name; ".new" whole)
};

void PrintTo(const Kill& kill, std::ostream* out) {
    *out << kill.name;
}

class DiskKillTest : public DiskStartsTest, public ::testing::WithParamInterface<Kill> {};

// The program killed at the rename of each temporary it writes: a replacement's (the script's save),
// and through a patch's download of the installed pack the copy's, libzip's at the patched copy's
// close and the patched copy's onto the pack. The next start removes what the kill left, each with
// its line, says no walk's stop and no uncounted kind, and the script's save is taken; the pack is
// then the patched one.
TEST_P(DiskKillTest, TheNextStartRemovesWhatTheKillLeftAndTakesAScriptsSave) {
    const Kill& kill = GetParam();
    std::vector<std::string> left;
    if (kill.download) {
        ASSERT_NE(startAndDownload().find("New content with name 'deep7'"), std::string::npos);
        ASSERT_TRUE(serve({"--patch", "deep7", kSevenDir, mScratch.file("patch.zip"), mPatchedDigest}));
        for (const std::string& name : kill.left)
            left.push_back("storage/deep7_" + mPatchedDigest + name);
    } else {
        left = kill.left;
    }
    ASSERT_TRUE(startKilledAt(kill.rename)) << mProgram.read("log.txt");
    const std::vector<std::string> files = onDisk();
    for (const std::string& name : left)
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [&](const std::string& file) {
                                    return name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0
                                               ? file == name
                                               : file.rfind(name, 0) == 0;
                                }),
                  1)
            << name;
    const std::string log = kill.download ? startAndDownload() : startAndEnd(said(kSaveWord));
    EXPECT_EQ(countOf(log, "Disk: removed the leftover '"), left.size()) << log;
    for (const std::string& file : onDisk())
        for (const std::string& name : left)
            EXPECT_NE(file.rfind(name, 0), 0u) << file << " stayed";
    EXPECT_EQ(log.find(kWalkStopped), std::string::npos) << log;
    EXPECT_EQ(log.find(kNotCounted), std::string::npos) << log;
    EXPECT_NE(log.find("A script's save taken: true."), std::string::npos) << log;
    const content_test::Entries patched = {{"deep7.txt", "SEVEN"}};
    EXPECT_TRUE(!kill.download || content_test::readZip(mProgram.file(kSevenPack)) == patched)
        << "the patched pack";
}

INSTANTIATE_TEST_SUITE_P(
    AtEachRename, DiskKillTest,
    ::testing::Values(Kill{"a_script_save", "save", false, {"documents/probe.plist.tmp"}},
                      Kill{"the_packs_copy", "copy", true, {".new.tmp"}},
                      Kill{"libzips_close", "close", true, {".new", ".new."}},
                      Kill{"the_copy_onto_the_pack", "install", true, {".new"}}),
    [](const ::testing::TestParamInfo<Kill>& info) { return std::string(info.param.name); });

// After a kill at libzip's rename as above, the next start is the program's own in this process:
// its ledger is what a walk of the folders finds, both kinds the kill could touch are counted, and
// a script's save is taken. The stand-in then serves no pack, so no download runs beside the walk.
using AKillsNextStartInThisProcessTest = DiskStartsTest;

TEST_F(AKillsNextStartInThisProcessTest, TheLedgerIsTheWalkAndAScriptsSaveIsTaken) {
    using namespace program_driver;
    ASSERT_NE(startAndDownload().find("New content with name 'deep7'"), std::string::npos);
    ASSERT_TRUE(serve({"--patch", "deep7", kSevenDir, mScratch.file("patch.zip"), mPatchedDigest}));
    ASSERT_TRUE(startKilledAt("close")) << mProgram.read("log.txt");
    const std::string copy = "storage/deep7_" + mPatchedDigest + ".new";
    ASSERT_TRUE(exists(copy));
    ASSERT_TRUE(serve({}));
    ASSERT_TRUE(startHere());
    for (const std::string& file : onDisk())
        EXPECT_NE(file.rfind(copy, 0), 0u) << file << " stayed";
    EXPECT_TRUE(disk::counted(disk::Kind::packs));
    EXPECT_TRUE(disk::counted(disk::Kind::scriptSaves));
    test::expectLedgerIsTheWalk();
    EXPECT_EQ(runLua("local doc = plist_createNewDict() doc:addInt('runs', 2) "
                     "Saved = plist_saveToFile('after_kill.plist', file.stDocuments, doc, true) doc:clear()"),
              "");
    EXPECT_EQ(luaText("Saved"), "true");
    EXPECT_TRUE(exists("documents/after_kill.plist"));
    test::expectLedgerIsTheWalk();
    EXPECT_EQ(content_test::readZip(mProgram.file(kSevenPack)),
              (content_test::Entries{{"deep7.txt", "seven"}}))
        << "the pack installed before";
}

// The player's documents on a small tmpfs of their own (mounted as root; the test is skipped where
// mounting is refused), filled up after the new player's first start. (The running state's refused
// save and the completed one's are shown in the offline mode's own test, on such a tmpfs too: a
// start of the program saves the running state only as the player leaves the own base.)
class AFullDiskTest : public DiskStartsTest {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(mProgram.file("documents").c_str(), 0755), 0);
        if (mount("tmpfs", mProgram.file("documents").c_str(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno)
                         << "): the full disk's starts need one, as root";
        mMounted = true;
        DiskStartsTest::SetUp();
    }
    void TearDown() override {
        DiskStartsTest::TearDown();
        if (mMounted) umount2(mProgram.file("documents").c_str(), MNT_DETACH);
    }
    // The documents' disk full: a file grown until a write is refused, then a byte at a time.
    void fill() {
        const int fd = ::open(mProgram.file("documents/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(64 << 10, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    std::string requests() const { return mServer.read("state/requests.log"); }
    bool mMounted = false;
};

const char* const kOwnerEnter = "star_base/owner/enter";

// A new account (its account file gone) on the full disk, with an earlier account's state file
// left: its fresh state cannot be saved, so the older file is removed with one line and never
// taken, and the run plays the tutorial from the state it holds.
TEST_F(AFullDiskTest, ANewAccountsRefusedFirstStateRemovesTheOlderFile) {
    ASSERT_TRUE(exists("documents/om"));
    ASSERT_TRUE(std::filesystem::remove(mProgram.file("documents/z")));
    fill();
    const std::string log = startAndEnd(said(kSaveWord));
    EXPECT_EQ(countOf(log, "Offline mode: the state is not saved; the older 'om' is removed"), 1u) << log;
    EXPECT_FALSE(exists("documents/om"));
    EXPECT_EQ(requests().find(kOwnerEnter), std::string::npos) << requests();
}

} // namespace
} // namespace disk_starts_test
