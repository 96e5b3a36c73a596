#include "native/network/gsprotocol/gsprotocol.h"

#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/gs_protocol.pb.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/game_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gsprotocol_game_server_test {

namespace {

test::GameServer& gameServer() {
    static test::GameServer instance;
    return instance;
}

const char kPlistPayload[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict><key>text</key><string>hello</string></dict></plist>\n";

// The client end to end against the game-server stand-in: signed envelopes, scripted answers.
class GSProtocolServerTest : public gs_test::GSProtocolFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(gameServer().running());
        gameServer().reset();
        startClient(gameServer().baseURL(), gameServer().caFile());
    }
};

TEST_F(GSProtocolServerTest, SignedRequestIsServed) {
    gs_protocol::KeyValues params;
    params.addString("name", "value");
    params.addValue("flag", true);
    gameServer().queueAnswer(test::GameAnswer::served("payload bytes"));
    GSProtocol::Request* request =
        GSProtocol::makeRequest("proto_gs_api/pvp_duel/search", &params, GSProtocol::getDefaultQueue());
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(pumpFinished(request));

    const test::GameRequest received = gameServer().lastRequest();
    EXPECT_EQ(received.path, "/proto_gs_api/pvp_duel/search");
    EXPECT_TRUE(received.signatureValid);
    EXPECT_EQ(received.param("name"), "value");
    EXPECT_EQ(received.param("flag"), std::string("\x01", 1));
    EXPECT_FALSE(received.hasData);
    EXPECT_EQ(received.clientInfo.account().id(), "account-7");

    const gs_test::Notice& n = *recorder.finished(request);
    EXPECT_EQ(n.status, sCompleted);
    EXPECT_EQ(n.data, "payload bytes");
    EXPECT_FALSE(n.hasInfo);
    EXPECT_EQ(n.errorCode, 0);
    EXPECT_EQ(n.errorName, "");
    EXPECT_EQ(n.errorMessage, "");
    EXPECT_EQ(n.resultCode, 0);
    EXPECT_EQ(n.url, gameServer().url("/proto_gs_api/pvp_duel/search"));
}

TEST_F(GSProtocolServerTest, TextGoesIntoTheEnvelopeData) {
    GSProtocol::Request* request =
        GSProtocol::makeRequest("proto_gs_api/notes", "some text", GSProtocol::getDefaultQueue());
    ASSERT_TRUE(pumpFinished(request));
    const test::GameRequest received = gameServer().lastRequest();
    EXPECT_TRUE(received.signatureValid);
    EXPECT_TRUE(received.hasData);
    EXPECT_EQ(received.data, "some text");
    EXPECT_TRUE(received.params.empty());
    EXPECT_EQ(recorder.finished(request)->status, sCompleted);
}

// A full URL gets the client information and a signature only over TLS; a plain one is refused
// before anything is queued.
TEST_F(GSProtocolServerTest, FullURLsAreRequestedOnlyOverHttps) {
    const std::string hostAndPath = "127.0.0.1:" + std::to_string(gameServer().port()) + "/proto_gs_api/full";
    test::LogCapture log;
    EXPECT_EQ(GSProtocol::makeRequest(("http://" + hostAndPath).c_str(), "x", GSProtocol::getDefaultQueue()),
              nullptr);
    EXPECT_TRUE(log.contains("refused: only https addresses get the client information")) << log.text();
    EXPECT_FALSE(GSProtocol::hasPendingRequests());

    GSProtocol::Request* request =
        GSProtocol::makeRequest(("https://" + hostAndPath).c_str(), "x", GSProtocol::getDefaultQueue());
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(pumpFinished(request));
    ASSERT_EQ(gameServer().requestCount(), 1u);
    EXPECT_EQ(gameServer().lastRequest().path, "/proto_gs_api/full");
    EXPECT_TRUE(gameServer().lastRequest().signatureValid);
}

// A plist payload is offered as info during the event, every time: the arena is reset after each.
TEST_F(GSProtocolServerTest, PlistPayloadIsOfferedAsInfo) {
    for (int i = 0; i < 3; ++i) {
        recorder.notices.clear(); // a freed handle's address may come back
        gameServer().queueAnswer(test::GameAnswer::served(kPlistPayload));
        GSProtocol::Request* request =
            GSProtocol::makeRequest("proto_gs_api/info", "x", GSProtocol::getDefaultQueue());
        ASSERT_TRUE(pumpFinished(request));
        const gs_test::Notice& n = *recorder.finished(request);
        EXPECT_EQ(n.status, sCompleted);
        EXPECT_TRUE(n.hasInfo);
        EXPECT_EQ(n.infoText, "hello");
        EXPECT_EQ(n.data, kPlistPayload);
    }
}

