// Match records of the match-log tests: a battle between two player ids with its result.
#pragma once

#include "proto/pvp_match.pb.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <cstdint>
#include <string>

namespace test {

// Attacker "a <attacker>" won 2 stars, lost 7 trophies and destroyed 55 percent.
inline game_logic::pvp_match::PVPMatch matchRecord(const std::string& id, const std::string& attacker,
                                                   const std::string& defender, uint32_t time) {
    game_logic::pvp_match::PVPMatch m;
    m.set_match_id(id);
    m.set_match_time(time);
    *m.mutable_attacker_player_info() = profile_records::playerInfo("a " + attacker);
    *m.mutable_defenser_player_info() = profile_records::playerInfo("d " + defender);
    m.set_stars(2);
    m.set_trophies(-7);
    m.set_destroyed_percent(55);
    m.set_attacker_win(true);
    m.set_attacker_player_id(attacker);
    m.set_defenser_player_id(defender);
    return m;
}

// One unit or technology group of a match.
template <class Group, class Type> void setGroup(Group* group, Type type, uint32_t count, uint32_t level) {
    group->set_type(type);
    group->set_count(count);
    group->set_level(level);
}

inline void setResource(game_logic::resources::Resource* resource, game_logic::resources::ResourcesType type,
                        uint32_t count) {
    resource->set_type(type);
    resource->set_count(count);
}

} // namespace test
