#include "native/network/gsprotocol/impl/network_api_curl.h"

#include "native/core/event.h"
#include "native/core/task.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/stream/network_stream_api.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "proto/gs_protocol.pb.h"
#include "tests/support/assert_capture.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/https_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_clock.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace network_api_test {

namespace {

test::HttpsServer& server() {
    static test::HttpsServer instance;
    return instance;
}

// One request handle with its queue and buffers, as the game-server client would hand it over.
struct Call {
    explicit Call(const std::string& url, const std::string& body = "payload", int timeout = 10) {
        queue.timeout = timeout;
        request.queue = &queue;
        request.url.assignTruncated(url.c_str());
        request.bodyBuffer = &bodyBuffer;
        request.responseBuffer = &responseBuffer;
        if (!body.empty()) {
            bodyBuffer.reallocBuffer(int(body.size()), false);
            memcpy(bodyBuffer.writable(false), body.data(), body.size());
            bodyBuffer.size = uint32_t(body.size());
        }
    }
    ~Call() {
        bodyBuffer.freeMemory();
        responseBuffer.freeMemory();
    }
    std::string response() const {
        return responseBuffer.data()
                   ? std::string(reinterpret_cast<const char*>(responseBuffer.data()), responseBuffer.size)
                   : std::string();
    }

    GSProtocol::Queue queue = {};
    GSProtocol::Request request;
    DataBuffer bodyBuffer;
    DataBuffer responseBuffer;
};

struct Seen {
    int reports = 0;
    int errorCode = -1;
    int httpCode = -1;
    int curlCode = -1;
    std::string message;
    std::string body;
    double startTransfer = -1.0;
    bool statsValid = false;
};

// Records each report and then releases the request, as the owner of a request does.
class Recorder : public NetworkAPI::Listener {
public:
    NetworkAPI* api = nullptr;
    std::map<GSProtocol::Request*, Seen> seen;
    bool release = true;

    void onRequestFinished(GSProtocol::Request* request, int errorCode, int httpCode,
                           const char* errorMessage, int curlCode) override {
        Seen& s = seen[request];
        ++s.reports;
        s.errorCode = errorCode;
        s.httpCode = httpCode;
        s.curlCode = curlCode;
        s.message = errorMessage;
        s.statsValid = request->stats.valid;
        if (request->responseBuffer->data())
            s.body.assign(reinterpret_cast<const char*>(request->responseBuffer->data()),
                          request->responseBuffer->size);
        s.startTransfer = api->getStartTransferTime(request);
        if (release) {
            EXPECT_TRUE(api->releaseRequest(request));
        }
    }
};

class NetworkApiTest : public testing::Test {
protected:
    void SetUp() override {
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
        ASSERT_TRUE(server().running());
        kiv_curl::setCaFile(server().caFile().c_str());
        api = NetworkAPI::create(0, &recorder);
        ASSERT_TRUE(api);
        recorder.api = api;
    }
    void TearDown() override {
        NetworkAPI::destroyAPI(api);
        task::shutdown();
        vary::shutdown();
        event::_reset();
        kiv_curl::setCaFile(nullptr);
    }

    NetworkAPICurl* curlApi() { return static_cast<NetworkAPICurl*>(api); }

