// A page script's turn in the program: the HUD page's frame call refused at the heap's share for
// 25 seconds says one line a second at most, and a script's collector pause of 0 beside a large
// live set costs its own turn and the next one's first collection, not every frame after it; both
// in the program started in this process against the sample's stand-in. A spinning finaliser
// dropped after a fill to Lua's memory error is ended with one line in the program itself, which
// its frames then go on and a termination ends.
#include "native/app/app.h"
#include "native/core/event.h"
#include "native/core/ledger.h"
#include "native/core/vary.h"
#include "native/lua/call_clock.h"
#include "native/lua/lua_heap.h"
#include "native/lua/luakivprivate.h"
#include "platform/kiv_win32.h"
#include "platform/kiv_window.h"
#include "platform/window_messages.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/root/root.h"
#include "tests/platform/child_environment.h"
#include "tests/program/program_driver.h"
#include "tests/program/sample_run.h"
#include "tests/program/standin_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_clock.h"
#include "tools/standin/sample_server.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace script_turn_test {
namespace {

using namespace program_driver;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr const char* kMemoryLine = "memory: the Lua heap's share is spent";

// A number field of a global table, read without running script code or allocating: the test's
// reads between frames then run no collection of their own.
double globalField(const char* table, const char* field) {
    lua_State* L = luaKiv::getLuaState();
    if (!L) return -1;
    lua_getglobal(L, table);
    double value = -1;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, field);
        if (lua_isnumber(L, -1)) value = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return value;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class ScriptTurnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sRun = std::make_unique<SampleRun>();
        ASSERT_EQ(sRun->start(kWidth, kHeight), "");
    }
    static void TearDownTestSuite() {
        if (!sRun) return;
        sRun->stop();
        sRun.reset();
    }
    void SetUp() override {
        if (!sRun || !gameAPI::profile::getStarBase()) GTEST_SKIP() << "the program did not start";
        ASSERT_EQ(runLua("PageUpdate = PageUpdate or HUD.onUpdate"), "");
    }
    // The page's own frame call back, and what a case kept let go, however it ended.
    void TearDown() override {
        if (sRun && luaKiv::getLuaState())
            runLua("HUD.onUpdate = PageUpdate Refill = nil Pace = nil collectgarbage() collectgarbage()");
    }

    static inline std::unique_ptr<SampleRun> sRun;
};

// The page's frame call keeps a new 32 MiB string each frame after the page's own update, with no
// catch of its own: once the share is spent, every frame's call is refused with Lua's memory
// error for 25 seconds of the frames. The heap's line, one a second at most on the wall clock its
// rate is kept on, is the only one: no script error's report and no failure line of the call
// (before, each refused frame wrote both beside it: 828 of each in 25 s). The frames go on.
TEST_F(ScriptTurnTest, AFrameRefusedAtTheShareFor25SecondsWritesAtMostOneLineASecond) {
    ASSERT_EQ(runLua("Refill = {frames = 0, kept = {}}\n"
                     "function HUD.onUpdate(dt)\n"
                     "    Refill.frames = Refill.frames + 1\n"
                     "    PageUpdate(dt)\n"
                     "    Refill.kept[#Refill.kept + 1] = string.rep('r', 2^25 - #Refill.kept)\n"
                     "end\n"),
              "");
    using Clock = std::chrono::steady_clock;
    test::LogCapture lines;
    // The span runs from the last frame before the first line to the last frame: no line falls
    // before it.
    auto start = Clock::now();
    ASSERT_TRUE(runUntil([&lines, &start] {
        if (lines.countOf(kMemoryLine) > 0) return true;
        start = Clock::now();
        return globalField("Refill", "frames") > 40;
    }));
    ASSERT_GT(lines.countOf(kMemoryLine), 0u) << "no refusal in 40 frames";
    const uint64_t refusals = luaKiv::heap::getRefusals();
    const double framesAtStart = globalField("Refill", "frames");
    ASSERT_TRUE(runUntil([&start] { return Clock::now() - start >= std::chrono::seconds(25); }));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double frames = globalField("Refill", "frames") - framesAtStart;
    const uint64_t refused = luaKiv::heap::getRefusals() - refusals;
    const size_t said = lines.countOf(kMemoryLine);
    printf("%.1f s of refused frames: %.0f frames, %llu blocks refused, %zu lines\n", seconds, frames,
           (unsigned long long)refused, said);
    EXPECT_GE(refused, uint64_t(frames) / 2) << "the frames were not refused";
    // The first line and one a second after it at most; not none while the frames are refused.
    EXPECT_LE(said, size_t(seconds) + 1);
    EXPECT_GE(said, 2u);
    EXPECT_EQ(lines.countOf("not enough memory"), 0u) << lines.text();
    ASSERT_EQ(runLua("HUD.onUpdate = PageUpdate Refill = nil collectgarbage() collectgarbage()"), "");
    int after = 0;
    ASSERT_TRUE(runUntil([&after] { return ++after > 3; }));
}

