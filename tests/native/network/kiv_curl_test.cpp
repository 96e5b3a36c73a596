#include "native/network/stream/impl/kiv_curl.h"

#include "native/core/critical_section.h"
#include "tests/support/assert_capture.h"
#include "tests/support/https_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

namespace kiv_curl_test {

namespace {

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

test::HttpsServer& server() {
    static test::HttpsServer instance;
    return instance;
}

class KivCurlTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kiv_curl::init());
        ASSERT_TRUE(server().running());
        kiv_curl::setCaFile(server().caFile().c_str());
    }
    void TearDown() override { kiv_curl::setCaFile(nullptr); }

    // A GET through a pooled handle; returns the libcurl result.
    static CURLcode get(CURL* h, const std::string& url, std::string* body) {
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, body);
        return curl_easy_perform(h);
    }
};

TEST_F(KivCurlTest, SecondInitChangesNothingAndHandlesAreReusedLastFreedFirst) {
    EXPECT_TRUE(kiv_curl::init());
    CURL* a = kiv_curl::obtainHandle();
    CURL* b = kiv_curl::obtainHandle();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    kiv_curl::freeHandle(a);
    kiv_curl::freeHandle(b);
    CURL* c = kiv_curl::obtainHandle();
    EXPECT_EQ(c, b);
    CURL* d = kiv_curl::obtainHandle();
    EXPECT_EQ(d, a);
    kiv_curl::freeHandle(c);
    kiv_curl::freeHandle(d);
}

// A handle the pool never lent. (One freed twice would stay on the free list twice, or counted as
// lent after being lent again, and a later test would be lent it twice.)
TEST_F(KivCurlTest, FreeingAHandleThatIsNotLentIsLogged) {
    CURL* stranger = curl_easy_init();
    ASSERT_TRUE(stranger);
    test::LogCapture log;
    kiv_curl::freeHandle(stranger);
    EXPECT_TRUE(log.contains("Curl handle is not active, WTF?!"));
    // It went onto the free list all the same: the next handle lent.
    CURL* next = kiv_curl::obtainHandle();
    EXPECT_EQ(next, stranger);
    kiv_curl::freeHandle(next);
}

TEST_F(KivCurlTest, ReusedHandleHasNoHeadersBodyOrProgressLeft) {
    CURL* h = kiv_curl::obtainHandle();
    ASSERT_TRUE(h);
    curl_slist* headers = curl_slist_append(nullptr, "X-Leftover: 1");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "leftover body");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, 13L);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(
        h, CURLOPT_XFERINFOFUNCTION,
        +[](void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int { return 1; }); // would abort
    kiv_curl::freeHandle(h);
    curl_slist_free_all(headers);

    CURL* again = kiv_curl::obtainHandle();
    ASSERT_EQ(again, h);
    std::string body;
    // A GET of /upload is not routed (404): proves the handle no longer posts.
    EXPECT_EQ(get(again, server().url("/bytes/10"), &body), CURLE_OK);
    EXPECT_EQ(body, test::HttpsServer::pattern(10));
    kiv_curl::freeHandle(again);
}

// Transfers run on several workers at once: none may change the process's SIGPIPE disposition
// under the others, not even on a handle whose last borrower let libcurl do it.
TEST_F(KivCurlTest, ATransferLeavesTheSigpipeDispositionAlone) {
    struct OwnHandler {
        struct sigaction own = {}, before = {};
        OwnHandler() {
            own.sa_handler = +[](int) {};
            sigemptyset(&own.sa_mask);
            sigaction(SIGPIPE, &own, &before);
        }
        ~OwnHandler() { sigaction(SIGPIPE, &before, nullptr); }
    } handler;
    CURL* h = kiv_curl::obtainHandle();
    ASSERT_TRUE(h);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 0L);
    kiv_curl::freeHandle(h);
    CURL* again = kiv_curl::obtainHandle();
    ASSERT_EQ(again, h);
    void (*during)(int) = nullptr; // the disposition the write callback sees
    curl_easy_setopt(again, CURLOPT_URL, server().url("/bytes/10").c_str());
    curl_easy_setopt(
        again, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void* out) -> size_t {
            struct sigaction now = {};
            sigaction(SIGPIPE, nullptr, &now);
            *static_cast<void (**)(int)>(out) = now.sa_handler;
            return size * count;
        });
    curl_easy_setopt(again, CURLOPT_WRITEDATA, &during);
    EXPECT_EQ(curl_easy_perform(again), CURLE_OK);
    EXPECT_EQ(during, handler.own.sa_handler);
    kiv_curl::freeHandle(again);
}

