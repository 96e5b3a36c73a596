#include "native/network/gsprotocol/gsprotocol.h"

#include "native/core/event.h"
#include "native/core/vary.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/https_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace gsprotocol_test {

namespace {

test::HttpsServer& server() {
    static test::HttpsServer instance;
    return instance;
}

// The client over the plain test server: answers there are never valid envelopes, so these cases
// cover queueing, transport failures and unusable answers.
class GSProtocolTest : public gs_test::GSProtocolFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        startClient(server().url("/"), server().caFile());
    }
};

TEST(GSProtocolInit, FailsWithoutClientInformation) {
    event::init();
    vary::init();
    vary::QueueInfo info = {24, 0.0f, 10.0f, "ENGINE_VARY_APP_QUEUE"};
    ASSERT_TRUE(vary::createQueue(0, info));
    test::LogCapture log;
    EXPECT_FALSE(GSProtocol::init()); // no platform parameters
    EXPECT_TRUE(log.contains("Fail to initialize GSProtocol. Coudn't fill client info!"));
    EXPECT_EQ(GSProtocol::getDefaultQueue(), nullptr);
    EXPECT_EQ(vary::getNumObjects(0), 0);
    GSProtocol::shutdown(); // harmless after a failed start
    GSProtocol::_resetInfo();
    vary::shutdown();
    event::_reset();
}

TEST_F(GSProtocolTest, ShutdownDiscardsEverythingSilently) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(2, true, 5, 1, false);
    ASSERT_NE(GSProtocol::makeRequest("post/slow/300", "x", queue), nullptr);
    ASSERT_NE(GSProtocol::makeRequest("post/echo", "y", GSProtocol::getDefaultQueue()), nullptr);
    frame();
    GSProtocol::shutdown();
    EXPECT_EQ(GSProtocol::getDefaultQueue(), nullptr);
    EXPECT_FALSE(GSProtocol::hasQueue(queue));
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
    EXPECT_EQ(vary::getNumObjects(0), 1); // only the task system's handler is left
    EXPECT_TRUE(recorder.notices.empty());
    ASSERT_TRUE(GSProtocol::init()); // starts again cleanly; TearDown shuts it down
}

TEST_F(GSProtocolTest, DefaultQueueIsSerialWithOneAttempt) {
    GSProtocol::Queue* queue = GSProtocol::getDefaultQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(GSProtocol::hasQueue(queue));
    EXPECT_EQ(GSProtocol::getQueueCapacity(queue), 16u);
    EXPECT_EQ(GSProtocol::getQueueNumRequests(queue), 0u);
    EXPECT_FALSE(queue->parallel);
    EXPECT_EQ(queue->timeout, 15);
    EXPECT_EQ(queue->maxAttempts, 1);
    EXPECT_FALSE(queue->autoRemove);
    EXPECT_EQ(queue->numBuffers, 32u);
}

TEST_F(GSProtocolTest, QueueParametersAreChecked) {
    const struct {
        unsigned capacity;
        int timeout;
        bool ok;
    } cases[] = {{1, 1, true},  {32, 30, true}, {0, 5, false}, {33, 5, false},
                 {4, 0, false}, {4, -1, false}, {4, 31, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + "/" + std::to_string(c.timeout));
        test::LogCapture log;
        GSProtocol::Queue* queue = GSProtocol::createQueue(c.capacity, false, c.timeout, 1, false);
        EXPECT_EQ(queue != nullptr, c.ok);
        if (queue) {
            EXPECT_EQ(queue->numBuffers, 2 * c.capacity);
            EXPECT_TRUE(GSProtocol::removeQueue(queue));
            frame();
            EXPECT_FALSE(GSProtocol::hasQueue(queue));
        } else {
            EXPECT_TRUE(log.contains(
                "Couldn't create GS queue because params are invalid: capacity([1..32]) = " +
                std::to_string(c.capacity) + ", timeout(>0) = " + std::to_string(c.timeout) + ")!"));
        }
    }
}

TEST_F(GSProtocolTest, SixteenQueuesAtMost) {
    std::vector<GSProtocol::Queue*> queues;
    for (int i = 0; i < 15; ++i) // the default queue is the first
        queues.push_back(GSProtocol::createQueue(1, false, 5, 1, false));
    for (GSProtocol::Queue* queue : queues)
        EXPECT_NE(queue, nullptr);
    test::LogCapture log;
    EXPECT_EQ(GSProtocol::createQueue(1, false, 5, 1, false), nullptr);
    EXPECT_TRUE(log.contains("Couldn't create GS queue because limit is reached (16)!"));
}

