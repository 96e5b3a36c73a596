// Building kinds of the star base tests and the star-base fuzz target: storages, mines and
// centres whose figures (capacity, antimatter capacity, speed-up coefficient) are set by uid.
#pragma once

#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

namespace pd = game_logic::profile_data;
using gameAPI::Building;

// Figures of a test building that the configuration would give it.
struct Figures {
    int capacity = 0;
    int amCapacity = 0;
    float speedUpCoef = 1.0f;
};

inline std::map<uint32_t, Figures>& figuresByUid() {
    static std::map<uint32_t, Figures> figures;
    return figures;
}

// Every completion callback a test kind received, as "callback uid".
inline std::vector<std::string>& completions() {
    static std::vector<std::string> log;
    return log;
}

// A kind that records the building callbacks of its processes and lets a test attach them.
template <class Base> class Recording : public Base {
public:
    using Base::Base;
    bool onUpgradeProcessFinished(gameAPI::Process* process) override {
        record("onUpgradeProcessFinished");
        return Base::onUpgradeProcessFinished(process);
    }
    bool onLimitedTimeProcessFinished(gameAPI::Process* process) override {
        record("onLimitedTimeProcessFinished");
        return Base::onLimitedTimeProcessFinished(process);
    }
    void attachUpgrade(gameAPI::Process* process) { this->mUpgradeProcess = process; }
    void attachLimitedTime(gameAPI::Process* process) { this->mLimitedTimeProcess = process; }

protected:
    void record(const char* callback) const {
        completions().push_back(std::string(callback) + " " + std::to_string(this->getUID()));
    }
};

// Loads the record, then takes capacities from the figures and the stock from the record.
template <class Base> class TestStorage : public Base {
public:
    TestStorage(uint32_t uid, int type, gameAPI::StarBase* starBase) : Base(uid, type, starBase) {}
    bool load(const game_logic::builds::Build& build) override {
        if (!Building::load(build)) return false;
        const Figures figures = figuresByUid()[this->getUID()];
        this->setCapacity(figures.capacity);
        this->setAntimatterCapacity(figures.amCapacity);
        for (const auto& resource : build.resources()) {
            const int type = gameAPI::resources::typeFromProto(resource.type());
            if (type >= gameAPI::resources::numResourceTypes || !this->canStoreResource(type)) continue;
            this->addResource(
                type, double(gameAPI::builds::storedAmount(this->getBuildingType(), resource.type(),
                                                           resource.count(), uint32_t(figures.capacity))));
        }
        return true;
    }
};

class TestHeadquarters : public Recording<gameAPI::Headquarters> {
public:
    using Recording::Recording;
    void onHeroLevelUpProcessFinished(gameAPI::Process* process, bool cancelled) override {
        record(cancelled ? "onHeroLevelUpProcessFinished(cancelled)" : "onHeroLevelUpProcessFinished");
        Headquarters::onHeroLevelUpProcessFinished(process, cancelled);
    }
    void onHeroRepairProcessFinished(gameAPI::Process* process) override {
        record("onHeroRepairProcessFinished");
        Headquarters::onHeroRepairProcessFinished(process);
    }
    void attachHeroLevelUp(gameAPI::Process* process) { mHeroLevelUpProcesses.push_back(process); }
    void attachHeroRepair(gameAPI::Process* process) { mHeroRepairProcesses.push_back(process); }
    void detachHeroProcesses() {
        mHeroLevelUpProcesses.clear();
        mHeroRepairProcesses.clear();
    }
    bool load(const game_logic::builds::Build& build) override {
        if (!Building::load(build)) return false;
        const Figures figures = figuresByUid()[getUID()];
        setCapacity(figures.capacity);
        setAntimatterCapacity(figures.amCapacity);
        for (const auto& resource : build.resources()) {
            const int type = gameAPI::resources::typeFromProto(resource.type());
            if (type >= gameAPI::resources::numResourceTypes || !canStoreResource(type)) continue;
            // The headquarters keeps its antimatter as it comes.
            mStoredResources[type] = double(gameAPI::builds::storedAmount(
                getBuildingType(), resource.type(), resource.count(),
                uint32_t(type == gameAPI::resources::rtAntimatter ? figures.amCapacity : figures.capacity)));
        }
        return true;
    }
};

