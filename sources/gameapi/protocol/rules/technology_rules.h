// Technologies and battlefield object groups: the game's numbering and its conversion to and
// from the protocol's.
#pragma once

#include <cstdint>

namespace gameAPI {
namespace techs {

enum TechType : int32_t {
    ttAirStrike = 0,
    ttKineticArmor = 1,
    ttEarthQuake = 2,
    ttFury = 3,
    ttEMPBlock = 4,
    ttNanoHeal = 5,
    ttTeleport = 6,
    ttEnergyShield = 7,
    ttDurtyBomb = 8,
    ttHacking = 9,
    numTechTypes = 10,
};

enum ObjectsGroup : int32_t {
    ogFlyUnits = 0,
    ogGroundUnits = 1,
    ogHQ = 2,
    ogTowers = 3,
    ogBuildings = 4,
    ogStorages = 5,
    ogMinings = 6,
    ogWalls = 7,
    ogFlyHeroes = 8,
    ogGroundHeroes = 9,
    numObjectsGroups = 10,
};

// The game technology of a protocol value (wire − 1); false for values outside 1 to 10.
bool techTypeFromWire(int32_t wire, TechType* out);
// The protocol value of a game technology (type + 1); 0 (no protocol value) outside the game's.
int32_t techTypeToWire(int32_t type);
// The configuration name ("rocket_strike" …); "" outside the game's technologies.
const char* techTypeName(int32_t type);
// The object group of a protocol target group (wire − 1); false outside 1 to 8, the groups
// with a protocol value (the hero groups have none).
bool objectsGroupFromWire(int32_t wire, ObjectsGroup* out);
// The protocol target group of an object group; 0 for the hero groups and anything else.
int32_t objectsGroupToWire(int32_t group);

} // namespace techs
} // namespace gameAPI
