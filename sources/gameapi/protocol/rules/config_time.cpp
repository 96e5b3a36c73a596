#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace game_tools {
namespace {

constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();

struct TimeUnit {
    char letter; // lower case; the upper case counts the same
    int64_t seconds;
};
constexpr TimeUnit kUnits[] = {{'w', 604800}, {'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1}};

// The number at the start of text as atoi reads it (blanks, a sign, digits), kept within int32.
int64_t leadingNumber(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min(value * 10 + (*text - '0'), kMax + 1);
    return negative ? std::max(-value, kMin) : std::min(value, kMax);
}

// The first unit letter of text (either case) and its seconds; null when there is none.
const char* findUnit(const char* text, int64_t* seconds) {
    for (; *text; ++text) {
        const char lower = char(std::tolower(static_cast<unsigned char>(*text)));
        for (const TimeUnit& unit : kUnits)
            if (unit.letter == lower) {
                *seconds = unit.seconds;
                return text;
            }
    }
    return nullptr;
}

} // namespace

int parseConfigTimeStr(const char* text) {
    if (!text) return 0;
    int64_t total = 0;
    int64_t seconds = 0;
    const char* rest = text;
    while (const char* letter = findUnit(rest, &seconds)) {
        total = std::clamp(total + leadingNumber(rest) * seconds, kMin, kMax);
        rest = letter + 1;
    }
    return int(total);
}

} // namespace game_tools
