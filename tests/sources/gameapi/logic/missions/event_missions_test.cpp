// Event missions on the event's own base: three open at a time, progress and completion, missions
// opening along the list, the reward track bought with points, saved points, seen marks and the
// server's notifications, with the actions each step sends.
#include "proto/missions.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/missions/event_missions.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

namespace event_missions_test {

using gameAPI::Building;
using gameAPI::EventMissions;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gm = game_logic::missions;
namespace gr = game_logic::rewards;
namespace ms = gameAPI::missions;
namespace pr = profile_records;

// Builds an event base from short mission descriptions and compares what its missions and reward
// track do with the expected state, handler calls and server actions. The tests with a base go
// through event(), which fills a profile, loads it and drops the calls made while loading, so what
// is recorded afterwards comes from the test's own steps. Missions and track share the event
// points: a completed mission adds them and the collection spends them on track steps. Calls and
// actions are compared as one joined string, so their order is part of what is checked.
struct MissionDesc {
    int type;
    uint32_t counter;
    uint32_t required;
    uint32_t reward;
    int buildingType = 0; // game kind, 0: none
    uint32_t level = 0;
};

gm::EventMission record(const MissionDesc& d) {
    gm::EventMission m;
    m.set_type(gm::MissionType(d.type));
    m.set_counter(d.counter);
    m.set_required(d.required);
    m.set_reward_points(d.reward);
    // With buildingType 0 the building info stays unset and the level is ignored. Otherwise the
    // game kind is translated to the wire's build type, because the two numberings are kept apart.
    if (d.buildingType) {
        m.mutable_upgrade_build_mission_info()->set_build_type(
            game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(d.buildingType)));
        m.mutable_upgrade_build_mission_info()->set_level(d.level);
    }
    return m;
}

class EventMissionsTest : public test::StarBaseFixture {
protected:
    // The event's own base with the missions, the reward track (costs) and points.
    EventMissions* event(const std::vector<MissionDesc>& missions, const std::vector<uint32_t>& track = {},
                         int points = 0, int saved = 0, std::function<void(ProfileBuilder&)> more = nullptr) {
        ProfileBuilder builder(pd::MODE_OWN_EVENT);
        // Crystals start at 0, so a test can read the balance as the sum of the rewards paid: 150
        // after one track step, 300 after two.
        builder.crystals(0).storage(1, Building::btTitanStorage, {100000});
        // Runs before the entries below are added, so missions, rewards or notifications added by
        // the callback come first in their lists and keep the lowest indexes.
        if (more) more(builder);
        builder.edit().mutable_player_info()->set_event_points(points);
        builder.edit().mutable_player_info()->set_remaining_event_points(saved);
        for (const MissionDesc& m : missions)
            *builder.edit().add_event_missions() = record(m);
        for (uint32_t cost : track) {
            gr::EventReward* step = builder.edit().add_event_rewards();
            *step->mutable_reward_item() = pr::rewardItem(gr::CRYSTALS, 150);
            step->set_points(cost);
        }
        // Each event base carries this one notification, placed last. A completed mission is seen
        // to clear it with an action, while progress that completes nothing leaves it alone.
        auto* note = builder.edit().add_event_mission_notifications();
        note->set_type(gm::EVENT_MISSION_NOTIFICATION_TYPE_DONE);
        note->set_mission_id(1);
        make(builder.build());
        clearCalls();
        return mBase->getEventMissions();
    }
    std::vector<int> states(EventMissions* missions) {
        std::vector<int> out;
        for (int i = 0; i < missions->missionsCount(); ++i)
            out.push_back(missions->getMissionState(i));
        return out;
    }
};

