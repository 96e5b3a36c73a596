/*
 * Counts down one-shot effects, which act on the update that uses up their delay, and provides the
 * shared helpers for draw order and random ranges.
 */
#include "native/game/effects/timerange.h"

#include "native/math/random.h"

bool SetValueAffector::update(GameSprite* sprite, float dt) {
    mTimeLeft -= dt;
    if (mTimeLeft > 0.0f) return true;
    apply(sprite);
    return false;
}

namespace effects {

int layerAtHeight(float y, int32_t offset) {
    const float layer = 1000.0f + y + float(offset);
    // Only NaN differs from itself. It and the out-of-range values must be caught before the cast,
    // which is undefined for them.
    if (!(layer == layer)) return 0;
    if (layer >= 2147483648.0f) return INT32_MAX;
    if (layer <= -2147483648.0f) return INT32_MIN;
    return int(layer);
}

float randomIn(float lo, float hi) {
    return float(math::random15()) / float(math::kRandomMax) * (hi - lo) + lo;
}

} // namespace effects
