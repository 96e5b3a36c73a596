/*
 * Checks how a headquarters holds hero processes: level-ups loaded from a profile, level-ups asked
 * for at run time, and repairs shortened by hero type. The level-up tests compare the building's
 * own list with the base's process count, so a process dropped from just one of them shows. Raised
 * assertions are collected by the fixture and emptied by takeAsserts, so a test reads them after
 * the step that should raise them.
 */
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/processes/hero_repair_process.h"

#include <gtest/gtest.h>

#include "tests/sources/gameapi/logic/buildings/building_fixture.h"

namespace headquarters_test {

using gameAPI::Building;
using gameAPI::Process;
using gameAPI::StarBase;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;

using HeadquartersTest = test::BuildingFixture;

// Level-up records of heroes the base does not hold are dropped with their processes; the
// headquarters still loads, and no process is left behind in the base's list.
TEST_F(HeadquartersTest, HeroLevelUpRecordsWithoutTheirHeroAreDropped) {
    const struct {
        const char* name;
        game_logic::heroes::HeroType heroType;
        uint32_t duration;
    } cases[] = {
        {"a running level-up", game_logic::heroes::HERO_TYPE_TANK, 600},
        {"a level-up of another type", game_logic::heroes::HERO_TYPE_HEALER, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.storage(1, Building::btHeadquarters, {});
        auto* record = builder.edit().mutable_star_base()->mutable_builds(0)->add_research_hero_processes();
        record->set_hero_type(c.heroType);
        // With 10 s of 600 or of 60 gone both level-ups would still be running, so it is the
        // missing hero that drops them and not their end.
        record->mutable_process_data()->set_elapsed_time(10);
        record->mutable_process_data()->set_duration(c.duration);
        record->mutable_process_data()->set_server_value(0);
        StarBase* base = make(builder.build());
        Building* building = base->getBuildingByUID(1);
        ASSERT_NE(building, nullptr);
        ASSERT_NE(building->getHeadquarters(), nullptr);
        EXPECT_EQ(building->getHeadquarters()->getHeroLevelUpProcesses().size(), 0u);
        EXPECT_EQ(base->getProcessesCount(), 0);
        EXPECT_EQ(takeAsserts(), Asserts{"hero"});
    }
}

TEST_F(HeadquartersTest, ALevelUpOfAHeroTheBaseDoesNotHoldIsRefused) {
    StarBase* base = ownBase(0);
    gameAPI::Headquarters* hq = base->getBuildingByUID(1)->getHeadquarters();
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(hq->createHeroLevelUpProcess(0, 2), nullptr);
    EXPECT_EQ(hq->getHeroLevelUpProcesses().size(), 0u);
    EXPECT_EQ(base->getProcessesCount(), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"hero"});
}

// Shortening the repairs of a hero type takes exactly the seconds, fractions kept, off the time
// left of each, whether it has run or not; other types keep theirs.
TEST_F(HeadquartersTest, ShorteningRepairsMovesThoseOfTheHeroType) {
    // Must come before the base is made: its buildings are created from the registered kinds, and
    // the cast to TestHeadquarters below would otherwise give null.
    test::registerTestBuildingKinds(true);
    StarBase* base = ownBase(0);
    auto* hq = dynamic_cast<test::TestHeadquarters<gameAPI::Headquarters>*>(base->getBuildingByUID(1));
    ASSERT_NE(hq, nullptr);
    const int64_t now = GSProtocol::getServerTimeCurrent();
    // The time left afterwards is 500 less what ran less 99.5, so 50 s run gives 350.5. The repair
    // of type 1 keeps its 500.
    const struct {
        int heroType;
        int64_t until;
        float ran;
        float remainingAfter;
    } repairs[] = {{0, now + 500, 0.0f, 400.5f},
                   {0, now + 500, 50.0f, 350.5f},
                   {0, now + 500, 0.25f, 400.25f},
                   {1, now + 500, 0.0f, 500.0f}};
    std::vector<gameAPI::HeroRepairProcess*> processes;
    for (const auto& r : repairs) {
        auto* repair =
            static_cast<gameAPI::HeroRepairProcess*>(Process::create(Process::HeroRepair, base, hq));
        ASSERT_NE(repair, nullptr);
        repair->init(r.heroType, r.until);
        // Advances this one repair by hand; the server clock stands still, so the end times above
        // stay 500 s away.
        base->updateProcess(repair, r.ran);
        hq->attachHeroRepair(repair);
        processes.push_back(repair);
    }
    hq->shortenHeroRepairs(99.5f, 0);
    for (size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(processes[i]->getRemainingTime(), repairs[i].remainingAfter);
    }
    // Taking 1000 from the 500 left must stop at 0 and not go negative.
    hq->shortenHeroRepairs(1000.0f, 1); // more than is left: it ends at once
    EXPECT_FLOAT_EQ(processes[3]->getRemainingTime(), 0.0f);
    takeAsserts();
}

} // namespace headquarters_test
