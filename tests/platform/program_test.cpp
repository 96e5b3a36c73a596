// The program itself: started on the test display with its server settings pointing at loopback
// stand-ins of the define service and the game server, stopped with a termination signal (which
// the window layer turns into a close), twice in the same folder.
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "tests/platform/child_environment.h"
#include "tests/platform/window_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/https_server.h"
#include "tests/support/silent_port.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace program_test {

namespace {

using Clock = std::chrono::steady_clock;
using Env = platform_test::Settings;

constexpr const char* kStartPath = "/proto_gs_api/application/start";
constexpr const char* kRefusedURL = "https://127.0.0.1:1/"; // nothing listens on port 1

// The program lies in the build tree beside the tests: <build>/sources/root/orlq.
std::string programPath() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "sources" / "root" / "orlq").string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary plist dictionary of string values and empty dictionaries.
std::string dictionary(const Env& strings, const std::vector<std::string>& dicts = {}) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem doc(root);
    for (const auto& [key, value] : strings)
        doc.addString(key.c_str(), value.c_str());
    for (const std::string& key : dicts)
        doc.addDict(key.c_str());
    uint32_t size = 0;
    void* bytes = plist::save(root, true, &size);
    plist::Element::release(root);
    std::string out(static_cast<const char*>(bytes), size);
    kiv_free(bytes);
    return out;
}

// The start answer that completes the start with a generated account.
std::string startAnswer(const std::string& accountId) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem doc(root);
    doc.addDict("generate_account").addString("id", accountId.c_str());
    doc.addDict("update_configs");
    doc.addDict("update_static_content");
    uint32_t size = 0;
    void* bytes = plist::save(root, true, &size);
    plist::Element::release(root);
    std::string out(static_cast<const char*>(bytes), size);
    kiv_free(bytes);
    return out;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mFiles.running());
        ASSERT_TRUE(mGame.running());
        // Each stand-in has its own self-signed certificate; the program trusts both.
        mCerts.write("ca.pem", readFile(mFiles.caFile()) + "\n" + readFile(mGame.caFile()));
    }

    // The settings that lead every request of the program to the stand-ins.
    Env loopbackSettings(const std::string& serverURL) const {
        return {{"ORLQ_DEFINE_URL", mFiles.url("/files/")},
                {"ORLQ_SERVER_URL", serverURL},
                {"ORLQ_CA_FILE", mCerts.file("ca.pem")}};
    }

    // Starts the program in the folder with this process's environment, minus its own settings,
    // plus settings. 0 when it could not be started.
    pid_t spawn(const Env& settings) {
        const std::string program = programPath();
        if (!std::filesystem::exists(program)) {
            ADD_FAILURE() << "build the program first: " << program;
            return 0;
        }
        std::filesystem::remove(mDir.file("log.txt")); // wait for this start's own lines
        int error = 0;
        const pid_t pid = platform_test::spawnChild(program, {}, platform_test::programSettings(settings),
                                                    mDir.path(), mDir.file("output.txt"), &error);
        if (pid == 0) {
            ADD_FAILURE() << "cannot start the program: " << error;
            return 0;
        }
        return pid;
    }

    // A start whose define service never answers: it stays on the splash's load until stopped,
    // while the driver's and libcurl's threads still run. The leak check belongs to the program
    // tests that end their run normally; the program's output shows why it ended with another
    // status.
    pid_t spawnLoadingForever(const test::SilentPort& silent) {
        return spawn({{"ORLQ_DEFINE_URL", silent.url("/files/")},
                      {"ORLQ_SERVER_URL", kRefusedURL},
                      {"ASAN_OPTIONS", "detect_leaks=0"}});
    }

    // Waits for the end of the program and returns its exit status (-1 when it had to be killed).
    int waitForExit(pid_t pid) {
        int status = 0;
        const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end";
            return -1;
        }
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                       << mDir.read("output.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts the program, waits until the engine has started and the log shows line (written
    // from a frame), closes it and returns its exit status.
    int runUntil(const Env& settings, const std::string& line) {
        return runUntil(settings,
                        [&](const std::string& log) { return log.find(line) != std::string::npos; });
    }
    int runUntil(const Env& settings, const std::function<bool(const std::string&)>& reached) {
        const pid_t pid = spawn(settings);
        if (pid == 0) return -1;
        const bool started =
            waitFor([&] { return mDir.read("log.txt").find("Hello world!\n") != std::string::npos; });
        EXPECT_TRUE(started) << mDir.read("output.txt");
        EXPECT_TRUE(waitFor([&] { return reached(mDir.read("log.txt")); })) << mDir.read("log.txt");
        kill(pid, SIGTERM);
        return waitForExit(pid);
    }

    template <class Condition> static bool waitFor(Condition condition) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static std::string deviceIdIn(const std::string& log) {
        const std::string marker = "DeviceID is '";
        const size_t at = log.find(marker);
        if (at == std::string::npos) return "";
        return log.substr(at + marker.size(), log.find('\'', at + marker.size()) - at - marker.size());
    }

    // The last account id the log names, "" when none.
    static std::string accountIdIn(const std::string& log) {
        const std::string marker = "KIV Account ID is '";
        const size_t at = log.rfind(marker);
        if (at == std::string::npos) return "";
        return log.substr(at + marker.size(), log.find('\'', at + marker.size()) - at - marker.size());
    }

    std::vector<test::GameRequest> startRequests() const {
        std::vector<test::GameRequest> out;
        for (const test::GameRequest& r : mGame.requests())
            if (r.path == kStartPath) out.push_back(r);
        return out;
    }

    void answerStartWith(const std::string& accountId) {
        const std::string answer = startAnswer(accountId);
        mGame.setHandler(kStartPath,
                         [answer](const test::GameRequest&) { return test::GameAnswer::served(answer); });
    }

    test::HttpsServer mFiles; // the define service: GET /files/<account id or "no_adv_id">
    test::GameServer mGame;
    test::TempDir mCerts;
    test::TempDir mDir;
};

void expectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t last = 0;
    for (const std::string& line : lines) {
        const size_t at = log.find(line, last);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        last = at + line.size();
    }
}

TEST_F(ProgramTest, OpensRunsAndClosesCleanlyThreeTimes) {
    // First start: a new player, whose account id the program makes itself once the define
    // service has answered.
    mFiles.setFile("no_adv_id", dictionary({{"create_country_code", "DE"}}));
    ASSERT_EQ(runUntil(loopbackSettings(mGame.baseURL()),
                       [](const std::string& log) { return accountIdIn(log).size() == 36; }),
              0)
        << mDir.read("output.txt");
    const std::string firstLog = mDir.read("log.txt");
    expectInOrder(firstLog,
                  {"Define service address set by ORLQ_DEFINE_URL to 'https://127.0.0.1:",
                   "Game server address set by ORLQ_SERVER_URL to 'https://127.0.0.1:",
                   "Certificate bundle set by ORLQ_CA_FILE to '", "Use OpenGL GAPI!\n", "Swap interval is ",
                   "Device specific texture extension is '.dds'\n", "No device ID found, generate new...\n",
                   "DeviceID is '", "Hello world!\n", "Shutdowning...\n", "Good bye...\n"});
    // With no setting the program asks for an interval of 1: the driver applies it, or refuses it
    // and keeps 0, which the log says.
    const bool applied = firstLog.find("Swap interval is 1\n") != std::string::npos;
    const bool refused = firstLog.find("Swap interval 1 refused by the driver: ") != std::string::npos &&
                         firstLog.find("Swap interval is 0\n") != std::string::npos;
    EXPECT_TRUE(applied != refused) << firstLog;
    // A refused interval is kept by the run loop: one frame a refresh of the display.
    EXPECT_EQ(firstLog.find("The run loop waits ") != std::string::npos, refused) << firstLog;
    // The root starts its modules in order and stops them in its stop order.
    const std::vector<std::string> started = {"texture test",
                                              "hooks",
                                              "first-run marker",
                                              "config count",
                                              "vary queues",
                                              "root events",
                                              "video ads",
                                              "profiler overlay",
                                              "script requests",
                                              "music manager",
                                              "game sprites",
                                              "offline mode",
                                              "restart checker",
                                              "game account",
                                              "gdpr",
                                              "device statistics",
                                              "storage statistics",
                                              "affector buffers",
                                              "server error checker",
                                              "debug hot keys",
                                              "web mini game",
                                              "popup queue",
                                              "performance manager",
                                              "profile",
                                              "game shell",
                                              "big request loader",
                                              "account migration",
                                              "coupons",
                                              "image loader",
                                              "news",
                                              "replay listener",
                                              "pages",
                                              "home build info",
                                              "update content"};
    const std::vector<std::string> stopped = {"web mini game",
                                              "home build info",
                                              "restart checker",
                                              "offline mode",
                                              "texture test",
                                              "game account",
                                              "news",
                                              "big request loader",
                                              "update content",
                                              "replay listener",
                                              "pages",
                                              "popup queue",
                                              "game shell",
                                              "profile",
                                              "gdpr",
                                              "account migration",
                                              "coupons",
                                              "performance manager",
                                              "video ads",
                                              "image loader",
                                              "root events",
                                              "music manager",
                                              "game sprites",
                                              "script requests",
                                              "vary queues",
                                              "affector buffers",
                                              "server error checker",
                                              "debug hot keys",
                                              "profiler overlay",
                                              "storage statistics",
                                              "device statistics",
                                              "config count",
                                              "first-run marker",
                                              "hooks"};
    ASSERT_EQ(started.size(), stopped.size());
    std::vector<std::string> rootSteps;
    for (const std::string& name : started)
        rootSteps.push_back("Root start: " + name + "\n");
    for (const std::string& name : stopped)
        rootSteps.push_back("Root stop: " + name + "\n");
    rootSteps.push_back("Shutdowning...\n"); // the application core follows
    rootSteps.push_back("Good bye...\n");
    expectInOrder(firstLog, rootSteps);
    EXPECT_EQ(platform_test::assertionReports(firstLog), "");
    // Effects come from their pools, and every pool is empty when it goes.
    EXPECT_EQ(firstLog.find("is allocating dynamically"), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find("Affector buffer '"), std::string::npos) << firstLog;
    for (const char* folder : {"documents", "cache", "public_documents", "storage"})
        EXPECT_TRUE(std::filesystem::is_directory(mDir.file(folder))) << folder;
    // The first run of this version leaves its marker.
    EXPECT_EQ(mDir.read("documents/4.0.1.installed"), "yay!");
    EXPECT_NE(firstLog.find("Stats: storage_size_mb: "), std::string::npos) << firstLog;
    const std::string deviceFile = mDir.read("documents/x");
    EXPECT_EQ(deviceFile.size(), 69u);
    const std::string firstId = deviceIdIn(firstLog);
    EXPECT_EQ(firstId.size(), 36u);
    const std::string account = accountIdIn(firstLog);
    EXPECT_EQ(mFiles.fileRequests("no_adv_id"), 1);
    EXPECT_TRUE(std::filesystem::exists(mDir.file("documents/z")));

    // The next start finds everything in place: the same id, the file untouched, the stored
    // account, which asks the game server to start. The server setting leads nowhere; only the
    // define answer's address reaches the stand-in.
    mFiles.setFile(account, dictionary({{"url", mGame.baseURL()}}));
    answerStartWith("acc-2");
    ASSERT_EQ(runUntil(loopbackSettings(kRefusedURL), "KIV Account ID is 'acc-2'\n"), 0)
        << mDir.read("output.txt");
    const std::string secondLog = mDir.read("log.txt");
    EXPECT_EQ(platform_test::assertionReports(secondLog), "");
    EXPECT_EQ(secondLog.find("No device ID found"), std::string::npos) << secondLog;
    EXPECT_EQ(deviceIdIn(secondLog), firstId);
    EXPECT_EQ(mDir.read("documents/x"), deviceFile);
    EXPECT_EQ(mFiles.fileRequests(account), 1);
    std::vector<test::GameRequest> starts = startRequests();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].signatureValid);
    EXPECT_EQ(starts[0].clientInfo.account().id(), account);
    expectInOrder(secondLog, {"Hello world!\n", "KIV Account ID is '" + account + "'\n",
                              "GSProtocol URL changed by define service to '" + mGame.baseURL(),
                              "KIV Account ID is 'acc-2'\n", "Shutdowning...\n", "Good bye...\n"});

    // Without an address from the define service the start goes to the server setting.
    mGame.reset();
    mFiles.setFile("acc-2", dictionary({{"create_country_code", "DE"}}));
    answerStartWith("acc-3");
    Env unpaced = loopbackSettings(mGame.baseURL());
    unpaced.push_back({"ORLQ_SWAP_INTERVAL", "0"});
    ASSERT_EQ(runUntil(unpaced, "KIV Account ID is 'acc-3'\n"), 0) << mDir.read("output.txt");
    starts = startRequests();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].signatureValid);
    EXPECT_EQ(starts[0].clientInfo.account().id(), "acc-2");
    EXPECT_EQ(starts[0].clientInfo.location().country_code(), "DE");
    EXPECT_EQ(deviceIdIn(mDir.read("log.txt")), firstId);
    expectInOrder(mDir.read("log.txt"),
                  {"Swap interval set by ORLQ_SWAP_INTERVAL to 0\n", "Swap interval is 0\n", "Hello world!\n",
                   "KIV Account ID is 'acc-3'\n", "Good bye...\n"});
    EXPECT_EQ(mDir.read("log.txt").find("The run loop waits "), std::string::npos)
        << "interval 0 is not paced";
    EXPECT_EQ(platform_test::assertionReports(mDir.read("log.txt")), "");
}

