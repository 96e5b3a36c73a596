/*
 * Limits the repeated fields of a war state to the entries the client holds, and derives the join
 * countdown and the own member count from it. The member lookup runs over the held corporations
 * only, so a match behind them is not found.
 */
#include "sources/gameapi/protocol/rules/corporation_war_rules.h"

#include "proto/corporation_war.pb.h"

#include <algorithm>

namespace gameAPI {

using game_logic::corporation_war::CorporationWarState;

int32_t heldWarCorporations(const CorporationWarState& state) {
    return std::min(state.corporations_size(), kWarCorporationsHeld);
}

int32_t heldWarRewards(const CorporationWarState& state) {
    return std::min(state.rewards_size(), kWarRewardsHeld);
}

int32_t countedLastWarResults(const CorporationWarState& state) {
    if (state.status() != game_logic::corporation_war::NO_ACTIVE) return 0;
    return std::min(state.last_war_results_size(), kLastWarResultsHeld);
}

int64_t warJoinTimeLeft(const CorporationWarState& state, int64_t serverNow) {
    if (state.can_join_war()) return 0;
    // Widened to signed 64 bits so that a time already past goes negative and then becomes 0:
    // until 100 at now 130 gives -30, then 0.
    return std::max<int64_t>(0, int64_t(state.cant_join_until()) - serverNow);
}

uint32_t ownWarCorporationMembers(const CorporationWarState& state, std::string_view ownCorporationId) {
    if (ownCorporationId.empty() || ownCorporationId.size() > kWarCorporationTextMax) return 0;
    for (int32_t i = 0; i < heldWarCorporations(state); ++i) {
        const game_logic::corporation_war::Corporation& corporation = state.corporations(i);
        if (!corporation.has_corporation_id() || corporation.corporation_id() != ownCorporationId) continue;
        // The first match ends the search, even when it carries no count.
        return corporation.has_members_count() ? corporation.members_count() : 0;
    }
    return 0;
}

} // namespace gameAPI
