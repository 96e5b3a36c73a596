/*
 * Runs timed processes against a base and checks when they end, how much time they have left and
 * what they report. A process is made attached to the base or comes from the profile, gets its
 * times from start, load or init, and is then advanced through the base's updateProcess, which
 * returns false on the frame that ends it. Failed asserts and completion callbacks pile up in
 * logs, so the tests drain those logs before the step they want to judge. After an ending the
 * tests look at the base, the owner or the logs, not at the finished process.
 */
#include "sources/gameapi/logic/processes/timed_process.h"

#include "proto/builds.pb.h"
#include "proto/garbage.pb.h"
#include "sources/gameapi/logic/processes/hero_level_up_process.h"
#include "sources/gameapi/logic/processes/hero_repair_process.h"
#include "sources/gameapi/logic/processes/limited_time_process.h"
#include "sources/gameapi/logic/processes/mercenaries_time_process.h"
#include "sources/gameapi/logic/processes/remove_garbage_process.h"
#include "sources/gameapi/logic/processes/upgrade_process.h"
#include "sources/gameapi/logic/processes/upgrade_tech_process.h"
#include "sources/gameapi/logic/processes/upgrade_unit_process.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "tests/sources/gameapi/logic/processes/process_fixture.h"

namespace timed_process_test {

using gameAPI::Process;
using Asserts = std::vector<std::string>;
namespace gb = game_logic::builds;

gb::BuildUpgradeProcess upgradeRecord(uint32_t elapsed, uint32_t duration) {
    gb::BuildUpgradeProcess record;
    record.mutable_process_data()->set_elapsed_time(elapsed);
    record.mutable_process_data()->set_duration(duration);
    return record;
}

class TimedProcessTest : public test::ProcessFixture {};

// Loaded cases last 100 seconds and research cases 600. An upgrade at 99.5 ends with a 0.5 frame
// because reaching the duration is enough, while a 0.4 frame stops at 99.9 and leaves 0.1. The
// limited time case overshoots, 50 + 60 = 110, and still finishes once with nothing carried over.
// Garbage removal ignores the fraction: after 0.7 seconds it still shows 100 where the upgrade
// shows 99.3.
TEST_F(TimedProcessTest, UpdateAndRemainingTime) {
    const struct {
        const char* name;
        Process::Type type;
        float before; // seconds run before the frame
        float dt;
        bool goesOn;
        // Compared only when the process goes on, so the zero in the rows that end is never
        // checked.
        float remaining;
        const char* callback;
    } cases[] = {
        {"upgrade reaches its end", Process::Upgrade, 99.5f, 0.5f, false, 0.0f,
         "onUpgradeProcessFinished 10"},
        {"upgrade just before", Process::Upgrade, 99.5f, 0.4f, true, 0.1f, ""},
        {"upgrade at 0.7 s", Process::Upgrade, 0.0f, 0.7f, true, 99.3f, ""},
        {"garbage removal counts whole seconds", Process::RemoveGarbage, 0.0f, 0.7f, true, 100.0f, ""},
        {"limited time runs out", Process::LimitedTime, 50.0f, 60.0f, false, 0.0f,
         "onLimitedTimeProcessFinished 10"},
        {"technology research", Process::UpgradeTech, 0.0f, 600.0f, false, 0.0f,
         "onUpgradeTechProcessFinished 20"},
        {"unit research", Process::UpgradeUnit, 0.0f, 30.0f, true, 570.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Process* process = makeAttached(c.type);
        ASSERT_NE(process, nullptr);
        game_logic::processes::ProcessData data;
        // Only the branches that load a record read this. The two research branches get their time
        // from start, and their rows rest on 600 seconds: 600 - 30 leaves 570.
        data.set_duration(c.type == Process::UpgradeTech || c.type == Process::UpgradeUnit ? 600 : 100);
        switch (c.type) {
        case Process::UpgradeTech:
            ASSERT_TRUE(static_cast<gameAPI::UpgradeTechProcess*>(process)->start(0, 2));
            break;
        case Process::UpgradeUnit:
            ASSERT_TRUE(static_cast<gameAPI::UpgradeUnitProcess*>(process)->start(0, 2));
            break;
        case Process::RemoveGarbage: {
            game_logic::garbage::RemoveGarbageProcess record;
            *record.mutable_process_data() = data;
            static_cast<gameAPI::RemoveGarbageProcess*>(process)->load(&record);
            break;
        }
        case Process::LimitedTime: {
            gb::LimitedTimeProcess record;
            *record.mutable_process_data() = data;
            ASSERT_TRUE(static_cast<gameAPI::LimitedTimeProcess*>(process)->load(record));
            break;
        }
        default: {
            // The cast below is right for an upgrade only, so a row with a type that has no branch
            // of its own stops here instead of being cast to the wrong class.
            ASSERT_EQ(c.type, Process::Upgrade);
            gb::BuildUpgradeProcess record;
            *record.mutable_process_data() = data;
            static_cast<gameAPI::UpgradeProcess*>(process)->load(record);
            break;
        }
        }
        // Drops what the setup logged, so the checks after the frame see only what the updates
        // caused.
        takeAsserts();
        test::completions().clear();
        // The time before the frame is run on the process itself and must not end it; the ending
        // has to come from the base's update that follows.
        if (c.before > 0.0f) {
            ASSERT_TRUE(process->update(c.before));
        }
        const bool goesOn = base->updateProcess(process, c.dt);
        EXPECT_EQ(goesOn, c.goesOn);
        EXPECT_EQ(completionLog(), c.callback);
        // Only a process that is still running is read and discarded; one that has ended is left
        // alone.
        if (goesOn) {
            EXPECT_NEAR(process->getRemainingTime(), c.remaining, 1e-3);
            discard(process);
        }
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

// Technology 0 stands at level 1, so a start must ask for level 2. Level 3 is refused as a skip,
// and both 10 and -1 trip the same range assert.
TEST_F(TimedProcessTest, TheResearchTakesItsLevelFromTheOwner) {
    auto* research = static_cast<gameAPI::UpgradeTechProcess*>(makeAttached(Process::UpgradeTech));
    const struct {
        const char* name;
        int type;
        int level;
        Asserts asserts;
    } refused[] = {
        {"level skipped", 0, 3, {"level == curLevel+1"}},
        {"type 10", 10, 1, {"techType < numTechTypes"}},
        {"type -1", -1, 1, {"techType < numTechTypes"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(research->start(c.type, c.level));
        EXPECT_EQ(takeAsserts(), c.asserts);
        // A refused start must leave the process idle, with nothing that could be finished early.
        EXPECT_FALSE(research->canFinishNow());
    }
    EXPECT_FALSE(base->updateProcess(makeAttached(Process::UpgradeTech), 1.0f)); // not started: ends
    research = static_cast<gameAPI::UpgradeTechProcess*>(makeAttached(Process::UpgradeTech));
    ASSERT_TRUE(research->start(0, 2));
    EXPECT_EQ(research->getDuration(), 600);
    // An idle process holds numTechTypes as its type, so a second start is recognised by the type
    // already set and refused, even with the same arguments.
    EXPECT_FALSE(research->start(0, 2));
    EXPECT_EQ(takeAsserts(), Asserts{"mTechType == numTechTypes"});
    // The full 600 seconds in one frame end the research, and the ending raises the technology
    // from 1 to 2 in the tech center.
    EXPECT_FALSE(base->updateProcess(research, 600.0f));
    EXPECT_EQ(techCenter()->getTechLevel(0), 2);
}

// A load takes the duration from the record, 100 here and not the 600 that start gives, so 100 -
// 40 leaves 60. The record names no level; the target is the owner's current level 1 plus one.
TEST_F(TimedProcessTest, ALoadedResearchKeepsTheRecordsTimes) {
    gb::ResearchTechnologyProcess record;
    record.set_technology_type(game_logic::technology::ROCKET_STRIKE);
    record.mutable_process_data()->set_elapsed_time(40);
    record.mutable_process_data()->set_duration(100);
    auto* research = static_cast<gameAPI::UpgradeTechProcess*>(makeAttached(Process::UpgradeTech));
    ASSERT_TRUE(research->load(record));
    EXPECT_EQ(research->getTargetLevel(), 2);
    EXPECT_EQ(research->getDuration(), 100);
    EXPECT_FLOAT_EQ(research->getRemainingTime(), 60.0f);
}

TEST_F(TimedProcessTest, HeroProcessesNeedTheirHero) {
    auto* levelUp = static_cast<gameAPI::HeroLevelUpProcess*>(makeAttached(Process::HeroLevelUp));
    EXPECT_FALSE(levelUp->start(gameAPI::Hero::tank, 2));
    EXPECT_EQ(takeAsserts(), Asserts{"hero"});
    EXPECT_FALSE(levelUp->start(3, 2));
    EXPECT_EQ(takeAsserts(), Asserts{"heroType < Hero::numTypes"});
    // After two refused starts no hero type is set, so asking for the time gives zero and an
    // assert.
    EXPECT_EQ(levelUp->getRemainingTime(), 0.0f);
    EXPECT_EQ(takeAsserts(), Asserts{"mHeroType < Hero::numTypes"});
    auto* repair = static_cast<gameAPI::HeroRepairProcess*>(makeAttached(Process::HeroRepair));
    // The finish time must lie strictly after the server's present time. This check comes before
    // the hero lookup: the tank is missing here too, yet only the time assert is logged.
    EXPECT_FALSE(repair->start(gameAPI::Hero::tank, kServerNow));
    EXPECT_EQ(takeAsserts(), Asserts{"finishRepairTimestamp > GSProtocol::getServerTimeCurrent()"});
    EXPECT_FALSE(repair->start(gameAPI::Hero::tank, kServerNow + 10));
    EXPECT_EQ(takeAsserts(), Asserts{"hero"});
    // Unlike start, init accepts a hero that is not in the inventory yet. The hero added next is
    // tied to the process by the same id, 4, so the ending can find it and clear its repair.
    repair->init(gameAPI::Hero::killer, kServerNow + 10);
    repair->setHeroId(4);
    gameAPI::Hero* killer = base->getHeroesInventory()->addHero(gameAPI::Hero::killer);
    killer->setCloneUID(4);
    killer->setRepairProcess(repair);
    test::completions().clear();
    EXPECT_FALSE(base->updateProcess(repair, 10.0f));
    EXPECT_EQ(completionLog(), "onHeroRepairProcessFinished 1");
    EXPECT_FALSE(killer->isRepairInProgress());
    EXPECT_EQ(takeAsserts(), Asserts());
}

// The time left is the distance to the end time, held between zero and the configured hour: 5000
// seconds ahead becomes 3600, and 10 seconds ago becomes 0.
TEST_F(TimedProcessTest, TheMercenariesCooldownStartsFromItsEndTime) {
    install(config::getIndexByName("attack")).addString("mercenaries_cooldown", "1h");
    const struct {
        const char* name;
        int64_t end;
        float remaining;
        bool firstUpdateEnds;
    } cases[] = {
        {"20 s ahead", kServerNow + 20, 20.0f, false},
        {"5000 s ahead", kServerNow + 5000, 3600.0f, false},
        {"already past", kServerNow - 10, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* cooldown = static_cast<gameAPI::MercenariesTimeProcess*>(makeAttached(Process::MercTime));
        ASSERT_TRUE(cooldown->load(uint32_t(c.end)));
        EXPECT_EQ(cooldown->getRemainingTime(), c.remaining);
        test::completions().clear();
        // A frame of zero length shows that an expired cooldown ends on its first update without
        // any time passing, while the others go on.
        EXPECT_EQ(base->updateProcess(cooldown, 0.0f), !c.firstUpdateEnds);
        EXPECT_EQ(completionLog(), c.firstUpdateEnds ? "onMercenariesTimeFinished 10" : "");
        if (!c.firstUpdateEnds) discard(cooldown);
    }
    EXPECT_EQ(takeAsserts(), Asserts());
}

// The record has run 100 of its 120 seconds, so 20 are left. When they pass, the garbage goes, its
// 3 crystals join the 5 in the profile to make 8, and drone 500 is free again.
TEST_F(TimedProcessTest, GarbageLoadsItsRemovalAndGoesWhenItEnds) {
    install(config::getIndexByName("garbage"))
        .addDict(gameAPI::garbage::garbageTypeName(0))
        .addString("remove_time", "2m");
    auto profile =
        test::ProfileBuilder(game_logic::profile_data::MODE_OWN).garbage(70).drone(500).crystals(5).edit();
    auto* record = profile.mutable_star_base()->mutable_garbages(0);
    record->set_crystals(3);
    record->mutable_remove_process()->mutable_process_data()->set_elapsed_time(100);
    record->mutable_remove_process()->mutable_process_data()->set_duration(120);
    record->mutable_remove_process()->mutable_process_data()->set_drone_uid(500);
    base = make(profile);
    ASSERT_EQ(base->getProcessesCount(), 1);
    Process* removal = base->getProcess(0);
    EXPECT_TRUE(removal->hasDrone()); // bound while the base was built
    // The only drone in the profile is bound to the removal, so the search for a free one gives
    // -1.
    EXPECT_EQ(base->getDrones()->findFreeDrone(), -1);
    EXPECT_EQ(removal->getRemainingTime(), 20.0f);
    clearCalls();
    EXPECT_FALSE(base->updateProcess(removal, 20.0f));
    EXPECT_EQ(base->getGarbageCount(), 0);
    EXPECT_EQ(base->getCrystals(), 8);
    EXPECT_EQ(base->getDrones()->findFreeDrone(), 500);
    // Searched for within the log rather than compared whole, because the ending may report other
    // changes as well.
    EXPECT_NE(calls().find("onGarbageRemoved 70"), std::string::npos);
    // A guest sees the garbage but runs no removal.
    profile.set_mode(game_logic::profile_data::MODE_GUEST);
    base = make(profile);
    EXPECT_EQ(base->getProcessesCount(), 0);
    takeAsserts();
}

} // namespace timed_process_test
