// The stand-in server program started beside a test, with its state in a folder of its own, and
// the build tree the test runs from.
#pragma once

#include "tests/platform/child_environment.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace standin_process {

// The build tree: a program test lies in <build>/sources/root.
inline std::filesystem::path buildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path();
}

// The build tree's program beside a copy of its resources in folder whose script of that path
// (below the resources) ends with chunk: the platform finds the resources beside the program it
// runs. The copy's path.
inline std::string programWithScript(const test::TempDir& folder, const std::string& script,
                                     const std::string& chunk) {
    const std::filesystem::path built = buildDir() / "sources" / "root";
    std::filesystem::copy(built / "resources.src", folder.file("resources.src"),
                          std::filesystem::copy_options::recursive);
    std::ofstream(folder.file("resources.src/" + script), std::ios::app) << "\n" << chunk;
    std::error_code linked;
    std::filesystem::create_hard_link(built / "orlq", folder.file("orlq"), linked);
    if (linked) std::filesystem::copy_file(built / "orlq", folder.file("orlq"));
    return folder.file("orlq");
}

// The stand-in server program with its state in dir's "state" folder; stopped when it goes.
class Standin {
public:
    ~Standin() { stop(); }
    // Starts it with more arguments after its own and reads the settings it writes, NAME=value a line.
    bool start(const test::TempDir& dir, platform_test::Settings* settings,
               const std::vector<std::string>& more = {}) {
        const std::string program = (buildDir() / "tools" / "standin" / "orlq_standin").string();
        std::vector<std::string> args = {"--state", dir.file("state"), "--env", dir.file("env")};
        args.insert(args.end(), more.begin(), more.end());
        mPid = platform_test::spawnChild(program, args, {}, "", dir.file("standin.txt"));
        if (mPid == 0) return false;
        // Only a hang reaches the limit: the sanitizer build on a loaded machine is slow.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (dir.read("env").empty()) {
            if (std::chrono::steady_clock::now() > deadline || waitpid(mPid, nullptr, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::istringstream lines(dir.read("env"));
        for (std::string line; std::getline(lines, line);)
            if (const size_t equals = line.find('='); equals != std::string::npos)
                settings->emplace_back(line.substr(0, equals), line.substr(equals + 1));
        return settings->size() == 3;
    }
    void stop() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = 0;
    }

private:
    pid_t mPid = 0;
};

} // namespace standin_process
