/*
 * Follows an assertion from the raised condition to the places it is reported: the log, the
 * platform hook and the observer that AssertCapture reads. Most tests call __kiv_assert directly
 * with an invented file and line, so the expected text can be given exactly. While an
 * AssertCapture is alive, a fatal assertion returns to the test instead of ending the program; the
 * death tests remove the observer to see the real ending. Hook calls are gathered in one global
 * list, which SetUp empties and some tests empty again between cases.
 */
#include "native/core/assert.h"

#include "native/core/platform.h"
#include "native/core/traceback_provider.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace assert_test {

namespace {

// Holds the text as strings of its own, so a record doesn't depend on the hook's pointers after
// the call.
struct HookCall {
    std::string file;
    int line;
    std::string expression;
    std::string info;
};
std::vector<HookCall> gHookCalls;

// A null info is stored as "(null)", which keeps it distinct from an empty one and avoids building
// a string from a null pointer.
void recordingHook(const char* file, int line, const char* expression, const char* info) {
    gHookCalls.push_back({file, line, expression, info ? info : "(null)"});
}

class AssertTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHookCalls.clear();
        platform::setReportAssertCallback(&recordingHook);
    }
    void TearDown() override { platform::setReportAssertCallback(nullptr); }
};

TEST_F(AssertTest, ReportGoesToTheLogAndThePlatformHook) {
    struct Case {
        const char* file;
        const char* hookFile;
    };
    // The hook gets what follows the last '/', so "a/b/c" becomes "c", while the log line keeps
    // the whole path. A backslash is no separator.
    const Case cases[] = {
        {"a/b/c", "c"},
        {"a\\b\\c", "a\\b\\c"},
        {"/c", "/c"}, // the search starts at the second character
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, not for each case, so the list is emptied here for
        // the count of one to hold.
        gHookCalls.clear();
        test::AssertCapture asserts;
        test::LogCapture log;
        __kiv_assert(c.file, 17, "x < y", true);
        ASSERT_EQ(gHookCalls.size(), 1u) << c.file;
        EXPECT_EQ(gHookCalls[0].file, c.hookFile);
        EXPECT_EQ(gHookCalls[0].line, 17);
        EXPECT_EQ(gHookCalls[0].expression, "x < y");
        EXPECT_EQ(gHookCalls[0].info, "") << "no script runs, so the info is empty, not null";
        std::string expected =
            std::string("!!!!!assertion fault in file ") + c.file + " at line 17 with expresion 'x < y'\n";
        EXPECT_TRUE(log.contains(expected)) << log.text();
        EXPECT_TRUE(log.contains("## native/core/assert.cpp > __kiv_assert() [")) << log.text();
        EXPECT_FALSE(log.contains("Additional info")) << "no script call stack to add";
        ASSERT_EQ(asserts.count(), 1u);
        EXPECT_TRUE(asserts.raised()[0].fatal);
    }
}

TEST_F(AssertTest, MacrosEvaluateToTheCondition) {
    test::AssertCapture asserts;
    int n = 3;
    EXPECT_TRUE(KIV_ASSERT(n == 3));
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_FALSE(KIV_ASSERT(n < 2));
    // With a message, the report carries that text in place of the condition's source, and it
    // isn't fatal; the value is still that of the condition.
    EXPECT_FALSE(KIV_REPORT_MSG(n < 1, "data is damaged"));
    ASSERT_EQ(asserts.count(), 2u);
    EXPECT_EQ(asserts.raised()[0].expression, "n < 2");
    EXPECT_TRUE(asserts.raised()[0].fatal);
    EXPECT_EQ(asserts.raised()[1].expression, "data is damaged");
    EXPECT_FALSE(asserts.raised()[1].fatal);
}

TEST_F(AssertTest, ReportWithoutHookStillLogs) {
    platform::setReportAssertCallback(nullptr);
    test::AssertCapture asserts;
    test::LogCapture log;
    // Only the hook is absent: the log line and the observer must work without it.
    __kiv_assert("f.cpp", 1, "ok", false);
    EXPECT_TRUE(log.contains("!!!!!assertion fault in file f.cpp at line 1 with expresion 'ok'\n"));
    EXPECT_TRUE(asserts.has("ok"));
}

TEST_F(AssertTest, ResetRemovesTheHook) {
    platform::reset();
    test::AssertCapture asserts;
    __kiv_assert("f.cpp", 1, "ok", true);
    EXPECT_TRUE(gHookCalls.empty());
}

