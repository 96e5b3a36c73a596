#include "native/network/stream/network_stream.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/vary.h"
#include "native/network/protocol/answer_caps.h"
#include "native/network/stream/network_stream_api.h"
#include "native/tools/memory_buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace network_stream {
namespace {

constexpr int kAppQueue = 0;

const char* const kTypeNames[numRequestTypes] = {"download stream", "request size", "upload stream"};

// One callback record per started request; the transport carries it as the request's user data.
struct RequestInfo {
    MemoryBuffer body{uint8_t(MemoryBuffer::fGrowable | MemoryBuffer::fSafeMode)};
    int count = 0;           // bytes so far, held at INT_MAX beyond
    bool incomplete = false; // a block of the body could not be kept in memory
    int resumeOffset = 0;    // chunked downloads: the offset asked for
    bool dropped = false;    // chunked downloads: the answer is no file content
    FinishedCallback finished = nullptr;
    ProgressCallback progress = nullptr;
    DataCallback data = nullptr;
    BufferCallback buffer = nullptr;
    SizeCallback size = nullptr;
};

class NetworkStreamAPIListener : public NetworkStreamAPI::Listener {
public:
    void onRequestFinished(NetworkStreamAPI::Request* request, int errorCode, int httpCode,
                           const char* errorText, int networkCode) override;
    void onRequestData(NetworkStreamAPI::Request* request, const char* data, unsigned size) override;
    void onRequestProgress(NetworkStreamAPI::Request* request, int current, int total) override;
};

NetworkStreamAPI* gApi = nullptr;
NetworkStreamAPIListener gListener;
LastRequestStats gLastStats;
std::vector<RequestInfo*> gLive; // records of requests not finished yet; freed at shutdown

RequestInfo* newInfo() {
    RequestInfo* info = new RequestInfo;
    gLive.push_back(info);
    return info;
}

void deleteInfo(RequestInfo* info) {
    gLive.erase(std::remove(gLive.begin(), gLive.end(), info), gLive.end());
    delete info;
}

RequestInfo* infoOf(NetworkStreamAPI::Request* request) {
    return request ? static_cast<RequestInfo*>(request->userData) : nullptr;
}

// A chunked download hands on only file content: the body of a 2xx answer, and for a resumed
// download only of a 206 one. Error pages, redirects and a whole file sent again are dropped.
bool isFileContent(NetworkStreamAPI::Request* request, RequestInfo* info) {
    const int code = request->httpCode;
    if (code >= 200 && code < 300 && (info->resumeOffset <= 0 || code == 206)) return true;
    if (!info->dropped)
        KIV_LOG_WARNING("Download from url '%s' answered with status %d, its body is not content!\n",
                        request->url.c_str(), code);
    info->dropped = true;
    return false;
}

// Percent in 64-bit arithmetic: transfers beyond 21 MB would overflow current * 100 in 32 bits.
int percentOf(int current, int total) {
    return total <= 0 ? 0 : int(int64_t(current) * 100 / total);
}

void NetworkStreamAPIListener::onRequestProgress(NetworkStreamAPI::Request* request, int current, int total) {
    RequestInfo* info = infoOf(request);
    if (!info) return;
    const int percent = percentOf(current, total);
    bool stop = false;
    switch (request->type) {
    case rtDownload:
        // A download cannot be stopped from its callbacks: it runs to its finish notice.
        if (info->progress && !info->dropped) info->progress(request->url.c_str(), percent, current, &stop);
        break;
    case rtRequestSize:
        info->count = total;
        break;
    case rtUpload:
        info->count = current;
        if (info->progress) info->progress(request->url.c_str(), percent, current, &stop);
        if (stop && gApi) {
            deleteInfo(info);
            request->userData = nullptr;
            gApi->cancelRequest(request);
        }
        break;
    default:
        break;
    }
}

void NetworkStreamAPIListener::onRequestData(NetworkStreamAPI::Request* request, const char* data,
                                             unsigned size) {
    RequestInfo* info = infoOf(request);
    if (!info || request->type != rtDownload) return;
    if (info->data && !isFileContent(request, info)) return;
    info->count = size > unsigned(INT_MAX - info->count) ? INT_MAX : info->count + int(size);
    if (info->data) {
        bool stop = false;
        info->data(request->url.c_str(), data, int(size), &stop);
    } else if (data && size > 0 && !info->incomplete) {
        // A body kept in memory is an answer: past the transport's size it is never reported as
        // received. Later blocks must not close a gap either.
        if (uint64_t(info->body.getPos()) + size > answer_caps::kAnswerBytes) {
            KIV_LOG_ERROR(
                "Download from url '%s' is longer than the %u bytes of an answer, not kept in memory!\n",
                request->url.c_str(), answer_caps::kAnswerBytes);
            info->incomplete = true;
            info->body.release();
        } else if (!info->body.write(data, size)) {
            KIV_LOG_ERROR("Fail to keep %u bytes from url '%s' in memory!\n", size, request->url.c_str());
            info->incomplete = true;
        }
    }
}

void NetworkStreamAPIListener::onRequestFinished(NetworkStreamAPI::Request* request, int errorCode,
                                                 int httpCode, const char*, int networkCode) {
    RequestInfo* info = infoOf(request);
    if (!info) return;
    gLastStats.timings = request->stats.valid ? request->stats : RequestStats();
    gLastStats.networkCode = networkCode;
    gLastStats.url = request->url;
    const bool ok =
        errorCode == NetworkStreamAPI::ecOk && httpCode >= 200 && httpCode < 300 && !info->incomplete;
    const char* url = request->url.c_str();
    if (request->type == rtDownload && info->buffer) {
        uint32_t size = 0;
        uint8_t* bytes = info->body.detach(&size);
        bool keep = false;
        info->buffer(url, bytes, size, &keep, ok);
        if (!keep) kiv_free(bytes);
    } else if (request->type == rtDownload || request->type == rtUpload) {
        if (info->finished) info->finished(url, info->count, ok);
    } else if (request->type == rtRequestSize) {
        if (info->size) info->size(url, info->count);
    }
    request->userData = nullptr;
    deleteInfo(info);
    gLastStats.url.clear();
}

} // namespace

