// The terminal clear of the developer hot keys: written to a terminal, never into a pipe or file.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace console_test {
namespace {

// The standard output goes to fd while it lives.
class StdoutTo {
public:
    explicit StdoutTo(int fd) {
        std::fflush(stdout);
        mSaved = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
    }
    ~StdoutTo() {
        std::fflush(stdout);
        dup2(mSaved, STDOUT_FILENO);
        close(mSaved);
    }

private:
    int mSaved;
};

// What fd has to read within a second.
std::string drain(int fd) {
    std::string out;
    pollfd p = {fd, POLLIN, 0};
    char buffer[256];
    while (poll(&p, 1, out.empty() ? 1000 : 50) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        out.append(buffer, size_t(n));
    }
    return out;
}

TEST(Console, ClearsATerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    bool cleared = false;
    {
        StdoutTo redirect(terminal);
        cleared = kiv_console::clear();
    }
    EXPECT_TRUE(cleared);
    EXPECT_EQ(drain(master), "\x1b[H\x1b[2J\x1b[3J");
    close(terminal);
    close(master);
}

TEST(Console, LeavesAPipeAlone) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    bool cleared = true;
    {
        StdoutTo redirect(fds[1]);
        cleared = kiv_console::clear();
    }
    EXPECT_FALSE(cleared);
    close(fds[1]);
    char byte;
    EXPECT_EQ(read(fds[0], &byte, 1), 0); // end of the pipe, nothing written
    close(fds[0]);
}

} // namespace
} // namespace console_test
