#include "native/network/stream/impl/network_stream_api_curl.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/core/task.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/tools/memory_buffer.h"

#include <curl/curl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

struct NetworkStreamAPICurl::StreamInfo {
    task::CriticalSection* lock = nullptr;
    task::Task* task = nullptr;
    // Downloads: bytes received since the last update. Uploads: the block to send.
    MemoryBuffer data{uint8_t(MemoryBuffer::fSafeMode | MemoryBuffer::fGrowable)};
    int64_t total = 0; // 0 until known, -1 when the server announces no length
    int64_t transferred = 0;
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    bool cancelled = false;
    bool released = false; // the transport is gone; whoever sees the other side done frees this
    bool finished = false;
    bool hasNewData = false;
    int32_t type = Request::tDownload;
    int32_t errorCode = NetworkStreamAPI::numErrorCodes;
    int32_t httpCode = -1;
    int32_t curlCode = -1;
    Request* request = nullptr;
    // Resumed downloads: the offset asked for, the server's Content-Range and the verdict.
    int64_t resumeFrom = 0;
    SimpleString<128> contentRange;
    bool statusChecked = false;
    bool restarted = false;   // a 200 answer: the delivered bytes start the file again
    int32_t answerStatus = 0; // of the answer whose body arrives

    ~StreamInfo() { task::deleteCriticalSection(lock); }
};