bool init() {
    gApi = NetworkStreamAPI::create(0, &gListener);
    if (!gApi) return false;
    vary::addVaryHandler(&update, kAppQueue);
    return true;
}

void shutdown() {
    vary::removeVaryHandler(&update);
    NetworkStreamAPI::destroyAPI(gApi);
    gApi = nullptr;
    // Requests still running when the transport went away are never reported.
    for (RequestInfo* info : gLive)
        delete info;
    gLive.clear();
}

void update(float dt) {
    if (gApi) gApi->update(dt);
}

bool startRequestImpl(int type, const char* url, FinishedCallback finished, ProgressCallback progress,
                      DataCallback data, int resumeOffset, BufferCallback buffer, SizeCallback size,
                      const void* uploadData, int uploadSize) {
    if (type < 0 || type >= numRequestTypes) {
        KIV_LOG_ERROR("Fail to start network stream request, because type is invalid!\n");
        return false;
    }
    const char* typeName = kTypeNames[type];
    if (!url || !*url) {
        KIV_LOG_ERROR("Fail to start '%s', because url is invalid!\n", typeName);
        return false;
    }
    if (!gApi) {
        KIV_LOG_ERROR("Fail to start '%s' to url '%s', because API is invalid!\n", typeName, url);
        return false;
    }
    RequestInfo* info = newInfo();
    if (type == rtDownload) {
        if (buffer) {
            info->buffer = buffer;
        } else {
            info->finished = finished;
            info->progress = progress;
            info->data = data;
            info->resumeOffset = resumeOffset;
        }
    } else if (type == rtRequestSize) {
        info->size = size;
    } else {
        info->finished = finished;
        info->progress = progress;
    }
    if (!gApi->createRequest(type, url, info, resumeOffset, uploadData, uploadSize)) {
        KIV_LOG_ERROR("Fail to start '%s' from url '%s'!\n", typeName, url);
        deleteInfo(info);
        return false;
    }
    return true;
}

bool startDownloadRequest(const char* url, FinishedCallback finished, ProgressCallback progress,
                          DataCallback data, int resumeOffset) {
    return startRequestImpl(rtDownload, url, finished, progress, data, resumeOffset, nullptr, nullptr,
                            nullptr, 0);
}

bool startRequest(const char* url, BufferCallback buffer) {
    return startRequestImpl(rtDownload, url, nullptr, nullptr, nullptr, 0, buffer, nullptr, nullptr, 0);
}

bool startRequestSize(const char* url, SizeCallback size) {
    return startRequestImpl(rtRequestSize, url, nullptr, nullptr, nullptr, 0, nullptr, size, nullptr, 0);
}

bool startUploadRequest(const char* url, const void* uploadData, int uploadSize, FinishedCallback finished,
                        ProgressCallback progress) {
    return startRequestImpl(rtUpload, url, finished, progress, nullptr, 0, nullptr, nullptr, uploadData,
                            uploadSize);
}

const LastRequestStats* getRequestStats(const char* url) {
    if (!url || gLastStats.url.empty() || std::strcmp(url, gLastStats.url.c_str()) != 0) return nullptr;
    return gLastStats.timings.valid ? &gLastStats : nullptr;
}

} // namespace network_stream
