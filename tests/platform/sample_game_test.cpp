// The sample game end to end, as `make run` plays it: the stand-in server program and the program
// itself, both the real binaries from the build tree, the program on the test display with the
// build tree's resources (the sample's scripts, art and offline answer). The window is read back
// through X and clicked through X events.
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "tests/platform/child_environment.h"
#include "tests/platform/window_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sample_game_test {

namespace {

using Clock = std::chrono::steady_clock;
using Env = platform_test::Settings;
using platform_test::WindowPicture;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
// The program under the sanitizers on a loaded machine is slow: each step may take long.
constexpr int kStepSeconds = 150;

constexpr const char* kOwnBasePath = "/proto_gs_api/star_base/owner/enter";
constexpr const char* kSearchPath = "/proto_gs_api/star_base/attack/search";
constexpr const char* kAttackStartPath = "/proto_gs_api/star_base/attack/enter";
constexpr const char* kAttackFinishPath = "/proto_gs_api/star_base/attack/finish";
constexpr const char* kApplicationStartPath = "/proto_gs_api/application/start";
constexpr const char* kSetKeyValuePath = "/proto_gs_api/star_base/owner/set_key_value";

// The sample's colours (the atlas "sample") and where the sample's pages put them.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kHqColour = {230, 40, 40};
constexpr Rgb kPanelColour = {20, 20, 40};    // the resources' background
constexpr Rgb kButtonColour = {40, 160, 200}; // the attack button's frame
struct Box {
    int left, top, right, bottom; // right and bottom outside
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
};
constexpr Box kHq = {kWidth / 2 - 24, kHeight / 2 - 24, kWidth / 2 + 24, kHeight / 2 + 24};
constexpr Box kResourcesText = {8, 24, 208, 56};
constexpr Box kAttackButton = {kWidth - 16 - 128, kHeight - 16 - 48, kWidth - 16, kHeight - 16};
constexpr Box kInfo = {kWidth / 2 - 120, 8, kWidth / 2 + 120, 64};
// The battle's result in the window's middle: its word, and the "Home" button below it.
constexpr Box kResultText = {kWidth / 2 - 160, kHeight / 2 - 64, kWidth / 2 + 160, kHeight / 2 - 8};
constexpr Box kHomeButton = {kWidth / 2 - 64, kHeight / 2 + 16, kWidth / 2 + 64, kHeight / 2 + 64};

// The build tree: the test program lies in <build>/tests.
std::filesystem::path buildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

bool near(uint32_t pixel, Rgb colour, int tolerance) {
    return std::abs(int(pixel >> 16 & 0xFF) - colour.r) <= tolerance &&
           std::abs(int(pixel >> 8 & 0xFF) - colour.g) <= tolerance &&
           std::abs(int(pixel & 0xFF) - colour.b) <= tolerance;
}

int countIn(const WindowPicture& window, Box box, const std::function<bool(uint32_t)>& matches) {
    int count = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, window.height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, window.width); ++x)
            if (matches(window.at(x, y))) ++count;
    return count;
}

int colourIn(const WindowPicture& window, Box box, Rgb colour) {
    return countIn(window, box, [colour](uint32_t pixel) { return near(pixel, colour, 16); });
}

// Text is drawn white; its edges blend into the background.
int whiteIn(const WindowPicture& window, Box box) {
    return countIn(window, box, [](uint32_t pixel) { return near(pixel, {255, 255, 255}, 40); });
}

int area(Box box) {
    return (box.right - box.left) * (box.bottom - box.top);
}

