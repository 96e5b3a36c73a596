#include "native/math/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace random_test {

namespace {

std::vector<int> draw(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(math::random15());
    return values;
}

TEST(MathRandom, SeedFixesTheSequence) {
    math::seedRandom(12345);
    std::vector<int> first = draw(50);
    math::seedRandom(12345);
    EXPECT_EQ(draw(50), first);
    math::seedRandom(54321);
    EXPECT_NE(draw(50), first);
}

TEST(MathRandom, ResultsSpanFifteenBits) {
    math::seedRandom(7);
    int lowest = math::kRandomMax, highest = 0;
    long long sum = 0;
    const int count = 100000;
    for (int value : draw(count)) {
        ASSERT_GE(value, 0);
        ASSERT_LE(value, math::kRandomMax);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        sum += value;
    }
    EXPECT_LT(lowest, 100);
    EXPECT_GT(highest, math::kRandomMax - 100);
    EXPECT_NEAR((double)sum / count, math::kRandomMax / 2.0, 300.0);
}

} // namespace

} // namespace random_test
