#include "native/network/gsprotocol/impl/network_api_curl.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/task.h"
#include "native/core/time.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/tools/memory_buffer.h"
#include "native/tools/simple_string.h"

#include <curl/curl.h>
#include <google/protobuf/message_lite.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>

namespace {

// Who has let go of a transfer: the one that sets its bit second frees it.
constexpr uint8_t kMainLetGo = 1;
constexpr uint8_t kWorkerDone = 2;

} // namespace

struct NetworkAPICurl::AsyncResult {
    explicit AsyncResult(AsyncRequest* owner) : asyncRequest(owner) {}

    AsyncRequest* asyncRequest;
    MemoryBuffer data{0};
    int32_t code = 0; // curl_easy_perform's result
};

struct NetworkAPICurl::AsyncRequest {
    ~AsyncRequest() {
        if (CURL* handle = curl.load()) kiv_curl::freeHandle(handle);
        if (headers) curl_slist_free_all(headers);
        delete receiving;
    }

    // The request's body, shared with its buffer: valid for as long as the transfer lives, also
    // after the request let go of it or its buffer took other bytes.
    SharedBytes body;
    uint32_t bodySize = 0;
    SimpleString<512> url;
    std::atomic<CURL*> curl{nullptr};
    curl_slist* headers = nullptr;
    task::Task* task = nullptr;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> released{false};
    bool finished = false;
    // Written by the worker before it hands over; read by the main thread after the task-finished
    // event or after the hand-off showed the worker done.
    AsyncResult* result = nullptr;
    AsyncResult* receiving = nullptr; // what the answer is written into; handed over as result
    // The handle's multi handle the transfer runs through (null: curl_easy_perform runs it), and
    // what the main thread's first step left: whether it ran and whether the transfer still runs.
    kiv_curl::MultiState* multi = nullptr;
    bool stepped = false;
    int running = 1;
    GSProtocol::Request* request = nullptr;
    long timeout = NetworkAPICurl::kDefaultTimeout;
    std::atomic<uint8_t> handoff{0}; // kMainLetGo | kWorkerDone
};

namespace {

typedef NetworkAPICurl::AsyncRequest AsyncRequest;
typedef NetworkAPICurl::AsyncResult AsyncResult;

const char kEmptyBody[1] = {0};

bool stopRequested(const AsyncRequest* transfer) {
    return transfer->cancelled.load(std::memory_order_acquire) ||
           transfer->released.load(std::memory_order_acquire);
}

size_t writeResponse(char* bytes, size_t size, size_t count, void* userData) {
    AsyncResult* result = static_cast<AsyncResult*>(userData);
    if (!result || !result->asyncRequest || stopRequested(result->asyncRequest)) return 0;
    const uint64_t total = uint64_t(size) * count;
    if (!result->data.getBuffer()) {
        curl_off_t announced = -1;
        CURL* handle = result->asyncRequest->curl.load();
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
            announced <= 0)
            announced = 256;
        // The announced length comes from the server: reserve no more than a sane first block.
        const uint32_t reserve =
            uint32_t(std::min<curl_off_t>(announced, NetworkAPICurl::kFirstReserveLimit));
        if (!result->data.allocate(std::max<uint32_t>(reserve, 1), MemoryBuffer::fSafeMode |
                                                                       MemoryBuffer::fOwnsMemory |
                                                                       MemoryBuffer::fGrowable))
            return 0;
    }
    if (result->data.getPos() + total > NetworkAPICurl::kMaxResponseSize) return 0;
    if (total > 0 && !result->data.write(bytes, uint32_t(total))) return 0;
    return size_t(total);
}

// Stops a cancelled or released transfer while it waits for the server, not only at its next write.
int transferProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return stopRequested(static_cast<AsyncRequest*>(userData)) ? 1 : 0;
}