    // Runs frames until pred holds or 60 s pass: a bound for a hang (32 MiB through TLS under the
    // thread sanitizer on two loaded cores took over 20 s).
    bool pumpUntil(const std::function<bool()>& pred) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            task::update(0.0f);
            api->update(0.0f);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool pumpReported(Call& call) {
        return pumpUntil([&] { return recorder.seen[&call.request].reports > 0; });
    }
    void pumpFor(int milliseconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            task::update(0.0f);
            api->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Frames until every worker task has been reported finished.
    bool pumpIdle() {
        return pumpUntil([&] { return curlApi()->getNumTransfers() == 0; });
    }

    Recorder recorder;
    NetworkAPI* api = nullptr;
};

TEST(NetworkApiNames, ErrorNamesAreTheStreamTransportsForEveryCode) {
    static_assert(int(NetworkAPI::numErrorCodes) == int(NetworkStreamAPI::numErrorCodes));
    EXPECT_STREQ(NetworkAPI::getErrorName(NetworkAPI::ecTimeout), "Timeout");
    for (int code = -2; code <= NetworkAPI::numErrorCodes + 2; ++code)
        EXPECT_STREQ(NetworkAPI::getErrorName(code), NetworkStreamAPI::getErrorName(code)) << code;
}

TEST(NetworkApiCreate, UnknownTypeIsRefused) {
    event::init();
    test::AssertCapture asserts;
    EXPECT_EQ(NetworkAPI::create(1, nullptr), nullptr);
    EXPECT_TRUE(asserts.has("Unknown Network API Type!"));
    NetworkAPI::destroyAPI(nullptr); // ignored
    event::_reset();
}

TEST(DataBufferTest, ReallocZeroFillsAndKeepsDataOnRequest) {
    DataBuffer buffer;
    ASSERT_TRUE(buffer.reallocBuffer(4, false));
    EXPECT_EQ(buffer.capacity, 4u);
    memcpy(buffer.writable(false), "abcd", 4);
    buffer.size = 4;

    ASSERT_TRUE(buffer.reallocBuffer(8, true));
    EXPECT_EQ(buffer.capacity, 8u);
    EXPECT_EQ(buffer.size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 8), std::string("abcd\0\0\0\0", 8));

    ASSERT_TRUE(buffer.reallocBuffer(6, false));
    EXPECT_EQ(buffer.size, 4u); // untouched, the caller resets it
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 6), std::string(6, '\0'));

    // A shrinking copy never reads or writes past the new block.
    memcpy(buffer.writable(false), "abcdef", 6);
    buffer.size = 6;
    ASSERT_TRUE(buffer.reallocBuffer(3, true));
    EXPECT_EQ(buffer.size, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 3), "abc");
    buffer.freeMemory();
}

// Bytes another holder (a transfer) still reads are never written: the buffer writes into a block
// of its own, its content kept on request, and the holder keeps the bytes it had until it lets go.
TEST(DataBufferTest, WritingMemoryAnotherHolderReadsGivesTheBufferABlockOfItsOwn) {
    const struct {
        const char* name;
        bool held;
        bool keepData;
        std::string written; // what the buffer reads before it is written
    } cases[] = {
        {"alone", false, false, "abcd"},
        {"held, content kept", true, true, "abcd"},
        {"held, content dropped", true, false, std::string(4, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataBuffer buffer;
        ASSERT_TRUE(buffer.reallocBuffer(4, false));
        memcpy(buffer.writable(false), "abcd", 4);
        buffer.size = 4;
        const uint8_t* before = buffer.data();
        SharedBytes holder;
        if (c.held) holder = buffer.shared();
        uint8_t* bytes = buffer.writable(c.keepData);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes == before, !c.held);
        EXPECT_EQ(buffer.capacity, 4u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), c.written);
        memcpy(bytes, "wxyz", 4);
        if (c.held) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder.get()), 4), "abcd");
        }
        // The buffer lets go first: the holder's bytes stay until it does too (the sanitizers see).
        buffer.freeMemory();
        if (c.held) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(holder.get()), 4), "abcd");
        }
    }
}

TEST(DataBufferTest, FailedReallocLeavesBufferUnchanged) {
    DataBuffer buffer;
    ASSERT_TRUE(buffer.reallocBuffer(4, false));
    const uint8_t* before = buffer.data();
    test::LogCapture log;
    EXPECT_FALSE(buffer.reallocBuffer(-5, false));
    EXPECT_TRUE(log.contains("Fail to realloc buffer to size '-5'!!!"));
    EXPECT_EQ(buffer.data(), before);
    EXPECT_EQ(buffer.capacity, 4u);
    buffer.freeMemory();
}

TEST_F(NetworkApiTest, SerializesMessagesWithinTheBufferCapacity) {
    gs_protocol::KeyValues message;
    message.addString("key", "a value of some length");
    const std::string expected = message.SerializeAsString();
    EXPECT_EQ(api->getMessageSize(message), int(expected.size()));

    DataBuffer small;
    ASSERT_TRUE(small.reallocBuffer(int(expected.size()) - 1, false));
    small.size = 3;
    EXPECT_FALSE(api->serializeMessage(message, &small));
    EXPECT_EQ(small.size, 3u); // unchanged
    small.freeMemory();

    DataBuffer fitting;
    ASSERT_TRUE(fitting.reallocBuffer(int(expected.size()), false));
    EXPECT_TRUE(api->serializeMessage(message, &fitting));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fitting.data()), fitting.size), expected);
    fitting.freeMemory();
}

