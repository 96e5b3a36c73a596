// Upgrade checks over the 400 buildings of the large own base, all idle: the buildings' own check
// (canUpgrade, whose level entries come from the level table, read once per config generation)
// against the same check over level entries read afresh from the configs on every call and over
// level entries tabled once before the run. All three run in turn in one benchmark and must agree
// on every building; the counters give the ratios (target: the buildings' check within 3 times
// the tabled one).
#include "bench/profile_generator.h"
#include "bench/star_base_bench_engine.h"
#include "bench/targets.h"
#include "native/common/config.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

namespace gl = game_logic;
using gameAPI::Building;
using gameAPI::StarBase;

constexpr int kLevels = 13;

// Level entries of every kind with a price, a resource, a time and a headquarters level that
// vary with the level, so that the checks answer both ways.
void installPricedLevels() {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    const plist::Elem buildings(root);
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        const plist::Elem levels = buildings.addArray(Building::getTypeName(type));
        for (int level = 0; level < kLevels; ++level) {
            const plist::Elem entry = levels.addDict(nullptr);
            entry.addInt("health", 100);
            entry.addInt("cost", level % 3 == 0 ? 1 << 30 : 10 * level);
            entry.addString("cost_resource", level % 2 ? "titan" : "energy");
            entry.addString("build_time", "1h30m");
            entry.addInt("hq_level", level % 4 == 3 ? 5 : 0);
        }
    }
    config::set(config::getIndexByName("buildings"), root, "");
}

// The large own base, its first building made the headquarters.
gl::profile_data::ProfileData idleBaseProfile() {
    gl::profile_data::ProfileData profile = bench::largeOwnBaseProfile();
    gl::builds::Build* headquarters = profile.mutable_star_base()->mutable_builds(0);
    headquarters->set_type(gl::builds::BUILD_TYPE_HEADQUARTERS);
    headquarters->set_level(4);
    for (gl::builds::Build& build : *profile.mutable_star_base()->mutable_builds())
        build.clear_upgrade_process();
    for (gl::garbage::Garbage& garbage : *profile.mutable_star_base()->mutable_garbages())
        garbage.clear_remove_process();
    return profile;
}

struct Entry {
    int cost = 0;
    int resource = 0;
    int hqLevel = 0;
};

// The check of an idle building above level 0 (so it needs a drone), over an entry reader.
template <class Read> bool referenceCheck(StarBase* base, Building* building, int dronePercent, Read read) {
    if (building->isUpgrading()) return false;
    const int type = building->getBuildingType();
    const int level = building->getLevel();
    Entry entry;
    int maxLevel = -1;
    if (!read(type, level, &entry, &maxLevel) || level < 0 || level >= maxLevel) return false;
    if (base->getBuildingsCount(type) < 1) return false;
    const int cost = entry.resource == gameAPI::resources::rtAntimatter
                         ? entry.cost
                         : gameAPI::truncatedIntOr(entry.cost * (1.0 - dronePercent * 0.01), 0);
    return base->hasEnoughResource(entry.resource, cost) && base->getHeadquartersLevel() >= entry.hqLevel &&
           base->getDrones()->hasFreeDrone(true);
}

// The entry read from the configs, as every look-up did before the level table.
bool readAfresh(int type, int level, Entry* entry, int* maxLevel) {
    const plist::Elem levels =
        config::get(config::getIndexByName("buildings")).getElement(Building::getTypeName(type));
    *maxLevel = int(levels.getNumElems()) - 1;
    const plist::Elem attr = level >= 0 ? levels.getElementAt(uint32_t(level)) : plist::Elem();
    if (!attr.isValid()) return false;
    entry->cost = gameAPI::configInt(attr.getElement("cost"), 0);
    const plist::Elem name = attr.getElement("cost_resource");
    entry->resource = gameAPI::resources::getResourceTypeByName(name.isValid() ? name.getString("") : "");
    entry->hqLevel = gameAPI::configInt(attr.getElement("hq_level"), 0);
    return true;
}

