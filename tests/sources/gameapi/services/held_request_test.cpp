#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/services/service_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace held_request_test {

using gameAPI::DailyRewards;

class HeldRequestTest : public test::ServiceFixture {};

// A base that stands through the game side's restart (a base kept for it) keeps its modules: the
// restart removes the request queue, and with it the calendar's unanswered request, without an
// answer. A later request, which may take the ended one's address, is not the calendar's, and the
// calendar can be asked again.
TEST_F(HeldRequestTest, AModuleRequestEndedWithItsQueueIsNotTakenForALaterOne) {
    constexpr const char* kOtherPath = "/proto_gs_api/other";
    gameServer().setHandler(DailyRewards::kUpdatePath,
                            [](const test::GameRequest&) { return test::GameAnswer::served().after(2000); });
    gameServer().setHandler(kOtherPath, [](const test::GameRequest&) { return test::GameAnswer::served(); });
    gameAPI::profile::init();
    gameAPI::StarBase* base = ownBase();
    base->getDailyRewards()->requestDailyRewards();
    ASSERT_EQ(GSProtocol::getQueueNumRequests(gameAPI::profile::getGameAPIQueue()), 1u);
    gameAPI::profile::setStarBase(nullptr); // the base stands: the fixture owns it
    gameAPI::profile::shutdown();
    GSProtocol::update(0.0f); // the removed queue goes, its requests with it
    gameAPI::profile::init();
    gameAPI::profile::setStarBase(base);

    test::LogCapture log;
    GSProtocol::Queue* queue = gameAPI::profile::getGameAPIQueue();
    ASSERT_NE(GSProtocol::makeRequest(kOtherPath, "", queue), nullptr);
    ASSERT_TRUE(pumpUntil([queue] { return GSProtocol::getQueueNumRequests(queue) == 0; }));
    ASSERT_EQ(requestsTo(kOtherPath).size(), 1u);
    EXPECT_FALSE(log.contains("the daily rewards answer does not parse"))
        << "another request's answer was the calendar's";

    const size_t asked = requestsTo(DailyRewards::kUpdatePath).size();
    gameServer().setHandler(DailyRewards::kUpdatePath,
                            [](const test::GameRequest&) { return test::GameAnswer::served(); });
    base->getDailyRewards()->requestDailyRewards();
    ASSERT_TRUE(pumpUntil([queue] { return GSProtocol::getQueueNumRequests(queue) == 0; }));
    EXPECT_EQ(requestsTo(DailyRewards::kUpdatePath).size(), asked + 1)
        << "the ended request still blocks a new one";
}

} // namespace held_request_test
