// The building families the star base talks to: storages and mines, the headquarters, the star
// port, the tech and command centres, the unit research buildings, the corporate headquarters
// and the space platform. Their configuration and their own actions come with the building kinds.
#pragma once

#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"

#include <vector>

namespace game_logic::space_tile {
class SpaceTile;
}

namespace gameAPI {

class ProductionUnitProcess;
class ProductionTechProcess;

// A building with one stored amount per resource type.
class BaseStorage : public Building {
public:
    BaseStorage(uint32_t uid, int type, StarBase* starBase) : Building(uid, type, starBase) {}
    BaseStorage* getStorage() override { return this; }

    virtual bool canStoreResource(int resourceType) const = 0;
    int getCapacity() const { return mCapacity; }
    int getAntimatterCapacity() const { return mAntimatterCapacity; }
    // The capacity that applies to the type: the headquarters keeps one of its own for antimatter.
    double getCapacityFor(int resourceType) const;
    // The amount held; -1 when the type cannot be stored here.
    double getResource(int resourceType) const;
    // Capacity less the amount held, within 0 and the capacity; -1 when the type cannot be stored.
    int getFreeSpace(int resourceType) const;
    // Adds (or, negative, takes) an amount: never below 0 (false, nothing taken) nor above the
    // capacity (the rest is cut).
    bool addResource(int resourceType, double amount);

    void setCapacity(int capacity) { mCapacity = capacity; }
    void setAntimatterCapacity(int capacity) { mAntimatterCapacity = capacity; }

protected:
    double mStoredResources[resources::numResourceTypes] = {};
    int mCapacity = 0;
    int mAntimatterCapacity = 0;
};

// A storage that fills itself with the one resource it mines.
class BaseMine : public BaseStorage {
public:
    BaseMine(uint32_t uid, int type, StarBase* starBase) : BaseStorage(uid, type, starBase) {}
    ~BaseMine() override;
    BaseMine* getMine() override { return this; }
    bool canStoreResource(int resourceType) const override;

    virtual int getMinedResourceType() const = 0;
    // Multiplier of mined amounts: advisor production, corporation bonus and the base's bonus.
    static float getMiningCoef(StarBase* starBase, int resourceType);
    bool isBoosting() const { return mBoosting; }
    float getBoostMiningCoef() const { return mBoostMiningCoef; }
    int getRPH() const { return mRPH; }
    void stopBoost();

protected:
    Process* mMiningProcess = nullptr;
    int mRPH = 0;
    bool mBoosting = false;
    float mBoostMiningCoef = 1.0f;
};

class Headquarters : public BaseStorage {
public:
    Headquarters(uint32_t uid, int type, StarBase* starBase) : BaseStorage(uid, type, starBase) {}
    ~Headquarters() override;
    Headquarters* getHeadquarters() override { return this; }
    // The space headquarters stores antimatter only.
    bool canStoreResource(int resourceType) const override;
    virtual void onHeroLevelUpProcessFinished(Process* process, bool cancelled);
    virtual void onHeroRepairProcessFinished(Process* process);

protected:
    std::vector<Process*> mHeroLevelUpProcesses;
    std::vector<Process*> mHeroRepairProcesses;
};

// Titan, energy and antimatter storages: one resource each.
class ResourceStorage : public BaseStorage {
public:
    ResourceStorage(uint32_t uid, int type, StarBase* starBase) : BaseStorage(uid, type, starBase) {}
    bool canStoreResource(int resourceType) const override;
};

class StarPort : public Building {
public:
    struct StoredUnits {
        int unitType;
        int count;
    };
    StarPort(uint32_t uid, int type, StarBase* starBase) : Building(uid, type, starBase) {}
    ~StarPort() override;
    StarPort* getStarPort() override { return this; }

    // Takes the unit times of the current levels into the queue.
    void refreshProductionTimes();
    // Starts the loaded unit queue.
    void startPendingProduction();
    void finishMercenariesProcess() {}
    void updateCapacity() {}
    bool addStoredUnits(int unitType, int count);
    bool removeUnitFromStore(int unitType, int count);
    bool speedUpProduction(int) { return false; }
    bool hasWaitingProduction() const;
    bool isProductionInProgress() const;
    virtual bool onMercenariesTimeFinished(Process* timeProcess);
    virtual bool onShipUpgradeFinished(Process* upgradeProcess);
    static int getInfo_shipMaxLevel();
    static int getInfo_shipUpgradeResourceCount(int level);
    static int getInfo_shipUpgradeTime(int level);

    ProductionUnitProcess* mProductionProcess = nullptr; // the queue clears it when it ends

protected:
    std::vector<StoredUnits> mStoredUnits;
    Process* mMercenariesProcess = nullptr;
};

class TechCenter : public Building {
public:
    TechCenter(uint32_t uid, int type, StarBase* starBase) : Building(uid, type, starBase) {}
    ~TechCenter() override;
    TechCenter* getTechCenter() override { return this; }
    // Speed-up coefficient of the building's level; the kinds read it from their configuration.
    virtual float getSpeedUpCoef() const { return 1.0f; }
    bool addTechToStore(int techType, int count);
    // Level researched here; -1 when none.
    virtual int getTechLevel(int techType) const;
    bool setTechLevel(int techType, int level);
    static int getTechCurrentLevel(int techType, StarBase* starBase);
    virtual bool onUpgradeTechProcessFinished(Process* upgradeTechProcess);
    bool speedUpProduction(int) { return false; }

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

class CommandCenter : public Building {
public:
    CommandCenter(uint32_t uid, int type, StarBase* starBase) : Building(uid, type, starBase) {}
    CommandCenter* getCommandCenter() override { return this; }
    virtual float getSpeedUpCoef() const { return 1.0f; }
};

// Academy, machine shop and heavy vehicle factory.
class BaseUnitResearch : public Building {
public:
    BaseUnitResearch(uint32_t uid, int type, StarBase* starBase) : Building(uid, type, starBase) {}
    ~BaseUnitResearch() override;
    BaseUnitResearch* getUnitResearch() override { return this; }
    // Level researched here; -1 when none.
    virtual int getUnitLevel(int unitType) const;
    bool setUnitLevel(int unitType, int level);
    static int getUnitCurrentLevel(int unitType, StarBase* starBase);
    virtual bool onUpgradeUnitProcessFinished(Process* upgradeUnitProcess);

protected:
    Process* mUpgradeUnitProcess = nullptr;
    int mUnitLevels[units::numUnitTypes] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

class CorporateHQ : public Building {
public:
    struct Reinforcement {
        int unitType;
        int level;
        int count;
    };
    CorporateHQ(uint32_t uid, int type, StarBase* starBase) : Building(uid, type, starBase) {}
    CorporateHQ* getCorporateHQ() override { return this; }
    void addReinforcement(int unitType, int level, int count);
    const std::vector<Reinforcement>& getReinforcements() const { return mReinforcements; }

private:
    std::vector<Reinforcement> mReinforcements;
};

namespace SpacePlatform {
// A space platform building from a copy of a tile; null when the tile gives no cell.
Building* create(const game_logic::space_tile::SpaceTile& info, StarBase* starBase);
} // namespace SpacePlatform

} // namespace gameAPI
