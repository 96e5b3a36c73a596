// Towers, walls and the space platform: their places in the class tree, the towers' combat
// values from the config "towers" and their health during an attack.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"

namespace game_logic::space_tile {
class SpaceTile;
}

namespace gameAPI {

class BaseTower : public Building {
public:
    static constexpr int kNoModuleType = 35; // kinds whose line has no tower module

    using Building::Building;
    BuildingGroup getBuildingGroup() const override { return bgTower; }
    // The configured health; during an attack raised by the player's active module of the line
    // and the corporation's defence coefficient.
    void updateLevelParams() override;

    // The level entry of the kind in "towers"; a null handle (reported) when missing.
    static plist::Elem getInfo(int buildingType, int level);
    static int getInfo_DPS(int buildingType, int level);
    static int getInfo_damageType(int buildingType, int level);   // numDamageTypes when unknown
    static int getInfo_favoriteUnit(int buildingType, int level); // numUnitTypes: none
    static float getInfo_favoriteDmgCoef(int buildingType, int level);
    static float getInfo_maxDist(int buildingType, int level);
    static float getInfo_minDist(int buildingType, int level);
    static int getInfo_priorityTarget(int buildingType, int level);
    static float getInfo_shotSpeed(int buildingType, int level);
    static float getInfo_splashSize(int buildingType, int level);
    static int getInfo_targetType(int buildingType, int level);
    // The tower module of the kind's line; kNoModuleType (reported) for another kind.
    static int getModuleType(int buildingType);

protected:
    friend class luaKiv::SafeDelete;
    ~BaseTower() override = default;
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

protected:
    friend class luaKiv::SafeDelete;
    ~WallBase() override = default;
};
KIV_BUILDING_CLASS(Wall, WallBase, btWall)
KIV_BUILDING_CLASS(SpaceWall, Wall, btSpaceWall)

// A tile of the space base: health 1 at every level.
class SpacePlatform : public Building {
public:
    using Building::Building;
    // Platforms of the current star base standing or under construction: the next one's price
    // and time follow it. A platform placed but not yet started is not counted.
    static int getBuiltCount();
    BuildingType getBuildingType() const override { return btSpacePlatform; }
    BuildingGroup getBuildingGroup() const override { return bgTile; }
    bool isIgnoredInDestroyPercent() const override { return true; }
    void updateLevelParams() override;
    // The platform of a space tile, registered with the base; null (nothing left on the base)
    // when the tile cannot be loaded.
    static Building* create(const game_logic::space_tile::SpaceTile* info, StarBase* starBase);
    // Cell, level and the build process of the tile.
    bool load(const game_logic::space_tile::SpaceTile* info);

protected:
    friend class luaKiv::SafeDelete;
    ~SpacePlatform() override = default;
};

} // namespace gameAPI
