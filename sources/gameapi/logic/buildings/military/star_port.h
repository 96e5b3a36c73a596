// The star port: up to four ships whose levels give its unit places, the unit production queue,
// the store of produced units and the mercenaries cooldown.
#pragma once

#include "native/tools/simple_array.h"
#include "sources/gameapi/logic/buildings/building_class.h"

#include <vector>

namespace gameAPI {

class ProductionUnitProcess;

class StarPort : public Building {
public:
    static constexpr int kMaxShips = 4;
    static constexpr size_t kMaxStoredGroups = 16;
    struct Ship {
        int level;
        Process* upgradeProcess;
    };
    struct StoredUnits {
        int unitType;
        int count;
    };
    using Building::Building;
    bool hasDrone() const override;
    int droneUID() const override;
    // Ships and their step; on the own base the store, the queue and the cooldown. An entry
    // the port cannot take is logged and skipped.
    bool load(const game_logic::builds::Build& info) override;
    BuildingType getBuildingType() const override { return btStarPort; }
    StarPort* getStarPort() override { return this; }
    // The building's handling, then the free first ship of a port just built.
    bool onUpgradeProcessFinished(Process* upgradeProcess) override;
    virtual bool onMercenariesTimeFinished(Process* timeProcess);

    // Ships.
    int getNumShips() const { return int(mShips.size()); }
    int getShipLevel(int index) const;
    bool canShipBuild();
    bool canShipUpgrade(int index);
    bool startShipUpgrade(int index); // a negative index builds a new ship
    bool cancelShipUpgrade(int index);
    bool finishShipUpgrade(int index);
    bool canFinishShipUpgrade(int index);
    int getNumCrystalsForFinishShipUpgrade(int index) const;
    bool isShipUpgrading(int index) const;
    bool isAnyShipUpgrading() const { return getUpgradingShipIndex() >= 0; }
    int getUpgradingShipIndex() const;
    float getShipUpgradeTime(int index) const;
    float getShipUpgradeRemainedTime(int index) const;
    int getShipUpgradePercent(int index) const;
    int getAnyShipUpgradePercent() const;
    float getAnyShipUpgradeRemainedTime() const;
    bool addShip();
    bool addShipByOffer() { return addShip(); }
    bool setShipLevel(int index, int level);
    bool finishShipUpgradeByOffer(int index);
    virtual bool onShipUpgradeProcessFinished(Process* upgradeProcess);

    // Unit production.
    bool canAddUnitToProduction(int unitType, int count);
    bool addUnitToProduction(int unitType, int count);
    bool removeUnitFromProduction(int unitType, int count);
    bool cancelUnitProduction();
    bool canFinishProduction();
    int getNumCrystalsForFinishProduction() const;
    bool finishProduction();
    bool isProductionInProgress() const;
    bool hasProduction() const;
    int getStartTime() const;
    int getProductionNumUnitGroups() const;
    int getProductionUnitType(int index) const;
    int getProductionUnitCount(int index) const;
    int getProductionUnitCountMax(int index) const;
    int getProductionUnitGroupRemainedTime(int index) const;
    int getProductionCurrentUnitType() const;
    int getProductionCurrentUnitRemainedTime() const;
    int getProductionCurrentUnitPercent() const;
    float getProductionRemainedTime() const;
    float getProductionRemainedTimeForCrystalsCost() const;
    float getProductionTotalTime() const;
    // The video-ad speed-up of the queue, reported with the seconds taken.
    virtual bool speedUpProduction(int seconds);
    bool restartProduction();
    void startProduction();
    void recalcProductionTime(); // the unit times of the current levels into the queue
    bool hasPendingProduction() const;
    void setProductionProcess(ProductionUnitProcess* process) { mProductionProcess = process; }

    // Unit store.
    int getNumStoredUnitGroups() const { return int(mStoredUnits.size()); }
    int getStoredUnitIndex(int unitType) const;
    int getStoredUnitCount(int index) const;
    int getStoredUnitType(int index) const;
    int getStoredUnitsSpaceSize() const;
    int getTotalCapacity() const { return mTotalCapacity; }
    int getTotalFreeSpace() const;
    bool canAddUnitToStore(int unitType, int count) const;
    bool hasUnitInStore(int unitType, int count) const;
    bool addUnitToStore(int unitType, int count);
    bool removeUnitFromStore(int unitType, int count);
    int updateTotalCapacity();

    // Mercenaries cooldown.
    float getTotalMercenariesProcessTime() const;
    float getRemainedMercenariesProcessTime() const;
    bool finishMercenariesProcess();

    // Developer edits.
    bool dev_setUnits(int unitType, int count);
    bool dev_addShip();
    bool dev_removeShip();
    bool dev_increaseShipLevel(int index);
    bool dev_decreaseShipLevel(int index);
    bool dev_setShipLevel(int index, int level);
    bool dev_finishShipUpgrade(int index);
    bool dev_finishProduction();
    bool removeLastShip();

    // Configuration.
    static int getInfo_shipsMaxCount(int portLevel);
    static int getInfo_shipMaxLevel();
    static int getInfo_shipMaxLevelForUI();
    static int getInfo_shipCapacity(int level);
    static int getInfo_shipUpgradeMinStarPortLevel(int level);
    static int getInfo_shipUpgradeResourceCount(int level);
    static int getInfo_shipUpgradeResourceType(int level);
    static int getInfo_shipUpgradeTime(int level);
    static plist::Elem getShipLevelParams(int level);

    ProductionUnitProcess* mProductionProcess = nullptr; // the queue clears it when it ends

protected:
    void onEnd() override;

    bool validShip(int index) const;
    void removeShip(int index);
    void sendShipAction(int action, int index);

    SimpleArray<Ship, kMaxShips> mShips;
    Process* mMercenariesProcess = nullptr;
    std::vector<StoredUnits> mStoredUnits;
    int mTotalCapacity = 0;
    bool mShipStarting = false; // a ship's step binds its drone

protected:
    friend class luaKiv::SafeDelete;
    ~StarPort() override = default;
};

} // namespace gameAPI
