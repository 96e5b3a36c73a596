// The process-wide libcurl state: one global initialisation, a pool of reusable easy handles and
// the timing figures of a finished transfer.
#pragma once

#include "native/tools/request_stats.h"

#include <cstddef>
#include <cstdint>

typedef void CURL;
typedef void CURLM;

typedef network_stream::RequestStats NetworkStats;

namespace kiv_curl {

bool init();     // idempotent; false when libcurl or the lock table refuses
void shutdown(); // frees the handles not lent (and their idle connections); libcurl's state stays

// A handle in libcurl's fresh per-handle state (curl_easy_reset: its connections and TLS sessions
// kept) with TLS verification on, https only (redirects included) and no signal handling; null
// when not initialised or libcurl's global initialisation failed.
CURL* obtainHandle();
void freeHandle(CURL* handle); // takes back a lent handle for reuse
size_t lentHandles();          // the handles lent now: transfers whose users have not given them back

// What a pooled handle keeps for transfers run through libcurl's multi interface: a multi handle
// of its own, so their connections stay with the handle as curl_easy_perform keeps them, and
// whether the last of them went well and when it ended, so that its connection is likely still
// open. libcurl tells no idle age of a kept connection.
struct MultiState {
    CURLM* multi = nullptr;
    bool lastWentWell = false;
    int64_t lastEnded = 0; // kiv_time::getPerformanceCounter at the last transfer's end
};
// The lent handle's state, its multi handle made at the first call; null when the handle is not
// lent or no multi handle can be made. Its user may use it until it frees the handle.
MultiState* multiStateOf(CURL* handle);

// Fills stats from a finished transfer; false (stats->valid false) when a figure is missing.
bool getNetworkStats(CURL* handle, NetworkStats* stats);

// Certificate bundle every handle trusts; null or empty restores libcurl's default.
void setCaFile(const char* path);

// Tests only: while set, init() fails as libcurl's global initialisation would, and an earlier
// success is forgotten (init() runs it again once cleared).
void _setGlobalInitFails(bool fails);

// Logs a refused curl_easy_setopt (option and result code as numbers); always false.
bool logSetoptFailure(int option, int code);

} // namespace kiv_curl
