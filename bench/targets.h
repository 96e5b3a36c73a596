// The targets of a benchmark program. The program runs its benchmarks in passes, one after the
// other, so that the two sides of a comparison registered apart run close in time in every pass;
// a target is judged on the median of its figure over the passes (a ratio paired within a pass, or
// a counter of each pass), and its median and spread are printed. A target whose figure was not
// measured misses, unless the run was filtered to some benchmarks. The program exits non-zero,
// naming each target it missed.
#pragma once

#include "bench/recording_reporter.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

using Samples = std::vector<double>;

struct Spread {
    double median, low, high;
    size_t count; // 0: nothing measured, the rest NaN
};
Spread spreadOf(Samples samples);

// Per pass, the numerator's time per iteration over the denominator's in the same pass.
Samples pairedRatios(const RecordingReporter& reporter, const std::string& numerator,
                     const std::string& denominator);
// The same over the CPU time of the benchmark's thread.
Samples pairedCpuRatios(const RecordingReporter& reporter, const std::string& numerator,
                        const std::string& denominator);

// Runs the selected benchmarks `passes` times in turn into the reporter.
void runPasses(RecordingReporter& reporter, int passes);

// Print "what: median M, spread L..H over N passes (target <= T): met/MISSED"; true when met.
bool checkAtMost(const char* what, const Samples& samples, double limit);
bool checkAtLeast(const char* what, const Samples& samples, double limit);
// For counts that must hold in every pass (allocations): the largest sample is judged.
bool checkEveryAtMost(const char* what, const Samples& samples, double limit);

// Sets the two sides' mean times per iteration as the counters firstName and secondName, in
// milliseconds unless another Period is given, and the first's over the second's as ratioName (0
// when the second took no time).
template <class Period = std::milli>
void setTimePair(benchmark::State& state, const char* firstName, std::chrono::duration<double> first,
                 const char* secondName, std::chrono::duration<double> second, const char* ratioName) {
    const double n = double(state.iterations());
    const double firstTime = std::chrono::duration<double, Period>(first).count() / n;
    const double secondTime = std::chrono::duration<double, Period>(second).count() / n;
    state.counters[firstName] = firstTime;
    state.counters[secondName] = secondTime;
    state.counters[ratioName] = secondTime > 0 ? firstTime / secondTime : 0.0;
}

using TargetCheck = bool (*)(const RecordingReporter& reporter);

// A file-scope object of a benchmark's file registers its check, for programs that gather several
// benchmark files.
struct TargetRegistration {
    explicit TargetRegistration(TargetCheck check);
};

// Runs every registered check; false when one missed its target.
bool checkTargets(const RecordingReporter& reporter);

// 0 when every target was met and no benchmark stopped with an error; otherwise prints the
// targets missed and answers 1.
int exitCode(const RecordingReporter& reporter, bool met);
// The same for a program that times its work itself, without the benchmark runner.
int exitCode(bool met);

} // namespace bench
