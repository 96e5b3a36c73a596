// Each log site writes at most its rate of lines a second; the rest are counted and the count is
// written once.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/script_call_probe.h"
#include "native/core/traceback_provider.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_clock.h"
#include "tests/support/peak_heap.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace log_rate_test {

namespace {

using test::drivenLogClock;
using test::gLogNow;
using test::kLogSecond;

// The log lock stands (lines are held only then) and the clock is the test's.
class LogRate : public ::testing::Test {
protected:
    void SetUp() override {
        kiv_log_reset();
        gLogNow = kLogSecond;
        kiv_log_setClock(&drivenLogClock);
        prerequisites::init();
    }
    void TearDown() override {
        prerequisites::shutdown();
        kiv_log_setClock(nullptr);
        kiv_log_reset();
    }

    test::TempDir mDir;
    test::ScopedChdir mInDir{mDir.path()};
};

using test::occurrencesIn;

// One site logging a million lines over ten seconds of its clock writes its rate each second and
// one count a second; the counts add up to every line.
TEST_F(LogRate, OneSiteWritesItsRateAndOneCountASecond) {
    constexpr int kLines = 1000000, kSeconds = 10, kPerSecond = kLines / kSeconds;
    test::LogCapture log;
    for (int i = 0; i < kLines; ++i) {
        gLogNow = kLogSecond + int64_t(i) * (kLogSecond / kPerSecond);
        kiv_log(elError, "loop.cpp", "f", 7, "line %d\n", i);
    }
    const std::string text = log.text(); // the last second's count is written here
    int written[kSeconds] = {};
    int counts = 0, lastSecond = -1;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        int i = -1;
        unsigned held = 0;
        if (sscanf(line.c_str(), "## loop.cpp > f() [7]:  line %d", &i) == 1) {
            ASSERT_TRUE(i >= 0 && i < kLines) << line;
            const int second = i / kPerSecond;
            EXPECT_GE(second, lastSecond) << line;
            lastSecond = second;
            ++written[second];
            EXPECT_EQ(i % kPerSecond, written[second] - 1) << "the first lines of each second: " << line;
        } else {
            ASSERT_EQ(sscanf(line.c_str(), "(%u more like this from loop.cpp:7)", &held), 1) << line;
            EXPECT_EQ(held, unsigned(kPerSecond - kLogSiteLinesPerSecond)) << line;
            ++counts;
        }
    }
    for (int second = 0; second < kSeconds; ++second)
        EXPECT_EQ(written[second], kLogSiteLinesPerSecond) << "second " << second;
    EXPECT_EQ(counts, kSeconds);
    EXPECT_EQ(log.countOf("line "), size_t(kLines)) << "the held lines count through the counts";
    EXPECT_EQ(mDir.read("log.txt"), text) << "log.txt gets what the debugger output gets";
}

// Sites are the calling file and line, a script position compared as text.
TEST_F(LogRate, ASiteIsItsFileAndLineOrItsScriptPosition) {
    struct Case {
        const char* name;
        int level;
        const char* first; // the file argument of the first kLogSiteLinesPerSecond lines
        int firstLine;
        const char* second; // of the next as many
        int secondLine;
        int written;
    };
    const Case cases[] = {
        {"one file text at two addresses", elWarning, "a/b.cpp", 3, "a/b.cpp", 3, kLogSiteLinesPerSecond},
        {"another line", elWarning, "a/b.cpp", 3, "a/b.cpp", 4, 2 * kLogSiteLinesPerSecond},
        {"another file", elWarning, "a/b.cpp", 3, "a/c.cpp", 3, 2 * kLogSiteLinesPerSecond},
        {"one script position", elPrint, "ui.lua > show() [12]", 0, "ui.lua > show() [12]", 0,
         kLogSiteLinesPerSecond},
        {"another script line", elPrint, "ui.lua > show() [12]", 0, "ui.lua > show() [13]", 0,
         2 * kLogSiteLinesPerSecond},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        char first[64], second[64]; // copies: the site is the text, not its address
        snprintf(first, sizeof(first), "%s", c.first);
        snprintf(second, sizeof(second), "%s", c.second);
        for (int i = 0; i < kLogSiteLinesPerSecond; ++i)
            kiv_log(c.level, first, "f", c.firstLine, "text\n");
        for (int i = 0; i < kLogSiteLinesPerSecond; ++i)
            kiv_log(c.level, second, "f", c.secondLine, "text\n");
        EXPECT_EQ(occurrencesIn(log.text(), "text\n"), size_t(c.written)) << c.name;
        EXPECT_EQ(log.heldLines(), size_t(2 * kLogSiteLinesPerSecond - c.written)) << c.name;
    }
}

// A print is one line, held whole by its position.
TEST_F(LogRate, APrintIsOneLineHeldWholeByItsPosition) {
    test::LogCapture log;
    for (int i = 0; i < 3 * kLogSiteLinesPerSecond; ++i)
        kiv_log_print("s.lua > [3]", "a b", 3);
    kiv_log(elInfo, "other.cpp", "g", 1, "after\n");
    std::string expected;
    for (int i = 0; i < kLogSiteLinesPerSecond; ++i)
        expected += " > s.lua > [3]:  a b\n";
    expected += " * other.cpp > g() [1]:  after\n";
    expected += "(" + std::to_string(2 * kLogSiteLinesPerSecond) + " more like this from s.lua > [3])\n";
    EXPECT_EQ(log.text(), expected);
    EXPECT_EQ(log.countOf("a b"), size_t(3 * kLogSiteLinesPerSecond));
}

