// The file transport: downloads (resumable), size queries and uploads, each on a worker task of
// its own. News reaches one listener from update() on the main thread.
#pragma once

#include "native/tools/request_stats.h"
#include "native/tools/simple_string.h"

#include <cstdint>

class NetworkStreamAPI {
public:
    enum ErrorCode {
        ecOk = 0,
        ecNetworkError = 1,
        ecTimeout = 2,
        ecInternalError = 3,
        numErrorCodes = 4,
    };

    // One transfer, owned by the transport until update() has reported its end.
    struct Request {
        enum Type {
            tDownload = 0,
            tRequestSize = 1,
            tUpload = 2,
            numTypes = 3,
        };
        int32_t type = tDownload;
        SimpleString<512> url;
        void* userData = nullptr; // the caller's, never touched here
        network_stream::RequestStats stats;
        // Offset in the remote file of the first byte delivered; the asked resume offset, or 0
        // when the server answered a resumed download with the whole file.
        int32_t resumeFrom = 0;
        // Downloads: the status of the answer whose body is being delivered; 0 before the body.
        int32_t httpCode = 0;
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        // The request is deleted right after this returns.
        virtual void onRequestFinished(Request* request, int errorCode, int httpCode,
                                       const char* errorMessage, int curlCode) = 0;
        // Bytes received since the last call; null and 0 after upload progress.
        virtual void onRequestData(Request* request, const char* data, unsigned size) = 0;
        // Bytes moved so far (capped at INT32_MAX) and the expected total (-1 when unknown).
        virtual void onRequestProgress(Request* request, int done, int total) = 0;
    };

    static NetworkStreamAPI* create(int type, Listener* listener); // type 0 only
    static void destroyAPI(NetworkStreamAPI* api);                 // null is ignored
    static const char* getErrorName(int code);

    explicit NetworkStreamAPI(Listener* listener) : listener(listener) {}
    virtual ~NetworkStreamAPI() = default;
    NetworkStreamAPI(const NetworkStreamAPI&) = delete;
    NetworkStreamAPI& operator=(const NetworkStreamAPI&) = delete;

    virtual bool init() = 0;
    virtual bool isBusy() = 0; // no use in this system; the curl transport answers false
    // Null when refused. resumeFrom: downloads only; uploadData/uploadSize: uploads only (copied).
    virtual Request* createRequest(int type, const char* url, void* userData, int resumeFrom,
                                   const void* uploadData, int uploadSize) = 0;
    virtual bool cancelRequest(Request* request) = 0; // nothing more is reported for it
    virtual void update(float dt) = 0;

    Listener* listener;
};
