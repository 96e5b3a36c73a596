// The daily-reward calendar of an own base: loading, claims with their grants and action, the
// countdown over many small frames, day changes, and the request of a new calendar with its answer.
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/daily_rewards.pb.h"
#include "proto/mini_boosts.pb.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/modules/module_lua.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/logic/dailyrewards/daily_reward_records.h"
#include "tests/support/star_base_support.h"

#include <utility>

namespace daily_rewards_test {

using gameAPI::Building;
using gameAPI::DailyRewards;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gd = game_logic::daily_rewards;
using Asserts = std::vector<std::string>;
namespace dr = gameAPI::daily_rewards;

using test::daily_reward_records::DayDesc;
using test::daily_reward_records::dayRecord;

class DailyRewardsTest : public test::StarBaseFixture {
protected:
    // An own base whose profile carries the calendar, its next day opening in resetIn seconds.
    DailyRewards* own(const std::vector<DayDesc>& days, uint32_t currentDay, int64_t resetIn = 100) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(game_logic::unlocks::DAILY_REWARDS, game_logic::unlocks::OPENED)
            .storage(2, Building::btEnergyStorage, {12345, 0, 0})
            .crystals(0);
        for (const DayDesc& day : days)
            *builder.edit().add_daily_rewards() = dayRecord(day);
        builder.edit().set_daily_reward_day(currentDay);
        builder.edit().set_daily_rewards_reset_time(uint32_t(GSProtocol::getServerTimeCurrent() + resetIn));
        make(builder.build());
        return mBase->getDailyRewards();
    }
    // Runs the base's update over seconds in frames of 1/60 s, the clock moving with them.
    void frames(double seconds) {
        const int count = int(seconds * 60.0 + 0.5);
        for (int i = 0; i < count; ++i) {
            advanceSeconds(1.0 / 60.0);
            mBase->update(1.0f / 60.0f);
        }
    }
    std::vector<int> states(const DailyRewards* rewards) const {
        std::vector<int> out;
        for (int day = 0; day < rewards->getDaysCount(); ++day)
            out.push_back(rewards->getDayState(day));
        return out;
    }
    void answer(const gd::DailyRewards* calendar, int status = sCompleted, const std::string& raw = "") {
        GSProtocol::Response response(mRecorder.lastRequestHandle(), nullptr, DailyRewards::kUpdatePath, 0,
                                      nullptr);
        response.status = status;
        std::string body = calendar ? calendar->SerializeAsString() : raw;
        response.data = body.data();
        response.dataSize = uint32_t(body.size());
        event::send(EVENT_GS_REQUEST_FINISHED, &response);
    }
};

TEST_F(DailyRewardsTest, TheProfilesCalendarIsLoaded) {
    const struct {
        const char* name;
        std::vector<DayDesc> days;
        uint32_t current;
        int currentDay;
        bool valid;
        std::string events;
    } cases[] = {
        {"current day can be taken", {{true}, {false, true}, {}}, 1, 1, true, ""},
        {"current day not available: kept", {{true}, {}, {}}, 1, 0, true, ""},
        {"no days", {}, 0, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DailyRewards* rewards = own(c.days, c.current);
        EXPECT_EQ(rewards->isValid(), c.valid);
        EXPECT_EQ(rewards->getCurrentDay(), c.currentDay);
        EXPECT_EQ(rewards->getDaysCount(), int(c.days.size()));
        if (c.valid) {
            EXPECT_DOUBLE_EQ(rewards->getUpdateTableRemainingTime(), 100.0);
        }
        takeAsserts();
    }
    DailyRewards* rewards = own({{true}}, 0);
    EXPECT_EQ(rewards->getBuildingType(40, 0), int(Building::numBuildingTypes));
    EXPECT_EQ(rewards->getPowerUpTarget(0, 3), -1);
    EXPECT_EQ(rewards->getPowerUpType(0, 3), 7);
    EXPECT_EQ(rewards->getResourceType(0, 3), 2);
    EXPECT_EQ(rewards->getDayState(9), dr::dsNotAvailable);
    EXPECT_EQ(takeAsserts(), Asserts(5, "false"));
}

TEST_F(DailyRewardsTest, ClaimingADayGrantsItAndRestartsTheCountdown) {
    install(config::getIndexByName("daily_rewards")).addString("update_time", "22h");
    DailyRewards* rewards = own({{false, true}, {true, false, 50, 20, 0, 10, 3}, {}}, 1);
    ASSERT_TRUE(rewards->checkCanTakeCurrentDay());
    clearCalls();
    rewards->claimReward(1);
    EXPECT_EQ(rewards->getDayState(1), dr::dsTaken);
    EXPECT_EQ(mBase->getCrystals(), 70);
    EXPECT_EQ(mBase->getResource(gameAPI::resources::rtEnergy), 1234);
    EXPECT_EQ(mBase->getPlayerInfo()->getForceUnitCounter(), 3);
    EXPECT_DOUBLE_EQ(rewards->getUpdateTableRemainingTime(), 79200.0);
    EXPECT_EQ(actions(), "claim_daily_reward(day=1)");
    EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size(), 0); // sent at once
    EXPECT_EQ(calls(), "onCrystalsChange 50 from_daily_reward;onCrystalsChange 20 from_advisor_reward;"
                       "onChangeResourcesCount;onDailyRewardsDayReached 1");
    // Not claimable any more, nor days that cannot be taken.
    rewards->claimReward(1);
    rewards->claimReward(2);
    rewards->claimReward(-1);
    EXPECT_EQ(takeAsserts(), Asserts(3, "false"));
    EXPECT_FALSE(rewards->checkCanTakeCurrentDay());
}

