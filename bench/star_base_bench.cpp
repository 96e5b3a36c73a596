// Building a star base: the large own-base profile, with 64 decorations and the player's unlocks,
// decoded, built into a star base and destroyed, against decoding it alone. Both run in turn in
// one benchmark, timed apart, and the counters give their ratio (target: at most 1.5).
// Ticking a star base: an own base with 128 running processes, ticked by the star base against a
// plain loop over the same processes (target: at most 1.25, and no allocation per tick).
#include "bench/allocation_count.h"
#include "bench/profile_generator.h"
#include "bench/star_base_bench_engine.h"
#include "bench/targets.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/plist/elem.h"
#include "native/core/time.h"
#include "native/resources/localization.h"
#include "sources/gameapi/logic/processes/mining_process.h"
#include "sources/gameapi/logic/processes/production_tech_process.h"
#include "sources/gameapi/logic/processes/production_unit_process.h"
#include "sources/gameapi/logic/processes/upgrade_process.h"
#include "sources/gameapi/logic/processes/upgrade_tech_process.h"
#include "sources/gameapi/logic/processes/upgrade_unit_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace gl = game_logic;
using gameAPI::Building;

constexpr int kDecorations = 64;
constexpr int kRunningUpgrades = 8;

void startEngine() {
    bench::startStarBaseEngine();
}

const std::string& profileBytes() {
    static const std::string bytes = [] {
        gl::profile_data::ProfileData profile = bench::largeOwnBaseProfile();
        gl::profile_data::StarBase* base = profile.mutable_star_base();
        uint32_t uid = base->last_uid();
        for (int i = 0; i < kDecorations; ++i) {
            gl::decorations::Decoration* decoration = base->add_decorations();
            decoration->set_uid(uid++);
            decoration->set_type(gl::decorations::DecorationType(1 + i % 20));
            decoration->mutable_position()->set_x(i % 8 * 2);
            decoration->mutable_position()->set_y(i / 8 * 2);
        }
        base->set_last_uid(uid);
        // An own base runs at most 128 processes, and every mine runs one: the generated record
        // keeps its upgrades on the first builds only and no garbage removals, so that all of its
        // processes fit, as they do on a base the server sends.
        for (int i = kRunningUpgrades; i < base->builds_size(); ++i)
            base->mutable_builds(i)->clear_upgrade_process();
        for (gl::garbage::Garbage& garbage : *base->mutable_garbages())
            garbage.clear_remove_process();
        // A finished tutorial and a revenge record, as every own base the server sends has.
        profile.mutable_tutorial_data()->set_value_1(0);
        profile.mutable_tutorial_data()->set_tutorial_complete(true);
        profile.mutable_revenge()->set_is_active(false);
        for (auto type : {gl::unlocks::QUESTS, gl::unlocks::MISSIONS, gl::unlocks::DAILY_REWARDS,
                          gl::unlocks::RAID, gl::unlocks::REVENGE}) {
            gl::unlocks::Unlock* unlock = profile.mutable_player_info()->add_unlocks();
            unlock->set_type(type);
            unlock->set_state(gl::unlocks::OPENED);
        }
        return profile.SerializeAsString();
    }();
    return bytes;
}

void parse(benchmark::State& state, gl::profile_data::ProfileData* profile) {
    const std::string& bytes = profileBytes();
    if (!profile->ParseFromArray(bytes.data(), int(bytes.size()))) state.SkipWithError("parse failed");
}

void installProductionConfigs();

// The configs and strings the star base reads beyond the production configs: the module levels,
// the revenge durations and the player's default name.
void installBaseConfigs() {
    plist::Element* modules = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem(modules).addInt("module_max_level", 9);
    plist::Elem(modules).addInt("module_legendary_max_level", 9);
    config::set(config::getIndexByName("modules"), modules, "");
    plist::Element* revenge = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem(revenge).addString("revenge_duration", "1d");
    plist::Elem(revenge).addString("revenge_duration_bonus", "1h");
    config::set(config::getIndexByName("revenge"), revenge, "");
    const std::string_view strings[localization::kNumStringsFiles] = {
        "ENTER_YOUR_NAME_TEXTEDIT;Enter your name\n", "", "", ""};
    localization::buildTable(strings);
}

