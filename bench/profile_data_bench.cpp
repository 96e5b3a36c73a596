// Star-base profile decoding: a large own-base profile (400 buildings with processes, 64 garbage
// objects, 30 configs of 50 KB, 100 rewards) parsed into a fresh message each time, against one
// long-lived message that every parse clears and refills, as the profile component keeps it.
#include "bench/profile_generator.h"
#include "bench/targets.h"
#include "proto/profile_data.pb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

namespace gl = game_logic;

const std::string& profileBytes() {
    static const std::string bytes = bench::largeOwnBaseProfile().SerializeAsString();
    return bytes;
}

// A new message for every answer: construction, parse and destruction.
void freshMessageParse(benchmark::State& state) {
    const std::string& bytes = profileBytes();
    for (auto _ : state) {
        gl::profile_data::ProfileData profile;
        if (!profile.ParseFromArray(bytes.data(), int(bytes.size()))) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(profile.star_base().builds_size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// One long-lived message, cleared after each answer: its sub-messages and lists are reused.
void reusedMessageParse(benchmark::State& state) {
    const std::string& bytes = profileBytes();
    gl::profile_data::ProfileData profile;
    for (auto _ : state) {
        if (!profile.ParseFromArray(bytes.data(), int(bytes.size()))) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(profile.star_base().builds_size());
        profile.Clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Both kinds of parse in turn, timed apart, so that both see the same load of the machine; the
// counters give the time per parse of each and their ratio.
void freshOverReusedParse(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& bytes = profileBytes();
    gl::profile_data::ProfileData reused;
    Clock::duration fresh{};
    Clock::duration again{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        {
            gl::profile_data::ProfileData profile;
            if (!profile.ParseFromArray(bytes.data(), int(bytes.size()))) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(profile.star_base().builds_size());
        }
        const Clock::time_point middle = Clock::now();
        if (!reused.ParseFromArray(bytes.data(), int(bytes.size()))) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(reused.star_base().builds_size());
        reused.Clear();
        const Clock::time_point end = Clock::now();
        fresh += middle - start;
        again += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    bench::setTimePair(state, "fresh_ms", fresh, "reused_ms", again, "fresh_over_reused");
}

BENCHMARK(freshMessageParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(reusedMessageParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(freshOverReusedParse)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

} // namespace