namespace {

typedef NetworkStreamAPICurl::StreamInfo StreamInfo;

int32_t clampToInt(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

int errorCodeOf(CURLcode code) {
    if (code == CURLE_OK) return NetworkStreamAPI::ecOk;
    return code == CURLE_OPERATION_TIMEDOUT ? NetworkStreamAPI::ecTimeout : NetworkStreamAPI::ecNetworkError;
}

void freeTransfer(StreamInfo* si) {
    curl_slist_free_all(si->headers);
    kiv_curl::freeHandle(si->curl);
    delete si;
}

// True when a 206 answer's Content-Range ("bytes <first>-<last>/<size>") starts at the offset.
bool rangeStartsAt(const char* contentRange, int64_t offset) {
    if (strncasecmp(contentRange, "bytes ", 6) != 0) return false;
    char* end = nullptr;
    long long first = strtoll(contentRange + 6, &end, 10);
    return end != contentRange + 6 && *end == '-' && first == offset;
}

// A resumed download may append only what the server sends from the asked offset on: 206 with a
// matching range. A 200 answer carries the whole file, which restarts it. Called under the lock.
bool checkResumeAnswer(StreamInfo* si) {
    si->statusChecked = true;
    long status = 0;
    curl_easy_getinfo(si->curl, CURLINFO_RESPONSE_CODE, &status);
    si->answerStatus = int32_t(status);
    if (si->resumeFrom <= 0) return true;
    if (status == 200) {
        si->restarted = true;
        return true;
    }
    if (status != 206) return true; // an error answer; the listener judges the status
    if (rangeStartsAt(si->contentRange.c_str(), si->resumeFrom)) return true;
    KIV_LOG_WARNING("Resumed download answered with range '%s' instead of offset '%lld', aborted!\n",
                    si->contentRange.c_str(), static_cast<long long>(si->resumeFrom));
    return false;
}

size_t onHeader(char* line, size_t size, size_t count, void* arg) {
    StreamInfo* si = static_cast<StreamInfo*>(arg);
    const size_t length = size * count;
    if (!si) return length;
    task::ScopedLock lock(si->lock);
    static const char kName[] = "content-range:";
    if (length >= 5 && strncmp(line, "HTTP/", 5) == 0) {
        si->contentRange.clear(); // a new answer (after a redirect or an interim answer)
    } else if (length > sizeof(kName) - 1 && strncasecmp(line, kName, sizeof(kName) - 1) == 0) {
        size_t from = sizeof(kName) - 1;
        while (from < length && line[from] == ' ')
            ++from;
        size_t to = length;
        while (to > from && (line[to - 1] == '\r' || line[to - 1] == '\n' || line[to - 1] == ' '))
            --to;
        char value[128];
        size_t n = to - from < sizeof(value) - 1 ? to - from : sizeof(value) - 1;
        memcpy(value, line + from, n);
        value[n] = '\0';
        si->contentRange.assignTruncated(value);
    }
    return length;
}

// libcurl's write callback for downloads and read callback for uploads.
size_t transferData(char* bytes, size_t size, size_t count, void* arg) {
    StreamInfo* si = static_cast<StreamInfo*>(arg);
    if (!si) return 0;
    task::ScopedLock lock(si->lock);
    const bool upload = si->type == NetworkStreamAPI::Request::tUpload;
    if (si->cancelled || si->released) return upload ? CURL_READFUNC_ABORT : 0;
    if (si->total == 0) {
        if (upload) {
            si->total = si->data.getSize();
        } else {
            curl_off_t length = -1;
            if (curl_easy_getinfo(si->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
                si->total = length >= 0 ? length : -1;
        }
    }
    size_t answer = 0;
    const uint64_t want = uint64_t(size) * count;
    if (upload) {
        const uint32_t remainder = si->data.getSize() - si->data.getPos();
        if (remainder > 0) {
            answer = want < remainder ? size_t(want) : remainder;
            if (!si->data.read(bytes, uint32_t(answer))) answer = 0;
        }
    } else {
        if (!si->statusChecked && !checkResumeAnswer(si)) return 0;
        if (want <= UINT32_MAX && si->data.write(bytes, uint32_t(want))) answer = size_t(want);
    }
    si->transferred += answer;
    if (answer != 0) si->hasNewData = true;
    return answer;
}

// The answer body of uploads and size queries: read and dropped. With no write function libcurl
// would hand it to fwrite on a null file.
size_t discardAnswer(char*, size_t size, size_t count, void* arg) {
    StreamInfo* si = static_cast<StreamInfo*>(arg);
    if (!si) return 0;
    task::ScopedLock lock(si->lock);
    return si->cancelled || si->released ? 0 : size * count;
}

int checkAbort(void* arg, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    StreamInfo* si = static_cast<StreamInfo*>(arg);
    if (!si) return 0;
    task::ScopedLock lock(si->lock);
    return si->cancelled || si->released ? -1 : 0;
}

void* performTask(void* arg) {
    StreamInfo* si = static_cast<StreamInfo*>(arg);
    CURL* curl = nullptr;
    {
        task::ScopedLock lock(si->lock);
        curl = si->curl;
    }
    const CURLcode res = curl_easy_perform(curl);
    long httpCode = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpCode) != CURLE_OK) httpCode = 0;
    bool freeNow = false;
    {
        // One hand-off: either the transport is gone and this worker frees the transfer, or the
        // transfer is marked finished and the main thread frees it. Nothing touches it after.
        task::ScopedLock lock(si->lock);
        if (si->released) {
            freeNow = true;
        } else {
            if (si->type == NetworkStreamAPI::Request::tRequestSize) {
                curl_off_t length = 0;
                if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
                    length = 0;
                si->total = length;
            }
            si->errorCode = errorCodeOf(res);
            si->httpCode = int32_t(httpCode);
            si->curlCode = int32_t(res);
            si->finished = true;
        }
    }
    if (freeNow) freeTransfer(si);
    return nullptr;
}

} // namespace

NetworkStreamAPICurl::NetworkStreamAPICurl(Listener* listener) : NetworkStreamAPI(listener) {
    kiv_curl::init();
}

NetworkStreamAPICurl::~NetworkStreamAPICurl() {
    for (StreamInfo* si : mRequests) {
        bool freeNow = false;
        {
            task::ScopedLock lock(si->lock);
            delete si->request;
            si->request = nullptr;
            if (si->finished)
                freeNow = true; // the worker is done with it
            else
                si->released = true; // the worker frees it at its end
        }
        if (freeNow) freeTransfer(si);
    }
    mRequests.clear();
    kiv_curl::shutdown();
}

bool NetworkStreamAPICurl::init() {
    return true;
}

bool NetworkStreamAPICurl::isBusy() {
    return false;
}

NetworkStreamAPI::Request* NetworkStreamAPICurl::createRequest(int type, const char* url, void* userData,
                                                               int resumeFrom, const void* uploadData,
                                                               int uploadSize) {
    if (!KIV_ASSERT_MSG(type >= 0 && type < Request::numTypes, "type < Request::numTypes")) return nullptr;
    // A cut address would name another file: refused instead.
    const size_t urlLength = url ? std::strlen(url) : 0;
    if (!url || urlLength > decltype(Request::url)::maxLength()) {
        KIV_LOG_ERROR(
            "Fail to start stream request, url of %d characters refused (at most %u taken): '%.128s'\n",
            int(urlLength), decltype(Request::url)::maxLength(), url ? url : "(null)");
        return nullptr;
    }
    if (!mRequests.canAdd()) {
        KIV_LOG_WARNING("Fail to start download request from url '%s', because max limit reached!\n",
                        url ? url : "(null)");
        return nullptr;
    }
    CURL* curl = kiv_curl::obtainHandle();
    if (!curl) return nullptr;
    task::CriticalSection* lock = task::createCriticalSection();
    if (!lock) {
        kiv_curl::freeHandle(curl); // a null section would mean no locking at all
        return nullptr;
    }
    curl_slist* headers = nullptr;
    if (type == Request::tDownload && resumeFrom > 0) {
        char line[64];
        snprintf(line, sizeof(line), "Range:bytes=%ld-", long(resumeFrom));
        headers = curl_slist_append(nullptr, line);
    }

    Request* request = new Request;
    request->type = type;
    request->url = url;
    request->userData = userData;
    request->resumeFrom = type == Request::tDownload && resumeFrom > 0 ? resumeFrom : 0;
    StreamInfo* si = new StreamInfo;
    si->lock = lock;
    si->curl = curl;
    si->headers = headers;
    si->type = type;
    si->request = request;
    si->resumeFrom = request->resumeFrom;
    mRequests.add(si);

    bool ok = true;
    if (type == Request::tUpload && uploadData && uploadSize > 0)
        ok = si->data.copyFrom(uploadData, uint32_t(uploadSize),
                               MemoryBuffer::fReadOnly | MemoryBuffer::fSafeMode);
    if (ok) ok = setupCurl(si);
    if (ok) {
        si->task = task::create(&performTask, si);
        ok = si->task != nullptr;
    }
    if (!ok) {
        removeRequestAt(mRequests.size() - 1);
        return nullptr;
    }
    return request;
}

bool NetworkStreamAPICurl::setupCurl(StreamInfo* si) {
    if (!KIV_ASSERT(si && si->curl && si->request)) return false;
    const int t = si->type;
    const bool download = t == Request::tDownload;
    const bool upload = t == Request::tUpload;
    curl_write_callback dataFunc = &transferData;
    curl_write_callback discardFunc = &discardAnswer;
    curl_write_callback headerFunc = &onHeader;
    curl_xferinfo_callback abortFunc = &checkAbort;
    CURL* c = si->curl;
    // Options in order; the first refusal stops the set-up.
    CURLcode res = CURLE_OK;
    CURLoption failed = CURLOPT_URL;
    auto set = [&](CURLoption option, auto value) {
        if (res != CURLE_OK) return;
        res = curl_easy_setopt(c, option, value);
        if (res != CURLE_OK) failed = option;
    };
    set(CURLOPT_URL, si->request->url.c_str());
    set(CURLOPT_HTTPHEADER, download ? si->headers : nullptr);
    set(CURLOPT_POST, upload ? 1L : 0L);
    set(CURLOPT_WRITEFUNCTION, download ? dataFunc : discardFunc);
    set(CURLOPT_WRITEDATA, static_cast<void*>(si));
    set(CURLOPT_HEADERFUNCTION, download ? headerFunc : nullptr);
    set(CURLOPT_HEADERDATA, download ? static_cast<void*>(si) : nullptr);
    set(CURLOPT_NOBODY, t == Request::tRequestSize ? 1L : 0L);
    set(CURLOPT_READFUNCTION, upload ? dataFunc : nullptr);
    set(CURLOPT_READDATA, upload ? static_cast<void*>(si) : nullptr);
    set(CURLOPT_UPLOAD, upload ? 1L : 0L);
    set(CURLOPT_XFERINFOFUNCTION, abortFunc);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(si));
    set(CURLOPT_TIMEOUT, kTimeoutSeconds);
    set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    set(CURLOPT_NOPROGRESS, 0L);
    if (res == CURLE_OK) return true;
    return kiv_curl::logSetoptFailure(failed, res);
}