TEST_F(EventMissionsTest, ThreeOpenAndTheFourthOpensWhenOneCompletes) {
    EventMissions* missions = event({{ms::dmCollectTitan, 90, 100, 40},
                                     {ms::dmCollectEnergy, 0, 10, 5},
                                     {ms::dmCollectEnergy, 0, 0, 5},
                                     {ms::dmCollectEnergy, 0, 10, 5},
                                     {ms::dmStealTitan, 0, 10, 5},
                                     {ms::dmStealTitan, 0, 10, 5}});
    // Mission 2 requires nothing and loads complete, so it takes none of the three open places.
    // Missions 0, 1 and 3 fill them, and 4 and 5 wait in state 0.
    EXPECT_EQ(states(missions), (std::vector<int>{1, 1, 2, 1, 0, 0}));
    EXPECT_EQ(missions->getMissionCounter(2), 1); // required 0 loads as 1 of 1
    EXPECT_EQ(missions->getNotificationType(0), ms::NOTIFICATION_DONE);
    // Only one notification was loaded, so index 1 is past the end and the getters answer with
    // their fallbacks. The same goes for building type 9 in a list of six missions.
    EXPECT_EQ(missions->getNotificationType(1), 2);
    EXPECT_EQ(missions->getNotificationMissionId(1), -1);
    EXPECT_EQ(missions->getBuildingType(9), 57);
    gameAPI::EventMissions::Event collected;
    collected.amount = 25;
    missions->updateProgress(ms::dmCollectTitan, collected);
    // 90 + 25 would be 115, but the counter stops at the required 100. The old counter keeps the
    // 90 from before the step.
    EXPECT_EQ(missions->getMissionCounter(0), 100);
    EXPECT_EQ(missions->getMissionOldCounter(0), 90);
    // Only mission 0 pays here. Mission 2, complete since loading, adds nothing, or the total
    // would be 45.
    EXPECT_EQ(missions->getPoints(), 40);
    EXPECT_EQ(states(missions), (std::vector<int>{2, 1, 2, 1, 1, 0}));
    EXPECT_TRUE(missions->isNewMission(4));
    // The completed mission is told before the one that takes its place, and the general
    // completion and the points follow once both lists of changes are settled.
    EXPECT_EQ(calls(),
              "onEventMissionComplete 0;onEventMissionNew 4;onMissionComplete 0;onEventPointsChanged");
    EXPECT_EQ(actions(), "clear_mission_notifications");
    EXPECT_EQ(missions->notificationsCount(), 0);
}

TEST_F(EventMissionsTest, AMissionTheBuildingsAlreadyMeetCompletesAsItOpens) {
    EventMissions* missions =
        event({{ms::dmCollectTitan, 0, 10, 5},
               {ms::dmCollectTitan, 0, 10, 5},
               {ms::dmCollectTitan, 9, 10, 5},
               {ms::dmAnyBuildingBuildOrUpgrade, 0, 2, 30, Building::btEnergyStorage, 2}},
              {}, 0, 0, [](ProfileBuilder& b) {
                  b.building(5, Building::btEnergyStorage, 2).building(6, Building::btEnergyStorage, 3);
              });
    gameAPI::EventMissions::Event collected;
    collected.amount = 1;
    // Mission 2 goes from 9 to 10 and completes, which opens mission 3. That one wants two energy
    // storages of level 2 or more, and the base has one of level 2 and one of level 3, so it
    // completes in the same call.
    missions->updateProgress(ms::dmCollectTitan, collected);
    EXPECT_EQ(missions->getMissionState(3), ms::msComplete);
    EXPECT_EQ(missions->getPoints(), 5 + 30);
    // Both completions come from one update, so onMissionComplete and onEventPointsChanged are
    // raised once for the pair. Mission 3 is never announced as new.
    EXPECT_EQ(calls(),
              "onEventMissionComplete 2;onEventMissionComplete 3;onMissionComplete 0;onEventPointsChanged");
}

