// Small helpers the progress modules share: the script handler of a base and counters kept
// within their bounds.
#pragma once

#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cstdint>

namespace gameAPI {
namespace progress_support {

// The base's script handler; null without a base or a handler.
inline GameAPIEventHandler* handlerOf(const StarBase* starBase) {
    return starBase ? starBase->getEventHandler() : nullptr;
}

// A counter moved by a step, kept within 0..required.
inline int clampCounter(int64_t value, int required) {
    return int(std::clamp<int64_t>(value, 0, std::max(required, 0)));
}

// Marks every mission seen (not new, its last seen counter the counter); when any was new or
// had moved, the server hears it once.
template <class Missions> void markMissionsSeen(Missions& missions) {
    bool changed = false;
    for (auto& mission : missions) {
        changed = changed || mission.isNew || mission.oldCounter != mission.counter;
        mission.isNew = false;
        mission.oldCounter = mission.counter;
    }
    if (changed) protocol::starBaseAction(protocol::sbaMissionPlayerSee);
}

} // namespace progress_support
} // namespace gameAPI
