// A page script's Lua heap held to its share of the memory ledger, in the program started in this
// process against the sample's stand-in: strings kept frame after frame are refused at the share
// and the page's frames go on; the host's entries at a spent share and a binding's long results
// refused at their push leave the program running and its memory where it was.
#include "native/app/app.h"
#include "native/core/call_gate.h"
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
#include "sources/root/program_settings.h"
#include "sources/root/root.h"
#include "tests/program/program_driver.h"
#include "tests/program/sample_run.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/standin/sample_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace script_heap_test {
namespace {

using namespace program_driver;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr uint64_t kMiB = ledger::kMiB;
constexpr uint64_t kBlock = 32 * kMiB;
#ifdef KIV_SANITIZER_HEAP
constexpr uint64_t kQuarantine = 256 * kMiB; // freed blocks the sanitizer holds back
#else
constexpr uint64_t kQuarantine = 0;
#endif

uint64_t heapCharged() {
    return ledger::charged(ledger::Kept::luaHeap);
}
uint64_t heapShare() {
    return ledger::shareOf(ledger::Kept::luaHeap);
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class ScriptHeapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sRun = std::make_unique<SampleRun>();
        ASSERT_EQ(sRun->start(kWidth, kHeight), "");
    }
    static void TearDownTestSuite() {
        if (!sRun) return;
        ledger::_setShare(ledger::Kept::luaHeap, 0);
        sRun->stop();
        sRun.reset();
    }
    void SetUp() override {
        if (!sRun || !gameAPI::profile::getStarBase()) GTEST_SKIP() << "the program did not start";
    }
    void TearDown() override { ledger::_setShare(ledger::Kept::luaHeap, 0); }

    // Frames until the page's onUpdate has run `frames` more times; whether it did.
    static bool pageFrames(int frames) {
        if (runLua("PageFrames = 0\n"
                   "local update = HUD.onUpdate\n"
                   "function HUD.onUpdate(dt) PageFrames = PageFrames + 1 update(dt) end") != "")
            return false;
        const std::string done = "PageFrames >= " + std::to_string(frames);
        const bool ran = runUntil([&done] { return luaText(done) == "true"; });
        runLua("PageFrames = nil");
        return ran;
    }

    static inline std::unique_ptr<SampleRun> sRun;
};

// A page script keeps a new 32 MiB string each frame: Lua's count never passes the share, the
// first refusal comes when one more block would pass it, the script's pcall sees Lua's memory
// error, one line a second at most says it, and the page's frames go on.
TEST_F(ScriptHeapTest, StringsKeptFrameAfterFrameStopAtTheShareAndThePageGoesOn) {
    test::LogCapture lines;
    const uint64_t residentBefore = test::residentBytes();
    const uint64_t refusals = luaKiv::heap::getRefusals();
    ASSERT_EQ(
        runLua("Heap = {kept = {}, most = 0, frames = 0}\n"
               "local update = HUD.onUpdate\n"
               "function HUD.onUpdate(dt)\n"
               "    Heap.frames = Heap.frames + 1\n"
               "    if not Heap.refused then\n"
               "        local before = collectgarbage('count')\n"
               "        local ok, err = pcall(function()\n"
               "            Heap.kept[#Heap.kept + 1] = string.rep('x', " +
               std::to_string(kBlock) +
               " - #Heap.kept)\n"
               "        end)\n"
               "        if not ok then\n"
               "            Heap.refused = {before = before, after = collectgarbage('count'), err = err,\n"
               "                            kept = #Heap.kept}\n"
               "        end\n"
               "    end\n"
               "    Heap.most = math.max(Heap.most, collectgarbage('count'))\n"
               "    update(dt)\n"
               "end"),
        "");
    uint64_t mostCharged = 0;
    ASSERT_TRUE(runUntil([&mostCharged] {
        mostCharged = std::max(mostCharged, heapCharged());
        return luaText("Heap.refused ~= nil") == "true" || luaText("Heap.frames > 40") == "true";
    }));
    ASSERT_EQ(luaText("Heap.refused ~= nil"), "true") << "no refusal in 40 frames";
    EXPECT_GT(luaKiv::heap::getRefusals(), refusals);
    EXPECT_EQ(luaText("Heap.refused.err"), "not enough memory");
    const uint64_t share = heapShare();
    EXPECT_LE(mostCharged, share);
    EXPECT_LE(std::stoull(luaText("math.floor(Heap.most * 1024)")), share);
    // Refused within one block of the share: Lua's count at the refusal (the attempt's garbage not
    // collected yet) and one block more pass it. What the script kept was the share less the
    // attempt's own (string.rep's pieces and its concatenation, two blocks) and the page's.
    const uint64_t after = std::stoull(luaText("math.floor(Heap.refused.after * 1024)"));
    EXPECT_GT(after + kBlock, share) << after;
    const int kept = std::stoi(luaText("Heap.refused.kept"));
    EXPECT_GE(uint64_t(kept + 3) * kBlock, share) << kept;
    // The resident memory held to the share and what the program held before, not gigabytes.
    EXPECT_LT(test::residentBytes(), residentBefore + share + 64 * kMiB + kQuarantine);
    // The page's frames go on, its own update among them; a second of refusals says one line.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runLua("Heap.refused = nil"), ""); // refused again each frame
    ASSERT_TRUE(pageFrames(10));
    ASSERT_EQ(runLua("Heap.refused = true"), "");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    const size_t said = countOf(lines.text(), "memory: the Lua heap's share is spent");
    EXPECT_GE(said, 1u);
    EXPECT_LE(said, size_t(seconds.count()) + 2);
    // Let go, the heap comes back.
    ASSERT_EQ(runLua("Heap.kept = nil collectgarbage() collectgarbage()"), "");
    EXPECT_LT(heapCharged(), 2 * kBlock);
    ASSERT_TRUE(pageFrames(3));
}

