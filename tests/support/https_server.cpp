#include "tests/support/https_server.h"

#include "tests/support/running_servers.h"
#include "tests/support/test_certificate.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace test {
namespace {

// Reads the number captured by the route's first group; a route without a group gives 0.
size_t numberOf(const httplib::Request& req) {
    return req.matches.size() > 1 ? size_t(std::stoull(req.matches[1].str())) : 0;
}

} // namespace

// The letter depends only on its position in the whole file, so a slice equals the same part of
// the full pattern: pattern(3, 22) is "wab". The period of 23 does not divide a block size such as
// 4096, so a lost or repeated block shifts the letters and shows.
std::string HttpsServer::pattern(size_t size, size_t offset) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char('a' + (offset + i) % 23);
    return bytes;
}

// A failing step returns before the port is assigned, and before the thread exists unless
// everything up to the bind has worked.
HttpsServer::HttpsServer() {
    if (!makeLoopbackCertificate(mDir.path())) return;
    mCaFile = mDir.file("cert.pem");
    mServer =
        std::make_unique<httplib::SSLServer>(mDir.file("cert.pem").c_str(), mDir.file("key.pem").c_str());
    if (!mServer->is_valid()) return;
    // Each kept-alive client connection holds a server thread: room for every test's transfers.
    mServer->new_task_queue = [] { return new httplib::ThreadPool(48); };
    // Answers leave at once rather than waiting out Nagle's delay against the client's delayed ACK.
    mServer->set_tcp_nodelay(true);
    // A client may keep one connection for a long run of requests (the request benchmark does).
    mServer->set_keep_alive_max_count(1000);
    // A client under a sanitizer on a loaded machine may read a large body slowly: the default
    // five seconds would cut the answer short.
    mServer->set_write_timeout(120, 0);
    mServer->set_read_timeout(120, 0);
    // Routes are added before the thread starts, so no request can meet a half-filled table.
    installRoutes();
    int port = mServer->bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    addRunningServer(this, [this] { stop(); });
    // Gives the listening loop up to 500 steps of 2 ms, about one second, to come up.
    for (int i = 0; i < 500 && !mServer->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    answerFirstRequest(port, "/empty");
    mPort = port;
}

HttpsServer::~HttpsServer() {
    // Joins the server thread first, because the handlers use members that are about to be
    // destroyed.
    stop();
    removeRunningServer(this);
}

void HttpsServer::stop() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set under the mutex, so a held handler cannot test the flag, miss the notification and
        // go on sleeping.
        mStopping = true;
    }
    // Held handlers must wake before the join: a file request waits without a time limit, and the
    // server's thread ends only after its pool has.
    mFilesReleased.notify_all();
    if (mServer) mServer->stop();
    if (mThread.joinable()) mThread.join();
}

std::string HttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(mPort) + path;
}

std::string HttpsServer::lastUpload() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastUpload;
}

int HttpsServer::numUploads() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return int(mUploads.size());
}

int HttpsServer::uploadsOf(const std::string& bytes) const {
    // Uploads are remembered as size and hash rather than as bytes, so many large ones cost little
    // memory. The hash is taken before locking.
    const std::pair<size_t, size_t> digest(bytes.size(), std::hash<std::string>()(bytes));
    std::lock_guard<std::mutex> lock(mMutex);
    return int(std::count(mUploads.begin(), mUploads.end(), digest));
}

std::string HttpsServer::lastRangeHeader() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastRange;
}

// Gives an empty string when the latest POST lacked the header or no POST has come yet.
std::string HttpsServer::lastPostHeader(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mLastPostHeaders.find(name);
    return it == mLastPostHeaders.end() ? std::string() : it->second;
}

void HttpsServer::setFile(const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    // A request held at this moment gets the new bytes, since it looks the file up only after its
    // wait.
    mFiles[name] = bytes;
}

void HttpsServer::setDefaultFile(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    // A separate flag lets the default be an empty file and still count as present.
    mHasDefaultFile = true;
    mDefaultFile = bytes;
}

