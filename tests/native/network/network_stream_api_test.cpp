#include "native/network/stream/impl/network_stream_api_curl.h"

#include "native/core/event.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "tests/support/assert_capture.h"
#include "tests/support/https_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace network_stream_api_test {

namespace {

test::HttpsServer& server() {
    static test::HttpsServer instance;
    return instance;
}

// What the listener saw of one transfer, keyed by the request's userData.
struct Seen {
    std::string body;
    int dataCalls = 0;
    int nullDataCalls = 0;
    std::vector<std::pair<int, int>> progress;
    std::vector<int32_t> resumeFromAtData;
    bool finished = false;
    int errorCode = -1;
    int httpCode = -1;
    int curlCode = -1;
    std::string message;
    bool statsValid = false;
};

class Recorder : public NetworkStreamAPI::Listener {
public:
    std::map<intptr_t, Seen> seen;
    std::function<void(NetworkStreamAPI::Request*)> onData;   // optional hook inside onRequestData
    std::function<void(NetworkStreamAPI::Request*)> onFinish; // optional hook inside onRequestFinished

    static intptr_t id(NetworkStreamAPI::Request* r) { return reinterpret_cast<intptr_t>(r->userData); }
    void onRequestFinished(NetworkStreamAPI::Request* r, int errorCode, int httpCode, const char* message,
                           int curlCode) override {
        Seen& s = seen[id(r)];
        s.finished = true;
        s.errorCode = errorCode;
        s.httpCode = httpCode;
        s.curlCode = curlCode;
        s.message = message;
        s.statsValid = r->stats.valid;
        if (onFinish) onFinish(r);
    }
    void onRequestData(NetworkStreamAPI::Request* r, const char* data, unsigned size) override {
        Seen& s = seen[id(r)];
        if (!data) {
            ++s.nullDataCalls;
            EXPECT_EQ(size, 0u);
        } else {
            ++s.dataCalls;
            s.body.append(data, size);
        }
        s.resumeFromAtData.push_back(r->resumeFrom);
        if (onData) onData(r);
    }
    void onRequestProgress(NetworkStreamAPI::Request* r, int done, int total) override {
        seen[id(r)].progress.emplace_back(done, total);
    }
};

void* tag(intptr_t value) {
    return reinterpret_cast<void*>(value);
}

class StreamApiTest : public testing::Test {
protected:
    void SetUp() override {
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
        ASSERT_TRUE(server().running());
        server().setIgnoreRange(false);
        kiv_curl::setCaFile(server().caFile().c_str());
        api = NetworkStreamAPI::create(0, &recorder);
        ASSERT_TRUE(api);
    }
    void TearDown() override {
        NetworkStreamAPI::destroyAPI(api);
        task::shutdown();
        vary::shutdown();
        event::_reset();
        kiv_curl::setCaFile(nullptr);
    }

    // Runs frames until pred holds or 30 s pass.
    bool pumpUntil(const std::function<bool()>& pred) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            task::update(0.0f);
            api->update(0.0f);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool pumpFinished(intptr_t id) {
        return pumpUntil([&] { return recorder.seen[id].finished; });
    }
    void pumpFor(int milliseconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            task::update(0.0f);
            api->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    NetworkStreamAPI::Request* download(intptr_t id, const std::string& path, int resumeFrom = 0) {
        return api->createRequest(NetworkStreamAPI::Request::tDownload, server().url(path).c_str(), tag(id),
                                  resumeFrom, nullptr, 0);
    }

    Recorder recorder;
    NetworkStreamAPI* api = nullptr;
};

TEST(StreamApiNames, ErrorNamesAndUnknownTypes) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{0, "OK"},
                 {1, "Network Error"},
                 {2, "Timeout"},
                 {3, "Internal Error"},
                 {4, "Unknown Error"},
                 {99, "Unknown Error"},
                 {-1, "Unknown Error"}};
    for (const auto& c : cases)
        EXPECT_STREQ(NetworkStreamAPI::getErrorName(c.code), c.name) << c.code;
    test::AssertCapture asserts;
    EXPECT_EQ(NetworkStreamAPI::create(1, nullptr), nullptr);
    EXPECT_TRUE(asserts.has("Unknown Network Stream API Type!"));
}

