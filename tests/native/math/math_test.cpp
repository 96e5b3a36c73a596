#include "native/math/math.h"

#include "native/math/random.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstdint>
#include <set>

namespace math_test {

namespace {

struct ClampCase {
    int value, min, max, expected;
};
// Names the case in test listings.
void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << "clamp(" << c.value << ", " << c.min << ", " << c.max << ")";
}

class MathClamp : public testing::TestWithParam<ClampCase> {};

TEST_P(MathClamp, RaisesToMinThenLowersToMax) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(math::clamp(c.value, c.min, c.max), c.expected);
    EXPECT_FLOAT_EQ(math::clamp((float)c.value, (float)c.min, (float)c.max), (float)c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MathClamp,
                         testing::Values(ClampCase{5, 0, 3, 3}, ClampCase{-2, 0, 3, 0}, ClampCase{2, 0, 3, 2},
                                         ClampCase{7, 9, 3, 3}, ClampCase{0, 9, 3, 3},
                                         ClampCase{4, 4, 4, 4}));

// A layer plus an offset stops at the ends of the int range, whatever the terms.
TEST(MathAddLayers, SumsStopAtTheEndsOfTheRange) {
    const struct {
        int64_t layer, offset;
        int expected;
    } cases[] = {
        {1000, 5, 1005},
        {-3, -4, -7},
        {1000, INT32_MAX, INT32_MAX},
        {-1000, INT32_MIN, INT32_MIN},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MIN, -1, INT32_MIN},
        {INT32_MAX, INT32_MIN, -1},
        {INT64_MAX, INT64_MAX, INT32_MAX}, // terms that would overflow a 64-bit sum
        {INT64_MIN, INT64_MIN, INT32_MIN},
        {INT64_MAX, INT64_MIN, -1},
        {INT64_MIN, int64_t(INT32_MAX) * 3, INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(math::addLayers(c.layer, c.offset), c.expected) << c.layer << " + " << c.offset;
}

TEST(MathRandomInt, SingleValueRange) {
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(math::randomInt(4, 4), 4);
}

TEST(MathRandomInt, GivesEveryValueOfASmallRange) {
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        int value = math::randomInt(-1, 1);
        ASSERT_GE(value, -1);
        ASSERT_LE(value, 1);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST(MathRandomInt, WideRangesGetOnlyTheLowest32768Values) {
    for (int i = 0; i < 10000; ++i) {
        int value = math::randomInt(1000, 1000000);
        ASSERT_GE(value, 1000);
        ASSERT_LE(value, 1000 + math::kRandomMax);
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_LE(math::randomInt(INT_MIN, INT_MAX), INT_MIN + math::kRandomMax);
}

TEST(MathRandomInt, ReversedRangeAssertsAndGivesMin) {
    test::AssertCapture asserts;
    EXPECT_EQ(math::randomInt(5, 4), 5);
    EXPECT_TRUE(asserts.has("max >= min"));
}

} // namespace

} // namespace math_test
