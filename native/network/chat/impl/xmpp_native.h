// The chat transport over libstrophe. The chat thread owns every libstrophe object; the owner's
// calls only change requested states and queues under the transport's lock.
#pragma once

#include "native/network/chat/xmpp.h"

#include <atomic>
#include <deque>
#include <strophe.h>
#include <vector>

namespace task {
struct CriticalSection;
struct Task;
} // namespace task

namespace chat {

class XMPPImpl_native : public Xmpp {
public:
    XMPPImpl_native();
    ~XMPPImpl_native() override;
    XMPPImpl_native(const XMPPImpl_native&) = delete;
    XMPPImpl_native& operator=(const XMPPImpl_native&) = delete;

    void destroy() override;
    bool connect(const Credentials& settings) override;
    bool disconnect() override;
    int32_t getState() override;
    bool sendMessage(const char* targetJID, const char* messageType, const void* data, int32_t dataSize,
                     bool privateChat) override;
    bool sendPresence(const char* roomJID, int32_t unavailable) override;
    void setDisplayName(const char* name) override;
    void setCustomInfo(const char* info) override;
    bool popMessage(AbstractMessageResponse& out) override;
    size_t _countIncomingMessages(); // received and not yet taken. Tests only.

    static void* threadFunc(void* instance); // the chat thread; deletes the object at its end
    bool process();                          // one step of the chat thread; false when destroyed
    static int getNumLiveInstances();        // transports not yet deleted

    // A destroy that no stream end finishes within this time is carried out anyway.
    static constexpr double kDestroyTimeoutMs = 5000.0;
    // Received messages kept until the owner takes them (it does not while the app is minimised);
    // beyond this the oldest is dropped.
    static constexpr size_t kMaxIncomingMessages = 256;

private:
    struct OutgoingMessage {
        AbstractMessageResponse record;
        bool privateChat;
    };

    void requestState(int32_t state); // under the lock
    void _requestDestroy();
    void _sendPending();
    void carryOut(int32_t requested);
    bool createContext();
    bool connectImpl();
    void releaseConnection();
    static void connectionHandler(xmpp_conn_t* connection, xmpp_conn_event_t status, int error,
                                  xmpp_stream_error_t* streamError, void* userdata);
    static int messageHandler(xmpp_conn_t* connection, xmpp_stanza_t* stanza, void* userdata);

    task::CriticalSection* mCriticalSection = nullptr;
    task::Task* mTask = nullptr;
    Credentials mCredentials;
    SimpleString<1024> mCaFile;
    SimpleString<256> mServerHost;
    xmpp_ctx_t* mStropheContext = nullptr;
    xmpp_conn_t* mStropheConnection = nullptr;
    std::vector<OutgoingMessage> mOutgoingMessages;
    std::deque<AbstractMessageResponse> mIncomingMessages;
    std::vector<Presence> mOutgoingPresences;
    int32_t mState = xsNotInitialized;
    int32_t mRequestedState = xsNotInitialized;
    std::atomic<bool> mDestroying{false};
    bool mStreamOpened = false; // the current connection reached the connected state (chat thread)
    std::atomic<int64_t> mDestroyRequestedAt{0}; // counter value of the destroy request
};

} // namespace chat