TEST_F(EventMissionsTest, BuildingMissionsCountTheirTypeFromTheirLevel) {
    EventMissions* missions =
        event({{ms::dmAnyBuildingBuildOrUpgrade, 0, 2, 10, Building::btTitanStorage, 3}});
    const struct {
        // The counter is the expected total after the step, as all steps act on one base. A titan
        // storage of level 2 is below the wanted 3, an energy storage is the wrong type at any
        // level, and a titan storage of level 3 counts.
        int type, level, counter;
    } steps[] = {{Building::btTitanStorage, 2, 0},
                 {Building::btEnergyStorage, 5, 0},
                 {Building::btTitanStorage, 3, 1}};
    for (const auto& s : steps) {
        gameAPI::EventMissions::Event raised;
        raised.buildingType = s.type;
        raised.level = s.level;
        missions->updateProgress(ms::dmAnyBuildingBuildOrUpgrade, raised);
        EXPECT_EQ(missions->getMissionCounter(0), s.counter);
    }
}

TEST_F(EventMissionsTest, PointsBuyTheTrackInOrder) {
    EventMissions* missions = event({}, {100, 100, 100}, 150, 70);
    // 150 points buy the first step for 100 and leave 50, too few for the second, so the
    // collection stops there.
    missions->collectRewards();
    EXPECT_EQ(missions->getPoints(), 50);
    EXPECT_EQ(mBase->getCrystals(), 150);
    EXPECT_EQ(actions(), "claim_reward_by_index(reward_index=0)");
    EXPECT_EQ(calls(), "onCrystalsChange 150 event reward;onEventRewardCollected 0;onEventPointsChanged");
    mRecorder.clear();
    // The 70 saved points join the 50 left, making 120. The exchange is sent first, then the
    // second step is bought for 100, leaving 20.
    missions->useSavedPoints();
    EXPECT_EQ(missions->getPoints(), 20);
    EXPECT_EQ(missions->getSavedPoints(), 0);
    EXPECT_EQ(actions(), "exchange_event_points;claim_reward_by_index(reward_index=1)");
    mRecorder.clear();
    missions->useSavedPoints(); // nothing saved: still sent, and the track is tried
    EXPECT_EQ(actions(), "exchange_event_points");
    EXPECT_EQ(mBase->getEventRewards()->getNumCollected(), 2);
    EXPECT_EQ(mBase->getEventRewards()->getCurrentRewardIndex(), 2);
}

