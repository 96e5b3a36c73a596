// The environment of a program a test starts: this process's own without the program's settings
// (ORLQ_*), then the given settings; the start of such a program; and the assertion reports its
// log holds.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform_test {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline std::vector<std::string> childEnvironment(const Settings& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ORLQ_", 5) != 0) env.emplace_back(*e);
    for (const auto& [name, value] : settings)
        env.push_back(name + "=" + value);
    return env;
}

// The settings of a start of the program itself. These runs start and end the program quickly,
// and LeakSanitizer's scan of dynamic TLS at its exit crashes its tracer when it stops a thread
// while that thread updates its table ("Tracer caught signal 11"): unless LSAN_OPTIONS is set, the
// program is checked without TLS as a root, which can only report more. (Not for the stand-in,
// whose server threads still hold their TLS at its exit.)
inline Settings programSettings(Settings settings) {
    if (!std::getenv("LSAN_OPTIONS")) settings.emplace_back("LSAN_OPTIONS", "use_tls=0");
    return settings;
}

// Starts program with args after its name, in that environment, in folder (empty: this one), with
// its output and errors appended to the output file. The child's pid; 0 with *error set when it
// cannot start.
inline pid_t spawnChild(const std::string& program, const std::vector<std::string>& args,
                        const Settings& settings, const std::string& folder, const std::string& output,
                        int* error = nullptr) {
    std::vector<std::string> env = childEnvironment(settings);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error) *error = result;
    return result == 0 ? pid : 0;
}

// The lines of a program's log that report an assertion, "" when there are none: a run the test
// drives must raise none.
inline std::string assertionReports(const std::string& log) {
    std::istringstream lines(log);
    std::string reports;
    for (std::string line; std::getline(lines, line);)
        if (line.find("!!!!!assertion fault in file") != std::string::npos) reports += line + "\n";
    return reports;
}

} // namespace platform_test