// A frame call sets the collector's pause to 0 beside a live set of 124 MiB of small tables: in
// its own turn every allocation check then runs a whole cycle (the host's step multiplier takes a
// cycle in one step), and the next turn begins with the host's pause, so only its first check runs
// one more, which sets the next threshold from the host's pause. A canary finaliser made again
// each time it runs counts the cycles. The frames after it run as the frames before: no cycle
// each, their processor time within twice that of the frames before: 14–17 ms both, the turn that
// set it 590–770 ms (16 cycles) and the next 50–60 ms (one). With no pause put back at a turn's
// start the frames after took 774 ms each.
TEST_F(ScriptTurnTest, APauseOfZeroBesideALargeLiveSetCostsItsTurnAndTheNextOnesFirstCycle) {
    ASSERT_EQ(runLua("Pace = {frames = 0, cycles = 0, zeroAt = -1, live = {}}\n"
                     "local live, n = Pace.live, 0\n"
                     "while collectgarbage('count') < 124 * 1024 do\n"
                     "    for i = 1, 10000 do n = n + 1 live[n] = {n} end\n"
                     "end\n"
                     "function Pace.canary()\n"
                     "    getmetatable(newproxy(true)).__gc = function()\n"
                     "        if Pace then Pace.cycles = Pace.cycles + 1 Pace.canary() end\n"
                     "    end\n"
                     "end\n"
                     "Pace.canary()\n"
                     "function HUD.onUpdate(dt)\n"
                     "    Pace.frames = Pace.frames + 1\n"
                     "    PageUpdate(dt)\n"
                     "    if Pace.frames == Pace.zeroAt then\n"
                     "        collectgarbage('setpause', 0)\n"
                     "        collectgarbage('collect')\n"
                     "        Pace.made = {} Pace.made = {}\n"
                     "    end\n"
                     "end\n"
                     "collectgarbage() collectgarbage()"),
              "");
    ASSERT_GE(std::stod(luaText("collectgarbage('count')")), 124.0 * 1024);
    // Each frame the page's call has run: its number, the cycles so far and the main thread's
    // processor time, read once a frame without running script code.
    struct Seen {
        double frame, cycles, seconds;
    };
    std::vector<Seen> seen;
    const auto recordUntil = [&seen](double frame) {
        return runUntil([&seen, frame] {
            const double now = globalField("Pace", "frames");
            if (seen.empty() || seen.back().frame != now)
                seen.push_back({now, globalField("Pace", "cycles"), test::threadSeconds()});
            return now >= frame;
        });
    };
    constexpr int kFrames = 20;
    ASSERT_TRUE(recordUntil(globalField("Pace", "frames") + 2)); // the frames since the set was made
    seen.clear();
    const double zeroAt = globalField("Pace", "frames") + kFrames + 1;
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "Pace");
    lua_pushnumber(L, zeroAt);
    lua_setfield(L, -2, "zeroAt");
    lua_pop(L, 1);
    ASSERT_TRUE(recordUntil(zeroAt + 1 + kFrames)) << globalField("Pace", "frames");
    // By frame: the processor time and the cycles from the frame before's read to its own.
    std::vector<double> before, after;
    double cyclesBefore = 0, cyclesAfter = 0, cyclesOfTheTurns = 0, secondsOfTheTurns = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        const double seconds = seen[i].seconds - seen[i - 1].seconds;
        const double cycles = seen[i].cycles - seen[i - 1].cycles;
        const double frame = seen[i].frame;
        ASSERT_EQ(frame, seen[i - 1].frame + 1) << "a frame not read";
        if (frame < zeroAt) {
            before.push_back(seconds);
            cyclesBefore += cycles;
        } else if (frame <= zeroAt + 1) {
            cyclesOfTheTurns += cycles;
            secondsOfTheTurns += seconds;
        } else {
            after.push_back(seconds);
            cyclesAfter += cycles;
        }
        if (frame >= zeroAt - 1 && frame <= zeroAt + 2)
            printf("frame %+3.0f: %7.2f ms, %2.0f cycles\n", frame - zeroAt, seconds * 1e3, cycles);
    }
    ASSERT_GE(before.size(), size_t(kFrames - 2));
    ASSERT_GE(after.size(), size_t(kFrames));
    printf("frames before: %.2f ms, after: %.2f ms (medians); the two turns: %.2f ms, %.0f cycles\n",
           median(before) * 1e3, median(after) * 1e3, secondsOfTheTurns * 1e3, cyclesOfTheTurns);
    // The script's setting held in its turn: its collection, its two tables' checks, and the next
    // turn's first.
    EXPECT_GE(cyclesOfTheTurns, 4);
    EXPECT_LE(cyclesBefore, 1);
    EXPECT_LE(cyclesAfter, 1);
    EXPECT_LT(median(after), 2 * median(before));
    EXPECT_EQ(luaText("collectgarbage('setpause', 150)"), std::to_string(luaKiv::heap::kPause));
}

