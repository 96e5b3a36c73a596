// Building kinds of the star base tests and the star-base fuzz target: storages, mines and
// centres whose figures (capacity, antimatter capacity, speed-up coefficient) are set by uid.
#pragma once

#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/processes/hero_level_up_process.h"
#include "sources/gameapi/logic/processes/limited_time_process.h"
#include "sources/gameapi/logic/processes/mercenaries_time_process.h"
#include "sources/gameapi/logic/processes/production_tech_process.h"
#include "sources/gameapi/logic/processes/production_unit_process.h"
#include "sources/gameapi/logic/processes/upgrade_process.h"
#include "sources/gameapi/logic/processes/upgrade_tech_process.h"
#include "sources/gameapi/logic/processes/upgrade_unit_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace test {

namespace pd = game_logic::profile_data;
using gameAPI::Building;

// Figures of a test building that the configuration would give it.
struct Figures {
    // Limit handed to storedAmount() when a record's stock is loaded. It stays 0 until the test
    // sets figures for the uid.
    int capacity = 0;
    int amCapacity = 0;
    // Neutral by default, so a centre whose uid has no figures reports a coefficient of 1.
    float speedUpCoef = 1.0f;
};

// Hashed: each storage, mine and centre looks its figures up as it loads, where the real kinds
// read an entry of their level table.
inline std::unordered_map<uint32_t, Figures>& figuresByUid() {
    // A static local of an inline function is one object for the whole program, so figures written
    // by a profile builder in one source file reach kinds loaded in another. Readers use
    // operator[], which adds a default entry for an unknown uid: asking for uid 7 before it is set
    // yields {0, 0, 1.0f}.
    static std::unordered_map<uint32_t, Figures> figures;
    return figures;
}

// Every completion callback a test kind received, as "callback uid".
inline std::vector<std::string>& completions() {
    static std::vector<std::string> log;
    return log;
}

// Whether the test kinds load the process records of their build records, as the building kinds
// of an own base do (off: the tests attach processes themselves).
inline bool& loadsProcessRecords() {
    // Stays as last set: registerTestBuildingKinds() does not reset it, so a program that turns it
    // on for some bases has to turn it off again itself.
    static bool on = false;
    return on;
}

// The process of the kind for the owner, read from its record; null when it cannot be made or
// the record is refused (a research without its subject would end unseen on its first tick).
template <class Kind, class Record>
Kind* loadProcess(gameAPI::Process::Type type, gameAPI::Building* owner, const Record& record) {
    // The cast is unchecked, so the type value and Kind must name the same process class, as
    // P::Upgrade and UpgradeProcess do below.
    auto* process = static_cast<Kind*>(gameAPI::Process::create(type, owner->getStarBase(), owner));
    // No slot holds the process yet, so a refused one must be destroyed here or it would leak. The
    // caller then stores the null, and its slot reads as empty.
    if (process && !process->load(record)) {
        gameAPI::Process::destroy(process);
        return nullptr;
    }
    return process;
}

// A building that lets go of a process it holds, as it does when it cancels the process.
class ProcessHolder {
public:
    // Declared outside the Recording template so that a caller can reach any recording kind
    // without naming its Base. Only the pointer is dropped; the process itself is not destroyed.
    virtual void forgetProcess(gameAPI::Process* process) = 0;

protected:
    // Protected and not virtual: a building cannot be deleted through this interface, only through
    // its building type.
    ~ProcessHolder() = default;
};

