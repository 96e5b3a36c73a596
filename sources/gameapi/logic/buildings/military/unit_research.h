// The unit research buildings (academy, machine shop, heavy vehicle factory and their space
// versions): the levels of the unit types each researches and the one research it runs.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"
#include "sources/gameapi/logic/buildings/military/research.h"
#include "sources/gameapi/logic/units/unit.h"

namespace gameAPI {

class BaseUnitResearch : public Building {
public:
    BaseUnitResearch(uint32_t uid, StarBase* starBase);
    BaseUnitResearch* getUnitResearch() override { return this; }
    bool hasDrone() const override;
    int droneUID() const override;
    // The levels of the record (researcher: this kind or its ground kind) and, on the own
    // base, the running research; a bad entry is logged and skipped.
    bool load(const game_logic::builds::Build& info) override;
    void updateLevelParams() override;

    // The unit's level for the whole base: the first building of its researcher's ground kind,
    // or on a base without one its space version; 1 for the first unit type and 0 for the
    // others without either, -1 (reported) for a researcher that is no research kind.
    static int getUnitCurrentLevel(int unitType, StarBase* starBase);
    int getUnitLevel(int unitType) const { return mResearch.getLevel(unitType); }
    int getUnitsCount() const { return mResearch.getNumLevels(); }
    bool isUnitAvailable(int unitType) const { return mResearch.isAvailable(unitType); }
    bool isUnitUpgradeAvailable(int unitType) const { return mResearch.isUpgradeAvailable(unitType); }
    bool setUnitLevel(int unitType, int level) { return mResearch.setLevel(unitType, level); }
    bool setUnitLevelByOffer(int unitType, int level);

    bool isUnitUpgrading() const { return mResearch.isUpgrading(); }
    int getUpgradingUnitType() const { return mResearch.getUpgradingType(); }
    bool canUnitUpgrade(int unitType) { return mResearch.canUpgrade(unitType); }
    bool startUnitUpgrade(int unitType) { return mResearch.startUpgrade(unitType); }
    bool cancelUnitUpgrade() { return mResearch.cancelUpgrade(); }
    bool finishUnitUpgrade() { return mResearch.finishUpgrade(); }
    bool finishUnitUpgradeByOffer() { return mResearch.finishUpgradeByOffer(); }
    bool canFinishUnitUpgrade() { return mResearch.canFinishUpgrade(); }
    int getNumCrystalsForFinishUnitUpgrade() const { return mResearch.getNumCrystalsForFinishUpgrade(); }
    int getUnitUpgradePercent() const { return mResearch.getUpgradePercent(); }
    float getUnitUpgradeRemainedTime() const { return mResearch.getUpgradeRemainedTime(); }
    int getNumCrystalsForUpgradeUnitInstantly(int unitType) {
        return mResearch.getNumCrystalsForUpgradeInstantly(unitType);
    }
    bool canUpgradeUnitInstantly(int unitType) { return mResearch.canUpgradeInstantly(unitType); }
    bool upgradeUnitInstantly(int unitType) { return mResearch.upgradeInstantly(unitType); }
    virtual bool onUpgradeUnitProcessFinished(Process* upgradeUnitProcess);

    bool dev_setUnitLevel(int unitType, int level) { return mResearch.dev_setLevel(unitType, level); }
    bool dev_increaseUnitLevel(int unitType);
    bool dev_decreaseUnitLevel(int unitType);
    bool dev_finishUnitUpgrade();

protected:
    void onEnd() override;

    // Lists the unit types researched by the ground kind, each at level 0.
    void initUnits(int groundKind);

    int mGroundKind = -1;
    Research mResearch;

protected:
    friend class luaKiv::SafeDelete;
    ~BaseUnitResearch() override = default;
};

template <Building::BuildingType Ground> class UnitResearchOf : public BaseUnitResearch {
public:
    UnitResearchOf(uint32_t uid, StarBase* starBase) : BaseUnitResearch(uid, starBase) { initUnits(Ground); }

protected:
    friend class luaKiv::SafeDelete;
    ~UnitResearchOf() override = default;
};
KIV_BUILDING_CLASS(Academy, UnitResearchOf<Building::btAcademy>, btAcademy)
KIV_BUILDING_CLASS(SpaceAcademy, Academy, btSpaceAcademy)
KIV_BUILDING_CLASS(MachineShop, UnitResearchOf<Building::btMachineShop>, btMachineShop)
KIV_BUILDING_CLASS(SpaceMachineShop, MachineShop, btSpaceMachineShop)
KIV_BUILDING_CLASS(HeavyVehicleFactory, UnitResearchOf<Building::btHeavyVehicleFactory>,
                   btHeavyVehicleFactory)
KIV_BUILDING_CLASS(SpaceHeavyVehicleFactory, HeavyVehicleFactory, btSpaceHeavyVehicleFactory)

} // namespace gameAPI
