/*
 * Checks how links and mail requests reach the desktop's opener, by running a shell script in its
 * place and comparing the text it leaves in a temporary file. The opener is a separate process, so
 * tests read that file through opened(), which waits first. Refusals and a missing opener are
 * checked through the captured log. Tests that need another opener overwrite the script or change
 * the PATH after SetUp() has run.
 */
#include "platform/shell.h"

#include "tests/platform/platform_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace shell_test {

namespace {

// A stand-in xdg-open first on the PATH that appends its argument count and arguments to a file.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + mDir.file("opened") +
                                   "'\nprintf '\\n' >> '" + mDir.file("opened") + "'\n";
        mDir.write("xdg-open", script);
        // The PATH search only takes a file that may be executed.
        std::filesystem::permissions(mDir.file("xdg-open"), std::filesystem::perms::owner_all);
        // The old PATH stays behind the directory because a script may need ordinary tools, such
        // as grep in the broken pipe test.
        mEnv.set("PATH", (mDir.path() + ":" + getenv("PATH")).c_str());
    }
    // The lines the stand-in wrote, after every started one has ended.
    std::string opened() {
        // Without the wait the file could still be absent or half written.
        kiv_win32::waitForOpeners();
        return mDir.read("opened");
    }

    // Members are destroyed in reverse order, so the directory outlasts mEnv, whose PATH names it.
    test::TempDir mDir;
    platform_test::ScopedEnv mEnv;
};

TEST_F(ShellTest, WebAndMailLinksAreOpenedAsOneArgument) {
    // The space, & and $(id) would be split or run if the link passed through a shell unquoted;
    // the upper-case link shows that the scheme's case does not matter.
    const char* links[] = {"https://example.org/a b?c=1&d=$(id)", "http://example.org", "HTTPS://EXAMPLE.ORG",
                           "mailto:someone@example.org"};
    std::string expected;
    for (const char* link : links) {
        kiv_win32::openURL(link);
        expected += std::string("1|") + link + "|\n";
        EXPECT_EQ(opened(), expected) << link;
    }
}

// The program ignores SIGPIPE; the opener, a shell script, starts with the default.
TEST_F(ShellTest, TheOpenerDiesOfABrokenPipeAsUsual) {
    // $$ is the script's own process id, so grep reads the signal mask of the shell and not its
    // own.
    mDir.write("xdg-open", "#!/bin/sh\ngrep SigIgn /proc/$$/status > '" + mDir.file("opened") + "'\n");
    // An ignored signal stays ignored across exec, so the opener would inherit this unless it is
    // reset for it.
    const auto previous = signal(SIGPIPE, SIG_IGN);
    kiv_win32::openURL("https://example.org");
    signal(SIGPIPE, previous);
    const std::string line = opened();
    // A prefix test: an empty file would otherwise parse as mask 0 and pass.
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    const unsigned long long ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
    // Signal n is bit n - 1 of the mask: SIGPIPE, 13 on Linux, is bit 12 or 0x1000.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << line;
}

TEST_F(ShellTest, OtherTextsAreRefused) {
    const char* refused[] = {"file:///etc/passwd",
                             "javascript:alert(1)",
                             "-h",
                             "--version",
                             "http",
                             "httpx://example.org",
                             "ftp://example.org",
                             " https://example.org",
                             "example.org"};
    for (const char* text : refused) {
        // A new capture for each text, so an earlier refusal cannot satisfy this check.
        test::LogCapture log;
        kiv_win32::openURL(text);
        EXPECT_TRUE(log.contains("Refused to open")) << text;
    }
    test::LogCapture log;
    kiv_win32::openURL("");
    kiv_win32::openURL(nullptr);
    EXPECT_EQ(log.text(), "") << "an empty link is ignored";
    EXPECT_EQ(opened(), "");
}

// Subject and body are percent-encoded: a reported name can neither add recipients nor cut the
// body short.
TEST_F(ShellTest, MailLinkEncodesSubjectAndBody) {
    // Openers run concurrently: wait for each before starting the next so the lines keep their order.
    const struct {
        const char *subject, *body, *link;
    } cases[] = {
        {"Bug & more", "line one\nfish&chips=1",
         "mailto:support@example.org?Subject=Bug%20%26%20more&body=line%20one%0Afish%26chips%3D1"},
        {"Report", "name: x&cc=a@b.c #1 100%",
         "mailto:support@example.org?Subject=Report&body=name%3A%20x%26cc%3Da%40b.c%20%231%20100%25"},
        {"\xC3\xA9t\xC3\xA9", "a+b", "mailto:support@example.org?Subject=%C3%A9t%C3%A9&body=a%2Bb"},
    };
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_TRUE(kiv_win32::sendMail("support@example.org", c.subject, c.body));
        expected += std::string("1|") + c.link + "|\n";
        EXPECT_EQ(opened(), expected) << c.subject;
    }
    // Null counts as an empty text for all three parts, and the opener still runs.
    EXPECT_TRUE(kiv_win32::sendMail(nullptr, nullptr, nullptr));
    EXPECT_EQ(opened(), expected + "1|mailto:?Subject=&body=|\n");
}

TEST_F(ShellTest, AMissingHandlerFailsTheMail) {
    mEnv.set("PATH", mDir.file("nothing-here").c_str());
    test::LogCapture log;
    EXPECT_FALSE(kiv_win32::sendMail("a@example.org", "s", "b"));
    EXPECT_TRUE(log.contains("Fail to send email, error code is '2'\n"));
    kiv_win32::openURL("https://example.org");
    EXPECT_TRUE(log.contains("Fail to open URL 'https://example.org'"));
}

TEST_F(ShellTest, ManyOpenersDoNotPileUp) {
    for (int i = 0; i < 40; ++i)
        kiv_win32::openURL("https://example.org/many");
    // Waits for all 40. Each script run writes one newline, so the newlines count the runs
    // whatever order they finish in.
    std::string text = opened();
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 40u);
}

} // namespace

} // namespace shell_test
