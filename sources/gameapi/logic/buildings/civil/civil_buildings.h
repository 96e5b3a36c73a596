// The civil buildings: drone pods.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"

namespace gameAPI {

// Registers a drone for itself with the star base's drones when constructed and takes it off
// when destroyed.
class DronPod : public Building {
public:
    DronPod(uint32_t uid, StarBase* starBase);
    BuildingType getBuildingType() const override { return btDronPod; }

protected:
    void onEnd() override;

protected:
    friend class luaKiv::SafeDelete;
    ~DronPod() override = default;
};
KIV_BUILDING_CLASS(SpaceDronPod, DronPod, btSpaceDronPod)

} // namespace gameAPI