// Runs the transfer to its end through its multi handle, as curl_easy_perform runs one through
// the handle's own, and takes the handle out again; curl_easy_perform's result.
CURLcode runToEnd(AsyncRequest* transfer, CURL* handle) {
    CURLM* multi = transfer->multi->multi;
    CURLMcode failed = CURLM_OK;
    bool wait = transfer->stepped;
    for (int running = transfer->running; running && failed == CURLM_OK; wait = true) {
        if (wait) failed = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        if (failed == CURLM_OK) failed = curl_multi_perform(multi, &running);
    }
    CURLcode code = failed == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY
                    : failed != CURLM_OK          ? CURLE_BAD_FUNCTION_ARGUMENT
                                                  : CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) code = message->data.result;
    curl_multi_remove_handle(multi, handle);
    return code;
}

void* performTask(void* arg) {
    AsyncRequest* transfer = static_cast<AsyncRequest*>(arg);
    AsyncResult* result = transfer->receiving;
    CURL* handle = transfer->curl.load();
    const bool released = transfer->released.load(std::memory_order_acquire);
    if (transfer->multi) {
        // Taken out unrun when released: a request the first step sent goes with its connection.
        if (released)
            curl_multi_remove_handle(transfer->multi->multi, handle);
        else
            result->code = int32_t(runToEnd(transfer, handle));
        transfer->multi->lastWentWell = !released && result->code == CURLE_OK;
        transfer->multi->lastEnded = kiv_time::getPerformanceCounter();
    } else if (!released) {
        result->code = int32_t(curl_easy_perform(handle));
    }
    transfer->result = result;
    if (transfer->handoff.fetch_or(kWorkerDone, std::memory_order_acq_rel) & kMainLetGo) {
        delete transfer; // released meanwhile: nobody else holds it
        return nullptr;
    }
    return result;
}

// Whether the handle's kept connection is likely still open: its last transfer went well and ended
// within the limit, by the program's clock.
bool usedRecently(const kiv_curl::MultiState& multi) {
    const int64_t idle = kiv_time::getPerformanceCounter() - multi.lastEnded;
    return multi.lastWentWell && idle >= 0 &&
           idle < int64_t(NetworkAPICurl::kMainStepIdleLimit) * kiv_time::kCounterFrequency;
}

// Puts the transfer into its handle's multi handle. On a connection used recently the main thread
// takes the first step: on the kept connection that sends the request, so the worker wakes while
// the server answers. Otherwise the worker takes every step: the connection may be gone or closed
// by the server, and a new connection's certificate checks and handshake (or the old one's
// teardown) would run on the main thread. True when the main thread took the step.
bool startTransfer(AsyncRequest* transfer, CURL* handle) {
    kiv_curl::MultiState* multi = kiv_curl::multiStateOf(handle);
    if (!multi || curl_multi_add_handle(multi->multi, handle) != CURLM_OK) return false; // curl_easy_perform
    transfer->multi = multi;
    if (!usedRecently(*multi)) return false;
    transfer->stepped = curl_multi_perform(multi->multi, &transfer->running) == CURLM_OK;
    if (!transfer->stepped) transfer->running = 1;
    return transfer->stepped;
}

bool setupHandle(CURL* handle, AsyncRequest* transfer) {
    const void* body = transfer->bodySize > 0 ? static_cast<const void*>(transfer->body.get())
                                              : static_cast<const void*>(kEmptyBody);
    struct Option {
        CURLoption option;
        const void* pointer;
        long value;
    };
    const Option options[] = {
        {CURLOPT_POST, nullptr, 1},
        {CURLOPT_POSTFIELDS, body, 0},
        {CURLOPT_POSTFIELDSIZE, nullptr, long(transfer->bodySize)},
        {CURLOPT_URL, transfer->url.c_str(), 0},
        {CURLOPT_USERAGENT, "kiv", 0},
        {CURLOPT_HTTPHEADER, transfer->headers, 0},
        {CURLOPT_TIMEOUT, nullptr, transfer->timeout},
        {CURLOPT_CONNECTTIMEOUT, nullptr, transfer->timeout},
    };
    for (const Option& o : options) {
        // Options numbered from CURLOPTTYPE_OBJECTPOINT take a pointer, the others a long.
        CURLcode res = o.option >= CURLOPTTYPE_OBJECTPOINT ? curl_easy_setopt(handle, o.option, o.pointer)
                                                           : curl_easy_setopt(handle, o.option, o.value);
        if (res != CURLE_OK) return kiv_curl::logSetoptFailure(o.option, res);
    }
    // The answer and the progress calls, which also stop a cancelled or released transfer.
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeResponse);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer->receiving);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &transferProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    return true;
}

} // namespace

