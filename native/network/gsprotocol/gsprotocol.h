// The game-server request client: requests are made into queues, signed, posted through the
// transport when their queue allows, retried after network failures with a randomised back-off,
// and announced on the main thread as EVENT_GS_REQUEST_FINISHED with a GSProtocol::Response.
// Everything here runs on the main thread.
#pragma once

#include "native/core/plist/elem.h"
#include "native/network/gsprotocol/held_request.h"
#include "native/network/gsprotocol/network_api.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/tools/simple_string.h"

#include <cstdint>

namespace gs_protocol {
class KeyValues;
}

// Outcome of a request, as scripts see it.
enum GSProtocolResponse {
    sCompleted = 0,         // the server served the request
    sFailed = 1,            // the server refused it or the answer was unusable
    sCancelled = 2,         // cancelled, or its start failed
    sConnectionError = 3,   // network failure after the last attempt
    sConnectionTimeout = 4, // time-out after the last attempt
};

namespace GSProtocol {

constexpr uint32_t kMaxQueues = 16;
constexpr uint32_t kMaxQueueCapacity = 32;
constexpr int32_t kMaxQueueTimeout = 30;        // seconds; 0 would mean "no limit" to the transport
constexpr uint32_t kResponseBufferSize = 32768; // larger response blocks are freed after use
constexpr int32_t kStatusPending = 5;           // a Response's status before there is a result

struct Request;

struct Queue {
    Request** requests; // capacity entries, in the order the requests were made
    uint32_t numRequests;
    uint32_t capacity;    // 1..32
    bool parallel;        // false: only the request at index 0 may run
    int32_t timeout;      // seconds, connect and whole-transfer limit of every attempt
    bool autoRemove;      // destroyed as soon as a completion leaves it empty
    bool removeRequested; // the next update destroys it
    DataBuffer* buffers;  // the pool, two per request slot
    uint32_t numBuffers;
    int32_t maxAttempts;   // transfers tried for a request failing at network level
    int32_t slowThreshold; // seconds; 0 = off
};

// The request handle; owned by the client and valid until its completion event has been sent.
struct Request {
    bool running = false;
    bool slow = false;   // running longer than its queue's slowThreshold
    void* api = nullptr; // the transport's state of the current transfer
    DataBuffer* bodyBuffer = nullptr;
    DataBuffer* responseBuffer = nullptr;
    SimpleString<512> url;
    NetworkStats stats; // timing of the last transfer
    Queue* queue = nullptr;
    int32_t attempts = 0;  // transfers started so far
    int32_t startTime = 0; // seconds since 1970 when the current transfer started
    float delay = 0.0f;    // seconds to wait before the next start
    uint64_t serial = 0;   // unique in the run: tells this request from a later one at its address
};

// The completion record: built for one event dispatch, valid while its listeners run.
struct Response {
    Response(Request* request, Queue* queue, const char* url, int resultCode, const NetworkStats* stats);

    Request* request;
    Queue* queue;
    const char* url;
    int32_t status = kStatusPending; // a GSProtocolResponse once there is a result
    const void* data = nullptr;
    uint32_t dataSize = 0;
    plist::Elem info; // the payload when it is a plist document
    int32_t errorCode = 0;
    const char* errorName = "";
    const char* errorMessage = "";
    int32_t resultCode; // the transport's result, -1 when none
    int32_t attempts = 1;
    NetworkStats stats;
};

// The data of EVENT_GS_CONNECTION_STATE.
struct ConnectionState {
    int32_t state;
    const char* url;
};

class NetworkAPIListener : public NetworkAPI::Listener {
public:
    void onRequestFinished(Request* request, int errorCode, int httpCode, const char* errorMessage,
                           int resultCode) override;
};

bool init();
void shutdown();
void update(float dt); // the per-frame step, run from the engine's update queue 0

Queue* createQueue(unsigned capacity, bool parallel, int timeout, int maxAttempts, bool autoRemove);
bool removeQueue(Queue* queue); // destroyed by the next update, without events
bool cancelQueue(Queue* queue); // cancels every request, front first
bool cancelAllQueues();
bool hasQueue(Queue* queue);
Queue* getDefaultQueue();
unsigned getQueueCapacity(Queue* queue);
unsigned getQueueNumRequests(Queue* queue);
void setQueueTimeout(Queue* queue, int seconds); // 1..30
void setQueueSlowThreshold(Queue* queue, int seconds);
bool hasPendingRequests();

// pathOrURL: a path under the base URL or a full URL. Null when nothing was queued.
Request* makeRequest(const char* pathOrURL, const gs_protocol::KeyValues* params, Queue* queue);
Request* makeRequest(const char* pathOrURL, const char* text, Queue* queue); // text goes to data
// Posts the completion with sCancelled and releases the request.
bool cancelRequest(Request* request);
// Whether the client still holds the request of that serial: not ended, its queue not removed.
// Reads the handle only once a queue lists it: an ended request's handle may be asked about.
bool isRequestHeld(const Request* request, uint64_t serial);
// The serial of a request the client holds, 0 when it holds none at that address; read the same way.
uint64_t getRequestSerial(const Request* request);

using HeldRequest = BasicHeldRequest<&isRequestHeld, &getRequestSerial>;

} // namespace GSProtocol