// The splash picture over black, as the window shows it: 0xRRGGBB, rows from the top.
std::vector<uint32_t> splashOverBlack(int& width, int& height) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = std::string(KIV_SOURCE_DIR) + "/resources.src/splash.png";
    std::vector<uint8_t> rgba;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        image.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) rgba.clear();
    }
    width = rgba.empty() ? 0 : int(image.width);
    height = rgba.empty() ? 0 : int(image.height);
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const auto over = [&](int c) { return uint32_t(rgba[i + size_t(c)] * rgba[i + 3] / 255); };
        out.push_back(over(0) << 16 | over(1) << 8 | over(2));
    }
    return out;
}

// The "Loading" label's corner of the 960 x 640 window: right of the splash, near the bottom.
bool inLabel(int x, int y) {
    return x >= 825 && y >= 580;
}

// The profiler overlay's frame rate and drawn-sprite lines at the left edge from (3, 120).
bool inOverlay(int x, int y) {
    return x < 320 && y >= 120 && y < 200;
}

// Pixels of the window outside the label and the overlay that differ from the splash centred on black by more
// than a few steps in a channel.
int splashMismatches(const platform_test::WindowPicture& window, const std::vector<uint32_t>& splash,
                     int width, int height) {
    const int left = (window.width - width) / 2, top = (window.height - height) / 2;
    int mismatches = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            if (inLabel(x, y) || inOverlay(x, y)) continue;
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            const uint32_t expected = inside ? splash[size_t(y - top) * size_t(width) + size_t(x - left)] : 0;
            const uint32_t shown = window.at(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int(shown >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 6) {
                    ++mismatches;
                    break;
                }
        }
    return mismatches;
}