TEST_F(GSProtocolServerTest, RefusalsCarryTheServersError) {
    const struct {
        test::GameAnswer answer;
        int code;
        const char* name;
        const char* message;
        const char* logged;
    } cases[] = {
        {test::GameAnswer::refused(77, "NOT_ENOUGH", "not enough gold", "at line 3"), 77, "NOT_ENOUGH",
         "not enough gold", "returned error with code: NOT_ENOUGH (code: 77) - not enough gold"},
        {test::GameAnswer::refused(0, "", ""), -1, "Error", "Unknown error", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.notices.clear();
        test::LogCapture log;
        gameServer().queueAnswer(c.answer);
        GSProtocol::Request* request =
            GSProtocol::makeRequest("proto_gs_api/buy", "x", GSProtocol::getDefaultQueue());
        ASSERT_TRUE(pumpFinished(request));
        const gs_test::Notice& n = *recorder.finished(request);
        EXPECT_EQ(n.status, sFailed);
        EXPECT_EQ(n.errorCode, c.code);
        EXPECT_EQ(n.errorName, c.name);
        EXPECT_EQ(n.errorMessage, c.message);
        EXPECT_TRUE(n.data.empty());
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
            EXPECT_TRUE(log.contains("trace for error:\nat line 3"));
        }
        EXPECT_TRUE(recorder.of(EVENT_GS_REQUEST_RETRY).empty());
    }
}

TEST_F(GSProtocolServerTest, WrongSaltIsRefusedByTheServer) {
    gameServer().setSalt("0000000000000000");
    GSProtocol::Request* request =
        GSProtocol::makeRequest("proto_gs_api/buy", "x", GSProtocol::getDefaultQueue());
    ASSERT_TRUE(pumpFinished(request));
    EXPECT_FALSE(gameServer().lastRequest().signatureValid);
    EXPECT_EQ(recorder.finished(request)->status, sFailed);
    EXPECT_EQ(recorder.finished(request)->errorCode, test::GameServer::kBadSignatureCode);
}

TEST_F(GSProtocolServerTest, IncompleteResponseIsAnInvalidAnswer) {
    gs_protocol::Response partial;
    partial.set_server_info("info");
    partial.set_success(true); // no server_time
    gameServer().queueAnswer(test::GameAnswer::exactly(partial));
    GSProtocol::Request* request =
        GSProtocol::makeRequest("proto_gs_api/x", "x", GSProtocol::getDefaultQueue());
    ASSERT_TRUE(pumpFinished(request));
    const gs_test::Notice& n = *recorder.finished(request);
    EXPECT_EQ(n.status, sFailed);
    EXPECT_EQ(n.errorCode, -100);
    EXPECT_EQ(n.errorMessage, "Invalid response");
    EXPECT_EQ(n.data, partial.SerializePartialAsString());
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), 0); // nothing taken from an unparsed answer
}

// Served and refused answers both move the server clock and the per-answer values.
TEST_F(GSProtocolServerTest, AnswersCarryServerTimeAndValues) {
    gameServer().setServerTime(2000000000u);
    gameServer().setServerTag("tag-1");
    gameServer().setDebug(true);
    GSProtocol::Request* first =
        GSProtocol::makeRequest("proto_gs_api/a", "x", GSProtocol::getDefaultQueue());
    ASSERT_TRUE(pumpFinished(first));
    EXPECT_GE(GSProtocol::getServerTimeLastUpdate(), 2000000000);
    EXPECT_LE(GSProtocol::getServerTimeLastUpdate(), 2000000001);
    EXPECT_STREQ(GSProtocol::getServerTag(), "tag-1");
    EXPECT_STREQ(GSProtocol::getServerInfo(), "game-server stand-in");
    EXPECT_TRUE(GSProtocol::isDebug());

    // Past 2038 the clock still moves forward.
    gameServer().setServerTime(3000000000u);
    gameServer().queueAnswer(test::GameAnswer::refused(5, "NO", "no"));
    recorder.notices.clear(); // a freed handle's address may come back
    GSProtocol::Request* second =
        GSProtocol::makeRequest("proto_gs_api/b", "x", GSProtocol::getDefaultQueue());
    ASSERT_TRUE(pumpFinished(second));
    EXPECT_EQ(recorder.finished(second)->status, sFailed);
    EXPECT_GE(GSProtocol::getServerTimeLastUpdate(), int64_t(3000000000));
    EXPECT_GE(GSProtocol::getServerTimeCurrent(), int64_t(3000000000));

    // An HTTP failure carries no clock.
    const int64_t before = GSProtocol::getServerTimeLastUpdate();
    gameServer().setServerTime(3100000000u);
    gameServer().queueAnswer(test::GameAnswer::status(503));
    recorder.notices.clear();
    GSProtocol::Request* third =
        GSProtocol::makeRequest("proto_gs_api/c", "x", GSProtocol::getDefaultQueue());
    ASSERT_TRUE(pumpFinished(third));
    EXPECT_EQ(recorder.finished(third)->errorCode, 503);
    EXPECT_EQ(recorder.finished(third)->errorMessage, "Service unavailable");
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), before);
}

