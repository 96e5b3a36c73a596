/*
 * Translates a premium adviser record into the state kept by the game. An active record is judged
 * by its end time and level; the purchase window is looked at only when the record is inactive.
 */
#include "sources/gameapi/protocol/rules/advisers_rules.h"

#include "native/core/log.h"
#include "proto/advisers.pb.h"

namespace gameAPI {
namespace advisers {

namespace {

constexpr const char* kLevelKeys[kNumPremiumLevels] = {"level_1", "level_2", "level_3"};

} // namespace

void applyPremiumAdviser(const game_logic::advisers::PremiumAdviser& record, int64_t serverNow,
                         int64_t canBuyUntil, PremiumAdvisorState* state) {
    state->active = record.active();
    state->canBuy = record.can_buy();
    if (record.active()) {
        state->hasFinishTime = record.end_time() != 0;
        // Signed and wide: an end in the past gives a negative time left, not a huge one.
        state->timeLeft = state->hasFinishTime ? int64_t(record.end_time()) - serverNow : kNoEndTimeLeft;
        const uint32_t level = record.level();
        if (level < 1 || level > uint32_t(kNumPremiumLevels)) {
            KIV_LOG_ERROR("Premium advisor level %u is not 1 to %d; the advisor stays inactive\n", level,
                          kNumPremiumLevels);
            // The time left computed above stays in the state; only the level and the active flag
            // are reset.
            state->level = -1;
            state->active = false;
            return;
        }
        // Levels 1 to 3 become indexes 0 to 2 of kLevelKeys, so level 3 is kept as 2 and gives
        // "level_3".
        state->level = int32_t(level) - 1;
        if (state->timeLeft < 1) state->active = false;
        return;
    }
    if (record.can_buy()) {
        state->canBuyUntil = canBuyUntil;
        // The limit itself is excluded: at serverNow equal to canBuyUntil the purchase is already
        // closed.
        state->canBuy = serverNow < canBuyUntil;
    }
}

const char* premiumLevelKey(int32_t level) {
    return level >= 0 && level < kNumPremiumLevels ? kLevelKeys[level] : "";
}

} // namespace advisers
} // namespace gameAPI