class TestMine : public Recording<TestStorage<gameAPI::BaseMine>> {
public:
    using Recording::Recording;
    void setMining(int rph, bool boosting, float boostCoef) {
        mRPH = rph;
        mBoosting = boosting;
        mBoostMiningCoef = boostCoef;
    }
    void attachMining(gameAPI::Process* process) { mMiningProcess = process; }
    int getMinedResourceType() const override {
        switch (getBuildingType()) {
        case Building::btTitanMine:
        case Building::btTitanMine_am:
            return gameAPI::resources::rtTitan;
        case Building::btEnergyGenerator:
        case Building::btEnergyGenerator_am:
            return gameAPI::resources::rtEnergy;
        default:
            return gameAPI::resources::rtAntimatter;
        }
    }
};

class TestTechCenter : public Recording<gameAPI::TechCenter> {
public:
    using Recording::Recording;
    bool onUpgradeTechProcessFinished(gameAPI::Process* process) override {
        record("onUpgradeTechProcessFinished");
        return TechCenter::onUpgradeTechProcessFinished(process);
    }
    void attachResearch(gameAPI::Process* process) { mUpgradeTechProcess = process; }
    int storedTechs(int techType) const {
        for (const StoredTech& entry : mStoredTechs)
            if (entry.techType == techType) return entry.count;
        return 0;
    }
    float getSpeedUpCoef() const override { return figuresByUid()[getUID()].speedUpCoef; }
};

class TestCommandCenter : public gameAPI::CommandCenter {
public:
    using CommandCenter::CommandCenter;
    float getSpeedUpCoef() const override { return figuresByUid()[getUID()].speedUpCoef; }
};

class TestStarPort : public Recording<gameAPI::StarPort> {
public:
    using Recording::Recording;
    bool onMercenariesTimeFinished(gameAPI::Process* process) override {
        record("onMercenariesTimeFinished");
        return StarPort::onMercenariesTimeFinished(process);
    }
    bool onShipUpgradeFinished(gameAPI::Process* process) override {
        record("onShipUpgradeFinished");
        return StarPort::onShipUpgradeFinished(process);
    }
    void attachMercenaries(gameAPI::Process* process) { mMercenariesProcess = process; }
    // Units of the type in store.
    int storedUnits(int unitType) const {
        for (const StoredUnits& entry : mStoredUnits)
            if (entry.unitType == unitType) return entry.count;
        return 0;
    }
};

class TestUnitResearch : public Recording<gameAPI::BaseUnitResearch> {
public:
    using Recording::Recording;
    bool onUpgradeUnitProcessFinished(gameAPI::Process* process) override {
        record("onUpgradeUnitProcessFinished");
        return BaseUnitResearch::onUpgradeUnitProcessFinished(process);
    }
    void attachResearch(gameAPI::Process* process) { mUpgradeUnitProcess = process; }
};

template <class Kind> Building* makeKind(uint32_t uid, int type, gameAPI::StarBase* starBase) {
    return new Kind(uid, type, starBase);
}

inline void registerTestBuildingKinds(bool on) {
    const struct {
        int type;
        Building::Maker maker;
    } kinds[] = {
        {Building::btHeadquarters, &makeKind<TestHeadquarters>},
        {Building::btSpaceHeadquarters, &makeKind<TestHeadquarters>},
        {Building::btTitanStorage, &makeKind<TestStorage<gameAPI::ResourceStorage>>},
        {Building::btEnergyStorage, &makeKind<TestStorage<gameAPI::ResourceStorage>>},
        {Building::btAntimatterStorage, &makeKind<TestStorage<gameAPI::ResourceStorage>>},
        {Building::btTitanMine, &makeKind<TestMine>},
        {Building::btEnergyGenerator, &makeKind<TestMine>},
        {Building::btStarPort, &makeKind<TestStarPort>},
        {Building::btTechCenter, &makeKind<TestTechCenter>},
        {Building::btCommandCenter, &makeKind<TestCommandCenter>},
        {Building::btAcademy, &makeKind<TestUnitResearch>},
        {Building::btMachineShop, &makeKind<TestUnitResearch>},
        {Building::btHeavyVehicleFactory, &makeKind<TestUnitResearch>},
        {Building::btCorporateHQ, &makeKind<gameAPI::CorporateHQ>},
    };
    for (const auto& kind : kinds)
        Building::registerMaker(kind.type, on ? kind.maker : nullptr);
    if (!on) figuresByUid().clear();
    completions().clear();
}

} // namespace test
