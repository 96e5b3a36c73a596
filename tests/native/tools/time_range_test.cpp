#include "native/tools/time_range.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TimeRange, ProgressActiveAndFinishedThroughTheWindow) {
    struct Step {
        float time, progress, elapsed;
        bool active, finished;
    };
    struct Case {
        float start, end;
        std::vector<Step> steps; // absolute local times
    } cases[] = {
        {0, 1, {{0.25f, 0.25f, 0.25f, true, false}, {0.5f, 0.5f, 0.5f, true, false}, {1, 1, 1, false, true}}},
        {2, 3, {{1, 0, -1, false, false}, {2.5f, 0.5f, 0.5f, true, false}, {5, 1, 3, false, true}}},
        {1, 1, {{0.5f, 0, -0.5f, false, false}, {1, 1, 0, false, true}}},
        {2, 1, {{1.5f, 0, -0.5f, false, true}, {2, 1, 0, false, true}}}, // end before start
    };
    for (const Case& c : cases) {
        TimeRange range(c.start, c.end);
        EXPECT_EQ(range.getTime(), 0.0f);
        for (const Step& s : c.steps) {
            range.setTime(s.time);
            EXPECT_FLOAT_EQ(range.getProgress(), s.progress) << c.start << ".." << c.end << " at " << s.time;
            EXPECT_FLOAT_EQ(range.getElapsed(), s.elapsed);
            EXPECT_EQ(range.isActive(), s.active) << c.start << ".." << c.end << " at " << s.time;
            EXPECT_EQ(range.isFinished(), s.finished) << c.start << ".." << c.end << " at " << s.time;
        }
    }
    TimeRange range(0, 1);
    for (int i = 0; i < 4; ++i)
        range.update(0.25f);
    EXPECT_TRUE(range.isFinished());
    range.update(5);
    EXPECT_FLOAT_EQ(range.getTime(), 6.0f) << "the clock runs on past the end";
}

} // namespace