TEST_F(GSProtocolTest, QueueTimeoutStaysWithinItsRange) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(2, false, 5, 1, false);
    const struct {
        int seconds;
        int expected;
    } cases[] = {{1, 1}, {30, 30}, {0, 30}, {31, 30}, {-1, 30}, {12, 12}};
    for (const auto& c : cases) {
        test::LogCapture log;
        GSProtocol::setQueueTimeout(queue, c.seconds);
        EXPECT_EQ(queue->timeout, c.expected) << c.seconds;
        EXPECT_EQ(log.contains("GS queue fail to setup timeout, value is invalid: '" +
                               std::to_string(c.seconds) + "'!"),
                  c.seconds < 1 || c.seconds > 30);
    }
}

TEST_F(GSProtocolTest, UnknownQueuesAreRefused) {
    GSProtocol::Queue* gone = GSProtocol::createQueue(2, false, 5, 1, false);
    ASSERT_TRUE(GSProtocol::removeQueue(gone));
    frame();
    test::LogCapture log;
    EXPECT_FALSE(GSProtocol::hasQueue(gone));
    EXPECT_FALSE(GSProtocol::removeQueue(gone));
    EXPECT_TRUE(log.contains("Couldn't remove GS queue, because it does not exists!"));
    EXPECT_FALSE(GSProtocol::cancelQueue(gone));
    EXPECT_TRUE(log.contains("Couldn't cancel GS queue, because it does not exists!"));
    EXPECT_EQ(GSProtocol::getQueueCapacity(gone), 0u);
    EXPECT_EQ(GSProtocol::getQueueNumRequests(nullptr), 0u);
    GSProtocol::setQueueTimeout(gone, 5);
    EXPECT_EQ(log.countOf("GS queue does not exists!"), 3u);
    EXPECT_EQ(GSProtocol::makeRequest("post/echo", "x", gone), nullptr);
    EXPECT_TRUE(log.contains("Couldn't make GS request, because queue does not exists!"));
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
}

// Script paths that resolve to the base URL itself name no action: refused, not asserted on.
TEST_F(GSProtocolTest, RequestForTheBaseURLIsRefused) {
    const std::string cases[] = {"/", server().url("/")};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        test::AssertCapture asserts;
        test::LogCapture log;
        EXPECT_EQ(GSProtocol::makeRequest(path.c_str(), "x", GSProtocol::getDefaultQueue()), nullptr);
        EXPECT_EQ(asserts.count(), 0u);
        EXPECT_TRUE(log.contains("names no action"));
        EXPECT_FALSE(GSProtocol::hasPendingRequests());
    }
    // A path below the base is still taken.
    EXPECT_NE(GSProtocol::makeRequest("/post/echo", "x", GSProtocol::getDefaultQueue()), nullptr);
}

TEST_F(GSProtocolTest, RequestStartsOnTheNextUpdate) {
    GSProtocol::Request* request =
        GSProtocol::makeRequest("post/status/503", "text", GSProtocol::getDefaultQueue());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->url.c_str(), server().url("/post/status/503"));
    EXPECT_FALSE(request->running);
    EXPECT_EQ(request->attempts, 0);
    EXPECT_TRUE(GSProtocol::hasPendingRequests());
    EXPECT_EQ(GSProtocol::getQueueNumRequests(GSProtocol::getDefaultQueue()), 1u);
    GSProtocol::update(0.016f);
    EXPECT_TRUE(request->running);
    EXPECT_EQ(request->attempts, 1);
    ASSERT_TRUE(pumpFinished(request));
}

TEST_F(GSProtocolTest, FullQueueRefusesAndListsItsRequests) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(2, false, 5, 1, false);
    ASSERT_NE(GSProtocol::makeRequest("post/slow/100", "a", queue), nullptr);
    ASSERT_NE(GSProtocol::makeRequest("post/echo", "b", queue), nullptr);
    test::LogCapture log;
    EXPECT_EQ(GSProtocol::makeRequest("post/echo", "c", queue), nullptr);
    EXPECT_TRUE(log.contains("Couldn't make GS request because requests limit in queue was reached (2)!"));
    EXPECT_TRUE(log.contains("request 0: " + server().url("/post/slow/100")));
    EXPECT_TRUE(log.contains("request 1: " + server().url("/post/echo")));
    EXPECT_EQ(GSProtocol::getQueueNumRequests(queue), 2u);
}

