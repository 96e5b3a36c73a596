// The whole life of the platform in this process: window, start-up, frames, closing, shutdown.
#include "platform/kiv_win32.h"

#include "native/app/app.h"
#include "native/common/account_new.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "tests/support/silent_port.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/vary.h"
#include "platform/controls/kiv_text_field.h"
#include "platform/device_facts.h"
#include "platform/loading_window.h"
#include "platform/window_messages.h"
#include "tests/platform/platform_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kiv_win32_test {

namespace {

using platform_test::ScopedEnv;

constexpr int kStopAfterFrames = 5;
constexpr int kTimingQueue = 5;

// What the callbacks saw during one run.
struct RunRecord {
    int rootInits = 0;
    int exits = 0;
    int frames = 0;
    int framesAtExit = -1;
    int instanceAtExit = -1;
    std::vector<float> steps;                         // frame times of a queue that neither gathers nor caps
    std::chrono::steady_clock::time_point prepared;   // when the game's start returned
    std::chrono::steady_clock::time_point firstFrame; // when the first timed frame ran
    app::StartupInfo info;
    std::vector<std::string> hookFailures;
    std::function<void()> duringStart;
};
RunRecord* gRun = nullptr;

void onFrame(float) {
    if (++gRun->frames == kStopAfterFrames) platform::terminateApp();
}

void onTimedFrame(float dt) {
    if (gRun->steps.empty()) gRun->firstFrame = std::chrono::steady_clock::now();
    gRun->steps.push_back(dt);
    if (gRun->steps.size() == 2) std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

bool rootInit() {
    ++gRun->rootInits;
    gRun->info = *app::getStartupInfo();
    vary::addVaryHandler(&onFrame, 0);
    vary::QueueInfo timing = {4, 0.0f, 1000.0f, "TEST_TIMING"};
    vary::createQueue(kTimingQueue, timing);
    vary::addVaryHandler(&onTimedFrame, kTimingQueue);
    if (gRun->duringStart) gRun->duringStart();
    gRun->prepared = std::chrono::steady_clock::now();
    return false; // not read
}

void onExit() {
    ++gRun->exits;
    gRun->framesAtExit = gRun->frames;
    gRun->instanceAtExit = app::getInstanceId();
}

class Win32MainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start's define request waits on a loopback port that never answers.
        ASSERT_TRUE(mSilent.ready());
        ASSERT_TRUE(account_new::setDefineServiceURL(mSilent.url().c_str()));
        ASSERT_TRUE(GSProtocol::setBaseURL(mSilent.url().c_str()));
        gRun = &mRun;
        kiv_log_reset(); // log.txt of this folder
        kiv_win32::_resetLoadingWindow();
        kiv_win32::_resetWindowMessages();
        kiv_window::setSwapInterval(0); // the frame times are measured: no wait for the display
    }
    void TearDown() override {
        kiv_window::setSwapInterval(1);
        kiv_window::destroy();
        platform_test::drainEvents();
        kiv_log_reset();
        gRun = nullptr;
    }
    int runMain() { return kiv_win32::main("ORLQ v4.0.1", 960, 640, 960, 640, &rootInit, &onExit); }
    std::string logFile() const { return mDir.read("log.txt"); }

    test::SilentPort mSilent;
    test::TempDir mDir;
    test::ScopedChdir mInDir{mDir.path()};
    RunRecord mRun;
};

// Positions of the lines in the log, which must rise.
void expectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t last = 0;
    for (const std::string& line : lines) {
        const size_t at = log.find(line, last);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line;
        last = at + line.size();
    }
}

