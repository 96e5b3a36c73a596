// Reproducible random test data.
#pragma once

#include <random>
#include <string>

namespace test {

inline std::string randomBytes(std::mt19937& rng, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

} // namespace test
