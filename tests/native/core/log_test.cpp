#include "native/core/log.h"

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace log_test {

namespace {

// Each case runs in its own working folder with a fresh log.txt.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { kiv_log_reset(); }
    void TearDown() override { kiv_log_reset(); }

    test::TempDir mDir;
    test::ScopedChdir mInDir{mDir.path()};
};

struct PrefixCase {
    int level;
    const char* file;
    const char* function;
    int line;
    const char* expected;
};

TEST_F(LogTest, PrefixFormsGoToAllThreeOutputs) {
    const PrefixCase cases[] = {
        {elWarning, "x\\y\\z.src", "a::b", 7, " * z.src > a::b() [7]:  hello\n"},
        {elInfo, "x\\y\\z.src", "a::b", 7, " * z.src > a::b() [7]:  hello\n"},
        {elError, "x\\y\\z.src", "a::b", 7, "## z.src > a::b() [7]:  hello\n"},
        {elAssert, "x\\y\\z.src", "a::b", 7, "## z.src > a::b() [7]:  hello\n"},
        {elPrint, "ui.lua > show() [12]", "ignored", 0, " > ui.lua > show() [12]:  hello\n"},
        {elWarning, "native/core/file.cpp", "f", 3, " * native/core/file.cpp > f() [3]:  hello\n"},
        {elWarning, "plain.src", "app::init", 42, " * plain.src > app::init() [42]:  hello\n"},
    };
    std::string all;
    for (const PrefixCase& c : cases) {
        test::LogCapture debugger;
        testing::internal::CaptureStdout();
        kiv_log(c.level, c.file, c.function, c.line, "%s\n", "hello");
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.expected) << "level " << c.level;
        EXPECT_EQ(debugger.text(), c.expected) << "level " << c.level;
        all += c.expected;
        EXPECT_EQ(mDir.read("log.txt"), all) << "each line is on disk when the call returns";
    }
}

namespace qualified {
struct Widget {
    static void report() { KIV_LOG_WARNING("in %s\n", "widget"); }
};
} // namespace qualified

TEST_F(LogTest, MacroWritesTheQualifiedFunctionName) {
    test::LogCapture debugger;
    qualified::Widget::report();
    EXPECT_NE(debugger.text().find(" > log_test::qualified::Widget::report() ["), std::string::npos)
        << debugger.text();
    EXPECT_NE(debugger.text().find("tests/native/core/log_test.cpp > "), std::string::npos)
        << debugger.text();
}

// A threshold leaves out the lower levels' lines; errors and warnings are always written.
TEST_F(LogTest, AThresholdLeavesOutInfoLinesButNeverErrorsOrWarnings) {
    struct Case {
        int threshold;
        const char* expected;
    };
    const Case cases[] = {
        {elInfo, "## f > g() [1]:  error\n * f > g() [2]:  warning\n"},
        {elError, "## f > g() [1]:  error\n * f > g() [2]:  warning\n"}, // no lower than info
        {numLogLevels, "## f > g() [1]:  error\n * f > g() [2]:  warning\n * f > g() [3]:  info\n"},
    };
    for (const Case& c : cases) {
        kiv_log_setThreshold(c.threshold);
        test::LogCapture debugger;
        kiv_log(elError, "f", "g", 1, "error\n");
        kiv_log(elWarning, "f", "g", 2, "warning\n");
        kiv_log(elInfo, "f", "g", 3, "info\n");
        EXPECT_EQ(debugger.text(), c.expected) << "threshold " << c.threshold;
    }
    kiv_log_setThreshold(numLogLevels);
}

TEST_F(LogTest, FirstLineOfARunEmptiesTheFile) {
    mDir.write("log.txt", "left from an earlier run\n");
    kiv_log(elInfo, "f", "g", 1, "first\n");
    kiv_log(elInfo, "f", "g", 2, "second\n");
    EXPECT_EQ(mDir.read("log.txt"), " * f > g() [1]:  first\n * f > g() [2]:  second\n");
}

TEST_F(LogTest, AppendAndEndLineWriteWithoutPrefix) {
    test::LogCapture debugger;
    kiv_log(elPrint, "s.lua > [3]", "", 0, "%s", "a");
    kiv_log_append(" %s", "b");
    kiv_log_append(" %d", 5);
    kiv_log_endLine();
    EXPECT_EQ(debugger.text(), " > s.lua > [3]:  a b 5\n");
    EXPECT_EQ(mDir.read("log.txt"), " > s.lua > [3]:  a b 5\n");
}