// A grant's handler that releases the base ends the claim there: nothing more is granted, sent or
// told.
TEST_F(DailyRewardsTest, AClaimStopsWhenAGrantsHandlerReleasesTheBase) {
    const struct {
        const char* event;
        std::string calls;
        std::string actions;
    } cases[] = {
        {"onCrystalsChange", "onCrystalsChange 50 from_daily_reward", ""},
        {"onChangeResourcesCount",
         "onCrystalsChange 50 from_daily_reward;onCrystalsChange 20 "
         "from_advisor_reward;onChangeResourcesCount",
         "claim_daily_reward(day=1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        DailyRewards* rewards = own({{false, true}, {true, false, 50, 20, 0, 10, 3}, {}}, 1);
        releaseOn(c.event);
        clearCalls();
        rewards->claimReward(1);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(actions(), c.actions);
        hookOn(c.event, [] {});
        mRecorder.clear();
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(DailyRewardsTest, ABuildingDayWaitsForItsBuilding) {
    const int academy = 8; // a protocol building type
    DailyRewards* rewards = own({{true, false, 5, 0, academy}, {}}, 0);
    const int type = rewards->getBuildingType(0, 0);
    ASSERT_NE(type, int(Building::numBuildingTypes));
    clearCalls();
    rewards->claimReward(0);
    EXPECT_EQ(rewards->getDayState(0), dr::dsProcessing);
    EXPECT_EQ(calls(), "onDailyRewardsBuildBuilding " + std::to_string(type));
    rewards->onBuildBuilding(type == 0 ? 1 : 0);
    EXPECT_EQ(rewards->getDayState(0), dr::dsProcessing);
    rewards->onBuildBuilding(type);
    EXPECT_EQ(rewards->getDayState(0), dr::dsTaken);
    EXPECT_EQ(mBase->getCrystals(), 5);
    EXPECT_EQ(actions(), "");                            // the building is the claim
    EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid()"}); // no "update_time": 22 hours
}

// The day's crystals handler reports the building again: the day is granted once.
TEST_F(DailyRewardsTest, ABuildingDayReportedAgainByAGrantsHandlerIsGrantedOnce) {
    const int academy = 8; // a protocol building type
    DailyRewards* rewards = own({{true, false, 5, 0, academy}, {}}, 0);
    const int type = rewards->getBuildingType(0, 0);
    rewards->claimReward(0);
    bool armed = true;
    hookOn("onCrystalsChange", [&] {
        if (std::exchange(armed, false)) rewards->onBuildBuilding(type);
    });
    rewards->onBuildBuilding(type);
    EXPECT_FALSE(armed);
    EXPECT_EQ(rewards->getDayState(0), dr::dsTaken);
    EXPECT_EQ(mBase->getCrystals(), 5);
    hookOn("onCrystalsChange", [] {});
    takeAsserts();
}

TEST_F(DailyRewardsTest, TheCountdownKeepsFractionsOverManySmallFrames) {
    DailyRewards* rewards = own({{false, true}, {}, {}}, 0, 2);
    clearCalls();
    frames(1.0);
    EXPECT_NEAR(rewards->getUpdateTableRemainingTime(), 1.0, 0.01);
    EXPECT_EQ(rewards->getCurrentDay(), 0);
    frames(1.05);
    // The day ran out: the next becomes current and can be taken; the countdown restarts.
    EXPECT_EQ(rewards->getCurrentDay(), 1);
    EXPECT_TRUE(rewards->isCurrentDay(1));
    EXPECT_FALSE(rewards->isCurrentDay(0));
    EXPECT_EQ(states(rewards), (std::vector<int>{dr::dsTaken, dr::dsCanTake, dr::dsNotAvailable}));
    EXPECT_GT(rewards->getUpdateTableRemainingTime(), 79199.0);
    EXPECT_EQ(calls(), "onDailyRewardsTimeIsUp");
    EXPECT_EQ(actions(), "update_daily_rewards");
    // A day left untaken stays current and can be taken again when its time runs out.
    mRecorder.clear();
    frames(600.0); // ten minutes at 60 frames a second take ten minutes off the day
    EXPECT_EQ(rewards->getCurrentDay(), 1);
    EXPECT_NEAR(rewards->getUpdateTableRemainingTime(), 79200.0 - 600.0, 1.0);
    EXPECT_EQ(actions(), "");
}

TEST_F(DailyRewardsTest, TheLastDayRequestsANewCalendar) {
    DailyRewards* rewards = own({{false, true}, {true, false, 7}}, 1);
    clearCalls();
    rewards->claimReward(1);
    EXPECT_TRUE(rewards->isRequesting());
    EXPECT_EQ(mRecorder.requests(), std::vector<std::string>{DailyRewards::kUpdatePath});
    EXPECT_EQ(actions(), "claim_daily_reward(day=1)");          // sent before the request
    EXPECT_EQ(calls(), "onCrystalsChange 7 from_daily_reward"); // the day-reached notice waits
    rewards->requestDailyRewards();
    EXPECT_EQ(mRecorder.requests().size(), 1u); // one request at a time
    // An answer that failed changes nothing; then the new calendar arrives.
    answer(nullptr, sFailed);
    EXPECT_FALSE(rewards->isRequesting());
    EXPECT_EQ(rewards->getDaysCount(), 2);
    rewards->requestDailyRewards();
    gd::DailyRewards calendar;
    calendar.set_reset_rewards_time(uint32_t(kServerNow + 500));
    calendar.set_current_day(0);
    *calendar.add_rewards() = dayRecord({true, false, 11});
    clearCalls();
    answer(&calendar);
    EXPECT_EQ(rewards->getDaysCount(), 1);
    EXPECT_EQ(rewards->getCrystalsCount(0), 11);
    EXPECT_DOUBLE_EQ(rewards->getUpdateTableRemainingTime(), 500.0);
    EXPECT_EQ(calls(), "onDailyRewardsLoaded;onDailyRewardsDayReached 0");
}

// A handler told of a new calendar that releases the base ends the notices there: the calendar
// is not touched again and nothing more is told.
TEST_F(DailyRewardsTest, ANewCalendarsNoticesStopWhereAHandlerReleasedTheBase) {
    const struct {
        const char* event;
        std::string calls;
    } cases[] = {
        {"onDailyRewardsLoaded", "onDailyRewardsLoaded"},
        {"onDailyRewardsDayReached", "onDailyRewardsLoaded;onDailyRewardsDayReached 0"},
    };
    const gd::DailyRewards next =
        test::daily_reward_records::calendar({{true, false, 11}}, 0, uint32_t(kServerNow + 500));
    install(config::getIndexByName("daily_rewards")).addString("update_time", "22h");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        DailyRewards* rewards = own({{false, true}, {true, false, 7}}, 1);
        rewards->claimReward(1); // the last day: its notice waits for the next calendar
        releaseOn(c.event);
        clearCalls();
        rewards->load(&next);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        hookOn(c.event, [] {});
        mRecorder.clear();
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The handler told that the day's time is up releases the base: the day does not advance and
// nothing is sent.
TEST_F(DailyRewardsTest, TheDaysEndStopsWhereItsHandlerReleasedTheBase) {
    DailyRewards* rewards = own({{false, true}, {}, {}}, 0, 1);
    releaseOn("onDailyRewardsTimeIsUp");
    clearCalls();
    mRecorder.clear();
    rewards->update(2.0f);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(calls(), "onDailyRewardsTimeIsUp");
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(DailyRewardsTest, AnAnswerThatDoesNotParseChangesNothing) {
    DailyRewards* rewards = own({{false, true}, {true, false, 7}}, 1);
    rewards->claimReward(1);
    ASSERT_TRUE(rewards->isRequesting());
    gd::DailyRewards calendar;
    calendar.set_reset_rewards_time(uint32_t(kServerNow + 500));
    *calendar.add_rewards() = dayRecord({true, false, 11});
    std::string broken = calendar.SerializeAsString();
    broken.resize(broken.size() - 2);
    answer(nullptr, sCompleted, broken);
    EXPECT_FALSE(rewards->isRequesting());
    EXPECT_EQ(rewards->getDaysCount(), 2);
    EXPECT_EQ(rewards->getCrystalsCount(1), 7);
    EXPECT_TRUE(rewards->isValid());
    // A calendar without a reset time is reported and keeps the countdown stopped.
    rewards->requestDailyRewards();
    gd::DailyRewards noReset;
    noReset.set_reset_rewards_time(0);
    *noReset.add_rewards() = dayRecord({true});
    takeAsserts();
    answer(&noReset);
    EXPECT_EQ(takeAsserts(), Asserts{"mResetRewardsTime > 0"});
    EXPECT_LT(rewards->getUpdateTableRemainingTime(), 0.0);
}

// The countdown's end on the current day, by its state and place in the calendar.
TEST_F(DailyRewardsTest, WhenTheCountdownEnds) {
    const int academy = 8; // a protocol building type
    const struct {
        const char* name;
        std::vector<DayDesc> days;
        uint32_t current;
        int currentAfter;
        std::vector<int> states;
        std::string actions, calls;
        std::vector<std::string> requests;
    } cases[] = {
        {"a taken day passes to the next",
         {{false, true}, {}, {}},
         0,
         1,
         {dr::dsTaken, dr::dsCanTake, dr::dsNotAvailable},
         "update_daily_rewards",
         "onDailyRewardsTimeIsUp",
         {}},
        {"a day left to take passes too",
         {{true}, {}, {}},
         0,
         1,
         {dr::dsCanTake, dr::dsCanTake, dr::dsNotAvailable},
         "update_daily_rewards",
         "onDailyRewardsTimeIsUp",
         {}},
        {"a day not available stays current and opens",
         {{}, {}, {}},
         0,
         0,
         {dr::dsCanTake, dr::dsNotAvailable, dr::dsNotAvailable},
         "update_daily_rewards",
         "onDailyRewardsTimeIsUp",
         {}},
        {"a building day stops the countdown",
         {{true, false, 0, 0, academy}, {}},
         0,
         0,
         {dr::dsCanTake, dr::dsNotAvailable},
         "",
         "",
         {}},
        {"the last day taken asks for a new calendar",
         {{false, true}, {false, true}},
         1,
         1,
         {dr::dsTaken, dr::dsTaken},
         "",
         "",
         {DailyRewards::kUpdatePath}},
        {"the last day not taken waits",
         {{false, true}, {true}},
         1,
         1,
         {dr::dsTaken, dr::dsCanTake},
         "",
         "",
         {}},
    };
    install(config::getIndexByName("daily_rewards")).addString("update_time", "22h");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DailyRewards* rewards = own(c.days, c.current, 1);
        const size_t requestsBefore = mRecorder.requests().size();
        clearCalls();
        frames(1.05);
        EXPECT_EQ(rewards->getCurrentDay(), c.currentAfter);
        EXPECT_TRUE(rewards->isCurrentDay(c.currentAfter));
        EXPECT_EQ(states(rewards), c.states);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(std::vector<std::string>(mRecorder.requests().begin() + long(requestsBefore),
                                           mRecorder.requests().end()),
                  c.requests);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
}

// A module day asks the base's inventory for the player's modules, and waits while the inventory
// runs a request; a boost day adds its mini boost to the base without payment. The calendar holds
// the day's module for the scripts.
TEST_F(DailyRewardsTest, ModuleAndBoostDaysReachTheInventoryAndTheMiniBoosts) {
    install(config::getIndexByName("daily_rewards")).addString("update_time", "2s");
    plist::Elem grab = install(config::getIndexByName("mini_boosts")).addDict("boosts").addDict("grab_titan");
    grab.addString("duration", "2h");
    plist::Elem level = grab.addArray("level_info").addDict(nullptr);
    level.addInt("crystals_price", 30);
    level.addInt("value", 15);
    DayDesc moduleDay{true};
    moduleDay.moduleTier = game_logic::modules::TIER_TYPE_RARE;
    moduleDay.miniBoost = game_logic::mini_boosts::GRAB_TITAN;
    std::vector<DayDesc> days = {{false, true}, moduleDay, {}, {}};
    ProfileBuilder builder(pd::MODE_OWN);
    builder.unlock(game_logic::unlocks::DAILY_REWARDS, game_logic::unlocks::OPENED).crystals(100);
    for (const DayDesc& day : days)
        *builder.edit().add_daily_rewards() = dayRecord(day);
    auto* applied =
        builder.edit().mutable_daily_rewards(1)->mutable_module_rewards(0)->mutable_applyed_module();
    applied->set_module_id(77);
    applied->set_module_type(game_logic::modules::ModuleType(1));
    applied->set_tier(game_logic::modules::TIER_TYPE_RARE);
    applied->set_module_level(4);
    builder.edit().set_daily_reward_day(1);
    builder.edit().set_daily_rewards_reset_time(uint32_t(kServerNow + 100));
    make(builder.build());
    DailyRewards* rewards = mBase->getDailyRewards();
    ASSERT_EQ(rewards->getRewardsCount(1), 2);
    EXPECT_EQ(rewards->getRewardType(1, 0), dr::drModule);
    EXPECT_EQ(rewards->getRewardType(1, 1), dr::drBoost);
    const gameAPI::Module* module = rewards->getModule(1, 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getUID(), 77);
    EXPECT_EQ(module->getLevel(), 4u);
    EXPECT_EQ(rewards->getModule(1, 1), nullptr); // the boost item has none
    EXPECT_EQ(rewards->getModuleTier(1, 0), rewards->getModule(1, 0)->getTier());
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, rewards->getModule(1, 0));
    lua_setglobal(L, "dayModule");
    EXPECT_EQ(eval("dayModule:getUID() .. ' ' .. dayModule:getLevel()"), "77 4") << mLastError;

    // The inventory is busy: the module day waits.
    gameAPI::Inventory* inventory = mBase->getInventory();
    ASSERT_TRUE(inventory->requestCurrentModules());
    ASSERT_TRUE(inventory->isRequestInProgress());
    GSProtocol::Request* running = mRecorder.lastRequestHandle();
    const size_t requestsBefore = mRecorder.requests().size();
    rewards->claimReward(1);
    EXPECT_EQ(rewards->getPendingRewardsCount(), 1);
    EXPECT_EQ(mRecorder.requests().size(), requestsBefore);
    const gameAPI::MiniBoost* boost =
        mBase->getMiniBoosts()->findBoost({gameAPI::mini_boosts::mbpResourceSteal, 0});
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->getEndTimestamp(), uint32_t(kServerNow + 7200));
    EXPECT_EQ(boost->getValue(), 15);
    EXPECT_EQ(mBase->getCrystals(), 100); // granted, not bought
    EXPECT_EQ(actions().find("mini_boost_buy"), std::string::npos);

    // Each end of the countdown tries again until the inventory can make the request.
    const double day = rewards->getUpdateTableRemainingTime();
    frames(day + 0.05);
    EXPECT_EQ(rewards->getPendingRewardsCount(), 1);
    EXPECT_EQ(mRecorder.requests().size(), requestsBefore);
    GSProtocol::Response done(running, nullptr, "player_modules", 0, nullptr);
    done.status = sFailed;
    event::send(EVENT_GS_REQUEST_FINISHED, &done);
    ASSERT_FALSE(inventory->isRequestInProgress());
    frames(day + 0.05);
    EXPECT_EQ(rewards->getPendingRewardsCount(), 0);
    ASSERT_EQ(mRecorder.requests().size(), requestsBefore + 1);
    EXPECT_NE(mRecorder.requests().back().find("player_modules"), std::string::npos);
    EXPECT_TRUE(inventory->isRequestInProgress());
    EXPECT_EQ(takeAsserts(), Asserts{});
}

} // namespace daily_rewards_test
