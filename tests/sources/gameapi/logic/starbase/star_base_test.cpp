/*
 * Loads StarBase objects from built profiles and checks what each mode creates, which records are
 * dropped when room runs out, and how the base runs its processes and countdowns. A tick takes its
 * time from the clock that advanceSeconds() moves, not from the argument of update(), so the tests
 * move the clock first and call update() after it. CountingProcess plays the part of timed work,
 * and its two hooks let a test destroy processes, add new ones or release the base in the middle
 * of a walk. A process belongs to the base once addProcess() has accepted it. Tests that provoke
 * asserts collect them with takeAsserts() or look them up in mAsserts.
 */
#include "sources/gameapi/logic/starbase/star_base.h"

#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "native/core/platform.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/shield/shield.h"
#include "tests/sources/gameapi/logic/dailyrewards/daily_reward_records.h"
#include "tests/sources/gameapi/logic/missions/mission_slots.h"
#include "tests/support/log_capture.h"

#include <cstdlib>
#include <functional>
#include "tests/support/star_base_support.h"

namespace star_base_test {

using gameAPI::Building;
using gameAPI::StarBase;
using test::ProfileBuilder;
using test::Stock;
namespace pd = game_logic::profile_data;

class StarBaseTest : public test::StarBaseFixture {};

// A process that counts its updates; the hook runs at its end.
class CountingProcess : public gameAPI::Process {
public:
    CountingProcess(StarBase* starBase, gameAPI::BaseObject* owner, float duration)
        : Process(starBase, owner, false), mDuration(duration) {}
    Type getType() const override { return Upgrade; }
    // Returns true while the process wants further ticks and false once it is over. A cancelled
    // process ends without calling complete(), so its end hook does not run.
    bool update(float dt) override {
        ++mUpdates;
        // Runs before the time is added and before the cancel flag is read, so the hook sees the
        // elapsed time of the previous tick.
        if (onUpdate) onUpdate();
        mElapsed += dt;
        if (mCancelled) return false;
        if (mElapsed < mDuration) return true;
        // No member is read after this call, because the end hook may release the base and the
        // processes that go with it.
        complete();
        return false;
    }
    bool canFinishNow() const override { return true; }
    // Goes below zero when a tick overshoots: a process of 1 second that gets a tick of 2 seconds
    // reports -1.
    float getRemainingTime() const override { return mDuration - mElapsed; }
    void complete() override {
        if (onComplete) onComplete(this);
    }
    int mUpdates = 0;
    float mElapsed = 0.0f;
    float mDuration;
    // Both hooks are optional and an empty one is skipped. A hook that captures locals by
    // reference must not outlive the test body that set it.
    std::function<void(CountingProcess*)> onComplete;
    std::function<void()> onUpdate;
};

TEST_F(StarBaseTest, ProfileModes) {
    // An event base reports modeOwn too and differs only by its event flag. It loads quests and
    // offers like an ordinary own base, but event missions take the place of missions, daily
    // rewards, recruiting and authorization. A mode the base does not know is reported by an
    // assert and then treated as the player's own.
    const struct {
        pd::ModeType wire;
        int mode;
        bool event;
        bool ownModules; // quests, offers, recruiting, drones
        bool attackValid;
        bool guestLoaded;
        std::vector<std::string> asserts;
    } cases[] = {
        {pd::MODE_OWN, StarBase::modeOwn, false, true, false, false, {}},
        {pd::MODE_GUEST, StarBase::modeGuest, false, false, false, true, {}},
        {pd::MODE_ATTACK, StarBase::modeAttack, false, false, true, false, {}},
        {pd::MODE_REPLAY, StarBase::modeReplay, false, false, true, false, {}},
        {pd::MODE_DEVELOPER, StarBase::modeDeveloper, false, false, false, false, {}},
        {pd::MODE_EDITOR, StarBase::modeEditor, false, false, false, false, {}},
        {pd::MODE_OWN_EVENT, StarBase::modeOwn, true, true, false, false, {}},
        {pd::MODE_EXTRA, StarBase::modeOwn, false, true, false, false, {"!\"Unknown star base mode!\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        ProfileBuilder builder(c.wire);
        builder.storage(5, Building::btHeadquarters, {.capacity = 100, .titan = 10}).modeRecords();
        // The modules that need unlocking are opened in every row, so whether they load depends on
        // the mode alone and not on a missing unlock.
        builder.unlock(game_logic::unlocks::QUESTS, game_logic::unlocks::OPENED);
        builder.unlock(game_logic::unlocks::MISSIONS, game_logic::unlocks::OPENED);
        builder.unlock(game_logic::unlocks::DAILY_REWARDS, game_logic::unlocks::OPENED);
        // Gives the player record 33 antimatter, apart from the storages. Every mode shows it
        // except the event base, which has to report 0.
        builder.edit().mutable_player_info()->add_resources()->set_type(game_logic::resources::ANTIMATTER);
        builder.edit().mutable_player_info()->mutable_resources(0)->set_count(33);
        StarBase* base = make(builder.build());
        EXPECT_EQ(base->getMode(), c.mode);
        EXPECT_EQ(base->isEventOwnMode(), c.event);
        EXPECT_EQ(base->getQuests()->isLoaded(), c.ownModules);
        EXPECT_EQ(base->getSpecialOffers(0)->isLoaded(), c.ownModules);
        EXPECT_EQ(gameAPI::recruiting::isLoaded(), c.ownModules && !c.event);
        EXPECT_EQ(base->getMissions()->isLoaded(), c.ownModules && !c.event);
        EXPECT_EQ(base->getDailyRewards()->isLoaded(), c.ownModules && !c.event);
        EXPECT_EQ(base->getEventMissions()->isLoaded(), c.event);
        EXPECT_EQ(base->getAuthorization()->isLoaded(), c.ownModules && !c.event);
        EXPECT_EQ(base->getAttackInfo()->isValid(), c.attackValid);
        EXPECT_EQ(base->getGuestInfo()->isLoaded(), c.guestLoaded);
        EXPECT_EQ(base->getPlayerInfo()->getAntimatter(), c.event ? 0 : 33);
        EXPECT_EQ(base->getBuildingsCount(Building::btHeadquarters), 1); // the editor preset places it
        EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 10);
        // Compares the full list, so an assert that a mode should not raise fails its row as well.
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

TEST_F(StarBaseTest, MissingModeRecordsAreReportedAndLoadingGoesOn) {
    const struct {
        pd::ModeType wire;
        std::string check;
    } cases[] = {
        {pd::MODE_GUEST, "profileData->has_guest_mode_data()"},
        {pd::MODE_ATTACK, "profileData->has_attack_mode_data()"},
        {pd::MODE_REPLAY, "profileData->has_replay_mode_data()"},
        {pd::MODE_EDITOR, "profileData->star_base_presets_size() > 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        // The profile has a mode but not the record that goes with it, since modeRecords() is left
        // out. Loading has to run to its end all the same.
        make(ProfileBuilder(c.wire).build());
        // Looks for one check among whatever was raised, because other asserts may come along with
        // a missing record.
        EXPECT_TRUE(mAsserts->has(c.check));
        mAsserts->clear();
    }
}

TEST_F(StarBaseTest, BuildsAreCreatedInOrderAndTheProfileKeepsThatOrder) {
    ProfileBuilder builder(pd::MODE_OWN);
    // The uids and kinds are added out of order on purpose. Creation goes by kind first and by uid
    // within a kind: drone pod 8, headquarters 9, star ports 3 and 7, wall 30. Star port 3 comes
    // before 7 although it was added after it.
    builder.building(30, Building::btWall)
        .building(7, Building::btStarPort)
        .building(9, Building::btHeadquarters);
    builder.building(8, Building::btDronPod).building(3, Building::btStarPort);
    pd::ProfileData profile = builder.build();
    // Builds the base directly instead of through make(), because the constructor reorders the
    // builds inside the profile it is given and the test reads that profile back.
    mBase.reset(new StarBase(&profile));
    std::vector<uint32_t> order;
    for (const auto& build : profile.star_base().builds())
        order.push_back(build.uid());
    EXPECT_EQ(order, (std::vector<uint32_t>{8, 9, 3, 7, 30}));
    // The index of a star port follows the creation order, so index 0 is uid 3. An index past the
    // end or below 0 gives null.
    EXPECT_EQ(mBase->getStarportAtIndex(0)->getUID(), 3u);
    EXPECT_EQ(mBase->getStarportAtIndex(2), nullptr);
    EXPECT_EQ(mBase->getStarportAtIndex(-1), nullptr);
}

TEST_F(StarBaseTest, RecordedHealthDestroysBuildingsOnEpicRevengeAndReplayBasesOnly) {
    // A recorded health of 0 counts only for an epic base, the replay of a revenge, and an attack
    // that was requested as a revenge. The same record in an ordinary attack, replay or own base
    // loads the building whole. The last two rows differ in nothing but the revenge request.
    const struct {
        pd::ModeType wire;
        std::string playerId;
        int replayType;
        bool destroyed;
        bool revenge = false; // the base was requested as the target of a revenge
    } cases[] = {
        {pd::MODE_OWN, "EpicBase7", 0, true},
        {pd::MODE_REPLAY, "player", StarBase::ReplayRevenge, true},
        // An ordinary replay shows the base undamaged.
        {pd::MODE_REPLAY, "player", StarBase::ReplayBase, false},
        {pd::MODE_OWN, "player", 0, false},
        {pd::MODE_ATTACK, "player", 0, false},
        {pd::MODE_ATTACK, "player", 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playerId + " " + std::to_string(c.replayType) + (c.revenge ? " revenge" : ""));
        if (c.revenge) {
            // The request has to come before the base is built, since loading decides whether the
            // recorded health applies.
            ASSERT_TRUE(gameAPI::profile::requestStarBaseForRevenge(7));
        }
        ProfileBuilder builder(c.wire);
        // A counted kind: walls do not count for the destroyed percent.
        builder.playerId(c.playerId).modeRecords().building(4, Building::btTitanStorage).health(0.0f);
        // The match type is written only for rows that have one. Asking for the mutable replay
        // record creates it, and the other modes should not get one. The cast names the enum
        // through decltype because the table holds a plain int.
        if (c.replayType)
            builder.edit().mutable_replay_mode_data()->set_match_type(
                decltype(builder.edit().replay_mode_data().match_type())(c.replayType));
        // A damaged wall with health left must not be destroyed in any row; only the storage with
        // health 0 can be.
        builder.building(5, Building::btWall).health(50.0f);
        StarBase* base = make(builder.build());
        EXPECT_EQ(base->getBuildingByUID(4)->isDestroyed(), c.destroyed);
        EXPECT_FALSE(base->getBuildingByUID(5)->isDestroyed());
        EXPECT_EQ(base->getAttackInfo()->getDestroyedCount(), c.destroyed ? 1 : 0);
        EXPECT_EQ(base->isRevengeAttack(), c.revenge);
        takeAsserts();
    }
}

TEST_F(StarBaseTest, EditorCreatesOnlyPlacedObjects) {
    ProfileBuilder builder(pd::MODE_EDITOR);
    // The profile owns walls 4 and 5 and decorations 6 and 7, while the preset places only 5 and
    // 7. The base must hold just the placed ones, so owning an object is not enough in the editor.
    builder.building(4, Building::btWall).building(5, Building::btWall).decoration(6).decoration(7);
    auto* preset = builder.edit().add_star_base_presets();
    *preset->add_builds() = records::buildPreset(5);
    preset->mutable_builds(0)->mutable_position()->set_x(10);
    *preset->add_decorations() = records::decoration(7, game_logic::decorations::FLAG_RUS);
    StarBase* base = make(builder.build());
    EXPECT_EQ(base->getBuildingByUID(4), nullptr);
    ASSERT_NE(base->getBuildingByUID(5), nullptr);
    // The preset records x as 10 and the building reports 12, so the position in the base is not
    // the recorded number as it stands.
    EXPECT_EQ(base->getBuildingByUID(5)->getPosition().x, 12.0f);
    EXPECT_EQ(base->getDecorationsCount(), 1);
}

TEST_F(StarBaseTest, SeparateSpaceBaseJoinsUnlessTheBaseIsInSpace) {
    // The same space records are present in both rounds. With an ordinary base they join it and
    // wall 41 can be found; when the base itself is in space they are left out, and the state says
    // stateSpace.
    for (bool spaceBase : {false, true}) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.edit().mutable_star_base()->set_is_space_base(spaceBase);
        auto* space = builder.edit().mutable_space_star_base();
        *space = profile_records::starBase(1);
        *space->add_space_tiles() = profile_records::spaceTile(40, 1, 1);
        *space->add_builds() = records::build(41, game_logic::builds::BUILD_TYPE_WALL);
        StarBase* base = make(builder.build());
        EXPECT_EQ(base->hasSpaceStarBase(), !spaceBase);
        EXPECT_EQ(base->getBuildingByUID(41) != nullptr, !spaceBase);
        EXPECT_EQ(base->getState(), spaceBase ? StarBase::stateSpace : StarBase::stateOwn);
    }
}

// Garbage beyond its room raises one report, however many records are beyond.
TEST_F(StarBaseTest, GarbageAndDecorationsBeyondTheirRoomAreNotCreated) {
    ProfileBuilder builder(pd::MODE_OWN);
    // Adds 66 records of each kind for a room of 64. The decoration uids start at 101, so they do
    // not collide with garbage uids 1 to 66.
    for (uint32_t uid = 1; uid <= 66; ++uid)
        builder.garbage(uid).decoration(100 + uid);
    test::LogCapture log;
    StarBase* base = make(builder.build());
    EXPECT_EQ(base->getGarbageCount(), 64);
    EXPECT_EQ(base->getDecorationsCount(), 64);
    // The two kinds report the overflow differently while loading: garbage raises an assert, and
    // decorations write a log line with the number skipped. That leaves exactly one assert here.
    EXPECT_EQ(mAsserts->count(), 1u);
    EXPECT_TRUE(mAsserts->has("mGarbages.canAdd()"));
    EXPECT_TRUE(log.contains("2 decorations beyond 64 are skipped"));
    mAsserts->clear();
    // With both lists full, creating another object at run time gives null and raises an assert
    // for either kind, unlike the decorations during loading.
    EXPECT_EQ(base->createGarbage(0, {3, 3}), nullptr);
    EXPECT_EQ(base->createDecoration(0, {3, 3}), nullptr);
    EXPECT_TRUE(mAsserts->has("mGarbages.canAdd()"));
    EXPECT_TRUE(mAsserts->has("mDecorations.canAdd()"));
    mAsserts->clear();
}

// A base's list keeps its first kMaxBuildings records, in creation order, with one log line; the
// separate space base's list has its own.
TEST_F(StarBaseTest, BuildingsBeyondWhatTheGridHoldsAreNotLoaded) {
    constexpr int kCap = StarBase::kMaxBuildings;
    for (bool space : {false, true}) {
        SCOPED_TRACE(space ? "space base" : "base");
        ProfileBuilder builder(pd::MODE_OWN);
        auto* list = builder.edit().mutable_star_base();
        // The second round puts the same number of walls into the separate space base, whose list
        // is cut on its own.
        if (space) {
            list = builder.edit().mutable_space_star_base();
            *list = profile_records::starBase(1);
        }
        // The loop runs to kCap inclusive, so the list gets one record too many. Uids start at
        // 1000, which makes 1000 + kCap - 1 the last one kept and 1000 + kCap the one dropped.
        for (int i = 0; i <= kCap; ++i)
            *list->add_builds() = records::build(uint32_t(1000 + i), game_logic::builds::BUILD_TYPE_WALL);
        test::LogCapture log;
        StarBase* base = make(builder.build());
        EXPECT_EQ(base->getBuildingsCount(Building::btWall), kCap);
        EXPECT_NE(base->getBuildingByUID(1000 + kCap - 1), nullptr);
        EXPECT_EQ(base->getBuildingByUID(1000 + kCap), nullptr);
        EXPECT_EQ(log.countOf("buildings at most"), 1u);
    }
}

TEST_F(StarBaseTest, AttackSpeedChangesTheGameSpeedOnceAndOnlyInAttacks) {
    StarBase* base = make(ProfileBuilder(pd::MODE_ATTACK).modeRecords().build());
    vary::setTimeScale(11, 1.0f);
    base->setAttackSpeed(3);
    EXPECT_EQ(vary::getTimeScale(10), 3.0f);
    // Changes the scale behind the base's back. Asking for speed 3 again must not write it a
    // second time, so the scale staying at 1 shows that the repeated call did nothing.
    vary::setTimeScale(10, 1.0f);
    base->setAttackSpeed(3);
    EXPECT_EQ(vary::getTimeScale(10), 1.0f); // unchanged speed: not set again
    // Speeds run from 1 to 4. A speed of 5 is refused with an assert and the base keeps 3.
    base->setAttackSpeed(5);
    EXPECT_EQ(base->getAttackSpeed(), 3);
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"speed > 0 && speed <= 4"}));
    StarBase* own = make(ProfileBuilder(pd::MODE_OWN).build());
    // Outside an attack the call only raises an assert, even though 2 is a valid speed.
    own->setAttackSpeed(2);
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"mMode == modeAttack"}));
}

