#include "native/game/effects/timerange.h"

#include "native/math/random.h"

bool SetValueAffector::update(GameSprite* sprite, float dt) {
    mTimeLeft -= dt;
    if (mTimeLeft > 0.0f) return true;
    apply(sprite);
    return false;
}

namespace effects {

float randomIn(float lo, float hi) {
    return float(math::random15()) / float(math::kRandomMax) * (hi - lo) + lo;
}

} // namespace effects
