// Resource kinds: the game's numbering and its conversion to and from the protocol's.
#pragma once

#include <cstdint>

namespace gameAPI {
namespace resources {

enum ResourceType : int32_t {
    rtTitan = 0,
    rtEnergy = 1,
    rtAntimatter = 2,
    numResourceTypes = 3,
};

// The game resource of a protocol value (1 titan, 2 energy, 4 antimatter); false for any other.
bool resourceTypeFromWire(int32_t wire, ResourceType* out);
// The protocol value of a game resource; 0 (no protocol value) for anything outside the game's.
int32_t resourceTypeToWire(int32_t type);
// The configuration name ("titan", "energy", "antimatter"); "" outside the game's resources.
const char* resourceTypeName(int32_t type);

} // namespace resources
} // namespace gameAPI
