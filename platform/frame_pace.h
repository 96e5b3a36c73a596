// The schedule of a run loop that paces its frames itself: one frame a period. The next frame is
// due a period after the previous one was due, so waking a little late costs no frame; a frame that
// started more than a period late starts a new beat instead, so a stall gives no burst of frames.
// Times are counter ticks (kiv_time::kCounterFrequency a second).
#pragma once

#include "native/core/time.h"

#include <cstdint>

namespace kiv_window {

class FramePace {
public:
    static constexpr int64_t kTicksPerMs = kiv_time::kCounterFrequency / 1000;

    explicit FramePace(int64_t period) : mPeriod(period > 0 ? period : 0) {}

    bool paced() const { return mPeriod > 0; }
    // Whole milliseconds to wait at now until the next frame is due, rounded up; 0 when it is due
    // (always without a period, and before the first frame).
    int msUntilDue(int64_t now) const {
        if (!mPeriod || !mStarted || now >= mDue) return 0;
        const int64_t ms = (mDue - now + kTicksPerMs - 1) / kTicksPerMs;
        return ms < INT32_MAX ? int(ms) : INT32_MAX;
    }
    // A frame starts at now.
    void start(int64_t now) {
        mDue = mStarted && now - mDue < mPeriod ? mDue + mPeriod : now + mPeriod;
        mStarted = true;
    }

private:
    int64_t mPeriod;
    int64_t mDue = 0;
    bool mStarted = false;
};

} // namespace kiv_window
