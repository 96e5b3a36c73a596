#include "native/network/chat/impl/xmpp_native.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/task.h"
#include "native/core/time.h"
#include "native/network/chat/impl/strophe_message.h"
#include "native/tools/base64.h"

#include <cstring>
#include <mutex>
#include <new>

namespace chat {

namespace {

constexpr int kStepSleepMs = 15;

std::once_flag gStropheInitialized;
std::atomic<int> gLiveInstances{0};
// Settings of the owner's thread; each transport copies them when asked to connect.
SimpleString<1024> gCaFile;
SimpleString<256> gServerHost;

} // namespace

void setXmppCaFile(const char* path) {
    gCaFile.assignTruncated(path ? path : "");
}

void setXmppServerHost(const char* host) {
    gServerHost.assignTruncated(host ? host : "");
}

Xmpp* Xmpp::create() {
    return new (std::nothrow) XMPPImpl_native();
}

XMPPImpl_native::XMPPImpl_native() {
    mCriticalSection = task::createCriticalSection();
    ++gLiveInstances;
}

XMPPImpl_native::~XMPPImpl_native() {
    task::deleteCriticalSection(mCriticalSection);
    --gLiveInstances;
}

int XMPPImpl_native::getNumLiveInstances() {
    return gLiveInstances.load();
}

void XMPPImpl_native::requestState(int32_t state) {
    task::ScopedLock lock(mCriticalSection);
    mRequestedState = state;
}

void XMPPImpl_native::destroy() {
    if (!mTask) {
        mState = xsDestroyed;
        delete this;
        return;
    }
    _requestDestroy();
}

void XMPPImpl_native::_requestDestroy() {
    if (!KIV_ASSERT_MSG(!mDestroying.load(), "XMPP is already destroying...")) return;
    mDestroyRequestedAt = kiv_time::getPerformanceCounter();
    task::ScopedLock lock(mCriticalSection);
    // Set under the lock, so the chat thread cannot end before this call has left it.
    mDestroying = true;
    switch (mState) {
    case xsDisconnecting:
        break;
    case xsDisconnected:
    case xsError:
        mRequestedState = xsDestroyed;
        break;
    default:
        mRequestedState = xsDisconnecting;
        break;
    }
}

bool XMPPImpl_native::connect(const Credentials& settings) {
    {
        task::ScopedLock lock(mCriticalSection);
        mCredentials = settings;
        mCaFile = gCaFile;
        mServerHost = gServerHost;
    }
    if (!mTask) {
        requestState(xsInitializing);
        mTask = task::create(&XMPPImpl_native::threadFunc, this);
        return mTask != nullptr;
    }
    if (!KIV_ASSERT_MSG(!mDestroying.load(), "Try to connect while XMPP is destroying!")) return false;
    task::ScopedLock lock(mCriticalSection);
    switch (mState) {
    case xsError:
        KIV_LOG_ERROR("Fail to connect xmpp, some error occured!\n");
        return false;
    case xsConnected:
        KIV_LOG_WARNING("Fail to connect xmpp, because it's already connected!\n");
        return false;
    case xsDisconnected:
        mRequestedState = xsConnecting;
        return true;
    default:
        KIV_LOG_WARNING("Fail to connect xmpp, because it in invalid state (%d)!\n", mState);
        return false;
    }
}

bool XMPPImpl_native::disconnect() {
    task::ScopedLock lock(mCriticalSection);
    switch (mState) {
    case xsDisconnecting:
        KIV_LOG_WARNING("Fail to disconnect xmpp, because it's already disconnecting!\n");
        break;
    case xsDisconnected:
        break;
    case xsConnected:
        mRequestedState = xsDisconnecting;
        break;
    default:
        KIV_LOG_WARNING("Invalid state (%d) for disconnecting xmpp!\n", mState);
        mRequestedState = xsDisconnecting;
        break;
    }
    return true;
}

int32_t XMPPImpl_native::getState() {
    task::ScopedLock lock(mCriticalSection);
    return mState;
}

bool XMPPImpl_native::sendMessage(const char* targetJID, const char* messageType, const void* data,
                                  int32_t dataSize, bool privateChat) {
    const int32_t state = getState();
    if (state != xsConnected) {
        KIV_LOG_ERROR("trying to send a message when chat is not yet ready (state = %d)!\n", state);
        return false;
    }
    if (dataSize < 0 || (dataSize > 0 && !data) || dataSize > 0x3fffffff) return false;
    const uint32_t encodedLen = base64_encoded_len(static_cast<uint32_t>(dataSize));
    char* encoded = static_cast<char*>(kiv_malloc(encodedLen + 1));
    if (!encoded) return false;
    std::memset(encoded, 0, encodedLen + 1);
    base64_encode(data, dataSize, encoded, encodedLen);

    OutgoingMessage out{{}, privateChat};
    {
        task::ScopedLock lock(mCriticalSection);
        out.record.setup(mCredentials.userId, mCredentials.jid, mCredentials.displayName, targetJID,
                         messageType, static_cast<int32_t>(kiv_time::getSecondsSince1970()), encoded,
                         static_cast<int32_t>(encodedLen), false, mCredentials.customInfo);
    }
    kiv_free(encoded);
    task::ScopedLock lock(mCriticalSection);
    mOutgoingMessages.push_back(out);
    return true;
}

bool XMPPImpl_native::sendPresence(const char* roomJID, int32_t unavailable) {
    const int32_t state = getState();
    if (state != xsConnected) {
        KIV_LOG_ERROR("trying to send a presense when chat is not yet ready (state = %d)!\n", state);
        return false;
    }
    Presence presence;
    presence.to.assignTruncated(roomJID ? roomJID : "");
    presence.unavailable = unavailable;
    task::ScopedLock lock(mCriticalSection);
    mOutgoingPresences.push_back(presence);
    return true;
}

void XMPPImpl_native::setDisplayName(const char* name) {
    task::ScopedLock lock(mCriticalSection);
    mCredentials.displayName.assignTruncated(name ? name : "");
}

void XMPPImpl_native::setCustomInfo(const char* info) {
    task::ScopedLock lock(mCriticalSection);
    mCredentials.customInfo.assignTruncated(info ? info : "");
}

bool XMPPImpl_native::popMessage(AbstractMessageResponse& out) {
    task::ScopedLock lock(mCriticalSection);
    if (mIncomingMessages.empty()) return false;
    out = mIncomingMessages.front();
    mIncomingMessages.pop_front();
    return true;
}

size_t XMPPImpl_native::_countIncomingMessages() {
    task::ScopedLock lock(mCriticalSection);
    return mIncomingMessages.size();
}

void* XMPPImpl_native::threadFunc(void* instance) {
    if (!KIV_ASSERT(instance)) return nullptr;
    XMPPImpl_native* self = static_cast<XMPPImpl_native*>(instance);
    while (self->process())
        task::sleep(kStepSleepMs);
    delete static_cast<Xmpp*>(self);
    return nullptr;
}

void XMPPImpl_native::_sendPending() {
    for (;;) {
        Presence presence;
        SimpleString<64> userId;
        {
            task::ScopedLock lock(mCriticalSection);
            if (mOutgoingPresences.empty()) break;
            presence = mOutgoingPresences.front();
            mOutgoingPresences.erase(mOutgoingPresences.begin());
            userId = mCredentials.userId;
        }
        if (xmpp_stanza_t* stanza = buildPresenceStanza(mStropheContext, presence, userId)) {
            xmpp_send(mStropheConnection, stanza);
            xmpp_stanza_release(stanza);
        }
    }
    for (;;) {
        OutgoingMessage message;
        Credentials sender;
        {
            task::ScopedLock lock(mCriticalSection);
            if (mOutgoingMessages.empty()) break;
            message = mOutgoingMessages.front();
            mOutgoingMessages.erase(mOutgoingMessages.begin());
            sender = mCredentials;
        }
        if (xmpp_stanza_t* stanza =
                buildMessageStanza(mStropheContext, message.record, message.privateChat, sender)) {
            xmpp_send(mStropheConnection, stanza);
            xmpp_stanza_release(stanza);
        }
    }
}

bool XMPPImpl_native::process() {
    int32_t state;
    int32_t requested;
    {
        task::ScopedLock lock(mCriticalSection);
        state = mState;
    }
    if (state == xsConnected && mStropheConnection) _sendPending();

    if (mDestroying.load()) {
        // Only an open stream is closed politely; nothing would report the end of one that
        // never opened, and a close that never completes is given up after a while.
        const bool overdue = kiv_time::getElapsedMsSince(mDestroyRequestedAt.load()) > kDestroyTimeoutMs;
        if (!mStropheConnection || !mStreamOpened || overdue) requestState(xsDestroyed);
    }
    {
        task::ScopedLock lock(mCriticalSection);
        requested = mRequestedState;
    }
    if (requested != state) {
        carryOut(requested);
        task::ScopedLock lock(mCriticalSection);
        mState = requested;
        state = requested;
    }
    if (state == xsDestroyed) return false;
    if (mStropheContext) {
        int timeout;
        {
            task::ScopedLock lock(mCriticalSection);
            timeout = mCredentials.runtimeTimeout;
        }
        xmpp_run_once(mStropheContext, timeout > 0 ? static_cast<unsigned long>(timeout) : 1);
    }
    return true;
}

void XMPPImpl_native::carryOut(int32_t requested) {
    switch (requested) {
    case xsInitializing:
        requestState(createContext() ? xsConnecting : xsError);
        break;
    case xsConnecting:
        if (!connectImpl()) requestState(xsError);
        break;
    case xsConnected:
        if (mStropheConnection)
            xmpp_handler_add(mStropheConnection, &XMPPImpl_native::messageHandler, nullptr, "message",
                             nullptr, this);
        break;
    case xsDisconnecting: {
        bool discarded = false;
        {
            // Received messages stay: the owner still takes them after the disconnect.
            task::ScopedLock lock(mCriticalSection);
            discarded = !mOutgoingMessages.empty() || !mOutgoingPresences.empty();
            mOutgoingMessages.clear();
            mOutgoingPresences.clear();
        }
        if (discarded) KIV_LOG_WARNING("Has something to send, but disconnect break this process!\n");
        if (mStropheConnection) xmpp_disconnect(mStropheConnection);
        break;
    }
    case xsDisconnected:
        releaseConnection();
        break;
    case xsError:
        break;
    case xsDestroyed:
        if (mStropheContext) xmpp_stop(mStropheContext);
        releaseConnection();
        if (mStropheContext) xmpp_ctx_free(mStropheContext);
        mStropheContext = nullptr;
        break;
    default:
        KIV_ASSERT_MSG(false, "Unknown xmpp state!");
        break;
    }
}

bool XMPPImpl_native::createContext() {
    int32_t state;
    {
        task::ScopedLock lock(mCriticalSection);
        state = mState;
    }
    if (state != xsNotInitialized) {
        KIV_LOG_ERROR("Trying to initialize xmpp context from invalid state (%d)!\n", state);
        return false;
    }
    std::call_once(gStropheInitialized, [] { xmpp_initialize(); });
    mStropheContext = xmpp_ctx_new(nullptr, nullptr);
    return mStropheContext != nullptr;
}

void XMPPImpl_native::releaseConnection() {
    if (mStropheConnection) xmpp_conn_release(mStropheConnection);
    mStropheConnection = nullptr;
}

bool XMPPImpl_native::connectImpl() {
    int32_t state;
    {
        task::ScopedLock lock(mCriticalSection);
        state = mState;
    }
    if (state == xsConnecting) {
        KIV_LOG_ERROR("Failed to try to connect, already connecting!\n");
        return false;
    }
    if (!mStropheContext) return false;
    releaseConnection();
    mStreamOpened = false;
    mStropheConnection = xmpp_conn_new(mStropheContext);
    if (!KIV_ASSERT(mStropheConnection)) return false;

    Credentials settings;
    SimpleString<1024> caFile;
    SimpleString<256> host;
    {
        task::ScopedLock lock(mCriticalSection);
        settings = mCredentials;
        caFile = mCaFile;
        host = mServerHost;
    }
    // TLS is required: a server that does not offer it (or an attacker who strips the offer)
    // would otherwise receive the password in clear. The certificate is verified by libstrophe.
    xmpp_conn_set_flags(mStropheConnection, XMPP_CONN_FLAG_MANDATORY_TLS);
    if (!caFile.empty()) xmpp_conn_set_cafile(mStropheConnection, caFile);
    xmpp_conn_set_jid(mStropheConnection, settings.jid);
    xmpp_conn_set_pass(mStropheConnection, settings.password);
    const unsigned short port = static_cast<unsigned short>(settings.customPort);
    return xmpp_connect_client(mStropheConnection, host.empty() ? nullptr : host.c_str(), port,
                               &XMPPImpl_native::connectionHandler, this) == 0;
}

void XMPPImpl_native::connectionHandler(xmpp_conn_t*, xmpp_conn_event_t status, int error,
                                        xmpp_stream_error_t* streamError, void* userdata) {
    XMPPImpl_native* self = static_cast<XMPPImpl_native*>(userdata);
    if (!self) return;
    if ((status == XMPP_CONN_DISCONNECT || status == XMPP_CONN_FAIL) && self->mDestroying.load()) {
        self->requestState(xsDestroyed);
        return;
    }
    if (error != 0) {
        KIV_LOG_ERROR("some error happened! error code: %d\n", error);
        if (streamError)
            KIV_LOG_ERROR("additional error info from stream_error: error type: %d, error text: %s\n",
                          static_cast<int>(streamError->type),
                          streamError->text ? streamError->text : "(null)");
        self->requestState(xsError);
        return;
    }
    switch (status) {
    case XMPP_CONN_CONNECT:
        self->mStreamOpened = true;
        self->requestState(xsConnected);
        break;
    case XMPP_CONN_DISCONNECT:
        // A stream that ends before it was ever up is a failed attempt (refused login, no TLS
        // offered, bad certificate), not a dropped connection to reconnect at once.
        if (!self->mStreamOpened) {
            KIV_LOG_ERROR("connection filed!\n");
            self->requestState(xsError);
            break;
        }
        self->requestState(xsDisconnected);
        break;
    case XMPP_CONN_FAIL:
        KIV_LOG_ERROR("connection filed!\n");
        self->requestState(xsError);
        break;
    default:
        break;
    }
}

int XMPPImpl_native::messageHandler(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    XMPPImpl_native* self = static_cast<XMPPImpl_native*>(userdata);
    // Nobody takes messages from a transport being destroyed, and its owner's modules (the game
    // server's clock among them) may already be gone.
    if (!self || self->mDestroying.load()) return 1;
    SimpleString<128> ownJID;
    SimpleString<128> systemJID;
    {
        task::ScopedLock lock(self->mCriticalSection);
        ownJID = self->mCredentials.jid;
        systemJID = self->mCredentials.systemJID;
    }
    AbstractMessageResponse response;
    if (!readMessageStanza(self->mStropheContext, stanza, ownJID, systemJID, response)) return 1;
    bool dropped = false;
    {
        task::ScopedLock lock(self->mCriticalSection);
        if (self->mIncomingMessages.size() >= kMaxIncomingMessages) {
            self->mIncomingMessages.pop_front();
            dropped = true;
        }
        self->mIncomingMessages.push_back(response);
    }
    if (dropped)
        KIV_LOG_WARNING("Chat incoming queue is full (%d messages), the oldest message dropped\n",
                        static_cast<int>(kMaxIncomingMessages));
    return 1;
}

} // namespace chat
