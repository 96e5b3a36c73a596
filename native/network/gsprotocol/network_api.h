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

// Engine memory (kiv_malloc) with several holders, freed by the last one on whichever thread lets
// go of it: a request body's buffer and the transfers that send it share the body's bytes, so
// that bytes a worker still sends stay valid after the buffer moves on.
class SharedBytes {
public:
    SharedBytes() = default;
    SharedBytes(const SharedBytes& other); // one more holder
    SharedBytes(SharedBytes&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
    SharedBytes& operator=(SharedBytes other) noexcept;
    ~SharedBytes() { reset(); }

    // Takes over memory from kiv_malloc; null gives no memory. When the holder cannot be made the
    // memory is freed and the result holds none (logged).
    static SharedBytes adopt(uint8_t* memory);
    uint8_t* get() const;
    bool alone() const; // no other holder: the bytes may be written
    void reset();       // lets go; the memory goes with the last holder

private:
    struct Block;
    Block* mBlock = nullptr;
};

// A block of engine memory holding a request body or a response; pooled by the client's queues.
// Its bytes are read through data() and written only through writable(), which never writes into
// memory a transfer still holds.
struct DataBuffer {
    bool inUse = false;    // taken by a request
    uint32_t capacity = 0; // bytes allocated at data()
    uint32_t size = 0;     // bytes of valid content
    int32_t position = 0;  // read offset

    const uint8_t* data() const { return mMemory.get(); } // kiv_malloc memory or null
    // The memory to write into, this buffer's alone: when a transfer still holds it, the buffer
    // first gets a block of its own of the same capacity (reallocBuffer with keepData). Null when
    // there is no memory or none can be had (logged, buffer unchanged).
    uint8_t* writable(bool keepData);
    // A zero-filled block of newCapacity bytes; keepData copies size bytes over. False (logged,
    // buffer unchanged) when the memory cannot be had.
    bool reallocBuffer(int newCapacity, bool keepData);
    void freeMemory(); // no memory, capacity and size 0
    // Takes over kiv_malloc memory of allocated bytes whose first validSize bytes are the content
    // (null: none); the memory held before is let go.
    void adopt(uint8_t* memory, uint32_t validSize, uint32_t allocated);
    // The memory for a transfer that reads it after the buffer has moved on.
    const SharedBytes& shared() const { return mMemory; }

private:
    SharedBytes mMemory;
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