// Answers of the server arrive as they are: HTTP errors are no transport errors.
TEST_F(NetworkApiTest, AnswersArriveWithStatusAndBody) {
    const struct {
        const char* path;
        int httpCode;
        std::string body;
    } cases[] = {
        {"/post/echo", 200, "payload"},
        {"/post/status/503", 503, "status 503"},
        {"/post/status/404", 404, "status 404"},
        {"/post/bytes/70000", 200, test::HttpsServer::pattern(70000)},
        {"/post/chunked/9000", 200, test::HttpsServer::pattern(9000)}, // no length: grows from 256 bytes
        {"/post/empty", 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        recorder.seen.clear(); // each case's handle may sit at the same address
        Call call(server().url(c.path));
        ASSERT_TRUE(api->createRequest(&call.request));
        EXPECT_NE(call.request.api, nullptr);
        ASSERT_TRUE(pumpReported(call));
        const Seen& s = recorder.seen[&call.request];
        EXPECT_EQ(s.reports, 1);
        EXPECT_EQ(s.errorCode, NetworkAPI::ecOk);
        EXPECT_EQ(s.curlCode, 0);
        EXPECT_EQ(s.message, "");
        EXPECT_EQ(s.httpCode, c.httpCode);
        EXPECT_EQ(s.body, c.body);
        EXPECT_TRUE(s.statsValid);
        EXPECT_GT(s.startTransfer, 0.0);
        EXPECT_EQ(call.request.api, nullptr); // released by the listener
        EXPECT_EQ(call.response(), c.body);
        EXPECT_GE(call.responseBuffer.capacity, call.responseBuffer.size);
        if (c.body.empty()) {
            EXPECT_EQ(call.responseBuffer.data(), nullptr);
            EXPECT_EQ(call.responseBuffer.capacity, 0u);
        }
    }
}

TEST_F(NetworkApiTest, PostsBodyWithItsHeaders) {
    std::string body("\x01\x00\x02 binary", 9);
    Call call(server().url("/post/echo"), body);
    ASSERT_TRUE(api->createRequest(&call.request));
    // The caller may write its buffer at once: the transfer keeps the bytes it was given.
    memset(call.bodyBuffer.writable(true), 'x', call.bodyBuffer.size);
    ASSERT_TRUE(pumpReported(call));
    EXPECT_EQ(recorder.seen[&call.request].body, body);
    EXPECT_EQ(server().lastPostHeader("Content-Type"), "application/octet-stream");
    EXPECT_EQ(server().lastPostHeader("User-Agent"), "kiv");
    EXPECT_EQ(server().lastPostHeader("Expect"), "");
}

TEST_F(NetworkApiTest, EmptyBodyIsPostedAsEmpty) {
    Call call(server().url("/post/echo"), "");
    ASSERT_TRUE(api->createRequest(&call.request));
    ASSERT_TRUE(pumpReported(call));
    EXPECT_EQ(recorder.seen[&call.request].httpCode, 200);
    EXPECT_EQ(recorder.seen[&call.request].body, "");
    EXPECT_EQ(server().lastPostHeader("Content-Length"), "0");
}

TEST_F(NetworkApiTest, TimeoutOfTheQueueIsReported) {
    // The answer leaves 30 s after the request came, far past the queue's 1 s.
    Call call(server().url("/post/slow/30000"), "x", 1);
    ASSERT_TRUE(api->createRequest(&call.request));
    ASSERT_TRUE(pumpReported(call));
    const Seen& s = recorder.seen[&call.request];
    EXPECT_EQ(s.errorCode, NetworkAPI::ecTimeout);
    EXPECT_EQ(s.curlCode, int(CURLE_OPERATION_TIMEDOUT));
    EXPECT_EQ(s.message, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    EXPECT_EQ(s.httpCode, 0);
}

TEST_F(NetworkApiTest, TransferFailuresAreNetworkErrors) {
    Call dropped(server().url("/post/drop/20000"));
    ASSERT_TRUE(api->createRequest(&dropped.request));
    ASSERT_TRUE(pumpReported(dropped));
    EXPECT_EQ(recorder.seen[&dropped.request].errorCode, NetworkAPI::ecNetworkError);
    EXPECT_NE(recorder.seen[&dropped.request].curlCode, 0);
    EXPECT_EQ(recorder.seen[&dropped.request].message,
              curl_easy_strerror(CURLcode(recorder.seen[&dropped.request].curlCode)));
}

TEST_F(NetworkApiTest, UntrustedCertificateIsRefused) {
    kiv_curl::setCaFile(nullptr); // the system's authorities do not know the test certificate
    Call call(server().url("/post/echo"));
    ASSERT_TRUE(api->createRequest(&call.request));
    ASSERT_TRUE(pumpReported(call));
    const Seen& s = recorder.seen[&call.request];
    EXPECT_EQ(s.errorCode, NetworkAPI::ecNetworkError);
    EXPECT_TRUE(s.curlCode == CURLE_PEER_FAILED_VERIFICATION || s.curlCode == CURLE_SSL_CACERT_BADFILE)
        << s.curlCode;
    EXPECT_EQ(s.httpCode, 0);
    EXPECT_EQ(s.body, "");
}

// A plain HTTP server on 127.0.0.1 that would answer every request.
class PlainServer {
public:
    PlainServer() {
        mServer.Post("/post/echo", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            res.set_content(req.body, "application/octet-stream");
        });
        mServer.Get("/plain", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content("plain", "text/plain");
        });
        mServer.set_keep_alive_max_count(1); // no idle connection holds up stop()
        mPort = mServer.bind_to_any_port("127.0.0.1");
        if (mPort > 0) mThread = std::thread([this] { mServer.listen_after_bind(); });
        for (int i = 0; i < 500 && mPort > 0 && !mServer.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~PlainServer() {
        mServer.stop();
        if (mThread.joinable()) mThread.join();
    }
    bool running() const { return mPort > 0; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

    std::atomic<int> requests{0};

private:
    httplib::Server mServer;
    std::thread mThread;
    int mPort = -1;
};

size_t appendTo(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

TEST_F(NetworkApiTest, PlainHttpIsRefusedAndThePooledHandleStaysHttpsOnly) {
    PlainServer plain;
    ASSERT_TRUE(plain.running());
    Call call(plain.url("/post/echo"));
    ASSERT_TRUE(api->createRequest(&call.request));
    ASSERT_TRUE(pumpReported(call));
    const Seen& s = recorder.seen[&call.request];
    EXPECT_EQ(s.errorCode, NetworkAPI::ecNetworkError);
    EXPECT_EQ(s.curlCode, int(CURLE_UNSUPPORTED_PROTOCOL));
    EXPECT_EQ(s.httpCode, 0);
    EXPECT_EQ(plain.requests, 0);

    // The handle went back to the shared pool; its next borrower, here a download, is held to
    // HTTPS as every transfer is.
    CURL* handle = kiv_curl::obtainHandle();
    ASSERT_NE(handle, nullptr);
    std::string answer;
    const std::string url = plain.url("/plain");
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendTo);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    EXPECT_EQ(curl_easy_perform(handle), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(plain.requests, 0);
    kiv_curl::freeHandle(handle);
}

TEST_F(NetworkApiTest, OversizedAnswerFailsTheTransfer) {
    const uint32_t size = NetworkAPICurl::kMaxResponseSize + 1;
    // 32 MiB through TLS: the transfer's time limit only catches a hang, also on a loaded machine.
    Call call(server().url("/post/fill/" + std::to_string(size)), "payload", 300);
    ASSERT_TRUE(api->createRequest(&call.request));
    ASSERT_TRUE(pumpReported(call));
    EXPECT_EQ(recorder.seen[&call.request].errorCode, NetworkAPI::ecNetworkError);
    EXPECT_EQ(recorder.seen[&call.request].curlCode, int(CURLE_WRITE_ERROR));
}

TEST_F(NetworkApiTest, CancelledTransferIsNeverReported) {
    // The answer is held until the test lets it go and the request's own timeout is later still:
    // a cancelled worker stops within curl's next progress call, before the answer exists.
    Call call(server().url("/post/held"), "payload", 60);
    ASSERT_TRUE(api->createRequest(&call.request));
    EXPECT_TRUE(api->cancelRequest(&call.request));
    // The worker stops without waiting for the answer, and its end is reported to nobody.
    ASSERT_TRUE(pumpIdle());
    EXPECT_EQ(server().heldAnswered(), 0) << "the worker waited for the answer";
    server().releaseHeld();
    EXPECT_EQ(recorder.seen.count(&call.request), 0u);
    EXPECT_NE(call.request.api, nullptr); // kept until the owner releases it
    EXPECT_TRUE(api->releaseRequest(&call.request));
    EXPECT_EQ(call.request.api, nullptr);
    EXPECT_FALSE(api->cancelRequest(&call.request));
    EXPECT_FALSE(api->releaseRequest(&call.request));
}

TEST_F(NetworkApiTest, ReleaseWhileRunningLetsTheWorkerFreeIt) {
    // The answer is held until the test lets it go and the request's own timeout is later still:
    // a release that waited for the worker would return only after the answer, one that lets it
    // go returns before it exists.
    Call call(server().url("/post/held"), "payload", 60);
    const int posts = server().numPosts();
    ASSERT_TRUE(api->createRequest(&call.request));
    ASSERT_TRUE(pumpUntil([&] { return server().numPosts() > posts; })); // the worker waits for the answer
    EXPECT_TRUE(api->releaseRequest(&call.request));
    EXPECT_EQ(server().heldAnswered(), 0) << "the release waited for the worker";
    server().releaseHeld();
    EXPECT_EQ(call.request.api, nullptr);
    EXPECT_EQ(curlApi()->getNumTransfers(), 0u);
    // The task-finished event that follows matches nothing; the sanitizers see no leak or reuse.
    pumpFor(300);
    EXPECT_EQ(recorder.seen.count(&call.request), 0u);
}

// Releases at every moment of a transfer's life: before the worker starts, while it connects, while
// it waits, after it ended but before its end was reported. Each transfer is freed exactly once.
TEST_F(NetworkApiTest, ReleaseRacesWithTheWorker) {
    std::vector<std::unique_ptr<Call>> calls;
    for (int i = 0; i < 24; ++i) {
        calls.push_back(std::make_unique<Call>(server().url(i % 2 ? "/post/echo" : "/post/slow/50")));
        ASSERT_TRUE(api->createRequest(&calls.back()->request));
        if (i % 3) std::this_thread::sleep_for(std::chrono::milliseconds(i * 3));
        EXPECT_TRUE(api->releaseRequest(&calls.back()->request));
    }
    EXPECT_EQ(curlApi()->getNumTransfers(), 0u);
    pumpFor(300);
    EXPECT_TRUE(recorder.seen.empty());
}

// The same races on a handle whose last transfer was answered, whose requests the main thread
// sends before their worker runs; every handle comes back and the next request is answered.
TEST_F(NetworkApiTest, ReleaseRacesWithTheWorkerAfterAnAnswer) {
    Call answered(server().url("/post/echo"));
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        recorder.seen.clear();
        ASSERT_TRUE(api->createRequest(&answered.request));
        ASSERT_TRUE(pumpReported(answered)); // released by the recorder: its handle is the next lent
        Call call(server().url(i % 2 ? "/post/echo" : "/post/slow/50"));
        ASSERT_TRUE(api->createRequest(&call.request));
        if (i % 3) std::this_thread::sleep_for(std::chrono::milliseconds(i * 3));
        EXPECT_TRUE(api->releaseRequest(&call.request));
        EXPECT_EQ(recorder.seen.count(&call.request), 0u);
    }
    EXPECT_TRUE(pumpUntil([] { return kiv_curl::lentHandles() == 0; }))
        << "a released transfer kept its handle";
    recorder.seen.clear();
    ASSERT_TRUE(api->createRequest(&answered.request));
    ASSERT_TRUE(pumpReported(answered));
    EXPECT_EQ(recorder.seen[&answered.request].body, "payload");
}

// Requests one after another go over one kept connection; a connection the server drops is
// replaced for the request after it.
TEST_F(NetworkApiTest, RequestsInARowKeepTheirConnection) {
    const struct {
        const char* path;
        int errorCode;
        bool keptConnection; // sent over the connection of the request before
    } rows[] = {
        {"/post/echo", NetworkAPI::ecOk, false},
        {"/post/echo", NetworkAPI::ecOk, true},
        {"/post/echo", NetworkAPI::ecOk, true},
        {"/post/drop/64", NetworkAPI::ecNetworkError, true}, // the server closes it after half
        {"/post/echo", NetworkAPI::ecOk, false},
        {"/post/echo", NetworkAPI::ecOk, true},
    };
    int port = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + (row.keptConnection ? ", kept" : ", new"));
        recorder.seen.clear(); // each row's call may take the last one's address
        Call call(server().url(row.path));
        ASSERT_TRUE(api->createRequest(&call.request));
        ASSERT_TRUE(pumpReported(call));
        const Seen& seen = recorder.seen[&call.request];
        EXPECT_EQ(seen.errorCode, row.errorCode) << seen.message;
        if (row.errorCode == NetworkAPI::ecOk) {
            EXPECT_EQ(seen.body, "payload");
        }
        if (row.keptConnection) {
            EXPECT_EQ(server().lastPostPort(), port);
        }
        port = server().lastPostPort();
    }
}

// A server whose keep-alive ran out closes the kept connection after each answer without saying so:
// each next request finds it dead and goes again on a fresh one, which libcurl counts in the pooled
// handle and, unless the handle is reset when lent, fails at the sixth.
TEST_F(NetworkApiTest, EveryRequestIsAnsweredWhenTheServerClosesEachKeptConnection) {
    test::ClosingHttpsServer closing;
    ASSERT_TRUE(closing.running());
    kiv_curl::setCaFile(closing.caFile().c_str());
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        recorder.seen.clear(); // each call may take the last one's address
        Call call(closing.url("/echo"), "body " + std::to_string(i));
        ASSERT_TRUE(api->createRequest(&call.request));
        ASSERT_TRUE(pumpReported(call));
        const Seen& seen = recorder.seen[&call.request];
        ASSERT_EQ(seen.errorCode, NetworkAPI::ecOk) << seen.message;
        EXPECT_EQ(seen.body, "body " + std::to_string(i));
        ASSERT_TRUE(closing.waitClosed(i + 1));
    }
    EXPECT_EQ(kiv_curl::lentHandles(), 0u);
}

