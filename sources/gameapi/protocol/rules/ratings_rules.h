// Ratings: grades as rank indexes, counters as script text, and the sizes the client holds.
#pragma once

#include "native/tools/simple_string.h"

#include <array>
#include <cstdint>

namespace game_logic::ratings {
class Counter;
}

namespace gameAPI {

constexpr int32_t kRankIndexCount = 20;
// Bytes of rating texts the client holds.
constexpr uint32_t kRatingNameMax = 63; // ids, names, corporation names, season name
constexpr uint32_t kRatingCountryCodeMax = 7;
constexpr uint32_t kCorporationCountryCodeMax = 3;
constexpr uint32_t kCorporationRoleMax = 127;

// The rank index (grade / 10 − 1, 0 to 19) of a valid grade (10, 20 … 200); false for any other.
bool rankIndexFromGrade(int32_t grade, int32_t* out);
// The grade of a rank index; 0 (no grade) outside 0 to 19.
int32_t gradeFromRankIndex(int32_t rankIndex);

typedef SimpleString<24> CounterText;
// The four values of a counter as decimal text: overall, month (64-bit), week, day (32-bit).
std::array<CounterText, 4> counterTexts(const game_logic::ratings::Counter& counter);

} // namespace gameAPI
