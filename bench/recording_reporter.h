// A console reporter that also keeps the fastest time per iteration of each benchmark, so a
// benchmark program can print ratios between implementations measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            double& best = mSeconds[run.run_name.function_name];
            if (best == 0.0 || seconds < best) best = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration of the fastest repetition; 0 when the benchmark did not run.
    double seconds(const std::string& name) const {
        auto it = mSeconds.find(name);
        return it == mSeconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> mSeconds;
};

} // namespace bench