// A kind that records the building callbacks of its processes and lets a test attach them.
template <class Base> class Recording : public Base, public ProcessHolder {
public:
    using Base::Base;
    void forgetProcess(gameAPI::Process* process) override {
        // Generic because the slots may differ in pointer type. Only addresses are compared, so a
        // slot holding another process keeps it.
        const auto forget = [process](auto& slot) {
            if (slot == process) slot = nullptr;
        };
        forget(this->mUpgradeProcess);
        forget(this->mLimitedTimeProcess);
        // The slots below are members of particular kinds. With if constexpr the branch is not
        // instantiated for other bases, where a plain if would fail to compile.
        if constexpr (std::is_base_of_v<gameAPI::StarPort, Base>) {
            forget(this->mProductionProcess);
            forget(this->mMercenariesProcess);
        }
        if constexpr (std::is_base_of_v<gameAPI::TechCenter, Base>) {
            forget(this->mProductionTechProcess);
            forget(this->mResearch.processSlot());
        }
        if constexpr (std::is_base_of_v<gameAPI::BaseUnitResearch, Base>)
            forget(this->mResearch.processSlot());
        if constexpr (std::is_base_of_v<gameAPI::BaseMine, Base>) forget(this->mMiningProcess);
        // Heroes can have several processes at once, so these are lists: each match is erased and
        // the remaining entries keep their order.
        if constexpr (std::is_base_of_v<gameAPI::Headquarters, Base>)
            for (std::vector<gameAPI::Process*>* list :
                 {&this->mHeroLevelUpProcesses, &this->mHeroRepairProcesses})
                std::erase(*list, process);
    }
    bool onUpgradeProcessFinished(gameAPI::Process* process) override {
        // Logged before the base reacts, so callbacks that the reaction sets off come later in
        // completions(). The base's answer is passed on unchanged.
        record("onUpgradeProcessFinished");
        return Base::onUpgradeProcessFinished(process);
    }
    bool onLimitedTimeProcessFinished(gameAPI::Process* process) override {
        record("onLimitedTimeProcessFinished");
        return Base::onLimitedTimeProcessFinished(process);
    }
    // Overwrites the slot without destroying what it held. The attach methods for single slots all
    // work this way, so the slot should be empty first.
    void attachUpgrade(gameAPI::Process* process) { this->mUpgradeProcess = process; }
    void attachLimitedTime(gameAPI::Process* process) { this->mLimitedTimeProcess = process; }
    bool load(const game_logic::builds::Build& build) override {
        // The kind's own load runs first because both branches work on the slots it leaves: one
        // fills those still empty, the other empties those it filled. A refused record returns
        // before either.
        if (!Base::load(build)) return false;
        if (loadsProcessRecords())
            loadProcessRecords(build);
        else
            dropOwnProcesses();
        return true;
    }

protected:
    // Destroys the queues, cooldown and research the kind's own load made, so that a test
    // attaches its own.
    void dropOwnProcesses() {
        // Takes the slot by reference so that it can be nulled after the destroy; otherwise the
        // kind would keep a dangling pointer.
        const auto drop = [](auto*& slot) {
            gameAPI::Process::destroy(slot);
            slot = nullptr;
        };
        // The upgrade, limited-time and mining slots are not touched here. A mine's process is
        // dropped separately, by dropOwnMining().
        if constexpr (std::is_base_of_v<gameAPI::StarPort, Base>) {
            drop(this->mProductionProcess);
            drop(this->mMercenariesProcess);
        }
        if constexpr (std::is_base_of_v<gameAPI::TechCenter, Base>) {
            drop(this->mProductionTechProcess);
            drop(this->mResearch.processSlot());
        }
        if constexpr (std::is_base_of_v<gameAPI::BaseUnitResearch, Base>) drop(this->mResearch.processSlot());
    }

    // The processes of the record that the kind holds, each in its slot.
    void loadProcessRecords(const game_logic::builds::Build& build) {
        using P = gameAPI::Process;
        // The check for an empty slot, repeated for each process below, keeps one that the kind's
        // load already made. Overwriting it would lose the only pointer held here.
        if (build.has_upgrade_process() && !this->mUpgradeProcess)
            this->mUpgradeProcess =
                loadProcess<gameAPI::UpgradeProcess>(P::Upgrade, this, build.upgrade_process());
        if (build.has_limited_time_process() && !this->mLimitedTimeProcess)
            this->mLimitedTimeProcess =
                loadProcess<gameAPI::LimitedTimeProcess>(P::LimitedTime, this, build.limited_time_process());
        if constexpr (std::is_base_of_v<gameAPI::StarPort, Base>) {
            // Waiting tasks alone are enough to need a queue: a record with no running unit but 3
            // tasks still gets one, loaded with null for the running unit and the build for its
            // tasks.
            if ((build.has_production_unit_process() || build.production_unit_tasks_size() > 0) &&
                !this->mProductionProcess) {
                auto* queue = static_cast<gameAPI::ProductionUnitProcess*>(
                    P::create(P::ProductionUnit, this->getStarBase(), this));
                if (queue)
                    queue->load(build.has_production_unit_process() ? &build.production_unit_process()
                                                                    : nullptr,
                                build);
                this->mProductionProcess = queue;
            }
            if (build.has_mercenaries_end_time() && !this->mMercenariesProcess)
                this->mMercenariesProcess = loadProcess<gameAPI::MercenariesTimeProcess>(
                    P::MercTime, this, build.mercenaries_end_time());
        }
        if constexpr (std::is_base_of_v<gameAPI::TechCenter, Base>) {
            if (build.has_research_technology_process() && !this->mResearch.processSlot())
                this->mResearch.processSlot() = loadProcess<gameAPI::UpgradeTechProcess>(
                    P::UpgradeTech, this, build.research_technology_process());
            // Same rule as the star port's queue: either a running technology or at least one
            // waiting task creates the process.
            if ((build.has_production_technology_process() || build.production_technology_tasks_size() > 0) &&
                !this->mProductionTechProcess) {
                auto* queue = static_cast<gameAPI::ProductionTechProcess*>(
                    P::create(P::ProductionTech, this->getStarBase(), this));
                if (queue)
                    queue->load(build.has_production_technology_process()
                                    ? &build.production_technology_process()
                                    : nullptr,
                                build);
                this->mProductionTechProcess = queue;
            }
        }
        if constexpr (std::is_base_of_v<gameAPI::BaseUnitResearch, Base>) {
            if (build.has_research_unit_process() && !this->mResearch.processSlot())
                this->mResearch.processSlot() = loadProcess<gameAPI::UpgradeUnitProcess>(
                    P::UpgradeUnit, this, build.research_unit_process());
        }
        if constexpr (std::is_base_of_v<gameAPI::BaseMine, Base>) {
            // Mining has no record to test for, so any mine whose slot is still empty gets a fresh
            // process.
            if (!this->mMiningProcess) this->mMiningProcess = P::create(P::Mining, this->getStarBase(), this);
        }
        // The headquarters loads its hero processes with its heroes.
    }

    void record(const char* callback) const {
        // Appended in steps: GCC 12 misreads a temporary's `+` as an overflow (-Warray-bounds).
        std::string entry = callback;
        // Building uid 12 finishing an upgrade gives "onUpgradeProcessFinished 12".
        entry += ' ';
        entry += std::to_string(this->getUID());
        completions().push_back(std::move(entry));
    }
};