// White text pixels in the label's corner; everything else there stays grey or black.
int labelPixels(const platform_test::WindowPicture& window) {
    int white = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const uint32_t shown = window.at(x, y);
            const int r = int(shown >> 16 & 0xFF), g = int(shown >> 8 & 0xFF), b = int(shown & 0xFF);
            if (inLabel(x, y) && r > 0xC0 && std::abs(r - g) < 8 && std::abs(r - b) < 8) ++white;
        }
    return white;
}

// While the program loads (its define service takes the connection and never answers), its window
// shows the splash from the resources beside the program, started from a folder far from them,
// and the "Loading" label in its corner, drawn with the packaged font.
TEST_F(ProgramTest, ShowsTheSplashInItsWindowWhileLoading) {
    int width = 0, height = 0;
    const std::vector<uint32_t> splash = splashOverBlack(width, height);
    ASSERT_EQ(width, 256);
    ASSERT_EQ(height, 128);
    test::SilentPort silent;
    ASSERT_TRUE(silent.ready());
    const pid_t pid = spawnLoadingForever(silent);
    ASSERT_NE(pid, 0);
    platform_test::WindowPicture window;
    int mismatches = -1;
    const bool shown = waitFor([&] {
        if (!platform_test::captureWindowOf(pid, window)) return false;
        mismatches = splashMismatches(window, splash, width, height);
        return mismatches == 0 && labelPixels(window) >= 40;
    });
    const std::string log = mDir.read("log.txt");
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid), 0) << mDir.read("output.txt");
    EXPECT_TRUE(shown) << window.width << " x " << window.height << ", " << mismatches << " pixels differ, "
                       << (window.pixels.empty() ? 0 : labelPixels(window)) << " label pixels\n"
                       << log;
    EXPECT_EQ(window.width, 960);
    EXPECT_EQ(window.height, 640);
    EXPECT_NE(log.find("Resources folder is '"), std::string::npos) << log;
    EXPECT_EQ(log.find("Download complete"), std::string::npos) << "still loading\n" << log;
}

