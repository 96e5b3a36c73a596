// A start/end window on an object's own clock, used by effects and anything else that runs for a
// while: the clock starts at 0 and grows with update.
#pragma once

// In seconds; the second value is an end time, not a duration.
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
    float getProgress() const {
        if (isBeforeStart()) return 0.0f;
        if (isFinished()) return 1.0f;
        const float length = mEnd - mStart;
        if (length == 0) return emptyWindowProgress(); // unreachable for ordered numbers
        return (mTime - mStart) / length;
    }

private:
    static float emptyWindowProgress(); // asserts; 1
    float mTime;
    float mStart;
    float mEnd;
};
