// The simple (one code point to one code point) case mappings of Unicode 6.0.0, compressed into
// ranges. Constant data: read-only and safe from any thread.
#pragma once

#include <cstdint>

// Indexes into CaseRange::delta.
enum CaseIndex : int {
    UpperCase = 0,
    LowerCase = 1,
    TitleCase = 2,
    MaxCase = 3,
};

// In all three deltas: code points from lo alternate upper case, lower case, upper, lower...
constexpr int32_t kUpperLower = 0x110000;

struct CaseRange {
    uint32_t lo;
    uint32_t hi;            // inclusive
    int32_t delta[MaxCase]; // added to a code point for each case, or kUpperLower
};

constexpr uint32_t kNumCaseRanges = 258;

// Sorted by lo, not overlapping.
extern const CaseRange gCaseRanges[kNumCaseRanges];