// The processor time a process takes over a span, as a share of one core.
double cpuShareOver(pid_t pid, std::chrono::milliseconds span) {
    const auto ticks = [pid]() -> double {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t end = text.rfind(')');
        if (end == std::string::npos) return -1;
        std::istringstream fields(text.substr(end + 2));
        std::string field;
        for (int i = 3; i < 14; ++i) // state ... cmajflt: the fields before utime (14) and stime (15)
            fields >> field;
        double user = 0, system = 0;
        return fields >> user >> system ? user + system : -1;
    };
    const double before = ticks();
    const auto start = Clock::now();
    std::this_thread::sleep_for(span); // the span measured
    const double after = ticks();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (before < 0 || after < 0) return -1;
    return (after - before) / double(sysconf(_SC_CLK_TCK)) / seconds;
}

// A hidden window runs no frames and the main thread waits for events instead of polling: the
// process falls near idle, and a termination still ends it.
TEST_F(ProgramTest, AHiddenWindowLeavesTheProcessorIdleAndATerminationEndsIt) {
    test::SilentPort silent;
    ASSERT_TRUE(silent.ready());
    const pid_t pid = spawnLoadingForever(silent);
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(waitFor([&] { return mDir.read("log.txt").find("Hello world!\n") != std::string::npos; }))
        << mDir.read("output.txt");
    EXPECT_TRUE(waitFor([&] { return platform_test::hideWindowOf(pid); }));
    double share = -1;
    EXPECT_TRUE(waitFor([&] {
        share = cpuShareOver(pid, std::chrono::milliseconds(500));
        return share >= 0 && share < 0.1;
    })) << share
        << " of a core while hidden";
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid), 0) << mDir.read("output.txt");
}

