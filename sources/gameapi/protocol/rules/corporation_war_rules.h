// Corporation war state: what the client holds of it and the figures it shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace game_logic::corporation_war {
class CorporationWarState;
}

namespace gameAPI {

// What the client holds of a war state; further entries are ignored.
constexpr int32_t kWarCorporationsHeld = 4;
constexpr int32_t kWarRewardsHeld = 10;
constexpr int32_t kLastWarResultsHeld = 3;
constexpr uint32_t kWarCorporationTextMax = 127; // name and identifier, bytes

int32_t heldWarCorporations(const game_logic::corporation_war::CorporationWarState& state);
int32_t heldWarRewards(const game_logic::corporation_war::CorporationWarState& state);
// The results of the last wars that count: the first three, and only while no war is active.
int32_t countedLastWarResults(const game_logic::corporation_war::CorporationWarState& state);
// Seconds until the player may join: 0 while joining is allowed, else the time from now to
// cant_join_until, never negative.
int64_t warJoinTimeLeft(const game_logic::corporation_war::CorporationWarState& state, int64_t serverNow);
// The member count of the player's own corporation among the held ones, found by identifier;
// 0 when none matches, it has no count, or the identifier is empty or too long to hold.
uint32_t ownWarCorporationMembers(const game_logic::corporation_war::CorporationWarState& state,
                                  std::string_view ownCorporationId);

} // namespace gameAPI