NetworkAPICurl::NetworkAPICurl(NetworkAPI::Listener* listener) : NetworkAPI(listener) {
    event::registerListener(EVENT_TASK_FINISHED, this);
}

NetworkAPICurl::~NetworkAPICurl() {
    event::unregisterListener(EVENT_TASK_FINISHED, this);
    kiv_curl::shutdown();
    // Transfers nobody released: let go of each, so the worker or we free it exactly once.
    for (AsyncRequest* transfer : mRequests) {
        if (transfer->request) transfer->request->api = nullptr;
        transfer->request = nullptr;
        transfer->released.store(true, std::memory_order_release);
        if (transfer->handoff.fetch_or(kMainLetGo, std::memory_order_acq_rel) & kWorkerDone) delete transfer;
    }
    mRequests.clear();
}

bool NetworkAPICurl::init() {
    kiv_curl::init();
    return true;
}

bool NetworkAPICurl::isBusy() {
    return false;
}

bool NetworkAPICurl::createRequest(GSProtocol::Request* request) {
    if (!KIV_ASSERT(request && !request->api)) return false;
    AsyncRequest* transfer = new AsyncRequest();
    const DataBuffer* bodyBuffer = request->bodyBuffer;
    if (bodyBuffer && bodyBuffer->data() && bodyBuffer->size > 0) {
        transfer->body = bodyBuffer->shared();
        transfer->bodySize = std::min(bodyBuffer->size, bodyBuffer->capacity);
    }
    transfer->url = request->url;
    transfer->request = request;
    transfer->receiving = new AsyncResult(transfer);
    if (request->queue && request->queue->timeout > 0) transfer->timeout = request->queue->timeout;

    CURL* handle = kiv_curl::obtainHandle();
    if (handle) {
        transfer->curl.store(handle);
        transfer->headers = curl_slist_append(nullptr, "Content-Type:application/octet-stream");
        if (transfer->headers) {
            curl_slist* more = curl_slist_append(transfer->headers, "Expect:");
            if (more) transfer->headers = more;
        }
        if (setupHandle(handle, transfer)) {
            request->api = transfer;
            if (startTransfer(transfer, handle)) ++mMainSteps;
            transfer->task = task::create(&performTask, transfer);
            if (transfer->task) {
                mRequests.push_back(transfer);
                return true;
            }
            if (transfer->multi) curl_multi_remove_handle(transfer->multi->multi, handle);
            KIV_LOG_ERROR("Couldn't add Request to perform, fail create async request! Url is '%s'.\n",
                          transfer->url.c_str());
        }
    }
    delete transfer;
    request->api = nullptr;
    return false;
}

bool NetworkAPICurl::cancelRequest(GSProtocol::Request* request) {
    if (!KIV_ASSERT(request)) return false;
    AsyncRequest* transfer = static_cast<AsyncRequest*>(request->api);
    if (!transfer) return false;
    transfer->cancelled.store(true, std::memory_order_release);
    return true;
}

