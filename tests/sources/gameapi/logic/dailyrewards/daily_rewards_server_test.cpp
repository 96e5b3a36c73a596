// The daily-reward calendar of an own base against the game-server stand-in: claims and day
// changes reach it as actions at once, the countdown runs over many small frames on the server's
// clock, the last day asks for a new calendar over loopback, and answers that fail change nothing.
#include "native/core/time.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "tests/sources/gameapi/logic/dailyrewards/daily_reward_records.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"

#include <string>
#include <vector>

namespace daily_rewards_server_test {

using gameAPI::Building;
using gameAPI::DailyRewards;
using test::GameAnswer;
using test::GameRequest;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gd = game_logic::daily_rewards;
namespace dr = gameAPI::daily_rewards;
using Texts = std::vector<std::string>;

constexpr uint32_t kNow = 1800000000; // the stand-in's clock
const std::string kActions = "/proto_gs_api/star_base/owner/apply_actions";
const std::string kUpdate = DailyRewards::kUpdatePath;

using Day = test::daily_reward_records::DayDesc;
using test::daily_reward_records::dayRecord;

std::string calendar(const std::vector<Day>& days, uint32_t currentDay, uint32_t resetTime) {
    return test::daily_reward_records::calendar(days, currentDay, resetTime).SerializeAsString();
}

class DailyRewardsServerTest : public test::ServerActionsFixture {
protected:
    void SetUp() override {
        ServerActionsFixture::SetUp();
        useTestBuildingKinds();
        install(config::getIndexByName("daily_rewards")).addString("update_time", "90s");
        // From here on the monotonic clock moves only when the test moves it.
        sCounter = kiv_time::getPerformanceCounter();
        kiv_time::detail::setCounterSource(&drivenCounter);
        setClock(kNow);
    }
    // An own base whose profile carries the calendar, its next day opening in resetIn seconds.
    DailyRewards* own(const std::vector<Day>& days, uint32_t currentDay, uint32_t resetIn = 100) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(game_logic::unlocks::DAILY_REWARDS, game_logic::unlocks::OPENED)
            .storage(2, Building::btEnergyStorage, {12345, 0, 0})
            .crystals(0);
        for (const Day& day : days)
            *builder.edit().add_daily_rewards() = dayRecord(day);
        builder.edit().set_daily_reward_day(currentDay);
        builder.edit().set_daily_rewards_reset_time(kNow + resetIn);
        make(builder.build());
        EXPECT_TRUE(test::attachRecordingHandler(mBase.get()));
        server().reset();
        server().setServerTime(kNow);
        return mBase->getDailyRewards();
    }
    void TearDown() override {
        ServerActionsFixture::TearDown();
        kiv_time::detail::setCounterSource(nullptr);
    }
    // The monotonic clock moved on by seconds.
    static void advance(double seconds) {
        sCounter += int64_t(seconds * double(kiv_time::kCounterFrequency));
    }
    // The base's update over seconds in frames of 1/60 s, each frame 1/60 s after the one before
    // on the clock, however long the machine takes for it.
    void frames(double seconds) {
        const int count = int(seconds * 60.0 + 0.5);
        for (int i = 0; i < count; ++i) {
            sCounter += kiv_time::kCounterFrequency / 60;
            mBase->update(1.0f / 60.0f);
        }
    }
    static int64_t drivenCounter() { return sCounter; }
    static inline int64_t sCounter = 0;
    // Sent at once: nothing is left for the send timer and the batch is in flight.
    void expectSentAtOnce() {
        EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size(), 0);
        EXPECT_TRUE(gameAPI::protocol::isActionRequestActive());
    }
};