// The program itself, beside the stand-in server program, with a HUD script whose frame call
// keeps a proxy with a spinning finaliser in a fill to Lua's memory error, on the quick path of a
// frame call: the fill is dropped with the refused call, the recovery's collection runs the
// finaliser, which is ended at the call's bound with one line, and the page's frames go on. A
// termination then ends the program at once, with the exit of a termination; one that lands while
// the finaliser spins ends it as soon as the finaliser is ended. Before, the finaliser ran
// outside any bound: no frame, no line, and a termination was never handled.
class AFinaliserInTheProgramTest : public ::testing::Test {
protected:
    static constexpr const char* kFillBegins = "the fill begins";
    static constexpr const char* kFramesGoOn = "frames go on after the fill";
    // Six frames into the own base's scene, once.
    static constexpr const char* kFill = R"(
local update, frames, at = HUD.onUpdate, 0, nil
function HUD.onUpdate(dt)
    update(dt)
    if not (Scene and Scene.ready) then return end
    frames = frames + 1
    if at and frames == at + 3 then print('frames go on after the fill') end
    if frames ~= 6 then return end
    at = frames
    print('the fill begins')
    local kept = {newproxy(true)}
    getmetatable(kept[1]).__gc = function() while true do end end
    local block = string.rep('f', 2^24)
    for i = 2, 1e6 do kept[i] = block .. i end
end
)";

    // Starts the program, sends a termination once its log says `word`, and answers whether it
    // ended with the exit of a termination within the limit; how long it took after the
    // termination in *seconds.
    bool terminatedAfter(const char* word, double* seconds) {
        const std::string program = standin_process::programWithScript(mCopy, "scripts/ui/HUD.lua", kFill);
        const pid_t pid = platform_test::spawnChild(program, {}, platform_test::programSettings(mSettings),
                                                    mProgram.path(), mProgram.file("output.txt"));
        if (pid == 0) return false;
        const auto said = [this, word] { return mProgram.read("log.txt").find(word) != std::string::npos; };
        const auto deadline = Clock::now() + kStepLimit;
        while (!said() && Clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(said()) << mProgram.read("output.txt");
        const auto sent = Clock::now();
        kill(pid, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() - sent < kTermLimit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        *seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the termination did not end the program in " << *seconds << " s";
            return false;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mProgram.read("output.txt");
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    void SetUp() override { ASSERT_TRUE(mStandin.start(mServer, &mSettings)) << mServer.read("standin.txt"); }

    // The call's bound of processor time and the program's exit, under the sanitizers on a loaded
    // machine, where a second of the main thread's time takes several of the wall clock's: a few
    // seconds idle; before, never.
    static constexpr auto kTermLimit = std::chrono::seconds(60);
    test::TempDir mServer;
    test::TempDir mProgram;
    test::TempDir mCopy;
    platform_test::Settings mSettings;
    standin_process::Standin mStandin;
};

TEST_F(AFinaliserInTheProgramTest, IsEndedWithOneLineTheFramesGoOnAndATerminationEndsTheProgram) {
    double seconds = 0;
    ASSERT_TRUE(terminatedAfter(kFramesGoOn, &seconds));
    printf("ended %.2f s after the termination\n", seconds);
    const std::string log = mProgram.read("log.txt");
    EXPECT_EQ(test::occurrencesIn(log, callClock::endedMessage()), 1u) << log;
    EXPECT_EQ(test::occurrencesIn(log, kMemoryLine), 1u) << log;
    EXPECT_EQ(platform_test::assertionReports(log), "");
}

TEST_F(AFinaliserInTheProgramTest, ATerminationWhileItSpinsEndsTheProgramOnceItIsEnded) {
    double seconds = 0;
    ASSERT_TRUE(terminatedAfter(kFillBegins, &seconds));
    printf("ended %.2f s after the termination\n", seconds);
    const std::string log = mProgram.read("log.txt");
    EXPECT_LE(test::occurrencesIn(log, callClock::endedMessage()), 1u) << log;
    EXPECT_EQ(platform_test::assertionReports(log), "");
}

} // namespace
} // namespace script_turn_test