bool NetworkAPICurl::releaseRequest(GSProtocol::Request* request) {
    if (!KIV_ASSERT(request)) return false;
    AsyncRequest* transfer = static_cast<AsyncRequest*>(request->api);
    if (!transfer) return false;
    request->api = nullptr;
    transfer->request = nullptr;
    unlist(transfer);
    // One atomic step decides who frees it: the worker when it still runs, we when it is done.
    transfer->released.store(true, std::memory_order_release);
    if (transfer->handoff.fetch_or(kMainLetGo, std::memory_order_acq_rel) & kWorkerDone) delete transfer;
    return true;
}

void NetworkAPICurl::update(float) {
    for (size_t i = 0; i < mRequests.size();) {
        AsyncRequest* transfer = mRequests[i];
        if (!transfer->finished) {
            ++i;
            continue;
        }
        mRequests.erase(mRequests.begin() + ptrdiff_t(i));
        if (transfer->cancelled.load(std::memory_order_acquire)) continue; // freed by releaseRequest
        GSProtocol::Request* request = transfer->request;
        AsyncResult* result = transfer->result;
        if (!listener || !result || !request) continue;
        const int code = result->code;
        const int errorCode = code == CURLE_OK                   ? ecOk
                              : code == CURLE_OPERATION_TIMEDOUT ? ecTimeout
                                                                 : ecNetworkError;
        CURL* handle = transfer->curl.load();
        long httpCode = 0;
        if (!handle || curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &httpCode) != CURLE_OK) httpCode = 0;
        const char* message = errorCode == ecOk ? "" : curl_easy_strerror(CURLcode(code));
        kiv_curl::getNetworkStats(handle, &request->stats);
        if (DataBuffer* response = request->responseBuffer) {
            const uint32_t allocated = result->data.getSize();
            uint32_t received = 0;
            uint8_t* bytes = result->data.detach(&received);
            response->adopt(bytes, received, allocated);
        }
        listener->onRequestFinished(request, errorCode, int(httpCode), message, code);
    }
}

double NetworkAPICurl::getStartTransferTime(GSProtocol::Request* request) {
    if (!KIV_ASSERT(request && request->api)) return 0.0;
    AsyncRequest* asyncRequest = static_cast<AsyncRequest*>(request->api);
    if (!KIV_ASSERT(asyncRequest->finished)) return 0.0;
    CURL* handle = asyncRequest->curl.load();
    double seconds = 0.0;
    if (!handle || curl_easy_getinfo(handle, CURLINFO_STARTTRANSFER_TIME, &seconds) != CURLE_OK) return 0.0;
    return seconds;
}

int NetworkAPICurl::getMessageSize(const google::protobuf::MessageLite& message) {
    const size_t size = message.ByteSizeLong();
    if (size > size_t(INT_MAX)) {
        KIV_LOG_ERROR("Message of type '%s' is too large to serialize: %zu bytes!\n",
                      message.GetTypeName().c_str(), size);
        return -1;
    }
    return int(size);
}

bool NetworkAPICurl::serializeMessage(const google::protobuf::MessageLite& message, DataBuffer* buffer) {
    if (!KIV_ASSERT(buffer)) return false;
    const int size = getMessageSize(message);
    if (size < 0 || uint32_t(size) > buffer->capacity) return false;
    if (size > 0) {
        uint8_t* bytes = buffer->writable(false);
        if (!bytes || !message.SerializeToArray(bytes, size)) return false;
    }
    buffer->size = uint32_t(size);
    return true;
}

void NetworkAPICurl::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_TASK_FINISHED || !data) return;
    const task::TaskResult* finished = static_cast<const task::TaskResult*>(data);
    for (AsyncRequest* transfer : mRequests) {
        if (transfer->task != finished->task) continue;
        transfer->task = nullptr;
        transfer->finished = true;
        if (!transfer->result) transfer->result = static_cast<AsyncResult*>(finished->result);
        return;
    }
}

void NetworkAPICurl::unlist(AsyncRequest* transfer) {
    auto it = std::find(mRequests.begin(), mRequests.end(), transfer);
    if (it != mRequests.end()) mRequests.erase(it);
}