TEST_F(StreamApiTest, DownloadsDeliverBodyStatusAndProgress) {
    const std::string drop = "transfer closed with";
    const struct {
        const char* path;
        std::string body;
        int errorCode;
        int httpCode;
        int lastTotal; // total of the last progress call; 0 when none is expected
    } cases[] = {
        {"/bytes/100000", test::HttpsServer::pattern(100000), NetworkStreamAPI::ecOk, 200, 100000},
        {"/chunked/50000", test::HttpsServer::pattern(50000), NetworkStreamAPI::ecOk, 200, -1},
        {"/empty", "", NetworkStreamAPI::ecOk, 200, 0},
        {"/status/404", "status 404", NetworkStreamAPI::ecOk, 404, 10},
        {"/status/503", "status 503", NetworkStreamAPI::ecOk, 503, 10},
        {"/drop/20000", test::HttpsServer::pattern(10000), NetworkStreamAPI::ecNetworkError, 200, 20000},
    };
    intptr_t id = 0;
    for (const auto& c : cases) {
        ++id;
        ASSERT_TRUE(download(id, c.path)) << c.path;
        ASSERT_TRUE(pumpFinished(id)) << c.path;
        const Seen& s = recorder.seen[id];
        EXPECT_EQ(s.body, c.body) << c.path;
        EXPECT_EQ(s.errorCode, c.errorCode) << c.path;
        EXPECT_EQ(s.httpCode, c.httpCode) << c.path;
        EXPECT_EQ(s.message.empty(), c.errorCode == NetworkStreamAPI::ecOk) << c.path << " " << s.message;
        EXPECT_EQ(s.curlCode == 0, c.errorCode == NetworkStreamAPI::ecOk) << c.path;
        if (c.lastTotal == 0) {
            EXPECT_TRUE(s.progress.empty()) << c.path;
            EXPECT_EQ(s.dataCalls, 0) << c.path;
        } else {
            ASSERT_FALSE(s.progress.empty()) << c.path;
            EXPECT_EQ(s.progress.back(), std::make_pair(int(c.body.size()), c.lastTotal)) << c.path;
        }
        if (c.errorCode == NetworkStreamAPI::ecOk) {
            EXPECT_TRUE(s.statsValid) << c.path;
        }
    }
}

TEST_F(StreamApiTest, UntrustedCertificateFailsTheTransfer) {
    kiv_curl::setCaFile(nullptr);
    ASSERT_TRUE(download(1, "/bytes/10"));
    ASSERT_TRUE(pumpFinished(1));
    EXPECT_EQ(recorder.seen[1].errorCode, NetworkStreamAPI::ecNetworkError);
    EXPECT_EQ(recorder.seen[1].curlCode, int(60)); // CURLE_PEER_FAILED_VERIFICATION
    EXPECT_TRUE(recorder.seen[1].body.empty());
}

TEST_F(StreamApiTest, ResumedDownloadAppendsOnlyAMatchingRangeAndRestartsOnAWholeFile) {
    const struct {
        const char* path;
        bool ignoreRange;
        std::string body;
        int32_t resumeFromSeen; // what the listener finds in the request when data arrives
        int errorCode;
    } cases[] = {
        {"/bytes/5000", false, test::HttpsServer::pattern(4000, 1000), 1000, NetworkStreamAPI::ecOk},
        {"/bytes/5000", true, test::HttpsServer::pattern(5000), 0, NetworkStreamAPI::ecOk},
        {"/badrange/5000", false, "", -1, NetworkStreamAPI::ecNetworkError},
    };
    intptr_t id = 0;
    for (const auto& c : cases) {
        ++id;
        server().setIgnoreRange(c.ignoreRange);
        ASSERT_TRUE(download(id, c.path, 1000));
        ASSERT_TRUE(pumpFinished(id));
        const Seen& s = recorder.seen[id];
        EXPECT_EQ(s.body, c.body) << id;
        EXPECT_EQ(s.errorCode, c.errorCode) << id;
        for (int32_t seenOffset : s.resumeFromAtData)
            EXPECT_EQ(seenOffset, c.resumeFromSeen) << id;
        if (!c.body.empty()) {
            ASSERT_FALSE(s.progress.empty()) << id;
            EXPECT_EQ(s.progress.back(), std::make_pair(int(c.body.size()), int(c.body.size()))) << id;
        }
    }
    EXPECT_EQ(server().lastRangeHeader(), "bytes=1000-");
}

