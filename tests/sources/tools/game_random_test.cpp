// The game random source: which set-ups it takes, the game clock it shares with every generator,
// and the script rows of its class.
#include "sources/tools/game_random.h"

#include "native/core/vary.h"
#include "native/math/random.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game_random_test {

using Asserts = std::vector<std::string>;

// A rejected set-up is rolled once to show that the generator then answers false. An accepted one
// is rolled for exactly one run, so its successes can be counted exactly whatever order they fall
// in.
TEST(GameRandomSetUp, RefusesRunsItCannotHold) {
    const struct {
        int actions;
        int attempts;
        bool accepted;
        int successesPerRun; // -1: every roll fails
        Asserts asserts;
    } cases[] = {
        {3, 10, true, 3, {}},
        {0, 4, true, 0, {}},
        {5, 3, true, 3, {"numActions <= numAttempts"}},
        {1, -1, false, -1, {"numAttempts > 0", "mAttempts"}}, // as unsigned, a run of 4 GiB
        {1, 0, false, -1, {"numAttempts > 0", "mAttempts"}},
        {1, GameRandom::kMaxAttempts + 1, false, -1, {"mAttempts"}},
        {1, 2147483647, false, -1, {"mAttempts"}},
    };
    // More actions than attempts is still accepted: 5 of 3 raises an assert, and then each of the
    // 3 rolls succeeds.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.actions) + " of " + std::to_string(c.attempts));
        test::AssertCapture asserts;
        math::logicRandom().seed(5);
        GameRandom random;
        EXPECT_EQ(random.init(c.actions, c.attempts, 0.0), c.accepted);
        EXPECT_EQ(random.isReady(), c.accepted);
        const int rolls = c.accepted ? c.attempts : 1;
        int successes = 0;
        for (int i = 0; i < rolls; ++i)
            successes += random.roll() ? 1 : 0;
        EXPECT_EQ(successes, c.successesPerRun < 0 ? 0 : c.successesPerRun);
        // The whole list is compared, so an extra or missing assert fails the row. Zero attempts
        // raise two asserts, while one attempt too many raises just the second.
        EXPECT_EQ(asserts.expressions(), c.asserts);
    }
}

TEST(GameRandomSetUp, TheLargestRunIsDrawn) {
    test::AssertCapture asserts;
    GameRandom random;
    // This is the upper edge of the accepted range; the table above shows that one attempt more is
    // refused.
    ASSERT_TRUE(random.init(7, GameRandom::kMaxAttempts, 0.0));
    int successes = 0;
    for (int i = 0; i < GameRandom::kMaxAttempts; ++i)
        successes += random.roll() ? 1 : 0;
    EXPECT_EQ(successes, 7);
    EXPECT_TRUE(asserts.expressions().empty());
}

// The clock runs in an update queue between startTimer and stopTimer, and restarts at 0.
TEST(GameRandomClock, RunsInItsQueueAndRestarts) {
    constexpr int kQueue = 16;
    vary::init();
    ASSERT_TRUE(vary::createQueue(kQueue, vary::QueueInfo{8, 0.01f, 0.25f, "VARY_GAME_TOOLS_QUEUE"}));
    // Time is put on the clock before the start, so the 0 read afterwards shows that startTimer
    // resets it.
    GameRandom::advance(3.0);
    ASSERT_TRUE(GameRandom::startTimer(kQueue));
    EXPECT_EQ(GameRandom::clock(), 0.0);

    GameRandom random;
    // One action in one attempt leaves nothing to chance, so a false roll here can come only from
    // the delay of 1.0.
    ASSERT_TRUE(random.init(1, 1, 1.0));
    EXPECT_TRUE(random.roll());
    vary::update(0.25f);
    vary::update(0.25f);
    EXPECT_DOUBLE_EQ(GameRandom::clock(), 0.5);
    EXPECT_FALSE(random.roll()); // half the delay
    vary::update(0.25f);
    vary::update(0.25f);
    // Four steps of 0.25 bring the clock to 1.0, exactly the delay since the first roll at 0, and
    // that is already enough.
    EXPECT_TRUE(random.roll());

    GameRandom::stopTimer();
    // With the timer stopped, this update must not count; otherwise the clock would read 1.25.
    vary::update(0.25f);
    EXPECT_DOUBLE_EQ(GameRandom::clock(), 1.0);
    ASSERT_TRUE(GameRandom::startTimer(kQueue)); // again: one handler, the clock from 0
    vary::update(0.25f);
    // A handler left over from the first start would add the step twice and give 0.5.
    EXPECT_DOUBLE_EQ(GameRandom::clock(), 0.25);
    GameRandom::stopTimer();
    EXPECT_FALSE(GameRandom::startTimer(kQueue + 1)); // no such queue
    vary::shutdown();
}

class GameRandomScript : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
    }
};

// Each expression builds its own generator and returns text, so the rows share no script object.
// 4294967295 is -1 as an unsigned 32-bit number and must be refused too. Twenty draws from a 3 in
// 10 run give 6, because a new run begins after the tenth draw.
TEST_F(GameRandomScript, InitAndDraws) {
    test::AssertCapture asserts;
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"(function() local g = createGameRandom() return tostring(g:init(1, -1, 0)) .. ' ' .. "
         "tostring(g:getRandomValue()) end)()",
         "false false"},
        {"(function() local g = createGameRandom() return tostring(g:init(1, 4294967295, 0)) end)()",
         "false"},
        {"(function() local g = createGameRandom() g:init(2, 2, 0) return tostring(g:getRandomValue()) .. ' "
         "' .. "
         "tostring(g:getRandomValue()) end)()",
         "true true"},
        {"(function() local g = createGameRandom() local n = 0 g:init(3, 10, 0) for i = 1, 20 do "
         "if g:getRandomValue() then n = n + 1 end end return tostring(n) end)()",
         "6"},
        {"(function() local g = createGameRandom() return tostring(g:getRandomValue()) end)()", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.result) << c.expression;
    // Refused set-ups may raise asserts here, but a script's bad arguments must not raise a fatal
    // one.
    for (const test::RaisedAssert& raised : asserts.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

} // namespace game_random_test
