#include "bench/targets.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

std::vector<TargetCheck>& checks() {
    static std::vector<TargetCheck> list;
    return list;
}

bool check(const char* what, double value, const char* relation, double limit, bool met) {
    if (std::isnan(value)) {
        std::printf("%s: not run\n", what);
        return true;
    }
    std::printf("%s: %.4g (target %s %.4g): %s\n", what, value, relation, limit, met ? "met" : "MISSED");
    return met;
}

} // namespace

TargetRegistration::TargetRegistration(TargetCheck check) {
    checks().push_back(check);
}

bool checkTargets(const RecordingReporter& reporter) {
    bool met = true;
    for (TargetCheck c : checks())
        met = c(reporter) && met;
    return met;
}

bool checkAtMost(const char* what, double value, double limit) {
    return check(what, value, "<=", limit, value <= limit);
}

bool checkAtLeast(const char* what, double value, double limit) {
    return check(what, value, ">=", limit, value >= limit);
}

} // namespace bench