std::atomic<int64_t> gNow{1000 * kiv_time::kCounterFrequency};
int64_t drivenCounter() {
    return gNow.load();
}

// The main thread sends a request itself only on a connection whose last transfer went well and
// ended less than the limit ago by the program's clock: a connection idle longer may be closed by
// the server, and opening a new one would run its TLS set-up on the main thread. The worker then
// takes every step, and the answer comes all the same.
TEST_F(NetworkApiTest, TheMainThreadTakesTheFirstStepOnlyOnAConnectionUsedRecently) {
    struct ClockScope {
        ClockScope() { kiv_time::detail::setCounterSource(&drivenCounter); }
        ~ClockScope() { kiv_time::detail::setCounterSource(nullptr); }
    } clock;
    const int64_t second = kiv_time::kCounterFrequency;
    const struct {
        const char* name;
        const char* before; // the request the handle's last transfer made
        int64_t idle;       // counter ticks between its end and the next request
        bool mainStep;
    } rows[] = {
        {"answered, then idle 0.5 s", "/post/echo", second / 2, true},
        {"answered, then idle just under the limit", "/post/echo", 2 * second - 1, true},
        {"answered, then idle for the limit", "/post/echo", 2 * second, false},
        {"answered, then idle 6 s", "/post/echo", 6 * second, false},
        {"answered, and the clock went back", "/post/echo", -second, false},
        {"failed just now", "/post/drop/64", 0, false},
    };
    static_assert(NetworkAPICurl::kMainStepIdleLimit == 2, "the rows are written for a limit of 2 s");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.seen.clear(); // each call may take the last one's address
        Call before(server().url(row.before));
        ASSERT_TRUE(api->createRequest(&before.request));
        ASSERT_TRUE(pumpReported(before));
        ASSERT_TRUE(pumpIdle());
        gNow += row.idle;
        const size_t steps = curlApi()->getNumMainSteps();
        Call call(server().url("/post/echo"), row.name);
        ASSERT_TRUE(api->createRequest(&call.request));
        EXPECT_EQ(curlApi()->getNumMainSteps() - steps, row.mainStep ? 1u : 0u);
        ASSERT_TRUE(pumpReported(call));
        EXPECT_EQ(recorder.seen[&call.request].errorCode, NetworkAPI::ecOk)
            << recorder.seen[&call.request].message;
        EXPECT_EQ(recorder.seen[&call.request].body, row.name);
    }
}

