// The sample game played round after round in this process, as `make run` plays it: the stand-in
// server program beside it, the program's own start with the sample's resources, and frames of the
// platform's message loop. Each round attacks, waits for the battle's result and goes home; the
// rounds come in cycles of three kinds: a plain one, one whose battle page fails as it closes (its
// scene still stands when its scripts' state goes) and one that first opens a popup whose script
// fails as it opens. What the rounds make goes with them: a cycle keeps nothing, so the heap does
// not rise cycle after cycle (a cache that fills steps once or twice, then stays), and nothing is
// left unreachable at the end.
#include "native/app/app.h"
#include "native/core/call_gate.h"
#include "native/core/event.h"
#include "native/core/object_handles.h"
#include "native/core/plist/element.h"
#include "native/core/vary.h"
#include "native/graphics/2d/sprite.h"
#include "native/lua/call_clock.h"
#include "native/lua/luakivprivate.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "platform/kiv_win32.h"
#include "platform/kiv_window.h"
#include "platform/window_messages.h"
#include "sources/gameplay/game_shell.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/root/program_settings.h"
#include "sources/root/root.h"
#include "tests/platform/child_environment.h"
#include "tests/program/program_driver.h"
#include "tests/program/standin_process.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unreachable_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KIV_SOAK_LEAK_CHECK 1
#endif

namespace sample_soak_test {
namespace {

using namespace program_driver;
using standin_process::buildDir;
using standin_process::Standin;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
// Each cycle plays each kind of round once.
enum RoundKind { rkPlain, rkFailingClose, rkFailingPopup, numRoundKinds };
constexpr int kCycles = 8;
constexpr int kWarmCycles = 2; // the heap's caches fill in these; the later cycles are judged
// What a cycle may add to the heap and still count as flat. The sanitizers count the bytes asked
// for: a cycle that keeps nothing reads within a few dozen bytes of the one before, and an object
// a round kept (a sprite, a path: a hundred bytes and more, three a cycle) passes it. glibc counts
// blocks, whose sizes follow how the free ones split: there a cycle wanders by some hundred bytes
// either way, and only a larger keep shows.
#ifdef KIV_SANITIZER_HEAP
constexpr long long kCycleRise = 64;
#else
constexpr long long kCycleRise = 1024;
#endif
constexpr int kSettleFrames = 30; // frames run on the own base before the heap is read

// The own base stands on the heads-up display's page, whose scripts ran the scene's build.
bool ownBaseStands() {
    return luaText("HUD ~= nil and Scene ~= nil and Scene.ready == true") == "true";
}

class SampleSoakTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mStandin.start(mDir, &mSettings)) << mDir.read("standin.txt");
        for (const auto& [name, value] : mSettings)
            setenv(name.c_str(), value.c_str(), 1);
        event::registerListener(game::EVENT_GAME_SCENE_READY, &mEvents);
        ASSERT_TRUE(startProgram(kWidth, kHeight, &mStarted));
        ASSERT_TRUE(runUntil([this] { return mEvents.scenes >= 1 && ownBaseStands(); }))
            << "the own base's scene was not built\n"
            << log();
    }
    void TearDown() override {
        if (!mStarted) return;
        program_driver::stopProgram(&mEvents);
        for (const auto& [name, value] : mSettings)
            unsetenv(name.c_str());
        unsetenv("ORLQ_SWAP_INTERVAL");
        mStandin.stop();
    }

    std::string log() const { return readAll(mDir.file("log.txt")); }

    // Frames until the battle page shows its result. Once the attack's units have landed (their map
    // objects, paths and sprites made), the battle ends at its next step as if the army were down:
    // the rounds' walks would take minutes and make nothing more.
    ::testing::AssertionResult attack() {
        const std::string error = runLua("assert(HUD.onButtonClicked('attack'), 'the attack did not start')");
        if (!error.empty()) return ::testing::AssertionFailure() << error;
        if (!runUntil([] {
                const std::string phase = luaText("Battle ~= nil and Battle.phase");
                return phase == "fighting" || phase == "over";
            }))
            return ::testing::AssertionFailure() << "no battle: it is " << luaText("Battle and Battle.phase");
        if (luaText("Battle.phase == 'fighting' and #Battle.units") == "0")
            return ::testing::AssertionFailure() << "no unit landed";
        const std::string shortened =
            runLua("local step = Battle.step function Battle.step() step() return 'all_units_dead' end");
        if (!shortened.empty()) return ::testing::AssertionFailure() << shortened;
        if (!runUntil([] { return luaText("Battle ~= nil and Battle.phase") == "over"; }))
            return ::testing::AssertionFailure()
                   << "no result: the battle is " << luaText("Battle and Battle.phase");
        return ::testing::AssertionSuccess();
    }

    // Home from the result, by the page's button or, failing as it closes, by a page switch of its
    // own that leaves the scene standing; then frames until the own base stands and has settled.
    ::testing::AssertionResult home(bool failingClose) {
        const int scenes = mEvents.scenes;
        const std::string error =
            failingClose
                ? runLua("function Battle.onDestroy() error('the battle page fails as it closes') end "
                         "gotoPageFromLUA('scripts/ui/HUD.lua', 10000)")
                : runLua("assert(Battle.onButtonClicked('result.home'), 'no way home')");
        if (!error.empty()) return ::testing::AssertionFailure() << error;
        if (!runUntil([&] { return mEvents.scenes > scenes && ownBaseStands(); }))
            return ::testing::AssertionFailure() << "the own base did not come back";
        int frames = 0;
        runUntil([&] { return ++frames > kSettleFrames; });
        return ::testing::AssertionSuccess();
    }

    // A popup of twenty-one elements whose script fails after it made them; closed again.
    ::testing::AssertionResult failingPopup() {
        const std::string error = runLua(R"(
            SoakPopup = {}
            function SoakPopup.onCreate()
                local root = UIElement_create('SoakPopupRoot', true)
                for i = 1, 20 do root:addChild(UIElement_create('item' .. i, true)) end
                error('the popup fails as it opens')
            end
            showPopupFromLUA('scripts/ui/SoakPopup.lua', 20000, false)
            closePopupFromLUA(true)
        )");
        if (!error.empty()) return ::testing::AssertionFailure() << error;
        int frames = 0;
        runUntil([&] { return ++frames > kSettleFrames; });
        return ::testing::AssertionSuccess();
    }

    test::TempDir mDir;
    test::ScopedChdir mInDir{mDir.path()};
    Standin mStandin;
    platform_test::Settings mSettings;
    SceneEvents mEvents;
    bool mStarted = false;
};

