#include "native/math/random.h"

namespace math {

namespace {
// Linear congruential generator; the high bits of the state are the well-mixed ones.
uint32_t gState = 1;
} // namespace

void seedRandom(uint32_t seed) {
    gState = seed;
}

int random15() {
    gState = gState * 214013u + 2531011u;
    return (int)((gState >> 16) & 0x7FFFu);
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

} // namespace math