// At a spent share the host's entries outside a call (a call by name, isFunctionExists, a kept
// reference) take what they need and the program goes on; the calls themselves fail.
TEST_F(ScriptHeapTest, TheHostsEntriesAtASpentShareLeaveTheProgramRunning) {
    ASSERT_EQ(runLua("function HeapGrows() Grown = string.rep('g', 2^20) .. 'x' end"), "");
    ledger::_setShare(ledger::Kept::luaHeap, heapCharged());
    lua_State* L = luaKiv::getLuaState();
    for (int i = 0; i < 20; ++i) {
        luaKiv::callLuaProc(nullptr, "HeapGrows");
        EXPECT_TRUE(luaKiv::isFunctionExists("HUD", "onUpdate"));
        const std::string missing = "NoSuchTable" + std::to_string(i); // a new string each time
        EXPECT_FALSE(luaKiv::isFunctionExists(missing.c_str(), "onUpdate"));
        lua_pushstring(L, ("a kept reference " + std::to_string(i)).c_str());
        luaKiv::LuaRef ref = luaKiv::fromLua<luaKiv::LuaRef>(L, -1);
        lua_pop(L, 1);
        EXPECT_TRUE(ref.isValid());
        luaKiv::unref(ref);
    }
    EXPECT_EQ(luaText("Grown"), "nil");
    ledger::_setShare(ledger::Kept::luaHeap, 0);
    ASSERT_TRUE(pageFrames(3));
    luaKiv::callLuaProc(nullptr, "HeapGrows");
    EXPECT_EQ(luaText("#Grown"), std::to_string((1 << 20) + 1));
    ASSERT_EQ(runLua("Grown = nil HeapGrows = nil"), "");
}

// A page switch at a spent share: the new page's state is made (its libraries and bindings stand,
// what its scripts would load is refused), its frames fail and the program goes on; with the share
// back, the next switch plays the page up to the own base's scene.
TEST_F(ScriptHeapTest, APageSwitchAtASpentShareLeavesTheProgramRunning) {
    test::LogCapture lines;
    const uint32_t generation = luaKiv::getStateGeneration();
    ASSERT_EQ(runLua("gameShutdown() gotoPageFromLUA('scripts/ui/HUD.lua', 10000)"), "");
    ledger::_setShare(ledger::Kept::luaHeap, 1); // every block past it
    const uint64_t refusals = luaKiv::heap::getRefusals();
    ASSERT_TRUE(runUntil([generation] { return luaKiv::getStateGeneration() != generation; }));
    int frames = 0;
    ASSERT_TRUE(runUntil([&frames] { return ++frames > 10; }));
    EXPECT_GT(luaKiv::heap::getRefusals(), refusals);
    ASSERT_NE(luaKiv::getLuaState(), nullptr);
    // The state stands whole: its layout probes were not refused, so its fast calls and its bound
    // of a finaliser hold.
    EXPECT_FALSE(lines.contains("do not read as Lua 5.1.5 lays them out")) << lines.text();
    EXPECT_TRUE(lines.contains("Lua script 'scripts/ui/HUD.lua' was failed")) << lines.text();
    ledger::_setShare(ledger::Kept::luaHeap, 0);
    const int scenes = sRun->events.scenes;
    ASSERT_EQ(runLua("if gameShutdown then gameShutdown() end gotoPageFromLUA('scripts/ui/HUD.lua', 10000)"),
              "");
    ASSERT_TRUE(runUntil([scenes] {
        return sRun->events.scenes > scenes && gameAPI::profile::getStarBase();
    })) << "no own base again";
    ASSERT_TRUE(pageFrames(3));
}