// The bound class functions of the script interface manifest, by class: "Class:method" for a
// method, "Class.function" for a class-level function, as the program records their calls.
using BoundFunctions = std::map<std::string, std::set<std::string>>;
BoundFunctions boundFunctions(const std::string& manifest) {
    BoundFunctions bound;
    std::istringstream lines(manifest);
    std::string className;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, args, result, call;
        words >> first;
        if (line.rfind("class ", 0) == 0) {
            words >> className;
            bound[className];
        } else if (line.rfind("  ", 0) == 0 && !className.empty() && words >> args >> result >> call) {
            bound[className].insert(className + (call == "c" ? "." : ":") + first);
        } else if (!line.empty() && line[0] != ' ' && line[0] != '#') {
            className.clear();
        }
    }
    return bound;
}

// The table of the script functions the sample's run calls (tools/sample-script-calls.txt): rows
// "called | name" for each global or class function the run calls, "uncalled | name | reason"
// for a global the scripts are meant to call that the sample never does, and
// "uncalled class | Class | reason" for the functions of a bound class the sample never calls.
// The problems of a run's record against it, each naming its function or class.
std::vector<std::string> scriptCallProblems(const std::string& table, const std::set<std::string>& called,
                                            const BoundFunctions& bound) {
    std::vector<std::string> problems;
    std::set<std::string> listed, classRows;
    std::istringstream lines(table);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            const size_t bar = line.find(" | ", from);
            fields.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos) break;
            from = bar + 3;
        }
        const std::string& name = fields.size() > 1 ? fields[1] : line;
        const bool calledRow = fields.size() == 2 && fields[0] == "called";
        const bool uncalledRow = fields.size() == 3 && fields[0] == "uncalled";
        const bool classRow = fields.size() == 3 && fields[0] == "uncalled class";
        if (!calledRow && !uncalledRow && !classRow) {
            problems.push_back("row " + std::to_string(number) +
                               " is neither 'called | name', 'uncalled | name | reason' nor "
                               "'uncalled class | Class | reason'");
            continue;
        }
        if ((uncalledRow || classRow) && fields[2].empty()) problems.push_back(name + " has no reason");
        if (classRow) {
            classRows.insert(name);
            const auto functions = bound.find(name);
            if (functions == bound.end()) {
                problems.push_back("the uncalled class " + name + " is no bound class");
            } else if (std::all_of(functions->second.begin(), functions->second.end(),
                                   [&](const std::string& f) { return called.count(f) != 0; })) {
                problems.push_back("the sample now calls every function of " + name +
                                   ": its uncalled row is stale");
            }
            continue;
        }
        listed.insert(name);
        if (calledRow && !called.count(name))
            problems.push_back("the sample no longer calls " + name + ", which its row says it calls");
        if (uncalledRow && called.count(name))
            problems.push_back("the sample now calls " + name + ": its uncalled row is stale");
    }
    for (const std::string& name : called)
        if (!listed.count(name))
            problems.push_back("the sample calls " + name + ", which the table does not list");
    for (const auto& [className, functions] : bound) {
        if (classRows.count(className)) continue;
        std::string uncalled;
        for (const std::string& function : functions)
            if (!called.count(function)) uncalled += (uncalled.empty() ? "" : ", ") + function;
        if (!uncalled.empty())
            problems.push_back("the sample never calls " + uncalled + ", and no uncalled class row of " +
                               className + " says why");
    }
    return problems;
}

struct ScriptCallCase {
    const char* name;
    const char* table;
    std::set<std::string> called;
    std::vector<std::string> problems;
};

