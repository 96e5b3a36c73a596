// Mines: storages that fill themselves with the one resource they produce through their mining
// process, until the player collects the content into the base's storages. A boost bought for
// crystals multiplies the production for a configured time.
#pragma once

#include "sources/gameapi/logic/buildings/civil/storages.h"

namespace gameAPI {

class BaseMine : public BaseStorage {
public:
    using BaseStorage::BaseStorage;
    BaseMine* getMine() override { return this; }
    bool load(const game_logic::builds::Build& info) override;
    void updateLevelParams() override;
    bool canStoreResource(int resourceType) const override;
    bool isMine() const override { return true; }
    bool isStorage() const override { return false; }
    virtual int getResourceType() const = 0;

    int getRPH() const { return mRPH; }
    int getActualRPH() const;
    int getCollected() const;
    bool collectResources();
    bool fillResources();
    bool isBoostAvailable() const;
    bool canBoost() const;
    bool boost();
    bool isBoosting() const { return mBoosting; }
    int getBoostTimeRemained() const;
    float getBoostMiningCoef() const { return mBoostMiningCoef; }
    void onBoostFinished(); // called by the mining process
    Process* getMiningProcess() const { return mMiningProcess; }

    static int getInfo_RPH(int buildingType, int level);
    // Bonus factor on production: premium advisor, corporation, the player's mini boost.
    static float getProductionMultiplier(StarBase* starBase, int resourceType);

protected:
    void onEnd() override;

    Process* mMiningProcess = nullptr;
    int mRPH = 0;
    bool mBoosting = false;
    float mBoostMiningCoef = 1.0f;

protected:
    friend class luaKiv::SafeDelete;
    ~BaseMine() override = default;
};

template <int Resource> class MineOf : public BaseMine {
public:
    using BaseMine::BaseMine;
    int getResourceType() const override { return Resource; }

protected:
    friend class luaKiv::SafeDelete;
    ~MineOf() override = default;
};

KIV_BUILDING_CLASS(TitanMine, MineOf<resources::rtTitan>, btTitanMine)
KIV_BUILDING_CLASS(TitanMine_am, TitanMine, btTitanMine_am)
KIV_BUILDING_CLASS(EnergyGenerator, MineOf<resources::rtEnergy>, btEnergyGenerator)
KIV_BUILDING_CLASS(EnergyGenerator_am, EnergyGenerator, btEnergyGenerator_am)

class SpaceAntimatterTitanGenerator : public TitanMine {
public:
    using TitanMine::TitanMine;
    BuildingType getBuildingType() const override { return btGenerator_TT_am; }
    int getResourceType() const override { return resources::rtAntimatter; }

protected:
    friend class luaKiv::SafeDelete;
    ~SpaceAntimatterTitanGenerator() override = default;
};

class SpaceAntimatterEnergyGenerator : public EnergyGenerator {
public:
    using EnergyGenerator::EnergyGenerator;
    BuildingType getBuildingType() const override { return btGenerator_TE_am; }
    int getResourceType() const override { return resources::rtAntimatter; }

protected:
    friend class luaKiv::SafeDelete;
    ~SpaceAntimatterEnergyGenerator() override = default;
};

} // namespace gameAPI