// 100,000 pcalls of a binding whose long result is refused at its push leave the process's memory
// where it was: no result is left behind by the raise.
TEST_F(ScriptHeapTest, RefusedLongResultsLeaveTheResidentMemoryFlat) {
    ASSERT_EQ(runLua("LongRoot = plist_createNewDict()\n"
                     "Long = LongRoot:addString('text', string.rep('z', 16384))\n"
                     "assert(#plist_elemToString(Long) == 16384) collectgarbage() collectgarbage()"),
              "");
    constexpr int kCalls = 100000;
    // Room for the loop's own blocks, not for a result.
    ledger::_setShare(ledger::Kept::luaHeap, heapCharged() + 8192);
    const uint64_t resident = test::residentBytes();
    const size_t heap = test::heapInUse();
    const std::string result =
        runLua("local refused = 0\n"
               "for i = 1, " +
               std::to_string(kCalls) +
               " do\n"
               "    local ok, err = pcall(plist_elemToString, Long)\n"
               "    if not ok and err == 'not enough memory' then refused = refused + 1 end\n"
               "end\n"
               "Refused = refused");
    ledger::_setShare(ledger::Kept::luaHeap, 0);
    ASSERT_EQ(result, "");
    EXPECT_EQ(luaText("Refused"), std::to_string(kCalls));
    // A lost result each call would hold 1.6 GB.
    EXPECT_LT(test::heapInUse(), heap + 16 * kMiB);
    EXPECT_LT(test::residentBytes(), resident + 32 * kMiB + kQuarantine);
    ASSERT_EQ(runLua("Long = nil LongRoot = nil Refused = nil"), "");
    ASSERT_TRUE(pageFrames(3));
}

// A frame call fills the heap until the share refuses it, a proxy with a finaliser kept in the
// fill and dropped with it: the collection after the refusal is the call's own. A finaliser that spins is
// ended at the call's bound with one line; one keeping 24 strings of 64 MiB is refused at the share, the
// process's resident memory held to what it was at rest, the share and a block more. The page's
// later frames run.
TEST_F(ScriptHeapTest, AFinaliserDroppedAfterAFillIsHeldToTheCallsBoundAndTheShare) {
    ASSERT_EQ(runLua("Fill = {frames = 0, update = HUD.onUpdate}\n"
                     "function HUD.onUpdate(dt)\n"
                     "    Fill.frames = Fill.frames + 1\n"
                     "    local gc = Fill.gc\n"
                     "    Fill.gc = nil\n"
                     "    if gc then\n"
                     "        Fill.at = Fill.frames\n"
                     "        local kept = {newproxy(true)}\n"
                     "        getmetatable(kept[1]).__gc = gc\n"
                     "        local block = string.rep('f', 2^24)\n"
                     "        for i = 2, 1e6 do kept[i] = block .. i end\n"
                     "    end\n"
                     "    Fill.update(dt)\n"
                     "end\n"),
              "");
    const struct {
        const char* what;
        const char* gc;
        bool ended; // by the call's bound
    } cases[] = {
        {"a finaliser that spins", "function() while true do end end", true},
        {"a finaliser keeping 24 strings of 64 MiB",
         "function() Fill.kept = {} for i = 1, 24 do Fill.kept[i] = string.rep('k', 2^26) .. i end end",
         false},
    };
    const uint64_t share = heapShare();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Collected in the page's frames: the test's own chunks have no bound.
        ASSERT_EQ(runLua("Fill.kept = nil"), "");
        const std::string frames = luaText("Fill.frames");
        ASSERT_TRUE(runUntil([&frames] { return luaText("Fill.frames >= " + frames + " + 2") == "true"; }));
        const uint64_t atRest = test::residentBytes();
        test::LogCapture lines;
        const uint64_t ended = callClock::getEndedCalls();
        const uint64_t refusals = luaKiv::heap::getRefusals();
        ASSERT_EQ(runLua(std::string("Fill.at = nil Fill.gc = ") + c.gc), "");
        ASSERT_TRUE(runUntil([] {
            return luaText("Fill.at ~= nil and Fill.frames >= Fill.at + 3") == "true";
        })) << luaText("Fill.frames");
        EXPECT_GT(luaKiv::heap::getRefusals(), refusals);
        EXPECT_LE(heapCharged(), share);
        EXPECT_LT(test::residentBytes(), atRest + share + 64 * kMiB + kQuarantine) << atRest;
        printf("%s: resident %.1f MiB at rest, %.1f MiB after\n", c.what, double(atRest) / double(kMiB),
               double(test::residentBytes()) / double(kMiB));
        EXPECT_EQ(callClock::getEndedCalls(), ended + (c.ended ? 1 : 0));
        EXPECT_EQ(lines.countOf(callClock::endedMessage()), c.ended ? 1u : 0u) << lines.text();
        if (!c.ended) EXPECT_NE(luaText("Fill.kept and #Fill.kept"), "24");
    }
    ASSERT_EQ(runLua("HUD.onUpdate = Fill.update Fill = nil"), "");
    ASSERT_TRUE(pageFrames(3));
}

} // namespace
} // namespace script_heap_test
