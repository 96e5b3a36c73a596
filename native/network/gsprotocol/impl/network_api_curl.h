// The libcurl implementation of the request transport: each transfer posts on a worker task of
// its own; the task-finished event marks it done and update() reports it to the listener.
#pragma once

#include "native/core/event.h"
#include "native/network/gsprotocol/network_api.h"
#include "native/network/protocol/answer_caps.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class NetworkAPICurl : public NetworkAPI, public event::Listener {
public:
    static constexpr uint32_t kFirstReserveLimit = 1u << 20; // most bytes reserved from Content-Length
    // A longer answer fails the transfer.
    static constexpr uint32_t kMaxResponseSize = answer_caps::kAnswerBytes;
    static constexpr int32_t kDefaultTimeout = 15; // seconds, for a request without a queue
    // The main thread takes a transfer's first step only on a connection whose last transfer went
    // well and ended less than this long ago (seconds): servers commonly close one idle for 5 s,
    // and a new connection's set-up would then run on the main thread.
    static constexpr int32_t kMainStepIdleLimit = 2;

    struct AsyncRequest; // one transfer, shared with its worker
    struct AsyncResult;  // what the worker received

    explicit NetworkAPICurl(NetworkAPI::Listener* listener);
    // Returns at once: running workers free their transfers themselves.
    ~NetworkAPICurl() override;

    bool init() override;
    bool isBusy() override;
    bool createRequest(GSProtocol::Request* request) override;
    bool cancelRequest(GSProtocol::Request* request) override;
    bool releaseRequest(GSProtocol::Request* request) override;
    void update(float dt) override;
    double getStartTransferTime(GSProtocol::Request* request) override;
    int getMessageSize(const google::protobuf::MessageLite& message) override;
    bool serializeMessage(const google::protobuf::MessageLite& message, DataBuffer* buffer) override;

    void onEvent(uint8_t eventId, void* data) override; // the task-finished event

    size_t getNumTransfers() const { return mRequests.size(); } // listed, not yet reported
    size_t getNumMainSteps() const { return mMainSteps; }       // first steps taken in createRequest

private:
    void unlist(AsyncRequest* transfer);

    std::vector<AsyncRequest*> mRequests; // in the order of creation
    size_t mMainSteps = 0;
};
