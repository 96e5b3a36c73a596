#include "native/game/effects/timerange.h"

#include "native/core/assert.h"
#include "native/math/random.h"

float TimeRange::getProgress() const {
    if (isBeforeStart()) return 0.0f;
    if (isFinished()) return 1.0f;
    if (!KIV_ASSERT((mEnd - mStart) != 0)) return 1.0f;
    return (mTime - mStart) / (mEnd - mStart);
}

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