// Answers that are no envelope end the request at once, whatever attempts remain.
TEST_F(GSProtocolTest, UnusableAnswersFailWithoutRetry) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(4, true, 5, 4, false);
    const struct {
        const char* path;
        int errorCode;
        const char* message;
        std::string data;
    } cases[] = {
        {"post/status/503", 503, "Service unavailable", "status 503"},
        {"post/status/404", -100, "Invalid response", "status 404"},
        {"post/bytes/100", -100, "Invalid response", test::HttpsServer::pattern(100)},
        {"post/empty", -100, "Invalid response", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        recorder.notices.clear();
        test::LogCapture log;
        GSProtocol::Request* request = GSProtocol::makeRequest(c.path, "x", queue);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(pumpFinished(request));
        const gs_test::Notice& n = *recorder.finished(request);
        EXPECT_EQ(n.status, sFailed);
        EXPECT_EQ(n.errorCode, c.errorCode);
        EXPECT_EQ(n.errorName, "Error");
        EXPECT_EQ(n.errorMessage, c.message);
        EXPECT_EQ(n.data, c.data);
        EXPECT_EQ(n.resultCode, 0);
        EXPECT_EQ(n.queue, queue);
        EXPECT_EQ(n.url, server().url(std::string("/") + c.path));
        EXPECT_TRUE(recorder.of(EVENT_GS_REQUEST_RETRY).empty());
        EXPECT_TRUE(log.contains("returned server error code '"));
        // The completion left the queue empty.
        ASSERT_EQ(recorder.notices.size(), 2u);
        EXPECT_EQ(recorder.notices[1].id, EVENT_GS_QUEUE_EMPTY);
        EXPECT_EQ(recorder.notices[1].queue, queue);
        EXPECT_EQ(GSProtocol::getQueueNumRequests(queue), 0u);
    }
}

TEST_F(GSProtocolTest, EchoedBodyIsAnInvalidAnswerWithItsRawBytes) {
    GSProtocol::Request* request =
        GSProtocol::makeRequest("post/echo", "hello", GSProtocol::getDefaultQueue());
    ASSERT_NE(request, nullptr);
    const std::string body(reinterpret_cast<const char*>(request->bodyBuffer->data()),
                           request->bodyBuffer->size);
    EXPECT_NE(body.find("hello"), std::string::npos);
    ASSERT_TRUE(pumpFinished(request));
    EXPECT_EQ(recorder.finished(request)->errorCode, -100);
    EXPECT_EQ(recorder.finished(request)->data, body);
}

TEST_F(GSProtocolTest, TimeoutEndsARequestOfOneAttempt) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(1, false, 1, 1, false);
    // The answer leaves 30 s after the request came, far past the queue's 1 s.
    GSProtocol::Request* request = GSProtocol::makeRequest("post/slow/30000", "x", queue);
    ASSERT_TRUE(pumpFinished(request));
    const gs_test::Notice& n = *recorder.finished(request);
    EXPECT_EQ(n.status, sConnectionTimeout);
    EXPECT_EQ(n.errorCode, -101);
    EXPECT_EQ(n.errorName, "Error");
    EXPECT_EQ(n.errorMessage, "Operation timeout");
    EXPECT_EQ(n.resultCode, 28);
    EXPECT_TRUE(recorder.of(EVENT_GS_REQUEST_RETRY).empty());
    EXPECT_TRUE(recorder.of(EVENT_GS_CONNECTION_STATE).empty());
}

