// Targets of the benchmarks that share one program: each file registers a check that reads the
// figures of its runs after all benchmarks ran, prints them and says whether the targets are met.
// The program's exit code reports a miss.
#pragma once

#include "bench/recording_reporter.h"

namespace bench {

using TargetCheck = bool (*)(const RecordingReporter& reporter);

// A file-scope object of a benchmark's file registers its check.
struct TargetRegistration {
    explicit TargetRegistration(TargetCheck check);
};

// Runs every registered check; false when one missed its target.
bool checkTargets(const RecordingReporter& reporter);

// Prints "what: value (target relation limit): met/MISSED"; true when met. A value that was not
// measured (NaN, the benchmark was filtered out) is reported and passes.
bool checkAtMost(const char* what, double value, double limit);
bool checkAtLeast(const char* what, double value, double limit);

} // namespace bench
