// Daily missions of an own base: slots loaded from the profile, progress per kind, claims, skips,
// the seen mark, and the count-down of waiting slots with the request it ends in.
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/missions.pb.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "tests/support/star_base_support.h"

#include <optional>
#include <utility>

namespace missions_test {

using gameAPI::Missions;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gm = game_logic::missions;
namespace ms = gameAPI::missions;
using Asserts = std::vector<std::string>;

// One mission slot in short form, filled by position: {1, ms::dmCollectTitan, 5, 5, {}, 40, 3} is
// a level 1 mission at 5 of 5 with no target that pays 40 crystals and 3 killer cards. With only a
// level, as in {2}, the slot holds no mission and is due at once.
struct Slot {
    Slot(int level = 1, int type = 0, uint32_t counter = 0, uint32_t required = 0,
         std::optional<uint32_t> target = {}, uint32_t crystals = 0, uint32_t cards = 0, int64_t waits = 0)
        : level(level), type(type), counter(counter), required(required), target(target), crystals(crystals),
          cards(cards), waits(waits) {}
    int level;
    int type; // 0: no mission, the slot waits
    uint32_t counter;
    uint32_t required;
    std::optional<uint32_t> target;
    uint32_t crystals;
    uint32_t cards; // killer cards
    int64_t waits;  // seconds until the slot is due
    bool isNew = false;
};

// Turns a slot into the profile's record. A record carries either a mission or a due time, never
// both, and the rewards are set only when they are not zero, so a slot without a reward has no
// reward field at all.
gm::MissionLevel slotRecord(const Slot& s, int64_t now) {
    gm::MissionLevel record;
    record.set_type(gm::MissionLevelType(s.level));
    if (s.type) {
        auto* mission = record.mutable_mission();
        mission->set_type(gm::MissionType(s.type));
        mission->set_counter(s.counter);
        mission->set_required(s.required);
        // Set only when given, so that a target of 0 stays different from no target.
        if (s.target) mission->set_optional_target(*s.target);
    } else {
        // The record holds an absolute server time, not a duration: a wait of 2 becomes now + 2.
        record.set_next_update_time(uint32_t(now + s.waits));
    }
    if (s.crystals) record.set_reward_crystals(s.crystals);
    if (s.cards) {
        record.mutable_hero_cards()->set_type(game_logic::heroes::HERO_TYPE_KILLER);
        record.mutable_hero_cards()->set_count(s.cards);
    }
    if (s.isNew) record.set_is_new(true);
    return record;
}

class MissionsTest : public test::StarBaseFixture {
protected:
    // Makes a new own base with missions opened and no crystals, so the crystals held after a
    // claim are just what the claim paid. The pointer belongs to mBase: take it anew after each
    // call, and do not use it once a handler has released the base.
    Missions* own(const std::vector<Slot>& slots) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(game_logic::unlocks::MISSIONS, game_logic::unlocks::OPENED).crystals(0);
        for (const Slot& slot : slots)
            *builder.edit().add_mission_levels() = slotRecord(slot, kServerNow);
        make(builder.build());
        return mBase->getMissions();
    }
    // Runs the count-down in equal steps, as the game's frames would. Adding 0.5 rounds the number
    // of steps to the nearest whole one: 1.0 second gives 60 steps, 1.05 seconds give 63.
    void frames(double seconds, double frameSeconds = 1.0 / 60.0) {
        const int count = int(seconds / frameSeconds + 0.5);
        for (int i = 0; i < count; ++i)
            mBase->getMissions()->update(float(frameSeconds));
    }
};

