/*
 * Runs the behaviour shared by the process kinds through one set of tables: making and
 * registering, the price of finishing now, cancelling, finishing, and the limits on loaded times.
 * A typical case makes a process with makeAttached, gives it times through loadTimes, acts on it,
 * and compares the return value, the completion log and the asserts. Logs and asserts pile up
 * until cleared, so the cases empty them between loading and the step under test. Finishing, or
 * updating a cancelled process, deletes it; after that its pointer serves only for asking the base
 * whether it is still registered.
 */
#include "sources/gameapi/logic/processes/process.h"

#include "proto/builds.pb.h"
#include "proto/garbage.pb.h"
#include "sources/gameapi/logic/processes/hero_repair_process.h"
#include "sources/gameapi/logic/processes/limited_time_process.h"
#include "sources/gameapi/logic/processes/mercenaries_time_process.h"
#include "sources/gameapi/logic/processes/remove_garbage_process.h"
#include "sources/gameapi/logic/processes/star_port_ship_upgrade_process.h"
#include "sources/gameapi/logic/processes/upgrade_process.h"
#include "sources/gameapi/logic/processes/upgrade_tech_process.h"
#include "sources/gameapi/logic/processes/upgrade_unit_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "tests/sources/gameapi/logic/processes/process_fixture.h"