// The transfer shares the body's memory with the request's buffer instead of copying it: a 16 MiB
// body costs createRequest no copy on the main thread (the copy took 15-20 ms of it, optimised), and
// the bytes stay the transfer's after its release, while the buffer is freed and written anew for
// the next request, which the server receives as written.
TEST_F(NetworkApiTest, ABodyIsSharedWithItsTransferAndOutlivesTheRelease) {
    constexpr size_t kBodySize = 16u << 20;
    const std::string first = test::HttpsServer::pattern(kBodySize);
    const std::string next = test::HttpsServer::pattern(kBodySize, 5);
    const int releasedAfterMs[] = {0, 1, 3};
    for (int ms : releasedAfterMs) {
        SCOPED_TRACE("released " + std::to_string(ms) + " ms in");
        recorder.seen.clear();
        ASSERT_TRUE(pumpUntil([] { return kiv_curl::lentHandles() == 0; }));
        Call call(server().url("/upload"), first, 60);
        const int uploads = server().numUploads(), firstUploads = server().uploadsOf(first),
                  nextUploads = server().uploadsOf(next);
        const size_t heapBefore = test::heapInUse();
        const double cpuBefore = test::threadSeconds();
        ASSERT_TRUE(api->createRequest(&call.request));
        const double cpu = test::threadSeconds() - cpuBefore;
        const long long heapRise = (long long)test::heapInUse() - (long long)heapBefore;
        RecordProperty("create_request_ms_" + std::to_string(ms), std::to_string(cpu * 1000.0));
        // The transfer holds the buffer's own memory. The heap is the process's: the test server's
        // threads allocate meanwhile (6 MB seen on a busy machine), while a copy adds 16 MiB more.
        EXPECT_FALSE(call.bodyBuffer.shared().alone()) << "the body was copied";
        EXPECT_LT(heapRise, (long long)kBodySize) << "the body was copied";
#if defined(NDEBUG) && !defined(KIV_SANITIZER_HEAP)
        // The optimised build's own processor time, which a busy machine leaves about as it is.
        EXPECT_LT(cpu, 0.002) << "the main thread's share of a 16 MiB upload";
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        EXPECT_TRUE(api->releaseRequest(&call.request));
        // The buffer's memory goes, and a new block takes the next request's bytes.
        call.bodyBuffer.freeMemory();
        ASSERT_TRUE(call.bodyBuffer.reallocBuffer(int(kBodySize), false));
        memcpy(call.bodyBuffer.writable(false), next.data(), kBodySize);
        call.bodyBuffer.size = uint32_t(kBodySize);
        ASSERT_TRUE(api->createRequest(&call.request));
        ASSERT_TRUE(pumpReported(call));
        EXPECT_EQ(recorder.seen[&call.request].body, "ok");
        // Every worker has ended: the released body reached the server whole or not at all.
        ASSERT_TRUE(pumpUntil([] { return kiv_curl::lentHandles() == 0; }));
        const int firstNow = server().uploadsOf(first) - firstUploads;
        EXPECT_EQ(server().uploadsOf(next) - nextUploads, 1);
        EXPECT_LE(firstNow, 1);
        EXPECT_EQ(server().numUploads() - uploads, 1 + firstNow) << "a body reached the server changed";
    }
}