TEST_F(StarBaseTest, StartStopAndTheTickOnWallClockTime) {
    ProfileBuilder profile(pd::MODE_OWN);
    profile.building(2, Building::btWall);
    profile.shield(1, true, 1000, 1100, 0);
    StarBase* base = make(profile.build());
    ASSERT_TRUE(base->start());
    EXPECT_TRUE(base->inQueue());
    // Starting a base that already runs is allowed and returns true. Stopping one that is already
    // stopped is not, and it raises the assert checked at the end.
    EXPECT_TRUE(base->start());
    auto* process = new CountingProcess(base, base->getBuildingByUID(2), 10.0f);
    ASSERT_TRUE(base->addProcess(process));
    advanceSeconds(2.5);
    // The time scale applies to the clock time: 2.5 seconds at scale 2 reach the process as 5. The
    // 0.016 handed to update() does not show up in the result.
    vary::setTimeScale(10, 2.0f);
    base->update(0.016f);
    EXPECT_FLOAT_EQ(process->mElapsed, 5.0f);
    // The shield counts the five seconds at once; ticks without time count nothing.
    EXPECT_EQ(base->getShield()->getShieldRemainedTime(), 95);
    // The clock stands still during these five ticks, so the shield must stay at 95 of its 100
    // seconds. Counting 0.016 for each tick, or a whole second, would lower it.
    for (int i = 0; i < 5; ++i)
        base->update(0.016f);
    EXPECT_EQ(base->getShield()->getShieldRemainedTime(), 95);
    base->stop();
    EXPECT_FALSE(base->isStarted());
    base->stop();
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"mStarted && inQueue()"}));
}