// The heap with the curl pool's free handles closed. The pool keeps every handle given back for the
// next transfer, and each keeps its connection to the server open (its TLS state, some kilobytes of
// the library's allocations) until the server closes it: the stand-in's server closes a connection
// after its fifth request or five idle seconds, and the handle lets it go at once or at its next
// transfer. Read as they stand, the rounds would catch none, one or two connections open, in a
// cycle of five rounds that a slow round shifts. With the free handles closed first every round
// reads alike (the next transfer makes a handle and connects again). A request still on its way,
// the game server's or another stream's, holds a lent handle and its connection: the reading
// waits until the game server's queues are empty and no handle is lent.
size_t settledHeap() {
    runUntil([] { return !GSProtocol::hasPendingRequests() && kiv_curl::lentHandles() == 0; });
    kiv_curl::shutdown();
    return test::heapInUse();
}

// A leak rises with every cycle; a cache steps now and then, a connection or a buffer held for a
// moment raises one reading, and the optimised build's heap wanders. A cycle reads as the lowest
// heap after its rounds, which a moment's hold does not raise and a leak does, and the check fails
// when most cycles after the warm ones each add more than kCycleRise to the one before.
TEST_F(SampleSoakTest, RoundsOfAttackResultAndHomeKeepNothing) {
    std::vector<long long> cycles; // the lowest heap after a round of each cycle
    std::string heaps;             // after each round, for the message
    callClock::takeDearestTurnNanoseconds();
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        long long lowest = LLONG_MAX;
        for (int kind = 0; kind < numRoundKinds; ++kind) {
            SCOPED_TRACE("cycle " + std::to_string(cycle) + ", round kind " + std::to_string(kind));
            if (kind == rkFailingPopup) {
                ASSERT_TRUE(failingPopup());
            }
            ASSERT_TRUE(attack()) << log();
            ASSERT_TRUE(home(kind == rkFailingClose)) << log();
            const long long heap = (long long)settledHeap();
            lowest = std::min(lowest, heap);
            heaps += " " + std::to_string(heap);
        }
        cycles.push_back(lowest);
        heaps += " |";
    }
    // The sample's battles hold to their records: none of its rows is refused or held.
    const std::string text = log();
    for (const char* line :
         {"is refused during a battle", "does nothing before the battle starts",
          "is refused: the battle's scene has no", "is refused: the attacker used no technology"})
        EXPECT_EQ(text.find(line), std::string::npos) << line;
    int rising = 0;
    std::string rises; // each judged cycle's rise, for the message
    for (int cycle = kWarmCycles; cycle < kCycles; ++cycle) {
        const long long rise = cycles[size_t(cycle)] - cycles[size_t(cycle) - 1];
        rising += rise > kCycleRise ? 1 : 0;
        rises += " " + std::to_string(rise);
    }
    constexpr int kJudged = kCycles - kWarmCycles;
    std::printf("the cycles' rises, from the third:%s; the heap after each round:%s\n", rises.c_str(),
                heaps.c_str());
    // The sample's dearest turn, its script time summed as the turn's bound counts it, leaves the
    // bound its room.
    const int64_t dearest = callClock::takeDearestTurnNanoseconds();
    std::printf("the dearest turn's script time: %.2f ms\n", double(dearest) / 1e6);
    EXPECT_LT(dearest, callClock::kTurnBoundNanoseconds / 4);
    EXPECT_LE(rising, kJudged / 2) << rising << " of the last " << kJudged << " cycles each kept more than "
                                   << kCycleRise << " bytes; their rises:" << rises
                                   << "; the heap after each round:" << heaps;
}

} // namespace
} // namespace sample_soak_test

#ifdef KIV_SOAK_LEAK_CHECK
// After the rounds and the program's stop nothing the rounds made is unreachable. The handle
// table, the documents' slot table and the sprite list would reach every object, document and
// sprite left alive: their addresses are hidden while LeakSanitizer reads.
class SoakLeakCheck : public ::testing::Environment {
public:
    void TearDown() override {
        const test::UnreachableHeap left = test::unreachableHeap(
            {&luaKiv::runWithObjectsHidden, &plist::Element::runWithRefsHidden, &Sprite::runWithListHidden});
        ASSERT_TRUE(left.read) << "LeakSanitizer's reading failed";
        EXPECT_EQ(left.bytes, 0) << "LeakSanitizer found what the rounds left:\n"
                                 << left.report.substr(0, 6000);
    }
};
const auto* const gSoakLeakCheck = ::testing::AddGlobalTestEnvironment(new SoakLeakCheck);
#endif