// A transfer whose worker cannot start is refused and gives its handle back unused by any multi
// handle: once threads start again, the next request on it is answered.
TEST_F(NetworkApiTest, ATransferWhoseWorkerCannotStartGivesItsHandleBack) {
    Call call(server().url("/post/echo"));
    ASSERT_TRUE(api->createRequest(&call.request));
    ASSERT_TRUE(pumpReported(call)); // its handle goes back after an answer
    // A fresh task module keeps no idle worker: the next task needs a thread.
    task::shutdown();
    task::init();
    task::_setThreadStartsFail(true);
    {
        test::LogCapture log;
        EXPECT_FALSE(api->createRequest(&call.request));
        EXPECT_TRUE(log.contains("Couldn't add Request to perform")) << log.text();
    }
    task::_setThreadStartsFail(false);
    EXPECT_EQ(call.request.api, nullptr);
    EXPECT_EQ(kiv_curl::lentHandles(), 0u);
    recorder.seen.clear();
    ASSERT_TRUE(api->createRequest(&call.request));
    ASSERT_TRUE(pumpReported(call));
    EXPECT_EQ(recorder.seen[&call.request].errorCode, NetworkAPI::ecOk)
        << recorder.seen[&call.request].message;
    EXPECT_EQ(recorder.seen[&call.request].body, "payload");
}