// A position's line feeds begin no line: not in the print's prefix, nor in its held count.
TEST_F(LogRate, APositionOfSeveralLinesIsOneLineInItsCount) {
    test::LogCapture log;
    for (int i = 0; i < kLogSiteLinesPerSecond + 5; ++i)
        kiv_log_print("s\n(1 more like this from a.lua)\r\n## b.lua > [2]", "t", 1);
    const std::string text = log.text();
    EXPECT_EQ(occurrencesIn(text, " > s (1 more like this from a.lua)  ## b.lua > [2]:  t\n"),
              size_t(kLogSiteLinesPerSecond));
    EXPECT_EQ(
        occurrencesIn(text, "\n(5 more like this from s (1 more like this from a.lua)  ## b.lua > [2])\n"),
        1u)
        << text.substr(text.size() - 200);
    EXPECT_EQ(occurrencesIn(text, "\n"), size_t(kLogSiteLinesPerSecond + 1));
}

// What the debugger output received, call by call.
std::vector<std::string> gCalls;
void intoCalls(const char* text) {
    gCalls.emplace_back(text);
}

// The debugger output gets a print's line in one call: nothing can come between its parts.
TEST_F(LogRate, APrintReachesTheDebuggerOutputInOneCall) {
    struct Case {
        const char* name;
        const char* text;
        size_t length;
        const char* expected;
    };
    const Case cases[] = {
        {"values", "a b 5", 5, " > s.lua > [1]:  a b 5\n"},
        {"no value", "", 0, " > s.lua > [1]:  \n"},
        {"a length short of the text", "abcdef", 3, " > s.lua > [1]:  abc\n"},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        kiv_log_setDebugOutput(&intoCalls);
        kiv_log_print("s.lua > [1]", c.text, c.length);
        kiv_log_setDebugOutput(nullptr);
        ASSERT_EQ(gCalls.size(), 1u) << c.name;
        EXPECT_EQ(gCalls[0], c.expected) << c.name;
        kiv_log_restartSites();
    }
}

// A message held behind a flood of its own site counts as itself, not as the flood's last line.
TEST_F(LogRate, AHeldLineCountsAsItsOwnMessage) {
    test::LogCapture log;
    for (int i = 0; i < 100; ++i)
        kiv_log(elWarning, "one.cpp", "f", 5, "flood %d\n", i);
    kiv_log(elWarning, "one.cpp", "f", 5, "the other message\n");
    EXPECT_EQ(log.countOf("flood"), 100u);
    EXPECT_EQ(log.countOf("the other message"), 1u);
    EXPECT_EQ(log.heldLines(), size_t(101 - kLogSiteLinesPerSecond));
}

// A held line counts by its text, whatever gave it: a format's arguments, a script error's text, a
// print's text, or a line of the scripts' share held past its bytes.
TEST_F(LogRate, AHeldLineCountsByItsText) {
    const struct {
        const char* name;
        void (*log)(const char* text, int i);
    } rows[] = {
        {"an argument",
         [](const char* text, int) { kiv_log(elError, "one.cpp", "f", 5, "Lua error: %s\n", text); }},
        {"a script error's text",
         [](const char* text, int) {
             kiv_logScriptError(elError, "luakiv.cpp", "f", 9, text, "Lua error: ");
         }},
        {"a print", [](const char* text, int) { kiv_log_print("s.lua > [3]", text, strlen(text)); }},
        {"a print past the share's bytes",
         [](const char* text, int i) {
             char position[32];
             snprintf(position, sizeof(position), "s.lua > [%d]", i); // each below its rate
             const std::string line = std::string(16000, 'b') + text;
             kiv_log_print(position, line.data(), line.size());
         }},
    };
    for (const auto& row : rows) {
        test::LogCapture log;
        for (int i = 0; i < 100; ++i)
            row.log("flood", i);
        row.log("the other", 100);
        EXPECT_EQ(log.countOf("flood"), 100u) << row.name;
        EXPECT_EQ(log.countOf("the other"), 1u) << row.name;
        EXPECT_GT(log.heldLines(), 0u) << row.name;
    }
}

