#include "native/core/log.h"

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_clock.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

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

// A program's line past the buffer is cut on a whole character alike on standard output and in the
// file (before, three lines of 20 MiB put 62.9 MB on standard output).
TEST_F(LogTest, OverlongMessageIsCutAlikeInTheFileAndOnStandardOutput) {
    for (const size_t size : {size_t(kLogBufferSize) + 100, size_t(20) << 20}) {
        SCOPED_TRACE(size);
        kiv_log_reset();
        std::string longText(size, 'x');
        longText.replace(kLogBufferSize - 2, 2, "\xC3\xA9"); // a two-byte character across the cut
        testing::internal::CaptureStdout();
        kiv_log_append("%s", longText.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string file = mDir.read("log.txt");
        EXPECT_EQ(file.size(), (size_t)kLogBufferSize - 2)
            << "cut before the character that did not fit whole";
        EXPECT_TRUE(file == longText.substr(0, kLogBufferSize - 2));
        EXPECT_TRUE(out == file) << out.size();
    }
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

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file's size; -1 when it is missing.
int64_t sizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? int64_t(info.st_size) : -1;
}

// Writes lines with no prefix (appended texts) until log.txt in the working folder holds bytes.
void fillTo(int64_t bytes) {
    testing::internal::CaptureStdout();
    for (int64_t at = sizeOf("log.txt"); at < bytes; at = sizeOf("log.txt")) {
        const int64_t part = std::min<int64_t>(bytes - at, 16000);
        kiv_log_append("%s\n", std::string(size_t(part - 1), 'f').c_str());
    }
    testing::internal::GetCapturedStdout();
}

constexpr int64_t kRollPoint = kLogFileBytes - kLogReserveBytes;
const std::string kRolledLine = "(the lines before are in log.1.txt: log.txt holds at most " +
                                std::to_string(kLogFileBytes) + " bytes)\n";

// Past its size less the reserve, log.txt rolls over before the next line's prefix: it becomes
// log.1.txt and a new log.txt begins with one line saying so, written to no other output; the
// line that crossed stays whole in log.1.txt, and the roll acts on the folder the file was opened
// in. Each row fills the file to just short of the point and writes a line across it.
TEST_F(LogTest, TheFileRollsOverAtALinesStartPastItsSize) {
    enum Variant { kLine, kAppended, kFolderChanged, kRenameFails, kReset, kManyRolls };
    const struct {
        const char* name;
        Variant variant;
    } rows[] = {
        {"a line across the point", kLine},
        {"a line with appended texts across the point", kAppended},
        {"the working folder changed after the open", kFolderChanged},
        {"log.1.txt cannot be replaced", kRenameFails},
        {"a reset starts the count again", kReset},
        {"three files' worth of lines", kManyRolls},
    };
    const std::string across = " * f > g() [1]:  across the point\n";
    const std::string list = " * f > g() [1]:  a list: item 0 " + std::string(8000, 'i') + " item 1 " +
                             std::string(8000, 'i') + " item 2 " + std::string(8000, 'i') + "\n";
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = mDir.file("row" + std::to_string(n++));
        const std::string elsewhere = folder + "-elsewhere";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
        std::string seen; // the debugger output and standard output
        {
            test::ScopedChdir inFolder(folder);
            kiv_log_reset();
            test::LogCapture debugger;
            if (row.variant == kReset) {
                fillTo(kRollPoint - 10);
                kiv_log_reset(); // the next line empties log.txt and counts from 0
                kiv_log(elInfo, "reset.cpp", "f", 1, "after the reset\n");
            }
            if (row.variant == kManyRolls) {
                testing::internal::CaptureStdout();
                const std::string text(16000, 'm');
                int i = 0;
                for (; i < 3 * int(kLogFileBytes / 16000); ++i)
                    kiv_log(elInfo, "many.cpp", "f", 1, "%d %s\n", i, text.c_str());
                while (sizeOf("log.txt") > kRollPoint - 20000) // up to the next roll
                    kiv_log(elInfo, "many.cpp", "f", 1, "%d %s\n", i++, text.c_str());
                testing::internal::GetCapturedStdout();
            }
            fillTo(kRollPoint - 10);
            if (row.variant == kRenameFails) { // a file cannot replace a folder
                ASSERT_EQ(mkdir((folder + "/log.1.txt").c_str(), 0755), 0);
                std::ofstream(folder + "/log.1.txt/kept") << "kept";
            }
            testing::internal::CaptureStdout();
            if (row.variant == kAppended) {
                kiv_log(elInfo, "f", "g", 1, "a list:");
                for (int i = 0; i < 3; ++i)
                    kiv_log_append(" item %d %s", i, std::string(8000, 'i').c_str());
                kiv_log_endLine();
            } else {
                kiv_log(elInfo, "f", "g", 1, "across the point\n");
            }
            {
                test::ScopedChdir away(row.variant == kFolderChanged ? elsewhere : folder);
                kiv_log(elInfo, "f", "g", 3, "after the roll\n");
            }
            seen = testing::internal::GetCapturedStdout() + debugger.text();
        }
        EXPECT_EQ(readFile(folder + "/log.txt"), kRolledLine + " * f > g() [3]:  after the roll\n");
        EXPECT_EQ(seen.find("(the lines before are in"), std::string::npos)
            << "the roll's line is the file's";
        EXPECT_EQ(sizeOf(elsewhere + "/log.txt"), -1) << "the roll acts on the file's own folder";
        EXPECT_EQ(sizeOf(elsewhere + "/log.1.txt"), -1);
        if (row.variant == kRenameFails) {
            EXPECT_EQ(readFile(folder + "/log.1.txt/kept"), "kept") << "the folder in the way stays";
            continue;
        }
        const std::string rolled = readFile(folder + "/log.1.txt");
        EXPECT_LE(int64_t(rolled.size()), kLogFileBytes);
        EXPECT_GE(int64_t(rolled.size()), kRollPoint);
        const std::string& crossing = row.variant == kAppended ? list : across;
        ASSERT_GE(rolled.size(), crossing.size());
        EXPECT_EQ(rolled.substr(rolled.size() - crossing.size()), crossing)
            << "the crossing line ends log.1.txt whole";
        EXPECT_EQ(rolled.find(" * f > g()"), rolled.size() - crossing.size())
            << "log.1.txt holds what was written since the file began";
        EXPECT_EQ(rolled.rfind("(the lines before", 0), row.variant == kManyRolls ? 0u : std::string::npos);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            ++files;
            EXPECT_LE(int64_t(entry.file_size()), kLogFileBytes) << entry.path();
        }
        EXPECT_EQ(files, 2u) << "log.txt and log.1.txt";
    }
    kiv_log_reset();
}

