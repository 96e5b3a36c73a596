#include "native/math/math.h"

#include "native/core/assert.h"
#include "native/math/random.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdint>

namespace math {

int clamp(int value, int min, int max) {
    return std::min(std::max(value, min), max);
}

float clamp(float value, float min, float max) {
    return std::min(std::max(value, min), max);
}

int addLayers(int64_t layer, int64_t offset) {
    int64_t sum;
    // Only terms of one sign overflow, and then past the end on their side.
    if (__builtin_add_overflow(layer, offset, &sum)) return layer > 0 ? INT32_MAX : INT32_MIN;
    return int(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int randomInt(int min, int max) {
    if (!KIV_ASSERT(max >= min)) return min;
    // 64-bit, so the full int range does not overflow the span.
    int64_t span = (int64_t)max - min + 1;
    return (int)(min + random15() % span);
}

} // namespace math

namespace math {

float signedDistanceToLine(const Vec2& point, const Vec2& a, const Vec2& b) {
    const Vec2 n = glm::normalize(Vec2(b.y - a.y, a.x - b.x));
    return glm::dot(n, point - a);
}

} // namespace math