// The lines of the scripts' share write at most their bytes a second, counted whole before they
// are written; past them a line is held, told to the tests' sink and counted in one line a second,
// written at the frame's flush once the second is over; a restart of the sites starts the share's
// second again. The program's own lines keep their room. Four positions (a bucket's share of its
// ways, so none finds the table full whatever their hashes) log a line each, sixty frames a second
// for three seconds, beside a native line each frame.
TEST_F(LogRate, TheScriptsShareWritesAtMostItsBytesASecond) {
    constexpr int kPositions = 4, kFrames = 180, kSeconds = kFrames / 60;
    enum Kind { kPrint, kPrintOfLines, kError };
    const struct {
        const char* name;
        Kind kind;
        const char* linePrefix; // what each line of the share begins with in the file
    } rows[] = {
        {"16 KB prints", kPrint, " > flood.lua > ["},
        {"prints of many lines", kPrintOfLines, " > flood.lua > ["},
        {"16 KB script errors", kError, "## luakiv.cpp > f() [9]:  Lua error: flood.lua:"},
    };
    std::string lines = "FLOOD"; // once in each line of the share, written or held
    for (int i = 0; i < 300; ++i)
        lines += "\nline";
    const std::string big = "FLOOD" + std::string(16000, 's');
    const std::string count = " more script lines past the scripts' " +
                              std::to_string(kLogScriptBytesPerSecond) + " bytes a second)";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::LogCapture log;
        char position[64];
        for (int frame = 0; frame < kFrames; ++frame) {
            gLogNow = kLogSecond + int64_t(frame) * kLogSecond / 60;
            kiv_log(elInfo, "frame.cpp", "f", 1, "frame %d\n", frame);
            for (int i = 0; i < kPositions; ++i) {
                if (row.kind == kError) {
                    snprintf(position, sizeof(position), "flood.lua:%d: ", i + 1);
                    kiv_logScriptError(elError, "luakiv.cpp", "f", 9, (position + big).c_str(),
                                       "Lua error: ");
                } else {
                    snprintf(position, sizeof(position), "flood.lua > [%d]", i + 1);
                    const std::string& text = row.kind == kPrint ? big : lines;
                    kiv_log_print(position, text.data(), text.size());
                }
            }
            kiv_log_flushHeld();
        }
        gLogNow += kLogSecond;
        kiv_log_flushHeld();
        kiv_log(elInfo, "frame.cpp", "f", 2, "after the last flush\n");
        const std::string text = log.text();
        int64_t bytes[kSeconds] = {};
        int second = -1, frames = 0, counts = 0;
        size_t held = 0;
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            const std::string line = text.substr(at, end - at);
            int frame = -1;
            unsigned n = 0;
            if (sscanf(line.c_str(), " * frame.cpp > f() [1]:  frame %d", &frame) == 1) {
                EXPECT_EQ(frame, frames++) << "every native line is written";
                second = frame / 60;
            } else if (line.rfind(row.linePrefix, 0) == 0) {
                ASSERT_GE(second, 0);
                bytes[second] += int64_t(line.size() + 1);
            } else if (sscanf(line.c_str(), "(%u more ", &n) == 1 && line.find(count) != std::string::npos) {
                EXPECT_EQ(line, "(" + std::to_string(n) + count);
                held += n;
                ++counts;
            } else {
                EXPECT_EQ(line, " * frame.cpp > f() [2]:  after the last flush");
                EXPECT_EQ(counts, kSeconds) << "one count a second, the last at the flush";
            }
        }
        EXPECT_EQ(frames, kFrames);
        EXPECT_EQ(counts, kSeconds);
        for (int s = 0; s < kSeconds; ++s) {
            EXPECT_LE(bytes[s], kLogScriptBytesPerSecond) << "second " << s;
            EXPECT_GE(bytes[s], kLogScriptBytesPerSecond - 2 * kLogBufferSize) << "second " << s;
        }
        const size_t written = occurrencesIn(text, "FLOOD");
        EXPECT_GT(held, 0u);
        EXPECT_EQ(written + held, size_t(kFrames * kPositions)) << "each line written or counted";
        EXPECT_EQ(log.countOf("FLOOD"), size_t(kFrames * kPositions)) << "the sink is told of every line";
        kiv_log_restartSites();
    }
    // A restart of the sites gives the share its bytes again at once.
    test::LogCapture log;
    for (int i = 0; i < 20; ++i)
        kiv_log_print("restart.lua > [1]", big.data(), big.size());
    const size_t before = occurrencesIn(log.text(), "FLOOD"); // the text restarts the sites
    kiv_log_print("restart.lua > [1]", big.data(), big.size());
    EXPECT_EQ(occurrencesIn(log.text(), "FLOOD"), before + 1);
    EXPECT_LT(before, 20u);
    // A print of line feeds counts its further lines' prefixes no further than the file holds them:
    // a fresh second writes it.
    const std::string feeds = "FEEDS" + std::string(16000, '\n');
    kiv_log_print("feeds.lua > [1]", feeds.data(), feeds.size());
    EXPECT_EQ(occurrencesIn(log.text(), "FEEDS"), 1u);
}

// The count is written when the site next writes, by the frame's flush once the site's second is
// over (not before), and when the log lock goes.
TEST_F(LogRate, TheCountIsWrittenOnceTheSecondIsOver) {
    const auto logTen = [] {
        for (int i = 0; i < 2 * kLogSiteLinesPerSecond; ++i)
            kiv_log(elWarning, "w.cpp", "f", 9, "again\n");
    };
    const std::string kCount =
        "(" + std::to_string(kLogSiteLinesPerSecond) + " more like this from w.cpp:9)\n";
    {
        testing::internal::CaptureStdout();
        logTen();
        gLogNow += kLogSecond - 1;
        kiv_log_flushHeld();
        const std::string seen = testing::internal::GetCapturedStdout();
        EXPECT_EQ(seen.find(kCount), std::string::npos) << "still in its second: " << seen;
        kiv_log_restartSites();
    }
    struct Case {
        const char* name;
        void (*tell)();
    };
    const Case cases[] = {
        {"the site's next line", [] { kiv_log(elWarning, "w.cpp", "f", 9, "again\n"); }},
        {"the frame's flush", [] { kiv_log_flushHeld(); }},
        {"the lock's end",
         [] {
             prerequisites::shutdown();
             prerequisites::init();
         }},
    };
    for (const Case& c : cases) {
        std::string seen;
        testing::internal::CaptureStdout();
        {
            test::LogCapture log;
            logTen();
            gLogNow += kLogSecond;
            c.tell();
            seen = testing::internal::GetCapturedStdout();
        }
        EXPECT_EQ(occurrencesIn(seen, kCount), 1u) << c.name << ": " << seen;
        const size_t countAt = seen.find(kCount);
        EXPECT_EQ(occurrencesIn(seen.substr(0, countAt), "again\n"), size_t(kLogSiteLinesPerSecond))
            << c.name;
    }
}

// Lines before the log lock exists are all written.
TEST_F(LogRate, LinesBeforeTheLockAreNeverHeld) {
    prerequisites::shutdown();
    {
        test::LogCapture log;
        for (int i = 0; i < 100; ++i)
            kiv_log(elWarning, "early.cpp", "f", 1, "early\n");
        EXPECT_EQ(occurrencesIn(log.text(), "early\n"), 100u);
        EXPECT_EQ(log.heldLines(), 0u);
    }
    prerequisites::init();
}

// Sites past the table's room share one count; once their seconds are over, their ways are taken
// by new sites.
TEST_F(LogRate, SitesPastTheTableShareOneCount) {
    constexpr int kSites = 4 * kLogSites;
    test::LogCapture log;
    for (int line = 1; line <= kSites; ++line)
        kiv_log(elWarning, "many.cpp", "f", line, "site\n");
    const size_t written = occurrencesIn(log.text(), "site\n");
    EXPECT_EQ(written, size_t(kLogSites + kLogSiteLinesPerSecond))
        << "every slot, then the shared count's rate";
    EXPECT_EQ(written + log.heldLines(), size_t(kSites));
    EXPECT_TRUE(log.contains(" more like this from other sites)\n")) << log.text();

    log.clear();
    gLogNow += kLogSecond;
    for (int line = 1; line <= kLogSites / 2; ++line)
        kiv_log(elWarning, "later.cpp", "f", line, "later\n");
    EXPECT_GT(occurrencesIn(log.text(), "later\n"), size_t(kLogSiteLinesPerSecond))
        << "the old sites' ways are free";
}