// Every kind's entries, read once.
struct Table {
    std::vector<Entry> entries[Building::numBuildingTypes];
    bool read(int type, int level, Entry* entry, int* maxLevel) const {
        const std::vector<Entry>& kind = entries[type];
        *maxLevel = int(kind.size()) - 1;
        if (level < 0 || size_t(level) >= kind.size()) return false;
        *entry = kind[size_t(level)];
        return true;
    }
};

Table tableOnce() {
    Table table;
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        Entry entry;
        int maxLevel = -1;
        for (int level = 0; readAfresh(type, level, &entry, &maxLevel); ++level)
            table.entries[type].push_back(entry);
    }
    return table;
}

void upgradeChecks(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    bench::startStarBaseEngine();
    test::registerTestBuildingKinds(false); // the product's own classes
    installPricedLevels();
    gl::profile_data::ProfileData profile = idleBaseProfile();
    StarBase* base = new StarBase(&profile);
    std::vector<Building*> buildings;
    for (int type = 0; type < Building::numBuildingTypes; ++type)
        if (const StarBase::BuildingList* list = base->getBuildings(type))
            buildings.insert(buildings.end(), list->begin(), list->end());
    if (buildings.size() != 400) state.SkipWithError("not 400 buildings");
    const Table table = tableOnce();
    const int drones = base->getDrones()->getDronesCount();
    const int dronePercent = gameAPI::PremiumAdvisor::getDronesBuildCostDecreasePercent(drones);
    Clock::duration afreshTime{}, ownTime{}, tabledTime{};
    int64_t checks = 0;
    for (auto _ : state) {
        int afresh = 0, own = 0, tabled = 0;
        const Clock::time_point start = Clock::now();
        for (Building* building : buildings)
            afresh += referenceCheck(base, building,
                                     gameAPI::PremiumAdvisor::getDronesBuildCostDecreasePercent(drones),
                                     &readAfresh);
        const Clock::time_point second = Clock::now();
        for (Building* building : buildings)
            own += building->canUpgrade(true, false);
        const Clock::time_point third = Clock::now();
        for (Building* building : buildings)
            tabled += referenceCheck(base, building, dronePercent,
                                     [&table](int type, int level, Entry* entry, int* maxLevel) {
                                         return table.read(type, level, entry, maxLevel);
                                     });
        const Clock::time_point end = Clock::now();
        if (afresh != own || own != tabled) state.SkipWithError("the checks disagree");
        benchmark::DoNotOptimize(own);
        afreshTime += second - start;
        ownTime += third - second;
        tabledTime += end - third;
        checks += int64_t(buildings.size());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    base->destroy();
    test::registerTestBuildingKinds(true);
    const auto nsPerCheck = [checks](Clock::duration time) {
        return checks ? std::chrono::duration<double, std::nano>(time).count() / double(checks) : 0.0;
    };
    const double tabledNs = nsPerCheck(tabledTime);
    state.counters["afresh_ns_per_check"] = nsPerCheck(afreshTime);
    state.counters["own_ns_per_check"] = nsPerCheck(ownTime);
    state.counters["tabled_ns_per_check"] = tabledNs;
    state.counters["own_over_tabled"] = tabledNs > 0 ? nsPerCheck(ownTime) / tabledNs : 0.0;
    state.counters["afresh_over_tabled"] = tabledNs > 0 ? nsPerCheck(afreshTime) / tabledNs : 0.0;
}

BENCHMARK(upgradeChecks)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

bool checkUpgrades(const bench::RecordingReporter& reporter) {
    return bench::checkAtMost("upgrade checks: the buildings' own over the tabled",
                              reporter.counterSamples("upgradeChecks", "own_over_tabled"), 3.0);
}
const bench::TargetRegistration kTargets(&checkUpgrades);

} // namespace