namespace process_test {

using gameAPI::Process;
using Asserts = std::vector<std::string>;
namespace gb = game_logic::builds;

// A negative drone leaves the field unset, which a loader can tell apart from a drone with uid 0.
// The default of -1 therefore makes a record without a drone.
game_logic::processes::ProcessData data(uint32_t elapsed, uint32_t duration, int64_t drone = -1) {
    game_logic::processes::ProcessData record;
    record.set_elapsed_time(elapsed);
    record.set_duration(duration);
    if (drone >= 0) record.set_drone_uid(uint32_t(drone));
    return record;
}

class ProcessTest : public test::ProcessFixture {
protected:
    void SetUp() override {
        ProcessFixture::SetUp();
        // The cooldown process reads its length from this config, so it has to be in place before
        // a MercTime process is made.
        install(config::getIndexByName("attack")).addString("mercenaries_cooldown", "1h");
    }
    // Gives a process the times of a server record (the repair: a finish time; the cooldown: an
    // end time), as its owner's loader would.
    void loadTimes(Process* process, uint32_t elapsed, uint32_t duration, int64_t drone = -1) {
        const auto record = data(elapsed, duration, drone);
        // The type picks the record message and the cast, so both must match the class the factory
        // makes. A failing ASSERT in here leaves this helper but not the calling test.
        switch (process->getType()) {
        case Process::Upgrade: {
            gb::BuildUpgradeProcess upgrade;
            *upgrade.mutable_process_data() = record;
            ASSERT_TRUE(static_cast<gameAPI::UpgradeProcess*>(process)->load(upgrade));
            break;
        }
        case Process::StarPortShipUpgrade: {
            gb::UpgradeStarShipProcess upgrade;
            *upgrade.mutable_process_data() = record;
            upgrade.set_star_ship_id(1);
            ASSERT_TRUE(static_cast<gameAPI::StarPortShipUpgradeProcess*>(process)->load(upgrade));
            break;
        }
        case Process::RemoveGarbage: {
            game_logic::garbage::RemoveGarbageProcess removal;
            *removal.mutable_process_data() = record;
            ASSERT_TRUE(static_cast<gameAPI::RemoveGarbageProcess*>(process)->load(&removal));
            break;
        }
        case Process::LimitedTime: {
            gb::LimitedTimeProcess life;
            *life.mutable_process_data() = record;
            ASSERT_TRUE(static_cast<gameAPI::LimitedTimeProcess*>(process)->load(life));
            break;
        }
        case Process::UpgradeTech: {
            gb::ResearchTechnologyProcess research;
            *research.mutable_process_data() = record;
            research.set_technology_type(game_logic::technology::ROCKET_STRIKE);
            ASSERT_TRUE(static_cast<gameAPI::UpgradeTechProcess*>(process)->load(research));
            break;
        }
        case Process::UpgradeUnit: {
            gb::ResearchUnitProcess research;
            *research.mutable_process_data() = record;
            research.set_unit_type(game_logic::units::SPACE_MARINE);
            ASSERT_TRUE(static_cast<gameAPI::UpgradeUnitProcess*>(process)->load(research));
            break;
        }
        case Process::MercTime:
            // Only the end time is passed on: with 5 s elapsed of 20 s it is the server's now plus
            // 15.
            ASSERT_TRUE(static_cast<gameAPI::MercenariesTimeProcess*>(process)->load(
                uint32_t(kServerNow + duration - elapsed)));
            break;
        case Process::HeroRepair: {
            auto* repair = static_cast<gameAPI::HeroRepairProcess*>(process);
            // The repair has no record here. It is set to finish a full duration from now, and the
            // elapsed part is then played through update, so 40 s of 100 s leave 60 s.
            repair->init(gameAPI::Hero::tank, kServerNow + duration);
            repair->update(float(elapsed));
            break;
        }
        // Mining and the hero level-up take no times; their cases pass numbers that go unused.
        default:
            break;
        }
    }
};

TEST_F(ProcessTest, TheFactoryMakesTheClassOfEveryKindAndRegistersIt) {
    // needsDrone is what a freshly made process answers. A loaded record without a drone can
    // change it, as the test of record times shows.
    const struct {
        Process::Type type;
        const char* name;
        bool needsDrone;
    } kinds[] = {
        {Process::Upgrade, "Upgrade", true},
        {Process::Mining, "Mining", false},
        {Process::ProductionUnit, "ProductionUnit", false},
        {Process::UpgradeUnit, "UpgradeUnit", true},
        {Process::StarPortShipUpgrade, "StarPortShipUpgrade", true},
        {Process::RemoveGarbage, "RemoveGarbage", true},
        {Process::LimitedTime, "LimitedTime", false},
        {Process::MercTime, "MercTime", false},
        {Process::ProductionTech, "ProductionTech", false},
        {Process::UpgradeTech, "UpgradeTech", true},
        {Process::HeroLevelUp, "HeroLevelUp", true},
        {Process::HeroRepair, "HeroRepair", false},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Owners come from ownerOf, but the processes are not attached, so they can be destroyed
        // without telling an owner.
        Process* process = Process::makeProcess(kind.type, base, ownerOf(kind.type));
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->getType(), kind.type);
        EXPECT_STREQ(process->getTypeName(), kind.name);
        EXPECT_EQ(process->needsDrone(), kind.needsDrone);
        EXPECT_EQ(process->getObjectType(), gameAPI::BaseObject::otProcess);
        EXPECT_TRUE(base->hasProcess(process));
        Process::destroy(process);
        EXPECT_FALSE(base->hasProcess(process));
    }
    takeAsserts(); // the limited-time kind has no configured life time here
    // Twelve kinds take the numbers 0 to 11, and 12 is the count, which has a name of its own. 13
    // is the first number outside the names: it gives "InvalidType" and the single assert expected
    // below.
    EXPECT_STREQ(Process::typeName(12), "numProcessTypes");
    EXPECT_STREQ(Process::typeName(13), "InvalidType");
    EXPECT_EQ(takeAsserts(), Asserts{"type >= 0 && type < count"});
}

TEST_F(ProcessTest, TheFactoryRefusesBadArgumentsAndRegistersNothing) {
    const char* const text = "type >= 0 && type < numProcessTypes && owner && starBase";
    // One condition covers the four mistakes, so the same text is expected each time. In each case
    // just one part of it fails, and the process count must still be 0.
    const struct {
        const char* name;
        int type;
        bool withOwner;
        bool withBase;
    } cases[] = {{"kind 12", 12, true, true},
                 {"kind -1", -1, true, true},
                 {"no owner", 0, false, true},
                 {"no star base", 0, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Process::makeProcess(c.type, c.withBase ? base : nullptr, c.withOwner ? port() : nullptr),
                  nullptr);
        EXPECT_EQ(base->getProcessesCount(), 0);
        EXPECT_EQ(takeAsserts(), Asserts{text});
    }
    // create reports a missing base by its own, shorter condition, and the longer one is not
    // reported on top of it.
    EXPECT_EQ(Process::create(Process::Upgrade, nullptr, port()), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{"starBase"});
}