// A request failing at network level is tried maxAttempts times, waiting a growing random delay.
TEST_F(GSProtocolTest, NetworkFailuresAreRetriedWithBackOff) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(2, false, 5, 4, false);
    GSProtocol::Request* request = GSProtocol::makeRequest("post/drop/4000", "x", queue);
    ASSERT_NE(request, nullptr);
    const float ranges[3][2] = {{0.005f, 1.0f}, {1.0f, 2.0f}, {2.0f, 5.0f}};
    const float dt = 0.004f; // below the shortest back-off, so every drawn delay is seen
    size_t seenRetries = 0;
    const int postsBefore = server().numPosts();
    ASSERT_TRUE(pumpUntil(
        [&] {
            const size_t retries = recorder.of(EVENT_GS_REQUEST_RETRY).size();
            if (retries != seenRetries) {
                seenRetries = retries;
                // Drawn in this frame's update and already counted down by one step.
                EXPECT_FALSE(request->running);
                EXPECT_GE(request->delay, ranges[retries - 1][0] - dt - 1e-4f) << retries;
                EXPECT_LE(request->delay, ranges[retries - 1][1] - dt + 1e-4f) << retries;
            }
            return recorder.finished(request) != nullptr;
        },
        dt));
    EXPECT_EQ(server().numPosts() - postsBefore, 4);
    const std::vector<gs_test::Notice> retries = recorder.of(EVENT_GS_REQUEST_RETRY);
    ASSERT_EQ(retries.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(retries[i].attempts, i + 1);
        EXPECT_EQ(retries[i].status, GSProtocol::kStatusPending);
        EXPECT_EQ(retries[i].request, request);
    }
    const std::vector<gs_test::Notice> states = recorder.of(EVENT_GS_CONNECTION_STATE);
    ASSERT_EQ(states.size(), 3u);
    for (const gs_test::Notice& s : states) {
        EXPECT_EQ(s.state, 0);
        EXPECT_EQ(s.url, server().url("/post/drop/4000"));
    }
    const gs_test::Notice& n = *recorder.finished(request);
    EXPECT_EQ(n.status, sConnectionError);
    EXPECT_EQ(n.errorCode, -101);
    EXPECT_EQ(n.errorMessage, "Connection error");
    EXPECT_NE(n.resultCode, 0);
    EXPECT_EQ(recorder.of(EVENT_GS_REQUEST_FINISHED).size(), 1u);
}

// Only the head of a serial queue runs, also while it waits out a retry delay.
TEST_F(GSProtocolTest, SerialQueueKeepsOrderThroughRetries) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(4, false, 5, 2, false);
    GSProtocol::Request* first = GSProtocol::makeRequest("post/drop/4000", "1", queue);
    GSProtocol::Request* second = GSProtocol::makeRequest("post/status/503", "2", queue);
    GSProtocol::Request* third = GSProtocol::makeRequest("post/empty", "3", queue);
    ASSERT_TRUE(first && second && third);
    ASSERT_TRUE(pumpUntil([&] {
        if (!recorder.finished(first)) {
            EXPECT_FALSE(second->running);
            EXPECT_FALSE(third->running);
            EXPECT_EQ(second->attempts, 0);
        }
        return recorder.finished(third) != nullptr;
    }));
    const std::vector<gs_test::Notice> done = recorder.of(EVENT_GS_REQUEST_FINISHED);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].request, first);
    EXPECT_EQ(done[1].request, second);
    EXPECT_EQ(done[2].request, third);
    EXPECT_EQ(recorder.of(EVENT_GS_REQUEST_RETRY).size(), 1u);
    EXPECT_EQ(recorder.of(EVENT_GS_QUEUE_EMPTY).size(), 1u);
}

TEST_F(GSProtocolTest, ParallelQueueStartsEveryWaitingRequest) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(3, true, 5, 1, false);
    GSProtocol::Request* requests[3];
    for (auto& request : requests)
        request = GSProtocol::makeRequest("post/slow/200", "p", queue);
    GSProtocol::update(0.016f);
    for (GSProtocol::Request* request : requests)
        EXPECT_TRUE(request->running);
    ASSERT_TRUE(pumpUntil([&] { return recorder.of(EVENT_GS_REQUEST_FINISHED).size() == 3; }));
}

// A cancelled request announces its cancellation at once and nothing after it.
TEST_F(GSProtocolTest, CancelAnnouncesOnceAndReleases) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(2, false, 5, 1, false);
    GSProtocol::Request* request = GSProtocol::makeRequest("post/slow/300", "x", queue);
    frame();
    ASSERT_TRUE(request->running);
    EXPECT_TRUE(GSProtocol::cancelRequest(request));
    ASSERT_EQ(recorder.notices.size(), 1u); // posted before cancelRequest returned
    const gs_test::Notice& n = recorder.notices[0];
    EXPECT_EQ(n.id, EVENT_GS_REQUEST_FINISHED);
    EXPECT_EQ(n.request, request);
    EXPECT_EQ(n.status, sCancelled);
    EXPECT_EQ(n.resultCode, -1);
    EXPECT_EQ(GSProtocol::getQueueNumRequests(queue), 0u);
    pumpFor(600);
    EXPECT_EQ(recorder.notices.size(), 1u); // no queue-empty notice and no late completion
    test::LogCapture log;
    EXPECT_FALSE(GSProtocol::cancelRequest(request));
    EXPECT_TRUE(log.contains("Couldn't cancel GS request because it not exists!"));
}

