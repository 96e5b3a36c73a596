// Building a star base: the large own-base profile, with 64 decorations and the player's unlocks,
// decoded, built into a star base and destroyed, against decoding it alone. Both run in turn in
// one benchmark, timed apart, and the counters give their ratio (target: at most 1.5).
#include "bench/profile_generator.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_engine.h"
#include "tests/support/star_base_kinds.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

namespace gl = game_logic;

constexpr int kDecorations = 64;

// The engine modules a star base uses, over a scratch folder.
void startEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    test::startStarBaseEngine("/tmp/star_base_bench_XXXXXX");
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
    // The product registers its building kinds later; the storages, mines and centres of the
    // tests stand in for them, so that storage-type builds have their storage.
    test::registerTestBuildingKinds(true);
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
        for (auto type :
             {gl::unlocks::QUESTS, gl::unlocks::MISSIONS, gl::unlocks::DAILY_REWARDS, gl::unlocks::RAID}) {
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

// Decoding alone, then decoding with building and destroying the base, in turn.
void buildOverParse(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    startEngine();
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
    const double n = double(state.iterations());
    const double parseMs = std::chrono::duration<double, std::milli>(parseOnly).count() / n;
    const double baseMs = std::chrono::duration<double, std::milli>(withBase).count() / n;
    state.counters["parse_ms"] = parseMs;
    state.counters["parse_build_destroy_ms"] = baseMs;
    state.counters["build_over_parse"] = parseMs > 0 ? baseMs / parseMs : 0.0;
}

BENCHMARK(buildOverParse)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

} // namespace
