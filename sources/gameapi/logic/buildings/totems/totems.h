// Totems: the amplifying towers.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"

namespace gameAPI {

class BaseTotem : public Building {
public:
    using Building::Building;
    BuildingGroup getBuildingGroup() const override { return bgTotem; }
};

KIV_BUILDING_CLASS(AmplifyingTower, BaseTotem, btAmplifyingTower)
KIV_BUILDING_CLASS(SpaceAmplifyingTower, AmplifyingTower, btSpaceAmplifyingTower)

} // namespace gameAPI