// Listeners that cancel the request being announced are refused; the rest of its queue is cancelled.
TEST_F(GSProtocolTest, AnnouncedRequestCannotBeCancelledByItsListeners) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(3, false, 5, 2, false);
    GSProtocol::Request* first = GSProtocol::makeRequest("post/drop/4000", "1", queue);
    GSProtocol::Request* second = GSProtocol::makeRequest("post/echo", "2", queue);
    int refused = 0;
    recorder.onNotice = [&](const gs_test::Notice& notice) {
        GSProtocol::Request* request = notice.request; // the recorder may grow while we cancel
        GSProtocol::Queue* owner = notice.queue;
        if (request != first ||
            (notice.id != EVENT_GS_REQUEST_RETRY && notice.id != EVENT_GS_REQUEST_FINISHED))
            return;
        refused += GSProtocol::cancelRequest(request) ? 0 : 1;
        EXPECT_TRUE(GSProtocol::cancelQueue(owner));
    };
    test::LogCapture log;
    ASSERT_TRUE(pumpFinished(first, 0.25f));
    recorder.onNotice = nullptr;
    EXPECT_EQ(refused, 2); // during the retry notice and the completion
    EXPECT_TRUE(log.contains("Couldn't cancel GS request while its completion is announced"));
    // The retry went ahead; the second request was cancelled by the first notice, before it ever ran.
    EXPECT_EQ(recorder.finished(first)->status, sConnectionError);
    ASSERT_NE(recorder.finished(second), nullptr);
    EXPECT_EQ(recorder.finished(second)->status, sCancelled);
    EXPECT_EQ(recorder.of(EVENT_GS_REQUEST_FINISHED).size(), 2u);
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
}

TEST_F(GSProtocolTest, CancelQueueCancelsFrontFirst) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(3, false, 5, 1, false);
    GSProtocol::Request* requests[3];
    for (auto& request : requests)
        request = GSProtocol::makeRequest("post/slow/300", "x", queue);
    frame();
    EXPECT_TRUE(GSProtocol::cancelAllQueues());
    ASSERT_EQ(recorder.notices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.notices[i].request, requests[i]);
        EXPECT_EQ(recorder.notices[i].status, sCancelled);
    }
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
    pumpFor(500);
    EXPECT_EQ(recorder.notices.size(), 3u);
}

TEST_F(GSProtocolTest, RemovedQueueDiscardsItsRequestsSilently) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(2, true, 5, 1, false);
    ASSERT_NE(GSProtocol::makeRequest("post/slow/300", "x", queue), nullptr);
    ASSERT_NE(GSProtocol::makeRequest("post/echo", "y", queue), nullptr);
    frame();
    EXPECT_TRUE(GSProtocol::removeQueue(queue));
    EXPECT_TRUE(GSProtocol::hasQueue(queue)); // until the next update
    frame();
    EXPECT_FALSE(GSProtocol::hasQueue(queue));
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
    pumpFor(500);
    EXPECT_TRUE(recorder.notices.empty());
}

TEST_F(GSProtocolTest, AutoRemovedQueueGoesAfterItsLastCompletion) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(2, false, 5, 1, true);
    GSProtocol::Request* request = GSProtocol::makeRequest("post/status/503", "x", queue);
    ASSERT_TRUE(pumpFinished(request));
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_EQ(recorder.notices[1].id, EVENT_GS_QUEUE_EMPTY);
    EXPECT_FALSE(GSProtocol::hasQueue(queue));
}

