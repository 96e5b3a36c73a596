// The engine's one pseudo-random source: 15-bit results (0..32767), fixed sequence per seed.
// Not locked: draw on the main thread only.
#pragma once

#include <cstdint>

namespace math {

constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);
int random15(); // next value, 0..kRandomMax
// (random15 mod 10001) x 0.0001: one of 0, 0.0001, ..., 1, both ends included.
float random01();
float randomFloat(float min, float max); // min + random01 x (max - min)
bool randomBool();                       // the next value is odd

} // namespace math