// Assertions reported while a benchmark runs: a base built from a complete profile and config
// reports none.
int gAssertions = 0;
void countAssertion(const char*, int, const char*, bool) {
    ++gAssertions;
}

// Decoding alone, then decoding with building and destroying the base, in turn.
void buildOverParse(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    startEngine();
    installProductionConfigs();
    installBaseConfigs();
    gAssertions = 0;
    kiv_setAssertObserver(&countAssertion);
    Clock::duration parseOnly{};
    Clock::duration withBase{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        {
            gl::profile_data::ProfileData profile;
            parse(state, &profile);
            benchmark::DoNotOptimize(profile.star_base().builds_size());
        }
        const Clock::time_point middle = Clock::now();
        {
            gl::profile_data::ProfileData profile;
            parse(state, &profile);
            gameAPI::StarBase* base = new gameAPI::StarBase(&profile);
            benchmark::DoNotOptimize(base->getDecorationsCount());
            base->destroy();
        }
        const Clock::time_point end = Clock::now();
        parseOnly += middle - start;
        withBase += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    kiv_setAssertObserver(nullptr);
    if (gAssertions) state.SkipWithError("the star base reported assertions");
    bench::setTimePair(state, "parse_build_destroy_ms", withBase, "parse_ms", parseOnly, "build_over_parse");
}

BENCHMARK(buildOverParse)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

// The ticking base: 16 star ports (upgrade, unit queue), 8 tech centres (upgrade, research,
// technology queue), 16 unit research buildings (upgrade, research) and 40 mines (output).
constexpr int kPorts = 16, kTechCenters = 8, kResearchers = 16, kMines = 40;
constexpr uint32_t kFarBeyond = 1000000000; // seconds: no process ends during the run
constexpr int kTicksPerBatch = 1000;

int64_t gCounter = 0;
int64_t benchCounter() {
    return gCounter;
}
constexpr int64_t kTick = kiv_time::kCounterFrequency / 60;

constexpr int kResearcherKinds[] = {Building::btAcademy, Building::btMachineShop,
                                    Building::btHeavyVehicleFactory};

// Unit and technology times of three levels for every type, far beyond the run, the researcher
// of each unit type, and the tech centre's levels.
void installProductionConfigs() {
    const struct {
        int index;
        const char* (*name)(int);
        int count;
    } configs[] = {
        {gameAPI::units::kUnitsConfig, &gameAPI::units::getUnitTypeName, gameAPI::StarBase::kNumUnitTypes},
        {gameAPI::techs::kTechnologiesConfig, &gameAPI::techs::getTechTypeName,
         gameAPI::StarBase::kNumTechTypes}};
    for (const auto& entry : configs) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        for (int type = 0; type < entry.count; ++type) {
            const plist::Elem levels = plist::Elem(root).addArray(entry.name(type));
            for (int level = 0; level < 3; ++level) {
                const plist::Elem dict = levels.addDict(nullptr);
                dict.addString("prod_time", "1000w");
                dict.addString("research_time", "1000w");
                // Each research building kind researches its share of the unit types.
                if (entry.index == gameAPI::units::kUnitsConfig)
                    dict.addString("researcher",
                                   gameAPI::builds::buildingTypeName(kResearcherKinds[type % 3]));
            }
        }
        config::set(entry.index, root, "");
    }
    plist::Element* facility = plist::Element::create(plist::tDict, nullptr, nullptr);
    const plist::Elem facilityLevels = plist::Elem(facility).addArray("tech_facility");
    for (int level = 0; level < 13; ++level) {
        const plist::Elem entry = facilityLevels.addDict(nullptr);
        entry.addInt("capacity", 1000);
        entry.addFloat("speed", 1.0f);
    }
    config::set(config::getIndexByName("tech_facility"), facility, "");
}

