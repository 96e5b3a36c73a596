// The environment of a program a test starts: this process's own without the program's settings
// (ORLQ_*), then the given settings; and the assertion reports its log holds.
#pragma once

#include <cstring>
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
