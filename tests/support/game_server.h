// A stand-in of the game server for tests: cpp-httplib over HTTPS in the test process on
// 127.0.0.1 with an ephemeral port. Every POST body is decoded as a gs_protocol.Request, its
// signature is recomputed (MD5 of path, "win32", account id, device id and salt) and a wrong one is
// refused, the request is recorded, and the answer is what the test scripted: queued answers first
// (in order, any path), then the handler of the path, then the default answer (served, no data).
// Bodies that are not a complete Request get HTTP 400; a wrong signature gets a refusal (success
// false, error code kBadSignatureCode, name "BAD_SIGNATURE").
#pragma once

#include "proto/gs_protocol.pb.h"
#include "tests/support/temp_dir.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

namespace test {

// One request as the stand-in received it.
struct GameRequest {
    std::string path;                                        // e.g. "/proto_gs_api/pvp_duel/search"
    std::vector<std::pair<std::string, std::string>> params; // key/values in the order sent
    gs_protocol::ClientInfo clientInfo;
    bool hasData = false;
    std::string data;
    std::string signature;       // as sent
    bool signatureValid = false; // it matched the recomputed one
    std::string body;            // the raw POST body

    bool hasParam(const std::string& key) const;
    std::string param(const std::string& key) const; // the first value of key, "" when absent
};

// One scripted answer.
struct GameAnswer {
    int httpStatus = 200;
    std::string body;      // the bytes sent: a serialised gs_protocol.Response unless made by raw/status
    bool withTime = false; // body is built at answer time from response, with the server's clock
    gs_protocol::Response response;
    int delayMs = 0;   // wait before answering (ends early when the server stops)
    bool drop = false; // announce a body, send part of it and close the connection

    // Served (success true) with data as payload; server_time is the stand-in's clock.
    static GameAnswer served(const std::string& data = std::string());
    // Refused by the server (success false) with an error; an empty name sends no error at all.
    static GameAnswer refused(int32_t code, const std::string& name, const std::string& message,
                              const std::string& trace = std::string());
    // This response as it stands (server_time included when set; missing required fields stay missing).
    static GameAnswer exactly(const gs_protocol::Response& response);
    static GameAnswer status(int httpStatus, const std::string& body = std::string()); // no Response
    static GameAnswer raw(const std::string& bytes); // HTTP 200 with these bytes
    static GameAnswer dropped();
    GameAnswer& after(int milliseconds); // delays this answer
};

class GameServer {
public:
    static constexpr int32_t kBadSignatureCode = 403;
    using Handler = std::function<GameAnswer(const GameRequest&)>;

    GameServer(); // starts at once; running() tells whether it did
    ~GameServer();
    // Stops serving and waits for the server's threads; the destructor does it too, and the test
    // main does it for every server still running before it returns.
    void stop();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    bool running() const { return mPort > 0; }
    int port() const { return mPort; }
    std::string baseURL() const; // "https://127.0.0.1:<port>/"
    std::string url(const std::string& path) const;
    const std::string& caFile() const { return mCaFile; }

    void setSalt(const std::string& salt); // the signing salt; default the engine's default
    // The server_time of built answers; 0 (default) means the real clock.
    void setServerTime(uint32_t seconds);
    void setServerTag(const std::string& tag); // sent as server_tag when not empty
    void setDebug(bool debug);                 // sent as debug when set
    // Each answer's bytes are then counted from the handler until the server's thread has ended its
    // response, for a heap measure that leaves the server's copies out. Off by default and after
    // reset.
    void setTracksBodies(bool tracks);
    // Waits until no answer's bytes are held by the server; whether none were within the time.
    bool waitForBodiesEnded(int timeoutMs) const;

    void setHandler(const std::string& path, Handler handler);
    void queueAnswer(const GameAnswer& answer);
    void setDefaultAnswer(const GameAnswer& answer);
    // Forgets requests, queued answers, handlers and settings; waits for handlers still answering,
    // so a fixture whose handlers capture it may end after it.
    void reset();

    std::vector<GameRequest> requests() const; // every decoded request, in arrival order
    size_t requestCount() const;
    GameRequest lastRequest() const; // an empty record when there is none
    size_t badBodyCount() const;     // bodies that were not a complete Request
    bool waitForRequests(size_t count, int timeoutMs) const;

    // The signature the game server expects for a request path and client information.
    static std::string expectedSignature(const std::string& signedPath, const gs_protocol::ClientInfo& info,
                                         const std::string& salt);

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    GameAnswer chooseAnswer(const GameRequest& request);
    void send(GameAnswer answer, httplib::Response& res);
    bool waitMs(int milliseconds);

    TempDir mDir;
    std::string mCaFile;
    std::unique_ptr<httplib::SSLServer> mServer;
    std::thread mThread;
    int mPort = 0;
    std::atomic<bool> mStopping{false};

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::string mSalt;
    uint32_t mServerTime = 0;
    std::string mServerTag;
    bool mDebugSet = false;
    bool mDebug = false;
    bool mTracksBodies = false;
    std::shared_ptr<int> mBodiesHeld = std::make_shared<int>(0); // guarded by mMutex
    std::map<std::string, Handler> mHandlers;
    int mRunningHandlers = 0;
    std::deque<GameAnswer> mQueued;
    GameAnswer mDefault;
    std::vector<GameRequest> mRequests;
    size_t mBadBodies = 0;
};

// A complete client description, as every request carries it.
void fillClientInfo(gs_protocol::ClientInfo& info);

} // namespace test
