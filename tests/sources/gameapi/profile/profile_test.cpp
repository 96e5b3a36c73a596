#include "sources/gameapi/profile/profile.h"

#include "native/common/account_new.h"
#include "native/core/event.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace profile_test {

namespace profile = gameAPI::profile;
using Asserts = std::vector<std::string>;

class ProfileModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        event::_reset();
        event::init();
        vary::init();
    }
    void TearDown() override {
        profile::shutdown();
        GSProtocol::update(0.0f); // the removed request queue goes
        vary::shutdown();
        event::_reset();
    }
    test::AssertCapture asserts;
};

TEST_F(ProfileModuleTest, StartMakesTheQueuesAndStopRemovesThem) {
    EXPECT_EQ(profile::getGameAPIQueue(), nullptr);
    profile::shutdown(); // stopped: nothing
    profile::init();
    EXPECT_TRUE(profile::isInited());
    GSProtocol::Queue* queue = profile::getGameAPIQueue();
    ASSERT_TRUE(GSProtocol::hasQueue(queue));
    EXPECT_EQ(GSProtocol::getQueueCapacity(queue), 32u);
    EXPECT_EQ(queue->parallel, false);
    EXPECT_EQ(queue->timeout, 15);
    EXPECT_EQ(queue->maxAttempts, 4);
    EXPECT_EQ(queue->slowThreshold, 5);
    EXPECT_EQ(account_new::getGSQueue(), queue);
    EXPECT_TRUE(vary::hasQueue(profile::kGameAPIVaryQueue));
    EXPECT_EQ(vary::getCapacity(profile::kGameAPIVaryQueue), 4);

    profile::init(); // a second start is reported and changes nothing
    EXPECT_EQ(asserts.expressions(), Asserts{"!gInited"});
    EXPECT_EQ(profile::getGameAPIQueue(), queue);

    gameAPI::protocol::init(profile::modeOwn, false, "a/apply_actions", 1000, 1);
    profile::shutdown();
    EXPECT_FALSE(profile::isInited());
    EXPECT_EQ(profile::getGameAPIQueue(), nullptr);
    EXPECT_FALSE(vary::hasQueue(profile::kGameAPIVaryQueue));
    EXPECT_FALSE(gameAPI::protocol::isStarted());
    EXPECT_NE(account_new::getGSQueue(), queue);
}

TEST_F(ProfileModuleTest, TheCurrentBaseIsCheckedWhenRequired) {
    EXPECT_EQ(gameAPI::getStarBase(), nullptr);
    EXPECT_EQ(gameAPI::getStarBaseChecked(), nullptr);
    EXPECT_EQ(asserts.expressions(), Asserts{"gStarBase != nullptr"});
    auto* base = reinterpret_cast<gameAPI::StarBase*>(this);
    profile::setStarBase(base);
    EXPECT_EQ(gameAPI::getStarBaseChecked(), base);
    profile::releaseStarBase(nullptr); // another base: kept
    EXPECT_EQ(gameAPI::getStarBase(), base);
    profile::releaseStarBase(base);
    EXPECT_EQ(gameAPI::getStarBase(), nullptr);
}

} // namespace profile_test