// The requests are signed with the salt of the setting, which the log never shows.
TEST_F(ProgramTest, SignsItsRequestsWithTheSaltOfItsSetting) {
    // A first start makes the account; the next one asks the game server to start it.
    mFiles.setFile("no_adv_id", dictionary({{"create_country_code", "DE"}}));
    ASSERT_EQ(runUntil(loopbackSettings(mGame.baseURL()),
                       [](const std::string& log) { return accountIdIn(log).size() == 36; }),
              0)
        << mDir.read("output.txt");
    const std::string account = accountIdIn(mDir.read("log.txt"));
    mFiles.setFile(account, dictionary({{"url", mGame.baseURL()}}));
    answerStartWith("acc-9");
    const std::string salt = "the operator's own salt";
    mGame.setSalt(salt);
    Env settings = loopbackSettings(mGame.baseURL());
    settings.push_back({"ORLQ_SIGNATURE_SALT", salt});
    ASSERT_EQ(runUntil(settings, "KIV Account ID is 'acc-9'\n"), 0) << mDir.read("output.txt");
    const std::vector<test::GameRequest> starts = startRequests();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].signatureValid);
    const std::string log = mDir.read("log.txt");
    EXPECT_NE(log.find("Request signature salt set by ORLQ_SIGNATURE_SALT\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(salt), std::string::npos) << log;
}

TEST_F(ProgramTest, RefusesSettingsItCannotApplyBeforeTheEngineStarts) {
    struct Case {
        const char* name;
        std::string value;
        const char* reason;
    };
    const Case cases[] = {
        {"ORLQ_DEFINE_URL", "http://127.0.0.1:1/api/get/", "Define service address refused"},
        {"ORLQ_SERVER_URL", "ftp://127.0.0.1:1/", "GSProtocol URL 'ftp://127.0.0.1:1/' refused"},
        {"ORLQ_CA_FILE", mDir.file("missing.pem"),
         "Certificate bundle of ORLQ_CA_FILE is not a readable file"},
        {"ORLQ_CA_FILE", std::string(1100, 'c'), "Certificate bundle of ORLQ_CA_FILE is not a readable file"},
        {"ORLQ_OFFLINE_STATE_KEY", "0x100000000", "ORLQ_OFFLINE_STATE_KEY is not a 32-bit unsigned number"},
        {"ORLQ_OFFLINE_STATE_KEY", "-1", "ORLQ_OFFLINE_STATE_KEY is not a 32-bit unsigned number"},
        {"ORLQ_OFFLINE_STATE_KEY", "12ab", "ORLQ_OFFLINE_STATE_KEY is not a 32-bit unsigned number"},
        {"ORLQ_DEVICE_ID_KEY", "0x100000000", "ORLQ_DEVICE_ID_KEY is not a 32-bit unsigned number"},
        {"ORLQ_CONTAINER_KEY", "256", "ORLQ_CONTAINER_KEY is not an 8-bit unsigned number"},
        {"ORLQ_CHAT_MESSAGE_KEY", "key", "ORLQ_CHAT_MESSAGE_KEY is not a 32-bit unsigned number"},
        {"ORLQ_XMPP_CA_FILE", mDir.file("missing.pem"),
         "Certificate bundle of ORLQ_XMPP_CA_FILE is not a readable file"},
        {"ORLQ_SWAP_INTERVAL", "2", "ORLQ_SWAP_INTERVAL is not 0 or 1"},
        {"ORLQ_SWAP_INTERVAL", "1x", "ORLQ_SWAP_INTERVAL is not 0 or 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env settings = loopbackSettings(mGame.baseURL());
        bool set = false;
        for (auto& [name, value] : settings)
            if (name == c.name) value = c.value, set = true;
        if (!set) settings.push_back({c.name, c.value});
        const pid_t pid = spawn(settings);
        ASSERT_NE(pid, 0);
        EXPECT_EQ(waitForExit(pid), 1);
        const std::string log = mDir.read("log.txt");
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("Setting ") + c.name + " refused, the program stops!"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Hello world!"), std::string::npos) << log;
    }
    EXPECT_EQ(mGame.requestCount(), 0u);
}

} // namespace

} // namespace program_test