// The program's frame loop, as the run loop drives it: each frame the clock moves on and the
// scheduler runs with the time since the last frame. An hour at 60 frames a second with one frame
// stalled for ten seconds: every countdown ends within a second of its time on the server clock.
TEST_F(StarBaseTest, CountdownsEndOnTheServerClockOverAnHourOfFramesWithAStall) {
    install(config::getIndexByName("daily_rewards")).addString("update_time", "22h");
    // A used shield needs 2 hours, or 7200 seconds, before it can be used again. The shield here
    // ends at 1500 and the run stops at 3600, so 2100 seconds of that have passed and about 5100
    // are left in the check below.
    const plist::Elem shields = install(config::getIndexByName("shield"));
    for (const char* type : {"one_day", "two_days", "week", "after_battle"})
        shields.addDict(type).addString("reload_days", "2h");
    ProfileBuilder profile(pd::MODE_OWN);
    profile.unlock(game_logic::unlocks::DAILY_REWARDS, game_logic::unlocks::OPENED)
        .unlock(game_logic::unlocks::MISSIONS, game_logic::unlocks::OPENED)
        .shield(1, true, uint32_t(kServerNow), uint32_t(kServerNow + 1500), 0);
    using test::daily_reward_records::dayRecord;
    *profile.edit().add_daily_rewards() = dayRecord({false, true});
    *profile.edit().add_daily_rewards() = dayRecord({});
    *profile.edit().add_daily_rewards() = dayRecord({});
    // Day 0 is the current day and its reset time lies 2400 seconds ahead. When it passes, day 1
    // becomes current and can be taken.
    profile.edit().set_daily_reward_day(0);
    profile.edit().set_daily_rewards_reset_time(uint32_t(kServerNow + 2400));
    *profile.edit().add_mission_levels() = test::mission_slots::waiting(1, kServerNow + 3300);
    StarBase* base = make(profile.build());
    ASSERT_TRUE(base->start());
    ASSERT_TRUE(base->getShield()->isShieldActive());
    ASSERT_TRUE(base->getDailyRewards()->isValid());
    // The countdown below asks for the mission at index 0, so the test stops here if the waiting
    // mission was not loaded.
    ASSERT_EQ(base->getMissions()->missionsCount(), 1);

    struct Countdown {
        const char* name;
        int64_t end; // server seconds
        std::function<bool()> ended;
        // Server second at which the end was first seen; 0 means it has not been seen yet, which
        // the final loop treats as a failure.
        int64_t endedAt = 0;
    } countdowns[] = {
        {"shield", kServerNow + 1500, [&] { return !base->getShield()->isShieldActive(); }},
        {"daily reward", kServerNow + 2400, [&] { return base->getDailyRewards()->getCurrentDay() == 1; }},
        {"daily mission", kServerNow + 3300,
         [&] { return base->getMissions()->getMissionUpdateCounter(0) <= 0; }},
    };
    int64_t frameClock = kiv_time::getPerformanceCounter();
    // One round of the frame loop. The clock moves first, the elapsed time is then measured
    // against the last frame, and frameClock takes the new reading, so no time is counted twice.
    // The scheduler gets seconds, hence the factor 0.001.
    auto frame = [&](double seconds) {
        advanceSeconds(seconds);
        const double elapsedMs = kiv_time::getElapsedMsSince(frameClock, &frameClock);
        vary::update(float(0.001 * elapsedMs));
        // Looks at the countdowns after the update and keeps the first time an end shows, so later
        // frames do not overwrite it.
        for (Countdown& countdown : countdowns)
            if (!countdown.endedAt && countdown.ended())
                countdown.endedAt = GSProtocol::getServerTimeCurrent();
    };
    // 36000 frames cover the first 600 seconds. With so many short steps, a countdown that lost a
    // fraction of each frame would miss its end by far more than the second allowed.
    for (int i = 0; i < 600 * 60; ++i)
        frame(1.0 / 60.0);
    // One frame carries ten seconds at once, and the countdowns must take all of it. Cutting a
    // long frame short would make every later end late by the part that was cut.
    frame(10.0); // the stall
    // Runs on until 3600 seconds after the start, 300 past the last of the three ends.
    while (GSProtocol::getServerTimeCurrent() < kServerNow + 3600)
        frame(1.0 / 60.0);
    for (const Countdown& countdown : countdowns) {
        SCOPED_TRACE(countdown.name);
        ASSERT_NE(countdown.endedAt, 0);
        EXPECT_LE(std::abs(countdown.endedAt - countdown.end), 1);
    }
    // What follows each end happened too.
    EXPECT_NEAR(base->getShield()->getReloadTime(gameAPI::Shield::stOneDay), 7200 - 2100, 2);
    EXPECT_EQ(base->getDailyRewards()->getDayState(1), gameAPI::daily_rewards::dsCanTake);
    // The mission's end asks the server for an update exactly once, although many frames follow
    // it.
    EXPECT_EQ(mRecorder.requests(), std::vector<std::string>{gameAPI::Missions::kUpdatePath});
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

TEST_F(StarBaseTest, OnlyTheOwnBaseRunsItsProcesses) {
    ProfileBuilder profile(pd::MODE_GUEST);
    profile.modeRecords().building(2, Building::btWall);
    profile.shield(1, true, 1000, 1100, 0);
    StarBase* base = make(profile.build());
    auto* process = new CountingProcess(base, base->getBuildingByUID(2), 10.0f);
    // The guest base accepts the process but does not run it, so the update count stays 0. Its
    // shield still goes by the clock and drops from 100 to 99 after one second.
    base->addProcess(process);
    advanceSeconds(1.0);
    base->update(0.0f);
    EXPECT_EQ(process->mUpdates, 0);
    EXPECT_EQ(base->getShield()->getShieldRemainedTime(), 99);
}

TEST_F(StarBaseTest, TheProcessWalkSurvivesCompletionsThatRemoveOrAddProcesses) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).building(2, Building::btWall).build());
    gameAPI::BaseObject* owner = base->getBuildingByUID(2);
    // The order of registration matters: the first process ends and destroys the third, which the
    // walk has not reached, and the fourth ends and adds a new one at the end of the list.
    auto* first = new CountingProcess(base, owner, 1.0f);
    auto* second = new CountingProcess(base, owner, 10.0f);
    auto* third = new CountingProcess(base, owner, 10.0f);
    auto* fourth = new CountingProcess(base, owner, 1.0f);
    for (auto* process : {first, second, third, fourth})
        base->addProcess(process);
    CountingProcess* added = nullptr;
    // The first ends and takes the third with it; the fourth ends and adds a new process.
    first->onComplete = [&](CountingProcess*) { gameAPI::Process::destroy(third); };
    fourth->onComplete = [&](CountingProcess*) {
        added = new CountingProcess(base, owner, 10.0f);
        base->addProcess(added);
    };
    // Two seconds are enough to end the processes of 1 second and leave those of 10 seconds
    // running.
    advanceSeconds(2.0);
    base->update(0.0f);
    // The third process is gone by now, so its pointer is not read again. The second stands for
    // those that must still get their one update.
    EXPECT_EQ(second->mUpdates, 1);
    ASSERT_NE(added, nullptr);
    // A process added during a walk waits for the next tick. Otherwise it would be charged two
    // seconds that passed before it existed.
    EXPECT_EQ(added->mUpdates, 0);
    EXPECT_EQ(base->getProcessesCount(), 2);
    EXPECT_EQ(base->getProcess(0), second);
    EXPECT_EQ(base->getProcess(1), added);
}

