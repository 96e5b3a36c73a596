/*
 * Answers POSTed protobuf requests over HTTPS on pool threads while the test scripts and inspects
 * the server from its own. A request passes through handle, which checks the signature, then
 * chooseAnswer, which picks the scripted answer, and is recorded before send writes the reply.
 * Script, records and counters sit under mMutex, and mChanged is the one signal for every wait:
 * new requests, finished handlers, ended bodies and stopping. Settings are read as each request is
 * handled, so they must be in place before the client sends.
 */
#include "tests/support/game_server.h"

#include "native/network/gsprotocol/gsprotocol_info.h"
#include "tests/support/running_servers.h"
#include "tests/support/test_certificate.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace test {

namespace {

// Gives two lowercase digits per digest byte, so MD5's 16 bytes make 32 characters; a failed
// digest gives an empty string.
std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr)) return std::string();
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: 0x3c gives '3' from 0x3c >> 4, then 'c' from 0x3c & 15 = 12.
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 15]);
    }
    return hex;
}

} // namespace

// Tells a missing key from one sent with an empty value, which param() reports alike.
bool GameRequest::hasParam(const std::string& key) const {
    for (const auto& pair : params)
        if (pair.first == key) return true;
    return false;
}

std::string GameRequest::param(const std::string& key) const {
    for (const auto& pair : params)
        if (pair.first == key) return pair.second;
    return std::string();
}

// Only the response message is filled here; send() turns it into bytes. Empty data leaves the
// field unset, so the client sees no data rather than data of length zero.
GameAnswer GameAnswer::served(const std::string& data) {
    GameAnswer answer;
    answer.withTime = true;
    answer.response.set_success(true);
    if (!data.empty()) answer.response.set_data(data);
    return answer;
}

GameAnswer GameAnswer::refused(int32_t code, const std::string& name, const std::string& message,
                               const std::string& trace) {
    GameAnswer answer;
    answer.withTime = true;
    answer.response.set_success(false);
    // Code, message and trace travel only with a name; without one they are dropped.
    if (!name.empty()) {
        gs_protocol::Error* error = answer.response.mutable_error();
        error->set_code(code);
        error->set_name(name);
        error->set_message(message);
        if (!trace.empty()) error->set_trace(trace);
    }
    return answer;
}

GameAnswer GameAnswer::exactly(const gs_protocol::Response& response) {
    GameAnswer answer;
    // withTime stays false, so send() passes these bytes on without adding a time, tag or debug
    // flag. The partial form skips protobuf's check for required fields, which lets a test send an
    // incomplete response.
    response.SerializePartialToString(&answer.body);
    return answer;
}

GameAnswer GameAnswer::status(int httpStatus, const std::string& body) {
    GameAnswer answer;
    answer.httpStatus = httpStatus;
    answer.body = body;
    return answer;
}

GameAnswer GameAnswer::raw(const std::string& bytes) {
    GameAnswer answer;
    answer.body = bytes;
    return answer;
}

GameAnswer GameAnswer::dropped() {
    GameAnswer answer;
    // Any body is ignored in this case, as send() streams a fixed text of its own.
    answer.drop = true;
    return answer;
}

// Returns the same object, so GameAnswer::served().after(50) can go straight into queueAnswer,
// which copies it. A reference kept to such a temporary would dangle after the statement.
GameAnswer& GameAnswer::after(int milliseconds) {
    delayMs = milliseconds;
    return *this;
}

// Each failing step returns before mPort is set, which leaves it 0 and running() false.
GameServer::GameServer() : mSalt(GSProtocol::kDefaultSignatureSalt), mDefault(GameAnswer::served()) {
    if (!makeLoopbackCertificate(mDir.path())) return;
    mCaFile = mDir.file("cert.pem");
    mServer =
        std::make_unique<httplib::SSLServer>(mDir.file("cert.pem").c_str(), mDir.file("key.pem").c_str());
    if (!mServer->is_valid()) return;
    // A delayed answer or a handler still at work occupies one of these threads for its whole
    // time. The library owns and deletes the pool.
    mServer->new_task_queue = [] { return new httplib::ThreadPool(32); };
    mServer->Post(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    // Binding comes before the thread starts, so the port is known here and the thread only has to
    // listen.
    const int port = mServer->bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    addRunningServer(this, [this] { stop(); });
    // Waits at most 500 steps of 2 ms, about one second, for the listening loop to come up.
    for (int i = 0; i < 500 && !mServer->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    answerFirstRequest(port, "/");
    mPort = port;
}

GameServer::~GameServer() {
    // The server's threads use the members, so they must have ended before any member is
    // destroyed.
    stop();
    removeRunningServer(this);
}

// May be called again, as the destructor does after an explicit stop: the thread is then no longer
// joinable and the join is skipped.
void GameServer::stop() {
    {
        // The flag is set under the mutex so that a thread in waitMs cannot check it, miss the
        // notification and then sleep out its delay.
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    if (mServer) mServer->stop();
    if (mThread.joinable()) mThread.join();
}

std::string GameServer::baseURL() const {
    return url("/");
}

std::string GameServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(mPort) + path;
}

void GameServer::setSalt(const std::string& salt) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSalt = salt;
}

void GameServer::setServerTime(uint32_t seconds) {
    std::lock_guard<std::mutex> lock(mMutex);
    mServerTime = seconds;
}

void GameServer::setServerTag(const std::string& tag) {
    std::lock_guard<std::mutex> lock(mMutex);
    mServerTag = tag;
}

void GameServer::setDebug(bool debug) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Kept apart from the value so that setDebug(false) sends an explicit false, while never
    // calling it leaves the field out.
    mDebugSet = true;
    mDebug = debug;
}

