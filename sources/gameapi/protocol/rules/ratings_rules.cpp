#include "sources/gameapi/protocol/rules/ratings_rules.h"

#include "proto/ratings.pb.h"

namespace gameAPI {

bool rankIndexFromGrade(int32_t grade, int32_t* out) {
    if (grade < 10 || grade > 10 * kRankIndexCount || grade % 10 != 0) return false;
    if (out) *out = grade / 10 - 1;
    return true;
}

int32_t gradeFromRankIndex(int32_t rankIndex) {
    return rankIndex >= 0 && rankIndex < kRankIndexCount ? (rankIndex + 1) * 10 : 0;
}

std::array<CounterText, 4> counterTexts(const game_logic::ratings::Counter& counter) {
    return {CounterText("%llu", (unsigned long long)counter.overall()),
            CounterText("%llu", (unsigned long long)counter.month()),
            CounterText("%u", unsigned(counter.week())), CounterText("%u", unsigned(counter.day()))};
}

} // namespace gameAPI