TEST_F(KivCurlTest, CertificateIsVerified) {
    struct Case {
        const char* caFile;
        bool ok;
    } cases[] = {{nullptr, false}, {"", false}, {"own", true}};
    for (const Case& c : cases) {
        std::string ca =
            c.caFile && std::string(c.caFile) == "own" ? server().caFile() : (c.caFile ? c.caFile : "");
        kiv_curl::setCaFile(c.caFile ? ca.c_str() : nullptr);
        CURL* h = kiv_curl::obtainHandle();
        ASSERT_TRUE(h);
        std::string body;
        CURLcode res = get(h, server().url("/bytes/4"), &body);
        EXPECT_EQ(res == CURLE_OK, c.ok) << (c.caFile ? c.caFile : "null") << " " << curl_easy_strerror(res);
        kiv_curl::freeHandle(h);
    }
}

TEST_F(KivCurlTest, HostNameIsVerified) {
    // The certificate names 127.0.0.1 only; "localhost" reaches the same server but must be refused.
    CURL* h = kiv_curl::obtainHandle();
    ASSERT_TRUE(h);
    std::string body;
    CURLcode res = get(h, "https://localhost:" + std::to_string(server().port()) + "/bytes/4", &body);
    EXPECT_TRUE(res == CURLE_PEER_FAILED_VERIFICATION || res == CURLE_COULDNT_CONNECT)
        << curl_easy_strerror(res);
    EXPECT_TRUE(body.empty());
    kiv_curl::freeHandle(h);
}

TEST_F(KivCurlTest, StatsOfAFinishedTlsTransferArePhasesInMilliseconds) {
    CURL* h = kiv_curl::obtainHandle();
    ASSERT_TRUE(h);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    std::string body;
    ASSERT_EQ(get(h, server().url("/slow/60"), &body), CURLE_OK);
    NetworkStats stats;
    ASSERT_TRUE(kiv_curl::getNetworkStats(h, &stats));
    EXPECT_TRUE(stats.valid);
    EXPECT_GE(stats.appConnect, 0);     // TLS hand-shake on a fresh connection
    EXPECT_GE(stats.startTransfer, 50); // the server waited 60 ms before answering
    EXPECT_GE(stats.endTransfer, 0);
    EXPECT_GE(stats.total, stats.startTransfer);
    EXPECT_GT(stats.downloadSpeed, 0);
    EXPECT_GE(stats.uploadSpeed, 0);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 0L);
    kiv_curl::freeHandle(h);
}

// An httplib server on 127.0.0.1 in its own thread.
template <class Server> class Running {
public:
    template <class... Args> explicit Running(Args&&... args) : server(std::forward<Args>(args)...) {}
    ~Running() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    bool start() {
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
        thread = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 15000 && !server.is_running(); ++i) // up to 30 s: a bound for a hang
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server.is_running();
    }
    Server server;
    std::thread thread;
    int port = 0;
};

// Lent handles speak https only, also where a redirect leads.
TEST_F(KivCurlTest, PlainHttpIsRefusedDirectlyAndAfterARedirect) {
    std::atomic<int> plainRequests{0};
    Running<httplib::Server> plain;
    plain.server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        ++plainRequests;
        res.set_content("plain", "text/plain");
    });
    ASSERT_TRUE(plain.start());
    const std::string plainURL = "http://127.0.0.1:" + std::to_string(plain.port) + "/";

    test::TempDir dir;
    ASSERT_TRUE(test::makeLoopbackCertificate(dir.path()));
    Running<httplib::SSLServer> tls(dir.file("cert.pem").c_str(), dir.file("key.pem").c_str());
    tls.server.Get("/redirect",
                   [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plainURL, 302); });
    ASSERT_TRUE(tls.start());
    kiv_curl::setCaFile(dir.file("cert.pem").c_str());

    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"plain address", plainURL},
        {"redirect to a plain address", "https://127.0.0.1:" + std::to_string(tls.port) + "/redirect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CURL* h = kiv_curl::obtainHandle();
        ASSERT_TRUE(h);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        std::string body;
        EXPECT_EQ(get(h, c.url, &body), CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_TRUE(body.empty()) << body;
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        kiv_curl::freeHandle(h);
    }
    EXPECT_EQ(plainRequests.load(), 0);
}

