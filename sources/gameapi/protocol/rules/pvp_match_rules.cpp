#include "sources/gameapi/protocol/rules/pvp_match_rules.h"

#include "proto/pvp_match.pb.h"

namespace gameAPI {

using game_logic::pvp_match::PVPMatch;
using game_logic::resources::Resource;

ResourceAmounts matchLoot(const PVPMatch& match) {
    ResourceAmounts loot{};
    resources::ResourceType type = resources::rtTitan;
    for (const Resource& resource : match.grab_resources())
        if (resources::resourceTypeFromWire(resource.type(), &type)) loot[type] += resource.count();
    return loot;
}

ResourceAmounts unitsRecreationCost(const PVPMatch& match) {
    ResourceAmounts cost{};
    resources::ResourceType type = resources::rtTitan;
    for (const Resource& resource : match.techs_recreation_cost())
        if (resources::resourceTypeFromWire(resource.type(), &type)) cost[type] = resource.count();
    if (match.has_units_recreation_resource() &&
        resources::resourceTypeFromWire(match.units_recreation_resource().type(), &type))
        cost[type] += match.units_recreation_resource().count();
    return cost;
}

bool canRecreateForResources(const PVPMatch& match, const ResourceAmounts& current) {
    const ResourceAmounts loot = matchLoot(match);
    const ResourceAmounts cost = unitsRecreationCost(match);
    for (int32_t type = 0; type < resources::numResourceTypes; ++type) {
        // Amounts come from 32-bit fields, so the sums cannot wrap in 64 bits.
        if (current[type] + loot[type] < cost[type]) return false;
    }
    return true;
}

bool canRecreateForCorporationCrystals(const PVPMatch& match) {
    return match.has_attacker_corp_crystals() &&
           match.attacker_corp_crystals() >= match.units_recreation_crystals();
}

const PVPMatch* newestMatch(const game_logic::pvp_match::PVPMatchLog& log) {
    const PVPMatch* newest = nullptr;
    for (const PVPMatch& match : log.matches())
        if (!newest || match.match_time() > newest->match_time()) newest = &match;
    return newest;
}

} // namespace gameAPI