// Loads the record, then takes capacities from the figures and the stock from the record.
template <class Base> class TestStorage : public Base {
public:
    using Base::Base;
    bool load(const game_logic::builds::Build& build) override {
        // Calls Building::load rather than Base::load, so the kind's own load is bypassed and the
        // capacities come from the figures instead of a level table.
        if (!Building::load(build)) return false;
        const Figures figures = figuresByUid()[this->getUID()];
        this->setCapacity(figures.capacity);
        this->setAntimatterCapacity(figures.amCapacity);
        for (const auto& resource : build.resources()) {
            const int type = gameAPI::resources::typeFromProto(resource.type());
            // The range check comes first so that canStoreResource() is not asked about a type
            // outside the known resources. Such entries are skipped and the rest of the record
            // still loads.
            if (type >= gameAPI::resources::numResourceTypes || !this->canStoreResource(type)) continue;
            this->addResource(
                type, double(gameAPI::builds::storedAmount(this->getBuildingType(), resource.type(),
                                                           resource.count(), uint32_t(figures.capacity))));
        }
        return true;
    }
};

// Its load() replaces the one in Recording, so dropOwnProcesses() is not run for a headquarters.
// The using declarations open the hero lists and the stock to tests.
template <class HQ> class TestHeadquarters : public Recording<HQ> {
public:
    using Recording<HQ>::Recording;
    using Recording<HQ>::record;
    using HQ::mHeroLevelUpProcesses;
    using HQ::mHeroRepairProcesses;
    using HQ::mStoredResources;
    void onHeroLevelUpProcessEnded(gameAPI::Process* process, bool cancelled) override {
        // The flag is folded into the logged name, so a cancelled level-up at uid 1 reads
        // "onHeroLevelUpProcessEnded(cancelled) 1".
        record(cancelled ? "onHeroLevelUpProcessEnded(cancelled)" : "onHeroLevelUpProcessEnded");
        HQ::onHeroLevelUpProcessEnded(process, cancelled);
    }
    void onHeroRepairProcessFinished(gameAPI::Process* process) override {
        record("onHeroRepairProcessFinished");
        HQ::onHeroRepairProcessFinished(process);
    }
    void attachHeroLevelUp(gameAPI::Process* process) { mHeroLevelUpProcesses.push_back(process); }
    void attachHeroRepair(gameAPI::Process* process) { mHeroRepairProcesses.push_back(process); }
    void detachHeroProcesses() {
        // Clears pointers only. Whoever attached the processes still has to destroy them.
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
            // Also guards the index into mStoredResources below. The amount is assigned, not
            // added, so of two entries of one type the later one stands, whereas TestStorage adds
            // them up.
            if (type >= gameAPI::resources::numResourceTypes || !this->canStoreResource(type)) continue;
            // The headquarters keeps its antimatter as it comes.
            mStoredResources[type] = double(gameAPI::builds::storedAmount(
                this->getBuildingType(), resource.type(), resource.count(),
                uint32_t(type == gameAPI::resources::rtAntimatter ? figures.amCapacity : figures.capacity)));
        }
        this->loadHeroes(build);
        // Runs after the heroes are loaded; the hero processes are not handled by
        // loadProcessRecords().
        if (loadsProcessRecords()) this->loadProcessRecords(build);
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
    // Call dropOwnMining() first if the mine already has a process, since the old pointer is
    // overwritten.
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
    void attachResearch(gameAPI::Process* process) { mResearch.processSlot() = process; }
    // Answers 0 both for a type without an entry and for an entry whose count is 0.
    int storedTechs(int techType) const {
        for (const StoredTech& entry : mStoredTechs)
            if (entry.techType == techType) return entry.count;
        return 0;
    }
    // Looked up on every call rather than kept at load, so a test can change the coefficient while
    // the base is running.
    float getSpeedUpCoef() const override { return figuresByUid()[getUID()].speedUpCoef; }
};

