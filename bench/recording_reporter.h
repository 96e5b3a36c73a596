// A console reporter that also keeps the fastest time per iteration of each benchmark and the
// counters of its last run, so a benchmark program can print ratios between implementations
// measured in the same run and check its targets.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) mError = true;
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            double& best = mSeconds[run.run_name.function_name];
            if (best == 0.0 || seconds < best) best = seconds;
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
            for (const auto& [name, counter] : run.counters)
                mCounters[key][name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration of the fastest repetition; 0 when the benchmark did not run.
    double seconds(const std::string& name) const {
        auto it = mSeconds.find(name);
        return it == mSeconds.end() ? 0.0 : it->second;
    }
    // A counter of the benchmark's last run ("function" or "function/args"); NaN when it did not
    // run.
    double counter(const std::string& benchmark, const std::string& name) const {
        auto it = mCounters.find(benchmark);
        if (it == mCounters.end()) return std::nan("");
        auto value = it->second.find(name);
        return value == it->second.end() ? std::nan("") : value->second;
    }
    // Whether a benchmark stopped with an error.
    bool anyError() const { return mError; }

private:
    std::map<std::string, double> mSeconds;
    std::map<std::string, std::map<std::string, double>> mCounters;
    bool mError = false;
};

} // namespace bench
