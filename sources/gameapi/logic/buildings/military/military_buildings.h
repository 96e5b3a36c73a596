// The military buildings: the star port, the mercenaries buildings, the hero pads and the
// helicopter platform.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"
#include "sources/gameapi/logic/buildings/military/hero_pad.h"

#include <vector>

namespace gameAPI {

class ProductionUnitProcess;

class StarPort : public Building {
public:
    struct StoredUnits {
        int unitType;
        int count;
    };
    using Building::Building;
    ~StarPort() override;
    BuildingType getBuildingType() const override { return btStarPort; }
    StarPort* getStarPort() override { return this; }
    virtual bool onMercenariesTimeFinished(Process* timeProcess);

    void refreshProductionTimes(); // takes the unit times of the current levels into the queue
    void startPendingProduction();
    void finishMercenariesProcess() {}
    void updateCapacity() {}
    bool addStoredUnits(int unitType, int count);
    bool removeUnitFromStore(int unitType, int count);
    virtual bool speedUpProduction(int) { return false; }
    bool hasWaitingProduction() const;
    bool isProductionInProgress() const;
    virtual bool onShipUpgradeFinished(Process* upgradeProcess);
    static int getInfo_shipMaxLevel();
    static int getInfo_shipUpgradeResourceCount(int level);
    static int getInfo_shipUpgradeTime(int level);

    ProductionUnitProcess* mProductionProcess = nullptr; // the queue clears it when it ends

protected:
    std::vector<StoredUnits> mStoredUnits;
    Process* mMercenariesProcess = nullptr;
};

class MercenariesBuildingBase : public Building {
public:
    using Building::Building;
};
KIV_BUILDING_CLASS(AtomicCavalry, MercenariesBuildingBase, btAtomicCavalry)
KIV_BUILDING_CLASS(ShellSquadron, MercenariesBuildingBase, btShellSquadron)
KIV_BUILDING_CLASS(TechForceZeta, MercenariesBuildingBase, btTechForceZeta)

class Platform : public Building {
public:
    using Building::Building;
    BuildingGroup getBuildingGroup() const override { return bgPlatform; }
};
KIV_BUILDING_CLASS(HelicopterPlatform, Platform, btHelicopterPlatform)

} // namespace gameAPI
