/*
 * Turns calls to makeRequest into queued requests and drives each one to a single completion
 * notice. makeRequest signs and serializes at once into pooled buffers. The transfer itself starts
 * in a later update, when the queue's order and the request's delay allow it. The transport
 * reports back through NetworkAPIListener, which either keeps the request for another attempt or
 * announces the result and frees it. Event listeners may call back into this code and change the
 * queues, so pointers are looked up again after an event before they are used. init must have
 * succeeded before requests can be made.
 */
#include "native/network/gsprotocol/gsprotocol.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/plist/plist.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/math/random.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "native/tools/simple_array.h"
#include "proto/gs_protocol.pb.h"

#include <new>

namespace GSProtocol {
namespace {

constexpr int32_t kInfoArenaSize = 32768;
// A body of 1000 bytes gets a block of 1256, so a slightly longer body later fits without a new
// allocation.
constexpr uint32_t kBufferReserve = 256; // extra bytes on every new buffer block
constexpr float kBackOff[3][2] = {{0.005f, 1.0f}, {1.0f, 2.0f}, {2.0f, 5.0f}}; // seconds, by attempts made

NetworkAPIListener gListener;
NetworkAPI* gAPI = nullptr;
SimpleArray<Queue*, kMaxQueues> gQueues;
Queue* gDefaultQueue = nullptr;
// The text pointers handed to listeners point into this message, so they go stale at the next
// Clear.
gs_protocol::Response* gResponse = nullptr; // every answer is parsed into this one message
plist::Allocator* gInfoArena = nullptr;
// The request whose notices are being sent: its listeners must not cancel it, since the client
// releases or retries it right after.
Request* gAnnouncing = nullptr;
// Raised before it is used, so the first request gets 1 and 0 stays free to mean "no request".
uint64_t gLastSerial = 0;

// Scopes nest: a listener of one completion may cancel another request, which announces in turn.
// Restoring the previous value keeps the outer request protected once the inner notice is over.
struct AnnouncingScope {
    explicit AnnouncingScope(Request* request) : previous(gAnnouncing) { gAnnouncing = request; }
    ~AnnouncingScope() { gAnnouncing = previous; }
    Request* previous;
};

// Linear mapping of the draw: 0 gives min, kRandomMax gives max, and a draw halfway in the range 1
// to 2 gives 1.5.
float randomIn(float min, float max) {
    return min + (max - min) * float(math::random15()) / float(math::kRandomMax);
}

// Compares addresses and never reads through the argument, so it may be asked about a request that
// has already been deleted. A newer request at the same address also matches; telling the two
// apart takes the serial.
bool hasRequest(const Request* request) {
    if (!request) return false;
    for (const Queue* queue : gQueues)
        for (uint32_t i = 0; i < queue->numRequests; ++i)
            if (queue->requests[i] == request) return true;
    return false;
}

// Hands out a block of at least forSize bytes marked in use, or null when every block is taken or
// memory runs out. The caller owns it until giveBack.
DataBuffer* obtainDataBuffer(DataBuffer* buffers, uint32_t numBuffers, uint32_t forSize) {
    if (!KIV_ASSERT(buffers && numBuffers > 0 && forSize > 0)) return nullptr;
    // First choice: the smallest free block that fits, among those before the first unused slot.
    DataBuffer* chosen = nullptr;
    for (uint32_t i = 0; i < numBuffers && buffers[i].capacity != 0; ++i) {
        DataBuffer& b = buffers[i];
        // With free blocks of 300, 600 and 5000 bytes, a need of 500 takes the 600 one and leaves
        // the large one for a larger message. Equal sizes keep the earlier block.
        if (!b.inUse && b.capacity >= forSize && (!chosen || b.capacity < chosen->capacity)) chosen = &b;
    }
    if (chosen) {
        chosen->inUse = true;
        return chosen;
    }
    // Otherwise the smallest free block gets new memory; an unused slot only when met first.
    for (uint32_t i = 0; i < numBuffers; ++i) {
        DataBuffer& b = buffers[i];
        if (b.inUse) continue;
        // An empty slot met first stays chosen, because the swap below needs both capacities to be
        // non-zero. With free blocks of 400, 0 and 300 bytes and a need of 500, the 300 one is
        // chosen and grows to 756.
        if (!chosen) {
            chosen = &b;
        } else if (chosen->capacity != 0 && b.capacity != 0 && b.capacity < chosen->capacity) {
            chosen = &b;
        }
    }
    if (!chosen) return nullptr;
    const uint32_t oldCapacity = chosen->capacity;
    const uint32_t newCapacity = forSize + kBufferReserve;
    // The block counts as taken only if the allocation worked, so after a failure it remains free
    // for a later request.
    chosen->inUse = chosen->reallocBuffer(int(newCapacity), false);
    chosen->position = 0;
    chosen->size = 0;
    if (!chosen->inUse) {
        KIV_LOG_ERROR("Fail to enlarge GSProtocol data buffer from '%d' to '%d' bytes\n", int(oldCapacity),
                      int(newCapacity));
        return nullptr;
    }
    return chosen;
}

// The memory stays with the block for the next obtainDataBuffer; only the mark and the counters
// are reset. Null is accepted.
void giveBack(DataBuffer* buffer) {
    if (!buffer) return;
    buffer->inUse = false;
    buffer->size = 0;
    buffer->position = 0;
}

// Takes two blocks from the queue's pool, one for the outgoing body and one for the answer. It is
// all or nothing: on failure whatever was taken goes back, so the caller only has to delete the
// request.
bool fillRequestBuffers(Request* request, const gs_protocol::Request& envelope) {
    Queue* queue = request->queue;
    const int size = gAPI->getMessageSize(envelope);
    // A size of zero or less is treated like a missing buffer, since obtainDataBuffer asserts on
    // an empty need.
    DataBuffer* body =
        size > 0 ? obtainDataBuffer(queue->buffers, queue->numBuffers, uint32_t(size)) : nullptr;
    if (!body) {
        KIV_LOG_ERROR("Couldn't make GS request because no free buffer for read found!\n");
        return false;
    }
    DataBuffer* response = obtainDataBuffer(queue->buffers, queue->numBuffers, kResponseBufferSize);
    if (!response) {
        giveBack(body);
        KIV_LOG_ERROR("Couldn't make GS request because no free buffer for write found!\n");
        return false;
    }
    if (!gAPI->serializeMessage(envelope, body)) {
        giveBack(body);
        giveBack(response);
        KIV_LOG_ERROR("Couldn't make GS request because Request serialization was failed!\n");
        return false;
    }
    // Attached only after serialization worked, so a queued request has both buffers for its whole
    // life, retries included.
    request->bodyBuffer = body;
    request->responseBuffer = response;
    return true;
}

// True means a transfer is under way, also when it was running already. False leaves the request
// waiting with its counters untouched, and the caller decides its fate.
bool startRequest(Request* request) {
    if (!KIV_ASSERT(request && request->queue != 0)) return false;
    if (!gAPI) return false;
    if (request->running) return true;
    if (!gAPI->createRequest(request)) {
        KIV_LOG_ERROR("Couldn't start GS request because API init failed, url is '%s'!\n",
                      request->url.c_str());
        return false;
    }
    // Counted only once the transport has accepted the transfer, so attempts is the number of
    // transfers started, including the current one.
    request->running = true;
    ++request->attempts;
    request->startTime = int32_t(kiv_time::getSecondsSince1970());
    request->delay = 0.0f;
    return true;
}

// Ends the request's life without any event: callers that owe a notice send it first. The pointer
// is dead afterwards.
void releaseRequest(Request* request) {
    // The transport lets go of the transfer before the buffers return to the pool, where another
    // request could obtain them.
    if (KIV_ASSERT(gAPI)) gAPI->releaseRequest(request);
    giveBack(request->bodyBuffer);
    if (DataBuffer* response = request->responseBuffer) {
        giveBack(response);
        if (response->capacity > kResponseBufferSize) response->freeMemory();
    }
    Queue* queue = request->queue;
    bool finded = false;
    for (uint32_t i = 0; queue && i < queue->numRequests; ++i) {
        if (queue->requests[i] != request) continue;
        // Shifts rather than swapping in the last entry, because a serial queue runs whatever is
        // at index 0. Removing A from A, B, C must leave B in front.
        for (uint32_t j = i + 1; j < queue->numRequests; ++j)
            queue->requests[j - 1] = queue->requests[j];
        --queue->numRequests;
        finded = true;
        break;
    }
    KIV_ASSERT(finded);
    request->queue = nullptr;
    delete request;
}

// Prepares another attempt after a network failure: back to waiting with a randomised delay.
bool resetRequest(Request* request) {
    // Listeners of the retry and connection events have just run, so the request is looked up
    // again before it is touched.
    if (!hasRequest(request)) {
        KIV_LOG_ERROR("Fail to remove request, it's not exists!\n");
        return false;
    }
    if (!KIV_ASSERT(request->running && gAPI)) return false;
    request->running = false;
    request->slow = false;
    gAPI->releaseRequest(request);
    // Both buffers are rewound, not refilled: the retry posts the body serialized by makeRequest,
    // with the same signature.
    request->bodyBuffer->position = 0;
    request->responseBuffer->position = 0;
    // The row follows the transfers already made: after the first the delay is 0.005 to 1 second,
    // after the second 1 to 2, after the third and later 2 to 5.
    const int step = request->attempts >= 3 ? 2 : request->attempts == 2 ? 1 : 0;
    request->delay = randomIn(kBackOff[step][0], kBackOff[step][1]);
    return true;
}

// Stops the transfer and announces sCancelled, but does not free the request. Callers check
// hasRequest afterwards, as a listener may have caused its removal. update also uses this when a
// start fails.
void notifyCancelled(Request* request) {
    if (!KIV_ASSERT(request) || !gAPI) return;
    AnnouncingScope announcing(request);
    gAPI->cancelRequest(request);
    Response response(request, request->queue, request->url.c_str(), -1, nullptr);
    response.status = sCancelled;
    event::send(EVENT_GS_REQUEST_FINISHED, &response);
}

void destroyQueue(Queue* queue) {
    const int32_t index = gQueues.find(queue);
    if (!KIV_ASSERT(gQueues.find(queue) >= 0)) return;
    // releaseRequest takes the entry out and lowers the count, so index 0 is the next one each
    // time. No completion is announced for these requests.
    while (queue->numRequests > 0)
        releaseRequest(queue->requests[0]);
    delete[] queue->requests;
    for (uint32_t i = 0; i < queue->numBuffers; ++i)
        queue->buffers[i].freeMemory();
    delete[] queue->buffers;
    gQueues.remove(uint32_t(index), true);
    // Keeps getDefaultQueue from returning a deleted queue.
    if (gDefaultQueue == queue) gDefaultQueue = nullptr;
    delete queue;
}

// The answer of a parsed response: served or refused by the server.
void readParsedResponse(Request* request, Response& record) {
    const gs_protocol::Response& answer = *gResponse;
    if (answer.success()) {
        record.status = sCompleted;
        // A success without data is still sCompleted; listeners then see null data and size 0.
        if (answer.has_data()) {
            const std::string& data = answer.data();
            record.data = data.data();
            record.dataSize = uint32_t(data.size());
            // The document is built in the shared arena, which finishRequest empties after the
            // finished event. Data of another format is left to listeners as raw bytes.
            if (gInfoArena && plist::isPlist(data.data(), uint32_t(data.size())))
                record.info = plist::Elem(plist::load(data.data(), uint32_t(data.size()), gInfoArena));
        }
    } else {
        record.status = sFailed;
        if (answer.has_error()) {
            const gs_protocol::Error& error = answer.error();
            record.errorCode = error.code();
            record.errorName = error.name().c_str();
            record.errorMessage = error.message().c_str();
            KIV_LOG_WARNING("Request to url '%s' returned error with code: %s (code: %d) - %s\n",
                            request->url.c_str(), record.errorName, int(record.errorCode),
                            record.errorMessage);
            if (error.has_trace()) KIV_LOG_WARNING("trace for error:\n%s\n", error.trace().c_str());
        } else {
            // A refusal without details gets fixed values, so listeners can print the name and
            // message without null checks.
            record.errorCode = -1;
            record.errorName = "Error";
            record.errorMessage = "Unknown error";
        }
    }
    // Runs for refused answers as well as for successful ones.
    updateFromResponse(answer, gAPI->getStartTransferTime(request));
}

// False when the request was kept for another attempt.
bool finishRequest(Request* request, int errorCode, int httpCode, const char* errorMessage, int resultCode) {
    // Covers the retry and connection events as well as the final one, so no listener of these can
    // cancel the request that is being worked on here.
    AnnouncingScope announcing(request);
    // The documents the answer's bytes lead to, loaded now or by the finished event's handlers,
    // share one answer's parse budget.
    const plist::SharedBudget answerLoads(answer_door::table::kParseBudget);
    gResponse->Clear();
    Response record(request, request->queue, request->url.c_str(), resultCode, &request->stats);
    const DataBuffer* answer = request->responseBuffer;
    if (errorCode != NetworkAPI::ecOk) {
        if (errorMessage)
            KIV_LOG_WARNING("Request to url '%s' returned network error with result '%s' and msg '%s'!\n",
                            request->url.c_str(), NetworkAPI::getErrorName(errorCode), errorMessage);
        // attempts already includes the transfer that failed. With maxAttempts 3 there are retries
        // after the first and second failure; with 1, as in the default queue, 1 < 1 is false and
        // the first failure is final.
        if (request->attempts < request->queue->maxAttempts) {
            record.attempts = request->attempts;
            event::send(EVENT_GS_REQUEST_RETRY, &record);
            KIV_LOG_INFO("Try to retry request after network Error has occurred...\n");
            ConnectionState state = {0, request->url.c_str()};
            event::send(EVENT_GS_CONNECTION_STATE, &state);
            // The request keeps its place in the queue, so in a serial queue those behind it wait
            // through the back-off too.
            if (resetRequest(request)) return false;
        }
        // Time-outs and other network failures share this code; the status tells them apart.
        record.errorCode = -101;
        record.errorName = "Error";
        if (errorCode == NetworkAPI::ecTimeout) {
            record.status = sConnectionTimeout;
            record.errorMessage = "Operation timeout";
        } else {
            record.status = sConnectionError;
            record.errorMessage = "Connection error";
        }
    } else if (httpCode == 200 && answer && answer->data() && answer->size > 0 &&
               answer_door::parse(*gResponse, answer->data(), answer->size)) {
        readParsedResponse(request, record);
    } else {
        // Reached with a transfer that worked but a status other than 200, an empty body or bytes
        // that do not parse. None of these is retried.
        record.status = sFailed;
        record.errorName = "Error";
        if (httpCode == 503) {
            record.errorCode = 503;
            record.errorMessage = "Service unavailable";
        } else {
            record.errorCode = -100;
            record.errorMessage = "Invalid response";
        }
        // The raw answer is passed on so that listeners can still look at what the server sent.
        if (answer && answer->data()) {
            record.data = answer->data();
            record.dataSize = answer->size;
        }
        KIV_LOG_WARNING("Request to url '%s' returned server error code '%d', couldn't parse response!\n",
                        request->url.c_str(), httpCode);
    }
    event::send(EVENT_GS_REQUEST_FINISHED, &record);
    // Done after the event because listeners read info during it. The arena is then empty for the
    // next answer.
    if (record.info.isValid()) {
        plist::Element::release(record.info.getElement());
        gInfoArena->reset();
    }
    return true;
}

// Checks the address, queue and room before building anything, and returns null with nothing
// queued if a step fails. On success the request only waits; a later update starts it.
Request* makeRequestImpl(const char* pathOrURL, const char* text, const gs_protocol::KeyValues& params,
                         Queue* queue) {
    URLString url;
    if (!constructURL(url, pathOrURL)) return nullptr;
    // The base itself names no action and cannot be signed; scripts may still ask for it ("/").
    if (url == getBaseURL()) {
        KIV_LOG_ERROR("Couldn't make GS request, because url '%s' names no action!\n", url.c_str());
        return nullptr;
    }
    if (!queue || !hasQueue(queue)) {
        KIV_LOG_ERROR("Couldn't make GS request, because queue does not exists!\n");
        return nullptr;
    }
    if (queue->numRequests >= queue->capacity) {
        KIV_LOG_ERROR("Couldn't make GS request because requests limit in queue was reached (%u)!\n",
                      queue->capacity);
        for (uint32_t i = 0; i < queue->numRequests; ++i)
            KIV_LOG_WARNING("request %d: %s\n", int(i), queue->requests[i]->url.c_str());
        return nullptr;
    }
    // This writes to the one shared envelope, so it has to be serialized below before another
    // request is made.
    if (!gAPI || !fillRequestInfo(url.c_str(), text, params)) {
        KIV_LOG_ERROR("Couldn't fill GS request info, url is '%s'\n", url.c_str());
        return nullptr;
    }
    Request* request = new (std::nothrow) Request();
    if (!request) return nullptr;
    request->url = url;
    request->queue = queue;
    request->serial = ++gLastSerial;
    if (!fillRequestBuffers(request, getRequestEnvelope())) {
        KIV_LOG_ERROR("Couldn't fill GS request buffers, url is '%s'\n", url.c_str());
        delete request;
        return nullptr;
    }
    // Queued last, so a request that failed to build is never visible to hasRequest or update.
    queue->requests[queue->numRequests++] = request;
    return request;
}

// The static object outlives each call, which makes the returned reference valid for callers
// without parameters.
const gs_protocol::KeyValues& emptyParams() {
    static const gs_protocol::KeyValues empty;
    return empty;
}

} // namespace

// Copies the timing only if it is marked valid; otherwise stats keeps its default. Cancellations
// pass null here.
Response::Response(Request* request, Queue* queue, const char* url, int resultCode, const NetworkStats* stats)
    : request(request), queue(queue), url(url), resultCode(resultCode) {
    if (stats && stats->valid) this->stats = *stats;
}

void NetworkAPIListener::onRequestFinished(Request* request, int errorCode, int httpCode,
                                           const char* errorMessage, int resultCode) {
    // A report for a request no queue lists is dropped before anything is read through the
    // pointer.
    if (!hasRequest(request)) {
        KIV_ASSERT_MSG(false, "!\"onRequestFinished failed, request is not exists!\"");
        return;
    }
    // Remembered now, because the request may be deleted on the next line.
    Queue* queue = request->queue;
    if (finishRequest(request, errorCode, httpCode, errorMessage, resultCode)) releaseRequest(request);
    // Counted after the finished event, so a request that a listener queued in reply keeps the
    // queue from being reported empty.
    if (hasQueue(queue) && queue->numRequests == 0) {
        event::send(EVENT_GS_QUEUE_EMPTY, queue);
        // The listeners of the empty event have run in between, so the queue is looked up once
        // more.
        if (hasQueue(queue) && queue->autoRemove) destroyQueue(queue);
    }
}

// Calling it again after a success changes nothing. Failures before the transport exists leave
// nothing to undo; the later ones go through shutdown.
bool init() {
    if (gAPI) return true;
    if (!initClientInfo()) {
        KIV_LOG_ERROR("Fail to initialize GSProtocol. Coudn't fill client info!\n");
        return false;
    }
    gAPI = NetworkAPI::create(0, &gListener);
    if (!gAPI) return false;
    gResponse = new gs_protocol::Response();
    gInfoArena = new plist::Allocator(kInfoArenaSize);
    for (uint8_t id : kInfoEvents)
        event::registerCallback(id, &onEvent);
    vary::addVaryHandler(&update, 0);
    // The default queue has 16 slots, runs one request at a time with 15 seconds for each, makes a
    // single attempt and stays when empty.
    gDefaultQueue = createQueue(16, false, 15, 1, false);
    if (!gDefaultQueue) {
        KIV_LOG_ERROR("Fail to create default GS queue!\n");
        shutdown();
        return false;
    }
    if (!initServerTime()) {
        shutdown();
        return false;
    }
    return true;
}

// The frame handler and the event callbacks go first, so neither runs against half-removed state.
// Requests still queued are dropped without a completion notice.
void shutdown() {
    vary::removeVaryHandler(&update);
    for (uint8_t id : kInfoEvents)
        event::unregisterCallback(id, &onEvent);
    // Must come before the transport is destroyed, since releasing a request calls into it.
    while (!gQueues.empty())
        destroyQueue(gQueues.back());
    gDefaultQueue = nullptr;
    NetworkAPI::destroyAPI(gAPI);
    gAPI = nullptr;
    clearRequestEnvelope();
    delete gResponse;
    gResponse = nullptr;
    safeRelease(gInfoArena);
    gQueues.clear();
    shutdownServerTime();
}

// One frame: destroy the queues marked for removal, advance the transport, then start waiting
// requests and mark slow ones.
void update(float dt) {
    for (uint32_t i = 0; i < gQueues.size();) {
        if (gQueues[i]->removeRequested) {
            destroyQueue(gQueues[i]);
            // Removal changes the positions in the list, so the scan begins again from the front.
            i = 0;
        } else {
            ++i;
        }
    }
    if (!gAPI) return;
    gAPI->update(dt);
    const int64_t now = kiv_time::getSecondsSince1970();
    // Sizes are read anew on each pass because a listener called from inside these loops can add
    // or remove requests and queues.
    for (uint32_t q = 0; q < gQueues.size(); ++q) {
        Queue* queue = gQueues[q];
        for (uint32_t k = 0; k < queue->numRequests; ++k) {
            Request* request = queue->requests[k];
            if (!request->running && (k == 0 || queue->parallel)) {
                // A request without delay left starts even in a frame of no time.
                if (request->delay > 0.0f && request->delay >= dt) {
                    // A remaining delay shorter than dt is not counted down but starts at once:
                    // with 0.01 left and a frame of 0.016 the request goes out now.
                    request->delay -= dt;
                } else if (!startRequest(request)) {
                    // A request that cannot start ends as cancelled instead of being tried again.
                    // The one that moves up into its slot is looked at in the next update.
                    notifyCancelled(request);
                    if (hasRequest(request)) releaseRequest(request);
                }
            } else if (request->running && queue->slowThreshold > 0 &&
                       now - request->startTime > queue->slowThreshold) {
                // The comparison is strict and in whole seconds: with a threshold of 5 and a start
                // at 100, the mark is set at 106, not at 105. It is cleared only when a retry is
                // prepared.
                request->slow = true;
            }
        }
    }
}

Queue* createQueue(unsigned capacity, bool parallel, int timeout, int maxAttempts, bool autoRemove) {
    // Time-outs beyond the limit are refused too: a serial queue waits out every one of them.
    if (capacity == 0 || capacity > kMaxQueueCapacity || timeout <= 0 || timeout > kMaxQueueTimeout) {
        KIV_LOG_ERROR(
            "Couldn't create GS queue because params are invalid: capacity([1..32]) = %u, timeout(>0) = "
            "%d)!\n",
            capacity, timeout);
        return nullptr;
    }
    if (!gQueues.canAdd()) {
        KIV_LOG_ERROR("Couldn't create GS queue because limit is reached (%d)!\n", int(kMaxQueues));
        return nullptr;
    }
    // The empty parentheses zero the fields not set below, such as numRequests, slowThreshold and
    // removeRequested.
    Queue* queue = new (std::nothrow) Queue();
    Request** requests = new (std::nothrow) Request*[capacity]();
    DataBuffer* buffers = new (std::nothrow) DataBuffer[2 * capacity]();
    // The three allocations are checked together; deleting a null pointer does nothing, so partial
    // success needs no special case.
    if (!queue || !requests || !buffers) {
        KIV_LOG_ERROR("Couldn't create GS queue because fail to allocate memory!\n");
        delete queue;
        delete[] requests;
        delete[] buffers;
        return nullptr;
    }
    queue->requests = requests;
    queue->capacity = capacity;
    queue->parallel = parallel;
    queue->timeout = timeout;
    queue->autoRemove = autoRemove;
    queue->buffers = buffers;
    // One block for the body and one for the answer of each slot, so a full queue still finds its
    // buffers.
    queue->numBuffers = 2 * capacity;
    queue->maxAttempts = maxAttempts;
    gQueues.add(queue);
    return queue;
}

// Only marks the queue, which makes it usable from a listener while update is walking the list.
// hasQueue stays true until the next update.
bool removeQueue(Queue* queue) {
    if (!hasQueue(queue)) {
        KIV_LOG_ERROR("Couldn't remove GS queue, because it does not exists!\n");
        return false;
    }
    queue->removeRequested = true;
    return true;
}

bool cancelQueue(Queue* queue) {
    if (!hasQueue(queue)) {
        KIV_LOG_ERROR("Couldn't cancel GS queue, because it does not exists!\n");
        return false;
    }
    // Only the requests queued now: a listener may queue new ones in answer to a cancellation. The
    // request being announced stays; the client releases it after its notice.
    uint32_t index = 0;
    for (uint32_t n = queue->numRequests; n > 0 && hasQueue(queue) && index < queue->numRequests; --n) {
        // A cancelled entry leaves the array and the next one slides into the same index. With A,
        // B, C and B being announced, A goes at index 0, B is stepped over, and C goes at index 1.
        if (queue->requests[index] == gAnnouncing)
            ++index;
        else
            cancelRequest(queue->requests[index]);
    }
    return true;
}

bool cancelAllQueues() {
    for (uint32_t i = 0; i < gQueues.size(); ++i)
        cancelQueue(gQueues[i]);
    return true;
}

uint64_t getRequestSerial(const Request* request) {
    if (!request) return 0;
    for (const Queue* queue : gQueues) {
        // Requests of a queue marked for removal count as no longer held, since they will end
        // without an event.
        if (queue->removeRequested) continue;
        for (uint32_t i = 0; i < queue->numRequests; ++i)
            if (queue->requests[i] == request) return request->serial;
    }
    return 0;
}

bool isRequestHeld(const Request* request, uint64_t serial) {
    // Without the test for 0, a handle no queue lists would match a serial of 0.
    return serial != 0 && getRequestSerial(request) == serial;
}

bool hasQueue(Queue* queue) {
    return queue && gQueues.find(queue) >= 0;
}

Queue* getDefaultQueue() {
    return gDefaultQueue;
}

unsigned getQueueCapacity(Queue* queue) {
    if (!hasQueue(queue)) {
        KIV_LOG_ERROR("GS queue does not exists!\n");
        return 0;
    }
    return queue->capacity;
}

unsigned getQueueNumRequests(Queue* queue) {
    if (!hasQueue(queue)) {
        KIV_LOG_ERROR("GS queue does not exists!\n");
        return 0;
    }
    return queue->numRequests;
}

void setQueueTimeout(Queue* queue, int seconds) {
    if (!hasQueue(queue)) {
        KIV_LOG_ERROR("GS queue does not exists!\n");
        return;
    }
    // A refused value leaves the earlier time-out in place.
    if (seconds < 1 || seconds > kMaxQueueTimeout) {
        KIV_LOG_ERROR("GS queue fail to setup timeout, value is invalid: '%d'!\n", seconds);
        return;
    }
    queue->timeout = seconds;
}

// Values of zero or less switch the slow mark off, as update tests for a threshold above 0.
void setQueueSlowThreshold(Queue* queue, int seconds) {
    if (!hasQueue(queue)) {
        KIV_LOG_ERROR("GS queue does not exists!\n");
        return;
    }
    queue->slowThreshold = seconds;
}

// Counts requests waiting for their turn or for a retry as well as running ones.
bool hasPendingRequests() {
    for (const Queue* queue : gQueues)
        if (queue->numRequests > 0) return true;
    return false;
}

Request* makeRequest(const char* pathOrURL, const gs_protocol::KeyValues* params, Queue* queue) {
    return makeRequestImpl(pathOrURL, nullptr, params ? *params : emptyParams(), queue);
}

Request* makeRequest(const char* pathOrURL, const char* text, Queue* queue) {
    return makeRequestImpl(pathOrURL, text, emptyParams(), queue);
}

bool cancelRequest(Request* request) {
    if (!hasRequest(request)) {
        KIV_LOG_ERROR("Couldn't cancel GS request because it not exists!\n");
        return false;
    }
    // The code sending the notice still uses the request and releases or retries it afterwards, so
    // it must not vanish here.
    if (request == gAnnouncing) {
        KIV_LOG_ERROR("Couldn't cancel GS request while its completion is announced, url is '%s'!\n",
                      request->url.c_str());
        return false;
    }
    notifyCancelled(request);
    // A listener of the cancellation may have cancelled it already.
    if (hasRequest(request)) releaseRequest(request);
    return true;
}

} // namespace GSProtocol