// The shutdown frees the handles not lent, which closes their idle connections (a server waits on
// an open one when it stops); a lent handle keeps its connection. The server answers with the
// client's port, so a request on a kept connection shows the port of the earlier one.
TEST_F(KivCurlTest, ShutdownClosesTheConnectionsOfFreeHandlesAndKeepsTheLentOnes) {
    test::TempDir dir;
    ASSERT_TRUE(test::makeLoopbackCertificate(dir.path()));
    Running<httplib::SSLServer> tls(dir.file("cert.pem").c_str(), dir.file("key.pem").c_str());
    tls.server.set_keep_alive_timeout(600); // no connection ends on the server's side in this test
    tls.server.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    ASSERT_TRUE(tls.start());
    kiv_curl::setCaFile(dir.file("cert.pem").c_str());
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.port) + "/port";
    auto portOf = [&](CURL* h) {
        std::string body;
        EXPECT_EQ(get(h, url, &body), CURLE_OK);
        return body;
    };
    kiv_curl::shutdown(); // the handles earlier tests left are gone too
    // Handles still lent when the test ends (an assertion returned early) are freed and closed
    // before the server stops, which would otherwise wait out the long keep-alive.
    struct LentHandles {
        std::vector<CURL*> held;
        CURL* obtain() {
            CURL* h = kiv_curl::obtainHandle();
            if (h) held.push_back(h);
            return h;
        }
        void free(CURL* h) {
            std::erase(held, h);
            kiv_curl::freeHandle(h);
        }
        ~LentHandles() {
            for (CURL* h : held)
                kiv_curl::freeHandle(h);
            kiv_curl::shutdown();
        }
    } handles;

    CURL* lent = handles.obtain();
    CURL* idle = handles.obtain();
    ASSERT_TRUE(lent && idle);
    const std::string lentPort = portOf(lent), idlePort = portOf(idle);
    ASSERT_FALSE(lentPort.empty());
    ASSERT_NE(lentPort, idlePort);
    handles.free(idle);
    CURL* again = handles.obtain(); // before the shutdown: the same handle and connection
    EXPECT_EQ(portOf(again), idlePort);
    handles.free(again);

    kiv_curl::shutdown();
    EXPECT_EQ(portOf(lent), lentPort);
    CURL* fresh = handles.obtain();
    ASSERT_TRUE(fresh);
    const std::string freshPort = portOf(fresh);
    EXPECT_FALSE(freshPort.empty());
    EXPECT_NE(freshPort, idlePort);
    EXPECT_NE(freshPort, lentPort);
}

// A server whose keep-alive ran out closes the kept connection after its answer without saying so
// in it, so each next request finds that connection dead and libcurl goes again on a fresh one.
// libcurl counts such retries in the easy handle, over all its transfers, and fails the request of
// the sixth ("Failed sending data to the peer") unless the handle is reset: every request through
// the pooled handle must be answered however long the pool has lent it.
TEST_F(KivCurlTest, EveryRequestIsAnsweredWhenTheServerClosesEachKeptConnection) {
    test::ClosingHttpsServer closing;
    ASSERT_TRUE(closing.running());
    kiv_curl::setCaFile(closing.caFile().c_str());
    int retries = 0; // requests that met the dead connection and went again
    auto countRetries = +[](CURL*, curl_infotype type, char* text, size_t size, void* count) -> int {
        if (type == CURLINFO_TEXT && std::string(text, size).find("Connection died") != std::string::npos)
            ++*static_cast<int*>(count);
        return 0;
    };
    CURL* first = nullptr;
    for (int i = 0; i < 100; ++i) {
        CURL* h = kiv_curl::obtainHandle();
        ASSERT_TRUE(h);
        if (!first) first = h;
        ASSERT_EQ(h, first) << "request " << i << " was lent another handle";
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, countRetries);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &retries);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        std::string body;
        const CURLcode res = get(h, closing.url("/bytes"), &body);
        kiv_curl::freeHandle(h);
        ASSERT_EQ(res, CURLE_OK) << "request " << i << ": " << curl_easy_strerror(res);
        EXPECT_EQ(body, test::HttpsServer::pattern(16)) << "request " << i;
        // The next request goes once the server has closed this one's connection.
        ASSERT_TRUE(closing.waitClosed(i + 1)) << "request " << i;
    }
    // The case is what it claims to be: the kept connection was found dead again and again, past
    // the count at which libcurl gives up.
    EXPECT_GE(retries, 90);
}

TEST_F(KivCurlTest, NoHandleIsLentWhenTheGlobalInitialisationFailed) {
    kiv_curl::_setGlobalInitFails(true);
    test::LogCapture log;
    EXPECT_FALSE(kiv_curl::init());
    EXPECT_EQ(kiv_curl::obtainHandle(), nullptr);
    EXPECT_TRUE(log.contains("Fail to initialize CURL library"));
    EXPECT_TRUE(log.contains("Fail to obtain curl handle"));
    kiv_curl::_setGlobalInitFails(false);
    ASSERT_TRUE(kiv_curl::init());
    CURL* h = kiv_curl::obtainHandle();
    EXPECT_NE(h, nullptr);
    if (h) kiv_curl::freeHandle(h);
}

TEST_F(KivCurlTest, StatsOfATransferThatNeverRanKeepTotalsUnset) {
    CURL* h = curl_easy_init(); // a pooled handle keeps the figures of its last transfer
    ASSERT_TRUE(h);
    NetworkStats stats;
    ASSERT_TRUE(kiv_curl::getNetworkStats(h, &stats));
    EXPECT_TRUE(stats.valid);
    const int32_t fields[] = {stats.lookup,        stats.connect,     stats.appConnect, stats.preTransfer,
                              stats.startTransfer, stats.endTransfer, stats.total};
    for (int32_t f : fields)
        EXPECT_EQ(f, -1);
    EXPECT_FALSE(kiv_curl::getNetworkStats(nullptr, &stats));
    curl_easy_cleanup(h);
}

} // namespace

} // namespace kiv_curl_test