// Five records for four places, given out of level order. The level 2 steal mission, last in the
// profile, is the one left out, while the level 3 mission given first stays: the limit goes by the
// order of the profile, not by the sorted order, which would have dropped level 3.
TEST_F(MissionsTest, SlotsAreLoadedSortedAndAtMostFour) {
    Missions* missions = own({{3, ms::dmDuelParticipate, 1, 5},
                              {1, ms::dmCollectTitan, 0, 0},
                              {2},
                              {1, ms::dmStealEnergy, 9, 4},
                              {2, ms::dmStealTitan, 1, 2}});
    // Stops the test here if slots are missing, because the loop below reads four of them by
    // index.
    ASSERT_EQ(missions->missionsCount(), 4);
    EXPECT_TRUE(missions->isValid());
    std::vector<int> levels, states;
    for (int i = 0; i < 4; ++i) {
        levels.push_back(Missions::getLevelName(1) ? missions->getMissionType(i) : 0);
        states.push_back(missions->getMissionState(i));
    }
    // Ordered by level; a required count of 0 is done at once, a counter above is kept at required.
    EXPECT_EQ(levels, (std::vector<int>{ms::dmCollectTitan, ms::dmStealEnergy, 0, ms::dmDuelParticipate}));
    EXPECT_EQ(states, (std::vector<int>{ms::msComplete, ms::msComplete, ms::msInactive, ms::msActive}));
    // The titan mission was given as 0 of 0 and reads back as 1 of 1, so a finished mission does
    // not show an empty range.
    EXPECT_EQ(missions->getMissionCounter(0), 1);
    EXPECT_EQ(missions->getMissionRequired(0), 1);
    EXPECT_EQ(missions->getMissionCounter(1), 4);
    EXPECT_EQ(calls(), ""); // the handler came after the load
    // Indexes outside the four slots give harmless values: 0 for a counter, false for the new
    // mark, and 3 where there is no type of hero cards.
    EXPECT_EQ(missions->getMissionRewardHeroCardsType(7), 3);
    EXPECT_EQ(missions->getMissionCounter(-1), 0);
    EXPECT_FALSE(missions->isNewMission(4));
}

