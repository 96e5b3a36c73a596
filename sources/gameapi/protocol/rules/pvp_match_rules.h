// Match records: loot, the price of recreating lost units and whether the player can pay it.
#pragma once

#include "sources/gameapi/protocol/rules/resources_rules.h"

#include <array>
#include <cstdint>

namespace game_logic::pvp_match {
class PVPMatch;
class PVPMatchLog;
} // namespace game_logic::pvp_match

namespace gameAPI {

// An amount of each game resource, wide enough for sums of 32-bit amounts.
typedef std::array<uint64_t, resources::numResourceTypes> ResourceAmounts;

// Resources the attacker looted; entries for the same resource add up.
ResourceAmounts matchLoot(const game_logic::pvp_match::PVPMatch& match);
// The resource price of recreating the lost units: per resource, the technologies' recreation
// cost (a later entry counts over an earlier one) plus the units' resource price for its resource.
ResourceAmounts unitsRecreationCost(const game_logic::pvp_match::PVPMatch& match);
// Recreating for resources is allowed when, for every resource, the current amount plus the
// match's loot covers the price.
bool canRecreateForResources(const game_logic::pvp_match::PVPMatch& match, const ResourceAmounts& current);
// Recreating for corporation crystals needs the corporation's crystals, when reported, to cover
// the crystal price.
bool canRecreateForCorporationCrystals(const game_logic::pvp_match::PVPMatch& match);
// The newest match of a log (largest match time; the first of equals); null for an empty log.
const game_logic::pvp_match::PVPMatch* newestMatch(const game_logic::pvp_match::PVPMatchLog& log);

} // namespace gameAPI