// A reward's handler that releases the base ends the collection: nothing more is bought, told or
// sent.
TEST_F(EventMissionsTest, TheCollectionStopsWhereAHandlerReleasedTheBase) {
    const struct {
        const char* event;
        std::string calls;
        std::string actions;
    } cases[] = {
        {"onCrystalsChange", "onCrystalsChange 150 event reward", ""},
        {"onEventRewardCollected", "onCrystalsChange 150 event reward;onEventRewardCollected 0",
         "claim_reward_by_index(reward_index=0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // The first step leaves 50 points, enough for both remaining steps at 10 each. A
        // collection that went on after the release would therefore show up as extra calls or
        // actions.
        EventMissions* missions = event({}, {100, 10, 10}, 150, 70);
        releaseOn(c.event);
        mRecorder.clear();
        clearCalls();
        missions->collectRewards();
        // The checks from here use the global base and the fixture's records, not the missions
        // pointer, which belonged to the released base. The two cases also fix the order within a
        // step: crystals are paid, the claim is sent, then the handler hears of the collected
        // reward.
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(actions(), c.actions);
        // Replaces the releasing hook with an empty one. Otherwise the second case would already
        // lose its base at onCrystalsChange and never reach onEventRewardCollected.
        hookOn(c.event, [] {});
    }
}

TEST_F(EventMissionsTest, SeenMarksGoOutOnlyAfterAChange) {
    EventMissions* missions = event({{ms::dmCollectEnergy, 0, 10, 5}});
    // Nothing has changed since loading, so no mark is sent. Later, progress of 3 out of 10 is
    // change enough for one mark, and sending it uses the change up, so the repeated call stays
    // silent.
    missions->setMissionsSeen();
    EXPECT_EQ(actions(), "");
    gameAPI::EventMissions::Event collected;
    collected.amount = 3;
    missions->updateProgress(ms::dmCollectEnergy, collected);
    missions->setMissionsSeen();
    missions->setMissionsSeen();
    EXPECT_EQ(actions(), "mission_player_see");
}

TEST_F(EventMissionsTest, TheRewardTrack) {
    event({}, {10, 20, 30, 40, 50});
    gameAPI::EventRewards* track = mBase->getEventRewards();
    EXPECT_EQ(track->getNum(), 5);
    // Indexes just outside the track, 5 and -1, are ignored by collect and answered with 0, false
    // or null by the getters.
    track->collect(5);
    track->collect(-1);
    EXPECT_EQ(track->getNumCollected(), 0);
    EXPECT_EQ(track->getPoints(-1), 0);
    EXPECT_FALSE(track->isCollected(5));
    EXPECT_EQ(track->getRewardItem(5), nullptr);
    // The track itself neither checks points, which are 0 here, nor insists on order: step 1 is
    // taken before step 0. Spending points in order is the work of collectRewards() on the
    // missions.
    track->collect(1);
    track->collect(0);
    EXPECT_EQ(track->getCurrentRewardIndex(), 2);
    EXPECT_EQ(track->getNumCollected(), 2);
    EXPECT_EQ(mBase->getCrystals(), 300);
}

// One list one past its cap keeps its first entries in order and logs one line for the rest.
TEST_F(EventMissionsTest, ListsOnePastTheirCapKeepTheirFirstEntries) {
    struct Case {
        const char* name;
        int cap;
        std::function<void(ProfileBuilder&, int)> add; // the entry of one index
        // This and value read mBase when called, not when the table is built, so they see the base
        // made for the case in the loop.
        std::function<int()> count;
        std::function<int(int)> value; // what the entry of an index carries
        const char* line;
    };
    // Each entry stores its own index in a field that can be read back: the reward points, the
    // step's cost or the mission id. This shows which entries were kept, not just how many.
    const Case cases[] = {
        {"missions", ms::kMaxEventMissions,
         [](ProfileBuilder& builder, int i) {
             *builder.edit().add_event_missions() = record({5, 0, 10, uint32_t(i)});
         },
         [this] { return mBase->getEventMissions()->missionsCount(); },
         [this](int i) { return mBase->getEventMissions()->getMissionReward(i); }, "event missions beyond"},
        {"rewards", gameAPI::rewards::kMaxEventRewards,
         [](ProfileBuilder& builder, int i) {
             gr::EventReward* step = builder.edit().add_event_rewards();
             *step->mutable_reward_item() = pr::rewardItem(gr::CRYSTALS, 150);
             step->set_points(uint32_t(i));
         },
         [this] { return mBase->getEventRewards()->getNum(); },
         [this](int i) { return mBase->getEventRewards()->getPoints(i); }, "event rewards beyond"},
        {"notifications", ms::kMaxEventMissionNotifications,
         [](ProfileBuilder& builder, int i) {
             auto* notification = builder.edit().add_event_mission_notifications();
             notification->set_type(gm::EVENT_MISSION_NOTIFICATION_TYPE_DONE);
             notification->set_mission_id(uint32_t(i));
         },
         [this] { return mBase->getEventMissions()->notificationsCount(); },
         [this](int i) { return mBase->getEventMissions()->getNotificationMissionId(i); },
         "event mission notifications beyond"},
    };
    for (const Case& c : cases) {
        // The capture has to start before event(), because the line is logged while the profile
        // loads. A new one for each case keeps the counts apart.
        test::LogCapture log;
        event({}, {}, 0, 0, [&](ProfileBuilder& builder) {
            // Runs to the cap inclusive, so one entry too many is added. The notifications end up
            // two over, since event() appends its own after these, and still log a single line.
            for (int i = 0; i <= c.cap; ++i)
                c.add(builder, i);
        });
        EXPECT_EQ(c.count(), c.cap) << c.name;
        EXPECT_EQ(c.value(0), 0) << c.name;
        EXPECT_EQ(c.value(c.cap - 1), c.cap - 1) << c.name;
        EXPECT_EQ(log.countOf(c.line), 1u) << c.name;
    }
}

} // namespace event_missions_test
