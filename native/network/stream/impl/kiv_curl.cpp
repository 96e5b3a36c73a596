#include "native/network/stream/impl/kiv_curl.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/tools/simple_string.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kiv_curl {
namespace {

std::atomic<bool> gInited{false};
std::atomic<bool> gInitFails{false}; // tests: the global initialisation is refused
task::CriticalSection* gLock = nullptr;

// A pooled handle and what it keeps between its users.
struct Pooled {
    CURL* handle = nullptr;
    MultiState multi;
};

void cleanup(Pooled* pooled) {
    // The multi handle first: it closes the connections it keeps, then lets go of the easy one.
    if (pooled->multi.multi) curl_multi_cleanup(pooled->multi.multi);
    curl_easy_cleanup(pooled->handle);
    delete pooled;
}

// Handles stay for the life of the process; the free ones are cleaned up when it exits.
struct FreeList : std::vector<Pooled*> {
    ~FreeList() {
        for (Pooled* pooled : *this)
            cleanup(pooled);
    }
};
std::vector<Pooled*> gActive;
FreeList gFree;

// The lent entry of the handle; called with gLock held.
std::vector<Pooled*>::iterator findLent(CURL* handle) {
    return std::find_if(gActive.begin(), gActive.end(), [handle](Pooled* p) { return p->handle == handle; });
}
SimpleString<1024> gCaFile; // guarded by gLock

// What a lent handle has on top of libcurl's fresh state.
struct NeutralOption {
    CURLoption option;
    long value;
};
const NeutralOption kNeutral[] = {
    // libcurl leaves SIGPIPE alone (its sends use MSG_NOSIGNAL). Otherwise every transfer ignores
    // and restores it again and again, nine system calls a small POST, and transfers on several
    // workers restore each other's saved disposition.
    {CURLOPT_NOSIGNAL, 1},
    // Verification stays on: every transfer checks the server's certificate and host name.
    {CURLOPT_SSL_VERIFYPEER, 1},
    {CURLOPT_SSL_VERIFYHOST, 2},
};

bool resetHandle(CURL* handle) {
    // libcurl's fresh per-handle state: every option at its default, and what transfers leave in
    // the handle that no option clears, among it the count of kept connections found dead and
    // retried, at whose sixth libcurl fails a request. What it keeps stays: the connections, in
    // the handle's multi handle, and the TLS sessions.
    curl_easy_reset(handle);
    for (const NeutralOption& o : kNeutral) {
        CURLcode res = curl_easy_setopt(handle, o.option, o.value);
        if (res != CURLE_OK) return logSetoptFailure(o.option, res);
    }
    SimpleString<1024> caFile;
    {
        task::ScopedLock lock(gLock);
        caFile = gCaFile;
    }
    const char* ca = caFile.empty() ? nullptr : caFile.c_str();
    CURLcode res = curl_easy_setopt(handle, CURLOPT_CAINFO, ca);
    if (res != CURLE_OK) return logSetoptFailure(CURLOPT_CAINFO, res);
    // Every transfer, and every redirect it follows, goes over TLS only.
    for (CURLoption option : {CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR}) {
        res = curl_easy_setopt(handle, option, "https");
        if (res != CURLE_OK) return logSetoptFailure(option, res);
    }
    return true;
}

} // namespace

bool init() {
    if (gInited) return true;
    if (!gLock) gLock = task::createCriticalSection();
    if (!gLock) return false;
    CURLcode res = gInitFails ? CURLE_FAILED_INIT : curl_global_init(CURL_GLOBAL_ALL);
    if (res != CURLE_OK) {
        KIV_LOG_ERROR("Fail to initialize CURL library, error code is '%d'!\n", int(res));
        return false;
    }
    gInited = true;
    return true;
}

void shutdown() {
    if (!gLock) return;
    // The free handles go with the idle connections they keep open; lent ones stay with their users.
    std::vector<Pooled*> handles;
    {
        task::ScopedLock lock(gLock);
        handles.swap(gFree);
    }
    for (Pooled* pooled : handles)
        cleanup(pooled);
}

