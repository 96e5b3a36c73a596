// Player info: the values the client derives from a player record.
#pragma once

#include "sources/gameapi/protocol/rules/resources_rules.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace game_logic::player_info {
class PlayerInfo;
}

namespace gameAPI {

constexpr uint32_t kPlayerNameShownMax = 63; // bytes

// The name as shown: at most kPlayerNameShownMax bytes, cut on a UTF-8 boundary; an empty name
// shows defaultName (the localised default player name).
std::string_view shownPlayerName(std::string_view name, std::string_view defaultName);
// A country code is known when it is two ASCII letters and not "ZZ".
bool isCountryCodeKnown(std::string_view code);
// The league clamped into the leagues the configuration knows (firstLeague to lastLeague).
uint32_t clampLeague(uint32_t league, uint32_t firstLeague, uint32_t lastLeague);
// League progress in percent, at most 100.
uint32_t clampLeagueProgress(uint32_t progress);

struct Experience {
    uint32_t exp;
    uint32_t rank;
};
// Raises the rank each time exp reaches rank × expPerRank, keeping the remainder. An expPerRank
// of 0 (missing configuration) or a rank of 0 raises nothing.
Experience applyExperience(uint32_t exp, uint32_t rank, uint32_t expPerRank);
// Name choices left after an accepted name change: one fewer (not below 0), or none.
int32_t nameChoicesAfterChange(int32_t choices, bool setToZero);
// Crystals the player may still collect for joining a corporation; 0 once collected.
uint32_t corporationJoinCrystals(const game_logic::player_info::PlayerInfo& info);

// Amount and capacity of each game resource: each amount also stands as the capacity until a
// capacity entry gives one. Entries naming no game resource are skipped.
struct PlayerResources {
    std::array<uint32_t, resources::numResourceTypes> amount{};
    std::array<uint32_t, resources::numResourceTypes> capacity{};
};
PlayerResources playerResources(const game_logic::player_info::PlayerInfo& info);

} // namespace gameAPI
