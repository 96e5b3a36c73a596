// Duel tournament: the scripts' status, the player's place and the price of skipping the
// countdown.
#pragma once

#include <cstdint>
#include <optional>

namespace game_logic::pvp_duel_tournament {
class TournamentPlayerStateInfo;
}

namespace gameAPI {

// The scripts' default divisor of the countdown skip price.
constexpr float kCountdownSkipCoefficientDefault = 10.0f;

// The scripts' status of a protocol status (status − 1, 1 to 6); false for any other.
bool tournamentStatusFromWire(int32_t wire, int32_t* out);
// Rows are read in the active, countdown, buffering and finished statuses.
bool tournamentShowsScoreboard(int32_t wireStatus);
// The player's place: the position, from 1, of the row with the player's id; 0 when the status
// shows no scoreboard or no row matches.
uint32_t tournamentPlace(const game_logic::pvp_duel_tournament::TournamentPlayerStateInfo& state);
// Seconds until the countdown ends, never negative.
int64_t countdownSecondsLeft(const game_logic::pvp_duel_tournament::TournamentPlayerStateInfo& state,
                             int64_t serverNow);
// The crystals to skip the countdown: the server's price for an event with a crystal reward,
// else crystalPrice (the price of the seconds left) divided by the configured coefficient (the
// default when missing, zero, negative or not finite), at least 1.
uint32_t countdownSkipPrice(const game_logic::pvp_duel_tournament::TournamentPlayerStateInfo& state,
                            uint32_t crystalPrice, std::optional<float> coefficient);

} // namespace gameAPI
