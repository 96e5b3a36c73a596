/*
 * Checks that setGameSpeed rescales queues 10 to 14 and 16 out of twenty, and leaves the others at
 * 1.
 */
#include "sources/gameplay/game.h"

#include <gtest/gtest.h>

#include "native/core/vary.h"

namespace game_test {

TEST(GameSpeedTest, ScalesTheTimedQueuesOnly) {
    vary::init();
    vary::QueueInfo info{16, 0.0f, 1.0f, "q"};
    for (int queue = 0; queue < 20; ++queue)
        ASSERT_TRUE(vary::createQueue(queue, info));
    game::setGameSpeed(3);
    for (int queue = 0; queue < 20; ++queue) {
        const bool timed = (queue >= 10 && queue <= 14) || queue == 16;
        EXPECT_FLOAT_EQ(vary::getTimeScale(queue), timed ? 3.0f : 1.0f) << queue;
    }
    game::setGameSpeed(1);
    EXPECT_FLOAT_EQ(vary::getTimeScale(16), 1.0f);
    // Queue 16 goes away first, so the call below shows that its absence does not stop queue 10
    // from reaching 2.
    vary::destroyQueue(16);
    game::setGameSpeed(2); // a missing queue is left alone
    EXPECT_FLOAT_EQ(vary::getTimeScale(10), 2.0f);
    vary::shutdown();
}

} // namespace game_test