TEST(SampleScriptCallsTable, NamesEachDifferenceFromTheRun) {
    const BoundFunctions bound =
        boundFunctions("# a manifest\nclass Tower\n  setDestroyed - - m none\n  create - o:Tower c none\n"
                       "class Wall\n  getHealth - n m none\nfunction gameInit - - none\n");
    ASSERT_EQ(bound, (BoundFunctions{{"Tower", {"Tower.create", "Tower:setDestroyed"}},
                                     {"Wall", {"Wall:getHealth"}}}));
    const char* const table =
        "# the sample\ncalled | gameInit\ncalled | shaker_start\ncalled | Tower:setDestroyed\n"
        "uncalled | gameUpdate | the sample steps no frame of its own\n"
        "uncalled class | Tower | the sample builds no tower of its own\n"
        "uncalled class | Wall | the sample's base has no walls\n";
    const std::set<std::string> run = {"gameInit", "shaker_start", "Tower:setDestroyed"};
    const ScriptCallCase cases[] = {
        {"the run as the table says", table, run, {}},
        {"a global the sample stopped calling",
         table,
         {"gameInit", "Tower:setDestroyed"},
         {"the sample no longer calls shaker_start, which its row says it calls"}},
        {"a method the sample stopped calling",
         table,
         {"gameInit", "shaker_start"},
         {"the sample no longer calls Tower:setDestroyed, which its row says it calls"}},
        {"a global the sample started calling",
         table,
         {"gameInit", "shaker_start", "Tower:setDestroyed", "gameUpdate"},
         {"the sample now calls gameUpdate: its uncalled row is stale"}},
        {"a global no row lists",
         table,
         {"gameInit", "shaker_start", "Tower:setDestroyed", "camera_getPos"},
         {"the sample calls camera_getPos, which the table does not list"}},
        {"a class function no row lists",
         table,
         {"gameInit", "shaker_start", "Tower:setDestroyed", "Tower.create"},
         {"the sample now calls every function of Tower: its uncalled row is stale",
          "the sample calls Tower.create, which the table does not list"}},
        {"a class whose uncalled functions have no row",
         "called | Tower:setDestroyed\nuncalled class | Tower | the sample builds no tower of its own\n",
         {"Tower:setDestroyed"},
         {"the sample never calls Wall:getHealth, and no uncalled class row of Wall says why"}},
        {"an uncalled class that is not bound",
         "uncalled class | Tower | no towers\nuncalled class | Wall | no walls\nuncalled class | Gate | no "
         "gates\n",
         {},
         {"the uncalled class Gate is no bound class"}},
        {"an uncalled row without its reason",
         "uncalled | gameUpdate | \nuncalled class | Tower | x\nuncalled class | Wall | \n",
         {},
         {"gameUpdate has no reason", "Wall has no reason"}},
        {"a row of another shape",
         "called gameInit\nuncalled class | Tower | x\nuncalled class | Wall | y\n",
         {},
         {"row 1 is neither 'called | name', 'uncalled | name | reason' nor "
          "'uncalled class | Class | reason'"}},
    };
    for (const ScriptCallCase& c : cases)
        EXPECT_EQ(scriptCallProblems(c.table, c.called, bound), c.problems) << c.name;
}

