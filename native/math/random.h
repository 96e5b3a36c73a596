// The engine's pseudo-random sources: 15-bit results (0..32767), fixed sequence per seed.
// Not locked: draw on the main thread only.
#pragma once

#include <cstdint>

namespace math {

constexpr int kRandomMax = 32767;

// One seedable stream of the generator, with a state of its own.
class RandomStream {
public:
    explicit RandomStream(uint32_t seed = 1) : mState(seed) {}
    void seed(uint32_t seed) { mState = seed; }
    int next15();                  // 0..kRandomMax
    int nextInt(int min, int max); // min..max, both included
    uint32_t state() const { return mState; }

private:
    uint32_t mState;
};

// The engine's source, for everything cosmetic (effects, sprite templates, sounds, idle motion).
void seedRandom(uint32_t seed);
int random15(); // next value, 0..kRandomMax
// (random15 mod 10001) x 0.0001: one of 0, 0.0001, ..., 1, both ends included.
float random01();
float randomFloat(float min, float max); // min + random01 x (max - min)
bool randomBool();                       // the next value is odd

// The battle logic's own stream: every draw that decides what a battle writes to its attack log.
// Nothing cosmetic draws from it, so how many particles were drawn never shifts a battle.
RandomStream& logicRandom();
constexpr uint32_t kBattleSeed = 1; // the stream's seed at every battle's start

} // namespace math