TEST_F(Win32MainTest, StartsRunsFramesAndStopsInOrder) {
    EXPECT_EQ(runMain(), 0);
    EXPECT_FALSE(kiv_win32::isStarted());
    EXPECT_EQ(mRun.rootInits, 1);
    EXPECT_EQ(mRun.exits, 1);
    EXPECT_EQ(mRun.framesAtExit, kStopAfterFrames);
    EXPECT_GT(mRun.instanceAtExit, 0) << "the game stops before the engine";
    EXPECT_EQ(app::getInstanceId(), 0);

    const std::string log = logFile();
    expectInOrder(log, {"Use OpenGL GAPI!\n", "Device specific texture extension is '.dds'\n",
                        "No device ID found, generate new...\n", "DeviceID is '", "Hello world!\n",
                        "Shutdowning...\n", "Good bye...\n"});
    for (const char* folder : {"documents", "cache", "public_documents", "storage"})
        EXPECT_TRUE(std::filesystem::is_directory(mDir.file(folder))) << folder;
    EXPECT_EQ(std::filesystem::file_size(mDir.file("documents/x")), 69u);

    // The start record.
    const app::StartupInfo& info = mRun.info;
    EXPECT_EQ(strlen(info.deviceId), 36u);
    EXPECT_NE(log.find(std::string("DeviceID is '") + info.deviceId + "'"), std::string::npos);
    // Found from the program's place, not the working folder (a fresh temporary one here).
    EXPECT_TRUE(
        std::filesystem::equivalent(info.resourcesPath, std::string(KIV_SOURCE_DIR) + "/resources.src"))
        << info.resourcesPath;
    EXPECT_NE(log.find(std::string("Resources folder is '") + info.resourcesPath + "'"), std::string::npos);
    EXPECT_STREQ(info.documentsPath, "documents");
    EXPECT_STREQ(info.cachePath, "cache");
    EXPECT_STREQ(info.publicDocumentsPath, "public_documents");
    EXPECT_STREQ(info.storagePath, "storage");
    EXPECT_STREQ(info.localPath, "");
    EXPECT_STREQ(info.advertisingId, "");
    EXPECT_STREQ(info.mainArchivePath, "");
    EXPECT_EQ(info.renderApi, app::kRenderApiOpenGL);
    EXPECT_EQ(info.screenScale, 1.0f);
    EXPECT_EQ(info.inputScale, 1.0f);
    EXPECT_EQ(info.reservedScale, 0.0f);

    // The hooks went with the engine's shutdown.
    EXPECT_EQ(platform::getTotalMemory(), 0);
    EXPECT_TRUE(platform::isFullScreen()) << "the default without a hook";
}

// A send to a closed peer, as the chat's library makes it (no MSG_NOSIGNAL), is a failed call the
// caller handles: the program goes on.
TEST_F(Win32MainTest, ASendToAPeerThatHasGoneFailsWithoutEndingTheProgram) {
    ssize_t sent = 0;
    int error = 0;
    mRun.duringStart = [&] {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        close(ends[1]);
        sent = send(ends[0], "x", 1, 0);
        error = errno;
        close(ends[0]);
    };
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(error, EPIPE);
}

TEST_F(Win32MainTest, TheNextStartKeepsTheDeviceIdAndFolders) {
    ASSERT_EQ(runMain(), 0);
    const std::string first = mRun.info.deviceId;
    kiv_window::destroy();
    kiv_log_reset();
    std::filesystem::remove(mDir.file("log.txt"));
    mRun = RunRecord();
    ASSERT_EQ(runMain(), 0);
    EXPECT_EQ(std::string(mRun.info.deviceId), first);
    const std::string log = logFile();
    EXPECT_EQ(log.find("No device ID found"), std::string::npos);
    EXPECT_EQ(log.find("Fail to create directory"), std::string::npos);
    EXPECT_NE(log.find("DeviceID is '" + first + "'"), std::string::npos);
}

TEST_F(Win32MainTest, FrameTimeStartsAfterPreparationAndIsNotCapped) {
    mRun.duringStart = [] { std::this_thread::sleep_for(std::chrono::milliseconds(800)); };
    ASSERT_EQ(runMain(), 0);
    ASSERT_GE(mRun.steps.size(), 3u);
    // The first step is no longer than the time from the end of the start to the first frame,
    // however long that took: the 800 ms of the start are not in it.
    const double sinceStart = std::chrono::duration<double>(mRun.firstFrame - mRun.prepared).count();
    EXPECT_LE(mRun.steps[0], sinceStart + 1e-4) << "the time of the game's start is not in the first frame";
    EXPECT_GE(mRun.steps[2], 0.12f) << "a long frame gives one long step";
}

