#include "sources/gameapi/protocol/rules/player_info_rules.h"

#include "native/tools/simple_string.h"
#include "proto/player_info.pb.h"

#include <algorithm>

namespace gameAPI {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string_view shownPlayerName(std::string_view name, std::string_view defaultName) {
    if (name.empty()) return defaultName;
    if (name.size() <= kPlayerNameShownMax) return name;
    return name.substr(0, simple_string::fitLength(name.data(), kPlayerNameShownMax));
}

bool isCountryCodeKnown(std::string_view code) {
    return code.size() == 2 && isAsciiLetter(code[0]) && isAsciiLetter(code[1]) && code != "ZZ";
}

uint32_t clampLeague(uint32_t league, uint32_t firstLeague, uint32_t lastLeague) {
    if (lastLeague < firstLeague) return firstLeague;
    return std::clamp(league, firstLeague, lastLeague);
}

uint32_t clampLeagueProgress(uint32_t progress) {
    return std::min<uint32_t>(progress, 100);
}

Experience applyExperience(uint32_t exp, uint32_t rank, uint32_t expPerRank) {
    Experience result{exp, rank};
    while (result.rank < UINT32_MAX) {
        const uint64_t needed = uint64_t(result.rank) * expPerRank;
        if (needed == 0 || result.exp < needed) break;
        result.exp -= uint32_t(needed);
        ++result.rank;
    }
    return result;
}

int32_t nameChoicesAfterChange(int32_t choices, bool setToZero) {
    if (setToZero || choices <= 0) return 0;
    return choices - 1;
}

uint32_t corporationJoinCrystals(const game_logic::player_info::PlayerInfo& info) {
    return info.corporation_join_crystals_received() ? 0 : info.corporation_join_crystals();
}

PlayerResources playerResources(const game_logic::player_info::PlayerInfo& info) {
    PlayerResources result;
    resources::ResourceType type = resources::rtTitan;
    for (const game_logic::resources::Resource& resource : info.resources()) {
        if (!resources::resourceTypeFromWire(resource.type(), &type)) continue;
        result.amount[type] = resource.count();
        result.capacity[type] = resource.count();
    }
    for (const game_logic::resources::ResourceMaxCount& limit : info.resources_max_count()) {
        if (!resources::resourceTypeFromWire(limit.type(), &type)) continue;
        result.capacity[type] = limit.max_count();
    }
    return result;
}

} // namespace gameAPI
