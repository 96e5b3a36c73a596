// An HTTPS server in the test process on 127.0.0.1 with an ephemeral port and a certificate made
// with the openssl command at start. Routes:
//   GET  /bytes/<n>      n pattern bytes with Content-Length; Range answered with 206
//                        (or ignored with 200 after setIgnoreRange(true))
//   GET  /chunked/<n>    n pattern bytes, chunked, no length
//   GET  /fill/<n>       n pattern bytes with Content-Length, generated while sending (large files)
//   GET  /empty          zero-length body
//   GET  /slow/<ms>      16 bytes sent after ms milliseconds (ends early when the server stops)
//   GET  /held           16 bytes sent once the test calls releaseHeld (or the server stops); a
//                        client that waited for them is seen in heldAnswered, not in a hang: the
//                        answer goes after two minutes without a release
//   GET  /drop/<n>       announces n bytes, sends half, closes the connection
//   GET  /badrange/<n>   206 with all n bytes and the range "bytes 0-<n-1>/<n>", whatever was asked
//   GET  /status/<code>  that status with the body "status <code>"
//   POST|PUT /upload     stores the body (see lastUpload, uploadsOf), answers "ok"
//   GET  /files/<name>   the bytes given to setFile (Range answered with 206), else those given to
//                        setDefaultFile, else 404
//   POST /post/echo      answers the posted body
//   POST /post/<route>   every GET route above, answered the same way
// Every POST records its request headers (see lastPostHeader).
// HEAD works on every GET route.
#pragma once

#include "tests/support/temp_dir.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
}
typedef struct ssl_ctx_st SSL_CTX;

namespace test {

class HttpsServer {
public:
    HttpsServer();
    ~HttpsServer();
    // Stops serving and waits for the server's threads; the destructor does it too, and the test
    // main does it for every server still running before it returns.
    void stop();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    bool running() const { return mPort > 0; }
    int port() const { return mPort; }
    std::string url(const std::string& path) const; // "https://127.0.0.1:<port><path>"
    const std::string& caFile() const { return mCaFile; }

    void setIgnoreRange(bool ignore) { mIgnoreRange = ignore; }
    std::string lastUpload() const;
    int numUploads() const;                        // bodies stored by /upload so far
    int uploadsOf(const std::string& bytes) const; // of them, those equal to bytes
    std::string lastRangeHeader() const;           // of the last /bytes or /files request, or empty
    std::string lastPostHeader(const std::string& name) const; // of the last POST, or empty
    int numPosts() const { return mNumPosts; }                 // POST requests answered so far
    int lastPostPort() const { return mLastPostPort; }         // the client's: one for a kept connection

    void setFile(const std::string& name, const std::string& bytes); // served at /files/<name>
    void setDefaultFile(const std::string& bytes); // served for every name without a file of its own
    void clearFiles();
    // While held, GETs of /files/ are counted and then wait, answered once released.
    void holdFiles(bool hold);
    int fileRequests(const std::string& name) const;            // GETs of /files/<name> so far
    void releaseHeld();                                         // answers every /held request waiting now
    int heldAnswered() const { return mHeldAnswered; }          // /held requests answered so far
    static std::string pattern(size_t size, size_t offset = 0); // the bytes the routes serve

private:
    void installRoutes();

    TempDir mDir;
    std::string mCaFile;
    std::unique_ptr<httplib::SSLServer> mServer;
    std::thread mThread;
    int mPort = 0;
    std::atomic<bool> mIgnoreRange{false};
    std::atomic<bool> mStopping{false};
    mutable std::mutex mMutex;
    std::string mLastUpload;
    std::vector<std::pair<size_t, size_t>> mUploads; // size and hash of each body stored
    std::string mLastRange;
    std::map<std::string, std::string> mFiles;
    bool mHasDefaultFile = false;
    std::string mDefaultFile;
    bool mFilesHeld = false;
    std::condition_variable mFilesReleased; // also told when the held answers go
    int mHeldReleases = 0;                  // releaseHeld's calls: a request waits for the next one
    std::atomic<int> mHeldAnswered{0};
    std::map<std::string, int> mFileRequests;
    std::multimap<std::string, std::string> mLastPostHeaders;
    std::atomic<int> mNumPosts{0};
    std::atomic<int> mLastPostPort{0};
};

// An HTTPS server on 127.0.0.1 that closes every connection after its first answer, as a server
// whose keep-alive ran out closes an idle one: the answer names no "Connection: close", then TLS's
// close_notify and the socket's close follow, so a client that keeps the connection finds it dead
// only when it sends its next request on it. A POST is answered with its body, any other request
// with 16 pattern bytes. One connection at a time, on one thread.
class ClosingHttpsServer {
public:
    ClosingHttpsServer();
    ~ClosingHttpsServer();
    void stop(); // also done by the destructor and by the test main
    ClosingHttpsServer(const ClosingHttpsServer&) = delete;
    ClosingHttpsServer& operator=(const ClosingHttpsServer&) = delete;

    bool running() const { return mPort > 0; }
    std::string url(const std::string& path) const; // "https://127.0.0.1:<port><path>"
    const std::string& caFile() const { return mCaFile; }
    int closedConnections() const; // connections answered and closed so far
    // Waits until count connections are closed; false after a minute without.
    bool waitClosed(int count) const;

private:
    void serve();
    void answer(int socket);

    TempDir mDir;
    std::string mCaFile;
    SSL_CTX* mContext = nullptr;
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
    std::atomic<bool> mStopping{false};
    mutable std::mutex mMutex;
    mutable std::condition_variable mClosed;
    int mNumClosed = 0;
};

} // namespace test
