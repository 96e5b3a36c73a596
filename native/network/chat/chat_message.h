// Chat messages: the record every chat message is read into (live, from a room's history, or
// sent by the player) and the read-only view of a received message body it is set up from.
#pragma once

#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"

#include <cstdint>

namespace chat {

// A received message body: its text and its attributes.
class Message {
public:
    virtual ~Message() = default;
    virtual const char* getText() = 0;                      // null when the body has no text
    virtual const char* getAttribute(const char* name) = 0; // null when absent
    virtual bool isHistory() { return false; }              // read from the server's history
};

// One history entry's "body" dictionary; must not outlive the plist it belongs to.
class PlistMessage : public Message {
public:
    explicit PlistMessage(plist::Elem body) : mBody(body) {}
    const char* getText() override;                      // "#text"; empty when missing
    const char* getAttribute(const char* name) override; // "@name"; empty when missing
    bool isHistory() override { return true; }

private:
    plist::Elem mBody;
};

constexpr int32_t kChatVersion = 1;

struct AbstractMessageResponse {
    SimpleString<64> userId;
    SimpleString<128> userJID;
    SimpleString<64> displayName;
    SimpleString<128> targetJID;
    SimpleString<128> fromJID; // the stanza's sender as delivered (live messages only)
    int32_t messageTime = 0;   // seconds since 1970
    int32_t chatroomId = -1;   // room whose history delivered it; -1 otherwise
    SimpleString<64> messageType;
    SimpleString<2050> messageBody; // bytes, explicit length
    SimpleString<1025> customInfo;
    bool isHistoryMessage = false;

    // Stores the values, cutting (and logging) overlong ones; a null field keeps its value.
    // False only for a null type or body (caller fault).
    bool setup(const char* userId, const char* userJID, const char* displayName, const char* targetJID,
               const char* messageType, int32_t time, const void* body, int32_t bodySize, bool isHistory,
               const char* customInfo);
    // Reads a received body; false (logged) when it cannot be used. ownJID and systemJID fill
    // a "system" message's target and sender.
    bool setup(Message& message, const char* ownJID, const char* systemJID);
};

// Reads an XMPP delay stamp ("2019-08-02T17:22:55.123Z") into messageTime as UTC; false and
// messageTime unchanged when the stamp is not a valid date.
bool applyDelayStamp(AbstractMessageResponse& message, const char* stamp);

// Seconds since 1970 on the game server's clock.
int32_t currentServerTime();

} // namespace chat