TEST_F(ProcessTest, AProcessTheRegistryRefusesIsDeletedAndNotAnswered) {
    // Fills the registry to its last slot. The processes are not attached, since a mine is handed
    // one process at a time.
    for (int i = 0; i < gameAPI::StarBase::kMaxProcesses; ++i)
        ASSERT_NE(Process::create(Process::Mining, base, mine()), nullptr);
    // The 129th is made and refused: deleted at once (the leak check would see it otherwise).
    EXPECT_EQ(Process::create(Process::Mining, base, mine()), nullptr);
    EXPECT_EQ(base->getProcessesCount(), gameAPI::StarBase::kMaxProcesses);
    // The process exists and is not yet registered, so the part that fails is canAdd().
    EXPECT_EQ(takeAsserts(), Asserts{"process && mProcesses.find(process) < 0 && mProcesses.canAdd()"});
}

TEST_F(ProcessTest, ARegisteredMakerReplacesTheClassUntilItIsTakenBack) {
    Process::registerMaker(Process::Mining,
                           [](gameAPI::StarBase* starBase, gameAPI::BaseObject* owner) -> Process* {
                               return new gameAPI::LimitedTimeProcess(starBase, owner);
                           });
    Process* replaced = Process::create(Process::Mining, base, port());
    // A null maker brings back the built-in class. Makers are registered without an object and so
    // outlast this test; one left in place would reach the tests that run after it.
    Process::registerMaker(Process::Mining, nullptr);
    Process* own = Process::create(Process::Mining, base, mine());
    ASSERT_TRUE(replaced && own);
    EXPECT_EQ(replaced->getType(), Process::LimitedTime);
    EXPECT_EQ(own->getType(), Process::Mining);
    takeAsserts();
}