// A report another thread writes puts the roll off: the report's lines stay in one file with the
// line that would have rolled it, and the first line after the report rolls the file (before, the
// other thread's line rolled it between the report's warning and its call stack).
TEST_F(LogTest, ARollWaitsForAReportOnAnotherThread) {
    fillTo(kRollPoint - 10);
    std::promise<void> written, otherWritten;
    std::future<void> reportWritten = written.get_future();
    testing::internal::CaptureStdout();
    std::thread reporter([&] {
        const KivLogReport report("report.cpp", 7);
        EXPECT_TRUE(report.admitted());
        kiv_log(elWarning, "report.cpp", "r", 7, "the report's warning\n");
        written.set_value();
        otherWritten.get_future().wait();
        kiv_log(elInfo, "report.cpp", "r", 8, "Callstack: the report's end\n");
    });
    reportWritten.wait();
    kiv_log(elInfo, "f", "g", 1, "another thread's line\n");
    otherWritten.set_value();
    reporter.join();
    kiv_log(elInfo, "f", "g", 2, "after the report\n");
    testing::internal::GetCapturedStdout();
    const std::string rolled = mDir.read("log.1.txt");
    for (const char* line :
         {"the report's warning\n", "another thread's line\n", "Callstack: the report's end\n"})
        EXPECT_NE(rolled.find(line), std::string::npos) << line;
    EXPECT_EQ(mDir.read("log.txt"), kRolledLine + " * f > g() [2]:  after the report\n");
}