TEST_F(StarBaseTest, TheProcessWalkNeitherSkipsNorRepeatsWhenAVisitedProcessGoes) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).building(2, Building::btWall).build());
    gameAPI::BaseObject* owner = base->getBuildingByUID(2);
    std::vector<CountingProcess*> processes;
    // The process at index 2 ends first and destroys the two already visited. The list then
    // shrinks in front of the walk: a walk that just went on to index 3 would skip both remaining
    // processes, which have moved to the front.
    for (float duration : {10.0f, 10.0f, 1.0f, 10.0f, 10.0f})
        processes.push_back(new CountingProcess(base, owner, duration));
    for (auto* process : processes)
        base->addProcess(process);
    // The third ends and takes the two before it, already visited, with it.
    processes[2]->onComplete = [&](CountingProcess*) {
        gameAPI::Process::destroy(processes[0]);
        gameAPI::Process::destroy(processes[1]);
    };
    advanceSeconds(2.0);
    base->update(0.0f);
    EXPECT_EQ(processes[3]->mUpdates, 1);
    EXPECT_EQ(processes[4]->mUpdates, 1);
    // Three of the five are gone, the one that ended and the two it destroyed. The test stops here
    // if the count is wrong, since the next lines read by index.
    ASSERT_EQ(base->getProcessesCount(), 2);
    EXPECT_EQ(base->getProcess(0), processes[3]);
    EXPECT_EQ(base->getProcess(1), processes[4]);
}

