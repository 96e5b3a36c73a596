// Bounds on how the work of a computation grows. Where the code counts its work (entries walked,
// comparisons, calls made, lines logged, bytes allocated), countRatioBelow compares the counts,
// which no other process changes. Where nothing counts it, costRatioBelow bounds processor time so
// that it holds on a busy or slow machine: each figure is the per-call time of enough calls to take
// a few milliseconds and as long as the other's, the two works of a comparison are timed in turns
// so that a machine busy for a while slows both alike, the least of several turns is kept, and a
// ratio over its bound is looked at again, then measured afresh, before the test fails. A
// neighbour's memory traffic slows work that misses the caches more than work that stays in them,
// so both sizes of such a comparison lie past the caches.
#pragma once

#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

namespace test {

struct WorkTimeOptions {
    double callSeconds = 0.005; // each figure is the time of calls taking at least this long
    int rounds = 3;             // turns always taken
    int maxRounds = 12;         // turns taken at most while the figure is over its bound
    // Times the comparison is measured afresh, its calls counted again, at most while its ratio is
    // over the bound: a neighbour that slows one work for a second or more has moved on by then.
    int measures = 3;
};

// A computation to time, and its amount of work: a ratio of two is taken per unit of work, so that
// for works linear in their amount it is about 1 and for quadratic ones the ratio of the amounts.
struct Work {
    std::function<void()> run;
    double amount = 1.0;
};

namespace detail {

inline double secondsPerCall(const std::function<void()>& work, int calls) {
    const double start = threadSeconds();
    for (int i = 0; i < calls; ++i)
        work();
    return (threadSeconds() - start) / calls;
}

// How many calls of work take at least seconds of processor time, and the time of each in the
// batch that first did: batches grow until one does, so a slow first call (caches being filled)
// does not leave later batches short, and as the least of the turns is kept it costs no warm-up.
struct Calls {
    int count = 1;
    double secondsEach = 0.0;
};

inline Calls callsTaking(const std::function<void()>& work, double seconds) {
    Calls calls;
    for (;;) {
        calls.secondsEach = secondsPerCall(work, calls.count);
        const double taken = calls.secondsEach * calls.count;
        if (taken >= seconds) return calls;
        const double wanted = taken > 0 ? 1.2 * seconds / taken : 16.0;
        calls.count = int(std::ceil(calls.count * std::min(std::max(wanted, 2.0), 16.0)));
    }
}

// Raises the count of the calls whose batch is the shorter until both batches take about the same
// processor time: on a busy machine a batch is interrupted the more often the longer it runs, and
// each interruption costs it the caches refilled afterwards, so batches of unequal length are
// slowed unequally.
inline void matchSpans(Calls& a, Calls& b) {
    const double spanA = a.secondsEach * a.count, spanB = b.secondsEach * b.count;
    Calls& shorter = spanA < spanB ? a : b;
    const double longer = std::max(spanA, spanB);
    if (shorter.secondsEach > 0)
        shorter.count = std::max(shorter.count, int(std::ceil(longer / shorter.secondsEach)));
}

// The figures, kept in the test's properties (--gtest_output=xml) to see how near a bound runs.
inline void recordFigures(const std::string& figures) {
    static int count = 0;
    ::testing::Test::RecordProperty("work_time_" + std::to_string(++count), figures);
}

} // namespace detail

// A computation that answers the count of its work, and its amount: a ratio of two is taken per
// unit of amount, as for Work.
struct Count {
    std::function<double()> run;
    double amount = 1.0;
};

// Success when large's count per unit of amount is less than bound times small's. Expected ratios
// for the sound code and for the fault guarded against belong in the test's comment.
inline ::testing::AssertionResult countRatioBelow(double bound, const Count& small, const Count& large) {
    const double smallCount = small.run(), largeCount = large.run();
    const double ratio = (largeCount / large.amount) / (std::max(smallCount, 1e-12) / small.amount);
    std::ostringstream figures;
    figures << "count ratio " << ratio << " (bound " << bound << "): small " << smallCount << " for "
            << small.amount << ", large " << largeCount << " for " << large.amount;
    detail::recordFigures(figures.str());
    if (ratio < bound) return ::testing::AssertionSuccess() << figures.str();
    return ::testing::AssertionFailure() << figures.str();
}

// Success when large's processor time per unit of work is less than bound times small's. Expected
// ratios for the sound code and for the fault guarded against belong in the test's comment, with
// the bound near their geometric middle.
inline ::testing::AssertionResult costRatioBelow(double bound, const Work& small, const Work& large,
                                                 const WorkTimeOptions& options = {}) {
    std::ostringstream figures;
    bool below = false;
    for (int measure = 1; measure <= options.measures && !below; ++measure) {
        // The counting calls are the first turn.
        detail::Calls smallCalls = detail::callsTaking(small.run, options.callSeconds);
        detail::Calls largeCalls = detail::callsTaking(large.run, options.callSeconds);
        detail::matchSpans(smallCalls, largeCalls);
        double leastSmall = smallCalls.secondsEach, leastLarge = largeCalls.secondsEach;
        const auto ratio = [&] {
            return (leastLarge / large.amount) / (std::max(leastSmall, 1e-12) / small.amount);
        };
        int round = 1;
        while (round < options.maxRounds && (round < options.rounds || ratio() >= bound)) {
            leastSmall = std::min(leastSmall, detail::secondsPerCall(small.run, smallCalls.count));
            leastLarge = std::min(leastLarge, detail::secondsPerCall(large.run, largeCalls.count));
            ++round;
        }
        below = ratio() < bound;
        figures.str("");
        figures << "ratio " << ratio() << " (bound " << bound << "): small " << leastSmall << " s a call for "
                << small.amount << " (" << smallCalls.count << " calls), large " << leastLarge
                << " s a call for " << large.amount << " (" << largeCalls.count << " calls), least of "
                << round << " turns, measure " << measure << " of at most " << options.measures;
    }
    detail::recordFigures(figures.str());
    if (below) return ::testing::AssertionSuccess() << figures.str();
    return ::testing::AssertionFailure() << figures.str();
}

} // namespace test