TEST_F(LogTest, CriticalErrorIsWrittenThenAsserts) {
    test::AssertCapture asserts;
    test::LogCapture debugger;
    kiv_log(elCriticalError, "f", "g", 1, "fatal %d\n", 9);
    EXPECT_NE(mDir.read("log.txt").find("## f > g() [1]:  fatal 9\n"), std::string::npos);
    ASSERT_TRUE(asserts.has("lvl != elCriticalError"));
    EXPECT_TRUE(asserts.raised().back().fatal);
}

TEST_F(LogTest, OverlongMessageIsCutInTheFileButWholeOnStandardOutput) {
    std::string longText(kLogBufferSize + 100, 'x');
    longText.replace(kLogBufferSize - 2, 2, "\xC3\xA9"); // a two-byte character across the cut
    testing::internal::CaptureStdout();
    kiv_log_append("%s", longText.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, longText);
    std::string file = mDir.read("log.txt");
    EXPECT_EQ(file.size(), (size_t)kLogBufferSize - 2) << "cut before the character that did not fit whole";
    EXPECT_EQ(file, longText.substr(0, kLogBufferSize - 2));
}

// A line longer than the buffer keeps its end in the file: the next line starts a line of its own.
TEST_F(LogTest, AnOverlongLineKeepsItsEndInTheFile) {
    const std::string longText(kLogBufferSize + 100, 'x');
    testing::internal::CaptureStdout();
    kiv_log(elInfo, "f", "g", 1, "%s\n", longText.c_str());
    kiv_log(elInfo, "f", "g", 2, "next\n");
    testing::internal::GetCapturedStdout();
    const std::string file = mDir.read("log.txt");
    const size_t end = file.find('\n');
    ASSERT_NE(end, std::string::npos);
    // The prefix is written apart; the message and its end fill the buffer.
    EXPECT_EQ(end, strlen(" * f > g() [1]:  ") + kLogBufferSize - 2);
    EXPECT_EQ(file.substr(0, 18), " * f > g() [1]:  x");
    EXPECT_EQ(file.substr(end + 1), " * f > g() [2]:  next\n");
}

TEST_F(LogTest, UnwritableLogFileIsRetriedAtTheNextLine) {
    {
        // A folder named log.txt cannot be opened as a file.
        std::string dir = mDir.file("sub");
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/log.txt").c_str(), 0755), 0);
        test::ScopedChdir inSub(dir);
        kiv_log_reset();
        test::LogCapture debugger;
        kiv_log(elInfo, "f", "g", 1, "still on the debugger output\n");
        EXPECT_TRUE(debugger.contains("still on the debugger output"));
        ASSERT_EQ(rmdir((dir + "/log.txt").c_str()), 0);
        kiv_log(elInfo, "f", "g", 2, "now in the file\n");
        EXPECT_EQ(mDir.read("sub/log.txt"), " * f > g() [2]:  now in the file\n");
    }
    kiv_log_reset();
}

std::atomic<int64_t> gSecondsRead{0};
// A clock a second further on at each read: every line starts a new second of its site.
int64_t aSecondAtEachRead() {
    return gSecondsRead.fetch_add(1) * 1000000000 + 1;
}

// The first lines of a run come from several threads at once: the console state, the file and
// the shared buffer are all set up and written under the log lock.
TEST_F(LogTest, LinesOfManyThreadsDoNotInterleave) {
    prerequisites::init();
    kiv_log_setClock(&aSecondAtEachRead);
    constexpr int kThreads = 8, kLines = 200;
    test::LogCapture debugger;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                kiv_log(elInfo, "f", "g", t, "thread %d line %d\n", t, i);
        });
    for (std::thread& th : threads)
        th.join();
    prerequisites::shutdown();
    kiv_log_setClock(nullptr);

    const struct {
        const char* output;
        std::string text;
    } outputs[] = {{"log.txt", mDir.read("log.txt")}, {"debugger", debugger.text()}};
    for (const auto& out : outputs) {
        int next[kThreads] = {}; // each thread's lines arrive whole and in its own order
        size_t lines = 0, start = 0;
        for (size_t end = out.text.find('\n'); end != std::string::npos; end = out.text.find('\n', start)) {
            std::string line = out.text.substr(start, end - start);
            int t = -1, t2 = -2, i = -1;
            ASSERT_EQ(sscanf(line.c_str(), " * f > g() [%d]:  thread %d line %d", &t, &t2, &i), 3)
                << out.output << ": " << line;
            ASSERT_EQ(t, t2) << out.output << ": " << line;
            ASSERT_TRUE(t >= 0 && t < kThreads) << out.output << ": " << line;
            EXPECT_EQ(i, next[t]++) << out.output << ": " << line;
            ++lines;
            start = end + 1;
        }
        EXPECT_EQ(start, out.text.size()) << out.output << ": nothing after the last line";
        EXPECT_EQ(lines, (size_t)kThreads * kLines) << out.output;
    }
}

} // namespace

} // namespace log_test
