#include "sources/gameapi/protocol/rules/config_time.h"

#include <gtest/gtest.h>

namespace config_time_test {

using game_tools::parseConfigTimeStr;

TEST(ConfigTimeStr, DurationTexts) {
    const struct {
        const char* text;
        int seconds;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"2h", 7200},
        {"7200", 0}, // a number without a letter gives nothing
        {"2d", 172800},
        {"1d12h", 129600},
        {"22h", 79200},
        {"1w", 604800},
        {"2w", 1209600},
        {"1W2D3H4M5S", 604800 + 2 * 86400 + 3 * 3600 + 4 * 60 + 5},
        {"1w2d3h4m5s", 604800 + 2 * 86400 + 3 * 3600 + 4 * 60 + 5},
        {"30m", 1800},
        {"10m30", 600}, // the trailing number has no letter
        {"abc", 0},
        {"h", 0},        // a letter without a number
        {"3x5s", 3},     // the number is read from the start of the rest
        {"1s1d", 86401}, // groups out of order keep their own numbers
        {"2h1d", 93600},
        {"30s2m", 150},
        {"5 days 3 hours", 5 * 86400 + 3 * 3600},
        {"1d1d", 2 * 86400},
        {" 5m", 300},
        {"99999999999999999999d", 2147483647}, // saturated, no overflow
        {"4000w", 2147483647},
        {"-99999999999w", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseConfigTimeStr(c.text), c.seconds) << (c.text ? c.text : "(null)");
}

} // namespace config_time_test