void HttpsServer::holdFiles(bool hold) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFilesHeld = hold;
    }
    mFilesReleased.notify_all();
}

void HttpsServer::releaseHeld() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A count instead of a flag: each waiting /held request compares it with the value it saw
        // on arrival, so one call frees all those waiting while later ones wait for the next call.
        ++mHeldReleases;
    }
    mFilesReleased.notify_all();
}

void HttpsServer::clearFiles() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFiles.clear();
        mHasDefaultFile = false;
        mDefaultFile.clear();
        mFileRequests.clear();
        // Lifts the hold too. Requests that were waiting then look up an empty table and get 404,
        // unless a file has been set again by then.
        mFilesHeld = false;
    }
    mFilesReleased.notify_all();
}

// Counts on arrival, so requests still held and those answered with 404 are included.
int HttpsServer::fileRequests(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mFileRequests.find(name);
    return it == mFileRequests.end() ? 0 : it->second;
}

void HttpsServer::installRoutes() {
    httplib::SSLServer& server = *mServer;
    // Each GET route also answers POST under "/post", for the request transport, which only posts.
    struct Routes {
        httplib::SSLServer& server;
        void Get(const std::string& pattern, const httplib::Server::Handler& handler) {
            server.Get(pattern, handler);
            // The prefix adds no group, so the number or name is still group 1 under both
            // addresses.
            server.Post("/post" + pattern, handler);
        }
        void Post(const std::string& pattern, const httplib::Server::Handler& handler) {
            server.Post(pattern, handler);
        }
        void Put(const std::string& pattern, const httplib::Server::Handler& handler) {
            server.Put(pattern, handler);
        }
        void set_pre_routing_handler(const httplib::Server::HandlerWithResponse& handler) {
            server.set_pre_routing_handler(handler);
        }
    } s{server};
    s.Get(R"(/bytes/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mLastRange = req.get_header_value("Range");
        }
        // The library parses Range into this list and cuts the content to it after the handler
        // returns; with an empty list nothing is cut.
        if (mIgnoreRange) const_cast<httplib::Request&>(req).ranges.clear(); // answer the whole file
        res.set_content(pattern(numberOf(req)), "application/octet-stream");
    });
    s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        std::string body = pattern(numberOf(req));
        res.set_chunked_content_provider("application/octet-stream",
                                         [body](size_t offset, httplib::DataSink& sink) {
                                             if (offset < body.size()) {
                                                 // Sends at most 4096 bytes a call: 10000 go out as
                                                 // 4096, 4096 and 1808, and the call at offset 10000
                                                 // ends the body.
                                                 size_t n = std::min<size_t>(4096, body.size() - offset);
                                                 sink.write(body.data() + offset, n);
                                             } else {
                                                 sink.done();
                                             }
                                             return true;
                                         });
    });
    s.Get(R"(/fill/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // One static block of 94208 bytes serves every request, so a huge answer is never held in
        // memory.
        static const std::string block = pattern(23 * 4096); // a whole number of pattern periods
        res.set_content_provider(numberOf(req), "application/octet-stream",
                                 [](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // Starts at the letter due at this offset: offset 100 skips 8
                                     // bytes, as 100 = 4 * 23 + 8. When fewer bytes than asked are
                                     // written, the library calls again with the new offset.
                                     size_t skip = offset % 23;
                                     size_t n = std::min(length, block.size() - skip);
                                     sink.write(block.data() + skip, n);
                                     return true;
                                 });
    });
    s.Get("/empty",
          [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    s.Get(R"(/slow/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(numberOf(req));
        // Sleeps in short steps so that stop() does not have to wait for the whole delay.
        while (!mStopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content(pattern(16), "application/octet-stream");
    });
    s.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // Read under the lock that the wait gives up, so a release cannot slip in unseen
            // between the two.
            const int releases = mHeldReleases;
            mFilesReleased.wait_for(lock, std::chrono::minutes(2),
                                    [this, releases] { return mHeldReleases != releases || mStopping; });
        }
        // Also counts answers let go by the two-minute limit or by stopping, not only by
        // releaseHeld().
        ++mHeldAnswered;
        res.set_content(pattern(16), "application/octet-stream");
    });
    s.Get(R"(/drop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        size_t size = numberOf(req);
        res.set_content_provider(size, "application/octet-stream",
                                 [size](size_t offset, size_t, httplib::DataSink& sink) {
                                     // For size 100 the head announces 100 bytes; bytes 0 to 49
                                     // are sent, and the call at offset 50 ends the connection.
                                     if (offset >= size / 2) return false; // closes the connection
                                     std::string half = pattern(size / 2 - offset, offset);
                                     sink.write(half.data(), half.size());
                                     return true;
                                 });
    });
    s.Get(R"(/badrange/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // Keeps the library from cutting the content to the range asked for, so the answer claims
        // to start at byte 0 whatever the client wanted.
        const_cast<httplib::Request&>(req).ranges.clear();
        // At least 1, as size - 1 below would wrap around for 0. A size of 100 gives "bytes
        // 0-99/100".
        size_t size = std::max<size_t>(1, numberOf(req));
        res.status = 206;
        res.set_header("Content-Range", "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size));
        res.set_content(pattern(size), "application/octet-stream");
    });
    s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = int(numberOf(req));
        res.set_content("status " + std::to_string(res.status), "text/plain");
    });
    auto upload = [this](const httplib::Request& req, httplib::Response& res) {
        const std::pair<size_t, size_t> digest(req.body.size(), std::hash<std::string>()(req.body));
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Only the latest body is kept whole; earlier ones survive as digests.
            mLastUpload = req.body;
            mUploads.push_back(digest);
        }
        res.set_content("ok", "text/plain");
    };
    s.Get(R"(/files/([A-Za-z0-9_.-]+))", [this](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock<std::mutex> lock(mMutex);
        const std::string name = req.matches[1].str();
        // Counted before the wait, so a test can see that a held request has arrived.
        ++mFileRequests[name];
        // Gives up the mutex while waiting, so the test can still add files or lift the hold.
        // There is no time limit: only lifting the hold or stopping ends it.
        mFilesReleased.wait(lock, [this] { return !mFilesHeld || mStopping; });
        mLastRange = req.get_header_value("Range");
        auto it = mFiles.find(name);
        if (it == mFiles.end() && !mHasDefaultFile) {
            res.status = 404;
            res.set_content("no file", "text/plain");
            return;
        }
        // A named file wins over the default, which answers any other name.
        res.set_content(it == mFiles.end() ? mDefaultFile : it->second, "application/octet-stream");
    });
    s.Post("/upload", upload);
    s.Put("/upload", upload);
    s.Post("/post/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.body, "application/octet-stream");
    });
    // Runs ahead of the routes, so a POST that no route matches is recorded as well. Returning
    // Unhandled passes the request on to its route.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        if (req.method == "POST") {
            std::lock_guard<std::mutex> lock(mMutex);
            // Emptied first so that headers of an earlier POST do not show up as part of this one.
            mLastPostHeaders.clear();
            for (const auto& [name, value] : req.headers)
                mLastPostHeaders.emplace(name, value);
            mLastPostPort = req.remote_port;
            ++mNumPosts;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