// Not a Recording kind: its callbacks do not appear in completions(), and it offers no
// forgetProcess().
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
    bool onShipUpgradeProcessFinished(gameAPI::Process* process) override {
        // The logged name is shorter than the method's, so tests must look for
        // "onShipUpgradeFinished".
        record("onShipUpgradeFinished");
        return StarPort::onShipUpgradeProcessFinished(process);
    }
    void attachMercenaries(gameAPI::Process* process) { mMercenariesProcess = process; }
    // Units of the type in store.
    int storedUnits(int unitType) const {
        for (const StoredUnits& entry : mStoredUnits)
            if (entry.unitType == unitType) return entry.count;
        return 0;
    }
};

// Covers the kinds derived from BaseUnitResearch, whose research slot Recording drops or loads.
template <class Research> class TestUnitResearch : public Recording<Research> {
public:
    using Recording<Research>::Recording;
    bool onUpgradeUnitProcessFinished(gameAPI::Process* process) override {
        this->record("onUpgradeUnitProcessFinished");
        return Research::onUpgradeUnitProcessFinished(process);
    }
    void attachResearch(gameAPI::Process* process) { this->mResearch.processSlot() = process; }
};

// Each instantiation is a plain function whose address fits Building::Maker. The caller receives
// ownership of the new building.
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
    // Both directions walk the same table, so a kind added to it is registered and withdrawn
    // without further changes.
    for (const auto& kind : kinds)
        Building::registerMaker(kind.type, on ? kind.maker : nullptr);
    // Figures go only when switching off, so those set before the kinds are registered survive.
    // The completion log is emptied both ways, which starts each test with no entries.
    if (!on) figuresByUid().clear();
    completions().clear();
}

} // namespace test