TEST_F(Win32MainTest, TheInstalledHooksAnswer) {
    ScopedEnv env;
    env.set("LANG", "de_DE.UTF-8").set("LC_ALL", nullptr).set("LC_MESSAGES", nullptr);
    env.set("PATH", mDir.file("no-programs").c_str());
    static int dialogs;
    dialogs = 0;
    mRun.duringStart = [] {
        std::vector<std::string>& failures = gRun->hookFailures;
        auto check = [&](bool ok, const char* what) {
            if (!ok) failures.push_back(what);
        };
        check(!platform::isFullScreen(), "isFullScreen");
        check(platform::getTotalMemory() > 0, "getTotalMemory");
        check(platform::getFreeSpace(".") > 0, "getFreeSpace");
        check(platform::getLanguage() == 2, "getLanguage");
        platform::ParamString param;
        check(platform::getParam(kiv_win32::dpSystemName, param) && param == "Windows", "getParam");
        platform::UUIDString uuid;
        check(platform::generateUUID(uuid) && uuid.length() == 36, "generateUUID");
        check(platform::getNetworkType() == kiv_win32::getNetworkType(), "getNetworkType");
        int hooked = -1, direct = -1;
        check(platform::getCpuFrequency(&hooked) == kiv_win32::getCpuFrequency(&direct) && hooked == direct,
              "getCpuFrequency");
        check(platform::showActivityIndicator(true) && kiv_win32::isWaitBoxShown(), "showActivityIndicator");
        platform::showActivityIndicator(false);
        check(platform::setLoadingProgress(5000) &&
                  std::string(kiv_win32::getLoadingLabelText()) == "Loading 50%",
              "setLoadingProgress");
        check(platform::closeLoadingWindow() && !kiv_win32::getLoadingLabel().exists, "closeLoadingWindow");
        check(platform::openURL(""), "openURL");
        {
            test::LogCapture log;
            check(!platform::sendMail("a@example.org", "s", "b") && log.contains("Fail to send email"),
                  "sendMail");
        }
        check(platform::showTextField(0, 0, 10, 10, "Arial", 12, 0, "t", nullptr, 0, nullptr, 0, false, false,
                                      false, false) &&
                  kiv_text_field::isOpen(),
              "showTextField");
        check(platform::hideTextField() && !kiv_text_field::isOpen(), "hideTextField");
        {
            test::AssertCapture asserts;
            platform::showDialog(
                "t", "x", 0, [](int) { ++dialogs; }, 0, 0);
            check(asserts.has("!\"Not implemented now\"") && dialogs == 1, "showDialog");
        }
        {
            ScopedEnv noDisplay;
            noDisplay.withoutDisplay();
            test::LogCapture log;
            check(platform::showMessageBox("Title", "Body", nullptr) &&
                      log.contains("Message box 'Title': Body"),
                  "showMessageBox");
        }
        bool bound = false, released = false;
        std::thread loader([&] {
            bound = platform::acquireLoaderContext();
            released = platform::releaseLoaderContext();
        });
        loader.join();
        check(bound && released, "loader context");
    };
    ASSERT_EQ(runMain(), 0);
    EXPECT_EQ(mRun.hookFailures, std::vector<std::string>{});
    EXPECT_EQ(mRun.framesAtExit, kStopAfterFrames) << "terminateApp ended the run";
}

// Hears the final text of a field left open when the program quits.
struct QuitListener : platform::TextFieldListener {
    void onTextFieldClosed(const char* text, bool byEnter) override {
        ++closes;
        finalText = text;
        closedByEnter = byEnter;
        instanceAtClose = app::getInstanceId();
        exitsBeforeClose = gRun ? gRun->exits : -1;
    }
    int closes = 0;
    std::string finalText;
    bool closedByEnter = true;
    int instanceAtClose = -1;
    int exitsBeforeClose = -1;
};

TEST_F(Win32MainTest, AFieldOpenAtQuitIsClosedWhileTheGameAndEngineRun) {
    static QuitListener listener;
    listener = QuitListener();
    mRun.duringStart = [] {
        ASSERT_TRUE(kiv_text_field::open(0, 0, 100, 20, "Arial", 12, 0, "typed", nullptr, 0, &listener, 0,
                                         false, false, false));
    };
    ASSERT_EQ(runMain(), 0);
    EXPECT_FALSE(kiv_text_field::isOpen());
    EXPECT_EQ(listener.closes, 1);
    EXPECT_EQ(listener.finalText, "typed");
    EXPECT_FALSE(listener.closedByEnter);
    EXPECT_GT(listener.instanceAtClose, 0) << "the application core was already shut down";
    EXPECT_EQ(listener.exitsBeforeClose, 0) << "the game's stop came first";
}

TEST_F(Win32MainTest, WithoutAWindowNothingStarts) {
    ScopedEnv env;
    env.withoutDisplay().set("SDL_VIDEODRIVER", "x11");
    test::LogCapture log;
    EXPECT_EQ(runMain(), 0);
    EXPECT_EQ(mRun.rootInits, 0);
    EXPECT_EQ(mRun.exits, 0);
    EXPECT_FALSE(log.contains("Hello world!"));
    EXPECT_FALSE(log.contains("Shutdowning..."));
    EXPECT_TRUE(log.contains("Failed To Register The Window Class."));
    EXPECT_FALSE(std::filesystem::exists(mDir.file("documents")));
}

} // namespace

} // namespace kiv_win32_test