// A log.txt or a folder removed under the running log is seen within a second of the log's clock:
// the folder is made again at the path it had at the first open and a new log.txt begins there,
// saying so (before, the rest of the run wrote into the removed file).
TEST_F(LogTest, ARemovedFileOrFolderGetsItsLogAgain) {
    kiv_log_setClock(&test::drivenLogClock);
    for (const bool folderRemoved : {false, true}) {
        SCOPED_TRACE(folderRemoved ? "the folder removed" : "log.txt removed");
        const std::string folder = mDir.file(folderRemoved ? "folder" : "file");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        testing::internal::CaptureStdout();
        {
            test::ScopedChdir in(folder);
            kiv_log_reset();
            kiv_log(elInfo, "f", "g", 1, "before\n");
        }
        if (folderRemoved)
            std::filesystem::remove_all(folder);
        else
            std::filesystem::remove(folder + "/log.txt");
        kiv_log(elInfo, "f", "g", 2, "within the second\n");
        EXPECT_FALSE(std::filesystem::exists(folder + "/log.txt"));
        test::gLogNow += test::kLogSecond;
        kiv_log(elInfo, "f", "g", 3, "a second later\n");
        testing::internal::GetCapturedStdout();
        std::ifstream in(folder + "/log.txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "(" + std::string(folderRemoved ? "the log's folder" : "log.txt") +
                            " was removed under the running log: a new log.txt begins in " + folder + ")\n" +
                            " * f > g() [3]:  a second later\n");
    }
    kiv_log_setClock(nullptr);
}

// The run's first open empties log.txt and removes the log.1.txt an earlier run left; a reset's
// next line is such an open too.
TEST_F(LogTest, TheRunsFirstOpenRemovesAnEarlierRolledFile) {
    mDir.write("log.1.txt", "left from an earlier run\n");
    kiv_log(elInfo, "f", "g", 1, "first\n");
    EXPECT_EQ(sizeOf(mDir.file("log.1.txt")), -1);
    mDir.write("log.1.txt", "rolled in this run\n");
    kiv_log(elInfo, "f", "g", 2, "second\n");
    EXPECT_EQ(mDir.read("log.1.txt"), "rolled in this run\n") << "only the first open removes it";
    kiv_log_reset();
    kiv_log(elInfo, "f", "g", 3, "after the reset\n");
    EXPECT_EQ(sizeOf(mDir.file("log.1.txt")), -1);
    EXPECT_EQ(mDir.read("log.txt"), " * f > g() [3]:  after the reset\n");
}

// A script's text never begins a line in the file or the debugger output that reads as one of the
// program's lines or a held count: a print's further lines take its prefix again, a script error's
// further lines that begin as the log's own lines take a tab (a traceback's stay as they are), and
// a print's position is one line. Standard output gets the texts whole.
TEST_F(LogTest, AScriptsLineFeedsNeverBeginALineThatReadsAsTheLogsOwn) {
    enum Kind { kPrint, kError };
    const struct {
        const char* name;
        Kind kind;
        const char* position; // a print's
        const char* text;
        const char* file;   // what log.txt and the debugger output get
        const char* output; // standard output
    } rows[] = {
        {"a print of two lines", kPrint, "p.lua > [1]", "a\nb", " > p.lua > [1]:  a\n > p.lua > [1]:  b\n",
         " > p.lua > [1]:  a\nb\n"},
        {"a print's closing feed", kPrint, "p.lua > [1]", "a\n", " > p.lua > [1]:  a\n > p.lua > [1]:  \n",
         " > p.lua > [1]:  a\n\n"},
        {"a print of a program line", kPrint, "p.lua > [1]", "x\n## app.cpp > app::init() [1]:  forged",
         " > p.lua > [1]:  x\n > p.lua > [1]:  ## app.cpp > app::init() [1]:  forged\n",
         " > p.lua > [1]:  x\n## app.cpp > app::init() [1]:  forged\n"},
        {"a print of a held count", kPrint, "p.lua > [1]", "\n(9 more like this from app.cpp:1)",
         " > p.lua > [1]:  \n > p.lua > [1]:  (9 more like this from app.cpp:1)\n",
         " > p.lua > [1]:  \n(9 more like this from app.cpp:1)\n"},
        {"a position of two lines", kPrint, "p\n## q.lua > [1]", "t", " > p ## q.lua > [1]:  t\n",
         " > p ## q.lua > [1]:  t\n"},
        {"a script error's traceback", kError, nullptr, "a.lua:3: boom\nstack traceback:\n\t[C]: in ?",
         "## luakiv.cpp > f() [9]:  Lua error: a.lua:3: boom\nstack traceback:\n\t[C]: in ?\n",
         "## luakiv.cpp > f() [9]:  Lua error: a.lua:3: boom\nstack traceback:\n\t[C]: in ?\n"},
        {"a script error of a program line", kError, nullptr, "a.lua:3: x\n## app.cpp > f() [1]:  forged",
         "## luakiv.cpp > f() [9]:  Lua error: a.lua:3: x\n\t## app.cpp > f() [1]:  forged\n",
         "## luakiv.cpp > f() [9]:  Lua error: a.lua:3: x\n## app.cpp > f() [1]:  forged\n"},
        {"a script error of a warning and a print", kError, nullptr,
         "a.lua:3: x\n * app.cpp > f() [1]:  w\n > b.lua > [2]:  p",
         "## luakiv.cpp > f() [9]:  Lua error: a.lua:3: x\n\t * app.cpp > f() [1]:  w\n\t > b.lua > [2]:  "
         "p\n",
         "## luakiv.cpp > f() [9]:  Lua error: a.lua:3: x\n * app.cpp > f() [1]:  w\n > b.lua > [2]:  p\n"},
        {"a script error of a held count", kError, nullptr, "a.lua:3: x\n(9 more like this from a.lua:3)",
         "## luakiv.cpp > f() [9]:  Lua error: a.lua:3: x\n\t(9 more like this from a.lua:3)\n",
         "## luakiv.cpp > f() [9]:  Lua error: a.lua:3: x\n(9 more like this from a.lua:3)\n"},
    };
    for (const auto& row : rows) {
        kiv_log_reset();
        test::LogCapture debugger;
        testing::internal::CaptureStdout();
        if (row.kind == kPrint)
            kiv_log_print(row.position, row.text, strlen(row.text));
        else
            kiv_logScriptError(elError, "luakiv.cpp", "f", 9, row.text, "Lua error: ");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.output) << row.name;
        EXPECT_EQ(debugger.text(), row.file) << row.name;
        EXPECT_EQ(mDir.read("log.txt"), row.file) << row.name;
    }
}

// A print's further lines take its prefix inside the buffer's cut: every line of it in the file
// begins with the prefix, and a prefix is written whole or not at all.
TEST_F(LogTest, APrintsFurtherLinesCountInItsCut) {
    const std::string prefix = " > p.lua > [1]:  ";
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += std::string(40 + i % 7, 'a' + i % 26) + "\n";
    testing::internal::CaptureStdout();
    kiv_log_print("p.lua > [1]", text.data(), text.size());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), prefix + text + "\n");
    const std::string file = mDir.read("log.txt");
    EXPECT_LE(file.size(), size_t(kLogBufferSize) - 1);
    EXPECT_GE(file.size(), size_t(kLogBufferSize) - 1 - prefix.size() - 48);
    ASSERT_EQ(file.back(), '\n');
    size_t lines = 0;
    for (size_t at = 0; at < file.size(); at = file.find('\n', at) + 1) {
        EXPECT_EQ(file.compare(at, prefix.size(), prefix), 0) << file.substr(at, 60);
        ++lines;
    }
    EXPECT_GT(lines, 200u);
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
