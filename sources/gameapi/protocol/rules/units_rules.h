// Unit types: the game's numbering and its conversion to and from the protocol's.
#pragma once

#include <cstdint>

namespace gameAPI {
namespace units {

enum UnitType : int32_t {
    utMarine = 0,
    utGrenadier = 1,
    utRider = 2,
    utLightRobot = 3,
    utRoboMine = 4,
    utHelicopter = 5,
    utBuggy = 6,
    utProtoplasmemitter = 7,
    utBattleCruiser = 8,
    utHeavyRobot = 9,
    numUnitTypes = 10,
};

// The game unit type of a protocol value (wire − 1); false for values outside 1 to 10.
bool unitTypeFromWire(int32_t wire, UnitType* out);
// The protocol value of a game unit type (type + 1); 0 (no protocol value) outside the game's types.
int32_t unitTypeToWire(int32_t type);
// The configuration name ("space_marine" …); "" outside the game's types.
const char* unitTypeName(int32_t type);

} // namespace units
} // namespace gameAPI
