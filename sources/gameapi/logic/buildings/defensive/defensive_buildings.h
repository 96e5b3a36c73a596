// Towers, walls and the space platform: their places in the class tree and their groups.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"

namespace game_logic::space_tile {
class SpaceTile;
}

namespace gameAPI {

class BaseTower : public Building {
public:
    using Building::Building;
    BuildingGroup getBuildingGroup() const override { return bgTower; }
};

KIV_BUILDING_CLASS(GattlingTower, BaseTower, btGattlingTower)
KIV_BUILDING_CLASS(GattlingTower_am, GattlingTower, btGattlingTower_am)
KIV_BUILDING_CLASS(SpaceGattlingTower, GattlingTower, btSpaceGattlingTower)
KIV_BUILDING_CLASS(RocketLauncher, BaseTower, btRocketLauncher)
KIV_BUILDING_CLASS(RocketLauncher_am, RocketLauncher, btRocketLauncher_am)
KIV_BUILDING_CLASS(SpaceRocketLauncher, RocketLauncher, btSpaceRocketLauncher)
KIV_BUILDING_CLASS(MultiRocket, BaseTower, btMultiRocket)
KIV_BUILDING_CLASS(MultiRocket_am, MultiRocket, btMultiRocket_am)
KIV_BUILDING_CLASS(SpaceMultiRocket, MultiRocket, btSpaceMultiRocket)
KIV_BUILDING_CLASS(AntiAircraftTower, BaseTower, btAntiAircraftTower)
KIV_BUILDING_CLASS(AntiAircraftTower_am, AntiAircraftTower, btAntiAircraftTower_am)
KIV_BUILDING_CLASS(SpaceAntiAircraftTower, AntiAircraftTower, btSpaceAntiAircraftTower)
KIV_BUILDING_CLASS(TeslaTower, BaseTower, btTeslaTower)
KIV_BUILDING_CLASS(TeslaTower_am, TeslaTower, btTeslaTower_am)
KIV_BUILDING_CLASS(SpaceTeslaTower, TeslaTower, btSpaceTeslaTower)
KIV_BUILDING_CLASS(PlasmaTower, BaseTower, btPlasmaTower)
KIV_BUILDING_CLASS(PlasmaTower_am, PlasmaTower, btPlasmaTower_am)
KIV_BUILDING_CLASS(SpacePlasmaTower, PlasmaTower, btSpacePlasmaTower)

class WallBase : public Building {
public:
    using Building::Building;
    BuildingGroup getBuildingGroup() const override { return bgWall; }
    bool isIgnoredInDestroyPercent() const override { return true; }
};
KIV_BUILDING_CLASS(Wall, WallBase, btWall)
KIV_BUILDING_CLASS(SpaceWall, Wall, btSpaceWall)

// A tile of the space base: health 1 at every level.
class SpacePlatform : public Building {
public:
    SpacePlatform(uint32_t uid, StarBase* starBase) : Building(uid, starBase) { ++msBuiltCount; }
    ~SpacePlatform() override { --msBuiltCount; }
    // Platforms standing or under construction: the next one's price and time follow it.
    static int getBuiltCount() { return msBuiltCount; }
    BuildingType getBuildingType() const override { return btSpacePlatform; }
    BuildingGroup getBuildingGroup() const override { return bgTile; }
    bool isIgnoredInDestroyPercent() const override { return true; }
    void updateLevelParams() override;
    // A space platform building from a copy of a tile; null when the tile gives no cell.
    static Building* create(const game_logic::space_tile::SpaceTile& info, StarBase* starBase);

private:
    static inline int msBuiltCount = 0;
};

} // namespace gameAPI
