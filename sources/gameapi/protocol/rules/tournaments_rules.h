// Tournament rewards: the league promotion that a claimed league reward gives.
#pragma once

#include <cstdint>

namespace game_logic::tournaments {
class LeagueTournamentEventInfo;
}

namespace gameAPI {

// The reward group that promotes.
constexpr int32_t kPromotionRewardGroup = 1;

// The player's league after claiming a reward with this league record: one higher when the
// record's reward group promotes and names the current league, unless that is the highest.
uint32_t leagueAfterRewardClaim(const game_logic::tournaments::LeagueTournamentEventInfo& record,
                                uint32_t currentLeague, uint32_t highestLeague);

} // namespace gameAPI