// A child process with its output in a file; stopped with SIGTERM when the owner goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }

    bool start(const std::string& program, const std::vector<std::string>& args, const Env& settings,
               const std::string& folder, const std::string& output) {
        mPid = platform_test::spawnChild(program, args, settings, folder, output);
        return mPid > 0;
    }

    pid_t pid() const { return mPid; }
    bool running() const { return mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == 0; }

    // Terminates it and returns its exit code; -1 when it had to be killed or ended by a signal.
    int stop() {
        if (mPid <= 0) return -1;
        kill(mPid, SIGTERM);
        int status = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(kStepSeconds);
        while (waitpid(mPid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(mPid, SIGKILL);
                waitpid(mPid, &status, 0);
                mPid = 0;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        mPid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t mPid = 0;
};

class SampleGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"state", "run"})
            std::filesystem::create_directories(mDir.file(folder));
    }

    template <class Condition> static bool waitFor(Condition condition, int seconds = kStepSeconds) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    // Starts the stand-in with its state in the test's folder and reads the settings it writes.
    void startStandin() {
        const std::string program = (buildDir() / "tools" / "standin" / "orlq_standin").string();
        std::filesystem::remove(mDir.file("env"));
        ASSERT_TRUE(mStandin.start(program, {"--state", mDir.file("state"), "--env", mDir.file("env")}, {},
                                   mDir.path(), mDir.file("standin.txt")))
            << program;
        ASSERT_TRUE(waitFor([this] { return !mDir.read("env").empty() || !mStandin.running(); }));
        mSettings.clear();
        std::istringstream lines(mDir.read("env"));
        for (std::string line; std::getline(lines, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                mSettings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        }
        ASSERT_EQ(mSettings.size(), 3u) << mDir.read("standin.txt");
    }

    // Starts the program in the run folder, which keeps its documents from run to run; the
    // program names the script globals the scripts call in script_calls.txt.
    void startProgram() {
        const std::string program = (buildDir() / "sources" / "root" / "orlq").string();
        std::filesystem::remove(mDir.file("run/log.txt"));
        Env settings = platform_test::programSettings(mSettings);
        settings.emplace_back("ORLQ_SCRIPT_CALLS_FILE", mDir.file("script_calls.txt"));
        ASSERT_TRUE(mProgram.start(program, {}, settings, mDir.file("run"), mDir.file("run/output.txt")))
            << program;
    }

    // The globals both runs' scripts called.
    std::set<std::string> scriptCalls() const {
        std::set<std::string> names;
        std::istringstream lines(mDir.read("script_calls.txt"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) names.insert(line);
        return names;
    }

    std::string requests() const { return mDir.read("state/requests.log"); }
    size_t requestsTo(const std::string& path) const {
        const std::string log = requests();
        size_t count = 0;
        for (size_t at = log.find(path + "\n"); at != std::string::npos; at = log.find(path + "\n", at + 1))
            if (at == 0 || log[at - 1] == '\n') ++count;
        return count;
    }
    std::string log() const { return mDir.read("run/log.txt"); }
    // The titan and energy the hits the stand-in received carried, added up by building, from the
    // lines it logs under each request: "  building_hit buildingUID=2 damage=... titan_grab_count=50
    // energy_grab_count=0".
    std::map<int, std::pair<double, double>> grabbedByBuilding() const {
        std::map<int, std::pair<double, double>> grabbed;
        std::istringstream lines(requests());
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string word;
            if (!(words >> word) || word != "building_hit") continue;
            int uid = -1;
            double titan = 0.0, energy = 0.0;
            while (words >> word) {
                const size_t equals = word.find('=');
                if (equals == std::string::npos) continue;
                const std::string name = word.substr(0, equals), value = word.substr(equals + 1);
                if (name == "buildingUID") uid = std::stoi(value);
                if (name == "titan_grab_count") titan = std::stod(value);
                if (name == "energy_grab_count") energy = std::stod(value);
            }
            grabbed[uid].first += titan;
            grabbed[uid].second += energy;
        }
        return grabbed;
    }

    // Waits until the window shows what shows() looks for; the last picture stays in mWindow.
    bool waitForWindow(const std::function<bool(const WindowPicture&)>& shows, int seconds = kStepSeconds) {
        return waitFor(
            [&] {
                platform_test::focusWindowOf(mProgram.pid());
                return platform_test::captureWindowOf(mProgram.pid(), mWindow) && mWindow.width == kWidth &&
                       mWindow.height == kHeight && shows(mWindow);
            },
            seconds);
    }

    // Taps until the window shows what the tap brings: a tap the program took while another
    // test's window held the display's focus is lost, and is given again.
    bool tapUntil(int x, int y, const std::function<bool(const WindowPicture&)>& shows) {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (click(x, y) && waitForWindow(shows, kStepSeconds / 3)) return true;
        return false;
    }
    // The same for a tap that sends a request: taps until one more request to path has come.
    bool tapUntilRequested(int x, int y, const std::string& path) {
        const size_t before = requestsTo(path);
        for (int attempt = 0; attempt < 3; ++attempt)
            if (click(x, y) && waitFocused([&] { return requestsTo(path) > before; }, kStepSeconds / 3))
                return true;
        return false;
    }

    // Waits while the program's window keeps the focus, which the program needs to run its game.
    bool waitFocused(const std::function<bool()>& condition, int seconds = kStepSeconds) {
        return waitFor(
            [&] {
                platform_test::focusWindowOf(mProgram.pid());
                return condition();
            },
            seconds);
    }

    // The window takes the focus first: without it the program does not run its game, and a tap
    // would wait for a frame that does not come.
    bool click(int x, int y) {
        platform_test::focusWindowOf(mProgram.pid());
        return platform_test::clickWindowOf(mProgram.pid(), x, y);
    }

    std::string report() const {
        std::ostringstream out;
        out << "window " << mWindow.width << " x " << mWindow.height << "\nrequests:\n"
            << requests() << "\nlog:\n"
            << log();
        return out.str();
    }

    test::TempDir mDir;
    Env mSettings;
    Child mStandin;
    Child mProgram;
    WindowPicture mWindow;
};

