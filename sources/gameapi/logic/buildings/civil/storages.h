// The buildings that hold the base's resources: the storages (one resource each), the
// headquarters (all three, with an antimatter capacity of its own) and the space headquarters
// (antimatter only). During an attack their content follows their health and the lootable part
// is released as they are damaged.
#pragma once

#include "sources/gameapi/logic/buildings/building_class.h"
#include "sources/gameapi/logic/resources/resources.h"

#include <vector>

namespace gameAPI {

class Hero;
class HeroLevelUpProcess;

class BaseStorage : public Building {
public:
    using Building::Building;
    BaseStorage* getStorage() override { return this; }
    bool load(const game_logic::builds::Build& info) override;
    BuildingGroup getBuildingGroup() const override { return bgResource; }
    void updateLevelParams() override;
    void prepareLoot() override;
    bool makeDamage(double damage) override;
    virtual bool canStoreResource(int resourceType) const = 0;
    virtual bool isMine() const { return false; }
    virtual bool isStorage() const { return true; }

    int getCapacity() const { return mCapacity; }
    int getAntimatterCapacity() const { return mAntimatterCapacity; }
    double getCapacityFor(int resourceType) const; // antimatter of the headquarters has its own
    double getResource(int resourceType) const;    // -1 when the type cannot be stored
    // Adds (negative: takes) an amount. Taking more than is held is refused; an addition is cut
    // at the capacity, and an amount already above it is kept.
    bool addResource(int resourceType, double amount);
    int getFreeSpace(int resourceType) const; // -1 when the type cannot be stored
    int getResourceAvailableForLoot(int resourceType) const; // at the lowest health seen at most
    int getLootableResource(int resourceType) const;

    void setCapacity(int capacity) { mCapacity = capacity; }
    void setAntimatterCapacity(int capacity) { mAntimatterCapacity = capacity; }

    static int getInfo_capacity(int buildingType, int level);
    static int getInfo_am_capacity(int buildingType, int level);

protected:
    bool storable(int resourceType) const; // within the types and accepted here
    double mStoredResources[resources::numResourceTypes] = {};
    int mCapacity = 0;
    int mAntimatterCapacity = 0;
    int mInitialResources[resources::numResourceTypes] = {};
    int mLootableResources[resources::numResourceTypes] = {};
    int mReleasedResources[resources::numResourceTypes] = {}; // of the lootable amounts
    // The lowest fraction of its maximum health seen while taking damage: loot is released only
    // below it. A level set puts it back at full until the attack's loot is prepared.
    double mLowestHealth = 1.0;
    bool mLootPrepared = false;

protected:
    friend class luaKiv::SafeDelete;
    ~BaseStorage() override = default;
};

class Headquarters : public BaseStorage {
public:
    using BaseStorage::BaseStorage;
    BuildingType getBuildingType() const override { return btHeadquarters; }
    Headquarters* getHeadquarters() override { return this; }
    bool canStoreResource(int resourceType) const override;
    // Whether the level could go down without breaking another building's requirement.
    bool canDecreaseLevel();
    // The storage load, then the heroes of the record into the base's inventory with their
    // repairs, and the record's running level-ups.
    bool load(const game_logic::builds::Build& info) override;
    void loadHeroes(const game_logic::builds::Build& info);
    // A level-up of a hero type to level (its level + 1); null when it cannot start.
    Process* createHeroLevelUpProcess(int heroType, int level);
    // Drops a level-up whose start was not paid for, without telling the hero's scripts.
    void discardHeroLevelUpProcess(Process* process);
    virtual void onHeroLevelUpProcessEnded(Process* process, bool cancelled);
    virtual void onHeroRepairProcessFinished(Process* process);
    // Every repair of the type ends the seconds sooner; one with that much left ends at once.
    void shortenHeroRepairs(float seconds, int heroType);
    bool canFinishHeroLevelUp(Process* process) { return canFinishProcess(process); }
    bool canFinishHeroRepair(Process* process) { return canFinishProcess(process); }
    int getNumCrystalsForFinishHeroLevelUp(Process* process) const {
        return getNumCrystalsForFinishProcess(process);
    }
    int getNumCrystalsForFinishHeroRepair(Process* process) const {
        return getNumCrystalsForFinishProcess(process);
    }
    const std::vector<Process*>& getHeroLevelUpProcesses() const { return mHeroLevelUpProcesses; }
    const std::vector<Process*>& getHeroRepairProcesses() const { return mHeroRepairProcesses; }

protected:
    void onEnd() override;
    // The level-up running for a hero type (at most one); every clone of the type holds it.
    HeroLevelUpProcess* heroLevelUpOf(int heroType) const;
    void attachHeroLevelUp(HeroLevelUpProcess* levelUp);
    std::vector<Hero*> heroesHolding(const HeroLevelUpProcess* levelUp) const;

    std::vector<Process*> mHeroLevelUpProcesses;
    std::vector<Process*> mHeroRepairProcesses;

protected:
    friend class luaKiv::SafeDelete;
    ~Headquarters() override = default;
};

class SpaceHeadquarters : public Headquarters {
public:
    using Headquarters::Headquarters;
    BuildingType getBuildingType() const override { return btSpaceHeadquarters; }
    bool canStoreResource(int resourceType) const override;

protected:
    friend class luaKiv::SafeDelete;
    ~SpaceHeadquarters() override = default;
};

// A storage of one resource type.
template <int Resource> class SingleStorage : public BaseStorage {
public:
    using BaseStorage::BaseStorage;
    bool canStoreResource(int resourceType) const override { return !mDestroyed && resourceType == Resource; }

protected:
    friend class luaKiv::SafeDelete;
    ~SingleStorage() override = default;
};

KIV_BUILDING_CLASS(TitanStorage, SingleStorage<resources::rtTitan>, btTitanStorage)
KIV_BUILDING_CLASS(EnergyStorage, SingleStorage<resources::rtEnergy>, btEnergyStorage)
KIV_BUILDING_CLASS(AntimatterStorage, SingleStorage<resources::rtAntimatter>, btAntimatterStorage)

} // namespace gameAPI
