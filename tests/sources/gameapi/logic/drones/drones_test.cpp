// The drone register on an own base: which drone a new process takes, busy and free drones,
// the additional drones from the profile and from play, and their expiry by the server clock.
#include "sources/gameapi/logic/drones/drones.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "sources/gameapi/logic/processes/process.h"
#include "tests/support/drone_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace drones_test {

using gameAPI::Building;
using gameAPI::Drones;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

using test::DroneProcess;
using test::makeDroneProcess;

// One additional drone as makeBase hands it to the profile builder. The end is 64 bits wide
// because a test below uses ends past INT32_MAX.
struct ProfileDrone {
    uint32_t uid;
    int64_t end; // -2: no end field
};

// Fixture for the tests below. A test builds its base with makeBase, which drone uids it adds
// through addDrone is its own choice, and busy() then occupies drones one process at a time.
class DronesTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // busy() creates Upgrade processes, so the maker has to be in place before a test starts
        // its first one.
        gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, &makeDroneProcess);
    }
    void TearDown() override {
        // The base goes first, while the maker is still registered and the parent fixture is still
        // up. Clearing the maker afterwards keeps it from reaching other tests.
        mBase.reset();
        gameAPI::Process::registerMaker(gameAPI::Process::Upgrade, nullptr);
        StarBaseFixture::TearDown();
    }
    // An own base with walls 4 to 7 (owners of processes) and the profile's additional drones.
    StarBase* makeBase(const std::vector<ProfileDrone>& additional) {
        ProfileBuilder builder(pd::MODE_OWN);
        // Four walls give a test up to four processes with an owner each.
        for (uint32_t uid = 4; uid <= 7; ++uid)
            builder.building(uid, Building::btWall);
        // The order of the list matters: the tests read these drones back by index in the same
        // order.
        for (const ProfileDrone& drone : additional)
            builder.drone(drone.uid, drone.end);
        return make(builder.build());
    }
    // A drone process for the wall of the uid: it takes the drone the register chooses.
    gameAPI::Process* busy(uint32_t wallUid) {
        // With no free drone the process is still created. It then reports drone uid -1, so a
        // non-null result does not mean that a drone was taken.
        return mBase->createProcess(gameAPI::Process::Upgrade, mBase->getBuildingByUID(int(wallUid)));
    }
    // Lists the uids in register order, not sorted. The order shows how a retirement rearranges
    // the list: taking 60 out of 60, 61, 62 leaves 62, 61.
    std::vector<int> additionalUids() const {
        std::vector<int> uids;
        for (int i = 0; i < mBase->getDrones()->getAdditionalDronesCount(); ++i)
            uids.push_back(mBase->getDrones()->getAdditionalDroneUID(i));
        return uids;
    }
};

// Checks the choice twice per row: as the register's answer, and as the drone a real process ends
// up with. Row two, for example: drone 40 is busy, and of 60 (now + 500), 61 (no end) and 62 (now
// + 900) the permanent 61 is taken.
TEST_F(DronesTest, ANewProcessTakesOwnThenPermanentThenLongestLasting) {
    const int64_t now = kServerNow;
    const struct {
        const char* name;
        std::vector<int> own;
        std::vector<ProfileDrone> additional;
        int busyFirst; // processes started before the choice
        int chosen;
    } cases[] = {
        {"own drone before a permanent one", {40, 41}, {{61, -2}}, 1, 41},
        {"permanent before later ends", {40}, {{60, now + 500}, {61, -2}, {62, now + 900}}, 1, 61},
        {"first of equal latest ends", {}, {{60, now + 500}, {62, now + 900}, {63, now + 900}}, 0, 62},
        {"busy additional drones are passed over", {}, {{61, -2}, {62, now + 100}}, 1, 62},
        {"none free", {40}, {}, 1, -1},
        {"no drones at all", {}, {}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new base, so the register has to be fetched again after this call.
        makeBase(c.additional);
        Drones* drones = mBase->getDrones();
        for (int uid : c.own)
            ASSERT_TRUE(drones->addDrone(uid));
        // The early processes use walls from 4 upwards, which leaves wall 7 for the process whose
        // choice is checked.
        for (int i = 0; i < c.busyFirst; ++i)
            ASSERT_NE(busy(uint32_t(4 + i)), nullptr);
        EXPECT_EQ(drones->getFreeDroneUID(), c.chosen);
        EXPECT_EQ(drones->hasFreeDrone(false), c.chosen != -1);
        // Started after the two queries above, because taking the drone changes their answers.
        gameAPI::Process* process = busy(7);
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->getDroneUID(), c.chosen);
        EXPECT_EQ(process->hasDrone(), c.chosen != -1);
        // Drops the asserts the row may have raised, so they do not carry over to the next one.
        // This test does not judge them.
        takeAsserts();
    }
}

