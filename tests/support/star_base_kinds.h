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
    using Base::Base;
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

template <class HQ> class TestHeadquarters : public Recording<HQ> {
public:
    using Recording<HQ>::Recording;
    using Recording<HQ>::record;
    using HQ::mHeroLevelUpProcesses;
    using HQ::mHeroRepairProcesses;
    using HQ::mStoredResources;
    void onHeroLevelUpProcessFinished(gameAPI::Process* process, bool cancelled) override {
        record(cancelled ? "onHeroLevelUpProcessFinished(cancelled)" : "onHeroLevelUpProcessFinished");
        HQ::onHeroLevelUpProcessFinished(process, cancelled);
    }
    void onHeroRepairProcessFinished(gameAPI::Process* process) override {
        record("onHeroRepairProcessFinished");
        HQ::onHeroRepairProcessFinished(process);
    }
    void attachHeroLevelUp(gameAPI::Process* process) { mHeroLevelUpProcesses.push_back(process); }
    void attachHeroRepair(gameAPI::Process* process) { mHeroRepairProcesses.push_back(process); }
    void detachHeroProcesses() {
        mHeroLevelUpProcesses.clear();
        mHeroRepairProcesses.clear();
    }
    bool load(const game_logic::builds::Build& build) override {
        if (!Building::load(build)) return false;
        const Figures figures = figuresByUid()[this->getUID()];
        this->setCapacity(figures.capacity);
        this->setAntimatterCapacity(figures.amCapacity);
        for (const auto& resource : build.resources()) {
            const int type = gameAPI::resources::typeFromProto(resource.type());
            if (type >= gameAPI::resources::numResourceTypes || !this->canStoreResource(type)) continue;
            // The headquarters keeps its antimatter as it comes.
            mStoredResources[type] = double(gameAPI::builds::storedAmount(
                this->getBuildingType(), resource.type(), resource.count(),
                uint32_t(type == gameAPI::resources::rtAntimatter ? figures.amCapacity : figures.capacity)));
        }
        return true;
    }
};

// A mine whose rate and boost the test sets, and whose mining process the test attaches.
template <class Mine> class TestMine : public Recording<TestStorage<Mine>> {
public:
    using Recording<TestStorage<Mine>>::Recording;
    void setMining(int rph, bool boosting, float boostCoef) {
        this->mRPH = rph;
        this->mBoosting = boosting;
        this->mBoostMiningCoef = boostCoef;
    }
    void attachMining(gameAPI::Process* process) { this->mMiningProcess = process; }
    // Destroys the mining process the mine made for itself, so that a test attaches its own.
    void dropOwnMining() {
        gameAPI::Process::destroy(this->mMiningProcess);
        this->mMiningProcess = nullptr;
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

template <class Research> class TestUnitResearch : public Recording<Research> {
public:
    using Recording<Research>::Recording;
    bool onUpgradeUnitProcessFinished(gameAPI::Process* process) override {
        this->record("onUpgradeUnitProcessFinished");
        return Research::onUpgradeUnitProcessFinished(process);
    }
    void attachResearch(gameAPI::Process* process) { this->mUpgradeUnitProcess = process; }
};

template <class Kind> Building* makeKind(uint32_t uid, gameAPI::StarBase* starBase) {
    return new Kind(uid, starBase);
}

inline void registerTestBuildingKinds(bool on) {
    const struct {
        int type;
        Building::Maker maker;
    } kinds[] = {
        {Building::btHeadquarters, &makeKind<TestHeadquarters<gameAPI::Headquarters>>},
        {Building::btSpaceHeadquarters, &makeKind<TestHeadquarters<gameAPI::SpaceHeadquarters>>},
        {Building::btTitanStorage, &makeKind<TestStorage<gameAPI::TitanStorage>>},
        {Building::btEnergyStorage, &makeKind<TestStorage<gameAPI::EnergyStorage>>},
        {Building::btAntimatterStorage, &makeKind<TestStorage<gameAPI::AntimatterStorage>>},
        {Building::btTitanMine, &makeKind<TestMine<gameAPI::TitanMine>>},
        {Building::btEnergyGenerator, &makeKind<TestMine<gameAPI::EnergyGenerator>>},
        {Building::btStarPort, &makeKind<TestStarPort>},
        {Building::btTechCenter, &makeKind<TestTechCenter>},
        {Building::btCommandCenter, &makeKind<TestCommandCenter>},
        {Building::btAcademy, &makeKind<TestUnitResearch<gameAPI::Academy>>},
        {Building::btMachineShop, &makeKind<TestUnitResearch<gameAPI::MachineShop>>},
        {Building::btHeavyVehicleFactory, &makeKind<TestUnitResearch<gameAPI::HeavyVehicleFactory>>},
        {Building::btCorporateHQ, &makeKind<gameAPI::CorporateHQ>},
    };
    for (const auto& kind : kinds)
        Building::registerMaker(kind.type, on ? kind.maker : nullptr);
    if (!on) figuresByUid().clear();
    completions().clear();
}

} // namespace test
