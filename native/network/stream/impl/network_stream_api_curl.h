// The libcurl implementation of the file transport: at most 16 transfers at once, one worker task
// each; data and progress are handed over once per frame under each transfer's lock.
#pragma once

#include "native/network/stream/network_stream_api.h"
#include "native/tools/simple_array.h"

class NetworkStreamAPICurl : public NetworkStreamAPI {
public:
    static constexpr uint32_t kMaxRequests = 16;
    static constexpr long kTimeoutSeconds = 300;
    static constexpr long kConnectTimeoutSeconds = 10;

    struct StreamInfo; // one transfer, shared by the worker and the main thread

    explicit NetworkStreamAPICurl(Listener* listener);
    ~NetworkStreamAPICurl() override; // returns at once; running workers free their transfers

    bool init() override;
    bool isBusy() override;
    Request* createRequest(int type, const char* url, void* userData, int resumeFrom, const void* uploadData,
                           int uploadSize) override;
    bool cancelRequest(Request* request) override;
    void update(float dt) override;

private:
    static bool setupCurl(StreamInfo* si);
    void removeRequestAt(uint32_t index);

    SimpleArray<StreamInfo*, kMaxRequests> mRequests;
};