// Each case loads one mission, reports one progress and compares the counter, the state and the
// callbacks. The number in a callback is the mission's level, not its index: the building case
// sits at index 0 but is told as 2. Completion is told before the change of state.
TEST_F(MissionsTest, ProgressCountsByKind) {
    const struct {
        const char* name;
        Slot slot;
        int type;
        // What the value means depends on the kind: an amount for titan and energy, a building
        // type for construction, the place reached for war games. Participation in a duel counts
        // one although its value is 0.
        int value;
        int counter;
        int state;
        std::string calls;
    } cases[] = {
        {"collected titan fills up",
         {1, ms::dmCollectTitan, 90, 100},
         ms::dmCollectTitan,
         25,
         100,
         ms::msComplete,
         "onMissionComplete 1;onMissionStateChanged 1"},
        {"energy counts its amount",
         {1, ms::dmCollectEnergy, 0, 100},
         ms::dmCollectEnergy,
         30,
         30,
         ms::msActive,
         "onMissionStateChanged 1"},
        {"another kind does not count",
         {1, ms::dmCollectEnergy, 0, 100},
         ms::dmCollectTitan,
         30,
         0,
         ms::msActive,
         ""},
        {"a wall is no building",
         {2, ms::dmAnyBuildingBuildOrUpgrade, 0, 3},
         ms::dmAnyBuildingBuildOrUpgrade,
         22,
         0,
         ms::msActive,
         ""},
        {"a helicopter platform neither",
         {2, ms::dmAnyBuildingBuildOrUpgrade, 0, 3},
         ms::dmAnyBuildingBuildOrUpgrade,
         33,
         0,
         ms::msActive,
         ""},
        {"another building counts one",
         {2, ms::dmAnyBuildingBuildOrUpgrade, 0, 3},
         ms::dmAnyBuildingBuildOrUpgrade,
         5,
         1,
         ms::msActive,
         "onMissionStateChanged 2"},
        {"war games place 3 of target 3",
         {3, ms::dmWarGamesPositionUpperOrEqual, 0, 2, 3},
         ms::dmWarGamesPositionUpperOrEqual,
         3,
         1,
         ms::msActive,
         "onMissionStateChanged 3"},
        {"war games place 4 of target 3",
         {3, ms::dmWarGamesPositionUpperOrEqual, 0, 2, 3},
         ms::dmWarGamesPositionUpperOrEqual,
         4,
         0,
         ms::msActive,
         ""},
        {"duel participation",
         {1, ms::dmDuelParticipate, 0, 1},
         ms::dmDuelParticipate,
         0,
         1,
         ms::msComplete,
         "onMissionComplete 1;onMissionStateChanged 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Missions* missions = own({c.slot});
        // Drops what was recorded while the base was made, so that only the progress call is
        // compared.
        clearCalls();
        // The result is 1 in the cases that count nothing too, so it does not tell whether a
        // counter moved.
        EXPECT_EQ(missions->updateProgress(c.type, c.value), 1);
        EXPECT_EQ(missions->getMissionCounter(0), c.counter);
        EXPECT_EQ(missions->getMissionState(0), c.state);
        EXPECT_EQ(calls(), c.calls);
    }
    // A duel victory asks the server instead of counting.
    Missions* missions = own({{1, ms::dmDuelVictory, 0, 2}});
    missions->updateProgress(ms::dmDuelVictory, 0);
    EXPECT_EQ(missions->getMissionCounter(0), 0);
    EXPECT_EQ(mRecorder.requests(), std::vector<std::string>{Missions::kUpdatePath});
}

TEST_F(MissionsTest, ClaimsAndSkips) {
    // Only "middle" gets a waiting time, and the level 2 slot claimed below uses it: 2h is the
    // 7200 seconds expected. The level 1 claim finds no entry and reports that.
    install(config::getIndexByName("missions")).addDict("middle").addString("update_time", "2h");
    Missions* missions = own({{1, ms::dmCollectTitan, 5, 5, {}, 40, 0},
                              {2, ms::dmCollectTitan, 5, 5, {}, 0, 3},
                              {3, ms::dmCollectTitan, 5, 5}});
    missions->claimReward(0);
    missions->claimReward(1);
    EXPECT_EQ(mBase->getCrystals(), 40);
    EXPECT_EQ(mBase->getHeroesInventory()->getHeroCardNum(gameAPI::Hero::killer), 3);
    // The slots at index 0 and 1 go out as levels 1 and 2: the server is told the level, not the
    // index.
    EXPECT_EQ(actions(), "mission_claim_reward(mission_level=1);mission_claim_reward(mission_level=2)");
    EXPECT_EQ(missions->getMissionState(1), ms::msInactive);
    EXPECT_EQ(missions->getMissionUpdateCounter(1), 7200);
    // The claim cleared the reward, so the type reads 3, the same as for an index out of range.
    EXPECT_EQ(missions->getMissionRewardHeroCardsType(1), 3);
    EXPECT_EQ(missions->getMissionType(1), ms::dmCollectTitan); // kept through the reset
    // Nothing to pay, not complete, or skipping what is complete: refused.
    missions->claimReward(2);
    missions->claimReward(0);
    missions->abortMission(2);
    missions->claimReward(9);
    EXPECT_EQ(takeAsserts(),
              (Asserts{"attr.isValid()", "false", "false", "false"})); // no "simple" entry: 24h
    // Empties the recorder so that the claims above do not show up among the actions of the skip.
    mRecorder.clear();
    Missions* active = own({{2, ms::dmCollectEnergy, 1, 5}});
    clearCalls();
    // At 1 of 5 the mission is not complete, so it may be skipped. The slot goes inactive and only
    // the change of state is told, no completion.
    active->abortMission(0);
    EXPECT_EQ(active->getMissionState(0), ms::msInactive);
    EXPECT_EQ(actions(), "mission_skip(mission_level=2)");
    EXPECT_EQ(calls(), "onMissionStateChanged 2");
}

// A payout's handler that releases the base ends the claim: nothing more is paid or sent.
TEST_F(MissionsTest, AClaimStopsWhereAPayoutsHandlerReleasedTheBase) {
    // The reward has two parts on purpose: the crystals are paid first and their callback releases
    // the base, so the cards and the action are what must not follow.
    Missions* missions = own({{1, ms::dmCollectTitan, 5, 5, {}, 40, 3}});
    releaseOn("onCrystalsChange");
    missions->claimReward(0);
    // The missions pointer is dead from here on, so the test looks only at the profile and the
    // recorder.
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(actions(), "");
    takeAsserts();
}

// A payout's handler claims the same mission again: it is paid and sent once.
TEST_F(MissionsTest, AClaimAskedAgainByAPayoutsHandlerPaysOnce) {
    Missions* missions = own({{1, ms::dmCollectTitan, 5, 5, {}, 40, 3}});
    bool armed = true;
    hookOn("onCrystalsChange", [&] {
        // Disarmed before the inner claim, so the handler cannot call itself again through a
        // crystal change of that claim.
        if (std::exchange(armed, false)) missions->claimReward(0);
    });
    missions->claimReward(0);
    // Shows that the handler really ran; without it the test would also pass if the callback never
    // came.
    EXPECT_FALSE(armed);
    // One payment of 40, not 80, and below 3 cards, not 6, although the claim was entered twice.
    EXPECT_EQ(mBase->getCrystals(), 40);
    EXPECT_EQ(mBase->getHeroesInventory()->getHeroCardNum(gameAPI::Hero::killer), 3);
    EXPECT_EQ(actions(), "mission_claim_reward(mission_level=1)");
    EXPECT_EQ(missions->getMissionState(0), ms::msInactive);
    takeAsserts();
}

// A handler told of a mission's progress that releases the base ends the walk: nothing more is
// told, and no other mission is looked at.
TEST_F(MissionsTest, ProgressStopsWhereAHandlerReleasedTheBase) {
    const struct {
        const char* event;
        std::string calls;
    } cases[] = {
        {"onMissionComplete", "onMissionComplete 1"},
        {"onMissionStateChanged", "onMissionComplete 1;onMissionStateChanged 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Progress of 5 completes the first mission and would move the second to 5 of 50. A walk
        // that went on after the release would therefore show as "onMissionStateChanged 2".
        Missions* missions = own({{1, ms::dmCollectTitan, 0, 5}, {2, ms::dmCollectTitan, 0, 50}});
        releaseOn(c.event);
        clearCalls();
        missions->updateProgress(ms::dmCollectTitan, 5);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        // Replaces the releasing handler with an empty one, so that it does not release the base
        // of the next case.
        hookOn(c.event, [] {});
    }
}

// A handler told of the answer's missions that releases the base ends the load there: the next
// slot is not loaded and nothing more is told.
TEST_F(MissionsTest, AnAnswersLoadStopsWhereAHandlerReleasedTheBase) {
    const struct {
        const char* event;
        std::string calls;
    } cases[] = {
        {"onMissionComplete", "onMissionComplete 1"},
        {"onMissionsLoaded", "onMissionComplete 1;onMissionComplete 2;onMissionsLoaded"},
    };
    gm::Missions answer;
    *answer.add_levels() = slotRecord({1, ms::dmCollectTitan, 5, 5, {}, 40}, kServerNow);
    *answer.add_levels() = slotRecord({2, ms::dmCollectEnergy, 7, 7, {}, 20}, kServerNow);
    // The response keeps only a pointer and a size, so this string must live until the last
    // onEvent call.
    const std::string body = answer.SerializeAsString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // The base starts with one waiting slot and no mission, so the completions told below come
        // from the answer alone.
        Missions* missions = own({{1}});
        missions->requestMissions();
        ASSERT_TRUE(missions->isRequesting());
        // The response carries the handle of the request just made, which ties the answer to it.
        GSProtocol::Response response(mRecorder.lastRequestHandle(), nullptr, Missions::kUpdatePath, 0,
                                      nullptr);
        response.status = sCompleted;
        response.data = body.data();
        response.dataSize = uint32_t(body.size());
        releaseOn(c.event);
        clearCalls();
        missions->onEvent(EVENT_GS_REQUEST_FINISHED, &response);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        hookOn(c.event, [] {});
    }
}

// The first call has nothing to report, since the counter has not moved since the load. After 5
// points of progress one call sends the mark and keeps 5 as the old counter; the next finds no
// difference and sends nothing.
TEST_F(MissionsTest, SeenMarksGoOutOnlyWhenSomethingChanged) {
    Missions* missions = own({{1, ms::dmCollectTitan, 0, 50}});
    missions->setMissionsSeen();
    EXPECT_EQ(actions(), "");
    missions->updateProgress(ms::dmCollectTitan, 5);
    missions->setMissionsSeen();
    missions->setMissionsSeen();
    EXPECT_EQ(actions(), "mission_player_see");
    EXPECT_EQ(missions->getMissionOldCounter(0), 5);
}

TEST_F(MissionsTest, TheCountDownKeepsFractionsAndTheFirstDueSlotAsks) {
    // Two slots without a mission, due in 2 and in 100 seconds.
    Missions* missions = own({{1, 0, 0, 0, {}, 0, 0, 2}, {2, 0, 0, 0, {}, 0, 0, 100}});
    EXPECT_EQ(missions->getMissionUpdateCounter(0), 2);
    frames(1.0);
    // One frame is far less than a second, so the count-down must add the fractions up; rounding
    // each step would leave the counter at 2 for ever.
    EXPECT_EQ(missions->getMissionUpdateCounter(0), 1); // sixty frames took one second
    EXPECT_EQ(missions->getMissionUpdateCounter(1), 99);
    EXPECT_TRUE(mRecorder.requests().empty());
    // A little more than the second that is left, so that float rounding over the many steps
    // cannot leave the slot just short of due.
    frames(1.05);
    // The first slot is due: it asks, and the second is not counted down in that step.
    EXPECT_EQ(mRecorder.requests(), std::vector<std::string>{Missions::kUpdatePath});
    const int second = missions->getMissionUpdateCounter(1);
    // Thirty more frames with the first slot still due: it must not ask again in each of them.
    frames(0.5);
    EXPECT_EQ(missions->getMissionUpdateCounter(1), second);
    EXPECT_EQ(mRecorder.requests().size(), 1u); // one request at a time
}

} // namespace missions_test