// Sites of one file spread over the table: twenty below the rate write every line.
TEST_F(LogRate, SitesOfOneFileBelowTheRateWriteEveryLine) {
    test::LogCapture log;
    for (int i = 0; i < 10; ++i)
        for (int line = 20; line < 40; ++line)
            kiv_log(elWarning, "native/core/zip_archive.cpp", "f", line, "entry\n");
    EXPECT_EQ(log.countOf("entry\n"), 200u);
    EXPECT_EQ(occurrencesIn(log.text(), "entry\n"), 200u);
    EXPECT_EQ(log.heldLines(), 0u);
}

// What the debugger output received of the program's own new sites.
std::atomic<int> gNativeLines{0}, gNativeReports{0};
void countNative(const char* text) {
    if (strstr(text, "native line from a new site")) ++gNativeLines;
    if (strstr(text, "assertion fault in file fresh/")) ++gNativeReports;
}

// Script positions, however many, take only their share of the table: a line and a report of the
// program's own from a new site are written in every frame. Ten thousand print positions and a
// thousand script error positions log once a frame, sixty frames a second.
TEST_F(LogRate, ScriptPositionsLeaveTheProgramsSitesTheirRoom) {
    constexpr int kPrints = 10000, kErrors = 1000, kFrames = 120, kFromFrame = 60;
    kiv_setAssertObserver([](const char*, int, const char*, bool) {});
    kiv_log_setDebugOutput(&countNative);
    gNativeLines = gNativeReports = 0;
    char position[64], error[64];
    for (int frame = 0; frame < kFrames; ++frame) {
        gLogNow = kLogSecond + int64_t(frame) * kLogSecond / 60;
        for (int i = 0; i < kPrints; ++i) {
            snprintf(position, sizeof(position), "scripts/flood.lua > [%d]", i + 1);
            kiv_log_print(position, "p", 1);
        }
        for (int i = 0; i < kErrors; ++i) {
            snprintf(error, sizeof(error), "scripts/fail.lua:%d: attempt to call a nil value", i + 1);
            kiv_logScriptError(elError, "luakiv.cpp", "luaKiv::f", 9, error, "%s", "Lua error: ");
        }
        if (frame < kFromFrame) continue;
        char file[64];
        snprintf(file, sizeof(file), "fresh/site%d.cpp", frame);
        kiv_log(elError, file, "f", 10 + frame, "native line from a new site\n");
        __kiv_assert(file, 20 + frame, "a report from a new site", false);
        kiv_log_flushHeld();
    }
    kiv_log_setDebugOutput(nullptr);
    test::installUncapturedAssertGuard();
    EXPECT_EQ(gNativeLines.load(), kFrames - kFromFrame);
    EXPECT_EQ(gNativeReports.load(), kFrames - kFromFrame);
}

// The script host's probe, as a test drives it: whether a call into the scripts' state runs.
bool gUnderCall = false;
bool probeCall() {
    return gUnderCall;
}

// What a script drives: a print from each of `prints` positions, and a wrong call's warning from
// each of `sites` program sites (under a script call while the probe says so).
void floodScriptShare(int prints, int sites) {
    char position[64];
    for (int i = 0; i < prints; ++i) {
        snprintf(position, sizeof(position), "scripts/flood.lua > [%d]", i + 1);
        kiv_log_print(position, "p", 1);
    }
    for (int i = 0; i < sites; ++i)
        kiv_log(elWarning, "sources/bound.cpp", "f", i + 1, "a wrong call\n");
}

// Sets the probe while it lives; no call runs at first.
struct ScriptCallProbe {
    ScriptCallProbe() {
        gUnderCall = false;
        luaKiv::setScriptCallProbe(&probeCall);
    }
    ~ScriptCallProbe() {
        gUnderCall = false;
        luaKiv::setScriptCallProbe(nullptr);
    }
};

// The program's sites a script drives (its wrong calls' warnings and reports, each at its own
// line) take the scripts' share, however many: a line and a report of the program's own from a
// new site, outside any script call, are written in every frame. The sites log once a frame, sixty
// frames a second, for three seconds; the new sites come from the second second on.
TEST_F(LogRate, ProgramSitesUnderAScriptCallLeaveTheProgramsOwnTheirRoom) {
    constexpr int kFrames = 180, kFromFrame = 60;
    struct Case {
        const char* name;
        int prints;  // print positions
        int sites;   // lines of the program's own sites under the call
        int reports; // reports of the program's own sites under the call
    };
    const Case cases[] = {
        {"1,000 sites' lines", 0, 1000, 0},
        {"500 sites' lines and 500 sites' reports", 0, 500, 500},
        {"10,000 print positions and 1,000 sites' lines", 10000, 1000, 0},
    };
    const ScriptCallProbe probe;
    kiv_setAssertObserver([](const char*, int, const char*, bool) {});
    for (const Case& c : cases) {
        kiv_log_restartSites();
        kiv_log_setDebugOutput(&countNative);
        gNativeLines = gNativeReports = 0;
        char file[64];
        for (int frame = 0; frame < kFrames; ++frame) {
            gLogNow = kLogSecond + int64_t(frame) * kLogSecond / 60;
            gUnderCall = true;
            floodScriptShare(c.prints, c.sites);
            for (int i = 0; i < c.reports; ++i)
                __kiv_assert("sources/checked.cpp", i + 1, "a wrong call's report", false);
            gUnderCall = false;
            if (frame >= kFromFrame) {
                snprintf(file, sizeof(file), "fresh/site%d.cpp", frame);
                kiv_log(elError, file, "f", 10 + frame, "native line from a new site\n");
                __kiv_assert(file, 20 + frame, "a report from a new site", false);
            }
            kiv_log_flushHeld();
        }
        kiv_log_setDebugOutput(nullptr);
        EXPECT_EQ(gNativeLines.load(), kFrames - kFromFrame) << c.name;
        EXPECT_EQ(gNativeReports.load(), kFrames - kFromFrame) << c.name;
    }
    test::installUncapturedAssertGuard();
}