TEST_F(ProcessTest, FinishNowPrice) {
    using gameAPI::resources::getCrystalsForTime;
    // A price of 0 means free and -1 means there is nothing to buy. An upgrade of 1800 s costs 0
    // with 1700 s left, while one of 1801 s with 1800 s left is priced by getCrystalsForTime.
    // Research has no such free span: 600 s are already priced. Otherwise the time left counts, as
    // in 600 - 60 = 540.
    const struct {
        const char* name;
        Process::Type type;
        uint32_t elapsed;
        uint32_t duration;
        bool cancel;
        int price;
    } cases[] = {
        {"upgrade of 30 minutes is free", Process::Upgrade, 100, 1800, false, 0},
        {"upgrade of 1801 s", Process::Upgrade, 1, 1801, false, getCrystalsForTime(1800)},
        {"upgrade with nothing left", Process::Upgrade, 1800, 1800, false, -1},
        {"ship upgrade of 30 minutes is free", Process::StarPortShipUpgrade, 0, 1800, false, 0},
        {"ship upgrade of an hour", Process::StarPortShipUpgrade, 0, 3600, false, getCrystalsForTime(3600)},
        {"technology research of 10 minutes", Process::UpgradeTech, 0, 600, false, getCrystalsForTime(600)},
        {"unit research of 10 minutes", Process::UpgradeUnit, 60, 600, false, getCrystalsForTime(540)},
        {"garbage removal", Process::RemoveGarbage, 0, 100, false, getCrystalsForTime(100)},
        {"limited time", Process::LimitedTime, 0, 7200, false, getCrystalsForTime(7200)},
        {"mercenaries cooldown", Process::MercTime, 0, 20, false, getCrystalsForTime(20)},
        {"hero repair", Process::HeroRepair, 0, 100, false, getCrystalsForTime(100)},
        {"cancelled upgrade", Process::Upgrade, 0, 3600, true, -1},
        {"cancelled research", Process::UpgradeTech, 0, 600, true, -1},
        {"mining", Process::Mining, 0, 0, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Process* process = makeAttached(c.type);
        ASSERT_NE(process, nullptr);
        loadTimes(process, c.elapsed, c.duration);
        // Times are loaded first, so a cancelled upgrade still has 3600 s on its clock and the -1
        // comes from the cancelling.
        if (c.cancel) process->cancel();
        EXPECT_EQ(process->getFinishNowPrice(), c.price);
        // The next case may use the same slot of the same owner, so the process goes before it
        // starts.
        discard(process);
        takeAsserts();
    }
}

TEST_F(ProcessTest, APriceOfLessThanOneSecondLeftIsNone) {
    auto* upgrade = static_cast<gameAPI::UpgradeProcess*>(makeAttached(Process::Upgrade));
    loadTimes(upgrade, 0, 3600);
    // 3600 - 3599.1 leaves 0.9 s: the process still runs, hence true, but no whole second is left
    // to be priced.
    EXPECT_TRUE(upgrade->update(3599.1f));
    EXPECT_EQ(upgrade->getFinishNowPrice(), -1);
}

TEST_F(ProcessTest, Cancel) {
    // result and cancelled agree in each row: a refusing kind returns false and stays uncancelled.
    // Cancelling is silent towards the handlers except for the hero level-up, which reports to the
    // headquarters with uid 1.
    const struct {
        const char* name;
        Process::Type type;
        bool result;
        bool cancelled;
        const char* callbacks;
        Asserts asserts;
    } cases[] = {
        {"upgrade", Process::Upgrade, true, true, "", {}},
        {"unit research", Process::UpgradeUnit, true, true, "", {}},
        {"technology research", Process::UpgradeTech, true, true, "", {}},
        {"ship upgrade", Process::StarPortShipUpgrade, true, true, "", {}},
        {"garbage removal", Process::RemoveGarbage, true, true, "", {}},
        {"hero repair", Process::HeroRepair, true, true, "", {}},
        {"hero level-up tells the headquarters",
         Process::HeroLevelUp,
         true,
         true,
         "onHeroLevelUpProcessEnded(cancelled) 1",
         {"hero"}}, // a level-up never started names no hero
        {"limited time refuses", Process::LimitedTime, false, false, "", {}},
        {"mercenaries cooldown refuses", Process::MercTime, false, false, "", {}},
        {"mining refuses", Process::Mining, false, false, "", {"!\"WTF!? Can't cancel mining process!\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Process* process = makeAttached(c.type);
        ASSERT_NE(process, nullptr);
        loadTimes(process, 0, 100);
        // Making and loading may have recorded something; cleared here, the logs hold what cancel
        // itself causes.
        takeAsserts();
        test::completions().clear();
        EXPECT_EQ(process->cancel(), c.result);
        EXPECT_EQ(process->isCancelled(), c.cancelled);
        EXPECT_EQ(completionLog(), c.callbacks);
        EXPECT_EQ(takeAsserts(), c.asserts);
        // Cancelled: finished for everybody and the next update ends it; again changes nothing.
        if (c.cancelled) {
            // The update below deletes the process, so the owner has to let go of it first.
            detach(c.type);
            // A second cancel still answers true, but the callback log must not grow.
            EXPECT_TRUE(process->cancel());
            EXPECT_EQ(completionLog(), c.callbacks);
            // False means that the process has ended; the base has removed it by then, and it must
            // not be destroyed again.
            EXPECT_FALSE(base->updateProcess(process, 1.0f));
            EXPECT_FALSE(base->hasProcess(process));
        } else {
            // A process that refused to be cancelled lives on, so the test has to remove it.
            discard(process);
        }
        takeAsserts();
    }
}

TEST_F(ProcessTest, CancelReleasesTheBoundDroneOnce) {
    // createProcess also binds a free drone, here the first of the two, 500.
    Process* upgrade = base->createProcess(Process::Upgrade, port());
    ASSERT_NE(upgrade, nullptr);
    EXPECT_TRUE(upgrade->hasDrone());
    EXPECT_EQ(upgrade->getDroneUID(), 500);
    // With 500 bound the next free one is 501. After the cancel 500 is found again, which shows
    // that it was released.
    EXPECT_EQ(base->getDrones()->findFreeDrone(), 501);
    EXPECT_TRUE(upgrade->cancel());
    EXPECT_EQ(base->getDrones()->findFreeDrone(), 500);
    // Releasing a drone that is already free would show up as an assert; none may be recorded.
    EXPECT_TRUE(upgrade->cancel());
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProcessTest, FinishNowCompletesAndDeletesAtOnce) {
    // The number after a callback is the uid of the owner. An empty text belongs to a kind that
    // cannot be finished now: no callback comes and the process stays registered.
    const struct {
        Process::Type type;
        const char* callback;
    } cases[] = {
        {Process::Upgrade, "onUpgradeProcessFinished 10"},
        {Process::UpgradeUnit, "onUpgradeUnitProcessFinished 30"},
        {Process::UpgradeTech, "onUpgradeTechProcessFinished 20"},
        {Process::StarPortShipUpgrade, "onShipUpgradeFinished 10"},
        {Process::LimitedTime, ""}, // cannot be finished now
        {Process::MercTime, "onMercenariesTimeFinished 10"},
        {Process::HeroRepair, "onHeroRepairProcessFinished 1"},
        {Process::Mining, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Process::typeName(c.type));
        Process* process = makeAttached(c.type);
        ASSERT_NE(process, nullptr);
        loadTimes(process, 0, 100);
        takeAsserts();
        test::completions().clear();
        // Asked beforehand, because a successful finishNow deletes the process and it could not be
        // asked afterwards.
        const bool can = process->canFinishNow();
        EXPECT_EQ(process->finishNow(), can);
        EXPECT_EQ(completionLog(), c.callback);
        EXPECT_EQ(base->hasProcess(process), !can);
        // Destroys just those that refused; the finished ones are gone already, and discarding
        // them would delete them twice.
        if (base->hasProcess(process)) discard(process);
        takeAsserts();
    }
}

TEST_F(ProcessTest, RecordTimesStayWithinZeroAndTheLargestInt) {
    auto* upgrade = static_cast<gameAPI::UpgradeProcess*>(makeAttached(Process::Upgrade));
    // 4000000000 fits the record's uint32 but not an int, whose largest value is 2147483647.
    // Duration and elapsed time are both held to that limit, so nothing remains instead of a
    // negative time.
    loadTimes(upgrade, 4000000000u, 4000000000u, 501);
    EXPECT_EQ(upgrade->getDuration(), INT32_MAX);
    EXPECT_LE(upgrade->getElapsed(), float(INT32_MAX));
    EXPECT_EQ(upgrade->getRemainingTime(), 0.0f);
    EXPECT_EQ(upgrade->getDroneUID(), 501);
    // A record without a drone: the process occupies none, and later bindings bind none.
    auto* research = static_cast<gameAPI::UpgradeTechProcess*>(makeAttached(Process::UpgradeTech));
    // No drone is passed, so the record's field stays unset. The kind normally needs a drone, yet
    // after this load needsDrone is false and updateDrone leaves the uid at -1.
    loadTimes(research, 10, 600);
    EXPECT_FALSE(research->needsDrone());
    research->updateDrone();
    EXPECT_EQ(research->getDroneUID(), -1);
    // A repair that ended long ago lasts nothing, one far ahead at most the largest int.
    auto* repair = static_cast<gameAPI::HeroRepairProcess*>(makeAttached(Process::HeroRepair));
    // The finish time lies 5000000000 s in the past or ahead, more than an int can hold either
    // way, so the difference has to be limited before it becomes a duration.
    repair->init(gameAPI::Hero::healer, kServerNow - 5000000000LL);
    EXPECT_EQ(repair->getDuration(), 0);
    repair->init(gameAPI::Hero::healer, kServerNow + 5000000000LL);
    EXPECT_EQ(repair->getDuration(), INT32_MAX);
    auto* ship =
        static_cast<gameAPI::StarPortShipUpgradeProcess*>(makeAttached(Process::StarPortShipUpgrade));
    // Only the last of the three values is checked: 12.9 loses its fraction and gives 12, whatever
    // the negative and the huge value before it did. The huge one is then set again and checked by
    // itself.
    for (float seconds : {-5.0f, 1e20f, 12.9f})
        ship->setDuration(seconds);
    EXPECT_EQ(ship->getDuration(), 12);
    ship->setDuration(1e20f);
    EXPECT_EQ(ship->getDuration(), INT32_MAX);
    takeAsserts();
}

} // namespace process_test
