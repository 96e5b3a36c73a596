// Exception reports sent through the game-server client to the stand-in server.
#include "native/network/analytics/game_analytics.h"

#include "proto/analytics.pb.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/game_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace game_analytics_test {

namespace {

test::GameServer& server() {
    static test::GameServer instance;
    return instance;
}

class GameAnalyticsTest : public gs_test::GSProtocolFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
        game_analytics::_reset();
        startClient(server().baseURL(), server().caFile());
        ASSERT_TRUE(game_analytics::init());
        game_analytics::setHandleErrors(true);
    }
    void TearDown() override {
        game_analytics::shutdown();
        game_analytics::_reset();
        GSProtocolFixture::TearDown();
    }

    // Runs frames until every queued report has been answered.
    void sendAll() {
        ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
    }
    static kiv_proto::analytics::ExceptionEvent reportOf(const test::GameRequest& request) {
        kiv_proto::analytics::ExceptionEvent event;
        EXPECT_TRUE(event.ParseFromString(request.param(game_analytics::kReportKey)));
        return event;
    }
};

TEST_F(GameAnalyticsTest, SendsSignedReport) {
    const char* message = "[string \"scripts/GameLogic.lua\"]:123: attempt to index nil";
    game_analytics::trackException("Lua Error", message, true);
    sendAll();
    ASSERT_EQ(server().requestCount(), 1u);
    const test::GameRequest request = server().lastRequest();
    EXPECT_EQ(request.path, "/proto_gs_api/analytics/track_exception");
    EXPECT_TRUE(request.signatureValid);
    ASSERT_EQ(request.params.size(), 1u);
    const kiv_proto::analytics::ExceptionEvent event = reportOf(request);
    EXPECT_EQ(event.name(), "Lua Error [scripts/GameLogic.lua:123] 3442801443");
    ASSERT_EQ(event.kwargs_size(), 1);
    EXPECT_EQ(event.kwargs(0).key(), "msg");
    EXPECT_EQ(event.kwargs(0).string_value(), message);
}

TEST_F(GameAnalyticsTest, RepeatedMessageIsReportedOnce) {
    const struct {
        std::vector<const char*> messages;
        size_t reports;
    } cases[] = {{{"A", "A"}, 1}, {{"B", "C", "B"}, 3}};
    for (const auto& c : cases) {
        server().reset();
        for (const char* message : c.messages)
            game_analytics::trackException("Lua Error", message, false);
        sendAll();
        EXPECT_EQ(server().requestCount(), c.reports);
    }
}

TEST_F(GameAnalyticsTest, NothingIsSentWhenSwitchedOffOrEmpty) {
    game_analytics::setHandleErrors(false);
    game_analytics::trackException("Lua Error", "off", true);
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
    // The message did not count as reported while switched off.
    game_analytics::setHandleErrors(true);
    game_analytics::trackException("", "m", true);
    game_analytics::trackException("Lua Error", "", true);
    game_analytics::trackException(nullptr, "m", true);
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
    game_analytics::trackException("Lua Error", "off", true);
    EXPECT_TRUE(GSProtocol::hasPendingRequests());
    sendAll();
    EXPECT_EQ(server().requestCount(), 1u);
}

TEST_F(GameAnalyticsTest, FullQueueLosesReport) {
    test::LogCapture log;
    for (int i = 0; i < 17; ++i)
        game_analytics::trackException("plist_load", std::to_string(i).c_str(), false);
    EXPECT_TRUE(log.contains("requests limit in queue was reached (16)"));
    sendAll();
    EXPECT_EQ(server().requestCount(), 16u);
    // Reports leave one at a time, in order.
    const std::vector<test::GameRequest> requests = server().requests();
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(reportOf(requests[i]).kwargs(0).string_value(), std::to_string(i));
}

TEST_F(GameAnalyticsTest, FailedReportIsNotRetried) {
    server().queueAnswer(test::GameAnswer::dropped());
    game_analytics::trackException("Lua Error", "lost", false);
    sendAll();
    EXPECT_EQ(server().requestCount(), 1u);
    EXPECT_TRUE(recorder.of(EVENT_GS_REQUEST_RETRY).empty());
}

} // namespace

} // namespace game_analytics_test