// A site is also whether a script call runs: the same file and line logged natively keeps its own
// way and rate, and the count names the site under the call as such.
TEST_F(LogRate, TheSameLineUnderAScriptCallIsASiteOfItsOwn) {
    const ScriptCallProbe probe;
    test::LogCapture log;
    for (int i = 0; i < kLogSiteLinesPerSecond + 5; ++i) {
        gUnderCall = true;
        kiv_log(elWarning, "native/lua/converters.cpp", "f", 40, "wrong type\n");
        gUnderCall = false;
        kiv_log(elWarning, "native/lua/converters.cpp", "f", 40, "wrong type\n");
    }
    kiv_log(elWarning, "native/lua/converters.cpp", "f", 40, "native again\n");
    const std::string text = log.text();
    EXPECT_EQ(occurrencesIn(text, "wrong type\n"), size_t(2 * kLogSiteLinesPerSecond));
    EXPECT_EQ(occurrencesIn(text, "native again\n"), 0u) << "the native site is past its rate";
    EXPECT_EQ(
        occurrencesIn(text, "(5 more like this from native/lua/converters.cpp:40 (under a script call))\n"),
        1u)
        << text;
    EXPECT_EQ(occurrencesIn(text, "(6 more like this from native/lua/converters.cpp:40)\n"), 1u) << text;

    // A worker's line is never a script's, whatever the probe says on the main thread.
    log.clear();
    gUnderCall = true;
    bool underOnWorker = true;
    std::thread([&underOnWorker] { underOnWorker = kiv_log_underScriptCall(); }).join();
    EXPECT_TRUE(kiv_log_underScriptCall());
    EXPECT_FALSE(underOnWorker);
    gUnderCall = false;
    EXPECT_FALSE(kiv_log_underScriptCall());
}

// The price of the share: a report a binding raises under a script call waits behind the script's
// own flood. Ten thousand print positions hold the share's ways, so the lines of the program's
// sites under the call share one count; a report from a new site past its second's lines is held,
// counted, and the count names where it went. The same report outside the call is written.
TEST_F(LogRate, AReportUnderAScriptCallWaitsBehindTheScriptsFlood) {
    struct Case {
        const char* name;
        int prints;
        int sites;
        bool underCall; // the report's
        bool written;
    };
    const Case cases[] = {
        {"behind the prints and the bindings' lines", 10000, 100, true, false},
        {"behind the bindings' lines alone", 0, 100, true, true},
        {"behind the prints alone", 10000, 0, true, true},
        {"outside the call", 10000, 100, false, true},
    };
    const ScriptCallProbe probe;
    kiv_setAssertObserver([](const char*, int, const char*, bool) {});
    for (const Case& c : cases) {
        test::LogCapture log;
        gUnderCall = true;
        floodScriptShare(c.prints, c.sites);
        gUnderCall = c.underCall;
        __kiv_assert("sources/binding.cpp", 77, "the binding's check", false);
        gUnderCall = false;
        const std::string text = log.text();
        EXPECT_EQ(occurrencesIn(text, "at line 77 with expresion 'the binding's check'"), c.written ? 1u : 0u)
            << c.name;
        if (c.written) continue;
        const size_t held = size_t(std::max(0, c.sites + 1 - kLogSiteLinesPerSecond));
        EXPECT_EQ(log.heldLines(), size_t(c.prints - 128 - kLogSiteLinesPerSecond) + held) << c.name;
        EXPECT_EQ(occurrencesIn(text, "(" + std::to_string(held) +
                                          " more like this from other sites under a script call)\n"),
                  1u)
            << c.name << "\n"
            << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    }
    test::installUncapturedAssertGuard();
}

// The program's sites under a script call write their own bytes a second, apart from the scripts'
// positions: a print flood that spends the scripts' bytes leaves them theirs, and their lines past
// them are held and counted in one line of their own. Four sites (a bucket's share of its ways)
// log 16 KB lines within their rate.
TEST_F(LogRate, TheProgramsSitesUnderAScriptCallHaveBytesASecondOfTheirOwn) {
    const struct {
        const char* name;
        int prints; // 16 KB prints before the sites' lines
    } rows[] = {{"behind a print flood", 20}, {"alone", 0}};
    const ScriptCallProbe probe;
    kiv_setAssertObserver([](const char*, int, const char*, bool) {});
    const std::string big = "BOUND" + std::string(16000, 'b');
    const std::string count = " more lines of the program's sites under script calls past their " +
                              std::to_string(kLogScriptBytesPerSecond) + " bytes a second)\n";
    constexpr int kSites = 4, kLines = 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::LogCapture log;
        gUnderCall = true;
        for (int i = 0; i < row.prints; ++i)
            kiv_log_print("scripts/flood.lua > [1]", big.data(), big.size());
        for (int line = 0; line < kLines; ++line)
            for (int site = 0; site < kSites; ++site)
                kiv_log(elWarning, "sources/bound.cpp", "f", site + 1, "%s\n", big.c_str());
        // A report under the call finds the sites' bytes spent: held, and counted with them.
        __kiv_assert("sources/binding.cpp", 78, "the binding's check", false);
        gUnderCall = false;
        kiv_log(elInfo, "frame.cpp", "f", 1, "a native line\n");
        gLogNow += kLogSecond;
        kiv_log_flushHeld();
        const std::string text = log.text();
        EXPECT_EQ(text.find("the binding's check"), std::string::npos);
        const size_t written = occurrencesIn(text, "bound.cpp > f() [");
        const size_t line = 16000 + 5 + 40; // the text and about its prefix
        EXPECT_GE(written, size_t(kLogScriptBytesPerSecond) / line - 1);
        EXPECT_LE(written * 16005, size_t(kLogScriptBytesPerSecond));
        EXPECT_NE(text.find("(" + std::to_string(kSites * kLines - written + 1) + count), std::string::npos)
            << text.substr(text.size() > 400 ? text.size() - 400 : 0);
        EXPECT_NE(text.find("a native line"), std::string::npos);
        if (row.prints) {
            EXPECT_NE(text.find(" more script lines past the scripts' "), std::string::npos);
        }
        kiv_log_restartSites();
    }
    // In a fresh second a report under a call is written, and charged the bytes it wrote: the
    // sites' lines after it have that much less room.
    test::LogCapture log;
    const std::string expression(16000, 'e');
    gUnderCall = true;
    __kiv_assert("sources/binding.cpp", 79, expression.c_str(), false);
    for (int line = 0; line < kLines; ++line)
        kiv_log(elWarning, "sources/bound.cpp", "f", 1 + line % kSites, "%s\n", big.c_str());
    gUnderCall = false;
    const std::string text = log.text();
    EXPECT_NE(text.find(expression), std::string::npos);
    EXPECT_LE(occurrencesIn(text, "bound.cpp > f() [") * 16005 + 16000, size_t(kLogScriptBytesPerSecond));
    kiv_log_restartSites();
    test::installUncapturedAssertGuard();
}

