/*
 * Exercises the production queues of star ports and the tech centre: ordering, removing,
 * delivering, finishing now and loading. Orders go into a queue as entries of a type and a count,
 * and base->updateProcess moves time through them, delivers items into the owner's store and ends
 * the queue when it runs dry. One star port produces at a time, and a static next-port pointer in
 * ProductionUnitProcess passes the turn on; it is shared by all queues and must be reset between
 * tests. Handler calls are logged with the port's uid, and their order is part of what is checked.
 */
#include "sources/gameapi/logic/processes/production_unit_process.h"

#include "proto/builds.pb.h"
#include "sources/gameapi/logic/processes/production_tech_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "tests/sources/gameapi/logic/processes/process_fixture.h"

namespace production_process_test {

using gameAPI::Process;
using gameAPI::ProductionUnitProcess;
using Asserts = std::vector<std::string>;
constexpr int kMarine = 0;    // 10 s an item at the academy's level 1
constexpr int kGrenadier = 1; // 5 s at level 0

class ProductionProcessTest : public test::ProcessFixture {
protected:
    void TearDown() override {
        // The next star port is static and outlasts the base. It is cleared before the fixture is
        // torn down, so the following test does not start with a pointer to a port of this one.
        ProductionUnitProcess::resetNextStarPort();
        ProcessFixture::TearDown();
    }
    // The star port's queue, made as the port makes it on the first order.
    ProductionUnitProcess* queueOf(uint32_t uid) {
        test::TestStarPort* starPort = port(uid);
        // The first call makes the queue and stores it in the port; later calls return the same
        // one until it ends. The port clears its pointer when the queue runs dry, so a further
        // call would then make a new queue. The port itself must still stand.
        if (!starPort->mProductionProcess)
            starPort->mProductionProcess =
                static_cast<ProductionUnitProcess*>(base->createProcess(Process::ProductionUnit, starPort));
        return starPort->mProductionProcess;
    }
};

TEST_F(ProductionProcessTest, TheTwentySevenSecondQueue) {
    ProductionUnitProcess* queue = queueOf(kPortA);
    ASSERT_TRUE(queue->addToQueue(kMarine, 2));
    ASSERT_TRUE(queue->addToQueue(kGrenadier, 1));
    // Two marines of 10 s and a grenadier of 5 s.
    EXPECT_EQ(queue->getRemainingTime(), 25.0f);
    // One update of 27 s covers the 25 s of work, so the three items are delivered in a single
    // step. False means the queue has ended and is deleted; the pointer must not be used after it.
    EXPECT_FALSE(base->updateProcess(queue, 27.0f));
    EXPECT_EQ(port()->storedUnits(kMarine), 2);
    EXPECT_EQ(port()->storedUnits(kGrenadier), 1);
    EXPECT_EQ(port()->mProductionProcess, nullptr);
    // The start is told by the update and not by the orders, then one call follows per item, and
    // the finish comes last.
    EXPECT_EQ(calls(), "onProductionTroopsStart 10;onProductionTroopCompete 10;onProductionTroopCompete 10;"
                       "onProductionTroopCompete 10;onProductionTroopsFinish 10");
    EXPECT_EQ(base->getProcessesCount(), 0);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProductionProcessTest, TheOvershootCarriesToTheNextItemOfTheEntry) {
    ProductionUnitProcess* queue = queueOf(kPortA);
    queue->addToQueue(kMarine, 3);
    EXPECT_TRUE(base->updateProcess(queue, 9.0f));
    // 9 + 3 = 12 s: the first marine is done at 10 and the 2 s left over go to the second, which
    // has 8 s to go. The count drops to 2, while the maximum still shows the 3 ordered.
    EXPECT_TRUE(base->updateProcess(queue, 3.0f));
    EXPECT_EQ(queue->getCountAt(0), 2);
    EXPECT_EQ(queue->getCountMaxAt(0), 3);
    EXPECT_EQ(queue->getCurrentItemRemainingTime(), 8);
    EXPECT_EQ(port()->storedUnits(kMarine), 1);
}

TEST_F(ProductionProcessTest, OrdersJoinTheirEntryAndRemovalsTakeWhatIsThere) {
    ProductionUnitProcess* queue = queueOf(kPortA);
    queue->addToQueue(kMarine, 1);
    queue->addToQueue(kGrenadier, 1);
    // A later order of a type already queued joins its entry: 1 + 3 = 4 marines in front, with the
    // grenadier still second. The maximum grows along with the count.
    queue->addToQueue(kMarine, 3);
    int type = -1, count = -1;
    ASSERT_TRUE(queue->getItemAt(0, type, count));
    EXPECT_EQ(type, kMarine);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(queue->getCountMaxAt(0), 4);
    int removed = -1;
    // More than the entry holds: it goes, and the owner learns that one item was taken.
    EXPECT_TRUE(queue->removeFromQueue(kGrenadier, 2, &removed));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(queue->getQueueSize(), 1);
    EXPECT_EQ(takeAsserts(), Asserts{"mProductionQueue[i].count >= count"});
    // The entry went with the removal before, so now nothing matches: the call fails and removed
    // is set to 0 instead of keeping its old value.
    EXPECT_FALSE(queue->removeFromQueue(kGrenadier, 1, &removed));
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(takeAsserts(), Asserts{"!\"There is no unit to remove!\""});
}

TEST_F(ProductionProcessTest, BadArgumentsAreRefused) {
    ProductionUnitProcess* queue = queueOf(kPortA);
    // Making the queue may leave asserts behind; the cases compare their own only.
    takeAsserts();
    const struct {
        const char* name;
        // Wrapped in functions so that a call runs inside the loop, where its assert can be
        // matched to its case. Written as plain values they would all run while the table is
        // built.
        std::function<bool()> call;
        Asserts asserts;
    } cases[] = {
        {"type 10", [&] { return queue->addToQueue(10, 1); }, {"unitType < numUnitTypes"}},
        {"type -1", [&] { return queue->addToQueue(-1, 1); }, {"unitType < numUnitTypes"}},
        {"count 0", [&] { return queue->addToQueue(kMarine, 0); }, {"count > 0"}},
        {"remove type -3", [&] { return queue->removeFromQueue(-3, 1); }, {"unitType < numUnitTypes"}},
        {"remove count -1", [&] { return queue->removeFromQueue(kMarine, -1); }, {"count > 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    EXPECT_EQ(queue->getQueueSize(), 0);
    takeAsserts();
}

TEST_F(ProductionProcessTest, QueriesOfTheQueue) {
    ProductionUnitProcess* queue = queueOf(kPortA);
    // An empty queue answers with 10, a type that addToQueue refuses, so it cannot be mistaken for
    // a real one. Times are -1 and counts are 0.
    EXPECT_EQ(queue->getCurrentItemType(), 10);
    EXPECT_EQ(queue->getCurrentItemRemainingTime(), -1);
    EXPECT_EQ(queue->getGroupRemainingTime(0), -1);
    EXPECT_EQ(queue->getCountAt(0), 0);
    takeAsserts();
    // The 60-second item: three of them at level 0 of the marine's second type.
    academy()->setUnitLevel(kMarine, 2); // 20 s an item
    // 3 x 20 s and 2 x 5 s, which gives 70 s of work in total.
    queue->addToQueue(kMarine, 3);
    queue->addToQueue(kGrenadier, 2);
    // Remaining times count whole seconds of the running item, so 15.9 s count as 15: the current
    // marine has 20 - 15 = 5 s to go.
    base->updateProcess(queue, 15.9f);
    // The values are read while the table is built, so both queries with a bad index have already
    // recorded their asserts before the loop starts. Each falls back to its own default: -1 for a
    // time, 0 for a count.
    const struct {
        const char* name;
        int value;
        int expected;
    } cases[] = {
        {"current item remaining", queue->getCurrentItemRemainingTime(), 5},
        {"remaining: 60 + 10 - 15", int(queue->getRemainingTime()), 55},
        {"group of the current entry: 20 x 2 + 5", queue->getGroupRemainingTime(0), 45},
        {"group of a waiting entry: 5 x 2", queue->getGroupRemainingTime(1), 10},
        {"current type", queue->getCurrentItemType(), kMarine},
        {"current item time", queue->getCurrentItemTime(), 20},
        {"total count", int(queue->getTotalCount()), 5},
        {"total production time", int(queue->getTotalProductionTime()), 70},
        {"index outside", queue->getGroupRemainingTime(2), -1},
        {"negative index", queue->getCountMaxAt(-1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
    // One assert for index 2 and one for -1.
    EXPECT_EQ(takeAsserts(), Asserts(2, "index >= 0 && index < mProductionQueue.size()"));
}

TEST_F(ProductionProcessTest, GroupTimeOfThreeMinuteItemsWithHalfAMinuteLeft) {
    // The fixture gives marines the levels 0 to 2; this entry becomes level 3, and raising the
    // academy to it makes the 60 s count for the order below.
    config::get(gameAPI::units::kUnitsConfig)
        .getElement("space_marine")
        .addDict(nullptr)
        .addString("prod_time", "60s");
    academy()->setUnitLevel(kMarine, 3);
    ProductionUnitProcess* queue = queueOf(kPortA);
    queue->addToQueue(kMarine, 3);
    base->updateProcess(queue, 30.0f);
    // t x (count - 1) + the current item's remaining time.
    EXPECT_EQ(queue->getGroupRemainingTime(0), 150);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProductionProcessTest, AQueueHoldsNoMoreThanItsCapOfItems) {
    constexpr int kCap = ProductionUnitProcess::kMaxQueuedItems;
    struct Order {
        int type, count;
        bool accepted;
    };
    // An order that does not fit is cut to the room left and still accepted; it is refused only
    // when no room is left. With the cap less one queued, an order of 2 adds 1. Each case has a
    // star port of its own and so starts with an empty queue.
    const struct {
        const char* name;
        uint32_t port;
        std::vector<Order> orders;
        std::vector<int> kept; // the entries' counts afterwards
    } cases[] = {
        {"one order just above the cap", kPortA, {{kMarine, kCap + 1, true}}, {kCap}},
        {"a second order cut to what is left",
         kPortB,
         {{kMarine, kCap - 1, true}, {kGrenadier, 2, true}},
         {kCap - 1, 1}},
        {"an order to a full queue is refused",
         kPortC,
         {{kMarine, kCap, true}, {kGrenadier, 1, false}},
         {kCap}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductionUnitProcess* queue = queueOf(c.port);
        for (const Order& order : c.orders)
            EXPECT_EQ(queue->addToQueue(order.type, order.count), order.accepted);
        std::vector<int> kept;
        for (int i = 0; i < queue->getQueueSize(); ++i)
            kept.push_back(queue->getCountAt(i));
        EXPECT_EQ(kept, c.kept);
    }
    // Neither cutting an order nor refusing one at a full queue is reported as an assert.
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProductionProcessTest, OneStepOfFreeItemsDeliversNoMoreThanTheCap) {
    config::get(gameAPI::units::kUnitsConfig)
        .getElement("space_marine")
        .addDict(nullptr)
        .addString("prod_time", "0s");
    // Level 3 is the entry just added, so an item takes no time at all.
    academy()->setUnitLevel(kMarine, 3);
    ProductionUnitProcess* queue = queueOf(kPortA);
    // One more than the cap is ordered, and the order is cut to the cap on entry.
    ASSERT_TRUE(queue->addToQueue(kMarine, ProductionUnitProcess::kMaxQueuedItems + 1));
    clearCalls();
    // Items of 0 s use up none of the step, so it is the queued count that ends the loop and not
    // the time. The whole queue is delivered in one update.
    EXPECT_FALSE(base->updateProcess(queue, 1.0f));
    const std::string told = calls();
    int delivered = 0;
    // Each finished item is told by one call, so the occurrences of its name in the log are
    // counted.
    for (size_t at = told.find("onProductionTroopCompete"); at != std::string::npos;
         at = told.find("onProductionTroopCompete", at + 1))
        ++delivered;
    EXPECT_EQ(delivered, ProductionUnitProcess::kMaxQueuedItems);
    EXPECT_EQ(takeAsserts(), Asserts());
}

// Free items whose handler would order one more as each is told: the handler hears of the items
// once the step is through, when the step has delivered what was queued and the queue has ended,
// so no order of the handler's keeps one update going.
TEST_F(ProductionProcessTest, AHandlerOrderingFreeItemsAgainDoesNotKeepOneUpdateGoing) {
    config::get(gameAPI::units::kUnitsConfig)
        .getElement("space_marine")
        .addDict(nullptr)
        .addString("prod_time", "0s");
    academy()->setUnitLevel(kMarine, 3);
    ProductionUnitProcess* queue = queueOf(kPortA);
    ASSERT_TRUE(queue->addToQueue(kMarine, 1));
    int told = 0;
    hookOn("onProductionTroopCompete", [&] { ++told; });
    EXPECT_FALSE(base->updateProcess(queue, 1.0f)); // the one item delivered, the queue ended
    // One item was queued, so the handler is told once.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(ProductionProcessTest, ThreeStarPortsTakeTurns) {
    ProductionUnitProcess* first = queueOf(kPortA);
    ProductionUnitProcess* second = queueOf(kPortB);
    // Both queues hold an order, but which port starts is decided when the queues are updated.
    first->addToQueue(kGrenadier, 1);
    second->addToQueue(kGrenadier, 1);
    clearCalls();
    EXPECT_TRUE(base->updateProcess(first, 1.0f));  // nobody produces: the first starts
    EXPECT_TRUE(base->updateProcess(second, 1.0f)); // one star port produces at a time
    EXPECT_TRUE(port(kPortA)->isProductionInProgress());
    EXPECT_TRUE(port(kPortB)->hasPendingProduction());
    ProductionUnitProcess* third = queueOf(kPortC); // an order meanwhile: it waits too
    third->addToQueue(kMarine, 1);
    EXPECT_TRUE(base->updateProcess(third, 1.0f));
    EXPECT_TRUE(port(kPortC)->hasPendingProduction());
    // The update that started the queue already counted its 1 s, so 4 s more finish the 5 s
    // grenadier.
    EXPECT_FALSE(base->updateProcess(first, 4.0f)); // runs dry and names the next waiting one
    EXPECT_EQ(port(kPortA)->mProductionProcess, nullptr);
    EXPECT_EQ(ProductionUnitProcess::getNextStarPort(), port(kPortB));
    // Nobody produces at this moment, yet the third queue has to wait, because the turn was given
    // to port B. Without that check the port updated first would jump the line.
    EXPECT_TRUE(base->updateProcess(third, 1.0f)); // not its turn
    EXPECT_FALSE(port(kPortC)->isProductionInProgress());
    EXPECT_TRUE(base->updateProcess(second, 1.0f));
    EXPECT_TRUE(port(kPortB)->isProductionInProgress());
    // Taking the turn clears the pointer, so it cannot let the same port in twice.
    EXPECT_EQ(ProductionUnitProcess::getNextStarPort(), nullptr);
    EXPECT_FALSE(base->updateProcess(second, 5.0f));
    EXPECT_EQ(ProductionUnitProcess::getNextStarPort(), port(kPortC));
    EXPECT_TRUE(base->updateProcess(third, 1.0f));
    EXPECT_TRUE(port(kPortC)->isProductionInProgress());
    // The runs do not overlap: a port's finish is logged before the next port's start, and the
    // last one has just begun.
    EXPECT_EQ(calls(), "onProductionTroopsStart 10;onProductionTroopCompete 10;onProductionTroopsFinish 10;"
                       "onProductionTroopsStart 11;onProductionTroopCompete 11;onProductionTroopsFinish 11;"
                       "onProductionTroopsStart 12");
    EXPECT_EQ(takeAsserts(), Asserts());
}

// The handler told of a queue's start may remove its star port, the queue going with it, or
// release the base: nothing is made, delivered or told for the queue after that.
TEST_F(ProductionProcessTest, AStartWhoseHandlerEndedTheQueueMakesNothing) {
    // The released base comes last, since nothing on it can be used after that case. The two cases
    // use different ports because the first one destroys its own.
    const struct {
        const char* name;
        uint32_t port;
        bool releaseBase;
    } cases[] = {{"its star port removed", kPortA, false}, {"the base released", kPortB, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductionUnitProcess* queue = queueOf(c.port);
        ASSERT_TRUE(queue->addToQueue(kMarine, 2));
        if (c.releaseBase)
            releaseOn("onProductionTroopsStart");
        else
            hookOn("onProductionTroopsStart", [this, c] { gameAPI::Building::destroy(port(c.port)); });
        clearCalls();
        // Called on the queue directly, as the base may be gone when the call returns. The handler
        // ends the queue while its update is still running, so update must not touch its members
        // after telling the start. 27 s would have been enough for both marines; without a
        // delivery in the log it is plain that the update stopped there.
        EXPECT_TRUE(queue->update(27.0f));
        EXPECT_EQ(calls(), "onProductionTroopsStart " + std::to_string(c.port));
        if (c.releaseBase)
            EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        else
            EXPECT_EQ(base->getBuildingByUID(int(c.port)), nullptr);
    }
    takeAsserts();
}

TEST_F(ProductionProcessTest, FinishNowDeliversWhatTheStoreTakes) {
    gameAPI::ProductionTechProcess* queue = static_cast<gameAPI::ProductionTechProcess*>(
        base->createProcess(Process::ProductionTech, techCenter()));
    // The tech centre is given the queue by hand, as no helper does it; finishing clears the
    // pointer again.
    techCenter()->mProductionTechProcess = queue;
    queue->addToQueue(0, 5);
    // Five techs of 60 s make 300 s.
    EXPECT_EQ(queue->getFinishNowPrice(), gameAPI::resources::getCrystalsForTime(300));
    clearCalls();
    EXPECT_TRUE(queue->finishNow());
    EXPECT_EQ(techCenter()->storedTechs(0), 5);
    EXPECT_EQ(techCenter()->mProductionTechProcess, nullptr);
    EXPECT_EQ(base->getProcessesCount(), 0);
    // Finishing a tech queue now fills the store without telling the handler anything.
    EXPECT_EQ(calls(), "");
}

TEST_F(ProductionProcessTest, FinishNowPrice) {
    ProductionUnitProcess* queue = queueOf(kPortA);
    queue->addToQueue(kGrenadier, 1);
    // Of 4.5 s just 4 whole ones count, so 5 - 4 = 1 s is priced. The further 0.4 s make 4.9 s and
    // change nothing.
    base->updateProcess(queue, 4.5f);
    EXPECT_EQ(queue->getFinishNowPrice(), gameAPI::resources::getCrystalsForTime(1));
    base->updateProcess(queue, 0.4f);
    // Counted in whole seconds of the running item: 5 - 4.
    EXPECT_EQ(queue->getFinishSeconds(), 1);
    // With the counter set the same queue costs nothing, although a second is still left.
    base->getPlayerInfo()->setForceUnitCounter(1);
    EXPECT_EQ(queue->getFinishNowPrice(), 0);
}

TEST_F(ProductionProcessTest, TheStarPortStartsAndRefreshesItsLoadedQueue) {
    ProductionUnitProcess* queue = queueOf(kPortB);
    queue->addToQueue(kMarine, 2);
    clearCalls();
    // The level is raised after the order, and recalcProductionTime brings the queued marines from
    // 10 s to 20 s.
    academy()->setUnitLevel(kMarine, 2);
    port(kPortB)->recalcProductionTime();
    EXPECT_EQ(queue->getCurrentItemTime(), 20);
    port(kPortB)->startProduction();
    EXPECT_TRUE(port(kPortB)->isProductionInProgress());
    EXPECT_EQ(calls(), "onProductionTroopsStart 11");
    // A second start while producing is reported and not carried out again.
    port(kPortB)->startProduction();
    EXPECT_EQ(takeAsserts(), Asserts{"!mProductionInProgress"});
}

TEST_F(ProductionProcessTest, ABaseNamingNoStarPortAsProducingReportsIt) {
    auto profile = test::ProfileBuilder(game_logic::profile_data::MODE_OWN)
                       .building(kPortA, gameAPI::Building::btStarPort)
                       .edit();
    // No building has uid 99. Making the base looks up the producing star port, finds none and
    // reports it.
    profile.mutable_star_base()->set_producing_star_port_uid(99);
    base = make(profile);
    EXPECT_EQ(takeAsserts(),
              Asserts{"starPortBuilding && starPortBuilding->getBuildingType() == Building::btStarPort"});
}

TEST_F(ProductionProcessTest, LoadTakesTheOrdersAndTheRunningItem) {
    // The entries come from the build's task list in its order, while the record holds what
    // concerns the running item, so load needs both.
    game_logic::builds::Build build;
    auto* task = build.add_production_unit_tasks();
    task->set_unit_type(game_logic::units::GRENADIER);
    task->set_count(2);
    task = build.add_production_unit_tasks();
    task->set_unit_type(game_logic::units::SPACE_MARINE);
    task->set_count(1);
    game_logic::builds::ProductionUnitProcess record;
    record.mutable_process_data()->set_elapsed_time(3);
    record.mutable_process_data()->set_start_time(1234);
    // The drone in the record is ignored: production needs none, and the uid stays -1.
    record.mutable_process_data()->set_drone_uid(500);
    ProductionUnitProcess* queue = queueOf(kPortA);
    EXPECT_TRUE(queue->load(&record, build));
    EXPECT_EQ(queue->getStartTime(), 1234u);
    EXPECT_EQ(queue->getCurrentItemType(), kGrenadier);
    // The 3 s elapsed belong to the first grenadier: 5 - 3 = 2.
    EXPECT_EQ(queue->getCurrentItemRemainingTime(), 2);
    EXPECT_EQ(queue->getDroneUID(), -1);
    // 17 s: two grenadiers and a marine make 20 s, less the 3 s already spent.
    EXPECT_EQ(queue->getRemainingTime(), 5.0f * 2 + 10 - 3);
}

} // namespace production_process_test
