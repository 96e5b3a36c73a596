// Time windows of sprite effects and the two common effect bases: one that interpolates over a
// window and one that waits, then acts once.
#pragma once

#include "native/game/gamesprite/gamesprite.h"

// A window on an effect's own clock, in seconds: the clock starts at 0 and grows with update; the
// second value is an end time, not a duration.
class TimeRange {
public:
    TimeRange() { set(0.0f, 0.0f); }
    TimeRange(float start, float end) { set(start, end); }

    void set(float start, float end) {
        mTime = 0.0f;
        mStart = start;
        mEnd = end;
    }
    void setTime(float t) { mTime = t; }
    void update(float dt) { mTime += dt; } // no clamping: the time keeps growing past the end

    float getTime() const { return mTime; }
    float getStart() const { return mStart; }
    float getEnd() const { return mEnd; }
    float getElapsed() const { return mTime - mStart; } // negative before the start
    bool isBeforeStart() const { return mStart > mTime; }
    bool isActive() const { return mTime >= mStart && mTime < mEnd; }
    bool isFinished() const { return mTime >= mEnd; }
    // 0 before the start, 1 once finished, the share of the window in between. A window whose end
    // is not above its start jumps from 0 to 1.
    float getProgress() const;

private:
    float mTime;
    float mStart;
    float mEnd;
};

class TimeRangeAffector : public GameSprite::Affector {
public:
    TimeRangeAffector(float timeStart, float timeEnd) : mTimeRange(timeStart, timeEnd) {}
    const TimeRange& getTimeRange() const { return mTimeRange; }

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

// A uniform value in [lo, hi] from the engine's random source: random15 / 32767 x (hi - lo) + lo.
float randomIn(float lo, float hi);

} // namespace effects