gl::profile_data::ProfileData tickingProfile() {
    gl::profile_data::ProfileData profile = profile_records::profile(gl::profile_data::MODE_OWN);
    gl::profile_data::StarBase* base = profile.mutable_star_base();
    base->clear_builds();
    uint32_t uid = 1000;
    const auto add = [&](int type, int count) {
        for (int i = 0; i < count; ++i, ++uid) {
            *base->add_builds() =
                records::build(uid, gl::builds::BuildType(gameAPI::builds::buildingTypeToWire(type)));
            test::figuresByUid()[uid] = {1 << 30, 1 << 30, 1.0f};
        }
    };
    add(Building::btHeadquarters, 1);
    add(Building::btStarPort, kPorts);
    add(Building::btTechCenter, kTechCenters);
    for (int i = 0; i < kResearchers; ++i)
        add(kResearcherKinds[i % 3], 1);
    add(Building::btTitanMine, kMines / 2);
    add(Building::btEnergyGenerator, kMines / 2);
    for (uint32_t drone = 0; drone < 5; ++drone)
        profile.add_drones()->set_uid(900 + drone);
    return profile;
}

gl::processes::ProcessData farProcessData() {
    gl::processes::ProcessData data;
    data.set_elapsed_time(0);
    data.set_duration(kFarBeyond);
    data.set_server_value(0);
    return data;
}

template <class Kind> Kind* kindOf(Building* building) {
    return dynamic_cast<Kind*>(building);
}

// A record of the kind whose process runs far beyond the run.
template <class Record> Record farRecord() {
    Record record;
    *record.mutable_process_data() = farProcessData();
    return record;
}

// Makes and attaches the processes of every owner, as the owners hold them; answers them all.
std::vector<gameAPI::Process*> attachProcesses(gameAPI::StarBase* base) {
    using gameAPI::Process;
    std::vector<Process*> processes;
    const auto keep = [&](auto* process) {
        if (process) processes.push_back(process);
        return process;
    };
    const auto upgrade = [&](Building* owner) {
        return keep(test::loadProcess<gameAPI::UpgradeProcess>(Process::Upgrade, owner,
                                                               farRecord<gl::builds::BuildUpgradeProcess>()));
    };
    // Levels first: the queues take their item times from them.
    for (Building* building : *base->getBuildings(Building::btTechCenter))
        kindOf<test::TestTechCenter>(building)->setTechLevel(0, 1);
    // Each research building and each mine of its own class.
    const auto eachResearcher = [&](auto&& visit) {
        for (Building* building : *base->getBuildings(Building::btAcademy))
            visit(kindOf<test::TestUnitResearch<gameAPI::Academy>>(building));
        for (Building* building : *base->getBuildings(Building::btMachineShop))
            visit(kindOf<test::TestUnitResearch<gameAPI::MachineShop>>(building));
        for (Building* building : *base->getBuildings(Building::btHeavyVehicleFactory))
            visit(kindOf<test::TestUnitResearch<gameAPI::HeavyVehicleFactory>>(building));
    };
    const auto eachMine = [&](auto&& visit) {
        for (Building* building : *base->getBuildings(Building::btTitanMine))
            visit(kindOf<test::TestMine<gameAPI::TitanMine>>(building));
        for (Building* building : *base->getBuildings(Building::btEnergyGenerator))
            visit(kindOf<test::TestMine<gameAPI::EnergyGenerator>>(building));
    };
    // The first unit type each research kind researches (see installProductionConfigs).
    const auto firstUnitOf = [](Building* researcher) {
        for (int i = 0; i < 3; ++i)
            if (kResearcherKinds[i] == researcher->getBuildingType()) return i;
        return 0;
    };
    eachResearcher([&](auto* researcher) { researcher->setUnitLevel(firstUnitOf(researcher), 1); });
    for (Building* building : *base->getBuildings(Building::btStarPort)) {
        auto* port = kindOf<test::TestStarPort>(building);
        port->attachUpgrade(upgrade(port));
        port->mProductionProcess = static_cast<gameAPI::ProductionUnitProcess*>(
            keep(base->createProcess(Process::ProductionUnit, port)));
        if (port->mProductionProcess) port->mProductionProcess->addToQueue(0, 50);
    }
    for (Building* building : *base->getBuildings(Building::btTechCenter)) {
        auto* center = kindOf<test::TestTechCenter>(building);
        center->attachUpgrade(upgrade(center));
        center->attachResearch(keep(test::loadProcess<gameAPI::UpgradeTechProcess>(
            Process::UpgradeTech, center, farRecord<gl::builds::ResearchTechnologyProcess>())));
        center->mProductionTechProcess = static_cast<gameAPI::ProductionTechProcess*>(
            keep(base->createProcess(Process::ProductionTech, center)));
        if (center->mProductionTechProcess) center->mProductionTechProcess->addToQueue(0, 50);
    }
    eachResearcher([&](auto* researcher) {
        researcher->attachUpgrade(upgrade(researcher));
        auto research = farRecord<gl::builds::ResearchUnitProcess>();
        research.set_unit_type(gl::units::UnitType(gameAPI::units::typeToProto(firstUnitOf(researcher))));
        researcher->attachResearch(
            keep(test::loadProcess<gameAPI::UpgradeUnitProcess>(Process::UpgradeUnit, researcher, research)));
    });
    // A mine on the own base makes its output process as it loads.
    eachMine([](auto* mine) { mine->setMining(3600, false, 1.0f); });
    processes.clear();
    for (int i = 0; i < base->getProcessesCount(); ++i)
        processes.push_back(base->getProcess(i));
    return processes;
}