// Asserts from inside the hook. This ends only because an assertion raised during a report doesn't
// call the hook again; otherwise the two would call each other without end.
void reenteringHook(const char* file, int line, const char* expression, const char* info) {
    recordingHook(file, line, expression, info);
    __kiv_assert("inner.cpp", 2, "inner", true);
}

TEST_F(AssertTest, AssertionDuringAReportSkipsItsOwnReport) {
    platform::setReportAssertCallback(&reenteringHook);
    test::AssertCapture asserts;
    test::LogCapture log;
    __kiv_assert("outer.cpp", 1, "outer", true);
    EXPECT_EQ(gHookCalls.size(), 1u);
    EXPECT_EQ(log.countOf("!!!!!assertion fault"), 1u);
    // "inner" comes first because the observer hears of an assertion after its report: "outer" is
    // still inside the hook when "inner" reaches the observer. Skipping the report doesn't skip
    // the observer.
    EXPECT_EQ(asserts.expressions(), (std::vector<std::string>{"inner", "outer"}));
    // The flag is clear again: the next assertion reports.
    __kiv_assert("next.cpp", 3, "next", true);
    EXPECT_EQ(gHookCalls.size(), 2u);
}

// The report the hook raises inside its own is the only one not written: its site's count says so.
TEST_F(AssertTest, AReportInsideItsOwnReportIsCountedAtItsSite) {
    platform::setReportAssertCallback(&reenteringHook);
    test::AssertCapture asserts;
    test::LogCapture log;
    __kiv_assert("outer.cpp", 1, "outer", false);
    // The one held line is the inner report. The log shows it as a count for inner.cpp:2, without
    // its own words.
    EXPECT_EQ(log.heldLines(), 1u);
    const std::string text = log.text();
    EXPECT_EQ(text.find("at line 2 with expresion 'inner'"), std::string::npos) << text;
    EXPECT_NE(text.find("(1 more like this from inner.cpp:2)\n"), std::string::npos) << text;
}

// Atomic because a provider wrongly called for the worker's report would raise it on that thread.
std::atomic<int> gTracebackCalls{0};

void countingTraceback(luaKiv::TracebackText& out) {
    ++gTracebackCalls;
    out.assignTruncated("stack traceback:\n\tscript");
}

// The script state belongs to the main thread: a report raised on another thread must not reach
// it, and says why it carries no script call stack.
TEST_F(AssertTest, OnlyReportsOnTheMainThreadAskForTheScriptTraceback) {
    luaKiv::setTracebackProvider(&countingTraceback);
    test::AssertCapture asserts;
    test::LogCapture log;
    struct Case {
        const char* name;
        bool onWorker;
        int tracebackCalls;
        const char* info;
    };
    const Case cases[] = {
        {"main thread", false, 1, "stack traceback:\n\tscript"},
        {"worker thread", true, 0, "(no script traceback off the main thread)"},
    };
    for (const Case& c : cases) {
        gHookCalls.clear();
        gTracebackCalls = 0;
        // The worker is joined before anything is checked, so the hook's plain vector can be read
        // here without a lock.
        if (c.onWorker)
            std::thread([] { __kiv_assert("w.cpp", 3, "peer data", false); }).join();
        else
            __kiv_assert("w.cpp", 3, "peer data", false);
        EXPECT_EQ(gTracebackCalls, c.tracebackCalls) << c.name;
        ASSERT_EQ(gHookCalls.size(), 1u) << c.name;
        EXPECT_EQ(gHookCalls[0].info, c.info) << c.name;
    }
    EXPECT_TRUE(kiv_isMainThread());
    // Starts as true, so the false expected below can only have come from the worker.
    bool workerIsMain = true;
    std::thread([&workerIsMain] { workerIsMain = kiv_isMainThread(); }).join();
    EXPECT_FALSE(workerIsMain);
    luaKiv::setTracebackProvider(nullptr);
}

TEST(AssertDeathTest, FatalAssertionStopsTheProgram) {
    // The statement runs in a child process, so removing the observer there leaves this one
    // untouched. The empty pattern accepts any error output; only the death counts.
    EXPECT_DEATH(
        {
            kiv_setAssertObserver(nullptr);
            __kiv_assert("f.cpp", 1, "stop", true);
        },
        "");
}

TEST(AssertDeathTest, NonFatalReportContinues) {
    EXPECT_EXIT(
        {
            kiv_setAssertObserver(nullptr);
            __kiv_assert("f.cpp", 1, "go on", false);
            exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace

} // namespace assert_test
