/*
 * Tests a star port from its record to its removal: building and upgrading ships, producing units
 * into the store, the mercenaries' cooldown and the capacity the base recomputes. A test usually
 * makes a base with one port, calls the port or lets time pass with tick, then compares the port's
 * state with the titan, the actions sent, the script calls and the raised assertions. Several
 * tests hook a script callback to change the port in the middle of an operation, because the port
 * tells scripts of a change before the operation is over.
 */
#include "proto/quests.pb.h"
#include "sources/gameapi/logic/units/unit.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/support/log_capture.h"
#include "tests/sources/gameapi/logic/buildings/family_fixture.h"
#include "tests/sources/gameapi/logic/buildings/star_port_kinds.h"

namespace star_port_test {

using gameAPI::Building;
using gameAPI::StarBase;
using gameAPI::StarPort;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;
namespace gb = game_logic::builds;

using test::kGrenadier;
using test::kMarine;
// The expected actions and script calls below spell this uid out as 5, so a change here has to be
// made in those strings too.
constexpr uint32_t kPort = 5;

// Starts from a headquarters and one drone, so a single ship step can run; a test that needs a
// second drone adds it through its own ProfileBuilder.
class StarPortTest : public test::FamilyFixture {
protected:
    // The port configs go in before any test makes a base, because ports and their ships are
    // loaded against them.
    void SetUp() override {
        FamilyFixture::SetUp();
        test::installStarPortKinds();
    }
    // A port record of the level with ships of the levels given.
    static gb::Build portRecord(uint32_t level, std::vector<uint32_t> shipLevels) {
        gb::Build build =
            records::build(kPort, gb::BuildType(gameAPI::builds::buildingTypeToWire(Building::btStarPort)));
        build.set_level(level);
        // Ids run from 1 in list order, so the ship at index 0 has id 1. A record with other ids
        // has to overwrite them afterwards.
        for (size_t i = 0; i < shipLevels.size(); ++i) {
            auto* ship = build.add_star_ships();
            ship->set_id(uint32_t(i + 1));
            ship->set_level(shipLevels[i]);
        }
        return build;
    }
    StarBase* portBase(const gb::Build& port, int titan, int crystals = 0, int mode = pd::MODE_OWN) {
        return baseWith({port}, titan, crystals, test::ProfileBuilder(pd::ModeType(mode)));
    }
    // Looks the port up on each call and does not check for null, so it may be used only while the
    // building exists.
    StarPort* port(StarBase* base) { return base->getBuildingByUID(kPort)->getStarPort(); }
};

TEST_F(StarPortTest, APortWithoutShipsBuildsItsFirstForFreeButAShipStepNeedsItsPrice) {
    StarBase* base = portBase(portRecord(1, {}), 0);
    StarPort* starPort = port(base);
    // A port without ships may build one even with no titan, although startShipUpgrade below still
    // asks for the price of 100.
    EXPECT_TRUE(starPort->canShipBuild());
    // The index -1 asks for a new ship. The refusal must leave no ship at level 0 in the list,
    // which the next checks confirm.
    EXPECT_FALSE(starPort->startShipUpgrade(-1));
    EXPECT_EQ(takeAsserts(), Asserts{"canShipUpgrade(index)"});
    EXPECT_EQ(starPort->getNumShips(), 0);
    EXPECT_EQ(starPort->getTotalCapacity(), 0);
    EXPECT_EQ(actions(), "");
    // addShip takes no price and no time: the ship is there at once with level 1 and its 10
    // places.
    ASSERT_TRUE(starPort->addShip());
    EXPECT_EQ(starPort->getNumShips(), 1);
    EXPECT_EQ(starPort->getShipLevel(0), 1);
    EXPECT_EQ(starPort->getTotalCapacity(), 10);
    // The second ship has its price now.
    EXPECT_FALSE(starPort->canShipBuild());
}

TEST_F(StarPortTest, ShipsAreBuiltCancelledAndFinished) {
    // A port of level 2 holds up to three ships, so the ship limit is not what refuses the second
    // step below.
    StarBase* base = portBase(portRecord(2, {1}), 1000, 50);
    StarPort* starPort = port(base);
    ASSERT_TRUE(starPort->canShipBuild());
    ASSERT_TRUE(starPort->startShipUpgrade(-1));
    EXPECT_EQ(starPort->getNumShips(), 2);
    // A ship under construction is already in the list, at level 0 and with no places, and its
    // process raises it to 1.
    EXPECT_EQ(starPort->getShipLevel(1), 0);
    EXPECT_TRUE(starPort->isShipUpgrading(1));
    EXPECT_EQ(starPort->getUpgradingShipIndex(), 1);
    EXPECT_EQ(titan(base), 900);
    EXPECT_EQ(starPort->getShipUpgradeTime(1), 3600.0f);
    EXPECT_TRUE(starPort->hasDrone());
    // Only one step at a time.
    EXPECT_FALSE(starPort->canShipBuild());
    // The refusal covers ships that are already built as well: the step under way belongs to ship
    // 1, yet ship 0 has to wait.
    EXPECT_FALSE(starPort->canShipUpgrade(0));
    // A cancelled construction gives back 55 of 100 and the ship goes.
    ASSERT_TRUE(starPort->cancelShipUpgrade(1));
    EXPECT_EQ(titan(base), 955);
    EXPECT_EQ(starPort->getNumShips(), 1);
    // The actions number the ships from 1 while the script calls give the index, so the ship at
    // index 1 is type=2 here and "5 1" in the calls.
    EXPECT_EQ(actions(),
              "star_ship_upgrade_start(objUID=5,type=2);star_ship_upgrade_cancel(objUID=5,type=2)");
    // The order is part of the contract: a start binds the drone, then charges, then reports the
    // ship; a cancel frees the drone before it refunds. A handler of the refund can therefore
    // start a new step.
    EXPECT_EQ(calls(), "onDronesStateChanged;onChangeResourcesCount;onStarshipUpgradeStart 5 1;"
                       "onDronesStateChanged;onChangeResourcesCount");
    // Built by time: level 1, ten more places.
    ASSERT_TRUE(starPort->startShipUpgrade(-1));
    // Half of the 3600 s, so 50 percent.
    tick(base, 1800);
    EXPECT_EQ(starPort->getShipUpgradePercent(1), 50);
    EXPECT_EQ(starPort->getAnyShipUpgradePercent(), 50);
    clearCalls();
    // One second more than the rest, so that the total of 3601 s is past the end.
    tick(base, 1801);
    EXPECT_EQ(starPort->getShipLevel(1), 1);
    EXPECT_FALSE(starPort->isAnyShipUpgrading());
    EXPECT_EQ(starPort->getTotalCapacity(), 20);
    EXPECT_NE(calls().find("onStarshipUpgradeComplete 5 1"), std::string::npos);
    // A later step cancelled keeps the ship; 55 % of 200 back.
    const int before = titan(base);
    ASSERT_TRUE(starPort->startShipUpgrade(0));
    // The price comes from the entry of the ship's present level: at level 1 the step to level 2
    // costs 100 * (1 + 1) = 200.
    EXPECT_EQ(titan(base), before - 200);
    ASSERT_TRUE(starPort->cancelShipUpgrade(0));
    EXPECT_EQ(titan(base), before - 200 + 110);
    EXPECT_EQ(starPort->getShipLevel(0), 1);
    // Finished for crystals.
    ASSERT_TRUE(starPort->startShipUpgrade(0));
    tick(base, 1200);
    // Forgets the starts and cancels so far, so that the finish is the only action compared below.
    mRecorder.clear();
    // Read before the finish, because the price belongs to the 2400 s still left and there is no
    // step to price afterwards.
    const int price = starPort->getNumCrystalsForFinishShipUpgrade(0);
    ASSERT_GT(price, 0);
    ASSERT_TRUE(starPort->finishShipUpgrade(0));
    EXPECT_EQ(starPort->getShipLevel(0), 2);
    EXPECT_EQ(base->getCrystals(), 50 - price);
    // Ship 0 now has 20 places at level 2 and ship 1 has 10 at level 1.
    EXPECT_EQ(starPort->getTotalCapacity(), 30);
    EXPECT_EQ(actions(), "star_ship_upgrade_finish_now(objUID=5,type=1)");
    EXPECT_EQ(takeAsserts(), Asserts());
}

// A ship's construction that the cancel's refund handler starts again keeps its ship.
TEST_F(StarPortTest, AConstructionStartedAgainByTheCancelsRefundKeepsItsShip) {
    StarBase* base = portBase(portRecord(2, {1}), 1000);
    StarPort* starPort = port(base);
    ASSERT_TRUE(starPort->startShipUpgrade(-1));
    bool armed = true;
    hookOn("onChangeResourcesCount", [&] {
        // The nested start charges titan and so calls this handler again; the flag is cleared
        // before the start, or the handler would go on calling itself.
        if (std::exchange(armed, false)) {
            // Uses index 1 and not -1: during the refund the cancelled ship is still in the list,
            // and its construction is started again in place.
            EXPECT_TRUE(starPort->startShipUpgrade(1));
        }
    });
    ASSERT_TRUE(starPort->cancelShipUpgrade(1));
    // The handler refers to locals of this test, so it is replaced once it has done its work.
    hookOn("onChangeResourcesCount", [] {});
    EXPECT_FALSE(armed);
    EXPECT_EQ(starPort->getNumShips(), 2);
    EXPECT_TRUE(starPort->isShipUpgrading(1));
    // 1000 - 100 + 55 - 100 = 855.
    EXPECT_EQ(titan(base), 855); // paid twice, 55 of the first 100 back
    // The new construction is the one that runs: it is cancelled in its turn.
    ASSERT_TRUE(starPort->cancelShipUpgrade(1));
    EXPECT_EQ(titan(base), 910);
    // With no new start during this refund the ship is still at level 0 without a process, so the
    // cancel removes it.
    EXPECT_EQ(starPort->getNumShips(), 1);
    EXPECT_EQ(takeAsserts(), Asserts());
}

// One ship at a time: a step the drones' handler asks for while a start binds its drone is refused,
// and the ship it would have built goes.
TEST_F(StarPortTest, AShipStepAskedForWhileAStartBindsItsDroneIsRefused) {
    // -1 asks for a third ship and 0 for a step of the finished one; both have to be refused while
    // the outer start is under way.
    for (const int nested : {-1, 0}) {
        SCOPED_TRACE(nested);
        // The second drone keeps one free during the nested call, so the refusal has to come from
        // the rule of one ship at a time and not from a lack of drones.
        StarBase* base =
            baseWith({portRecord(2, {1})}, 1000, 0, test::ProfileBuilder(pd::MODE_OWN).drone(501));
        StarPort* starPort = port(base);
        const int processes = base->getProcessesCount();
        bool armed = true;
        // This callback comes before the outer start has charged its price, when the step is only
        // half set up.
        hookOn("onDronesStateChanged", [&] {
            if (std::exchange(armed, false)) {
                EXPECT_FALSE(starPort->startShipUpgrade(nested));
            }
        });
        ASSERT_TRUE(starPort->startShipUpgrade(-1));
        hookOn("onDronesStateChanged", [] {});
        EXPECT_FALSE(armed);
        EXPECT_EQ(takeAsserts(), Asserts{"canShipUpgrade(index)"});
        // The finished ship and the one of the outer start; a refused nested construction must not
        // leave a third behind.
        EXPECT_EQ(starPort->getNumShips(), 2);
        EXPECT_EQ(starPort->getUpgradingShipIndex(), 1);
        EXPECT_EQ(titan(base), 900);
        // One process more and 100 titan less: the outer start alone has taken effect.
        EXPECT_EQ(base->getProcessesCount(), processes + 1);
        EXPECT_EQ(actions(), "star_ship_upgrade_start(objUID=5,type=2)");
    }
}

TEST_F(StarPortTest, ShipIndexesOutsideTheListAreRefused) {
    StarBase* base = portBase(portRecord(2, {1}), 1000);
    StarPort* starPort = port(base);
    // The calls return bool, int or float; std::function turns them all into double, so one table
    // can hold every fallback. The last two cases use a valid index and break another condition:
    // level 4 is above the maximum of 3, and ship 0 has no step to cancel.
    const struct {
        const char* name;
        std::function<double()> call;
        double fallback;
        const char* raised;
    } cases[] = {
        {"level", [&] { return starPort->getShipLevel(1); }, -1, "index >= 0 && index < mShips.size()"},
        {"upgrading", [&] { return starPort->isShipUpgrading(-1); }, 0, "(uint)index < mShips.size()"},
        {"crystals", [&] { return starPort->getNumCrystalsForFinishShipUpgrade(4); }, -1,
         "(uint)index < mShips.size()"},
        {"remaining", [&] { return starPort->getShipUpgradeRemainedTime(9); }, -1,
         "(uint)index < mShips.size()"},
        {"percent", [&] { return starPort->getShipUpgradePercent(1); }, -1, "(uint)index < mShips.size()"},
        {"cancel", [&] { return starPort->cancelShipUpgrade(1); }, 0, "(uint)index < mShips.size()"},
        {"finish", [&] { return starPort->finishShipUpgrade(-3); }, 0, "(uint)index < mShips.size()"},
        {"set level", [&] { return starPort->setShipLevel(0, 4); }, 0,
         "index >= 0 && index < mShips.size() && level <= getInfo_shipMaxLevel() && level >= 0"},
        {"no step to cancel", [&] { return starPort->cancelShipUpgrade(0); }, 0,
         "mShips[index].upgradeProcess != 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.call(), c.fallback);
        // Exactly one assertion a case: a refused call must stop at its own check and not run into
        // another one further down.
        EXPECT_EQ(takeAsserts(), Asserts{c.raised});
    }
    EXPECT_FALSE(starPort->canShipUpgrade(7));
    // The refused setShipLevel to 4 has left the level as it was.
    EXPECT_EQ(starPort->getShipLevel(0), 1);
}

TEST_F(StarPortTest, FinishingThePortsConstructionGivesItOneShip) {
    // Level 0 with a running upgrade process is a port still under construction, with 30 s to go.
    gb::Build build = portRecord(0, {});
    *build.mutable_upgrade_process()->mutable_process_data() = records::processData(0, 30);
    StarBase* base = portBase(build, 0);
    StarPort* starPort = port(base);
    tick(base, 31);
    EXPECT_EQ(starPort->getLevel(), 1);
    // The ship comes finished at level 1, with no construction of its own to wait for.
    EXPECT_EQ(starPort->getNumShips(), 1);
    EXPECT_EQ(starPort->getShipLevel(0), 1);
    // A later upgrade adds none.
    build = portRecord(1, {1});
    *build.mutable_upgrade_process()->mutable_process_data() = records::processData(0, 30);
    base = portBase(build, 0);
    tick(base, 31);
    // The port is asked for again because starPort above belongs to the earlier base.
    EXPECT_EQ(port(base)->getLevel(), 2);
    EXPECT_EQ(port(base)->getNumShips(), 1);
}

TEST_F(StarPortTest, ARecordKeepsWhatThePortCanTakeAndOnlyTheOwnBaseGetsStoreQueueAndCooldown) {
    // Ids 1, 5 (out of order), 2 and 3 (past the maximum of two at level 1).
    gb::Build build = portRecord(1, {1, 2, 1, 3});
    const uint32_t ids[] = {1, 5, 2, 3};
    for (int i = 0; i < 4; ++i)
        build.mutable_star_ships(i)->set_id(ids[i]);
    // The process names its ship by id, not by position; id 1 is the ship at index 0.
    auto* upgrade = build.mutable_upgrade_star_ship_process();
    upgrade->set_star_ship_id(1);
    *upgrade->mutable_process_data() = records::processData(10, 60);
    auto* units = build.add_units();
    units->set_type(game_logic::units::SPACE_MARINE);
    units->set_count(4);
    auto* task = build.add_production_unit_tasks();
    task->set_unit_type(game_logic::units::GRENADIER);
    task->set_count(2);
    build.set_mercenaries_end_time(uint32_t(kServerNow + 120));
    for (int mode : {pd::MODE_OWN, pd::MODE_GUEST}) {
        SCOPED_TRACE(mode);
        // Made anew in each pass and before the base, since the line is written while the port
        // loads and is counted for one mode at a time.
        test::LogCapture log;
        StarBase* base = portBase(build, 0, 0, mode);
        StarPort* starPort = port(base);
        ASSERT_NE(starPort, nullptr);
        EXPECT_EQ(starPort->getNumShips(), 2);
        // Index 1 is the ship with id 2 and level 1; had the skipped ship 5 been kept there, the
        // level would be 2.
        EXPECT_EQ(starPort->getShipLevel(1), 1);
        // One line for the list, naming the first ship skipped and counting them all.
        EXPECT_EQ(log.countOf("gameAPI::StarPort::load: star ship"), 1u);
        EXPECT_TRUE(log.contains("star ship 5 skipped (port 5, 2 ships skipped)")) << log.text();
        EXPECT_TRUE(starPort->isShipUpgrading(0));
        // 60 s less the 10 already run. Ships and their step are loaded in both modes.
        EXPECT_FLOAT_EQ(starPort->getShipUpgradeRemainedTime(0), 50.0f);
        const bool own = mode == pd::MODE_OWN;
        EXPECT_EQ(starPort->getNumStoredUnitGroups(), own ? 1 : 0);
        EXPECT_EQ(starPort->getProductionNumUnitGroups(), own ? 1 : 0);
        EXPECT_FLOAT_EQ(starPort->getRemainedMercenariesProcessTime(), own ? 120.0f : -1.0f);
        // The total is the "10m" of the attack config, while the remaining time comes from the
        // record's end time. Without a cooldown both answer -1.
        EXPECT_FLOAT_EQ(starPort->getTotalMercenariesProcessTime(), own ? 600.0f : -1.0f);
    }
}

TEST_F(StarPortTest, StoredCountsPastTheIntRangeFillTheStore) {
    for (const auto& c : test::kStoredCountEdges) {
        SCOPED_TRACE(c.count);
        gb::Build build = portRecord(1, {1});
        auto* units = build.add_units();
        units->set_type(game_logic::units::SPACE_MARINE);
        units->set_count(c.count);
        // Has to exist before the base is made, as a message about the count would be written
        // during loading.
        test::LogCapture log;
        StarPort* starPort = port(portBase(build, 0));
        ASSERT_NE(starPort, nullptr);
        ASSERT_EQ(starPort->getNumStoredUnitGroups(), 1);
        EXPECT_EQ(starPort->getStoredUnitCount(0), c.stored);
        EXPECT_EQ(log.countOf("stored units"), 0u);
    }
}

TEST_F(StarPortTest, UnitsAreProducedIntoTheStoreWithExactChargesAndRefunds) {
    // One ship of level 1 gives 10 places, enough for five marines of 2 places each.
    StarBase* base = portBase(portRecord(1, {1}), 1000, 30);
    StarPort* starPort = port(base);
    ASSERT_TRUE(starPort->canAddUnitToProduction(kMarine, 3));
    ASSERT_TRUE(starPort->addUnitToProduction(kMarine, 3));
    ASSERT_TRUE(starPort->addUnitToProduction(kMarine, 2));
    EXPECT_EQ(titan(base), 950);
    // Two orders of one type in a row join into a single group of 3 + 2.
    EXPECT_EQ(starPort->getProductionUnitCount(0), 5);
    EXPECT_TRUE(calls().find("onUnitAddedToProduction 5 0 3") != std::string::npos);
    // Grenadiers are not researched: their level is 0.
    EXPECT_FALSE(starPort->canAddUnitToProduction(kGrenadier, 1));
    ASSERT_TRUE(starPort->removeUnitFromProduction(kMarine, 1));
    EXPECT_EQ(titan(base), 960);
    // The two additions are merged into one action of 5, and the removal closes that run, so the
    // server gets them in the order they happened. Marines are type 0 here and 1 in the actions.
    EXPECT_EQ(actions(), "star_port_production_add_unit(objUID=5,type=1,value=5);"
                         "star_port_production_remove_unit(objUID=5,type=1,value=1)");
    // Four marines of 10 s are queued: after 25 s two are stored, taking 4 of the 10 places, and
    // the third is half done.
    tick(base, 25);
    EXPECT_EQ(starPort->getStoredUnitCount(starPort->getStoredUnitIndex(kMarine)), 2);
    EXPECT_EQ(starPort->getStoredUnitsSpaceSize(), 4);
    EXPECT_EQ(starPort->getTotalFreeSpace(), 6);
    EXPECT_EQ(starPort->getProductionCurrentUnitPercent(), 50);
    // The video-ad speed-up takes at most what is left, up to the next whole second; none
    // below a second.
    mRecorder.clear();
    EXPECT_FALSE(starPort->speedUpProduction(0));
    EXPECT_FALSE(starPort->speedUpProduction(-5));
    EXPECT_EQ(actions(), "");
    ASSERT_TRUE(base->speedUpUnitProductionForVideoAd(0, int(kPort)));
    // 40 s of work less the 25 gone leaves 15, which is enough to make both remaining marines.
    EXPECT_EQ(actions(), "star_port_production_force(objUID=5,count_seconds=15)");
    EXPECT_EQ(starPort->getStoredUnitCount(0), 4);
    // An emptied queue drops its process, so the pointer must be checked before use.
    EXPECT_EQ(starPort->mProductionProcess, nullptr);
    // Finishing for crystals with a free finish left costs nothing and uses it.
    ASSERT_TRUE(starPort->addUnitToProduction(kMarine, 2));
    base->getPlayerInfo()->setForceUnitCounter(1);
    ASSERT_TRUE(starPort->finishProduction());
    EXPECT_EQ(base->getCrystals(), 30);
    EXPECT_EQ(base->getPlayerInfo()->getForceUnitCounter(), 0);
    // 6 marines take 12 places, the capacity is 10: the store holds them anyway.
    EXPECT_EQ(starPort->getStoredUnitCount(0), 6);
    // The free space may be negative, 10 - 12 = -2, so a caller must not use it as a count
    // unchecked.
    EXPECT_EQ(starPort->getTotalFreeSpace(), -2);
    EXPECT_FALSE(starPort->canAddUnitToStore(kMarine, 1));
    // Cancelling refunds every group in full.
    ASSERT_TRUE(starPort->addUnitToProduction(kMarine, 4));
    const int before = titan(base);
    ASSERT_TRUE(starPort->cancelUnitProduction());
    EXPECT_EQ(titan(base), before + 40);
    EXPECT_EQ(starPort->getProductionNumUnitGroups(), 0);
    EXPECT_EQ(takeAsserts(), Asserts());
}

// An order the queue takes only part of is charged, sent and announced for that part.
TEST_F(StarPortTest, AnOrderCutByAFullQueueIsChargedSentAndToldForWhatWasQueued) {
    StarBase* base = portBase(portRecord(1, {1}), 1000, 30);
    StarPort* starPort = port(base);
    // The first order creates the production process that the next statement reaches into.
    ASSERT_TRUE(starPort->addUnitToProduction(kMarine, 1));
    // Fills the queue directly, with no charge and no action: with the marine already there it
    // holds the maximum less 2, so two more fit.
    ASSERT_TRUE(
        starPort->mProductionProcess->addToQueue(kMarine, gameAPI::ProductionProcess::kMaxQueuedItems - 3));
    // Sends the first order on its own; left waiting, it would merge with the next one and the
    // action would say 3 instead of 2.
    gameAPI::protocol::sendActions(false);
    mRecorder.clear();
    clearCalls();
    ASSERT_TRUE(starPort->addUnitToProduction(kMarine, 5));
    gameAPI::protocol::sendActions(false); // the port's run of orders goes as one action
    EXPECT_EQ(starPort->getProductionUnitCount(0), gameAPI::ProductionProcess::kMaxQueuedItems);
    // 10 for the first marine and 20 for the two of five that fitted; the marines put in directly
    // were not charged.
    EXPECT_EQ(titan(base), 1000 - 10 - 20);
    EXPECT_EQ(actions(), "star_port_production_add_unit(objUID=5,type=1,value=2)");
    EXPECT_NE(calls().find("onUnitAddedToProduction 5 0 2"), std::string::npos) << calls();
    // A full queue takes nothing: nothing is charged, sent or told.
    mRecorder.clear();
    clearCalls();
    EXPECT_FALSE(starPort->addUnitToProduction(kMarine, 1));
    gameAPI::protocol::sendActions(false);
    EXPECT_EQ(titan(base), 970);
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(calls().find("onUnitAddedToProduction"), std::string::npos) << calls();
    takeAsserts();
}

TEST_F(StarPortTest, TheStoreKeepsOneGroupPerTypeInOrder) {
    StarBase* base = portBase(portRecord(1, {1}), 0);
    StarPort* starPort = port(base);
    // The cases run in order on one port, so each one starts from the "after" of the one before.
    // Adding needs a count above 0, while removing a type that is not held only answers false and
    // raises nothing.
    const struct {
        const char* name;
        bool add;
        int type, count;
        bool result;
        std::vector<std::pair<int, int>> after;
        Asserts raised;
    } cases[] = {
        {"a new group", true, 3, 2, true, {{3, 2}}, {}},
        {"a second type", true, 1, 5, true, {{3, 2}, {1, 5}}, {}},
        {"the same type adds up", true, 3, 1, true, {{3, 3}, {1, 5}}, {}},
        {"type 10", true, 10, 1, false, {{3, 3}, {1, 5}}, {"unitType < numUnitTypes && count > 0"}},
        {"count 0", true, 1, 0, false, {{3, 3}, {1, 5}}, {"unitType < numUnitTypes && count > 0"}},
        {"more than held", false, 1, 6, false, {{3, 3}, {1, 5}}, {"mStoredUnits[i].count >= count"}},
        {"a type not held", false, 2, 1, false, {{3, 3}, {1, 5}}, {}},
        {"the whole group goes", false, 3, 3, true, {{1, 5}}, {}},
        {"negative type", false, -1, 1, false, {{1, 5}}, {"unitType < numUnitTypes && count >= 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.add ? starPort->addUnitToStore(c.type, c.count)
                        : starPort->removeUnitFromStore(c.type, c.count),
                  c.result);
        // Read back through the getters in index order, so a group that changed its place would
        // show as well as a wrong count.
        std::vector<std::pair<int, int>> held;
        for (int i = 0; i < starPort->getNumStoredUnitGroups(); ++i)
            held.push_back({starPort->getStoredUnitType(i), starPort->getStoredUnitCount(i)});
        EXPECT_EQ(held, c.after);
        EXPECT_EQ(takeAsserts(), c.raised);
    }
    // One group is left, so the indexes 1 and -1 are both outside. The fallback is 10 for the
    // count as well as for the type, and a caller cannot tell it from a real count of 10.
    EXPECT_EQ(starPort->getStoredUnitCount(1), 10);
    EXPECT_EQ(starPort->getStoredUnitType(-1), 10);
    EXPECT_EQ(takeAsserts(), Asserts(2, "index >= 0 && index < mStoredUnits.size()"));
    // A count of 0 is answered with false although the type is held; asking for exactly the 5 held
    // gives true.
    EXPECT_FALSE(starPort->hasUnitInStore(1, 0));
    EXPECT_TRUE(starPort->hasUnitInStore(1, 5));
}

TEST_F(StarPortTest, TheCooldownEndsByTimeOrWhenTheBaseEndsIt) {
    gb::Build build = portRecord(1, {1});
    build.set_mercenaries_end_time(uint32_t(kServerNow + 30));
    StarBase* base = portBase(build, 0);
    StarPort* starPort = port(base);
    tick(base, 31);
    EXPECT_FLOAT_EQ(starPort->getRemainedMercenariesProcessTime(), -1.0f);
    // The whole text is compared, so the end is reported once and nothing else is told.
    EXPECT_EQ(calls(), "onMercenariesCooldownExpired 5");
    // Once the cooldown is over there is nothing to finish, and the call says so without an
    // assertion.
    EXPECT_FALSE(starPort->finishMercenariesProcess());
    // Ended at once by the base.
    build.set_mercenaries_end_time(uint32_t(kServerNow + 31 + 300));
    // The clock has moved on by 31 s, so the end time set above is still 300 s ahead of it.
    base = portBase(build, 0);
    base->finishStarPortsMercenariesProcesses();
    EXPECT_FLOAT_EQ(port(base)->getRemainedMercenariesProcessTime(), -1.0f);
    EXPECT_EQ(calls(), "onMercenariesCooldownExpired 5");
    // An end time already past gives no cooldown.
    build.set_mercenaries_end_time(uint32_t(kServerNow));
    // By now this end time lies 31 s back.
    base = portBase(build, 0);
    EXPECT_FLOAT_EQ(port(base)->getRemainedMercenariesProcessTime(), -1.0f);
    EXPECT_EQ(takeAsserts(), Asserts());
}

// A script told of a change of the port may remove the port: nothing of it is used afterwards
// (the sanitizer build catches a use), and the base's walk goes on.
TEST_F(StarPortTest, AScriptRemovingThePortInItsCallbackEndsWhatWasUnderWay) {
    enum Trigger { kPortBuilt, kShipBuilt, kCooldownEndedByTheBase, kUnitMade };
    const struct {
        const char* callback;
        Trigger trigger;
    } cases[] = {
        {"onUpgradeComplete", kPortBuilt},
        {"onStarshipUpgradeComplete", kShipBuilt},
        {"onMercenariesCooldownExpired", kCooldownEndedByTheBase},
        {"onProductionTroopCompete", kUnitMade},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        // Only the port under construction starts at level 0 and without ships; the other triggers
        // need a working port with a ship.
        gb::Build build = c.trigger == kPortBuilt ? portRecord(0, {}) : portRecord(2, {1});
        if (c.trigger == kPortBuilt)
            *build.mutable_upgrade_process()->mutable_process_data() = records::processData(0, 30);
        // Taken from the running clock and not from kServerNow, because the cases before have let
        // more than an hour pass.
        if (c.trigger == kCooldownEndedByTheBase)
            build.set_mercenaries_end_time(uint32_t(GSProtocol::getServerTimeCurrent() + 300));
        StarBase* base = portBase(build, 1000);
        if (c.trigger == kShipBuilt) {
            ASSERT_TRUE(port(base)->startShipUpgrade(-1));
        }
        if (c.trigger == kUnitMade) {
            ASSERT_TRUE(port(base)->addUnitToProduction(kMarine, 2));
        }
        // Looks the port up by uid every time: if the callback comes again after the removal it
        // finds null and does not destroy the building twice.
        hookOn(c.callback, [base] {
            if (Building* building = base->getBuildingByUID(int(kPort))) Building::destroy(building);
        });
        switch (c.trigger) {
        case kPortBuilt:
            tick(base, 31);
            break;
        case kShipBuilt:
            tick(base, 3601);
            break;
        case kCooldownEndedByTheBase:
            base->finishStarPortsMercenariesProcesses();
            break;
        case kUnitMade:
            // One marine of the two is made after 10 s, so the port goes while the other is still
            // queued.
            tick(base, 11);
            break;
        }
        EXPECT_EQ(base->getBuildingByUID(int(kPort)), nullptr);
        EXPECT_NE(calls().find(std::string(c.callback) + " 5"), std::string::npos);
        // The processes of the port have to go with it, the unfinished rest of the queue included.
        EXPECT_EQ(base->getProcessesCount(), 0);
        // One more update walks the base without the port, where a process or pointer left behind
        // would be used.
        tick(base, 1);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

// A script told that a unit was made may change the queue: the rest of the group removed, the
// queue finished or cancelled. The queue goes on from what is left.
TEST_F(StarPortTest, AScriptChangingTheQueueWhenAUnitIsMadeLeavesAConsistentQueue) {
    enum Change { kRestRemoved, kFinished, kCancelled };
    const struct {
        // The order costs 30, leaving 970. Taking back the two marines not yet made returns 20 and
        // gives 990, by removal or by cancel; a finish delivers all three, is paid in crystals and
        // leaves the titan at 970.
        const char* name;
        Change change;
        int stored;
        int titanAfter;
    } cases[] = {
        {"the rest of the group is removed", kRestRemoved, 1, 990},
        {"the queue is finished", kFinished, 3, 970},
        {"the queue is cancelled", kCancelled, 1, 990},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = portBase(portRecord(2, {1}), 1000, 500);
        StarPort* starPort = port(base);
        ASSERT_TRUE(starPort->addUnitToProduction(kMarine, 3));
        bool armed = true;
        hookOn("onProductionTroopCompete", [&] {
            // A finish makes the remaining marines and so comes back here; without the flag it
            // would be started again from inside itself.
            if (!armed) return;
            armed = false;
            bool done = false;
            if (c.change == kRestRemoved) done = starPort->removeUnitFromProduction(kMarine, 2);
            if (c.change == kFinished) done = starPort->finishProduction();
            if (c.change == kCancelled) done = starPort->cancelUnitProduction();
            EXPECT_TRUE(done);
        });
        // Past the 10 s of the first marine and short of the second, so the handler runs with two
        // still queued.
        tick(base, 11);
        // Long enough for both remaining marines, so a queue that had survived the change would
        // show in the stored count.
        tick(base, 30);
        EXPECT_FALSE(armed);
        EXPECT_EQ(starPort->getStoredUnitCount(starPort->getStoredUnitIndex(kMarine)), c.stored);
        EXPECT_EQ(starPort->getProductionNumUnitGroups(), 0);
        EXPECT_EQ(titan(base), c.titanAfter);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

// A finish whose first marine completes a quest, and the quest's handler cancels the rest of the
// queue (a marine and a grenadier): what the handler took back is not delivered too.
TEST_F(StarPortTest, AFinishDeliversOnlyWhatAHandlerLeftQueued) {
    // The amount of 1 lets the very first marine complete the quest, while the finish is still
    // delivering the others.
    plist::Elem quest = install(config::getIndexByName("quests")).addArray("main").addDict(nullptr);
    quest.addString("name", "train_one");
    quest.addString("action", "train");
    quest.addString("target", gameAPI::units::getUnitTypeName(kMarine));
    quest.addInt("amount", 1);
    test::ProfileBuilder builder(pd::MODE_OWN);
    builder.unlock(game_logic::unlocks::QUESTS, game_logic::unlocks::OPENED);
    game_logic::quests::Quest* record = builder.edit().add_quests();
    record->set_name("train_one");
    record->set_group("main");
    // The academy gives both kinds level 1; grenadiers at level 0 could not be queued at all.
    gb::Build academy =
        records::build(7, gb::BuildType(gameAPI::builds::buildingTypeToWire(Building::btAcademy)));
    academy.set_level(1);
    for (int type : {kMarine, kGrenadier}) {
        auto* entry = academy.add_unit_levels();
        entry->set_type(game_logic::units::UnitType(gameAPI::units::typeToProto(type)));
        entry->set_level(1);
    }
    // The crystals pay for the finish, as no free one has been set here.
    StarBase* base = baseWith({portRecord(2, {1}), academy}, 1000, 500, builder);
    StarPort* starPort = port(base);
    ASSERT_TRUE(starPort->addUnitToProduction(kMarine, 2));
    ASSERT_TRUE(starPort->addUnitToProduction(kGrenadier, 1));
    bool armed = true;
    hookOn("onQuestCompleted", [&] {
        if (std::exchange(armed, false)) {
            EXPECT_TRUE(starPort->cancelUnitProduction());
        }
    });
    // The finish still counts as done although its handler cancelled part of the queue.
    ASSERT_TRUE(starPort->finishProduction());
    EXPECT_FALSE(armed);
    // Only the marine delivered before the handler ran; the second marine and the grenadier were
    // taken back.
    EXPECT_EQ(starPort->getStoredUnitCount(starPort->getStoredUnitIndex(kMarine)), 1);
    EXPECT_EQ(starPort->getStoredUnitIndex(kGrenadier), -1);
    EXPECT_EQ(starPort->getProductionNumUnitGroups(), 0);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(StarPortTest, DeveloperUnitsFitTheFreeSpace) {
    // The count is a target for the type, not an addition, and the cases build on one another.
    // Three grenadiers fill 9 of 10 places; cut to one they leave 7, enough for three marines.
    // That leaves 1 place, so raising the marines to 5 fails and keeps the three.
    const struct {
        const char* name;
        int type, count;
        bool result;
        int stored;
    } cases[] = {
        {"as many as fit: 10 places, 3 each", kGrenadier, 5, true, 3},
        {"the same count again", kGrenadier, 3, true, 3},
        {"fewer", kGrenadier, 1, true, 1},
        {"marines up to the free space", kMarine, 10, true, 3},
        {"no place left for a marine", kMarine, 5, false, 3},
    };
    test::ProfileBuilder builder(pd::MODE_DEVELOPER);
    builder.modeRecords();
    *builder.edit().mutable_star_base()->add_builds() = portRecord(1, {1});
    // Made without baseWith, so there is no headquarters and start is not called; setting units
    // needs only the port and the developer mode.
    StarBase* base = make(builder.build());
    StarPort* starPort = port(base);
    takeAsserts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(starPort->dev_setUnits(c.type, c.count), c.result);
        const int index = starPort->getStoredUnitIndex(c.type);
        EXPECT_EQ(index >= 0 ? starPort->getStoredUnitCount(index) : 0, c.stored);
    }
    // A unit of no places does not divide by zero: all of them fit.
    config::get(gameAPI::units::kUnitsConfig)
        .getElement("space_marine")
        .getElementAt(1)
        .removeElement("places_count");
    EXPECT_TRUE(starPort->dev_setUnits(kMarine, 50));
    EXPECT_EQ(starPort->getStoredUnitCount(starPort->getStoredUnitIndex(kMarine)), 50);
    EXPECT_FALSE(starPort->dev_setUnits(10, 1));
    EXPECT_EQ(takeAsserts(),
              Asserts{"getStarBase()->isDeveloper() && unitType < units::numUnitTypes && count >= 0"});
}

TEST_F(StarPortTest, TheBaseRecomputesCapacitiesAndStartsTheProducingPort) {
    test::ProfileBuilder builder(pd::MODE_OWN);
    builder.storage(kHQ, Building::btHeadquarters, {0, 0, 0, 0, 0, 1});
    // Both ports have a ship and two marines queued, so the uid set below is the only thing that
    // decides which of them produces.
    for (uint32_t uid : {5u, 6u}) {
        gb::Build build = portRecord(1, {1});
        build.set_uid(uid);
        auto* task = build.add_production_unit_tasks();
        task->set_unit_type(game_logic::units::SPACE_MARINE);
        task->set_count(2);
        *builder.edit().mutable_star_base()->add_builds() = build;
    }
    builder.edit().mutable_star_base()->set_producing_star_port_uid(6);
    StarBase* base = make(builder.build());
    StarPort* first = base->getBuildingByUID(5)->getStarPort();
    StarPort* second = base->getBuildingByUID(6)->getStarPort();
    // The queue of the port not named is kept as pending and is not lost.
    EXPECT_FALSE(first->isProductionInProgress());
    EXPECT_TRUE(second->isProductionInProgress());
    EXPECT_TRUE(first->hasPendingProduction());
    // A capacity boost and the corporation's bonus count once the base recomputes.
    gameAPI::mini_boosts::MiniBoostRecord boost;
    boost.key = {gameAPI::mini_boosts::mbpCapacity, -1};
    boost.value = 7;
    boost.endTimestamp = uint32_t(kServerNow + 600);
    base->getMiniBoosts()->addBoost(boost);
    base->getCorporationInfo()->setBonuses(1.0f, 3);
    // The capacity is a stored figure: the boost and the bonus are set, but nothing has recomputed
    // it yet.
    EXPECT_EQ(first->getTotalCapacity(), 10);
    base->updateStarPortsCapacity();
    // 10 places of the ship, 7 of the boost and 3 of the corporation.
    EXPECT_EQ(first->getTotalCapacity(), 20);
    EXPECT_EQ(second->getTotalCapacity(), 20);
}

TEST_F(StarPortTest, ShipLimitsAndAStepOfNoTime) {
    // Raises the limit at port level 3 to 6, above the 4 ships a port may have.
    config::get(config::getIndexByName("star_port"))
        .getElement("star_port")
        .getElementAt(3)
        .removeElement("ships_max_count");
    config::get(config::getIndexByName("star_port"))
        .getElement("star_port")
        .getElementAt(3)
        .addInt("ships_max_count", 6);
    // A limit of 6 is cut to 4, while level 9 has no entry and gives 0; both raise the same
    // assertion, which checks presence and range together.
    const struct {
        int portLevel, ships;
        Asserts raised;
    } cases[] = {{1, 2, {}},
                 {2, 3, {}},
                 {3, 4, {"attr.isValid() && attr.getInt() <= 4"}},
                 {9, 0, {"attr.isValid() && attr.getInt() <= 4"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portLevel);
        EXPECT_EQ(StarPort::getInfo_shipsMaxCount(c.portLevel), c.ships);
        EXPECT_EQ(takeAsserts(), c.raised);
    }
    // A step without a build time: its percentage divides by 1.
    config::get(config::getIndexByName("star_port_ship"))
        .getElement("star_port_ship")
        .getElementAt(1)
        .removeElement("build_time");
    StarBase* base = portBase(portRecord(2, {1}), 1000);
    StarPort* starPort = port(base);
    // The ship is at level 1, so this step reads entry 1, the one whose build time was just
    // removed.
    ASSERT_TRUE(starPort->startShipUpgrade(0));
    EXPECT_EQ(starPort->getShipUpgradePercent(0), 0);
    EXPECT_EQ(starPort->getShipUpgradeTime(0), 0.0f);
    // A step of no time still waits for an update to finish it; it does not complete inside
    // startShipUpgrade.
    tick(base, 1);
    EXPECT_EQ(starPort->getShipLevel(0), 2);
}

} // namespace star_port_test
