#include "native/math/math.h"
#include "native/math/random.h"

#include <gtest/gtest.h>

namespace random_helpers_test {

// The seed whose draw number `index` gives the wanted value, found by search (15-bit results
// repeat often, so one is near).
uint32_t seedGiving(int wanted, int index = 0) {
    for (uint32_t seed = 1;; ++seed) {
        math::seedRandom(seed);
        int value = 0;
        for (int i = 0; i <= index; ++i)
            value = math::random15();
        if (value == wanted) return seed;
    }
}

TEST(MathRandomHelpers, Random01CoversBothEnds) {
    struct Case {
        int draw;
        float result;
    } cases[] = {{0, 0.0f},     {10000, 1.0f},    {10001, 0.0f}, {20000, 0.9999f},
                 {20001, 1.0f}, {32767, 0.2764f}, {5, 0.0005f}};
    for (const Case& c : cases) {
        math::seedRandom(seedGiving(c.draw));
        EXPECT_FLOAT_EQ(math::random01(), c.result) << c.draw;
    }
    math::seedRandom(3);
    for (int i = 0; i < 20000; ++i) {
        const float v = math::random01();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(MathRandomHelpers, RandomFloatAndBool) {
    math::seedRandom(9);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(math::randomFloat(2.0f, 2.0f), 2.0f);
        const float reversed = math::randomFloat(5.0f, -5.0f);
        ASSERT_GE(reversed, -5.0f);
        ASSERT_LE(reversed, 5.0f);
    }
    for (int draw : {0, 1, 2, 32767}) {
        math::seedRandom(seedGiving(draw));
        EXPECT_EQ(math::randomBool(), draw % 2 == 1) << draw;
    }
    math::seedRandom(seedGiving(10000));
    EXPECT_FLOAT_EQ(math::randomFloat(-1.0f, 3.0f), 3.0f) << "max itself can come out";
}

TEST(MathRandomHelpers, SignedDistanceToLine) {
    struct Case {
        math::Vec2 point, a, b;
        float distance;
    } cases[] = {
        {{0, 5}, {0, 0}, {10, 0}, -5}, {{0, -5}, {0, 0}, {10, 0}, 5},          {{3, 3}, {0, 0}, {0, 10}, 3},
        {{7, 7}, {0, 0}, {4, 4}, 0},   {{0, 0}, {1, 0}, {0, 1}, -0.70710678f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(math::signedDistanceToLine(c.point, c.a, c.b), c.distance, 1e-5f)
            << c.point.x << "," << c.point.y;
}

} // namespace random_helpers_test
