// The chat transport: how the chat service reaches the XMPP server. The transport runs its own
// thread; its owner requests state changes, queues outgoing messages and presences, and polls
// the state and the received messages once per frame.
#pragma once

#include "native/network/chat/chat_message.h"
#include "native/tools/simple_string.h"

#include <cstdint>

namespace chat {

// The connection settings of the chat service; the transport keeps its own copy.
struct Credentials {
    SimpleString<512> webSocketConnectionUrl;
    SimpleString<64> userId;
    SimpleString<64> displayName;
    SimpleString<128> jid; // login JID
    SimpleString<128> systemJID;
    SimpleString<64> password;
    SimpleString<1025> customInfo;
    int customPort = 0;     // 0: libstrophe's default port and service lookup
    int runtimeTimeout = 1; // milliseconds each run of the event loop may wait
};

// One queued presence: a room JID (empty: the user's own availability); unavailable when 1.
struct Presence {
    SimpleString<128> to;
    int32_t unavailable = 0;
};

class Xmpp {
public:
    enum State {
        xsNotInitialized = 0,
        xsInitializing = 1,
        xsConnecting = 2,
        xsConnected = 3,
        xsDisconnecting = 4,
        xsDisconnected = 5,
        xsError = 6,
        xsDestroyed = 7,
        numXmppStates = 8,
    };

    static Xmpp* create(); // null when out of memory

    // Ends the transport; the object deletes itself, at once or later on its thread.
    virtual void destroy() = 0;
    virtual bool connect(const Credentials& settings) = 0;
    virtual bool disconnect() = 0; // always true
    virtual int32_t getState() = 0;
    // Queues one message; privateChat sends it to a user JID ("chat"), otherwise to a room.
    virtual bool sendMessage(const char* targetJID, const char* messageType, const void* data,
                             int32_t dataSize, bool privateChat) = 0;
    virtual bool sendPresence(const char* roomJID, int32_t unavailable) = 0;
    virtual void setDisplayName(const char* name) = 0;
    virtual void setCustomInfo(const char* info) = 0;
    virtual bool popMessage(AbstractMessageResponse& out) = 0; // the oldest received message
    virtual ~Xmpp() = default;
};

// TLS is mandatory and the server certificate is verified; a CA file (PEM) replaces the system's
// trust store, for servers with a private certificate. Empty or null: the system's store.
void setXmppCaFile(const char* path);
// The address connected to instead of the JID's domain (which the certificate is still checked
// against). Empty or null: the domain.
void setXmppServerHost(const char* host);

} // namespace chat
