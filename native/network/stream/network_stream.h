// The engine's front for plain HTTP transfers that are not game-server requests: chunked downloads
// with resume, downloads of a small document into memory, size queries and uploads. Every
// callback runs on the main thread, from update() in the application queue.
#pragma once

#include "native/tools/request_stats.h"
#include "native/tools/simple_string.h"

#include <cstdint>

namespace network_stream {

// ok: the transfer ended without a transport error and with a 2xx status.
typedef void (*FinishedCallback)(const char* url, int count, bool ok);
typedef void (*ProgressCallback)(const char* url, int percent, int current, bool* stop);
typedef void (*DataCallback)(const char* url, const char* data, int size, bool* stop);
// The callback may keep data by setting *keep; it then frees it with kiv_free.
typedef void (*BufferCallback)(const char* url, uint8_t* data, unsigned size, bool* keep, bool ok);
typedef void (*SizeCallback)(const char* url, int size);

enum RequestType {
    rtDownload = 0,
    rtRequestSize = 1,
    rtUpload = 2,
    numRequestTypes = 3,
};

// Timings and network code of the request whose finish is being reported.
struct LastRequestStats {
    RequestStats timings;
    int32_t networkCode = -1; // -1 before the first request ends
    SimpleString<512> url;
};

bool init(); // false when the transport could not be created
void shutdown();
void update(float dt); // delivers every notice of the transport

bool startRequestImpl(int type, const char* url, FinishedCallback finished, ProgressCallback progress,
                      DataCallback data, int resumeOffset, BufferCallback buffer, SizeCallback size,
                      const void* uploadData, int uploadSize);
// Downloads from resumeOffset on, handing the bytes to data as they arrive.
bool startDownloadRequest(const char* url, FinishedCallback finished, ProgressCallback progress,
                          DataCallback data, int resumeOffset);
bool startRequest(const char* url, BufferCallback buffer); // the whole body into memory
bool startRequestSize(const char* url, SizeCallback size);
bool startUploadRequest(const char* url, const void* uploadData, int uploadSize, FinishedCallback finished,
                        ProgressCallback progress);

// The last request's figures while its finish callback for url runs; null otherwise.
const LastRequestStats* getRequestStats(const char* url);

} // namespace network_stream
