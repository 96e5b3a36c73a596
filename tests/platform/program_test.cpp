// The program itself: started on the test display, stopped with a termination signal (which the
// window layer turns into a close), twice in the same folder.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The program lies in the build tree beside the tests: <build>/sources/root/orlq.
std::string programPath() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "sources" / "root" / "orlq").string();
}

class ProgramTest : public ::testing::Test {
protected:
    // Starts the program in the folder, waits until the engine has started, lets it run, closes it
    // and returns its exit status (-1 when it had to be killed).
    int runOnce() {
        const std::string program = programPath();
        if (!std::filesystem::exists(program)) {
            ADD_FAILURE() << "build the program first: " << program;
            return -1;
        }
        std::filesystem::remove(mDir.file("log.txt")); // wait for this start's own lines
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, mDir.path().c_str());
        const std::string output = mDir.file("output.txt");
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        pid_t pid = 0;
        const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            ADD_FAILURE() << "cannot start the program: " << error;
            return -1;
        }
        const bool started =
            waitFor([&] { return mDir.read("log.txt").find("Hello world!\n") != std::string::npos; });
        EXPECT_TRUE(started) << mDir.read("output.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // some frames
        kill(pid, SIGTERM);
        int status = 0;
        const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end after the close";
            return -1;
        }
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                       << mDir.read("output.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    template <class Condition> static bool waitFor(Condition condition) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static std::string deviceIdIn(const std::string& log) {
        const std::string marker = "DeviceID is '";
        const size_t at = log.find(marker);
        if (at == std::string::npos) return "";
        return log.substr(at + marker.size(), log.find('\'', at + marker.size()) - at - marker.size());
    }

    test::TempDir mDir;
};

void expectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t last = 0;
    for (const std::string& line : lines) {
        const size_t at = log.find(line, last);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        last = at + line.size();
    }
}

TEST_F(ProgramTest, OpensRunsAndClosesCleanlyTwice) {
    ASSERT_EQ(runOnce(), 0) << mDir.read("output.txt");
    const std::string firstLog = mDir.read("log.txt");
    expectInOrder(firstLog, {"Use OpenGL GAPI!\n", "Device specific texture extension is '.dds'\n",
                             "No device ID found, generate new...\n", "DeviceID is '", "Hello world!\n",
                             "Shutdowning...\n", "Good bye...\n"});
    for (const char* folder : {"documents", "cache", "public_documents", "storage"})
        EXPECT_TRUE(std::filesystem::is_directory(mDir.file(folder))) << folder;
    const std::string deviceFile = mDir.read("documents/x");
    EXPECT_EQ(deviceFile.size(), 69u);
    const std::string firstId = deviceIdIn(firstLog);
    EXPECT_EQ(firstId.size(), 36u);

    // The next start finds everything in place: the same id, the file untouched.
    ASSERT_EQ(runOnce(), 0) << mDir.read("output.txt");
    const std::string secondLog = mDir.read("log.txt");
    EXPECT_EQ(secondLog.find("No device ID found"), std::string::npos) << secondLog;
    EXPECT_EQ(deviceIdIn(secondLog), firstId);
    EXPECT_EQ(mDir.read("documents/x"), deviceFile);
    expectInOrder(secondLog, {"Hello world!\n", "Shutdowning...\n", "Good bye...\n"});
}

} // namespace
