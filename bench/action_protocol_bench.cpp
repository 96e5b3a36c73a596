// Building hits of an attack: 100,000 hits over 300 buildings (loot on every tenth), summed per
// building by the action protocol and sent once, against a reference that queues one
// "building_hit" action per hit through the same action builder. Both run in turn in one
// benchmark, timed apart; the counters give the time ratio (target: at least 5) and the bytes
// each sends.
#include "bench/targets.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/user_actions_rules.h"
#include "tests/support/star_base_engine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

namespace protocol = gameAPI::protocol;
using gameAPI::ActionParam;

constexpr int kHits = 100000;
constexpr int kBuildings = 300;
constexpr double kDamage = 1.5;
constexpr double kTitan = 2.0, kEnergy = 3.0;

size_t gSentBytes = 0;
int gSentActions = 0;

// Answers every send in the process and measures the batch it carries.
GSProtocol::Request* takeSend(const char*, GSProtocol::Queue*) {
    static GSProtocol::Request handle;
    for (const auto& value : protocol::getPendingActions().values())
        gSentBytes += value.value().size();
    gSentActions += protocol::getPendingActions().values_size();
    return &handle;
}

void startEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    test::startStarBaseEngine("/tmp/action_protocol_bench_XXXXXX");
    protocol::setRequestProxy(&takeSend);
}

uint32_t buildingOf(int hit) {
    return uint32_t(1000 + hit % kBuildings);
}

// The protocol: hits summed per building, one action per building at the send.
void aggregatedRun() {
    protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 1000, 1);
    for (int hit = 0; hit < kHits; ++hit) {
        protocol::addBuildingDamage(buildingOf(hit), kDamage);
        if (hit % 10 == 0) protocol::addBuildingLoot(buildingOf(hit), kTitan, kEnergy);
    }
    protocol::sendActions(false);
    protocol::reset();
}

// The reference: every hit built as its own action into one argument list.
void referenceRun(size_t* bytes, int* actions) {
    gameAPI::ActionCounter counter;
    counter.start(1);
    gs_protocol::KeyValues pending;
    std::string built;
    for (int hit = 0; hit < kHits; ++hit) {
        const bool loot = hit % 10 == 0;
        const ActionParam args[] = {ActionParam::ofInt("buildingUID", int32_t(buildingOf(hit))),
                                    ActionParam::ofDouble("damage", kDamage),
                                    ActionParam::ofDouble("titan_grab_count", loot ? kTitan : 0.0),
                                    ActionParam::ofDouble("energy_grab_count", loot ? kEnergy : 0.0)};
        if (!gameAPI::buildActionBytes(&built, "building_hit", 1700000000, counter.take(), args)) continue;
        pending.addData("action", built.data(), int(built.size()));
    }
    for (const auto& value : pending.values())
        *bytes += value.value().size();
    *actions += pending.values_size();
}

void buildingHits(benchmark::State& state) {
    startEngine();
    using Clock = std::chrono::steady_clock;
    Clock::duration aggregated{}, reference{};
    size_t referenceBytes = 0;
    int referenceActions = 0;
    gSentBytes = 0;
    gSentActions = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        aggregatedRun();
        const auto middle = Clock::now();
        referenceRun(&referenceBytes, &referenceActions);
        const auto end = Clock::now();
        aggregated += middle - start;
        reference += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const double n = double(state.iterations());
    bench::setTimePair(state, "reference_ms", reference, "aggregated_ms", aggregated,
                       "reference_over_aggregated");
    state.counters["aggregated_bytes"] = double(gSentBytes) / n;
    state.counters["reference_bytes"] = double(referenceBytes) / n;
    state.counters["aggregated_actions"] = double(gSentActions) / n;
    state.counters["reference_actions"] = double(referenceActions) / n;
}

BENCHMARK(buildingHits)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

bool checkHits(const bench::RecordingReporter& reporter) {
    return bench::checkAtLeast("building hits: one action per hit over summed per building",
                               reporter.counterSamples("buildingHits", "reference_over_aggregated"), 5.0);
}
const bench::TargetRegistration kTargets(&checkHits);

} // namespace
