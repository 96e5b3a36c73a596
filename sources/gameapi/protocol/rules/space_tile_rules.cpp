#include "sources/gameapi/protocol/rules/space_tile_rules.h"

#include "native/core/log.h"
#include "sources/gameapi/protocol/rules/common_rules.h"
#include "proto/space_tile.pb.h"

namespace gameAPI {
namespace space_tile {

bool spacePlatformFromTile(const game_logic::space_tile::SpaceTile& tile, SpacePlatformInit* out) {
    SpacePlatformInit platform;
    platform.uid = tile.uid();
    // An absent position reads as the default instance, (0, 0).
    common::MapCell cell;
    if (!common::mapCellFromServer(tile.position(), &cell)) {
        KIV_LOG_ERROR("space tile %u: position out of range\n", tile.uid());
        return false;
    }
    platform.cellX = cell.x;
    platform.cellY = cell.y;
    if (tile.has_build_process()) {
        const auto& process = tile.build_process().process_data();
        platform.level = 0;
        platform.hasUpgradeProcess = true;
        platform.processElapsedTime = process.elapsed_time();
        platform.processDuration = process.duration();
        platform.hasProcessDroneUid = process.has_drone_uid();
        platform.processDroneUid = process.drone_uid();
    }
    if (out) *out = platform;
    return true;
}

} // namespace space_tile
} // namespace gameAPI
