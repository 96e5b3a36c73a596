// The environment of a program a test starts: this process's own without the program's settings
// (ORLQ_*), then the given settings.
#pragma once

#include <cstring>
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

} // namespace platform_test