// The walk asks no base watch per process: whatever ends the watches taken before (a release of
// any base, another current base) stops it after the step in hand, and the next tick walks again.
TEST_F(StarBaseTest, TheProcessWalkStopsWhereAHandlerEndsTheBaseWatch) {
    namespace profile = gameAPI::profile;
    const struct Case {
        const char* name;
        bool baseGoes; // the walking base is released
        std::function<void(StarBase* base, StarBase* other)> hook;
    } cases[] = {
        {"the walking base is released", true, [](StarBase*, StarBase*) { profile::releaseStarBase(); }},
        {"another base is made current", false,
         [](StarBase*, StarBase* other) { profile::setStarBase(other); }},
        {"a base that is not current ends", false,
         [](StarBase*, StarBase* other) { StarBase::release(other); }},
        {"the kept base is dropped", false, [](StarBase*, StarBase*) { profile::dropKeptStarBase(); }},
    };
    const pd::ProfileData record = ProfileBuilder(pd::MODE_OWN).building(2, Building::btWall).build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = make(record);
        // The constructor takes a pointer to a profile it may reorder, so the second base gets a
        // copy and the record stays the same for every case.
        pd::ProfileData copy = record;
        StarBase* other = new StarBase(&copy);
        // Prepares three roles: the second base is made current and put aside as the kept one,
        // then the first base becomes current. The fixture gives up its pointer with release()
        // because the profile now owns that base.
        profile::setStarBase(other);
        profile::keepStarBaseForRestart();
        profile::setStarBase(mBase.release());
        std::vector<int> updates(4, 0); // kept here: a released base's processes go with it
        std::vector<CountingProcess*> processes;
        for (int i = 0; i < 4; ++i) {
            // Only the process at index 1 is short enough to end on the first tick, so the hook of
            // the case runs in the middle of the walk, with one process behind it and two ahead.
            processes.push_back(new CountingProcess(base, base->getBuildingByUID(2), i == 1 ? 1.0f : 10.0f));
            processes.back()->onUpdate = [&updates, i] { ++updates[size_t(i)]; };
            base->addProcess(processes.back());
        }
        processes[1]->onComplete = [&](CountingProcess*) { c.hook(base, other); };
        advanceSeconds(2.0);
        base->update(0.0f);
        // Processes 0 and 1 were updated before the watch ended. Processes 2 and 3 must not be
        // touched, whether or not the walking base is still there.
        EXPECT_EQ(updates, (std::vector<int>{1, 1, 0, 0}));
        // Only this case destroys the base under test. In the others the pointer remains valid and
        // the test goes on with it.
        if (c.baseGoes) {
            EXPECT_EQ(profile::getStarBase(), nullptr);
        } else {
            // The base plays on: the next tick walks its processes again.
            profile::setStarBase(base);
            ASSERT_EQ(base->getProcessesCount(), 3);
            base->update(0.0f);
            // The clock did not move, yet each remaining process gets an update: 0 reaches its
            // second, and 2 and 3 catch up with their first. Process 1 ended in the first walk and
            // stays at 1.
            EXPECT_EQ(updates, (std::vector<int>{2, 1, 1, 1}));
            profile::releaseStarBase();
        }
        // Some cases have already dropped or released the kept base, so it is removed only if it
        // still exists; the next case has to start without one.
        if (profile::hasKeptStarBase()) profile::dropKeptStarBase();
        EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
    }
}

