// Reads a test's .lua file from the source tree (path from the repository root) for the Lua
// fixtures' run(); an empty text when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace test {

inline std::string luaScriptFile(const std::string& relative) {
#ifdef KIV_SOURCE_DIR
    std::ifstream in(std::string(KIV_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
#else
    (void)relative;
    return std::string();
#endif
}

} // namespace test