bool hqShown(const WindowPicture& window) {
    return colourIn(window, kHq, kHqColour) > area(kHq) * 3 / 4;
}

// The own base as the sample draws it: the headquarters in the window's middle, the resources'
// text on its panel at the top left (below the frame-rate line at the window's corner) and the
// attack button's label on its frame at the bottom right.
bool homeShown(const WindowPicture& window) {
    return hqShown(window) && whiteIn(window, kResourcesText) >= 40 &&
           colourIn(window, kResourcesText, kPanelColour) > area(kResourcesText) / 3 &&
           whiteIn(window, kAttackButton) >= 30 &&
           colourIn(window, kAttackButton, kButtonColour) > area(kAttackButton) / 2;
}

TEST_F(SampleGameTest, PlaysTheSampleBaseAndContinuesAfterARestart) {
    startStandin();
    if (HasFatalFailure()) return;
    startProgram();
    if (HasFatalFailure()) return;

    // A new player's first base is the sample base, drawn with the heads-up display over it.
    ASSERT_TRUE(waitForWindow(&homeShown)) << report();
    EXPECT_EQ(whiteIn(mWindow, kInfo), 0) << "no building is selected yet";
    EXPECT_NE(log().find("Request star base with action 'proto_gs_api/star_base/owner/enter'"),
              std::string::npos);

    // A tap on the headquarters shows its name and level at the top centre. The sample keeps the
    // kind looked at in the profile: the save's upload follows a second later, while the own base
    // stands.
    EXPECT_EQ(requestsTo(kSetKeyValuePath), 0u) << requests();
    ASSERT_TRUE(tapUntil(kHq.centreX(), kHq.centreY(), [](const WindowPicture& window) {
        return whiteIn(window, kInfo) >= 60;
    })) << report();
    ASSERT_TRUE(waitFocused([this] { return requestsTo(kSetKeyValuePath) > 0; })) << report();
    EXPECT_NE(mDir.read("state/values/profileServer").find("headquarters"), std::string::npos);

    // The attack: the target comes from the stand-in, the battle runs to its end, the result shows.
    ASSERT_TRUE(tapUntilRequested(kAttackButton.centreX(), kAttackButton.centreY(), kSearchPath)) << report();
    ASSERT_TRUE(waitFocused([this] { return requestsTo(kAttackFinishPath) == 1; })) << report();
    EXPECT_EQ(requestsTo(kSearchPath), 1u);
    EXPECT_EQ(requestsTo(kAttackStartPath), 1u);
    // The mine and both storages fell, and the hits on them carried all they offered: 50 % of the
    // mine's 100 titan, 20 % of the storages' 300 titan and 150 energy. No other building held any.
    std::map<int, std::pair<double, double>> grabbed = grabbedByBuilding();
    for (int uid : {2, 3, 4})
        EXPECT_EQ(grabbed.count(uid), 1u) << "building " << uid << " was not hit\n" << requests();
    std::erase_if(grabbed, [](const auto& entry) { return entry.second == std::pair<double, double>(0, 0); });
    EXPECT_EQ(grabbed, (std::map<int, std::pair<double, double>>{{2, {50, 0}}, {3, {60, 0}}, {4, {0, 30}}}))
        << requests();
    ASSERT_TRUE(waitForWindow([](const WindowPicture& window) {
        return whiteIn(window, kResultText) >= 80 && whiteIn(window, kHomeButton) >= 30 && !hqShown(window);
    })) << report();

    // Home: the own base again, now from the stand-in.
    ASSERT_TRUE(tapUntilRequested(kHomeButton.centreX(), kHomeButton.centreY(), kOwnBasePath)) << report();
    ASSERT_TRUE(waitForWindow(&homeShown)) << report();
    EXPECT_EQ(mProgram.stop(), 0) << mDir.read("run/output.txt");
    EXPECT_EQ(mStandin.stop(), 0) << mDir.read("standin.txt");
    // Effects came from their pools, and every pool was empty when the program stopped.
    EXPECT_EQ(log().find("is allocating dynamically"), std::string::npos);
    EXPECT_EQ(log().find("Affector buffer '"), std::string::npos) << log();
    // The whole play (base, tap, attack, result, home) raised no assertion report.
    EXPECT_EQ(platform_test::assertionReports(log()), "");
    const std::string account = mDir.read("state/account");
    EXPECT_FALSE(account.empty());
    // The program stored its profile document with its digest.
    const std::string profile = mDir.read("state/values/profileServer");
    ASSERT_FALSE(profile.empty()) << report();
    SimpleString<33> digest;
    tools::getMD5Hex(profile.data(), int32_t(profile.size()), digest);
    EXPECT_EQ(mDir.read("state/values/profileServerMD5"), digest.c_str());

    // The restart continues where the first run stopped: the same account, its base from the
    // stand-in, whose state folder kept what the program stored.
    std::filesystem::remove(mDir.file("state/requests.log"));
    startStandin();
    if (HasFatalFailure()) return;
    startProgram();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitForWindow(&homeShown)) << report();
    EXPECT_EQ(requestsTo(kApplicationStartPath), 1u);
    EXPECT_EQ(requestsTo(kOwnBasePath), 1u);
    EXPECT_EQ(mDir.read("state/account"), account);
    EXPECT_NE(log().find("KIV Account ID is '" + account + "'"), std::string::npos) << log();
    // It found its stored profile: leaving for an attack saves it, and there is nothing new to send
    // before the search.
    ASSERT_TRUE(tapUntilRequested(kAttackButton.centreX(), kAttackButton.centreY(), kSearchPath)) << report();
    EXPECT_EQ(requestsTo(kSearchPath), 1u) << requests();
    EXPECT_EQ(requestsTo(kSetKeyValuePath), 0u) << requests();
    EXPECT_EQ(mDir.read("state/values/profileServer"), profile);
    EXPECT_EQ(mProgram.stop(), 0) << mDir.read("run/output.txt");
    EXPECT_EQ(mStandin.stop(), 0) << mDir.read("standin.txt");
    EXPECT_EQ(platform_test::assertionReports(log()), "");

    // The play called every script function the table says it calls, and no other.
    std::ifstream tableFile(KIV_SOURCE_DIR "/tools/sample-script-calls.txt");
    std::stringstream table;
    table << tableFile.rdbuf();
    ASSERT_FALSE(table.str().empty());
    std::ifstream manifestFile(KIV_SOURCE_DIR "/tests/sources/script/script_api.manifest");
    std::stringstream manifest;
    manifest << manifestFile.rdbuf();
    const BoundFunctions bound = boundFunctions(manifest.str());
    ASSERT_GT(bound.size(), 100u);
    std::string problems;
    for (const std::string& problem : scriptCallProblems(table.str(), scriptCalls(), bound))
        problems += problem + "\n";
    EXPECT_EQ(problems, "");
}

} // namespace

} // namespace sample_game_test