void GameServer::setHandler(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Replaces an earlier handler for the path. The key is compared whole with the request's path,
    // without patterns.
    mHandlers[path] = std::move(handler);
}

void GameServer::queueAnswer(const GameAnswer& answer) {
    std::lock_guard<std::mutex> lock(mMutex);
    mQueued.push_back(answer);
}

void GameServer::setDefaultAnswer(const GameAnswer& answer) {
    std::lock_guard<std::mutex> lock(mMutex);
    mDefault = answer;
}

void GameServer::reset() {
    std::unique_lock<std::mutex> lock(mMutex);
    // The wait gives up mMutex, which handlers need in order to finish. Calling reset() from
    // inside a handler would wait for that handler itself.
    mChanged.wait(lock, [&] { return mRunningHandlers == 0; });
    mSalt = GSProtocol::kDefaultSignatureSalt;
    mServerTime = 0;
    mServerTag.clear();
    mDebugSet = false;
    mDebug = false;
    // mBodiesHeld is not zeroed here: bodies still being sent lower it when they end, and would
    // take it below zero.
    mTracksBodies = false;
    mHandlers.clear();
    mQueued.clear();
    mDefault = GameAnswer::served();
    mRequests.clear();
    mBadBodies = 0;
}

std::vector<GameRequest> GameServer::requests() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

size_t GameServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests.size();
}

GameRequest GameServer::lastRequest() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests.empty() ? GameRequest() : mRequests.back();
}

size_t GameServer::badBodyCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBadBodies;
}

// Counts from construction or the last reset(), and gives false on a timeout. A request is
// recorded before its answer is sent, so true does not mean that the client has its answer.
bool GameServer::waitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mRequests.size() >= count; });
}

std::string GameServer::expectedSignature(const std::string& signedPath, const gs_protocol::ClientInfo& info,
                                          const std::string& salt) {
    // The parts are joined without separators: path "/a", account "acc", device "dev" and salt "s"
    // are hashed as "/awin32accdevs". A path without a leading slash gets one, and an empty path
    // becomes "/".
    const std::string text = (signedPath.empty() || signedPath[0] != '/' ? "/" : "") + signedPath + "win32" +
                             info.account().id() + info.device().device_id().id() + salt;
    return md5Hex(text);
}

void GameServer::handle(const httplib::Request& req, httplib::Response& res) {
    gs_protocol::Request envelope;
    if (!envelope.ParseFromString(req.body)) {
        {
            // Such a body is counted only here; it never enters mRequests, so waitForRequests does
            // not see it.
            std::lock_guard<std::mutex> lock(mMutex);
            ++mBadBodies;
        }
        mChanged.notify_all();
        res.status = 400;
        res.set_content("not a complete gs_protocol.Request", "text/plain");
        return;
    }
    GameRequest request;
    request.path = req.path;
    for (const gs_protocol::KeyValue& pair : envelope.params())
        request.params.emplace_back(pair.key(), pair.value());
    request.clientInfo = envelope.client_info();
    request.hasData = envelope.has_data();
    request.data = envelope.data();
    request.signature = envelope.signature();
    request.body = req.body;

    std::string salt;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // One copy serves both comparisons below, so a setSalt() in between cannot split them, and
        // the hashing runs without the lock.
        salt = mSalt;
    }
    // A request under the base URL signs its path; a full URL signs itself with "/" in front.
    const std::string fullURL = "https://" + req.get_header_value("Host") + req.path;
    request.signatureValid = request.signature == expectedSignature(req.path, request.clientInfo, salt) ||
                             request.signature == expectedSignature(fullURL, request.clientInfo, salt);

    // A badly signed request neither uses up a queued answer nor runs a handler, but it is still
    // recorded below.
    GameAnswer answer = request.signatureValid
                            ? chooseAnswer(request)
                            : GameAnswer::refused(kBadSignatureCode, "BAD_SIGNATURE", "signature mismatch");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Recorded after the handler has returned, so a handler that looks at requests() does not
        // find the request it is answering.
        mRequests.push_back(request);
    }
    mChanged.notify_all();
    send(std::move(answer), res);
}

