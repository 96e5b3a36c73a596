#include "sources/gameapi/protocol/rules/achievements_rules.h"

#include <algorithm>

namespace gameAPI {
namespace achievements {

int32_t completePercent(uint32_t progress, int64_t target) {
    if (target <= 0) return 0;
    // A 64-bit product: progress × 100 does not fit 32 bits for large counters.
    const int64_t percent = int64_t(progress) * 100 / target;
    return int32_t(std::clamp<int64_t>(percent, 0, 100));
}

bool canClaimReward(uint32_t numStars, int32_t completePercent) {
    return numStars < kMaxStars && completePercent >= 100;
}

int32_t nextStarIndex(uint32_t numStars, uint32_t numConfiguredStars) {
    return numStars < kMaxStars && numStars < numConfiguredStars ? int32_t(numStars) : -1;
}

} // namespace achievements
} // namespace gameAPI
