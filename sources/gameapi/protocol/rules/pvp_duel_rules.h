// Duels: the client's duel status, the player's own entry and the figures taken from a state.
#pragma once

#include <cstdint>
#include <string_view>

namespace game_logic::pvp_duel {
class DuelStateInfo;
class DuelPlayerStateInfo;
class PVPDuelInfoModule;
} // namespace game_logic::pvp_duel

namespace gameAPI {
namespace duels {

enum DuelStatus : int32_t {
    dsNo = 0,
    dsStarted = 1,
    dsFinished = 2,
    numDuelStatus = 3, // no status known
};

// The client's status of a protocol status: 1 no duel, 4 started, 5 finished; 2, 3 and anything
// else are logged and give dsNo.
DuelStatus duelStatusFromWire(int32_t wire);
// The module tier of the configured reward, counted from 0; 0 when the tier is not valid.
int32_t duelRewardModuleTier(const game_logic::pvp_duel::PVPDuelInfoModule& module);
// The player's own entry among the participants; null when absent or ownPlayerId is empty.
const game_logic::pvp_duel::DuelPlayerStateInfo*
ownDuelEntry(const game_logic::pvp_duel::DuelStateInfo& state, std::string_view ownPlayerId);
// The finish time of the duel: the own entry's duel finish time, set or not, when the entry is
// there, else the state's.
uint32_t duelFinishTime(const game_logic::pvp_duel::DuelStateInfo& state, std::string_view ownPlayerId);
// A duel with at least one fake participant is fake.
bool isFakeDuel(const game_logic::pvp_duel::DuelStateInfo& state);
// Crystals a search answer takes: the configured price of a duel that is not fake.
uint32_t duelSearchPrice(const game_logic::pvp_duel::DuelStateInfo& state);
// The current wins after the total changed from oldTotal to newTotal: the difference is added,
// never going below 0.
uint32_t currentWinsAfterTotal(uint32_t currentWins, uint32_t oldTotal, uint32_t newTotal);

} // namespace duels
} // namespace gameAPI