// A worker's reports from new sites, while the main thread reports in a loop, wait for the main
// thread's and are all written.
std::atomic<int> gWorkerReports{0};
void countWorkerReports(const char* text) {
    if (strstr(text, "assertion fault in file worker/")) ++gWorkerReports;
}

TEST_F(LogRate, AWorkersReportsWaitForTheMainThreadsAndAreWritten) {
    constexpr int kReports = 50;
    kiv_setAssertObserver([](const char*, int, const char*, bool) {});
    kiv_log_setDebugOutput(&countWorkerReports);
    gWorkerReports = 0;
    std::atomic<bool> done{false};
    std::atomic<int> mainReports{0};
    std::thread worker([&done, &mainReports] {
        while (mainReports.load() < 100)
            std::this_thread::yield();
        char file[64];
        for (int i = 0; i < kReports; ++i) {
            snprintf(file, sizeof(file), "worker/site%d.cpp", i);
            __kiv_assert(file, 5, "the worker's check", false);
        }
        done = true;
    });
    for (int i = 0; !done.load(); ++i) {
        __kiv_assert(i % 2 ? "main/loop.cpp" : "main/other.cpp", 1 + i % 64, "the main thread's check",
                     false);
        ++mainReports;
    }
    worker.join();
    kiv_log_setDebugOutput(nullptr);
    test::installUncapturedAssertGuard();
    EXPECT_EQ(gWorkerReports.load(), kReports);
}

// What a child's worker waits for before it stops the program, and how it stops it.
std::atomic<int> gChildReports{0};
void (*gChildStop)() = nullptr;

// A worker that stops the program while the main thread reports in a loop: its fatal report, or
// its critical error's line and report, is in log.txt with the counts the log held, and the
// process stops without hanging. Each row runs in twenty children, each stopped by its own
// alarm if it hangs.
TEST_F(LogRate, AWorkersStopIsWrittenWhileTheMainThreadReports) {
    constexpr int kRuns = 20;
    struct Case {
        const char* name;
        void (*stop)();
        const char* lines[2];
    };
    const Case cases[] = {
        {"a fatal report",
         [] { __kiv_assert("worker/fatal.cpp", 9, "the worker's stop", true); },
         {"assertion fault in file worker/fatal.cpp at line 9 with expresion 'the worker's stop'", nullptr}},
        {"a critical error",
         [] { kiv_log(elCriticalError, "worker/critical.cpp", "f", 9, "the worker's critical error\n"); },
         {"## worker/critical.cpp > f() [9]:  the worker's critical error\n",
          "with expresion 'lvl != elCriticalError'"}},
    };
    for (const Case& c : cases) {
        int written = 0;
        for (int run = 0; run < kRuns; ++run) {
            kiv_log_reset();
            fflush(stdout);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                alarm(30);
                kiv_setAssertObserver(nullptr);
                gChildStop = c.stop;
                std::thread([] {
                    while (gChildReports.load() < 100 + 7 * int(getpid() % 13))
                        std::this_thread::yield();
                    gChildStop();
                }).detach();
                for (;;) {
                    __kiv_assert("main/loop.cpp", 1, "the main thread's check", false);
                    ++gChildReports;
                }
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << c.name << ": " << status;
            const std::string text = mDir.read("log.txt");
            bool all = text.find(" more like this from main/loop.cpp:1)") != std::string::npos;
            for (const char* line : c.lines)
                if (line && text.find(line) == std::string::npos) all = false;
            if (all) ++written;
        }
        EXPECT_EQ(written, kRuns) << c.name;
    }
}

