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

class TestHeadquarters : public gameAPI::Headquarters {
public:
    using Headquarters::Headquarters;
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

class TestMine : public TestStorage<gameAPI::BaseMine> {
public:
    using TestStorage::TestStorage;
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

class TestTechCenter : public gameAPI::TechCenter {
public:
    using TechCenter::TechCenter;
    float getSpeedUpCoef() const override { return figuresByUid()[getUID()].speedUpCoef; }
};

class TestCommandCenter : public gameAPI::CommandCenter {
public:
    using CommandCenter::CommandCenter;
    float getSpeedUpCoef() const override { return figuresByUid()[getUID()].speedUpCoef; }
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
        {Building::btStarPort, &makeKind<gameAPI::StarPort>},
        {Building::btTechCenter, &makeKind<TestTechCenter>},
        {Building::btCommandCenter, &makeKind<TestCommandCenter>},
        {Building::btAcademy, &makeKind<gameAPI::BaseUnitResearch>},
        {Building::btMachineShop, &makeKind<gameAPI::BaseUnitResearch>},
        {Building::btHeavyVehicleFactory, &makeKind<gameAPI::BaseUnitResearch>},
        {Building::btCorporateHQ, &makeKind<gameAPI::CorporateHQ>},
    };
    for (const auto& kind : kinds)
        Building::registerMaker(kind.type, on ? kind.maker : nullptr);
    if (!on) figuresByUid().clear();
}

} // namespace test
