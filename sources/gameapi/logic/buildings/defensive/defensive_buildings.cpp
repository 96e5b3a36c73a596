#include "sources/gameapi/logic/buildings/defensive/defensive_buildings.h"

#include "native/core/assert.h"
#include "proto/space_tile.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/rules/space_tile_rules.h"

namespace gameAPI {

void SpacePlatform::updateLevelParams() {
    mMaxHealth = 1;
    mHealth = 1.0;
}

Building* SpacePlatform::create(const game_logic::space_tile::SpaceTile& info, StarBase* starBase) {
    if (!KIV_REPORT(starBase)) return nullptr;
    space_tile::SpacePlatformInit init;
    if (!space_tile::spacePlatformFromTile(info, &init)) return nullptr;
    Building* platform = Building::createByType(Building::btSpacePlatform, init.uid, starBase);
    if (!platform) return nullptr;
    platform->setLevel(init.level);
    platform->setCellPosition(math::Vec2(float(init.cellX), float(init.cellY)));
    return platform;
}

} // namespace gameAPI