TEST_F(StarBaseTest, TeardownLeavesNoObjectBehind) {
    ProfileBuilder builder(pd::MODE_OWN);
    // Odd uids become walls and even ones star ports. Garbage starts at 201 and decorations at
    // 301, which keeps the three uid ranges apart.
    for (uint32_t uid = 1; uid <= 40; ++uid)
        builder.building(uid, uid % 2 ? Building::btWall : Building::btStarPort)
            .garbage(200 + uid)
            .decoration(300 + uid);
    StarBase* base = make(builder.build());
    // These processes are still running when the base goes, so its destructor has to free them as
    // well as the buildings they belong to.
    for (int i = 0; i < 20; ++i)
        base->addProcess(new CountingProcess(base, base->getBuildingByUID(1), 5.0f));
    EXPECT_EQ(base->getProcessesCount(), 20);
    mBase.reset(); // AddressSanitizer reports whatever is left
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

TEST_F(StarBaseTest, ProcessRegistryIsFullAtOneHundredTwentyEight) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).building(2, Building::btWall).build());
    // Owns the process that gets refused: addProcess() takes ownership only when it returns true.
    // The vector is destroyed at the end of the test body, while the fixture still holds the base
    // that the process refers to.
    std::vector<std::unique_ptr<CountingProcess>> extra;
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(base->addProcess(new CountingProcess(base, base->getBuildingByUID(2), 5.0f)));
    extra.emplace_back(new CountingProcess(base, base->getBuildingByUID(2), 5.0f));
    EXPECT_FALSE(base->addProcess(extra.back().get()));
    EXPECT_EQ(takeAsserts(),
              (std::vector<std::string>{"process && mProcesses.find(process) < 0 && mProcesses.canAdd()"}));
}

TEST_F(StarBaseTest, BackgroundModeAndRunTime) {
    StarBase* attack = make(ProfileBuilder(pd::MODE_ATTACK).modeRecords().build());
    attack->getAttackInfo()->setStatus(gameAPI::AttackInfo::sBattle);
    attack->getAttackInfo()->setRemainingBattleTime(30.7f);
    // During a battle the answer follows the time left: 30.7 seconds give 40, which is ten more
    // with the fraction dropped. Once the battle is finished the call returns the 45 it was given.
    EXPECT_EQ(attack->getBackgroundRunTime(45), 40);
    attack->getAttackInfo()->setStatus(gameAPI::AttackInfo::sFinished);
    EXPECT_EQ(attack->getBackgroundRunTime(45), 45);
}

// Debug attack groups of a profile: (group id, first wire type, count, level, grade).
struct GroupEntry {
    // Unsigned as in the record, while the base reads the id as an int, so 0xFFFFFFFF stands for
    // group -1.
    uint32_t id;
    int wireType;
    // The grade is used for heroes only; the entries for units and technologies pass 0.
    uint32_t count, level, grade;
};