ClosingHttpsServer::ClosingHttpsServer() {
    if (!makeLoopbackCertificate(mDir.path())) return;
    mCaFile = mDir.file("cert.pem");
    mContext = SSL_CTX_new(TLS_server_method());
    if (!mContext || SSL_CTX_use_certificate_file(mContext, mCaFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(mContext, mDir.file("key.pem").c_str(), SSL_FILETYPE_PEM) != 1)
        return;
    mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListener < 0) return;
    // The zeroed port asks the kernel for a free one; getsockname below writes the chosen port
    // back into the same structure.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(mListener, 16) != 0 ||
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // The socket is already listening, so clients that connect before the first accept wait in its
    // queue and no start-up wait is needed.
    mThread = std::thread([this] { serve(); });
    addRunningServer(this, [this] { stop(); });
    mPort = ntohs(address.sin_port);
}

ClosingHttpsServer::~ClosingHttpsServer() {
    // The thread uses both the listener and the context, so it must have ended before they are
    // closed and freed.
    stop();
    removeRunningServer(this);
    if (mListener >= 0) close(mListener);
    if (mContext) SSL_CTX_free(mContext);
}

void ClosingHttpsServer::stop() {
    // Set before the shutdown, so the loop finds it whether it is woken in accept or is just
    // finishing an answer. An exchange under way is not cut off; the join waits for it.
    mStopping = true;
    if (mListener >= 0) shutdown(mListener, SHUT_RDWR); // wakes the accept
    if (mThread.joinable()) mThread.join();
}