GameAnswer GameServer::chooseAnswer(const GameRequest& request) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mQueued.empty()) {
            // The front answer is used up whatever the path, so a queued answer also wins over a
            // handler.
            GameAnswer answer = mQueued.front();
            mQueued.pop_front();
            return answer;
        }
        auto it = mHandlers.find(request.path);
        if (it == mHandlers.end()) return mDefault;
        handler = it->second;
        // Counted under the same lock as the lookup; otherwise reset() could see zero and return
        // with this handler about to run.
        ++mRunningHandlers;
    }
    // Runs a copy without the lock, so the handler may call the server's setters or queueAnswer,
    // which lock mMutex themselves, and may be replaced meanwhile.
    GameAnswer answer = handler(request);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        --mRunningHandlers;
    }
    mChanged.notify_all();
    return answer;
}

// True when the full time has passed, false when the server stops first. Other notifications only
// recheck the flag; the deadline stays the same.
bool GameServer::waitMs(int milliseconds) {
    std::unique_lock<std::mutex> lock(mMutex);
    return !mChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&] { return mStopping.load(); });
}

void GameServer::send(GameAnswer answer, httplib::Response& res) {
    if (answer.delayMs > 0 && !waitMs(answer.delayMs)) {
        res.status = 503;
        return;
    }
    // The clock, tag and debug flag are read after any delay, so a queued answer carries the
    // values in force when it is sent.
    if (answer.withTime) {
        std::lock_guard<std::mutex> lock(mMutex);
        gs_protocol::Response& response = answer.response;
        response.set_server_info("game-server stand-in");
        response.set_server_time(
            static_cast<int32_t>(mServerTime ? mServerTime : static_cast<uint32_t>(std::time(nullptr))));
        if (!mServerTag.empty()) response.set_server_tag(mServerTag);
        if (mDebugSet) response.set_debug(mDebug);
        response.SerializePartialToString(&answer.body);
    }
    res.status = answer.httpStatus;
    if (answer.drop) {
        const std::string half = "partial answer";
        // Announces 28 bytes and writes the 14 of the text, so the client is left waiting for the
        // other half when the connection closes.
        res.set_content_provider(half.size() * 2, "application/octet-stream",
                                 [half](size_t, size_t, httplib::DataSink& sink) {
                                     sink.write(half.data(), half.size());
                                     return false; // closes the connection mid-body
                                 });
        return;
    }
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mTracksBodies) {
        lock.unlock();
        res.set_content(answer.body, "application/octet-stream");
        return;
    }
    // Raised before the bytes are handed over, so waitForBodiesEnded cannot see zero while this
    // body is on its way.
    ++*mBodiesHeld;
    // The deleter below locks mMutex, so this lock must be gone before the last reference can be.
    lock.unlock();
    // The bytes' one copy, given up when the response that streams it ends.
    const std::shared_ptr<const std::string> body(new std::string(std::move(answer.body)),
                                                  [this, held = mBodiesHeld](const std::string* bytes) {
                                                      delete bytes;
                                                      {
                                                          std::lock_guard<std::mutex> lock(mMutex);
                                                          --*held;
                                                      }
                                                      mChanged.notify_all();
                                                  });
    // The provider holds the body through its own reference, so the deleter runs only once the
    // library lets go of the provider.
    res.set_content_provider(body->size(), "application/octet-stream",
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // Never reads past the end: with 10 bytes, offset 6 and length 8,
                                 // it writes 4.
                                 return sink.write(body->data() + offset,
                                                   std::min(length, body->size() - offset));
                             });
}

void GameServer::setTracksBodies(bool tracks) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTracksBodies = tracks;
}

// An answer that has not reached send() is not counted yet, so this means something only after the
// client has received its answer.
bool GameServer::waitForBodiesEnded(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return *mBodiesHeld == 0; });
}

// A complete client description, as every request carries it.
void fillClientInfo(gs_protocol::ClientInfo& info) {
    info.mutable_env()->set_type(gs_protocol::ClientInfo_EnvType_ENV_TYPE_DESKTOP);
    info.mutable_env()->set_name("win32");
    info.mutable_application()->set_company("c");
    info.mutable_application()->set_name("n");
    info.mutable_application()->set_version("v");
    info.mutable_device()->mutable_device_id()->set_type(
        gs_protocol::ClientInfo_DeviceIDType_DEVICE_ID_GENERATED);
    // This id and the account id below are part of the signed text: changing either changes the
    // expected signature.
    info.mutable_device()->mutable_device_id()->set_id("dev");
    info.mutable_device()->set_vendor("ve");
    info.mutable_device()->set_model("mo");
    info.mutable_os()->set_type(gs_protocol::ClientInfo_OSType_OS_WINDOWS);
    info.mutable_os()->set_vendor("MS");
    info.mutable_os()->set_name("Windows");
    info.mutable_os()->set_version("unknown");
    info.mutable_account()->set_id("acc");
    info.mutable_account()->set_type(gs_protocol::ClientInfo_AccountType_ACCOUNT_PLAYER);
    info.mutable_location()->set_time_zone("UTC");
    info.mutable_location()->set_locale("en_US");
}

} // namespace test
