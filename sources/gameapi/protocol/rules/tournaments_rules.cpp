#include "sources/gameapi/protocol/rules/tournaments_rules.h"

#include "proto/tournaments.pb.h"

namespace gameAPI {

uint32_t leagueAfterRewardClaim(const game_logic::tournaments::LeagueTournamentEventInfo& record,
                                uint32_t currentLeague, uint32_t highestLeague) {
    if (record.reward_group() != kPromotionRewardGroup || record.league() != currentLeague)
        return currentLeague;
    return currentLeague < highestLeague ? currentLeague + 1 : currentLeague;
}

} // namespace gameAPI