std::string ClosingHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(mPort) + path;
}

int ClosingHttpsServer::closedConnections() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mNumClosed;
}

// Counts from the server's start, not from this call, and gives false when a minute passes first.
bool ClosingHttpsServer::waitClosed(int count) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mClosed.wait_for(lock, std::chrono::minutes(1), [&] { return mNumClosed >= count; });
}

// Takes one connection at a time on this thread; others wait in the listen queue until it is
// closed.
void ClosingHttpsServer::serve() {
    while (!mStopping) {
        const int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // An interrupted accept, or a client that gave up while queued, is no reason to stop
            // serving.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return; // shut down by stop()
        }
        // A client that stalls does not hold the server for longer than this.
        timeval limit = {30, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        answer(connection);
        // Closed before it is counted, so once waitClosed returns true the server's end is already
        // gone. Failed handshakes count as well.
        close(connection);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mNumClosed;
        }
        mClosed.notify_all();
    }
}

void ClosingHttpsServer::answer(int connection) {
    SSL* ssl = SSL_new(mContext);
    if (!ssl) return;
    SSL_set_fd(ssl, connection);
    std::string request;
    size_t headEnd = std::string::npos;
    size_t wanted = 0; // the head and the body its Content-Length announces
    char block[16384];
    bool ok = SSL_accept(ssl) == 1;
    // Reads until the blank line has been found and the announced body is in. A head may arrive in
    // several pieces, so the search runs over all that has been collected.
    while (ok && (headEnd == std::string::npos || request.size() < wanted)) {
        const int n = SSL_read(ssl, block, sizeof(block));
        // Covers a client that closes early as well as the 30-second limit; either way no answer
        // is sent.
        if (n <= 0) {
            ok = false;
            break;
        }
        request.append(block, size_t(n));
        if (headEnd != std::string::npos) continue;
        headEnd = request.find("\r\n\r\n");
        if (headEnd == std::string::npos) continue;
        // A lowercase copy, because header names ignore case; the request itself stays untouched
        // for the echo.
        std::string head = request.substr(0, headEnd);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return char(tolower(c)); });
        const size_t field = head.find("\r\ncontent-length:");
        // 17 is the length of the searched text, line break and colon included, and strtoull skips
        // the space after it. Without the header the body counts as empty.
        const size_t length =
            field == std::string::npos ? 0 : size_t(std::strtoull(head.c_str() + field + 17, nullptr, 10));
        // The 4 is the blank line's "\r\n\r\n": a head ending at 100 with a length of 20 needs 124
        // bytes.
        wanted = headEnd + 4 + length;
    }
    if (ok) {
        // A POST gets its own body back; any other method gets the 16 letters "abcdefghijklmnop".
        const std::string body =
            request.compare(0, 5, "POST ") == 0 ? request.substr(headEnd + 4) : HttpsServer::pattern(16);
        // Sends no Connection header, so under HTTP/1.1 the client may expect to reuse the
        // connection, which is then closed.
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        ok = SSL_write(ssl, reply.data(), int(reply.size())) == int(reply.size());
    }
    // Only after a complete exchange, as OpenSSL does not allow SSL_shutdown after a fatal error.
    if (ok) SSL_shutdown(ssl); // close_notify; the client's own is not awaited
    // Leaves the socket open, since SSL_set_fd does not hand over ownership; serve() closes it.
    SSL_free(ssl);
}

} // namespace test
