// The request/response transport of the game-server client: posts a request's body and fills its
// response buffer, reporting the outcome to one listener on the main thread from update().
#pragma once

#include <cstdint>

namespace google::protobuf {
class MessageLite;
}

namespace GSProtocol {
struct Request;
}

// A block of engine memory holding a request body or a response; pooled by the client's queues.
struct DataBuffer {
    bool inUse = false;      // taken by a request
    uint32_t capacity = 0;   // bytes allocated at data
    uint8_t* data = nullptr; // kiv_malloc memory or null
    uint32_t size = 0;       // bytes of valid content
    int32_t position = 0;    // read offset

    // A zero-filled block of newCapacity bytes; keepData copies size bytes over. False (logged,
    // buffer unchanged) when the memory cannot be had.
    bool reallocBuffer(int newCapacity, bool keepData);
    void freeMemory(); // no memory, capacity and size 0
};

class NetworkAPI {
public:
    enum ErrorCode {
        ecOk = 0,
        ecNetworkError = 1,
        ecTimeout = 2,
        ecInternalError = 3,
        numErrorCodes = 4,
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        // errorMessage is "" for ecOk; httpCode 0 when no answer arrived; curlCode the raw result.
        virtual void onRequestFinished(GSProtocol::Request* request, int errorCode, int httpCode,
                                       const char* errorMessage, int curlCode) = 0;
    };

    static NetworkAPI* create(int type, Listener* listener); // type 0 only; null on failure
    static void destroyAPI(NetworkAPI* api);                 // null is ignored
    static const char* getErrorName(int code);

    explicit NetworkAPI(Listener* listener) : listener(listener) {}
    virtual ~NetworkAPI() = default;
    NetworkAPI(const NetworkAPI&) = delete;
    NetworkAPI& operator=(const NetworkAPI&) = delete;

    virtual bool init() = 0;
    virtual bool isBusy() = 0; // no use in this system; the curl transport answers false
    // Starts posting the request's body to its url; true when a worker runs for it.
    virtual bool createRequest(GSProtocol::Request* request) = 0;
    // The transfer stops at its next write and is never reported; false without a transfer.
    virtual bool cancelRequest(GSProtocol::Request* request) = 0;
    // Detaches and frees the request's transfer (a running worker frees it); false without one.
    virtual bool releaseRequest(GSProtocol::Request* request) = 0;
    virtual void update(float dt) = 0; // reports finished transfers
    // Seconds to the first answer byte; valid inside onRequestFinished.
    virtual double getStartTransferTime(GSProtocol::Request* request) = 0;
    virtual int getMessageSize(const google::protobuf::MessageLite& message) = 0;
    // Writes the message into buffer's memory; false when it does not fit (size unchanged).
    virtual bool serializeMessage(const google::protobuf::MessageLite& message, DataBuffer* buffer) = 0;

    Listener* listener;
};
