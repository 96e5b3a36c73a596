// The two common bases of sprite effects: one that interpolates over a
// window and one that waits, then acts once.
#pragma once

#include "native/game/gamesprite/gamesprite.h"
#include "native/tools/time_range.h"

#include <cstdint>

class TimeRangeAffector : public GameSprite::Affector {
public:
    TimeRangeAffector(float timeStart, float timeEnd) : mTimeRange(timeStart, timeEnd) {}
    const TimeRange& getTimeRange() const { return mTimeRange; }
    void setTimeRange(const TimeRange& range) { mTimeRange = range; } // re-timing keeps the kind's state

protected:
    TimeRange mTimeRange;
};

// Waits its delay, then applies once and finishes; a delay of 0 or less acts on the first update.
class SetValueAffector : public GameSprite::Affector {
public:
    explicit SetValueAffector(float delay) : mDelay(delay), mTimeLeft(delay) {}
    bool update(GameSprite* sprite, float dt) override;
    virtual void apply(GameSprite* sprite) = 0;
    float getTimeLeft() const { return mTimeLeft; }

protected:
    float mDelay;
    float mTimeLeft;
};

namespace effects {

// The draw order of a point at height y, as map objects get it: 1000 + y + offset, truncated
// toward zero; heights beyond the int range are held at its ends, and NaN gives 0.
int layerAtHeight(float y, int32_t offset);

// A uniform value in [lo, hi] from the engine's random source: random15 / 32767 x (hi - lo) + lo.
float randomIn(float lo, float hi);

} // namespace effects
