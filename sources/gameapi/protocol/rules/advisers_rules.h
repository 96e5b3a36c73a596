// Rules of the premium advisor record: activity, remaining time, level and purchase window.
#pragma once

#include <cstdint>

namespace game_logic::advisers {
class PremiumAdviser;
} // namespace game_logic::advisers

namespace gameAPI {
namespace advisers {

// Remaining time of an active premium advisor without an end: 90 days.
constexpr int64_t kNoEndTimeLeft = 7776000;
// Levels of the premium advisor: advisor, chief advisor, high advisor.
constexpr int32_t kNumPremiumLevels = 3;

// The premium advisor as the star base keeps it.
struct PremiumAdvisorState {
    bool active = false;
    bool canBuy = false;
    bool hasFinishTime = false;
    int64_t timeLeft = 0;
    int32_t level = -1;      // 0 to 2 while active
    int64_t canBuyUntil = 0; // kept when the record offers a purchase
};

// Applies a record to the advisor. An active record sets the remaining time (end_time less the
// current server time, or kNoEndTimeLeft without an end) and the level (level − 1); under one
// second left, or without a level of 1 to 3, the advisor stays inactive. An inactive record that
// offers a purchase keeps canBuyUntil (the configuration's "can_buy_until_timestamp") and allows
// it only before that time. Otherwise nothing else changes.
void applyPremiumAdviser(const game_logic::advisers::PremiumAdviser& record, int64_t serverNow,
                         int64_t canBuyUntil, PremiumAdvisorState* state);
// The configuration entry of a level ("level_1" …); "" outside 0 to 2.
const char* premiumLevelKey(int32_t level);

} // namespace advisers
} // namespace gameAPI
