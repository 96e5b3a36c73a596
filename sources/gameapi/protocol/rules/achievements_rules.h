// Rules of the achievement record: progress towards the next star and claiming it.
#pragma once

#include <cstdint>

namespace gameAPI {
namespace achievements {

// Stars an achievement has.
constexpr uint32_t kMaxStars = 3;

// Percent of the next star's target reached: progress × 100 / target within 0 to 100; 0 when
// the target is not positive.
int32_t completePercent(uint32_t progress, int64_t target);
// A star can be claimed while fewer than kMaxStars are claimed and the percent reaches 100.
bool canClaimReward(uint32_t numStars, int32_t completePercent);
// The index of the next star's record among numConfiguredStars records; -1 when there is none.
int32_t nextStarIndex(uint32_t numStars, uint32_t numConfiguredStars);

} // namespace achievements
} // namespace gameAPI