TEST_F(StreamApiTest, SizeQueryReportsOneProgressAndNoData) {
    const struct {
        const char* path;
        int total;
    } cases[] = {{"/bytes/12345", 12345}, {"/empty", 0}, {"/chunked/100", -1}};
    intptr_t id = 0;
    for (const auto& c : cases) {
        ++id;
        ASSERT_TRUE(api->createRequest(NetworkStreamAPI::Request::tRequestSize, server().url(c.path).c_str(),
                                       tag(id), 0, nullptr, 0));
        ASSERT_TRUE(pumpFinished(id));
        const Seen& s = recorder.seen[id];
        EXPECT_EQ(s.dataCalls + s.nullDataCalls, 0) << c.path;
        ASSERT_EQ(s.progress.size(), 1u) << c.path;
        EXPECT_EQ(s.progress[0], std::make_pair(0, c.total)) << c.path;
        EXPECT_EQ(s.errorCode, NetworkStreamAPI::ecOk) << c.path;
        EXPECT_EQ(s.httpCode, 200) << c.path;
    }
}

TEST_F(StreamApiTest, UploadSendsTheCopiedBlock) {
    const struct { size_t size; } cases[] = {{70000}, {1}, {0}};
    intptr_t id = 0;
    for (const auto& c : cases) {
        ++id;
        std::string block = test::HttpsServer::pattern(c.size, 7);
        ASSERT_TRUE(api->createRequest(NetworkStreamAPI::Request::tUpload, server().url("/upload").c_str(),
                                       tag(id), 0, block.data(), int(block.size())));
        block.assign(block.size(), 'x'); // the transport sends its own copy
        ASSERT_TRUE(pumpFinished(id));
        const Seen& s = recorder.seen[id];
        EXPECT_EQ(s.errorCode, NetworkStreamAPI::ecOk) << c.size << " " << s.message;
        EXPECT_EQ(s.httpCode, 200) << c.size;
        EXPECT_EQ(server().lastUpload(), test::HttpsServer::pattern(c.size, 7)) << c.size;
        EXPECT_EQ(s.dataCalls, 0) << c.size;
        if (c.size > 0) {
            EXPECT_GT(s.nullDataCalls, 0) << c.size;
            ASSERT_FALSE(s.progress.empty());
            EXPECT_EQ(s.progress.back(), std::make_pair(int(c.size), int(c.size)));
        }
    }
}

TEST_F(StreamApiTest, RefusesBadTypesAndMoreThanSixteenTransfers) {
    {
        test::AssertCapture asserts;
        EXPECT_EQ(api->createRequest(3, server().url("/empty").c_str(), nullptr, 0, nullptr, 0), nullptr);
        EXPECT_TRUE(asserts.has("type < Request::numTypes"));
    }
    for (intptr_t id = 1; id <= 16; ++id)
        ASSERT_TRUE(download(id, "/slow/100")) << id;
    {
        test::LogCapture log;
        EXPECT_EQ(download(17, "/slow/100"), nullptr);
        EXPECT_TRUE(log.contains("Fail to start download request from url '" + server().url("/slow/100") +
                                 "', because max limit reached!"));
    }
    // A transfer started from inside the finish report while 16 are listed is refused: the
    // finished one leaves the array only after the report.
    int tries = 0;
    bool refusedInside = false;
    recorder.onFinish = [&](NetworkStreamAPI::Request*) {
        if (tries++ == 0) refusedInside = download(50, "/bytes/3") == nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] {
        for (intptr_t id = 1; id <= 16; ++id)
            if (!recorder.seen[id].finished) return false;
        return true;
    }));
    EXPECT_TRUE(refusedInside);
    recorder.onFinish = nullptr;
    EXPECT_TRUE(download(17, "/bytes/3"));
    ASSERT_TRUE(pumpFinished(17));
    EXPECT_EQ(recorder.seen[17].body, test::HttpsServer::pattern(3));
}