// The script errors' positions are their sites; a text naming none shares one.
TEST_F(LogRate, AScriptErrorsSiteIsWhereItWasRaised) {
    struct Case {
        const char* error;
        const char* site;
    };
    const Case cases[] = {
        {"scripts/ui.lua:12: attempt to index a nil value", "scripts/ui.lua:12"},
        {"[string \"scripts/a.lua\"]:3: boom\nstack traceback:", "[string \"scripts/a.lua\"]:3"},
        {"no position\nstack traceback:\n\t[ a.lua ]:3: in main chunk", "script error"},
        {"file not found [scripts/x.lua]", "script error"},
        {"", "script error"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        for (int i = 0; i < kLogSiteLinesPerSecond + 3; ++i)
            kiv_logScriptError(elWarning, "luakiv.cpp", "f", 7, c.error, "call failed: ");
        const std::string text = log.text();
        EXPECT_EQ(occurrencesIn(text, std::string("call failed: ") + c.error + "\n"),
                  size_t(kLogSiteLinesPerSecond))
            << c.error;
        EXPECT_EQ(occurrencesIn(text, std::string("(3 more like this from ") + c.site + ")\n"), 1u)
            << c.error << "\n"
            << text;
    }
}

// The program stops on a fatal report and on a critical error: the report is written whatever its
// site's rate, and so is every count the log held. Run in a child, whose log.txt is read.
TEST_F(LogRate, AFatalStopWritesTheReportAndEveryHeldCount) {
    struct Case {
        const char* name;
        void (*stop)();
        const char* line;
    };
    const Case cases[] = {
        {"a fatal report", [] { __kiv_assert("fatal.cpp", 9, "fatal check", true); },
         "assertion fault in file fatal.cpp at line 9 with expresion 'fatal check'"},
        {"a critical error", [] { kiv_log(elCriticalError, "fatal.cpp", "f", 9, "critical\n"); },
         "with expresion 'lvl != elCriticalError'"},
    };
    for (const Case& c : cases) {
        kiv_log_reset();
        fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kiv_setAssertObserver(nullptr);
            char position[64];
            for (int i = 0; i < 2000; ++i) {
                snprintf(position, sizeof(position), "scripts/flood.lua > [%d]", i + 1);
                kiv_log_print(position, "p", 1);
            }
            for (int i = 0; i < 100; ++i)
                kiv_log(elError, "flood.cpp", "f", 1, "flood\n");
            // The stopping site is past its rate already.
            for (int i = 0; i < 100; ++i)
                __kiv_assert("fatal.cpp", 9, "earlier check", false);
            c.stop();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << c.name << ": " << status;
        const std::string text = mDir.read("log.txt");
        EXPECT_NE(text.find(c.line), std::string::npos)
            << c.name << "\n"
            << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
        EXPECT_NE(text.find("(" + std::to_string(100 - kLogSiteLinesPerSecond) +
                            " more like this from flood.cpp:1)"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(text.find(" more like this from other script positions)"), std::string::npos) << c.name;
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int64_t sizeOf(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 ? int64_t(info.st_size) : -1;
}

void longTraceback(luaKiv::TracebackText& out) {
    out.assignTruncated(("stack traceback:\n\t" + std::string(3000, 't')).c_str());
}

// A fatal report that begins once log.txt holds all but its reserve ends in that file, and so
// does every held count told as the process stops, with every way of the table holding lines
// under a long name: the file rolls neither inside the report nor among the counts, and holds no
// more than its size. Run in a child, whose log.txt is read.
TEST_F(LogRate, AFatalReportAtTheFilesEndEndsInItWithEveryHeldCount) {
    testing::internal::CaptureStdout();
    for (int site = 0; site < kLogSites + 64; ++site) {
        const std::string file = std::to_string(site) + "/" + std::string(200, 'd') + ".cpp";
        for (int i = 0; i <= kLogSiteLinesPerSecond; ++i)
            kiv_log(elError, file.c_str(), "f", 7, "held\n");
    }
    const std::string big(16000, 'b'); // past the share's bytes
    for (int i = 0; i < 20; ++i)
        kiv_log_print("scripts/big.lua > [1]", big.data(), big.size());
    char position[64];
    for (int i = 0; i < 2000; ++i) {
        snprintf(position, sizeof(position), "scripts/flood.lua > [%d]", i + 1);
        kiv_log_print(position, "p", 1);
    }
    constexpr int64_t kEnd = kLogFileBytes - kLogReserveBytes - 1;
    {
        // Every way may hold lines now, whatever bucket the filler's site hashes to: an admitted
        // report writes its lines all the same.
        const KivLogReport filler("fill.cpp", 1, true);
        kiv_log(elInfo, "fill.cpp", "f", 1, "the file's end follows\n");
        for (int64_t at = sizeOf("log.txt"); at < kEnd; at = sizeOf("log.txt"))
            kiv_log_append("%s\n", std::string(size_t(std::min<int64_t>(kEnd - at, 16000) - 1), 'f').c_str());
    }
    testing::internal::GetCapturedStdout();
    const std::string rolled = readFile("log.1.txt");
    const std::string before = readFile("log.txt");
    ASSERT_EQ(int64_t(before.size()), kEnd);
    const std::string file = "native/" + std::string(300, 'r') + ".cpp";
    const std::string expression(10000, 'e');
    fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60);
        kiv_setAssertObserver(nullptr);
        luaKiv::setTracebackProvider(&longTraceback);
        __kiv_assert(file.c_str(), 9, expression.c_str(), true);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    const std::string text = readFile("log.txt");
    EXPECT_LE(int64_t(text.size()), kLogFileBytes);
    EXPECT_EQ(readFile("log.1.txt"), rolled) << "the file did not roll";
    ASSERT_EQ(text.compare(0, before.size(), before), 0);
    const std::string after = text.substr(before.size());
    EXPECT_EQ(after.find("## native/core/assert.cpp > __kiv_assert() ["), 0u) << after.substr(0, 200);
    EXPECT_NE(
        after.find("assertion fault in file " + file + " at line 9 with expresion '" + expression + "'\n"),
        std::string::npos);
    EXPECT_NE(after.find("Additional info:\nstack traceback:\n\t" + std::string(2000, 't')),
              std::string::npos);
    EXPECT_GE(occurrencesIn(after, "/" + std::string(100, 'd')), size_t(kLogSites / 2))
        << "the sites' counts";
    EXPECT_EQ(occurrencesIn(after, " more like this from other sites)\n"), 1u);
    EXPECT_EQ(occurrencesIn(after, " more like this from other script positions)\n"), 1u);
    EXPECT_EQ(occurrencesIn(after, " more script lines past the scripts' "), 1u);
    EXPECT_EQ(after.back(), '\n');
}

std::atomic<int> gTracebacks{0};
std::atomic<int> gHooks{0};
std::atomic<int> gObserved{0};
void countTraceback(luaKiv::TracebackText& out) {
    ++gTracebacks;
    out.assignTruncated("stack traceback:\n\tscript");
}
void countHook(const char*, int, const char*, const char*) {
    ++gHooks;
}
void countObserved(const char*, int, const char*, bool) {
    ++gObserved;
}

// A report's site is its asserting file and line: a held report builds no call stack and reaches
// no hook, the observer sees every one, and the count names the asserting site.
TEST_F(LogRate, HeldReportsAreCountedButStillObserved) {
    constexpr int kReports = 1000;
    luaKiv::setTracebackProvider(&countTraceback);
    platform::setReportAssertCallback(&countHook);
    kiv_setAssertObserver(&countObserved);
    gTracebacks = gHooks = gObserved = 0;
    test::LogCapture log;
    for (int i = 0; i < kReports; ++i)
        __kiv_assert("game/loader.cpp", 41, "entry < cap", false);
    __kiv_assert("game/loader.cpp", 42, "other check", false);
    EXPECT_EQ(gObserved.load(), kReports + 1);
    EXPECT_EQ(gTracebacks.load(), kLogSiteLinesPerSecond + 1);
    EXPECT_EQ(gHooks.load(), kLogSiteLinesPerSecond + 1);
    const std::string text = log.text();
    EXPECT_EQ(occurrencesIn(text, "at line 41 with"), size_t(kLogSiteLinesPerSecond));
    EXPECT_EQ(occurrencesIn(text, "Additional info:"), size_t(kLogSiteLinesPerSecond + 1));
    const std::string held = std::to_string(kReports - kLogSiteLinesPerSecond);
    EXPECT_EQ(occurrencesIn(text, "(" + held + " more like this from game/loader.cpp:41)\n"), 1u) << text;
    EXPECT_EQ(log.countOf("at line 41 with expresion 'entry < cap'"), size_t(kReports));
    EXPECT_EQ(log.countOf("Additional info:"), size_t(kReports + 1)) << "a report's lines count as one";
    luaKiv::setTracebackProvider(nullptr);
    platform::setReportAssertCallback(nullptr);
    test::installUncapturedAssertGuard();
}

// What the log writes while every allocation would fail: a static buffer, no heap.
char gSeen[8192];
size_t gSeenLength = 0;
void intoBuffer(const char* text) {
    const size_t length = strlen(text);
    if (gSeenLength + length < sizeof(gSeen)) {
        memcpy(gSeen + gSeenLength, text, length);
        gSeenLength += length;
        gSeen[gSeenLength] = 0;
    }
}
int gOutOfMemoryNotices = 0;
void noteOutOfMemory(int) {
    ++gOutOfMemoryNotices;
}

enum NoHeap { kWritten, kNotWritten, kHeapGave };

// The work logged with no heap: a failed allocation's line, a thousand lines of one site and
// their count.
NoHeap logWithNoHeap(uint32_t size) {
    if (void* memory = kiv_malloc(size)) {
        kiv_free(memory);
        return kHeapGave;
    }
    char count[64];
    snprintf(count, sizeof(count), "(%d more like this from oom.cpp:5)\n", 1000 - kLogSiteLinesPerSecond);
    for (int i = 0; i < 1000; ++i)
        kiv_log(elError, "oom.cpp", "f", 5, "again %d\n", i);
    gLogNow += kLogSecond;
    kiv_log_flushHeld();
    const bool written = strstr(gSeen, "kiv_malloc fail to allocate data with size") != nullptr &&
                         strstr(gSeen, count) != nullptr && gOutOfMemoryNotices == 1;
    return written ? kWritten : kNotWritten;
}

#ifndef KIV_PEAK_HOOKS
// Grows the stack by what logging may use, before the address space is held to its size.
__attribute__((noinline)) void touchStack() {
    volatile char room[512 << 10];
    for (size_t at = 0; at < sizeof(room); at += 4096)
        room[at] = 1;
}
#endif

// Logging allocates nothing: with the heap refusing every block, the out-of-memory line and the
// held lines' count are still written.
TEST_F(LogRate, NothingIsAllocatedWhileLogging) {
    kiv_log(elInfo, "warm.cpp", "f", 1, "the log file and the output buffers exist\n");
    kiv_log_setDebugOutput(&intoBuffer);
    kiv_setOutOfMemoryHandler(&noteOutOfMemory);
    gSeenLength = 0;
    gSeen[0] = 0;
    gOutOfMemoryNotices = 0;
#ifdef KIV_PEAK_HOOKS
    // The sanitizer's allocator refuses a block past the run's limit; its hooks see every block
    // the logging thread takes.
    const test::HeapPeak<NoHeap> heap =
        test::measureHeapPeak<NoHeap>([] { return logWithNoHeap(0x7FFFFFF0u); }, test::HeapThreads::Caller);
    ASSERT_TRUE(heap.measured);
    kiv_setOutOfMemoryHandler(nullptr);
    kiv_log_setDebugOutput(nullptr);
    if (heap.result == kHeapGave) GTEST_SKIP() << "this build's heap gave the memory";
    EXPECT_EQ(heap.result, kWritten) << gSeen;
    EXPECT_EQ(heap.peak, 0) << "bytes taken while logging";
#else
    // A child whose address space is held to what it has, with every free block taken.
    fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        touchStack();
        long pages = 0;
        if (FILE* statm = fopen("/proc/self/statm", "r")) {
            if (fscanf(statm, "%ld", &pages) != 1) pages = 0;
            fclose(statm);
        }
        const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        const rlimit limit{bytes, bytes};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        for (size_t size = size_t(1) << 24; size > 0; size /= 2)
            while (malloc(size)) {
            }
        if (malloc(1)) _exit(3);
        _exit(logWithNoHeap(64) == kWritten ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a line was not written, 2: no limit, 3: the heap still gave";
    kiv_setOutOfMemoryHandler(nullptr);
    kiv_log_setDebugOutput(nullptr);
#endif
}

} // namespace

} // namespace log_rate_test
