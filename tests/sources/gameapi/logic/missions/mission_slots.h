// Mission slot records as the game server sends them, for the missions tests.
#pragma once

#include "proto/missions.pb.h"

#include <cstdint>

namespace test::mission_slots {

namespace gm = game_logic::missions;

// A slot of the level waiting for a new mission until dueAt (server seconds).
inline gm::MissionLevel waiting(int level, int64_t dueAt) {
    gm::MissionLevel slot;
    slot.set_type(gm::MissionLevelType(level));
    slot.set_next_update_time(uint32_t(dueAt));
    return slot;
}

// A slot of the level with an active mission of the kind worth 15 crystals; a target when above 0.
inline gm::MissionLevel active(int level, int type, uint32_t required, uint32_t target = 0) {
    gm::MissionLevel slot;
    slot.set_type(gm::MissionLevelType(level));
    slot.mutable_mission()->set_type(gm::MissionType(type));
    slot.mutable_mission()->set_required(required);
    if (target > 0) slot.mutable_mission()->set_optional_target(target);
    slot.set_reward_crystals(15);
    return slot;
}

} // namespace test::mission_slots