// A drone uid is held once: a second drone with it (two drone pads an answer gives one uid, a
// profile drone repeating one) is refused with one line for the base, since the register would
// never tell it apart and it would stay free whatever took it.
TEST_F(DronesTest, ADroneUidHeldTwiceIsRefused) {
    const int64_t now = kServerNow;
    const struct {
        const char* name;
        std::vector<int> own;
        std::vector<ProfileDrone> additional;
        // The results of addDrone in call order. The profile's drones are loaded before these
        // calls, so in the last row the profile's 61 stays and the own 61 is refused.
        std::vector<bool> ownAdded;
        std::vector<int> additionalKept;
    } cases[] = {
        {"own drones", {40, 40}, {}, {true, false}, {}},
        {"profile drones", {}, {{61, -2}, {61, now + 500}, {62, -2}}, {}, {61, 62}},
        {"an own drone repeating a profile drone", {61}, {{61, -2}}, {false}, {61}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to exist before makeBase, since a repeated profile drone is reported while the base
        // loads.
        const test::LogCapture log;
        makeBase(c.additional);
        Drones* drones = mBase->getDrones();
        std::vector<bool> added;
        for (int uid : c.own)
            added.push_back(drones->addDrone(uid));
        EXPECT_EQ(added, c.ownAdded);
        EXPECT_EQ(additionalUids(), c.additionalKept);
        EXPECT_EQ(log.countOf("repeats the uid of a drone"), 1u) << log.text();
        // Every drone the register holds is told apart: once each is busy, none is free.
        const int held = int(std::count(added.begin(), added.end(), true) + c.additionalKept.size());
        // The rows hold 1, 2 and 1 drones. If a refused duplicate had been kept after all, this
        // many processes would leave a drone free and the checks below would fail.
        for (int i = 0; i < held; ++i)
            ASSERT_NE(busy(uint32_t(4 + i)), nullptr);
        EXPECT_FALSE(drones->hasFreeDrone(false));
        EXPECT_EQ(drones->getFreeDroneUID(), -1);
    }
}

// Follows drone 40 through three states: held by the first process, freed by its cancelling, and
// held by the third while the cancelled process still waits to be destroyed.
TEST_F(DronesTest, FinishingAndDestroyingAProcessFreeItsDrone) {
    makeBase({{61, -2}});
    Drones* drones = mBase->getDrones();
    drones->addDrone(40);
    gameAPI::Process* first = busy(4);
    gameAPI::Process* second = busy(5);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 0);
    // One event per drone taken. Adding drone 40 to the register raised none.
    EXPECT_EQ(calls(), "onDronesStateChanged;onDronesStateChanged");
    clearCalls();
    // Cancelling frees the drone at once, but the process itself stays in the base's list until
    // the next update.
    EXPECT_TRUE(first->cancel());
    EXPECT_EQ(drones->getFreeDroneUID(), 40);
    EXPECT_FALSE(first->hasDrone());
    // Another job takes the freed drone before the cancelled process ends.
    gameAPI::Process* third = busy(6);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getDroneUID(), 40);
    const int count = mBase->getProcessesCount();
    mBase->update(0.1f); // the cancelled process is destroyed
    EXPECT_EQ(mBase->getProcessesCount(), count - 1);
    EXPECT_FALSE(mBase->hasProcess(first));
    // The end of the cancelled process must not release drone 40 a second time, or two processes
    // could hold it.
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 0); // drone 40 stays with the third
    EXPECT_EQ(drones->getFreeDroneUID(), -1);
    gameAPI::Process::destroy(second);
    EXPECT_EQ(drones->getFreeDroneUID(), 61);
    gameAPI::Process::destroy(third);
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 2);
    // Four changes since the events were cleared: the cancel, the third process taking drone 40,
    // and the two destroy calls. The update that destroyed the cancelled process adds none.
    EXPECT_EQ(calls(), "onDronesStateChanged;onDronesStateChanged;onDronesStateChanged;onDronesStateChanged");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The handler told of a process's freed drone ends another process listed before it: both leave