// Sets the group id and one entry of the group's kind (type, count, level).
template <class Type, class Group, class Entry>
Entry* fillGroup(Group* group, Entry* entry, const GroupEntry& e) {
    // The entry must already belong to the group, as the callers below ensure by adding it in the
    // same call. The enum type is named by the caller because the table holds a plain int, while
    // the other two types are deduced.
    group->set_group_id(e.id);
    entry->set_type(Type(e.wireType));
    entry->set_count(e.count);
    entry->set_level(e.level);
    // Handing the entry back lets the heroes' version add the grade, which the other kinds do not
    // have.
    return entry;
}

void addUnitsGroup(pd::ProfileData& profile, const GroupEntry& e) {
    auto* group = profile.add_debug_units_attack_groups();
    fillGroup<game_logic::units::UnitType>(group, group->add_units(), e);
}

void addTechGroup(pd::ProfileData& profile, const GroupEntry& e) {
    auto* group = profile.add_debug_technology_attack_groups();
    fillGroup<game_logic::technology::TechnologyType>(group, group->add_technologies(), e);
}

void addHeroesGroup(pd::ProfileData& profile, const GroupEntry& e) {
    auto* group = profile.add_debug_heroes_attack_groups();
    fillGroup<game_logic::heroes::HeroType>(group, group->add_heroes(), e)->set_grade(e.grade);
}