TEST_F(DailyRewardsServerTest, ACalendarIsClaimedCountedDownAndRenewed) {
    DailyRewards* rewards = own({{false, true}, {true, false, 50, 20, 0, 10}, {true, false, 7}}, 1);
    ASSERT_TRUE(rewards->isValid());
    EXPECT_NEAR(rewards->getUpdateTableRemainingTime(), 100.0, 2.0); // on the stand-in's clock
    // The claim: granted here, sent at once.
    rewards->claimReward(1);
    EXPECT_EQ(mBase->getCrystals(), 70);
    EXPECT_EQ(mBase->getResource(gameAPI::resources::rtEnergy), 1234);
    EXPECT_DOUBLE_EQ(rewards->getUpdateTableRemainingTime(), 90.0);
    expectSentAtOnce();
    ASSERT_TRUE(pumpAnswered(kActions, 1));
    EXPECT_EQ(received(), Texts{"claim_daily_reward(day=1)"});
    EXPECT_EQ(test::recordedCalls(true), "onCrystalsChange 50 from_daily_reward;"
                                         "onCrystalsChange 20 from_advisor_reward;"
                                         "onChangeResourcesCount;onDailyRewardsDayReached 1");
    // The rest of the 90 seconds (the round trip took 5 s on the clock) at 60 frames a second:
    // the day holds until its last frame.
    advance(5.0);
    mBase->update(0.0f); // counts the time of the round trip since the base's last tick
    const double left = rewards->getUpdateTableRemainingTime();
    ASSERT_NEAR(left, 85.0, 1e-3);
    frames(left - 0.1);
    EXPECT_EQ(rewards->getCurrentDay(), 1);
    EXPECT_NEAR(rewards->getUpdateTableRemainingTime(), 0.1, 1.0 / 60.0);
    EXPECT_EQ(server().requestCount(), 1u);
    frames(0.2);
    EXPECT_EQ(rewards->getCurrentDay(), 2);
    EXPECT_EQ(rewards->getDayState(2), dr::dsCanTake);
    EXPECT_NEAR(rewards->getUpdateTableRemainingTime(), 89.9, 1.0 / 30.0); // restarted mid-way
    expectSentAtOnce();
    ASSERT_TRUE(pumpAnswered(kActions, 2));
    EXPECT_EQ(received(), (Texts{"claim_daily_reward(day=1)", "update_daily_rewards"}));
    EXPECT_EQ(test::recordedCalls(true), "onDailyRewardsTimeIsUp");
    // The last day taken: its claim goes out first, then the request of a new calendar.
    // The frames moved the client's clock on: the stand-in's follows.
    const uint32_t now = uint32_t(GSProtocol::getServerTimeCurrent());
    server().setServerTime(now);
    server().setHandler(kUpdate, [now](const GameRequest&) {
        return GameAnswer::served(calendar({{true, false, 11}, {}}, 0, now + 500));
    });
    rewards->claimReward(2);
    EXPECT_TRUE(rewards->isRequesting());
    ASSERT_TRUE(pumpAnswered(kUpdate, 1));
    EXPECT_FALSE(rewards->isRequesting());
    const std::vector<GameRequest> requests = server().requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].path, kActions);
    EXPECT_EQ(test::describeAction(requests[2].param("action")), "claim_daily_reward(day=2)");
    EXPECT_EQ(requests[3].path, kUpdate);
    EXPECT_TRUE(requests[3].params.empty());
    EXPECT_FALSE(requests[3].hasData);
    EXPECT_TRUE(requests[3].signatureValid);
    // The new calendar, its countdown on the server's clock, and the notice the last day kept.
    EXPECT_EQ(rewards->getDaysCount(), 2);
    EXPECT_EQ(rewards->getCurrentDay(), 0);
    EXPECT_EQ(rewards->getCrystalsCount(0), 11);
    EXPECT_TRUE(rewards->checkCanTakeCurrentDay());
    EXPECT_NEAR(rewards->getUpdateTableRemainingTime(), 500.0, 2.0);
    EXPECT_EQ(test::recordedCalls(true), "onCrystalsChange 7 from_daily_reward;onDailyRewardsLoaded;"
                                         "onDailyRewardsDayReached 0");
    EXPECT_EQ(mBase->getCrystals(), 77);
    EXPECT_EQ(mAsserts->expressions(), Texts());
}

TEST_F(DailyRewardsServerTest, ACalendarAnswerThatFailsChangesNothing) {
    std::string truncated = calendar({{true, false, 11}}, 0, kNow + 500);
    truncated.resize(truncated.size() - 2);
    const struct {
        const char* name;
        GameAnswer answer;
    } cases[] = {
        {"refused by the server", GameAnswer::refused(5, "INTERNAL", "no calendar")},
        {"HTTP error", GameAnswer::status(500, "down")},
        {"data that does not parse", GameAnswer::served(truncated)},
        {"connection dropped", GameAnswer::dropped()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DailyRewards* rewards = own({{false, true}, {true, false, 7}}, 1);
        server().setHandler(kUpdate, [answer = c.answer](const GameRequest&) { return answer; });
        const size_t before = answered(kUpdate);
        rewards->claimReward(1);
        ASSERT_TRUE(rewards->isRequesting());
        ASSERT_TRUE(pumpAnswered(kUpdate, before + 1));
        EXPECT_FALSE(rewards->isRequesting());
        EXPECT_TRUE(rewards->isValid());
        EXPECT_EQ(rewards->getDaysCount(), 2);
        EXPECT_EQ(rewards->getCrystalsCount(1), 7);
        EXPECT_EQ(rewards->getDayState(1), dr::dsTaken);
        // The claim's countdown runs on (the round trip took 5 s on the clock).
        advance(5.0);
        mBase->update(0.0f);
        EXPECT_NEAR(rewards->getUpdateTableRemainingTime(), 85.0, 1e-3);
        EXPECT_EQ(test::recordedCalls(true), "onCrystalsChange 7 from_daily_reward"); // no load
        // The calendar can be asked for again, and a good answer is taken.
        server().setHandler(kUpdate, [](const GameRequest&) {
            return GameAnswer::served(calendar({{true, false, 11}}, 0, kNow + 500));
        });
        rewards->requestDailyRewards();
        ASSERT_TRUE(pumpAnswered(kUpdate, before + 2));
        EXPECT_EQ(rewards->getDaysCount(), 1);
        EXPECT_EQ(rewards->getCrystalsCount(0), 11);
        EXPECT_EQ(test::recordedCalls(true), "onDailyRewardsLoaded;onDailyRewardsDayReached 0");
    }
    EXPECT_EQ(mAsserts->expressions(), Texts());
}

} // namespace daily_rewards_server_test