CURL* obtainHandle() {
    // No handle without libcurl's global state: the lock alone exists after a failed init too.
    if (!gLock || !gInited) {
        KIV_LOG_ERROR("Fail to obtain curl handle, because substem is not inited!\n");
        return nullptr;
    }
    Pooled* pooled = nullptr;
    {
        task::ScopedLock lock(gLock);
        if (!gFree.empty()) {
            pooled = gFree.back();
            gFree.pop_back();
        }
    }
    if (!pooled) {
        CURL* handle = curl_easy_init();
        if (!handle) {
            KIV_LOG_WARNING("Fail to init curl handle!\n");
            return nullptr;
        }
        pooled = new Pooled;
        pooled->handle = handle;
    }
    bool res = resetHandle(pooled->handle);
    if (!KIV_ASSERT(res)) {
        cleanup(pooled);
        return nullptr;
    }
    task::ScopedLock lock(gLock);
    gActive.push_back(pooled);
    return pooled->handle;
}

void freeHandle(CURL* handle) {
    task::ScopedLock lock(gLock);
    auto it = findLent(handle);
    Pooled* pooled = nullptr;
    if (it != gActive.end()) {
        pooled = *it;
        gActive.erase(it);
    } else {
        KIV_LOG_ERROR("Curl handle is not active, WTF?!\n");
        if (!handle) return;
        pooled = new Pooled;
        pooled->handle = handle;
    }
    gFree.push_back(pooled);
}

MultiState* multiStateOf(CURL* handle) {
    Pooled* pooled = nullptr;
    {
        task::ScopedLock lock(gLock);
        auto it = findLent(handle);
        if (it != gActive.end()) pooled = *it;
    }
    if (!pooled) return nullptr;
    if (!pooled->multi.multi) pooled->multi.multi = curl_multi_init();
    return pooled->multi.multi ? &pooled->multi : nullptr;
}

size_t lentHandles() {
    if (!gLock) return 0;
    task::ScopedLock lock(gLock);
    return gActive.size();
}

bool getNetworkStats(CURL* handle, NetworkStats* stats) {
    if (!handle || !stats) return false;
    stats->valid = false;
    double marks[5] = {0, 0, 0, 0, 0};
    double total = -1.0;
    curl_off_t download = -1, upload = -1;
    static const CURLINFO kMarkInfo[5] = {CURLINFO_NAMELOOKUP_TIME, CURLINFO_CONNECT_TIME,
                                          CURLINFO_APPCONNECT_TIME, CURLINFO_PRETRANSFER_TIME,
                                          CURLINFO_STARTTRANSFER_TIME};
    for (int i = 0; i < 5; ++i)
        if (curl_easy_getinfo(handle, kMarkInfo[i], &marks[i]) != CURLE_OK) return false;
    if (curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &total) != CURLE_OK) return false;
    if (curl_easy_getinfo(handle, CURLINFO_SPEED_DOWNLOAD_T, &download) != CURLE_OK) return false;
    if (curl_easy_getinfo(handle, CURLINFO_SPEED_UPLOAD_T, &upload) != CURLE_OK) return false;
    stats->valid = true;
    int32_t* fields[5] = {&stats->lookup, &stats->connect, &stats->appConnect, &stats->preTransfer,
                          &stats->startTransfer};
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
        if (marks[i] <= 0.0) continue; // its time falls into the next phase that has a mark
        *fields[i] = int32_t(1000.0 * (marks[i] - sum));
        sum = marks[i];
    }
    if (total > 0.0 && marks[4] > 0.0) stats->endTransfer = std::max(0, int32_t(1000.0 * (total - marks[4])));
    if (total > 0.0) stats->total = int32_t(1000.0 * total);
    stats->downloadSpeed = int32_t(std::min<curl_off_t>(download, INT32_MAX));
    stats->uploadSpeed = int32_t(std::min<curl_off_t>(upload, INT32_MAX));
    return true;
}

void setCaFile(const char* path) {
    if (gLock) task::lockCriticalSection(gLock);
    gCaFile.assignTruncated(path ? path : "");
    if (gLock) task::unlockCriticalSection(gLock);
}

void _setGlobalInitFails(bool fails) {
    gInitFails = fails;
    if (fails) gInited = false;
}

bool logSetoptFailure(int option, int code) {
    KIV_LOG_ERROR("curl_easy_setopt '%d' failed with code '%d' and msg: '%s'!\n\n", option, code,
                  curl_easy_strerror(CURLcode(code)));
    return false;
}

} // namespace kiv_curl