TEST_F(StreamApiTest, AddressesThatDoNotFitAreRefusedNotCut) {
    const std::string start = server().url("/bytes/3?pad=");
    const std::string fits = start + std::string(511 - start.size(), 'a');
    {
        test::LogCapture log;
        EXPECT_EQ(api->createRequest(NetworkStreamAPI::Request::tDownload, (fits + "b").c_str(), tag(1), 0,
                                     nullptr, 0),
                  nullptr);
        EXPECT_TRUE(log.contains("url of 512 characters refused (at most 511 taken)")) << log.text();
    }
    NetworkStreamAPI::Request* request =
        api->createRequest(NetworkStreamAPI::Request::tDownload, fits.c_str(), tag(2), 0, nullptr, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(std::string(request->url.c_str()), fits);
    ASSERT_TRUE(pumpFinished(2));
    EXPECT_EQ(recorder.seen[2].body, test::HttpsServer::pattern(3));
    EXPECT_FALSE(recorder.seen[1].finished);
}

// Transfers go over TLS only: a plain address fails before anything is sent.
TEST_F(StreamApiTest, PlainHttpAddressesFail) {
    const std::string plain = "http://127.0.0.1:" + std::to_string(server().port()) + "/bytes/3";
    ASSERT_TRUE(
        api->createRequest(NetworkStreamAPI::Request::tDownload, plain.c_str(), tag(1), 0, nullptr, 0));
    ASSERT_TRUE(pumpFinished(1));
    EXPECT_EQ(recorder.seen[1].errorCode, NetworkStreamAPI::ecNetworkError);
    EXPECT_EQ(recorder.seen[1].curlCode, 1) << recorder.seen[1].message; // CURLE_UNSUPPORTED_PROTOCOL
    EXPECT_TRUE(recorder.seen[1].body.empty());
}

TEST_F(StreamApiTest, CancelledTransfersReportNothingAndFreeTheirSlot) {
    NetworkStreamAPI::Request* tenth = nullptr;
    for (intptr_t id = 1; id <= 16; ++id) {
        NetworkStreamAPI::Request* r = download(100 + id, "/slow/3000");
        ASSERT_TRUE(r);
        if (id == 10) tenth = r;
    }
    EXPECT_TRUE(api->cancelRequest(tenth));
    // The cancelled transfer aborts at its next progress callback and leaves the array.
    ASSERT_TRUE(pumpUntil([&] { return download(200, "/bytes/5") != nullptr; }));
    EXPECT_EQ(recorder.seen.count(110), 0u);

    NetworkStreamAPI::Request stranger;
    stranger.url.assignTruncated("https://127.0.0.1/nowhere");
    test::LogCapture log;
    EXPECT_FALSE(api->cancelRequest(&stranger));
    EXPECT_TRUE(log.contains(
        "Fail to cancel stream request to url 'https://127.0.0.1/nowhere', because it is not found!"));
}

TEST_F(StreamApiTest, CancelInsideDataCallbackSuppressesProgressAndFinish) {
    recorder.onData = [this](NetworkStreamAPI::Request* r) {
        if (Recorder::id(r) == 1) {
            EXPECT_TRUE(api->cancelRequest(r));
        }
    };
    ASSERT_TRUE(download(1, "/bytes/3000000"));
    ASSERT_TRUE(download(2, "/bytes/10")); // a neighbour that must still be served
    ASSERT_TRUE(pumpFinished(2));
    pumpUntil([&] { return recorder.seen[1].dataCalls > 0; });
    pumpFor(300);
    const Seen& s = recorder.seen[1];
    EXPECT_EQ(s.dataCalls, 1);
    EXPECT_TRUE(s.progress.empty());
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(recorder.seen[2].body, test::HttpsServer::pattern(10));
}

TEST_F(StreamApiTest, DestroyingTheTransportWhileWorkersRunReturnsAtOnce) {
    // The answers are held until the test lets them go: a destroy or a join that waited for them
    // would return only after them, workers that abort stop within curl's next progress call.
    for (intptr_t id = 1; id <= 4; ++id)
        ASSERT_TRUE(download(id, "/held"));
    ASSERT_TRUE(download(5, "/empty"));
    // Let the short one finish on its worker without an update, so the destructor frees it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    NetworkStreamAPI::destroyAPI(api);
    api = nullptr;
    EXPECT_EQ(server().heldAnswered(), 0) << "the destroy waited for the answers";
    // Workers abort within one progress callback; task::shutdown joins them and nothing is reported.
    task::shutdown();
    EXPECT_EQ(server().heldAnswered(), 0) << "the join waited for the answers";
    server().releaseHeld();
    EXPECT_TRUE(recorder.seen.empty());
    task::init();
    api = NetworkStreamAPI::create(0, &recorder);
}

} // namespace

} // namespace network_stream_api_test