bool NetworkStreamAPICurl::cancelRequest(Request* request) {
    if (!KIV_ASSERT(request)) return false;
    for (StreamInfo* si : mRequests) {
        if (si->request != request) continue;
        task::ScopedLock lock(si->lock);
        si->cancelled = true;
        return true;
    }
    KIV_LOG_WARNING("Fail to cancel stream request to url '%s', because it is not found!\n",
                    request->url.c_str());
    return false;
}

void NetworkStreamAPICurl::update(float) {
    for (uint32_t i = 0; i < mRequests.size();) {
        StreamInfo* si = mRequests[i];
        Request* request = si->request;
        bool remove = false;
        {
            task::ScopedLock lock(si->lock);
            if (si->restarted) request->resumeFrom = 0;
            request->httpCode = si->answerStatus;
            if (si->hasNewData) {
                if (si->type == Request::tDownload) {
                    if (listener)
                        listener->onRequestData(request, reinterpret_cast<const char*>(si->data.getBuffer()),
                                                si->data.getPos());
                    si->data.seek(0);
                } else if (si->type == Request::tUpload && listener) {
                    listener->onRequestData(request, nullptr, 0);
                }
                if (!si->cancelled && listener)
                    listener->onRequestProgress(request, clampToInt(si->transferred), clampToInt(si->total));
                si->hasNewData = false;
            }
            if (si->finished) {
                if (!si->cancelled && listener) {
                    if (si->type == Request::tRequestSize)
                        listener->onRequestProgress(request, 0, clampToInt(si->total));
                    const char* text =
                        si->errorCode == ecOk ? "" : curl_easy_strerror(CURLcode(si->curlCode));
                    kiv_curl::getNetworkStats(si->curl, &request->stats);
                    listener->onRequestFinished(request, si->errorCode, si->httpCode, text, si->curlCode);
                }
                remove = true;
            }
        }
        if (remove)
            removeRequestAt(i);
        else
            ++i;
    }
}

void NetworkStreamAPICurl::removeRequestAt(uint32_t index) {
    if (index >= mRequests.size()) return;
    StreamInfo* si = mRequests[index];
    mRequests.remove(index, true);
    delete si->request;
    si->request = nullptr;
    freeTransfer(si);
}
