// A console reporter that also keeps, for each benchmark, the time per iteration and the counters
// of every run it reports, in the order they ran, so a benchmark program can pair the runs of two
// implementations measured in the same pass and check its targets.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
            mSeconds[key].push_back(run.real_accumulated_time / double(run.iterations));
            mCpuSeconds[key].push_back(run.cpu_accumulated_time / double(run.iterations));
            for (const auto& [name, counter] : run.counters)
                mCounters[key][name].push_back(counter.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration of each run of a benchmark ("function" or "function/args"), in order.
    std::vector<double> secondsSamples(const std::string& name) const {
        auto it = mSeconds.find(name);
        return it == mSeconds.end() ? std::vector<double>() : it->second;
    }
    // CPU seconds of the benchmark's thread per iteration of each run, in order: for work that
    // waits on other threads (a software GL driver's).
    std::vector<double> cpuSecondsSamples(const std::string& name) const {
        auto it = mCpuSeconds.find(name);
        return it == mCpuSeconds.end() ? std::vector<double>() : it->second;
    }
    // A counter of each run of a benchmark, in order; empty when it did not run.
    std::vector<double> counterSamples(const std::string& benchmark, const std::string& name) const {
        auto it = mCounters.find(benchmark);
        if (it == mCounters.end()) return {};
        auto value = it->second.find(name);
        return value == it->second.end() ? std::vector<double>() : value->second;
    }
    // Seconds per iteration of the fastest run; 0 when the benchmark did not run.
    double seconds(const std::string& name) const {
        const std::vector<double> samples = secondsSamples(name);
        return samples.empty() ? 0.0 : *std::min_element(samples.begin(), samples.end());
    }
    // A counter of the benchmark's last run; NaN when it did not run.
    double counter(const std::string& benchmark, const std::string& name) const {
        const std::vector<double> samples = counterSamples(benchmark, name);
        return samples.empty() ? std::nan("") : samples.back();
    }
    // Whether a benchmark stopped with an error.
    bool anyError() const { return mError; }

private:
    std::map<std::string, std::vector<double>> mSeconds;
    std::map<std::string, std::vector<double>> mCpuSeconds;
    std::map<std::string, std::map<std::string, std::vector<double>>> mCounters;
    bool mError = false;
};

} // namespace bench