// Dropped connections are retried with the same signed body until an attempt gets through.
TEST_F(GSProtocolServerTest, DroppedConnectionsAreRetriedWithTheSameBody) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(2, false, 5, 3, false);
    gameServer().queueAnswer(test::GameAnswer::dropped());
    gameServer().queueAnswer(test::GameAnswer::dropped());
    gameServer().queueAnswer(test::GameAnswer::served("third time"));
    GSProtocol::Request* request = GSProtocol::makeRequest("proto_gs_api/retry", "x", queue);
    ASSERT_TRUE(pumpFinished(request, 0.25f));
    const std::vector<test::GameRequest> received = gameServer().requests();
    ASSERT_EQ(received.size(), 3u);
    for (const test::GameRequest& r : received) {
        EXPECT_TRUE(r.signatureValid);
        EXPECT_EQ(r.body, received[0].body);
    }
    EXPECT_EQ(recorder.of(EVENT_GS_REQUEST_RETRY).size(), 2u);
    EXPECT_EQ(recorder.of(EVENT_GS_CONNECTION_STATE).size(), 2u);
    const gs_test::Notice& n = *recorder.finished(request);
    EXPECT_EQ(n.status, sCompleted);
    EXPECT_EQ(n.data, "third time");
}

TEST_F(GSProtocolServerTest, SlowAnswerTimesOut) {
    // The answer leaves 30 s after the request came, far past the queue's 1 s: the client gives up
    // first on any machine, and the end of the test does not wait for the answer.
    GSProtocol::Queue* queue = GSProtocol::createQueue(1, false, 1, 1, false);
    gameServer().queueAnswer(test::GameAnswer::served("late").after(30000));
    GSProtocol::Request* request = GSProtocol::makeRequest("proto_gs_api/slow", "x", queue);
    ASSERT_TRUE(pumpFinished(request));
    EXPECT_EQ(recorder.finished(request)->status, sConnectionTimeout);
    EXPECT_EQ(recorder.finished(request)->errorCode, -101);
}

// The serial queue sends one request at a time; the parallel one lets a quick answer overtake.
// In the parallel case the slow answer waits until the quick one was reported, however long that
// takes on a loaded machine.
TEST_F(GSProtocolServerTest, SerialQueueKeepsOrderParallelDoesNot) {
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "serial");
        recorder.notices.clear();
        gameServer().reset();
        auto quickReported = std::make_shared<std::atomic<bool>>(false); // outlives a failed wait
        gameServer().setHandler("/proto_gs_api/slow", [parallel, quickReported](const test::GameRequest&) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (parallel && !*quickReported && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return test::GameAnswer::served("slow").after(parallel ? 0 : 400);
        });
        GSProtocol::Queue* queue = GSProtocol::createQueue(4, parallel, 5, 1, true);
        GSProtocol::Request* slow = GSProtocol::makeRequest("proto_gs_api/slow", "1", queue);
        GSProtocol::Request* quick = GSProtocol::makeRequest("proto_gs_api/quick", "2", queue);
        ASSERT_TRUE(pumpUntil([&] {
            const size_t finished = recorder.of(EVENT_GS_REQUEST_FINISHED).size();
            if (finished >= 1) *quickReported = true;
            return finished == 2;
        }));
        const std::vector<gs_test::Notice> done = recorder.of(EVENT_GS_REQUEST_FINISHED);
        EXPECT_EQ(done[0].request, parallel ? quick : slow);
        EXPECT_EQ(done[1].request, parallel ? slow : quick);
        const std::vector<test::GameRequest> received = gameServer().requests();
        ASSERT_EQ(received.size(), 2u);
        if (!parallel) {
            EXPECT_EQ(received[0].path, "/proto_gs_api/slow");
        }
        EXPECT_FALSE(GSProtocol::hasQueue(queue)); // removed after its last completion
    }
}

TEST_F(GSProtocolServerTest, CancelledRequestAnnouncesNothingMore) {
    gameServer().queueAnswer(test::GameAnswer::served("too late").after(500));
    GSProtocol::Request* request =
        GSProtocol::makeRequest("proto_gs_api/cancel", "x", GSProtocol::getDefaultQueue());
    frame();
    ASSERT_TRUE(gameServer().waitForRequests(1, 15000));
    EXPECT_TRUE(GSProtocol::cancelRequest(request));
    ASSERT_EQ(recorder.notices.size(), 1u);
    EXPECT_EQ(recorder.notices[0].status, sCancelled);
    pumpFor(900);
    EXPECT_EQ(recorder.notices.size(), 1u);
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
}

} // namespace

} // namespace gsprotocol_game_server_test
