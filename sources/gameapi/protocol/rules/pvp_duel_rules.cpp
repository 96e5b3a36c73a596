#include "sources/gameapi/protocol/rules/pvp_duel_rules.h"

#include "native/core/log.h"
#include "proto/pvp_duel.pb.h"

#include <algorithm>

namespace gameAPI {
namespace duels {

using namespace game_logic::pvp_duel;

DuelStatus duelStatusFromWire(int32_t wire) {
    switch (wire) {
    case DUEL_STATUS_NONE:
        return dsNo;
    case DUEL_STATUS_STARTED:
        return dsStarted;
    case DUEL_STATUS_FINISHED:
        return dsFinished;
    default:
        KIV_LOG_ERROR("Unknown proto duel status!\n");
        return dsNo;
    }
}

int32_t duelRewardModuleTier(const PVPDuelInfoModule& module) {
    const int32_t tier = module.tier();
    return tier >= 1 && tier <= 3 ? tier - 1 : 0;
}

const DuelPlayerStateInfo* ownDuelEntry(const DuelStateInfo& state, std::string_view ownPlayerId) {
    if (ownPlayerId.empty()) return nullptr;
    for (const DuelPlayerStateInfo& player : state.players())
        if (player.player_id() == ownPlayerId) return &player;
    return nullptr;
}

uint32_t duelFinishTime(const DuelStateInfo& state, std::string_view ownPlayerId) {
    const DuelPlayerStateInfo* own = ownDuelEntry(state, ownPlayerId);
    return own ? own->duel_finish_timestamp() : state.finish_timestamp();
}

bool isFakeDuel(const DuelStateInfo& state) {
    return std::any_of(state.players().begin(), state.players().end(),
                       [](const DuelPlayerStateInfo& player) { return player.is_fake(); });
}

uint32_t duelSearchPrice(const DuelStateInfo& state) {
    return isFakeDuel(state) ? 0 : state.config().price_crystals();
}

uint32_t currentWinsAfterTotal(uint32_t currentWins, uint32_t oldTotal, uint32_t newTotal) {
    const int64_t wins = int64_t(currentWins) + (int64_t(newTotal) - int64_t(oldTotal));
    return uint32_t(std::clamp<int64_t>(wins, 0, UINT32_MAX));
}

} // namespace duels
} // namespace gameAPI
