#include "native/math/random.h"

#include "native/core/assert.h"

namespace math {

namespace {
RandomStream gEngine;
RandomStream gLogic(kBattleSeed);
} // namespace

// Linear congruential generator; the high bits of the state are the well-mixed ones.
int RandomStream::next15() {
    mState = mState * 214013u + 2531011u;
    return (int)((mState >> 16) & 0x7FFFu);
}

int RandomStream::nextInt(int min, int max) {
    if (!KIV_ASSERT(max >= min)) return min;
    // 64-bit, so the full int range does not overflow the span.
    const int64_t span = (int64_t)max - min + 1;
    return (int)(min + next15() % span);
}

void seedRandom(uint32_t seed) {
    gEngine.seed(seed);
}

int random15() {
    return gEngine.next15();
}

float random01() {
    return float(random15() % 10001) * 0.0001f;
}

float randomFloat(float min, float max) {
    return min + random01() * (max - min);
}

bool randomBool() {
    return (random15() & 1) != 0;
}

RandomStream& logicRandom() {
    return gLogic;
}

} // namespace math