// The star base's tick against a loop calling the same processes' update, in turn, on one base;
// allocations are counted over the star base's ticks.
void tickOverLoop(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    startEngine();
    installProductionConfigs();
    installBaseConfigs();
    gAssertions = 0;
    kiv_setAssertObserver(&countAssertion);
    gCounter = 1000 * kiv_time::kCounterFrequency;
    kiv_time::detail::setCounterSource(&benchCounter);
    gl::profile_data::ProfileData profile = tickingProfile();
    gameAPI::StarBase* base = new gameAPI::StarBase(&profile);
    base->start();
    const std::vector<gameAPI::Process*> processes = attachProcesses(base);
    if (processes.size() != 128 || base->getProcessesCount() != 128) state.SkipWithError("not 128 processes");
    const float dt = float(double(kTick) / double(kiv_time::kCounterFrequency));
    gCounter += kTick;
    base->update(dt); // the first unit queue takes its turn
    Clock::duration loopTime{};
    Clock::duration baseTime{};
    uint64_t allocations = 0;
    uint64_t ticks = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int tick = 0; tick < kTicksPerBatch; ++tick)
            for (gameAPI::Process* process : processes)
                benchmark::DoNotOptimize(process->update(dt));
        const Clock::time_point middle = Clock::now();
        const uint64_t allocationsBefore = bench::allocationCount();
        for (int tick = 0; tick < kTicksPerBatch; ++tick) {
            gCounter += kTick;
            benchmark::DoNotOptimize(base->update(dt));
        }
        allocations += bench::allocationCount() - allocationsBefore;
        const Clock::time_point end = Clock::now();
        ticks += kTicksPerBatch;
        loopTime += middle - start;
        baseTime += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (base->getProcessesCount() != 128) state.SkipWithError("a process ended during the run");
    kiv_setAssertObserver(nullptr);
    if (gAssertions) state.SkipWithError("the star base reported assertions");
    base->destroy();
    gameAPI::ProductionUnitProcess::resetNextStarPort();
    kiv_time::detail::setCounterSource(nullptr);
    const double loopUs = std::chrono::duration<double, std::micro>(loopTime).count() / double(ticks);
    const double baseUs = std::chrono::duration<double, std::micro>(baseTime).count() / double(ticks);
    state.counters["loop_us_per_tick"] = loopUs;
    state.counters["base_us_per_tick"] = baseUs;
    state.counters["base_over_loop"] = loopUs > 0 ? baseUs / loopUs : 0.0;
    state.counters["allocations_per_tick"] = ticks ? double(allocations) / double(ticks) : 0.0;
}

BENCHMARK(tickOverLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

bool checkStarBase(const bench::RecordingReporter& reporter) {
    const bool build = bench::checkAtMost("star base: parse, build and destroy over parse",
                                          reporter.counterSamples("buildOverParse", "build_over_parse"), 1.5);
    const bool tick = bench::checkAtMost("star base: tick over the plain loop",
                                         reporter.counterSamples("tickOverLoop", "base_over_loop"), 1.25);
    const bool allocations =
        bench::checkEveryAtMost("star base: allocations per tick",
                                reporter.counterSamples("tickOverLoop", "allocations_per_tick"), 0.0);
    return build && tick && allocations;
}
const bench::TargetRegistration kTargets(&checkStarBase);

} // namespace
