#include "sources/gameapi/protocol/rules/pvp_duel_tournament_rules.h"

#include "proto/pvp_duel_tournament.pb.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

using namespace game_logic::pvp_duel_tournament;

bool tournamentStatusFromWire(int32_t wire, int32_t* out) {
    if (wire < TOURNAMENT_INACTIVE || wire > TOURNAMENT_FINISHED) return false;
    if (out) *out = wire - 1;
    return true;
}

bool tournamentShowsScoreboard(int32_t wireStatus) {
    return wireStatus >= TOURNAMENT_ACTIVE && wireStatus <= TOURNAMENT_FINISHED;
}

uint32_t tournamentPlace(const TournamentPlayerStateInfo& state) {
    if (!tournamentShowsScoreboard(state.status()) || state.player_id().empty()) return 0;
    for (int32_t i = 0; i < state.scoreboard_size(); ++i)
        if (state.scoreboard(i).player_id() == state.player_id()) return uint32_t(i) + 1;
    return 0;
}

int64_t countdownSecondsLeft(const TournamentPlayerStateInfo& state, int64_t serverNow) {
    return std::max<int64_t>(0, int64_t(state.countdown_timestamp()) - serverNow);
}

uint32_t countdownSkipPrice(const TournamentPlayerStateInfo& state, uint32_t crystalPrice,
                            std::optional<float> coefficient) {
    if (state.is_event() && state.crystals_reward() > 0) return state.finish_countdown_crystals();
    float divisor = coefficient.value_or(kCountdownSkipCoefficientDefault);
    // A zero coefficient would divide by zero: it counts as missing, as do unusable values.
    if (!std::isfinite(divisor) || divisor <= 0.0f) divisor = kCountdownSkipCoefficientDefault;
    const double price = std::floor(double(crystalPrice) / double(divisor));
    return uint32_t(std::clamp(price, 1.0, double(UINT32_MAX)));
}

} // namespace gameAPI