TEST_F(StarBaseTest, DevAttackGroupsMergeTechnologiesAndHeroesByGroupId) {
    ProfileBuilder builder(pd::MODE_DEVELOPER);
    pd::ProfileData& profile = builder.edit();
    // Groups appear in the order in which their ids first turn up, units first, then technologies,
    // then heroes. Group 7 gets its technology merged in, 8 starts with a technology and gains a
    // hero, and 9 starts with a hero.
    addUnitsGroup(profile, {7, game_logic::units::RAIDER, 5, 2, 0});
    addUnitsGroup(profile, {0xFFFFFFFFu, game_logic::units::SPACE_MARINE, 9, 9, 0}); // id -1
    addTechGroup(profile, {7, game_logic::technology::EARTHQUAKE, 2, 3, 0});
    addTechGroup(profile, {8, game_logic::technology::ROCKET_STRIKE, 4, 1, 0});
    addTechGroup(profile, {0xFFFFFFFFu, game_logic::technology::ROCKET_STRIKE, 6, 6, 0});
    addHeroesGroup(profile, {8, game_logic::heroes::HERO_TYPE_KILLER, 1, 4, 2});
    addHeroesGroup(profile, {9, game_logic::heroes::HERO_TYPE_HEALER, 3, 5, 1});
    // A negative id still gets a group of its own, but the hero is not stored in it, so the group
    // stays empty.
    addHeroesGroup(profile, {0xFFFFFFFEu, game_logic::heroes::HERO_TYPE_TANK, 1, 1, 1}); // id -2
    StarBase* base = make(profile);
    const struct {
        int groupId;
        // The type columns are positions in the group's arrays, not wire values. Where a row has
        // no entry of a kind, it looks at position 0 and expects 0.
        int unitType, unitCount, unitLevel;
        int techType, techCount, techLevel;
        int heroType, heroCount, heroLevel, heroGrade;
    } cases[] = {
        {7, 2, 5, 2, 2, 2, 3, 0, 0, 0, 0},
        {-1, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0}, // a negative id takes no technologies or heroes
        {8, 0, 0, 0, 0, 4, 1, 1, 1, 4, 2},
        {9, 0, 0, 0, 0, 0, 0, 2, 3, 5, 1},
        {-2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    ASSERT_EQ(base->getDevAttackGroupsCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.groupId);
        const StarBase::DevAttackGroup* group = base->getDevAttackGroup(i);
        EXPECT_EQ(group->groupId, c.groupId);
        // The lookup by id must return the same object as the lookup by index, not a copy or a
        // second group with that id.
        EXPECT_EQ(base->findDevAttackGroup(c.groupId), group);
        EXPECT_EQ(group->unitCount[c.unitType], c.unitCount);
        EXPECT_EQ(group->unitLevel[c.unitType], c.unitLevel);
        EXPECT_EQ(group->techCount[c.techType], c.techCount);
        EXPECT_EQ(group->techLevel[c.techType], c.techLevel);
        EXPECT_EQ(group->heroCount[c.heroType], c.heroCount);
        EXPECT_EQ(group->heroLevel[c.heroType], c.heroLevel);
        EXPECT_EQ(group->heroGrade[c.heroType], c.heroGrade);
    }
    EXPECT_EQ(base->findDevAttackGroup(10), nullptr);
}

TEST_F(StarBaseTest, DevAttackGroupsBeyondTheirRoomAreDroppedButStillMerge) {
    ProfileBuilder builder(pd::MODE_DEVELOPER);
    pd::ProfileData& profile = builder.edit();
    // One group more than the room of 152, so id 153 is dropped.
    for (uint32_t id = 1; id <= 153; ++id)
        addUnitsGroup(profile, {id, game_logic::units::SPACE_MARINE, 1, 1, 0});
    // With the list full, a record for an existing group can still be merged, as with ids 2 and
    // 152. Id 500 would need a new group and is dropped.
    addTechGroup(profile, {2, game_logic::technology::FURY, 3, 4, 0});
    addTechGroup(profile, {500, game_logic::technology::FURY, 3, 4, 0});
    addHeroesGroup(profile, {152, game_logic::heroes::HERO_TYPE_TANK, 1, 2, 3});
    StarBase* base = make(profile);
    EXPECT_EQ(base->getDevAttackGroupsCount(), 152);
    EXPECT_EQ(base->findDevAttackGroup(153), nullptr);
    EXPECT_EQ(base->findDevAttackGroup(500), nullptr);
    EXPECT_EQ(base->findDevAttackGroup(2)->techCount[3], 3);
    EXPECT_EQ(base->findDevAttackGroup(152)->heroGrade[0], 3);
    // Dropping groups during loading is silent and raises no assert.
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

TEST_F(StarBaseTest, AccessRolesAndIgnoredPlayersFromTheProfile) {
    ProfileBuilder builder(pd::MODE_OWN);
    builder.edit().add_developer_available_actions(pd::MANAGE_OWN_STAR_BASE);
    builder.edit().add_developer_available_actions(pd::MANAGE_MISSION);
    for (int i = 0; i < 20; ++i)
        builder.edit().add_ignored_chat_players("player" + std::to_string(i));
    StarBase* base = make(builder.build());
    EXPECT_TRUE(base->canManageOwnStarBase());
    // Only the two actions listed in the profile are granted, and one that is not listed reads as
    // false.
    EXPECT_FALSE(base->canManageOtherStarBase());
    EXPECT_TRUE(base->canManageMission());
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
    // Of the 20 names the first 16 are kept, so the last valid index is 15 and the rest are
    // dropped without an assert.
    EXPECT_EQ(base->getIgnoredChatPlayersCount(), 16);
    EXPECT_STREQ(base->getIgnoredChatPlayer(15), "player15");
}

// A file-level flag, because the platform callback is a plain function pointer and cannot capture
// a local of the test.
bool sBackgroundAllowed = false;
void recordBackgroundMode(bool allowed) {
    sBackgroundAllowed = allowed;
}

TEST_F(StarBaseTest, BattlesRunInTheBackgroundOnlyOnceFinished) {
    platform::setSetDeviceBGModeCallback(&recordBackgroundMode);
    // The battle status matters only in attacks and replays, where the background is allowed once
    // the battle is finished and not while it is still finishing. A guest base is allowed even
    // with a status of sBattle.
    const struct {
        pd::ModeType wire;
        int status;
        bool allowed;
    } cases[] = {
        {pd::MODE_REPLAY, gameAPI::AttackInfo::sBattle, false},
        {pd::MODE_REPLAY, gameAPI::AttackInfo::sFinished, true},
        {pd::MODE_REPLAY, gameAPI::AttackInfo::sInvalid, false},
        {pd::MODE_ATTACK, gameAPI::AttackInfo::sFinishing, false},
        {pd::MODE_ATTACK, gameAPI::AttackInfo::sFinished, true},
        {pd::MODE_OWN, gameAPI::AttackInfo::sInvalid, true},
        {pd::MODE_GUEST, gameAPI::AttackInfo::sBattle, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wire << " status " << c.status);
        StarBase* base = make(ProfileBuilder(c.wire).modeRecords().build());
        base->getAttackInfo()->setStatus(c.status);
        // Starts from the opposite of the expected value, so the row also fails when the callback
        // is not called at all.
        sBackgroundAllowed = !c.allowed;
        base->setCurrentDeviceBGMode();
        EXPECT_EQ(sBackgroundAllowed, c.allowed);
    }
    // Removes the callback so that later tests do not report to this flag.
    platform::setSetDeviceBGModeCallback(nullptr);
    takeAsserts();
}

TEST_F(StarBaseTest, RewardTypesHideRewardsUnlessInEventOwnMode) {
    // War, league and tournament rewards hide the player's rewards, while duel rewards and
    // compensation leave them visible. In event mode even a war reward hides nothing.
    const struct {
        pd::ModeType wire;
        game_logic::rewards::RewardEventType type;
        bool seen;
    } cases[] = {
        {pd::MODE_OWN, game_logic::rewards::WAR_REWARD, false},
        {pd::MODE_OWN, game_logic::rewards::LEAGUE_REWARD, false},
        {pd::MODE_OWN, game_logic::rewards::PVP_DUEL_REWARD, true},
        {pd::MODE_OWN, game_logic::rewards::COMPENSATION, true},
        {pd::MODE_GUEST, game_logic::rewards::TOURNAMENT_REWARD, false},
        {pd::MODE_OWN_EVENT, game_logic::rewards::WAR_REWARD, true}, // the step is skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wire << " type " << c.type);
        ProfileBuilder builder(c.wire);
        builder.modeRecords().edit().add_reward_event_types(c.type);
        EXPECT_EQ(make(builder.build())->getPlayerRewards()->isPlayerSee(), c.seen);
        takeAsserts();
    }
}

TEST_F(StarBaseTest, OnlyTheOwnBaseRunsItsPremiumAdvisor) {
    for (pd::ModeType wire : {pd::MODE_OWN, pd::MODE_GUEST, pd::MODE_ATTACK}) {
        SCOPED_TRACE(wire);
        ProfileBuilder builder(wire);
        auto* record = builder.modeRecords().edit().mutable_profile_advisers()->mutable_premium_adviser();
        record->set_active(true);
        // The end is set from the current server time in every round, because each earlier round
        // has moved the clock on by 10 seconds. This way all three bases start with exactly 3600
        // seconds left.
        record->set_end_time(
            uint32_t(GSProtocol::getServerTimeCurrent() + 3600)); // the clock follows the ticks
        record->set_level(1);
        StarBase* base = make(builder.build());
        ASSERT_EQ(base->getPremiumAdvisor()->getAdvisorTimeLeft(), 3600);
        advanceSeconds(10.0);
        base->update(0.0f);
        // Only the own base counts the 10 seconds, down to 3590. The guest and attack bases keep
        // 3600, unlike the shield, which also counts down on a guest base.
        EXPECT_EQ(base->getPremiumAdvisor()->getAdvisorTimeLeft(), wire == pd::MODE_OWN ? 3590 : 3600);
        takeAsserts();
    }
}

} // namespace star_base_test
