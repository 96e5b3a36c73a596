#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace work_time_test {

volatile uint64_t gSink = 0;

// A walk of n entries, or of n entries for each of them.
test::Work walk(int n, bool quadratic) {
    return test::Work{[n, quadratic] {
                          std::vector<uint32_t> entries(size_t(n), 1);
                          uint64_t sum = 0;
                          for (int i = 0; i < (quadratic ? n : 1); ++i)
                              for (uint32_t e : entries)
                                  sum += e + uint32_t(i);
                          gSink = sum;
                      },
                      double(n)};
}

// Work that grows as its amount holds its bound; work that grows faster fails it, however often it
// is measured afresh.
TEST(WorkTime, TheTimedRatioTellsLinearFromQuadraticWork) {
    struct Case {
        const char* name;
        int small, large;
        bool quadratic;
        bool below;
    };
    const Case cases[] = {
        {"linear", 4000, 16000, false, true},
        {"quadratic", 200, 800, true, false},
    };
    for (const Case& c : cases) {
        const auto result = test::costRatioBelow(2.0, walk(c.small, c.quadratic), walk(c.large, c.quadratic));
        EXPECT_EQ(bool(result), c.below) << c.name << ": " << result.message();
    }
}

TEST(WorkTime, TheCountedRatioIsTakenPerUnitOfAmount) {
    struct Case {
        double smallCount, smallAmount, largeCount, largeAmount;
        bool below;
    };
    const Case cases[] = {
        {10, 1, 20, 2, true},  // ratio 1
        {10, 1, 29, 2, true},  // ratio 1.45
        {10, 1, 30, 2, false}, // ratio 1.5: at the bound
        {10, 1, 80, 2, false}, // ratio 4
        {0, 1, 20, 2, false},  // nothing counted at the small amount
    };
    for (const Case& c : cases) {
        const auto result = test::countRatioBelow(1.5, {[&c] { return c.smallCount; }, c.smallAmount},
                                                  {[&c] { return c.largeCount; }, c.largeAmount});
        EXPECT_EQ(bool(result), c.below) << result.message();
    }
}

} // namespace work_time_test
