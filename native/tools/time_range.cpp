/*
 * Keeps the assertion for a zero-length window out of the header.
 */
#include "native/tools/time_range.h"

#include "native/core/assert.h"

float TimeRange::emptyWindowProgress() {
    KIV_ASSERT_MSG(false, "(mEnd - mStart) != 0");
    return 1.0f;
}
