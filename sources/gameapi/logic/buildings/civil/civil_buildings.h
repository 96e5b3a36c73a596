// The civil buildings: drone pods, command centres, the corporate headquarters, tech centres and
// the unit research buildings.
#pragma once

#include "native/tools/simple_array.h"
#include "sources/gameapi/logic/buildings/building_class.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"

#include <vector>

namespace gameAPI {

class ProductionTechProcess;

// Registers a drone for itself with the star base's drones when constructed.
class DronPod : public Building {
public:
    DronPod(uint32_t uid, StarBase* starBase);
    BuildingType getBuildingType() const override { return btDronPod; }
};
KIV_BUILDING_CLASS(SpaceDronPod, DronPod, btSpaceDronPod)

class CommandCenter : public Building {
public:
    using Building::Building;
    BuildingType getBuildingType() const override { return btCommandCenter; }
    CommandCenter* getCommandCenter() override { return this; }
    virtual float getSpeedUpCoef() const { return 1.0f; }
};
KIV_BUILDING_CLASS(SpaceCommandCenter, CommandCenter, btSpaceCommandCenter)

class CorporateHQ : public Building {
public:
    struct Reinforcement {
        int unitType;
        int level;
        int count;
    };
    using Building::Building;
    BuildingType getBuildingType() const override { return btCorporateHQ; }
    CorporateHQ* getCorporateHQ() override { return this; }
    void addReinforcement(int unitType, int level, int count);
    const std::vector<Reinforcement>& getReinforcements() const { return mReinforcements; }

private:
    std::vector<Reinforcement> mReinforcements;
};

class TechCenter : public Building {
public:
    using Building::Building;
    ~TechCenter() override;
    BuildingType getBuildingType() const override { return btTechCenter; }
    TechCenter* getTechCenter() override { return this; }
    // Speed-up coefficient of the building's level; the kinds read it from their configuration.
    virtual float getSpeedUpCoef() const { return 1.0f; }
    bool addTechToStore(int techType, int count);
    virtual int getTechLevel(int techType) const; // -1 when none
    bool setTechLevel(int techType, int level);
    static int getTechCurrentLevel(int techType, StarBase* starBase);
    virtual bool onUpgradeTechProcessFinished(Process* upgradeTechProcess);
    virtual bool speedUpProduction(int) { return false; }

    ProductionTechProcess* mProductionTechProcess = nullptr; // the queue clears it when it ends

protected:
    struct StoredTech {
        int techType;
        int count;
    };
    std::vector<StoredTech> mStoredTechs;
    Process* mUpgradeTechProcess = nullptr;
    int mTechLevels[techs::numTechTypes] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
KIV_BUILDING_CLASS(SpaceTechCenter, TechCenter, btSpaceTechCenter)

// Academy, machine shop and heavy vehicle factory: each researches the unit types whose
// researcher is its ground kind; the space kinds hold the units of their ground kind.
class BaseUnitResearch : public Building {
public:
    struct UnitEntry {
        int unitType;
        int level;
    };
    using Building::Building;
    ~BaseUnitResearch() override;
    BaseUnitResearch* getUnitResearch() override { return this; }
    virtual int getUnitLevel(int unitType) const; // -1 when not researched here
    bool setUnitLevel(int unitType, int level);
    int getUnitsCount() const { return int(mUnits.size()); }
    const UnitEntry& getUnit(int index) const { return mUnits[uint32_t(index)]; }
    static int getUnitCurrentLevel(int unitType, StarBase* starBase);
    virtual bool onUpgradeUnitProcessFinished(Process* upgradeUnitProcess);

protected:
    // Lists the unit types researched by groundKind, each at level 0.
    void initUnits(int groundKind);

    Process* mUpgradeUnitProcess = nullptr;
    SimpleArray<UnitEntry, units::numUnitTypes> mUnits;
};

template <Building::BuildingType Ground> class UnitResearchOf : public BaseUnitResearch {
public:
    UnitResearchOf(uint32_t uid, StarBase* starBase) : BaseUnitResearch(uid, starBase) { initUnits(Ground); }
};
KIV_BUILDING_CLASS(Academy, UnitResearchOf<Building::btAcademy>, btAcademy)
KIV_BUILDING_CLASS(SpaceAcademy, Academy, btSpaceAcademy)
KIV_BUILDING_CLASS(MachineShop, UnitResearchOf<Building::btMachineShop>, btMachineShop)
KIV_BUILDING_CLASS(SpaceMachineShop, MachineShop, btSpaceMachineShop)
KIV_BUILDING_CLASS(HeavyVehicleFactory, UnitResearchOf<Building::btHeavyVehicleFactory>,
                   btHeavyVehicleFactory)
KIV_BUILDING_CLASS(SpaceHeavyVehicleFactory, HeavyVehicleFactory, btSpaceHeavyVehicleFactory)

} // namespace gameAPI
