// Space platforms: what the star base builds from one space tile of the server.
#pragma once

#include <cstdint>

namespace game_logic::space_tile {
class SpaceTile;
}

namespace gameAPI {
namespace space_tile {

// A space platform as a tile describes it.
struct SpacePlatformInit {
    uint32_t uid = 0;
    int32_t cellX = 2; // map cell: server coordinates plus 2
    int32_t cellY = 2;
    int32_t level = 1;               // 0 while the platform is being built
    bool hasUpgradeProcess = false;  // true while the platform is being built
    uint32_t processElapsedTime = 0; // process record field 2
    uint32_t processDuration = 0;    // process record field 3
    bool hasProcessDroneUid = false; // process record field 8 present
    uint32_t processDroneUid = 0;
};

// The platform of a tile; false (logged) when its position does not give a map cell.
bool spacePlatformFromTile(const game_logic::space_tile::SpaceTile& tile, SpacePlatformInit* out);

} // namespace space_tile
} // namespace gameAPI