TEST_F(GSProtocolTest, BufferBlocksAreReusedAndLargeAnswersGiveTheirsBack) {
    GSProtocol::Queue* queue = GSProtocol::createQueue(1, false, 5, 1, false);
    GSProtocol::Request* request = GSProtocol::makeRequest("post/status/503", "x", queue);
    ASSERT_NE(request, nullptr);
    DataBuffer* body = request->bodyBuffer;
    DataBuffer* response = request->responseBuffer;
    EXPECT_EQ(body, &queue->buffers[0]);
    EXPECT_EQ(response, &queue->buffers[1]);
    EXPECT_EQ(body->capacity, body->size + 256);
    EXPECT_EQ(response->capacity, GSProtocol::kResponseBufferSize + 256);
    EXPECT_EQ(body->position, 0);
    ASSERT_TRUE(pumpFinished(request));
    EXPECT_FALSE(body->inUse);
    EXPECT_FALSE(response->inUse);
    EXPECT_NE(response->data(), nullptr); // a small answer keeps its block

    recorder.notices.clear(); // a freed handle's address may come back
    GSProtocol::Request* again = GSProtocol::makeRequest("post/bytes/40000", "y", queue);
    EXPECT_EQ(again->bodyBuffer, body); // the smallest block that fits
    ASSERT_TRUE(pumpFinished(again));
    EXPECT_EQ(recorder.finished(again)->data.size(), 40000u);
    // The answer's block was larger than 32 KiB: freed after use.
    bool freed = false;
    for (uint32_t i = 0; i < queue->numBuffers; ++i)
        if (!queue->buffers[i].data() && queue->buffers[i].capacity == 0) freed = true;
    EXPECT_TRUE(freed);
}

// A transfer shares its request's body with the queue's buffer: a request cancelled while its body
// is still being sent lets go of the buffer, which the next request takes and writes at once; the
// bytes the worker still sends stay whole and the next request's bytes are its own. The sanitizers
// see the worker read no freed memory, and the server receives only whole bodies.
TEST_F(GSProtocolTest, ABodyStillSentWhenItsRequestIsCancelledStaysWholeAndItsBufferServesTheNext) {
    constexpr size_t kBodySize = 16u << 20;
    const std::string firstText = test::HttpsServer::pattern(kBodySize);
    const std::string nextText = test::HttpsServer::pattern(kBodySize, 7);
    const int releasedAfterMs[] = {0, 1, 3};
    for (int ms : releasedAfterMs) {
        SCOPED_TRACE("released " + std::to_string(ms) + " ms in");
        recorder.notices.clear();
        GSProtocol::Queue* queue = GSProtocol::createQueue(1, false, GSProtocol::kMaxQueueTimeout, 1, true);
        ASSERT_NE(queue, nullptr);
        GSProtocol::Request* first = GSProtocol::makeRequest("upload", firstText.c_str(), queue);
        ASSERT_NE(first, nullptr);
        DataBuffer* buffer = first->bodyBuffer;
        const std::string firstBody(reinterpret_cast<const char*>(buffer->data()), buffer->size);
        GSProtocol::update(0.0f);
        ASSERT_TRUE(first->running);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ASSERT_TRUE(GSProtocol::cancelRequest(first));
        recorder.notices.clear(); // the next request may take the cancelled one's address

        GSProtocol::Request* next = GSProtocol::makeRequest("upload", nextText.c_str(), queue);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->bodyBuffer, buffer); // the block that fits
        const std::string nextBody(reinterpret_cast<const char*>(buffer->data()), buffer->size);
        ASSERT_NE(nextBody, firstBody);
        const int uploads = server().numUploads(), firstUploads = server().uploadsOf(firstBody),
                  nextUploads = server().uploadsOf(nextBody);
        ASSERT_TRUE(pumpFinished(next));
        EXPECT_EQ(recorder.finished(next)->data, "ok");
        // Every worker has ended: the cancelled body reached the server whole or not at all.
        ASSERT_TRUE(pumpUntil([] { return kiv_curl::lentHandles() == 0; }));
        const int firstNow = server().uploadsOf(firstBody) - firstUploads;
        EXPECT_EQ(server().uploadsOf(nextBody) - nextUploads, 1);
        EXPECT_LE(firstNow, 1);
        EXPECT_EQ(server().numUploads() - uploads, 1 + firstNow) << "a body reached the server changed";
    }
}

TEST_F(GSProtocolTest, LongRunningRequestIsMarkedSlow) {
    // The answer leaves 30 s after the request came and the queue's time-out is the longest, 30 s:
    // the request is still running when it passes the threshold of 1 s, on any machine.
    GSProtocol::Queue* queue = GSProtocol::createQueue(1, false, GSProtocol::kMaxQueueTimeout, 1, false);
    GSProtocol::setQueueSlowThreshold(queue, 1);
    GSProtocol::Request* request = GSProtocol::makeRequest("post/slow/30000", "x", queue);
    // The handle is read only while no completion has freed it.
    ASSERT_TRUE(pumpUntil([&] { return recorder.finished(request) || request->slow; }));
    ASSERT_EQ(recorder.finished(request), nullptr);
    EXPECT_TRUE(request->running);
    EXPECT_TRUE(request->slow);
}

} // namespace

} // namespace gsprotocol_test
