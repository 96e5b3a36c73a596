#include "native/network/stream/network_stream.h"

#include "native/network/protocol/answer_caps.h"

#include "native/core/event.h"
#include "native/core/memory.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/tools/memory_buffer.h"
#include "tests/support/https_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace network_stream_test {

namespace {

test::HttpsServer& server() {
    static test::HttpsServer instance;
    return instance;
}

// What the plain-function callbacks saw; reset by each test.
struct Seen {
    std::string body;
    std::vector<int> percents;
    std::vector<int> currents;
    int finishedCalls = 0;
    int finishedCount = -1;
    bool finishedOk = false;
    int bufferCalls = 0;
    bool bufferOk = false;
    int sizeCalls = 0;
    int size = -1;
    bool stopInProgress = false;
    bool keepBuffer = false;
    uint8_t* kept = nullptr;
    bool statsInCallback = false;
    bool statsForOtherUrl = true;
    std::string url;
};
Seen gSeen;

void onFinished(const char* url, int count, bool ok) {
    ++gSeen.finishedCalls;
    gSeen.finishedCount = count;
    gSeen.finishedOk = ok;
    gSeen.url = url;
}
void onProgress(const char*, int percent, int current, bool* stop) {
    gSeen.percents.push_back(percent);
    gSeen.currents.push_back(current);
    if (gSeen.stopInProgress) *stop = true;
}
void onData(const char*, const char* data, int size, bool* stop) {
    gSeen.body.append(data, size_t(size));
    if (gSeen.stopInProgress) *stop = true;
}
void onBuffer(const char* url, uint8_t* data, unsigned size, bool* keep, bool ok) {
    ++gSeen.bufferCalls;
    gSeen.bufferOk = ok;
    if (data) gSeen.body.assign(reinterpret_cast<const char*>(data), size);
    gSeen.statsInCallback = network_stream::getRequestStats(url) != nullptr;
    gSeen.statsForOtherUrl = network_stream::getRequestStats("https://127.0.0.1/other") != nullptr;
    if (gSeen.keepBuffer) {
        *keep = true;
        gSeen.kept = data;
    }
}
void onSize(const char*, int size) {
    ++gSeen.sizeCalls;
    gSeen.size = size;
}

class NetworkStreamTest : public testing::Test {
protected:
    void SetUp() override {
        gSeen = Seen();
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
        ASSERT_TRUE(server().running());
        server().setIgnoreRange(false);
        kiv_curl::setCaFile(server().caFile().c_str());
        ASSERT_TRUE(network_stream::init());
    }
    void TearDown() override {
        network_stream::shutdown();
        task::shutdown();
        vary::shutdown();
        event::_reset();
        kiv_curl::setCaFile(nullptr);
    }
    // Runs frames (the stream's handler sits in queue 0) until pred holds or 20 s pass.
    static bool pumpUntil(const std::function<bool()>& pred, int seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            task::update(0.0f);
            vary::update(0.01f);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    static void pumpFor(int milliseconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            task::update(0.0f);
            vary::update(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static std::string url(const std::string& path) { return server().url(path); }
};

TEST_F(NetworkStreamTest, DownloadIntoMemoryHandsTheWholeBodyAndItsVerdictOnce) {
    const struct {
        const char* path;
        std::string body;
        bool ok;
    } cases[] = {
        {"/bytes/1000", test::HttpsServer::pattern(1000), true},
        {"/empty", "", true},
        {"/status/404", "status 404", false},
        {"/drop/20000", test::HttpsServer::pattern(10000), false},
    };
    for (const auto& c : cases) {
        gSeen = Seen();
        ASSERT_TRUE(network_stream::startRequest(url(c.path).c_str(), &onBuffer)) << c.path;
        ASSERT_TRUE(pumpUntil([] { return gSeen.bufferCalls > 0; })) << c.path;
        pumpFor(20);
        EXPECT_EQ(gSeen.bufferCalls, 1) << c.path;
        EXPECT_EQ(gSeen.body, c.body) << c.path;
        EXPECT_EQ(gSeen.bufferOk, c.ok) << c.path;
    }
}

// Sizes only: the body of this case is too large to copy.
struct BufferVerdict {
    int calls = 0;
    unsigned size = 0;
    bool ok = true;
};
BufferVerdict gVerdict;

void onBufferVerdict(const char*, uint8_t*, unsigned size, bool*, bool ok) {
    ++gVerdict.calls;
    gVerdict.size = size;
    gVerdict.ok = ok;
}

// A body beyond what one memory block holds arrives cut: it must not be reported as received.
TEST_F(NetworkStreamTest, DownloadIntoMemoryBeyondTheBlockLimitFails) {
    const uint32_t total = MemoryBuffer::kMaxSize + 64 * 1024;
    gVerdict = BufferVerdict();
    test::LogCapture log;
    ASSERT_TRUE(
        network_stream::startRequest(url("/fill/" + std::to_string(total)).c_str(), &onBufferVerdict));
    // Over 256 MB through TLS, also under the thread sanitizer on a loaded machine: the bound only
    // catches a hang.
    ASSERT_TRUE(pumpUntil([] { return gVerdict.calls > 0; }, 900));
    EXPECT_EQ(gVerdict.calls, 1);
    EXPECT_LT(gVerdict.size, total);
    EXPECT_FALSE(gVerdict.ok);
    EXPECT_TRUE(log.contains("in memory!"));
}

// A body kept in memory is held to the transport's largest answer: one byte more fails with one
// line, and the part already kept is given up at once.
TEST_F(NetworkStreamTest, DownloadIntoMemoryPastTheTransportsSizeFails) {
    const struct {
        uint32_t size;
        bool ok;
    } cases[] = {{answer_caps::kAnswerBytes, true}, {answer_caps::kAnswerBytes + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        gVerdict = BufferVerdict();
        test::LogCapture log;
        ASSERT_TRUE(
            network_stream::startRequest(url("/fill/" + std::to_string(c.size)).c_str(), &onBufferVerdict));
        ASSERT_TRUE(pumpUntil([] { return gVerdict.calls > 0; }, 300));
        EXPECT_EQ(gVerdict.calls, 1);
        EXPECT_EQ(gVerdict.ok, c.ok);
        EXPECT_EQ(gVerdict.size, c.ok ? c.size : 0u);
        EXPECT_EQ(log.countOf("is longer than the 33554432 bytes of an answer, not kept in memory!"),
                  c.ok ? 0u : 1u)
            << log.text();
    }
}

TEST_F(NetworkStreamTest, KeptBufferBelongsToTheCallback) {
    gSeen.keepBuffer = true;
    ASSERT_TRUE(network_stream::startRequest(url("/bytes/1000").c_str(), &onBuffer));
    ASSERT_TRUE(pumpUntil([] { return gSeen.bufferCalls > 0; }));
    ASSERT_NE(gSeen.kept, nullptr);
    // Still readable after the callback returned; the sanitizer reports a use after free otherwise.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gSeen.kept), 1000), test::HttpsServer::pattern(1000));
    kiv_free(gSeen.kept);
}

TEST_F(NetworkStreamTest, StatsAnswerOnlyInsideTheFinishCallbackOfTheirUrl) {
    const std::string target = url("/bytes/1000");
    ASSERT_TRUE(network_stream::startRequest(target.c_str(), &onBuffer));
    ASSERT_TRUE(pumpUntil([] { return gSeen.bufferCalls > 0; }));
    EXPECT_TRUE(gSeen.statsInCallback);
    EXPECT_FALSE(gSeen.statsForOtherUrl);
    EXPECT_EQ(network_stream::getRequestStats(target.c_str()), nullptr);
    EXPECT_EQ(network_stream::getRequestStats(nullptr), nullptr);
}

TEST_F(NetworkStreamTest, SizeRequestReportsTheTotal) {
    const struct {
        const char* path;
        int size;
    } cases[] = {{"/bytes/12345", 12345}, {"/empty", 0}};
    for (const auto& c : cases) {
        gSeen = Seen();
        ASSERT_TRUE(network_stream::startRequestSize(url(c.path).c_str(), &onSize)) << c.path;
        ASSERT_TRUE(pumpUntil([] { return gSeen.sizeCalls > 0; })) << c.path;
        EXPECT_EQ(gSeen.size, c.size) << c.path;
    }
}

TEST_F(NetworkStreamTest, ChunkedDownloadResumesAndIgnoresTheStopFlag) {
    const struct {
        int offset;
        bool stop;
        std::string body;
    } cases[] = {
        {0, false, test::HttpsServer::pattern(5000)},
        {1000, false, test::HttpsServer::pattern(4000, 1000)},
        {0, true, test::HttpsServer::pattern(5000)},
    };
    for (const auto& c : cases) {
        gSeen = Seen();
        gSeen.stopInProgress = c.stop;
        ASSERT_TRUE(network_stream::startDownloadRequest(url("/bytes/5000").c_str(), &onFinished, &onProgress,
                                                         &onData, c.offset));
        ASSERT_TRUE(pumpUntil([] { return gSeen.finishedCalls > 0; })) << c.offset;
        EXPECT_EQ(gSeen.body, c.body) << c.offset;
        EXPECT_EQ(gSeen.finishedCount, int(c.body.size())) << c.offset;
        EXPECT_TRUE(gSeen.finishedOk) << c.offset;
        ASSERT_FALSE(gSeen.percents.empty());
        EXPECT_EQ(gSeen.percents.back(), 100);
    }
    EXPECT_EQ(server().lastRangeHeader(), "");
}

TEST_F(NetworkStreamTest, FailedDownloadReachesItsCallbackAsAFailure) {
    const char* const paths[] = {"/drop/20000", "/status/503"};
    for (const char* path : paths) {
        gSeen = Seen();
        ASSERT_TRUE(
            network_stream::startDownloadRequest(url(path).c_str(), &onFinished, nullptr, &onData, 0));
        ASSERT_TRUE(pumpUntil([] { return gSeen.finishedCalls > 0; })) << path;
        EXPECT_FALSE(gSeen.finishedOk) << path;
    }
}

TEST_F(NetworkStreamTest, ProgressOfTransfersBeyondTwentyOneMegabytesStaysInRange) {
    const int total = 30 * 1024 * 1024;
    ASSERT_TRUE(network_stream::startDownloadRequest(url("/fill/" + std::to_string(total)).c_str(),
                                                     &onFinished, &onProgress, nullptr, 0));
    ASSERT_TRUE(pumpUntil([] { return gSeen.finishedCalls > 0; }));
    EXPECT_EQ(gSeen.finishedCount, total);
    ASSERT_FALSE(gSeen.percents.empty());
    for (size_t i = 0; i < gSeen.percents.size(); ++i) {
        EXPECT_GE(gSeen.percents[i], 0);
        EXPECT_LE(gSeen.percents[i], 100);
        EXPECT_EQ(gSeen.percents[i], int(int64_t(gSeen.currents[i]) * 100 / total));
    }
    EXPECT_EQ(gSeen.percents.back(), 100);
}

TEST_F(NetworkStreamTest, UploadStoppedFromItsProgressGetsNoFurtherCallbacks) {
    const std::string data = test::HttpsServer::pattern(3000);
    const struct {
        bool stop;
        int finishedCalls;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        gSeen = Seen();
        gSeen.stopInProgress = c.stop;
        ASSERT_TRUE(network_stream::startUploadRequest(url("/upload").c_str(), data.data(), int(data.size()),
                                                       &onFinished, &onProgress));
        if (c.stop) {
            ASSERT_TRUE(pumpUntil([] { return !gSeen.percents.empty(); }));
            pumpFor(300);
            EXPECT_EQ(gSeen.percents.size(), 1u);
        } else {
            ASSERT_TRUE(pumpUntil([] { return gSeen.finishedCalls > 0; }));
            EXPECT_EQ(gSeen.finishedCount, 3000);
            EXPECT_EQ(server().lastUpload(), data);
        }
        EXPECT_EQ(gSeen.finishedCalls, c.finishedCalls);
    }
}

// Requests still running at shutdown are never reported; under the leak checker this also shows
// that their records are freed.
TEST_F(NetworkStreamTest, ShutdownWithRunningRequestsReportsNothingAndKeepsNothing) {
    // The answers come after 30 s: both still run at the shutdown, however slow the machine.
    ASSERT_TRUE(network_stream::startRequest(url("/slow/30000").c_str(), &onBuffer));
    ASSERT_TRUE(
        network_stream::startDownloadRequest(url("/slow/30000").c_str(), &onFinished, nullptr, nullptr, 0));
    pumpFor(20);
    network_stream::shutdown();
    task::update(0.0f);
    EXPECT_EQ(gSeen.bufferCalls, 0);
    EXPECT_EQ(gSeen.finishedCalls, 0);
    ASSERT_TRUE(network_stream::init()); // TearDown shuts the module down again
}

TEST_F(NetworkStreamTest, StartRefusesBadArguments) {
    const struct {
        int type;
        const char* url;
        const char* message;
    } cases[] = {
        {3, "https://127.0.0.1/x", "Fail to start network stream request, because type is invalid!"},
        {0, "", "Fail to start 'download stream', because url is invalid!"},
        {1, nullptr, "Fail to start 'request size', because url is invalid!"},
        {2, "", "Fail to start 'upload stream', because url is invalid!"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_FALSE(network_stream::startRequestImpl(c.type, c.url, &onFinished, &onProgress, &onData, 0,
                                                      nullptr, &onSize, nullptr, 0));
        EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
    network_stream::shutdown();
    test::LogCapture log;
    EXPECT_FALSE(network_stream::startRequest("https://127.0.0.1/x", &onBuffer));
    EXPECT_TRUE(log.contains(
        "Fail to start 'download stream' to url 'https://127.0.0.1/x', because API is invalid!"));
    pumpFor(20);
    EXPECT_EQ(gSeen.bufferCalls, 0);
}

} // namespace

} // namespace network_stream_test