// the list, and the next update walks neither.
TEST_F(DronesTest, AProcessEndedByAnotherOnesDroneReleaseLeavesTheListToo) {
    makeBase({});
    Drones* drones = mBase->getDrones();
    for (int uid : {40, 41, 42})
        ASSERT_TRUE(drones->addDrone(uid));
    gameAPI::Process* first = busy(4);
    gameAPI::Process* second = busy(5);
    gameAPI::Process* third = busy(6);
    ASSERT_TRUE(first && second && third && first->hasDrone() && third->hasDrone());
    // The pointer is set to null before destroy runs. Releasing the first process's drone raises
    // the same event again, and that nested call then gets null rather than a process already
    // being destroyed.
    hookOn("onDronesStateChanged", [&] { gameAPI::Process::destroy(std::exchange(first, nullptr)); });
    gameAPI::Process::destroy(third);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(mBase->getProcessesCount(), 1);
    EXPECT_TRUE(mBase->hasProcess(second));
    EXPECT_FALSE(mBase->hasProcess(third));
    // Replaces the hook, which refers to a local variable of this test, before the update and
    // before that variable goes out of scope.
    hookOn("onDronesStateChanged", [] {});
    mBase->update(0.1f);
    EXPECT_EQ(mBase->getProcessesCount(), 1);
    // The drones of the two destroyed processes are free, while the second process keeps its own.
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 2);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// A process that found no drone can still be passed to releaseDrone. The call then changes
// nothing, so it must stay silent.
TEST_F(DronesTest, ReleasingADroneThatIsNotHeldRaisesNoEvent) {
    makeBase({});
    gameAPI::Process* process = busy(4); // no drone to take
    ASSERT_NE(process, nullptr);
    clearCalls();
    mBase->getDrones()->releaseDrone(process, true);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(DronesTest, ProfileDronesWithoutAnEndArePermanent) {
    makeBase({{60, kServerNow + 30}, {61, -2}});
    Drones* drones = mBase->getDrones();
    EXPECT_EQ(drones->getAdditionalDronesCount(), 2);
    // The base has no own drones here, so the total equals the number of additional ones.
    EXPECT_EQ(drones->getDronesCountWithAdditional(), 2);
    EXPECT_EQ(drones->getAdditionalDroneEndTimestamp(0), kServerNow + 30);
    EXPECT_EQ(drones->getAdditionalDroneEndTimestamp(1), -2);
    EXPECT_EQ(calls(), ""); // loading raises no event
    // Index 2 is one past the last drone. A bad index gives end 0 and uid -1 with one assert, so
    // it cannot be mistaken for a permanent drone, whose end is -2.
    const struct {
        int index;
        int end;
        int uid;
        Asserts asserts;
    } reads[] = {
        {1, -2, 61, {}},
        {2, 0, -1, {"index >= 0 && index < int(mAdditionalDrones.size())"}},
        {-1, 0, -1, {"index >= 0 && index < int(mAdditionalDrones.size())"}},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(drones->getAdditionalDroneEndTimestamp(r.index), r.end);
        // Empties the list between the two reads, so that the check below sees the asserts of the
        // uid read alone.
        takeAsserts();
        EXPECT_EQ(drones->getAdditionalDroneUID(r.index), r.uid);
        EXPECT_EQ(takeAsserts(), r.asserts);
    }
}

TEST_F(DronesTest, ExpiryFollowsTheServerClock) {
    const int64_t now = kServerNow;
    makeBase({{60, now}, {61, -2}, {62, now + 5}});
    Drones* drones = mBase->getDrones();
    // The advances add up. At now + 1 drone 60 is past its end and the last drone moves into its
    // place, giving 62, 61. At now + 5 drone 62 has just reached its end and stays; at now + 6.5
    // it retires. The permanent 61 outlasts any advance.
    const struct {
        double advance;
        bool retired;
        std::vector<int> left;
        std::string events;
    } steps[] = {
        {0, false, {60, 61, 62}, ""}, // an end equal to now stays
        {1, true, {62, 61}, "onRemoveAdditionalDrone 60;onDronesStateChanged"},
        {4, false, {62, 61}, ""},
        {1.5, true, {61}, "onRemoveAdditionalDrone 62;onDronesStateChanged"},
        {1e6, false, {61}, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.advance);
        advanceSeconds(s.advance);
        // Cleared after the clock moved, so the events compared below come from the update call
        // itself.
        clearCalls();
        EXPECT_EQ(drones->updateAdditionalDrones(), s.retired);
        EXPECT_EQ(additionalUids(), s.left);
        EXPECT_EQ(calls(), s.events);
    }
}

// A retirement's handler that releases the base ends the retirements there.
TEST_F(DronesTest, RetirementsStopWhereAHandlerReleasedTheBase) {
    const int64_t now = kServerNow;
    makeBase({{60, now}, {61, now}});
    Drones* drones = mBase->getDrones();
    releaseOn("onRemoveAdditionalDrone");
    clearCalls();
    advanceSeconds(1);
    // The result is still true, because drone 60 had retired before its handler released the base.
    EXPECT_TRUE(drones->updateAdditionalDrones());
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    // Drone 61 is past its end too, yet it is not announced, and the onDronesStateChanged that
    // normally follows a retirement is missing as well.
    EXPECT_EQ(calls(), "onRemoveAdditionalDrone 60");
    hookOn("onRemoveAdditionalDrone", [] {});
}

// Follows one process whose drone expires under it. The process goes on, but no longer counts as
// having a drone.
TEST_F(DronesTest, TheStarBaseUpdateRetiresAndProcessesLoseTheirDrone) {
    makeBase({{60, kServerNow + 2}});
    gameAPI::Process* process = busy(4);
    ASSERT_TRUE(process && process->hasDrone());
    // Even with true there is no free drone while the process holds the one there is. The same
    // call gives true once that drone has retired.
    EXPECT_FALSE(mBase->getDrones()->hasFreeDrone(true));
    advanceSeconds(3);
    mBase->update(0.0f);
    EXPECT_EQ(mBase->getDrones()->getAdditionalDronesCount(), 0);
    // The process remembers the uid of the drone it lost, so getDroneUID alone does not tell
    // whether it has one; hasDrone does.
    EXPECT_EQ(process->getDroneUID(), 60);
    EXPECT_FALSE(process->hasDrone());
    // An expired drone still counts when extra drones are allowed.
    EXPECT_FALSE(mBase->getDrones()->hasFreeDrone(false));
    EXPECT_TRUE(mBase->getDrones()->hasFreeDrone(true));
    clearCalls();
    // The drone left the register earlier, so there is nothing to release and no event follows.
    gameAPI::Process::destroy(process);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// Two processes wait while one drone is free. When a retirement makes them look again, one of them
// may bind drone 40 and the other must go on waiting.
TEST_F(DronesTest, AWaitingProcessThatBindsADroneHoldsItAlone) {
    makeBase({{60, kServerNow + 2}});
    Drones* drones = mBase->getDrones();
    ASSERT_TRUE(drones->addDrone(40));
    gameAPI::Process* first = busy(4);   // drone 40
    gameAPI::Process* second = busy(5);  // drone 60
    gameAPI::Process* waiting = busy(6); // none free
    gameAPI::Process* last = busy(7);    // none free
    ASSERT_TRUE(first && second && waiting && last);
    ASSERT_EQ(waiting->getDroneUID(), -1);
    ASSERT_EQ(last->getDroneUID(), -1);
    EXPECT_TRUE(first->cancel()); // drone 40 is free; nobody waiting has taken it yet
    advanceSeconds(3);
    clearCalls();
    // A single update does three things here: it drops the cancelled process, retires drone 60 and
    // lets a waiting process bind drone 40.
    mBase->update(0.0f); // drone 60 retires: the waiting processes look for a drone
    EXPECT_FALSE(mBase->hasProcess(first));
    EXPECT_EQ(waiting->getDroneUID(), 40);
    EXPECT_TRUE(waiting->hasDrone());
    EXPECT_EQ(last->getDroneUID(), -1);
    EXPECT_FALSE(last->hasDrone());
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 0);
    EXPECT_EQ(drones->getFreeDroneUID(), -1);
    // The first two events belong to the retirement of drone 60, the last one to the waiting
    // process taking drone 40.
    EXPECT_EQ(calls(), "onRemoveAdditionalDrone 60;onDronesStateChanged;onDronesStateChanged");
    // Its end frees the drone for the next process, once.
    gameAPI::Process::destroy(waiting);
    EXPECT_EQ(drones->getFreeDroneUID(), 40);
    gameAPI::Process* next = busy(4);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getDroneUID(), 40);
    EXPECT_EQ(drones->getFreeDronesCountWithAdditional(), 0);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// Ends are compared as 64-bit values. In a signed 32-bit integer INT32_MAX + 1 would turn negative
// and look like a time long past.
TEST_F(DronesTest, EndTimesKeepTheServersWholeRange) {
    const int64_t top = INT32_MAX;
    makeBase({{60, top}, {61, top + 1}, {62, UINT32_MAX}});
    Drones* drones = mBase->getDrones();
    EXPECT_EQ(drones->getAdditionalDroneEndTimestamp(0), top);
    EXPECT_EQ(drones->getAdditionalDroneEndTimestamp(1), top + 1);
    EXPECT_EQ(drones->getAdditionalDroneEndTimestamp(2), int64_t(UINT32_MAX));
    // Every end is tried at its exact second, where the drone stays, or one second later, where it
    // goes. At top + 1 drone 60 retires and 62 takes its place in front of 61, whose own end is
    // that very second.
    const struct {
        int64_t now; // the server's time of the step
        bool retired;
        std::vector<int> left;
    } steps[] = {
        {top, false, {60, 61, 62}}, {top + 1, true, {62, 61}},           {top + 2, true, {62}},
        {UINT32_MAX, false, {62}},  {int64_t(UINT32_MAX) + 1, true, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.now);
        // The clock moves by differences, so the step is worked out from the current time. These
        // values are far below 2^53, so the double holds them exactly.
        advanceSeconds(double(s.now - GSProtocol::getServerTimeCurrent()));
        ASSERT_EQ(GSProtocol::getServerTimeCurrent(), s.now);
        EXPECT_EQ(drones->updateAdditionalDrones(), s.retired);
        EXPECT_EQ(additionalUids(), s.left);
    }
}

// The base's tick retires every drone with an end once it passes, whether it came with the profile
// or later, also after another one retired; permanent ones stay.
TEST_F(DronesTest, TheStarBaseUpdateRetiresEachDroneWithAnEnd) {
    makeBase({{60, kServerNow + 2}, {61, -2}});
    Drones* drones = mBase->getDrones();
    drones->addAdditionalDrone(kServerNow + 4, -1); // takes uid 101
    const struct {
        const char* what;
        double advance;
        std::vector<int> left;
    } steps[] = {
        {"none ended", 1, {60, 61, 101}},
        {"the profile's drone ended", 2, {101, 61}},
        {"the added drone ended", 2, {61}},
        {"only the permanent one is left", 1e6, {61}},
    };
    for (const auto& s : steps) {
        advanceSeconds(s.advance);
        mBase->update(0.0f);
        EXPECT_EQ(additionalUids(), s.left) << s.what;
    }
    // By now no drone with an end is left. The base still has to notice a new one, and the new
    // drone gets uid 102 although 101 is gone.
    drones->addAdditionalDrone(GSProtocol::getServerTimeCurrent() + 1, -1); // uid 102
    advanceSeconds(2);
    mBase->update(0.0f);
    EXPECT_EQ(additionalUids(), std::vector<int>{61}) << "a drone added after the others retired";
}

// The passing of time does not touch a drone without an end. It leaves the register when its
// removal is queued, and then at the next update.
TEST_F(DronesTest, TheStarBaseUpdateRetiresPermanentDronesOnlyWhenQueued) {
    makeBase({{61, -2}, {62, -2}});
    advanceSeconds(1e6);
    mBase->update(0.0f);
    EXPECT_EQ(additionalUids(), (std::vector<int>{61, 62}));
    mBase->getDrones()->queueAdditionalDroneRemoval(62);
    clearCalls();
    mBase->update(0.0f);
    EXPECT_EQ(additionalUids(), std::vector<int>{61});
    // Searched for as part of the text, so other events of the same update do not matter.
    EXPECT_NE(calls().find("onRemoveAdditionalDrone 62;onDronesStateChanged"), std::string::npos) << calls();
}

// A queued removal ignores the end time: it works for a permanent drone as well, and
// updateAdditionalDrones reports it like an expiry.
TEST_F(DronesTest, QueuedRemovalRetiresBeforeTheEnd) {
    makeBase({{60, kServerNow + 100}, {61, -2}});
    Drones* drones = mBase->getDrones();
    drones->queueAdditionalDroneRemoval(61);
    drones->queueAdditionalDroneRemoval(99); // names no drone: stays queued
    EXPECT_TRUE(drones->updateAdditionalDrones());
    EXPECT_EQ(additionalUids(), std::vector<int>{60});
    EXPECT_EQ(calls(), "onRemoveAdditionalDrone 61;onDronesStateChanged");
    // The entry for 99 matches no drone, so a second pass retires nothing and returns false.
    EXPECT_FALSE(drones->updateAdditionalDrones());
    drones->addAdditionalDrone(-2, -1); // takes uid 101
    EXPECT_EQ(additionalUids(), (std::vector<int>{60, 101}));
    EXPECT_TRUE(drones->hasDrone(101));
}

// Every call draws a uid from the counter, even when the caller gives one. The third row draws 103
// but keeps the given 57 and raises an assert, so the next uid drawn at the end is 104.
TEST_F(DronesTest, AddingAdditionalDronesMovesTheUidCounter) {
    makeBase({});
    Drones* drones = mBase->getDrones();
    const struct {
        const char* name;
        int end;
        int uid;
        int added;
        Asserts asserts;
    } cases[] = {
        {"generated", -2, -1, 101, {}},
        {"given uid equal to the generated one", 500, 102, 102, {}},
        {"given uid differs: kept, reported", 500, 57, 57, {"newUID == uid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearCalls();
        drones->addAdditionalDrone(c.end, c.uid);
        // A new drone goes to the end of the list, so it is read at the last index.
        EXPECT_EQ(drones->getAdditionalDroneUID(drones->getAdditionalDronesCount() - 1), c.added);
        EXPECT_EQ(calls(), "onSpawnAdditionalDron " + std::to_string(c.added));
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    EXPECT_EQ(gameAPI::BaseObjectUID::generateUID(), 104u);
}

TEST_F(DronesTest, TheThirtyThirdDroneIsDroppedButAnnounced) {
    makeBase({});
    Drones* drones = mBase->getDrones();
    // The uid is left out, so the counter supplies 101 and upwards until the register is full.
    for (int i = 0; i < Drones::kMaxDrones; ++i)
        drones->addAdditionalDrone(-2);
    takeAsserts();
    clearCalls();
    // The refused drone still uses up a uid and is announced with it: the 32 drones held have 101
    // to 132, and this one is 133. A handler of the event therefore cannot assume that the
    // register holds the drone.
    drones->addAdditionalDrone(-2);
    EXPECT_EQ(drones->getAdditionalDronesCount(), Drones::kMaxDrones);
    EXPECT_EQ(calls(), "onSpawnAdditionalDron 133");
    EXPECT_EQ(takeAsserts(), Asserts{"mAdditionalDrones.canAdd()"});
}

} // namespace drones_test

namespace drones_test {

// An answer's drones beyond the cap are passed over with one report, however many there are.
TEST_F(DronesTest, AnAnswersDronesBeyondTheCapRaiseOneReport) {
    std::vector<ProfileDrone> many;
    // Three drones more than fit, so a report for each refused one would show up as three asserts.
    for (int i = 0; i < Drones::kMaxAdditionalDrones + 3; ++i)
        many.push_back({uint32_t(200 + i), -2});
    makeBase(many);
    EXPECT_EQ(mBase->getDrones()->getAdditionalDronesCount(), Drones::kMaxAdditionalDrones);
    // The last place holds the last drone that fitted, so the first ones of the answer are kept in
    // their order and the surplus is cut from the end.
    EXPECT_EQ(mBase->getDrones()->getAdditionalDroneUID(Drones::kMaxAdditionalDrones - 1),
              200 + Drones::kMaxAdditionalDrones - 1);
    EXPECT_EQ(takeAsserts(), Asserts{"mAdditionalDrones.canAdd()"});
}

} // namespace drones_test
