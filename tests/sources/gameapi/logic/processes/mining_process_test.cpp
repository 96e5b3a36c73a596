/*
 * Checks how a mining process turns frame time into stored titan: whole seconds are paid out and
 * the rest of a second waits as pending time. The fixture makes the process and hands it to the
 * mine, and base->updateProcess drives it frame by frame. Results are read from the mine's store
 * and from the recorded calls and asserts.
 */
#include "sources/gameapi/logic/processes/mining_process.h"

#include "tests/sources/gameapi/logic/processes/process_fixture.h"

namespace mining_process_test {

using gameAPI::MiningProcess;
using gameAPI::Process;
using Asserts = std::vector<std::string>;

class MiningProcessTest : public test::ProcessFixture {
protected:
    void SetUp() override {
        ProcessFixture::SetUp();
        // Room far above the 7 units a case stores at most, so capacity plays no part in the
        // expected amounts.
        test::figuresByUid()[kMine].capacity = 100000;
        mine()->setCapacity(100000);
    }
};

TEST_F(MiningProcessTest, OutputPerWholeSecond) {
    // At 3600 an hour a second gives 1, doubled while boosted. Three frames of 0.4 s make 1.2 s:
    // one second is paid and 0.2 s stays pending. A 3 s boost gives 2, 4, 6, and the fourth second
    // adds 1.
    const struct {
        const char* name;
        bool boosting;
        int boostSeconds;
        bool upgrading;
        std::vector<float> frames;
        std::vector<double> stored; // after each frame
        float pending;
        bool boostingAfter;
    } cases[] = {
        {"frames of 0.4 s", false, 0, false, {0.4f, 0.4f, 0.4f}, {0.0, 0.0, 1.0}, 0.2f, false},
        {"a frame of 2.5 s", false, 0, false, {2.5f}, {2.0}, 0.5f, false},
        {"boosted for 3 s", true, 3, false, {1, 1, 1, 1}, {2.0, 4.0, 6.0, 7.0}, 0.0f, false},
        {"being upgraded", false, 0, true, {5.0f}, {0.0}, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one mine, so what the last one stored is taken out first.
        mine()->addResource(gameAPI::resources::rtTitan, -mine()->getResource(gameAPI::resources::rtTitan));
        mine()->setMining(3600, c.boosting, c.boosting ? 2.0f : 1.0f);
        Process* upgrade = c.upgrading ? makeAttached(Process::Upgrade) : nullptr;
        // makeAttached hands an upgrade to the star port; it is moved to the mine, which then
        // produces nothing, and its 5 s do not stay pending.
        if (upgrade) mine()->attachUpgrade(upgrade), port()->attachUpgrade(nullptr);
        auto* mining = static_cast<MiningProcess*>(makeAttached(Process::Mining));
        mining->setBoostTimeRemained(c.boostSeconds);
        clearCalls();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_TRUE(base->updateProcess(mining, c.frames[i]));
            EXPECT_NEAR(mine()->getResource(gameAPI::resources::rtTitan), c.stored[i], 1e-4) << "frame " << i;
        }
        EXPECT_NEAR(mining->getPendingTime(), c.pending, 1e-5);
        EXPECT_EQ(mine()->isBoosting(), c.boostingAfter);
        EXPECT_EQ(calls(), c.boosting ? "onMineBoostFinished 40" : "");
        // Owners let go before the process is destroyed, so none keeps a dangling pointer.
        if (upgrade) mine()->attachUpgrade(nullptr), Process::destroy(upgrade);
        mine()->attachMining(nullptr);
        Process::destroy(mining);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

TEST_F(MiningProcessTest, ItCannotBeFinishedOrCancelled) {
    auto* mining = static_cast<MiningProcess*>(makeAttached(Process::Mining));
    EXPECT_FALSE(mining->finishNow());
    EXPECT_EQ(mining->getFinishNowPrice(), -1);
    EXPECT_FALSE(mining->cancel());
    EXPECT_FALSE(mining->isCancelled());
    EXPECT_EQ(takeAsserts(), Asserts{"!\"WTF!? Can't cancel mining process!\""});
    EXPECT_TRUE(base->hasProcess(mining));
}

TEST_F(MiningProcessTest, ABoostWithoutTimeLeftIsReportedAndEnds) {
    mine()->setMining(3600, true, 2.0f);
    auto* mining = static_cast<MiningProcess*>(makeAttached(Process::Mining));
    EXPECT_TRUE(base->updateProcess(mining, 1.0f));
    EXPECT_EQ(takeAsserts(), Asserts{"mBoostTimeRemained > 0"});
    // The second in which the boost is found empty is still paid at the doubled rate; the boost
    // ends after it.
    EXPECT_NEAR(mine()->getResource(gameAPI::resources::rtTitan), 2.0, 1e-4);
    EXPECT_FALSE(mine()->isBoosting());
}

TEST_F(MiningProcessTest, AnOwnerThatIsNoMineGivesNoOutput) {
    Process* mining = Process::create(Process::Mining, base, port());
    EXPECT_TRUE(base->updateProcess(mining, 1.5f));
    EXPECT_EQ(takeAsserts(), Asserts{"mine"});
    // The whole second is used up without output, and 0.5 s of the 1.5 s remains.
    EXPECT_NEAR(static_cast<MiningProcess*>(mining)->getPendingTime(), 0.5f, 1e-5);
}

} // namespace mining_process_test
