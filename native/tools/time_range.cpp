#include "native/tools/time_range.h"

#include "native/core/assert.h"

float TimeRange::getProgress() const {
    if (isBeforeStart()) return 0.0f;
    if (isFinished()) return 1.0f;
    if (!KIV_ASSERT((mEnd - mStart) != 0)) return 1.0f;
    return (mTime - mStart) / (mEnd - mStart);
}
