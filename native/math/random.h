// The engine's one pseudo-random source: 15-bit results (0..32767), fixed sequence per seed.
// Not locked: draw on the main thread only.
#pragma once

#include <cstdint>

namespace math {

constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);
int random15(); // next value, 0..kRandomMax

} // namespace math
