/*
 * Reduces the samples gathered over the passes to a median and spread, compares one figure with a
 * limit, prints the verdict and records the name of a missed target. Two program-wide lists carry
 * the state: registrations fill the one behind checks(), and failed comparisons fill the one
 * behind missed(). exitCode reads the missed names, so it must run after the checks.
 */
#include "bench/targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

namespace {

// The list is built on first call, so file-scope registrations in other files can add to it
// whatever order their initialisers run in.
std::vector<TargetCheck>& checks() {
    static std::vector<TargetCheck> list;
    return list;
}

std::vector<std::string>& missed() {
    static std::vector<std::string> list;
    return list;
}

// Whether the command line chose some of the benchmarks only: targets of the others are not run.
bool filtered() {
    const std::string filter = benchmark::GetBenchmarkFilter();
    // These four spellings count as no filter; another pattern counts as filtered even if it
    // matches every benchmark.
    return !(filter.empty() || filter == "." || filter == ".*" || filter == "all");
}

enum class Judge { medianAtMost, medianAtLeast, highestAtMost };

bool check(const char* what, const Samples& samples, Judge judge, double limit) {
    const Spread s = spreadOf(samples);
    const char* relation = judge == Judge::medianAtLeast ? ">=" : "<=";
    // An empty spread holds NaN, which compares false with every limit, so a filtered run has to
    // be let through here.
    if (s.count == 0) {
        const bool skipped = filtered();
        std::printf("%s: not measured (target %s %.4g): %s\n", what, relation, limit,
                    skipped ? "not run" : "MISSED");
        if (!skipped) missed().push_back(what);
        return skipped;
    }
    const bool met = judge == Judge::medianAtLeast  ? s.median >= limit
                     : judge == Judge::medianAtMost ? s.median <= limit
                                                    : s.high <= limit;
    std::printf("%s: %s %.4g, spread %.4g..%.4g over %zu runs (target %s %.4g): %s\n", what,
                judge == Judge::highestAtMost ? "highest" : "median",
                judge == Judge::highestAtMost ? s.high : s.median, s.low, s.high, s.count, relation, limit,
                met ? "met" : "MISSED");
    if (!met) missed().push_back(what);
    return met;
}

} // namespace

Spread spreadOf(Samples samples) {
    // NaN goes first, since it breaks the ordering std::sort relies on.
    samples.erase(std::remove_if(samples.begin(), samples.end(), [](double v) { return std::isnan(v); }),
                  samples.end());
    if (samples.empty()) return {std::nan(""), std::nan(""), std::nan(""), 0};
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    // An even count averages the middle two: 1, 2, 3, 4 gives 2.5, while 1, 3, 5 gives 3.
    const double median = n % 2 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
    return {median, samples.front(), samples.back(), n};
}

namespace {
Samples ratiosOf(const Samples& a, const Samples& b) {
    Samples ratios;
    // Pairs by index and ignores the longer list's tail. A pair with a zero, negative or NaN side
    // is dropped, so there may be fewer ratios than passes.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] > 0 && b[i] > 0) ratios.push_back(a[i] / b[i]);
    return ratios;
}
} // namespace

Samples pairedRatios(const RecordingReporter& reporter, const std::string& numerator,
                     const std::string& denominator) {
    return ratiosOf(reporter.secondsSamples(numerator), reporter.secondsSamples(denominator));
}

Samples pairedCpuRatios(const RecordingReporter& reporter, const std::string& numerator,
                        const std::string& denominator) {
    return ratiosOf(reporter.cpuSecondsSamples(numerator), reporter.cpuSecondsSamples(denominator));
}

void runPasses(RecordingReporter& reporter, int passes) {
    for (int pass = 1; pass <= passes; ++pass) {
        std::printf("pass %d of %d\n", pass, passes);
        std::fflush(stdout);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
}

bool checkAtMost(const char* what, const Samples& samples, double limit) {
    return check(what, samples, Judge::medianAtMost, limit);
}

bool checkAtLeast(const char* what, const Samples& samples, double limit) {
    return check(what, samples, Judge::medianAtLeast, limit);
}

// Samples 0, 0, 3 against limit 0 miss here, though their median would pass.
bool checkEveryAtMost(const char* what, const Samples& samples, double limit) {
    return check(what, samples, Judge::highestAtMost, limit);
}

TargetRegistration::TargetRegistration(TargetCheck check) {
    checks().push_back(check);
}

bool checkTargets(const RecordingReporter& reporter) {
    bool met = true;
    // The call stands before && so that later checks still run and print after a miss.
    for (TargetCheck c : checks())
        met = c(reporter) && met;
    return met;
}

int exitCode(const RecordingReporter& reporter, bool met) {
    if (reporter.anyError()) std::printf("a benchmark stopped with an error\n");
    return exitCode(met && !reporter.anyError());
}

int exitCode(bool met) {
    for (const std::string& what : missed())
        std::printf("target missed: %s\n", what.c_str());
    // A recorded miss gives 1 even if the caller passes true.
    return met && missed().empty() ? 0 : 1;
}

} // namespace bench