TEST_F(NetworkApiTest, ParallelTransfersEachGetTheirAnswer) {
    std::vector<std::unique_ptr<Call>> calls;
    for (int i = 0; i < 8; ++i) {
        calls.push_back(std::make_unique<Call>(server().url("/post/echo"), "body " + std::to_string(i)));
        ASSERT_TRUE(api->createRequest(&calls.back()->request));
    }
    ASSERT_TRUE(pumpUntil([&] { return recorder.seen.size() == calls.size(); }));
    for (int i = 0; i < 8; ++i) {
        const Seen& s = recorder.seen[&calls[i]->request];
        EXPECT_EQ(s.reports, 1);
        EXPECT_EQ(s.body, "body " + std::to_string(i));
    }
}

TEST_F(NetworkApiTest, RequestStartsAgainAfterRelease) {
    Call call(server().url("/post/echo"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        recorder.seen.clear();
        ASSERT_TRUE(api->createRequest(&call.request));
        ASSERT_TRUE(pumpReported(call));
        EXPECT_EQ(recorder.seen[&call.request].body, "payload");
    }
}

TEST_F(NetworkApiTest, MisuseIsCaught) {
    Call call(server().url("/post/echo"));
    test::AssertCapture asserts;
    EXPECT_EQ(api->getStartTransferTime(&call.request), 0.0);
    EXPECT_TRUE(asserts.has("request && request->api"));
    ASSERT_TRUE(api->createRequest(&call.request));
    EXPECT_FALSE(api->createRequest(&call.request)); // already in flight
    EXPECT_TRUE(asserts.has("request && !request->api"));
    EXPECT_EQ(api->getStartTransferTime(&call.request), 0.0); // not finished yet
    EXPECT_TRUE(asserts.has("asyncRequest->finished"));
    EXPECT_FALSE(api->isBusy());
    ASSERT_TRUE(pumpReported(call));
    EXPECT_EQ(recorder.seen[&call.request].reports, 1);
}

TEST_F(NetworkApiTest, UnreleasedTransfersAreFreedWithTheTransport) {
    recorder.release = false;
    Call done(server().url("/post/echo"));
    Call running(server().url("/post/slow/30000"), "payload", 60); // still running at the destroy
    ASSERT_TRUE(api->createRequest(&done.request));
    ASSERT_TRUE(api->createRequest(&running.request));
    ASSERT_TRUE(pumpReported(done));
    EXPECT_TRUE(api->releaseRequest(&done.request));
    NetworkAPI::destroyAPI(api); // the running worker frees its transfer when it stops
    EXPECT_EQ(running.request.api, nullptr);
    api = NetworkAPI::create(0, &recorder);
    ASSERT_TRUE(api);
    recorder.api = api;
}

} // namespace

} // namespace network_api_test
